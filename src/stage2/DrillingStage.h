#pragma once
#include "core/Stage.h"
#include "platform/scene/Ref.h"

namespace rs {

class Level_2;

// Drilling in the round: Level_2 is switched on for it; afterwards the
// drill's sound and the cast ring go.
class DrillingStage final : public Stage {
public:
    Ref<Level_2> controller;

    DrillingStage();
    // The hint shows the motion of the round's control scheme.
    void prepare(RoundContext& round) override;
    bool warmUp(RoundContext& round) override;
    void begin(RoundContext& round) override;
    Routine play(RoundContext& round) override;
    Routine leave(RoundContext& round) override;
    void clear(RoundContext& round) override;

private:
    void showSchemeHint(bool dragControl);
};

}  // namespace rs
