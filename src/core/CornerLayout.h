#pragma once
#include "platform/math/Vec2.h"
#include "platform/services/Screen.h"

namespace rs {

// The row along the top of the screen: the switches and the showcase button
// from the left, the count in the right corner. Sizes follow the screen's
// shorter side, so the row keeps its look from 9:16 to 9:21.
struct CornerLayout {
    static constexpr float kSizeFraction = 0.11f;    // an icon, of the shorter side
    static constexpr float kMarginFraction = 0.03f;  // between icons and to the edges
    static constexpr float kCountFrom = 0.62f;       // the count's room starts here, of the width

    float width = 0, height = 0;
    float size = 0, margin = 0;

    explicit CornerLayout(const Screen& s);
    // Centre of the i-th icon from the left (0 and 1 the switches, 2 the showcase button).
    Vec2 iconCentre(int i) const;
    // How far an icon's touch area reaches from its centre: a little past the icon, as fingers are.
    float reach() const { return size * 0.5f + margin * 0.5f; }
    // The count's room: from kCountFrom of the width to the right margin, as tall as the icons.
    Vec2 countMin() const;
    Vec2 countMax() const;
    // Just below the row: where a gauge of the stage in play may sit.
    float belowRow() const { return height - 2 * margin - size; }
};

}  // namespace rs
