/*
 * Checks the interpolation helpers and the random generator at the edges of their input, where
 * clamping and range ends matter. The tests share no state, and the generators are built from
 * fixed seeds, so each run draws the same numbers.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/math/Color.h"
#include "platform/math/Math.h"
#include "platform/math/Random.h"
#include "platform/math/Vec3.h"

using namespace rs;

TEST(Easing, SmoothStepAndLerpClampTheirParameter) {
    // The smooth column follows 3t² - 2t³ scaled by 10: at t = 0.25 that is 0.1875 - 0.03125 =
    // 0.15625, giving 1.5625.
    const struct {
        float t, lerp, smooth;
    } cases[] = {{-1, 0, 0},
                 {0, 0, 0},
                 {0.25f, 2.5f, 1.5625f},
                 {0.5f, 5, 5},
                 {1, 10, 10},
                 {2, 10, 10},
                 {std::numeric_limits<float>::infinity(), 10, 10}};
    for (const auto& c : cases) {
        EXPECT_FLOAT_EQ(lerp(0.0f, 10.0f, c.t), c.lerp) << c.t;
        EXPECT_FLOAT_EQ(smoothStep(0.0f, 10.0f, c.t), c.smooth) << c.t;
    }
    EXPECT_EQ(lerp(Vec3(0, 0, 0), Vec3(2, 4, 6), 3.0f), Vec3(2, 4, 6));
    EXPECT_EQ(lerp(Color(0, 0, 0, 0), Color(1, 1, 1, 1), -2.0f), Color(0, 0, 0, 0));
    // The half smooth easings: out and in, both from x to y over 0..1.
    EXPECT_FLOAT_EQ(halfSmoothTo(0, 1, 0), 0);
    EXPECT_FLOAT_EQ(halfSmoothTo(0, 1, 1), 1);
    // At the midpoint the two easings must lie on opposite sides of the straight line, which tells
    // them apart; their ends alone would not.
    EXPECT_GT(halfSmoothTo(0, 1, 0.5f), 0.5f);
    EXPECT_FLOAT_EQ(halfSmoothFrom(0, 1, 1), 1);
    EXPECT_LT(halfSmoothFrom(0, 1, 0.5f), 0.5f);
}

TEST(Random, FloatRangesIncludeBothEndsAndIntRangesExcludeTheUpper) {
    EXPECT_EQ(Random::unit(0), 0.0f);
    EXPECT_EQ(Random::unit(0xffffffffu), 1.0f);
    Random r(42);
    bool sawLow = false, sawHighMinusOne = false;
    // Integer and float draws alternate on one generator; only 5, 6 and 7 are valid integers.
    for (int i = 0; i < 10000; ++i) {
        const int v = r.range(5, 8);
        ASSERT_GE(v, 5);
        ASSERT_LT(v, 8);
        sawLow |= v == 5;
        sawHighMinusOne |= v == 7;
        const float f = r.range(-0.4f, 0.4f);
        ASSERT_GE(f, -0.4f);
        ASSERT_LE(f, 0.4f);
    }
    EXPECT_TRUE(sawLow && sawHighMinusOne);
    EXPECT_EQ(r.range(3, 3), 3) << "an empty range gives its start";
    Random a(7), b(7);
    for (int i = 0; i < 100; ++i) ASSERT_EQ(a.next(), b.next()) << "same seed, same sequence";
}
