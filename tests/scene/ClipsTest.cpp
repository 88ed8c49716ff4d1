#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "platform/audio/Synth.h"
#include "scene/Clips.h"

namespace rs {
namespace {

// Rising zero crossings per second: a rough brightness measure.
float crossingRate(const AudioClip& c) {
    int n = 0;
    for (size_t i = 1; i < c.samples.size(); ++i) n += c.samples[i - 1] < 0 && c.samples[i] >= 0;
    return n / c.length();
}

// RMS over a window in seconds.
float rmsAt(const AudioClip& c, float from, float to) {
    const size_t a = synth::sampleCount(from), b = std::min(c.samples.size(), synth::sampleCount(to));
    return synth::rms(synth::Samples(c.samples.begin() + a, c.samples.begin() + b));
}

struct ClipsTest : ::testing::Test {
    static GameClips& clips() {
        static GameClips c = makeGameClips();
        return c;
    }
};

TEST_F(ClipsTest, LengthsLevelsAndNoClipping) {
    struct Case {
        const char* name;
        AudioClipPtr clip;
        float length;
        bool loop;
    };
    const GameClips& g = clips();
    const Case cases[] = {{"drag", g.drag, 0.25f, false},         {"ruby", g.ruby, 0.8f, false},
                          {"stone", g.stone, 0.35f, false},       {"end", g.end, 1.5f, false},
                          {"drillEnd", g.drillEnd, 0.6f, false},  {"drillLoop", g.drillLoop, 1.0f, true},
                          {"polishLoop", g.polishLoop, 1.0f, true}};
    for (const Case& c : cases) {
        ASSERT_NE(c.clip, nullptr) << c.name;
        EXPECT_EQ(c.clip->name, c.name);
        EXPECT_EQ(c.clip->sampleRate, 44100);
        EXPECT_NEAR(c.clip->length(), c.length, 0.01f) << c.name;
        const float peak = synth::peak(c.clip->samples);
        EXPECT_LE(peak, 1.0f) << c.name << " clips";
        EXPECT_GT(peak, 0.5f) << c.name << " is too quiet";
        EXPECT_GT(synth::rms(c.clip->samples), 0.05f) << c.name << " is near silent";
        for (float x : c.clip->samples) ASSERT_TRUE(std::isfinite(x)) << c.name;
        if (!c.loop) {
            // One-shots start at once and die away to nothing: no click at either end.
            EXPECT_GT(rmsAt(*c.clip, 0, 0.05f), 4 * rmsAt(*c.clip, c.length * 0.8f, c.length)) << c.name;
            EXPECT_LT(std::fabs(c.clip->samples.back()), 1e-3f) << c.name;
        } else {
            // Loops hold a steady level and join without a step out of the ordinary.
            EXPECT_NEAR(rmsAt(*c.clip, 0, 0.25f) / rmsAt(*c.clip, 0.5f, 0.75f), 1.0f, 0.25f) << c.name;
            const auto& s = c.clip->samples;
            float maxStep = 0;
            for (size_t i = 1; i < s.size(); ++i) maxStep = std::max(maxStep, std::fabs(s[i] - s[i - 1]));
            EXPECT_LE(std::fabs(s.front() - s.back()), maxStep) << c.name;
        }
    }
}

TEST_F(ClipsTest, EachSoundsLikeWhatItMarks) {
    const GameClips& g = clips();
    // The sparkle and the clink are bright; the knock is dull.
    EXPECT_GT(crossingRate(*g.ruby), 1500);
    EXPECT_GT(crossingRate(*g.drillEnd), 1000);
    EXPECT_LT(crossingRate(*g.stone), 700);
    EXPECT_GT(crossingRate(*g.ruby), 3 * crossingRate(*g.stone));
    // The knock is short: most of it in its first tenth of a second.
    EXPECT_GT(rmsAt(*g.stone, 0, 0.1f), 5 * rmsAt(*g.stone, 0.2f, 0.35f));
    // The chime's notes rise in turn: the last note rings on after the first has faded.
    EXPECT_GT(rmsAt(*g.end, 0.45f, 0.6f), rmsAt(*g.end, 0, 0.1f));
    EXPECT_GT(rmsAt(*g.end, 1.0f, 1.2f), 0.05f);
    // The brush is airier than the motor.
    EXPECT_GT(crossingRate(*g.polishLoop), crossingRate(*g.drillLoop));
}

TEST_F(ClipsTest, SameClipsEveryTime) {
    const GameClips again = makeGameClips();
    EXPECT_EQ(again.stone->samples, clips().stone->samples);
    EXPECT_EQ(again.polishLoop->samples, clips().polishLoop->samples);
}

}  // namespace
}  // namespace rs
