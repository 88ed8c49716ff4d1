#pragma once
#include "overlay/ShowcaseLooks.h"
#include "platform/scene/Behaviour.h"
#include "platform/scene/Ref.h"
#include "platform/services/Screen.h"

namespace rs {

class RoundContext;
class ScreenImage;

// The button beside the switches that opens the showcase of the rings kept.
// A tap asks for it; the app, which pauses the round while it is open, takes
// the request. A touch on the button never reaches the game.
class ShowcaseButton final : public Behaviour {
public:
    Ref<ScreenImage> Icon;
    Ref<RoundContext> round;
    ShowcaseLooks looks;  // set by the scene

    void onCreate() override;
    void onUpdate() override;

    // True once for each tap since the last call.
    bool takeRequest();
    // Rings made so far: the completed rounds, and this round's once its gem is set.
    int ringsMade() const;

private:
    void place();
    int zone_ = -1;
    bool requested_ = false;
    Screen placedFor_{0, 0};
};

}  // namespace rs
