#include <gtest/gtest.h>

#include <string>
#include <vector>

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

// The ladder, run as stretches of frames of fixed lengths. Lengths that are binary
// fractions add up exactly, so each stretch fills whole windows: a slow window is 8 frames of
// 1/16 s (it closes at half a second), a good one 30 frames of 1/64 s.
struct Rung {
    double scale;
    bool multisampled;
    bool operator==(const Rung&) const = default;
};
struct Stretch {
    int frames;
    double seconds;
    std::vector<Rung> brings;  // each change of rung the stretch of frames makes, in order
};
Stretch slow(int windows, std::vector<Rung> brings) { return {8 * windows, 1.0 / 16, std::move(brings)}; }
Stretch good(int windows, std::vector<Rung> brings) { return {30 * windows, 1.0 / 64, std::move(brings)}; }

std::string show(const std::vector<Rung>& rungs) {
    std::string s;
    for (const Rung& r : rungs) s += std::to_string(r.scale).substr(0, 4) + (r.multisampled ? "+samples " : " ");
    return s.empty() ? "none" : s;
}

TEST(DrawScale, ALadderOfRungsFromSamplesToScale) {
    constexpr bool on = true, off = false;
    const struct {
        const char* what;
        double device;
        std::vector<Stretch> stretches;
    } cases[] = {
        {"below ratio 2 samples go first, then the scale down to one CSS pixel",
         1.75,
         {slow(10, {{1.75, off}, {1.5, off}, {1.25, off}, {1, off}})}},
        {"at ratio 1 dropping the samples is the only step", 1, {slow(10, {{1, off}})}},
        {"at ratio 2 there are no samples to drop", 2, {slow(10, {{1.75, off}, {1.5, off}, {1.25, off}, {1, off}})}},
        {"nor at ratio 3", 3, {slow(10, {{1.75, off}, {1.5, off}, {1.25, off}, {1, off}})}},
        {"a coarse screen drops only its samples", 0.75, {slow(10, {{0.75, off}})}},
        {"it climbs back the scale first and the samples last, after 2 s of good frames each",
         1.75,
         {slow(4, {{1.75, off}, {1.5, off}, {1.25, off}, {1, off}}), good(4, {}), good(1, {{1.25, off}}),
          good(5, {{1.5, off}}), good(5, {{1.75, off}}), good(4, {}), good(1, {{1.75, on}}), good(20, {})}},
        {"a step up that brings slowness back makes the next try wait twice as long",
         1,
         {slow(1, {{1, off}}), good(5, {{1, on}}), slow(1, {{1, off}}), good(8, {}), good(1, {{1, on}}),
          slow(1, {{1, off}}), good(17, {}), good(1, {{1, on}})}},
        {"a step up that held for a while keeps the wait as it was",
         1,
         {slow(1, {{1, off}}), good(5, {{1, on}}), good(12, {}), slow(1, {{1, off}}), good(5, {{1, on}})}},
        {"very slow frames step within half a second", 1.75, {{2, 0.25, {{1.75, off}}}, {2, 0.25, {{1.5, off}}}}},
        {"neither a hitch among good frames nor a pause is slowness",
         1.75,
         {{1, 0.25, {}}, {29, 1.0 / 64, {}}, {1, 30.0, {}}, good(4, {})}},
    };
    for (const auto& c : cases) {
        DrawScale s(c.device);
        EXPECT_TRUE(s.multisampled() == (c.device < 2)) << c.what;
        for (size_t i = 0; i < c.stretches.size(); ++i) {
            const Stretch& stretch = c.stretches[i];
            std::vector<Rung> seen;
            for (int f = 0; f < stretch.frames; ++f)
                if (s.frame(stretch.seconds)) seen.push_back({s.scale(), s.multisampled()});
            EXPECT_EQ(show(seen), show(stretch.brings)) << c.what << ", stretch " << i;
        }
    }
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
