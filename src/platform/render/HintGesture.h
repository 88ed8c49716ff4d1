#pragma once
#include "platform/math/Vec2.h"
#include "platform/render/Text.h"

namespace rs {

// Where a hint finger is at a moment of its looped gesture: its offset from
// the anchor (fractions of the screen height) and how far it is pressed down
// (0 lifted, 1 on the glass).
struct GesturePose {
    Vec2 offset;
    float press = 0;
};

// Seconds one loop of the gesture takes.
float gesturePeriod(ScreenImage::Gesture g);
GesturePose gesturePose(ScreenImage::Gesture g, Vec2 reach, float seconds);

}  // namespace rs
