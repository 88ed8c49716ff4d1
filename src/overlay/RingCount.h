#pragma once
#include "platform/scene/Behaviour.h"
#include "platform/scene/Ref.h"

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
};

}  // namespace rs
