#pragma once
#include "platform/scene/Behaviour.h"
#include "platform/scene/Ref.h"

namespace rs {

class GameObject;
class RoundContext;
class Text;

// The title over the finale, naming the ring just made: "Ring 12" and what it
// is ("Gold bezel ring, cushion emerald"). It comes up once the gem is
// set and stays until the next round; the finale's own steps go on as before.
class FinaleTitle final : public Behaviour {
public:
    Ref<RoundContext> round;
    Ref<GameObject> Shown;  // holds both texts
    Ref<Text> Title;
    Ref<Text> Subtitle;

    static constexpr float kFadeSeconds = 0.6f;

    void onStart() override;
    void onUpdate() override;

private:
    void place();
    float shownFor_ = -1;  // seconds since it came up; below 0 while hidden
};

}  // namespace rs
