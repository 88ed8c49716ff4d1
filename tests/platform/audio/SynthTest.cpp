#include <gtest/gtest.h>

#include <cmath>

#include "platform/audio/Synth.h"

namespace rs::synth {
namespace {

// Rising zero crossings per second: the pitch of a plain tone.
float crossingsPerSecond(const Samples& s) {
    int n = 0;
    for (size_t i = 1; i < s.size(); ++i) n += s[i - 1] < 0 && s[i] >= 0;
    return n / (static_cast<float>(s.size()) / kRate);
}

TEST(Synth, TonesHaveTheirPitchAndShape) {
    for (Wave w : {Wave::Sine, Wave::Square, Wave::Saw, Wave::Triangle}) {
        const Samples s = tone(w, 440, 1, 0.5f);
        ASSERT_EQ(s.size(), 44100u);
        EXPECT_NEAR(crossingsPerSecond(s), 440, 2) << static_cast<int>(w);
        EXPECT_NEAR(peak(s), 0.5f, 0.01f);
    }
    // RMS tells the waves apart: sine 1/sqrt2, square 1, saw and triangle 1/sqrt3.
    EXPECT_NEAR(rms(tone(Wave::Sine, 100, 1)), 0.7071f, 0.005f);
    EXPECT_NEAR(rms(tone(Wave::Square, 100, 1)), 1.0f, 0.005f);
    EXPECT_NEAR(rms(tone(Wave::Saw, 100, 1)), 0.577f, 0.005f);
    EXPECT_NEAR(rms(tone(Wave::Triangle, 100, 1)), 0.577f, 0.005f);
    // A glide passes from one pitch to the other.
    const Samples g = glide(Wave::Sine, 200, 800, 1);
    const Samples head(g.begin(), g.begin() + 4410), tail(g.end() - 4410, g.end());
    EXPECT_NEAR(crossingsPerSecond(head), 230, 30);
    EXPECT_NEAR(crossingsPerSecond(tail), 750, 60);
    EXPECT_TRUE(tone(Wave::Sine, 440, -1).empty());
}

TEST(Synth, NoiseIsSeededAndCentred) {
    EXPECT_EQ(whiteNoise(0.1f, 3), whiteNoise(0.1f, 3));
    EXPECT_NE(whiteNoise(0.1f, 3), whiteNoise(0.1f, 4));
    const Samples w = whiteNoise(1, 9);
    double mean = 0;
    for (float x : w) mean += x;
    EXPECT_NEAR(mean / w.size(), 0, 0.01);
    EXPECT_NEAR(rms(w), 0.577f, 0.01f);  // uniform in -1..1
    EXPECT_LE(peak(w), 1.0f);
    // Brown noise is dark: far fewer crossings than white.
    const Samples b = brownNoise(1, 9, 0.8f);
    EXPECT_NEAR(peak(b), 0.8f, 1e-4f);
    EXPECT_LT(crossingsPerSecond(b), crossingsPerSecond(w) / 10);
}

TEST(Synth, Envelopes) {
    Samples s(kRate, 1.0f);
    adsr(s, 0.1f, 0.1f, 0.5f, 0.2f);
    EXPECT_NEAR(s[0], 0, 1e-3f);
    EXPECT_NEAR(s[2205], 0.5f, 1e-2f);           // half-way up the attack
    EXPECT_NEAR(s[4410], 1.0f, 1e-2f);           // top
    EXPECT_NEAR(s[6615], 0.75f, 1e-2f);          // half-way down the decay
    EXPECT_NEAR(s[22050], 0.5f, 1e-3f);          // sustain
    EXPECT_NEAR(s[44100 - 4410], 0.25f, 1e-2f);  // half-way through the release
    EXPECT_NEAR(s.back(), 0, 1e-3f);

    Samples d(kRate, 1.0f);
    expDecay(d, 0.05f, 0.0f);
    EXPECT_NEAR(d[2205], std::exp(-1.0f), 1e-3f);
    EXPECT_NEAR(d[4410], std::exp(-2.0f), 1e-3f);
    EXPECT_EQ(d.back(), 0.0f) << "the far tail is exactly silent";
}

TEST(Synth, FiltersPassAndStopTheRightBands) {
    auto through = [](Samples s, auto f) {
        f(s);
        const Samples settled(s.begin() + 4410, s.end());
        return rms(settled) / 0.7071f;
    };
    const Samples low = tone(Wave::Sine, 100, 0.5f), high = tone(Wave::Sine, 8000, 0.5f);
    const Samples mid = tone(Wave::Sine, 1000, 0.5f);
    EXPECT_GT(through(low, [](Samples& s) { lowPass(s, 1000); }), 0.95f);
    EXPECT_LT(through(high, [](Samples& s) { lowPass(s, 1000); }), 0.2f);
    EXPECT_LT(through(low, [](Samples& s) { highPass(s, 1000); }), 0.15f);
    EXPECT_GT(through(high, [](Samples& s) { highPass(s, 1000); }), 0.9f);
    EXPECT_NEAR(through(mid, [](Samples& s) { bandPass(s, 1000, 5); }), 1.0f, 0.03f);
    EXPECT_LT(through(low, [](Samples& s) { bandPass(s, 1000, 5); }), 0.05f);
    EXPECT_LT(through(high, [](Samples& s) { bandPass(s, 1000, 5); }), 0.05f);
    // The steep high pass: two octaves down is -48 dB, an octave up is flat.
    EXPECT_LT(through(low, [](Samples& s) { steepHighPass(s, 400); }), 0.005f);
    EXPECT_NEAR(through(tone(Wave::Sine, 800, 0.5f), [](Samples& s) { steepHighPass(s, 400); }), 1.0f, 0.02f);
    EXPECT_NEAR(through(high, [](Samples& s) { steepHighPass(s, 400); }), 1.0f, 0.01f);
}

TEST(Synth, SoftClipBendsOnlyWhatIsOverTheKnee) {
    Samples s;
    for (int i = -300; i <= 300; ++i) s.push_back(i / 100.0f);  // -3 .. 3
    const Samples before = s;
    softClip(s, 0.6f, 0.97f);
    for (size_t i = 0; i < s.size(); ++i) {
        if (std::fabs(before[i]) <= 0.6f) {
            EXPECT_EQ(s[i], before[i]);
        }
        EXPECT_LT(std::fabs(s[i]), 0.97f);
        if (i > 0) {
            EXPECT_GE(s[i], s[i - 1]) << "keeps the order of the levels";
        }
    }
    EXPECT_NEAR(s.back(), 0.97f, 0.01f);
}

TEST(Synth, MixGrowsAndNormalizeScales) {
    Samples a(100, 0.25f);
    mix(a, Samples(100, 0.5f), 1.0f, 50.0f / kRate);
    ASSERT_EQ(a.size(), 150u);
    EXPECT_FLOAT_EQ(a[10], 0.25f);
    EXPECT_FLOAT_EQ(a[60], 0.75f);
    EXPECT_FLOAT_EQ(a[120], 0.5f);
    normalize(a, 0.9f);
    EXPECT_FLOAT_EQ(peak(a), 0.9f);
    Samples quiet(10, 0.0f);
    normalize(quiet);
    EXPECT_EQ(peak(quiet), 0.0f);
}

TEST(Synth, SeamlessLoopRunsOnIntoItsStart) {
    const float len = 0.5f;
    Samples src = whiteNoise(len + 0.1f, 5);
    lowPass(src, 2000);
    const Samples loop = seamlessLoop(src, len, 0.1f);
    ASSERT_EQ(loop.size(), sampleCount(len));
    // Played twice in a row, the join is no louder a step than the rest.
    float maxStep = 0;
    for (size_t i = 1; i < loop.size(); ++i) maxStep = std::max(maxStep, std::fabs(loop[i] - loop[i - 1]));
    EXPECT_LE(std::fabs(loop.front() - loop.back()), maxStep);
    // Past the fade it is the source untouched; inside it keeps its level.
    EXPECT_EQ(loop[loop.size() / 2], src[loop.size() / 2]);
    const Samples fadePart(loop.begin(), loop.begin() + 4410), plain(loop.begin() + 4410, loop.end());
    EXPECT_NEAR(rms(fadePart) / rms(plain), 1.0f, 0.2f);

    // Tones snapped to the loop close on themselves.
    const float f = loopFrequency(437.3f, len);
    EXPECT_FLOAT_EQ(f * len, std::round(f * len));
    const Samples t = tone(Wave::Sine, f, len);
    EXPECT_NEAR(t.back() + (t[1] - t[0]), 0.0f, 1e-3f);
}

TEST(Synth, MakeClip) {
    const AudioClipPtr c = makeClip("beep", tone(Wave::Sine, 440, 0.25f));
    EXPECT_EQ(c->name, "beep");
    EXPECT_EQ(c->sampleRate, kRate);
    EXPECT_FLOAT_EQ(c->length(), 0.25f);
}

}  // namespace
}  // namespace rs::synth
