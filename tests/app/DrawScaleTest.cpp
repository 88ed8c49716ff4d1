#include "app/DrawScale.h"

#include <gtest/gtest.h>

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
    run(s, DrawScale::kWindow, 1.0 / 20);
    EXPECT_EQ(s.scale(), 2 - DrawScale::kStep);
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

TEST(DrawScale, RecoversAfterGoodFramesAndWaitsLongerWhenTheRaiseWasTooMuch) {
    DrawScale s(2);
    run(s, 4 * DrawScale::kWindow, 1.0 / 20);
    ASSERT_EQ(s.scale(), 1.0);
    // Just under the first retry: still low; then one step up.
    const int perRetry = static_cast<int>(DrawScale::kFirstRetry * 60 / DrawScale::kWindow) * DrawScale::kWindow;
    run(s, perRetry - DrawScale::kWindow, 1.0 / 60);
    EXPECT_EQ(s.scale(), 1.0);
    run(s, DrawScale::kWindow, 1.0 / 60);
    EXPECT_EQ(s.scale(), 1.0 + DrawScale::kStep);

    // The step up brings slow frames back at once: down again, and the next try waits twice as long.
    run(s, DrawScale::kWindow, 1.0 / 20);
    EXPECT_EQ(s.scale(), 1.0);
    run(s, perRetry, 1.0 / 60);
    EXPECT_EQ(s.scale(), 1.0) << "the retry waits longer after a raise that failed";
    run(s, perRetry, 1.0 / 60);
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
