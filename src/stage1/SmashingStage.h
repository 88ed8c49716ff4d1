#pragma once
#include "core/Stage.h"
#include "platform/scene/Ref.h"

namespace rs {

class GameObject;
class Level_1;
class Transform;

// Rock smashing in the round: played by Level_1 and the rocks until the gem
// drops; then the hammer slides out and the stage-1 props go.
class SmashingStage final : public Stage {
public:
    Ref<Level_1> controller;
    Ref<Transform> Hammer;
    Ref<GameObject> group;  // the stage-1 props

    SmashingStage();
    void prepare(RoundContext& round) override;
    Routine leave(RoundContext& round) override;
    void clear(RoundContext& round) override;
};

}  // namespace rs
