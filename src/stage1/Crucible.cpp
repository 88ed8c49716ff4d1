/*
 * Restarts the surface's linear ease at each landing and reports the level reached.
 */
#include "stage1/Crucible.h"

#include "platform/math/Math.h"

namespace rs {

void Crucible::land(float goldValue) {
    // Must come before the target changes, or the ease would start from the wrong level.
    easeFrom = lerp(easeFrom, fillTarget_, sinceLanding * 2);
    fillTarget_ = clamp01(fillTarget_ + goldValue);
    filling = true;
    sinceLanding = 0;
}

bool Crucible::advance(float dt, float& shownLevel) {
    if (!filling) return false;
    if (sinceLanding < kEaseSeconds) {
        sinceLanding += dt;
        shownLevel = lerp(easeFrom, fillTarget_, sinceLanding * 2);
    } else {
        shownLevel = fillTarget_;
    }
    return true;
}

}  // namespace rs
