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
    const Case cases[] = {{"drag", g.drag, 0.5f, false},          {"ruby", g.ruby, 0.8f, false},
                          {"stone", g.stone, 0.35f, false},       {"end", g.end, 2.6f, false},
                          {"drillEnd", g.drillEnd, 0.6f, false},  {"pour", g.pour, 2.6f, false},
                          {"poke", g.poke, 0.16f, false},         {"fireworks", g.fireworks, 3.2f, false},
                          {"drillLoop", g.drillLoop, 1.0f, true}, {"polishLoop", g.polishLoop, 1.0f, true}};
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
            EXPECT_GT(rmsAt(*c.clip, 0, 0.05f), 4 * rmsAt(*c.clip, c.length * 0.9f, c.length)) << c.name;
            EXPECT_LT(std::fabs(c.clip->samples().back()), 1e-3f) << c.name;
            // The tail fades: over its last 40 %, from 5 ms to the next it never
            // falls by more than 12 dB while still audible (a cut a few dB above
            // silence is heard when nothing follows it), and it ends 50 dB under
            // the clip's peak.
            const float top = synth::peak(c.clip->samples());
            const float step = 0.005f;
            for (float t = 0.6f * c.length; t + 2 * step <= c.length; t += step) {
                const float now = rmsAt(*c.clip, t, t + step), next = rmsAt(*c.clip, t + step, t + 2 * step);
                if (now < 1e-3f * top) break;
                EXPECT_GT(next, now * 0.25f) << c.name << " drops from " << 20 * std::log10(now / top) << " to "
                                             << 20 * std::log10(next / top) << " dB at " << t + step << " s";
            }
            EXPECT_LT(rmsAt(*c.clip, c.length - step, c.length), 3e-3f * top) << c.name << " ends in a cut";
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
    EXPECT_GT(crossingRate(*g.ruby), 1200);
    EXPECT_GT(crossingRate(*g.drillEnd), 1000);
    EXPECT_LT(crossingRate(*g.stone), 1100);
    EXPECT_GT(crossingRate(*g.ruby), 1.3f * crossingRate(*g.stone));
    // The knock is short: most of it in its first tenth of a second.
    EXPECT_GT(rmsAt(*g.stone, 0, 0.1f), 5 * rmsAt(*g.stone, 0.2f, 0.35f));
    // The chime's notes rise in turn: the last note rings on after the first has
    // faded, and the chord still sounds well into the pillow's turn.
    EXPECT_GT(rmsAt(*g.end, 0.45f, 0.6f), rmsAt(*g.end, 0, 0.1f));
    EXPECT_GT(rmsAt(*g.end, 1.0f, 1.2f), 0.05f);
    EXPECT_GT(rmsAt(*g.end, 1.8f, 2.0f), 0.15f * rmsAt(*g.end, 0.45f, 0.6f));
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

// Each cue on its rungs as heard, on a 400 ms and a 100 ms window: neither
// over, the one met first on it. The rewards are on top on both windows and
// in their peaks: the knock heard twenty times a round, and the settle click,
// never out-hit them, not even in the moment they sound.
TEST_F(ClipsTest, CuesSitOnTheirLoudnessRungsWithTheRewardsOnTop) {
    struct Case {
        const char* name;
        SoundType cue;
        AudioClipPtr clip;
        float lufs, shortLufs;
    };
    const GameClips& g = clips();
    ASSERT_EQ(g.stoneVariants.size(), 3u);
    const Case cases[] = {{"stone", SoundType::stone, g.stone, -17, -14.5f},
                          {"stone 2", SoundType::stone, g.stoneVariants[0], -17, -14.5f},
                          {"stone 3", SoundType::stone, g.stoneVariants[1], -17, -14.5f},
                          {"stone 4", SoundType::stone, g.stoneVariants[2], -17, -14.5f},
                          {"ruby", SoundType::ruby, g.ruby, -14, -10},
                          {"end", SoundType::end, g.end, -14, -10},
                          {"drillEnd", SoundType::drillEnd, g.drillEnd, -14, -10},
                          {"drag", SoundType::drag, g.drag, -18, -16}};
    // The additions sit with the knock, under the rewards they go with.
    struct Extra {
        const char* name;
        ExtraSound sound;
        AudioClipPtr clip;
    };
    for (const Extra& e : {Extra{"pour", ExtraSound::pour, g.pour}, Extra{"poke", ExtraSound::poke, g.poke},
                           Extra{"fireworks", ExtraSound::fireworks, g.fireworks}}) {
        const CueLevel rung = extraLevel(e.sound);
        const float lufs = loudness::loudestLufs(e.clip->samples(), e.clip->sampleRate);
        const float shortLufs = loudness::loudestLufs(e.clip->samples(), e.clip->sampleRate, 0.1f);
        EXPECT_LE(lufs, rung.lufs + 0.3f) << e.name;
        EXPECT_LE(shortLufs, rung.shortLufs + 0.3f) << e.name;
        EXPECT_LT(std::min(rung.lufs - lufs, rung.shortLufs - shortLufs), 0.5f) << e.name << " is under both rungs";
        EXPECT_LT(lufs, cueLevel(SoundType::end).lufs - 2) << e.name << " against the rewards";
    }
    struct Heard {
        float lufs, shortLufs, peakDb;
    };
    auto hear = [](const Case& c) {
        synth::Samples s = c.clip->samples();
        synth::gain(s, cueVolume(c.cue));
        return Heard{loudness::loudestLufs(s, c.clip->sampleRate), loudness::loudestLufs(s, c.clip->sampleRate, 0.1f),
                     20 * std::log10(synth::peak(s))};
    };
    for (const Case& c : cases) {
        const Heard h = hear(c);
        EXPECT_LE(h.lufs, c.lufs + 0.3f) << c.name;
        EXPECT_LE(h.shortLufs, c.shortLufs + 0.3f) << c.name;
        EXPECT_LT(std::min(c.lufs - h.lufs, c.shortLufs - h.shortLufs), 0.5f) << c.name << " is under both rungs";
        EXPECT_LT(synth::peak(c.clip->samples()), 0.98f) << c.name << " has no headroom";
    }
    for (const Case& reward : cases) {
        if (reward.cue == SoundType::stone || reward.cue == SoundType::drag) continue;
        const Heard r = hear(reward);
        for (const Case& under : cases) {
            if (under.cue != SoundType::stone && under.cue != SoundType::drag) continue;
            const Heard u = hear(under);
            EXPECT_GT(r.lufs, u.lufs + 2) << reward.name << " over " << under.name << " on 400 ms";
            EXPECT_GT(r.shortLufs, u.shortLufs + 1) << reward.name << " over " << under.name << " on 100 ms";
            EXPECT_GT(r.peakDb, u.peakDb + 2) << reward.name << " over " << under.name << " in peak";
        }
    }
}

