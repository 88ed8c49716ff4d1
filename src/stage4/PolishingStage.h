#pragma once
#include "core/Stage.h"
#include "platform/scene/Ref.h"

namespace rs {

class GameObject;
class Level_4;

// Polishing in the round: the gem and its polishing layer are handed to
// Level_4; afterwards the brush drops away and the polished gem turns once.
class PolishingStage final : public Stage {
public:
    Ref<Level_4> controller;
    Ref<GameObject> group;  // the polishing props

    PolishingStage();
    Routine enter(RoundContext& round, Stage* previous) override;
    void begin(RoundContext& round) override;
    Routine leave(RoundContext& round) override;

private:
    void takeGem(RoundContext& round);
};

}  // namespace rs
