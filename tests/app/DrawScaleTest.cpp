#include <gtest/gtest.h>

#include "app/DrawScale.h"

namespace rs {
namespace {

// Runs `frames` frames of `seconds` each.
void run(DrawScale& s, int frames, double seconds) {
    for (int i = 0; i < frames; ++i) s.frame(seconds);
}

TEST(DrawScale, StartsAtTheDeviceRatioButNeverAboveTwo) {
    const struct {
        double device, want;
    } cases[] = {{1, 1}, {1.5, 1.5}, {2, 2}, {2.625, 2}, {3, 2}, {0.75, 0.75}, {0, 1}, {-2, 1}};
    for (const auto& c : cases) EXPECT_EQ(DrawScale(c.device).scale(), c.want) << "device ratio " << c.device;
}

TEST(DrawScale, SlowFramesLowerItStepByStepDownToOneCssPixel) {
    DrawScale s(3);
    run(s, DrawScale::kWindow, 1.0 / 30);  // one second of frames a little too slow: one window
    EXPECT_EQ(s.scale(), 2 - DrawScale::kStep);
    // Very slow frames do not wait for a whole window of them: half a second is enough.
    DrawScale quick(2);
    run(quick, 2, 1.0 / 4);
    EXPECT_EQ(quick.scale(), 2 - DrawScale::kStep);
    run(s, 20 * DrawScale::kWindow, 1.0 / 20);
    EXPECT_EQ(s.scale(), 1.0);

    DrawScale one(1);
    run(one, 20 * DrawScale::kWindow, 1.0 / 10);
    EXPECT_EQ(one.scale(), 1.0) << "a coarse screen is not blurred further";
}

TEST(DrawScale, GoodFramesAndPausesKeepIt) {
    DrawScale s(2);
    run(s, 600, 1.0 / 60);
    EXPECT_EQ(s.scale(), 2.0);
    // A hidden tab comes back with one long gap: no reason to draw coarser.
    s.frame(30.0);
    run(s, 600, 1.0 / 60);
    EXPECT_EQ(s.scale(), 2.0);
    // One hitch inside a window of good frames is averaged away.
    s.frame(0.2);
    run(s, DrawScale::kWindow - 1, 1.0 / 60);
    EXPECT_EQ(s.scale(), 2.0);
}

// Seconds of 60 Hz frames until the scale next changes (at most a minute).
double secondsToChange(DrawScale& s) {
    const double before = s.scale();
    for (int i = 1; i <= 3600; ++i) {
        s.frame(1.0 / 60);
        if (s.scale() != before) return i / 60.0;
    }
    return 1e9;
}

TEST(DrawScale, RecoversAfterGoodFramesAndWaitsLongerWhenTheRaiseWasTooMuch) {
    DrawScale s(2);
    run(s, 4 * DrawScale::kWindow, 1.0 / 20);
    ASSERT_EQ(s.scale(), 1.0);
    // A window may straddle the slow and the good frames; it counts as neither.
    const double window = DrawScale::kWindow / 60.0;
    const double firstWait = secondsToChange(s);
    EXPECT_GE(firstWait, DrawScale::kFirstRetry - window);
    EXPECT_LE(firstWait, DrawScale::kFirstRetry + 2 * window);
    EXPECT_EQ(s.scale(), 1.0 + DrawScale::kStep);

    // The step up brings slow frames back at once: down again, and the next try waits twice as long.
    run(s, 12, 1.0 / 20);
    EXPECT_EQ(s.scale(), 1.0);
    const double secondWait = secondsToChange(s);
    EXPECT_GE(secondWait, 2 * DrawScale::kFirstRetry - window);
    EXPECT_LE(secondWait, 2 * DrawScale::kFirstRetry + 2 * window);
    EXPECT_EQ(s.scale(), 1.0 + DrawScale::kStep);

    // Good frames for long enough climb all the way back.
    run(s, 60 * 60, 1.0 / 60);
    EXPECT_EQ(s.scale(), 2.0);
}

TEST(DrawScale, ANewDeviceRatioStartsOver) {
    DrawScale s(3);
    run(s, 8 * DrawScale::kWindow, 1.0 / 20);
    ASSERT_EQ(s.scale(), 1.0);
    s.setDeviceRatio(1.5);
    EXPECT_EQ(s.scale(), 1.5);
}

}  // namespace
}  // namespace rs