// The loops are set by how loud they sound as they go round at the volume
// their stages give them at full, not by their peaks: both on one rung, under
// the rewards.
TEST_F(ClipsTest, LoopsSitOnTheirLoudnessRung) {
    const GameClips& g = clips();
    for (const AudioClipPtr& clip : {g.drillLoop, g.polishLoop}) {
        synth::Samples laps;
        for (int i = 0; i < 3; ++i) laps.insert(laps.end(), clip->samples().begin(), clip->samples().end());
        synth::gain(laps, kLoopFullVolume);
        EXPECT_NEAR(loudness::loudestLufs(laps, clip->sampleRate, 3.0f), loopLoudness(), 0.3f) << clip->name;
        EXPECT_NEAR(loopLoudness(), -20, 1e-6f);
    }
}

// Four stones, not one played at other pitches: each knock its own sound.
TEST_F(ClipsTest, TheKnockComesInFourVoices) {
    const GameClips& g = clips();
    std::vector<AudioClipPtr> voices{g.stone};
    voices.insert(voices.end(), g.stoneVariants.begin(), g.stoneVariants.end());
    ASSERT_EQ(voices.size(), 4u);
    for (size_t i = 0; i < voices.size(); ++i) {
        EXPECT_EQ(voices[i]->name, "stone");
        EXPECT_NEAR(voices[i]->length(), 0.35f, 0.01f);
        for (size_t j = i + 1; j < voices.size(); ++j) {
            // Unlike as two recordings of different stones: they hardly correlate.
            const auto& a = voices[i]->samples();
            const auto& b = voices[j]->samples();
            double ab = 0, aa = 0, bb = 0;
            for (size_t k = 0; k < std::min(a.size(), b.size()); ++k)
                ab += a[k] * b[k], aa += a[k] * a[k], bb += b[k] * b[k];
            EXPECT_LT(std::fabs(ab) / std::sqrt(aa * bb), 0.6) << i << " and " << j;
        }
    }
}

TEST_F(ClipsTest, StoneIsVoicedForSmallSpeakers) {
    const synth::Samples& s = clips().stone->samples();
    // At the lowest pitch the cue plays at (0.7), 171 Hz of the clip is heard at 120 Hz.
    EXPECT_LT(energyShare(s, 0, 120 / 0.7), 0.002) << "energy a phone speaker cannot play";
    EXPECT_GT(energyShare(s, 400, 1500), 0.6) << "the body";
    EXPECT_GT(energyShare(s, 1500, 5000), 0.05) << "the crack";
}

// The gem's sparkle sits where a phone's speaker is full: most of it from
// 600 Hz to 2.5 kHz, little of it up where it turns shrill.
TEST_F(ClipsTest, RubyIsVoicedForSmallSpeakers) {
    const synth::Samples& s = clips().ruby->samples();
    EXPECT_GT(energyShare(s, 600, 2500), 0.7) << "the notes";
    EXPECT_LT(energyShare(s, 3000, 22050), 0.15) << "the shrill top";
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
