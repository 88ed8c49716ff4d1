#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "platform/render/HintGesture.h"

namespace rs {
namespace {

using Gesture = ScreenImage::Gesture;

struct Trace {
    float minPress = 1, maxPress = 0;
    float reachedShare = 0;         // largest share of the reach the finger got to
    float pressedShare = 0;         // of the loop spent on the glass
    bool movedWhileLifted = false;  // travelled forward off the glass
    bool returnedPressed = false;   // came back along the path on the glass
};

Trace trace(Gesture g, Vec2 reach) {
    Trace t;
    const float period = gesturePeriod(g);
    constexpr int kSteps = 400;
    const float reachLength = std::max(reach.length(), 1e-6f);
    float before = 0;
    for (int i = 0; i <= kSteps; ++i) {
        const GesturePose p = gesturePose(g, reach, period * static_cast<float>(i) / kSteps * 0.9999f);
        const float along = (p.offset.x * reach.x + p.offset.y * reach.y) / (reachLength * reachLength);
        t.minPress = std::min(t.minPress, p.press);
        t.maxPress = std::max(t.maxPress, p.press);
        t.reachedShare = std::max(t.reachedShare, along);
        t.pressedShare += p.press > 0.95f ? 1.0f / kSteps : 0;
        if (i && along > before + 1e-4f && p.press < 0.05f) t.movedWhileLifted = true;
        if (i && along < before - 1e-4f && p.press > 0.5f) t.returnedPressed = true;
        before = along;
    }
    return t;
}

// Each gesture loops the motion of its stage: a swipe and a drag go down,
// along the path and up at its end, and come back lifted; a hold stays
// pressed; a rub stays on the glass going back and forth; a tap presses in place.
TEST(HintGesture, EachGestureTracesItsMotion) {
    const Vec2 path{0, -0.13f};
    for (Gesture g : {Gesture::Swipe, Gesture::Drag}) {
        const Trace t = trace(g, path);
        EXPECT_NEAR(t.reachedShare, 1, 1e-3f) << static_cast<int>(g);
        EXPECT_LT(t.minPress, 0.01f);
        EXPECT_GT(t.maxPress, 0.99f);
        EXPECT_FALSE(t.movedWhileLifted) << "it moves along the path only on the glass";
        EXPECT_FALSE(t.returnedPressed) << "it goes back lifted";
    }
    const Trace hold = trace(Gesture::Hold, {0, 0});
    EXPECT_GT(hold.pressedShare, 0.6f);
    EXPECT_LT(hold.minPress, 0.01f) << "and lets go before the next loop";
    EXPECT_LT(gesturePose(Gesture::Hold, {0, 0}, 1.0f).offset.length(), 0.01f);

    const Vec2 rubReach{0.07f, 0.02f};
    float left = 0, right = 0;
    for (int i = 0; i < 200; ++i) {
        const GesturePose p =
            gesturePose(Gesture::Rub, rubReach, gesturePeriod(Gesture::Rub) * static_cast<float>(i) / 200);
        EXPECT_FLOAT_EQ(p.press, 1);
        left = std::min(left, p.offset.x);
        right = std::max(right, p.offset.x);
    }
    EXPECT_NEAR(left, -0.07f, 1e-3f);
    EXPECT_NEAR(right, 0.07f, 1e-3f);

    const Trace tap = trace(Gesture::Tap, {0, 0});
    EXPECT_LT(tap.minPress, 0.01f);
    EXPECT_GT(tap.maxPress, 0.99f);
    EXPECT_EQ(gesturePose(Gesture::Tap, {0.2f, 0.2f}, 0.3f).offset.length(), 0) << "a tap stays in place";
}

}  // namespace
}  // namespace rs
