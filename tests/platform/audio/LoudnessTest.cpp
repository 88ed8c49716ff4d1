#include <gtest/gtest.h>

#include <cmath>

#include "platform/audio/Loudness.h"
#include "platform/audio/Synth.h"

namespace rs {
namespace {

using synth::kRate;
using synth::Wave;

float lufsOf(const synth::Samples& s) { return loudness::loudestLufs(s, kRate); }

TEST(Loudness, ReadsLikeTheStandardMeter) {
    // The meter's calibration: a full-scale 1 kHz sine reads -3.01.
    EXPECT_NEAR(lufsOf(synth::tone(Wave::Sine, 1000, 2)), -3.01f, 0.05f);
    EXPECT_NEAR(lufsOf(synth::tone(Wave::Sine, 1000, 2, 0.1f)), -23.01f, 0.05f);
    // K-weighting as the standard draws it: +4 dB on the highs (+0.7 already at
    // 1 kHz), -1.1 dB at 100 Hz, -13 dB at 20 Hz.
    const float at1k = lufsOf(synth::tone(Wave::Sine, 1000, 2, 0.5f));
    const float at6k = lufsOf(synth::tone(Wave::Sine, 6000, 2, 0.5f));
    const float at100 = lufsOf(synth::tone(Wave::Sine, 100, 2, 0.5f));
    const float at20 = lufsOf(synth::tone(Wave::Sine, 20, 2, 0.5f));
    EXPECT_NEAR(at6k - at1k, 3.33f, 0.15f);
    EXPECT_NEAR(at100 - at1k, -1.83f, 0.15f);
    EXPECT_LT(at20 - at1k, -10.0f);
}

TEST(Loudness, TheLoudestWindowOfAClipHeardInSilence) {
    // 100 ms of tone fills a quarter of the 400 ms window: 6 dB under the steady tone.
    const float steady = lufsOf(synth::tone(Wave::Sine, 1000, 2, 0.5f));
    synth::Samples burst = synth::silence(1);
    synth::mix(burst, synth::tone(Wave::Sine, 1000, 0.1f, 0.5f), 1, 0.6f);
    EXPECT_NEAR(lufsOf(burst), steady - 6.02f, 0.1f);
    // A clip shorter than the window is measured as it is heard: followed by silence.
    EXPECT_NEAR(lufsOf(synth::tone(Wave::Sine, 1000, 0.1f, 0.5f)), steady - 6.02f, 0.1f);
    // The loud part counts, not the average over the whole.
    synth::Samples quietThenLoud = synth::tone(Wave::Sine, 1000, 3, 0.05f);
    synth::mix(quietThenLoud, synth::tone(Wave::Sine, 1000, 0.5f, 0.45f), 1, 2);
    EXPECT_NEAR(lufsOf(quietThenLoud), steady, 0.1f);
    EXPECT_TRUE(std::isinf(lufsOf(synth::silence(1))));
    EXPECT_TRUE(std::isinf(lufsOf({})));
}

TEST(Loudness, ScaleToSetsTheLevel) {
    synth::Samples s = synth::whiteNoise(0.5f, 3, 0.2f);
    synth::bandPass(s, 700, 2);
    for (float target : {-30.0f, -16.0f, -9.5f}) {
        loudness::scaleTo(s, kRate, target);
        EXPECT_NEAR(lufsOf(s), target, 0.01f);
    }
    synth::Samples quiet = synth::silence(0.2f);
    loudness::scaleTo(quiet, kRate, -14);
    EXPECT_EQ(synth::peak(quiet), 0.0f);
}

}  // namespace
}  // namespace rs
