#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>

#include "core/SoundController.h"
#include "platform/audio/Loudness.h"
#include "platform/audio/PendingClips.h"
#include "platform/audio/Synth.h"
#include "scene/sounds/Clips.h"

namespace rs {
namespace {

// Rising zero crossings per second: a rough brightness measure.
float crossingRate(const AudioClip& c) {
    int n = 0;
    for (size_t i = 1; i < c.samples().size(); ++i) n += c.samples()[i - 1] < 0 && c.samples()[i] >= 0;
    return n / c.length();
}

// RMS over a window in seconds.
float rmsAt(const AudioClip& c, float from, float to) {
    const size_t a = synth::sampleCount(from), b = std::min(c.samples().size(), synth::sampleCount(to));
    return synth::rms(synth::Samples(c.samples().begin() + a, c.samples().begin() + b));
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
    const Case cases[] = {{"drag", g.drag, 0.25f, false},          {"ruby", g.ruby, 0.8f, false},
                          {"stone", g.stone, 0.35f, false},        {"end", g.end, 1.5f, false},
                          {"drillEnd", g.drillEnd, 0.6f, false},   {"drillLoop", g.drillLoop, 1.0f, true},
                          {"polishLoop", g.polishLoop, 1.0f, true}};
    for (const Case& c : cases) {
        ASSERT_NE(c.clip, nullptr) << c.name;
        EXPECT_EQ(c.clip->name, c.name);
        EXPECT_EQ(c.clip->sampleRate, 44100);
        EXPECT_NEAR(c.clip->length(), c.length, 0.01f) << c.name;
        const float peak = synth::peak(c.clip->samples());
        EXPECT_LE(peak, 1.0f) << c.name << " clips";
        EXPECT_GT(peak, 0.3f) << c.name << " is too quiet";
        EXPECT_GT(synth::rms(c.clip->samples()), 0.05f) << c.name << " is near silent";
        for (float x : c.clip->samples()) ASSERT_TRUE(std::isfinite(x)) << c.name;
        if (!c.loop) {
            // One-shots start at once and die away to nothing: no click at either end.
            EXPECT_GT(rmsAt(*c.clip, 0, 0.05f), 4 * rmsAt(*c.clip, c.length * 0.8f, c.length)) << c.name;
            EXPECT_LT(std::fabs(c.clip->samples().back()), 1e-3f) << c.name;
        } else {
            // Loops hold a steady level and join without a step out of the ordinary.
            EXPECT_NEAR(rmsAt(*c.clip, 0, 0.25f) / rmsAt(*c.clip, 0.5f, 0.75f), 1.0f, 0.25f) << c.name;
            const auto& s = c.clip->samples();
            float maxStep = 0;
            for (size_t i = 1; i < s.size(); ++i) maxStep = std::max(maxStep, std::fabs(s[i] - s[i - 1]));
            EXPECT_LE(std::fabs(s.front() - s.back()), maxStep) << c.name;
        }
    }
}

TEST_F(ClipsTest, EachSoundsLikeWhatItMarks) {
    const GameClips& g = clips();
    // The sparkle and the clink are bright; the knock is duller.
    EXPECT_GT(crossingRate(*g.ruby), 1500);
    EXPECT_GT(crossingRate(*g.drillEnd), 1000);
    EXPECT_LT(crossingRate(*g.stone), 1100);
    EXPECT_GT(crossingRate(*g.ruby), 2 * crossingRate(*g.stone));
    // The knock is short: most of it in its first tenth of a second.
    EXPECT_GT(rmsAt(*g.stone, 0, 0.1f), 5 * rmsAt(*g.stone, 0.2f, 0.35f));
    // The chime's notes rise in turn: the last note rings on after the first has faded.
    EXPECT_GT(rmsAt(*g.end, 0.45f, 0.6f), rmsAt(*g.end, 0, 0.1f));
    EXPECT_GT(rmsAt(*g.end, 1.0f, 1.2f), 0.05f);
    // The brush is airier than the motor.
    EXPECT_GT(crossingRate(*g.polishLoop), crossingRate(*g.drillLoop));
}

// The share of a clip's energy between two frequencies, from its spectrum
// (one Goertzel filter per DFT bin; by Parseval the bins add up to the whole).
double energyShare(const synth::Samples& s, double fromHz, double toHz) {
    const size_t n = s.size();
    double total = 0;
    for (float x : s) total += static_cast<double>(x) * x;
    double band = 0;
    for (size_t k = 0; k <= n / 2; ++k) {
        const double hz = static_cast<double>(k) * synth::kRate / n;
        if (hz < fromHz || hz >= toHz) continue;
        const double c = 2 * std::cos(2 * 3.141592653589793 * k / n);
        double s1 = 0, s2 = 0;
        for (float x : s) {
            const double s0 = x + c * s1 - s2;
            s2 = s1;
            s1 = s0;
        }
        const double power = (s1 * s1 + s2 * s2 - c * s1 * s2) / n;
        band += (k == 0 || 2 * k == n) ? power : 2 * power;
    }
    return band / total;
}

TEST_F(ClipsTest, CuesSitOnTheirLoudnessRungsAtTheirGameVolumes) {
    struct Case {
        SoundType cue;
        AudioClipPtr clip;
        float lufs;
    };
    const GameClips& g = clips();
    const Case cases[] = {{SoundType::stone, g.stone, -16},
                          {SoundType::ruby, g.ruby, -14},
                          {SoundType::end, g.end, -14},
                          {SoundType::drillEnd, g.drillEnd, -14},
                          {SoundType::drag, g.drag, -18}};
    for (const Case& c : cases) {
        synth::Samples heard = c.clip->samples();
        synth::gain(heard, cueVolume(c.cue));
        EXPECT_NEAR(loudness::loudestLufs(heard, c.clip->sampleRate), c.lufs, 0.5f) << soundTypeName(c.cue);
        EXPECT_LT(synth::peak(c.clip->samples()), 0.98f) << soundTypeName(c.cue) << " has no headroom";
    }
}

TEST_F(ClipsTest, StoneIsVoicedForSmallSpeakers) {
    const synth::Samples& s = clips().stone->samples();
    // At the lowest pitch the cue plays at (0.7), 171 Hz of the clip is heard at 120 Hz.
    EXPECT_LT(energyShare(s, 0, 120 / 0.7), 0.002) << "energy a phone speaker cannot play";
    EXPECT_GT(energyShare(s, 400, 1500), 0.6) << "the body";
    EXPECT_GT(energyShare(s, 1500, 5000), 0.05) << "the crack";
}

TEST_F(ClipsTest, SameClipsEveryTime) {
    const GameClips again = makeGameClips();
    EXPECT_EQ(again.stone->samples(), clips().stone->samples());
    EXPECT_EQ(again.polishLoop->samples(), clips().polishLoop->samples());
}

// Made a step a frame, as the game makes them, every clip comes out as made in one go.
TEST_F(ClipsTest, MadeInStepsTheyAreTheSame) {
    PendingClips pending;
    const GameClips stepped = makeGameClips(&pending);
    int steps = 0;
    while (pending.makeStep()) ++steps;
    EXPECT_GT(steps, 20) << "spread over frames, not a clip a frame";
    const std::pair<const AudioClipPtr*, const AudioClipPtr*> pairs[] = {{&stepped.drag, &clips().drag},
                                                                         {&stepped.ruby, &clips().ruby},
                                                                         {&stepped.stone, &clips().stone},
                                                                         {&stepped.end, &clips().end},
                                                                         {&stepped.drillEnd, &clips().drillEnd},
                                                                         {&stepped.drillLoop, &clips().drillLoop},
                                                                         {&stepped.polishLoop, &clips().polishLoop}};
    for (const auto& [a, b] : pairs) {
        ASSERT_TRUE((*a)->made()) << (*a)->name;
        EXPECT_EQ((*a)->samples(), (*b)->samples()) << (*a)->name;
    }
}

}  // namespace
}  // namespace rs
