#pragma once
#include "core/Stage.h"
#include "platform/scene/Ref.h"

namespace rs {

class GameObject;
class Level_3;

// Freeing the gem, played only when the scene switches it on: the shell
// comes into view, Level_3 is switched on, and the pick slides away after.
class FreeingStage final : public Stage {
public:
    Ref<Level_3> controller;
    Ref<GameObject> group;  // the gem-freeing props

    FreeingStage();
    bool playsThisRound(const RoundContext& round) const override;
    void prepare(RoundContext& round) override;
    Routine enter(RoundContext& round, Stage* previous) override;
    void begin(RoundContext& round) override;
    Routine leave(RoundContext& round) override;
    void skip(RoundContext& round) override;
};

}  // namespace rs
