#pragma once
#include "platform/scene/Behaviour.h"
#include "platform/scene/Ref.h"
#include "platform/services/Screen.h"

namespace rs {

class Text;

// The ring in the making, "Ring 12", in the top-right corner, opposite the
// switches. A touch on it belongs to the overlay and never reaches the game.
class RingCount final : public Behaviour {
public:
    Ref<Text> Label;

    void onCreate() override;
    void onStart() override;
    void onUpdate() override;

private:
    void place();
    int zone_ = -1;
    Screen placedFor_{0, 0};  // the screen it was last placed on
};

}  // namespace rs
