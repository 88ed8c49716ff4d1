/*
 * Runs the clock of a started shake and turns it into a small two-axis sway made of two sines.
 */
#include "stage1/CameraShake.h"

#include <cmath>

namespace rs {

bool CameraShake::advance(float dt) {
    if (elapsed < length) {
        elapsed += dt;
        phase += dt;
        return true;
    }
    running = false;
    elapsed = 0;
    phase = 0;
    return false;
}

Vec2 CameraShake::offset() const {
    return {amplitude * 0.04f * std::sin(50 * phase), amplitude * 0.04f * std::sin(80 * phase)};
}

}  // namespace rs
