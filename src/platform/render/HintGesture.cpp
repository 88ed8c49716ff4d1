#include "platform/render/HintGesture.h"

#include <cmath>

#include "platform/math/Math.h"

namespace rs {

namespace {

// 0 before a, 1 after b, eased in between.
float phase(float t, float a, float b) { return smoothStep(0, 1, (t - a) / (b - a)); }

}  // namespace

float gesturePeriod(ScreenImage::Gesture g) {
    switch (g) {
        case ScreenImage::Gesture::Tap: return 0.85f;
        case ScreenImage::Gesture::Swipe: return 1.6f;
        case ScreenImage::Gesture::Hold: return 2.2f;
        case ScreenImage::Gesture::Rub: return 1.1f;
        case ScreenImage::Gesture::Drag: return 2.0f;
        case ScreenImage::Gesture::Poke: return 2.4f;
    }
    return 1;
}

GesturePose gesturePose(ScreenImage::Gesture g, Vec2 reach, float seconds) {
    const float period = gesturePeriod(g);
    const float u = std::fmod(std::fabs(seconds), period) / period;  // 0..1 through the loop
    GesturePose p;
    switch (g) {
        case ScreenImage::Gesture::Tap: p.press = std::fabs(std::sin(u * kPi)); break;
        case ScreenImage::Gesture::Swipe:
        case ScreenImage::Gesture::Drag: {
            // Down at the start, along the path, up at its end; back while lifted.
            const bool swipe = g == ScreenImage::Gesture::Swipe;
            const float pressEnd = 0.12f, moveEnd = swipe ? 0.6f : 0.72f, liftEnd = moveEnd + 0.1f;
            p.press = phase(u, 0, pressEnd) * (1 - phase(u, moveEnd, liftEnd));
            const float along = phase(u, pressEnd, moveEnd) * (1 - phase(u, liftEnd + 0.05f, 1));
            p.offset = reach * along;
            break;
        }
        case ScreenImage::Gesture::Hold:
            // Pressed and kept down, with the small tremble of a running tool.
            p.press = phase(u, 0, 0.1f) * (1 - phase(u, 0.8f, 0.9f));
            p.offset = Vec2{0.004f * std::sin(u * 90), 0} * p.press;
            break;
        case ScreenImage::Gesture::Poke: {
            // Kept down while it steers along the path and back, nudging with each jab.
            const float held = phase(u, 0, 0.08f) * (1 - phase(u, 0.88f, 0.96f));
            p.press = held * (0.75f + 0.25f * std::fabs(std::sin(u * 5 * kPi)));
            p.offset = reach * std::sin(phase(u, 0.08f, 0.88f) * kPi);
            break;
        }
        case ScreenImage::Gesture::Rub:
            // On the glass throughout, back and forth with a little rise and fall.
            p.press = 1;
            p.offset = {reach.x * std::sin(u * 2 * kPi), reach.y * std::sin(u * 4 * kPi)};
            break;
    }
    return p;
}

}  // namespace rs
