#pragma once
#include "platform/scene/Behaviour.h"

namespace rs {

// One piece of the rock shell around the gem. Stays fixed to the turning
// holder until the stage-3 controller breaks it off; then it falls away.
class RockPart final : public Behaviour {
public:
    // Hidden from the editor: set once the piece has broken off.
    bool done = false;

    // Breaks the piece off; later calls do nothing.
    void Disappear();
};

}  // namespace rs
