/*
 * Lays out icons from the top left and a count area at the top right, scaled by the screen's
 * shorter side, with y growing upward.
 */
#include "core/CornerLayout.h"

#include <algorithm>

namespace rs {

CornerLayout::CornerLayout(const Screen& s) : width(static_cast<float>(s.width)), height(static_cast<float>(s.height)) {
    const float unit = std::min(width, height);
    size = kSizeFraction * unit;
    margin = kMarginFraction * unit;
}

Vec2 CornerLayout::iconCentre(int i) const {
    const float fi = static_cast<float>(i);
    // Icon i has i + 1 margins and i icons before it.
    return {margin + size * (fi + 0.5f) + margin * fi, height - margin - size * 0.5f};
}

Vec2 CornerLayout::countMin() const { return {kCountFrom * width, height - margin - size}; }
Vec2 CornerLayout::countMax() const { return {width - margin, height - margin}; }

}  // namespace rs
