#pragma once
#include "platform/scene/Behaviour.h"
#include "platform/scene/Ref.h"

namespace rs {

class GameObject;
class Level_2;
class Level_4;
class RoundContext;
class ScreenImage;
class Text;

// Slim gauges under the top row while a stage without a measure of its own
// is played: how deep the hole is and how hot the drill while drilling, how
// much dirt is left while polishing. They only read the stages.
class StageProgress final : public Behaviour {
public:
    struct Gauge {
        Ref<GameObject> root;  // shown while its stage is played
        Ref<ScreenImage> bar;
        Ref<Text> label;
    };
    Ref<RoundContext> round;
    Ref<Level_2> drill;
    Ref<Level_4> polish;
    Gauge depth, heat, dirt;

    void onUpdate() override;

    // Placement in the row under the icons: slot of slots, each a label and its bar after it.
    static void place(Gauge& g, int slot, int slots, float width, float height);

private:
    int dirtAtStart_ = 0;
    bool hotShown_ = false;
};

}  // namespace rs
