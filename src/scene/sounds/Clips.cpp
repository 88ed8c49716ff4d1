#include "scene/sounds/Clips.h"

#include <algorithm>
#include <cmath>

#include "core/SoundController.h"
#include "platform/audio/Loudness.h"
#include "platform/audio/PendingClips.h"
#include "platform/audio/Synth.h"

namespace rs {

using namespace synth;

namespace {

// A struck body: a decaying partial.
Samples partial(float hz, float seconds, float tau, float amplitude) {
    // Past 16 time constants it is below -140 dB: no need to compute it.
    Samples s = tone(Wave::Sine, hz, std::min(seconds, 16 * tau), amplitude);
    expDecay(s, tau, 0.0015f);
    return s;
}

// Rock has no pitch: a knock of stony body resonances dying fast and a sharp
// crack of grit on the front of the hit. Voiced for a phone's small speaker,
// which plays nothing much below a few hundred hertz: the body sits at
// 400-1500 Hz, the crack at 1.5-5 kHz, and everything under the cut-off goes,
// also at the lowest pitch the cue plays at (0.7 moves 170 Hz down to 120 Hz).
// Each variant is another stone: its body modes a little apart, its grit its own.
struct StoneVoice {
    float modeScale;
    float modeWeights[4];
    uint32_t seed;
};
constexpr StoneVoice kStoneVoices[] = {
    {1.0f, {1.0f, 0.9f, 0.7f, 0.45f}, 0},
    {0.9f, {0.8f, 1.0f, 0.55f, 0.5f}, 101},
    {1.12f, {1.0f, 0.7f, 0.85f, 0.35f}, 202},
    {0.96f, {0.9f, 0.8f, 0.6f, 0.6f}, 303},
};

SynthTask makeStoneVoice(const StoneVoice& v) {
    const float len = 0.35f;
    Samples out = silence(len);
    const float modes[] = {460, 640, 900, 1280};
    for (int i = 0; i < 4; ++i) {
        const float hz = modes[i] * v.modeScale;
        Samples body = whiteNoise(len, 23 + static_cast<uint32_t>(modes[i]) + v.seed);
        bandPass(body, hz, 6);
        expDecay(body, 0.07f * 600 / (hz + 150), 0.001f);
        mix(out, body, v.modeWeights[i] * 5.0f);
        co_await SynthTask::step();
    }
    // A short sinking tone gives the knock its weight; the ear hears the low
    // rock under it from its overtones.
    Samples knock = glide(Wave::Sine, 560 * v.modeScale, 420 * v.modeScale, len, 0.35f);
    expDecay(knock, 0.06f, 0.002f);
    mix(out, knock);
    co_await SynthTask::step();
    Samples crack = whiteNoise(0.05f, 5 + v.seed);
    bandPass(crack, 2800, 1.0f);
    highPass(crack, 1500);
    expDecay(crack, 0.007f, 0.0004f);
    mix(out, crack, 2.2f);
    Samples grit = whiteNoise(0.12f, 7 + v.seed);
    bandPass(grit, 3800, 2.0f);
    expDecay(grit, 0.025f, 0.002f);
    mix(out, grit, 0.5f, 0.003f);
    co_await SynthTask::step();
    steepHighPass(out, 200);
    fadeEdges(out, 0, 0.03f);
    co_return out;
}

SynthTask makeStone() { return makeStoneVoice(kStoneVoices[0]); }
SynthTask makeStone1() { return makeStoneVoice(kStoneVoices[1]); }
SynthTask makeStone2() { return makeStoneVoice(kStoneVoices[2]); }
SynthTask makeStone3() { return makeStoneVoice(kStoneVoices[3]); }

// Glints: bell-like notes, an upward run of a major chord over a faint
// shimmer; pitched where a phone's speaker is full, not shrill.
SynthTask makeRuby() {
    const float len = 0.8f;
    Samples out = silence(len);
    const float notes[] = {784.0f, 1046.5f, 1318.5f, 1568.0f, 2093.0f, 1760.0f};
    co_await SynthTask::step();  // the silent bed, a step of its own
    for (int i = 0; i < 6; ++i) {
        const float at = 0.055f * i;
        const float rest = len - at;
        Samples n = partial(notes[i], rest, 0.16f, 1.0f);
        co_await SynthTask::step();
        // A faint inharmonic overtone makes it ring like glass rather than beep.
        mix(n, partial(notes[i] * 2.76f, rest, 0.06f, 0.25f));
        mix(out, n, 0.7f - 0.06f * i, at);
        co_await SynthTask::step();
    }
    Samples shimmer = whiteNoise(len, 77);
    highPass(shimmer, 5000);
    co_await SynthTask::step();
    bandPass(shimmer, 7000, 1.5f);
    co_await SynthTask::step();
    adsr(shimmer, 0.02f, 0.1f, 0.4f, 0.6f);
    mix(out, shimmer, 0.15f);
    co_await SynthTask::step();
    fadeEdges(out, 0, 0.05f);
    normalize(out, 0.85f);
    co_return out;
}

// A soft tick, then the settle: a muted wooden thunk and a quieter second
// tick. The thunk rings long enough to be heard beside the fanfare after it,
// and dies away inside the clip: nothing follows it for a while to hide a cut.
SynthTask makeDrag() {
    const float len = 0.5f;
    Samples out = silence(len);
    Samples tick = whiteNoise(0.03f, 31);
    bandPass(tick, 2600, 2.0f);
    expDecay(tick, 0.004f, 0.0005f);
    lowPass(tick, 6000);
    mix(out, tick, 1.5f);
    co_await SynthTask::step();
    Samples thunk = glide(Wave::Sine, 520, 380, 0.45f, 0.8f);
    expDecay(thunk, 0.07f, 0.002f);
    fadeEdges(thunk, 0, 0.15f);
    mix(out, thunk, 1.0f, 0.004f);
    co_await SynthTask::step();
    Samples body = whiteNoise(0.1f, 37);
    bandPass(body, 900, 3);
    expDecay(body, 0.035f, 0.001f);
    mix(out, body, 1.0f, 0.004f);
    mix(out, tick, 0.8f, 0.07f);
    fadeEdges(out, 0, 0.15f);
    co_return out;
}

// Chime fanfare: C-E-G rising, then the octave ringing out over the chord,
// with the low C under it: the round's reward rings on while the ring turns.
SynthTask makeEnd() {
    const float len = 2.6f;
    Samples out = silence(len);
    const float notes[] = {523.25f, 659.25f, 783.99f, 1046.5f};
    const float starts[] = {0.0f, 0.13f, 0.26f, 0.42f};
    co_await SynthTask::step();  // the silent bed, a step of its own
    for (int i = 0; i < 4; ++i) {
        const float rest = len - starts[i];
        const float tau = i == 3 ? 0.9f : 0.55f;
        Samples n = partial(notes[i], rest, tau, 1.0f);
        co_await SynthTask::step();
        mix(n, partial(notes[i] * 2, rest, tau * 0.6f, 0.35f));
        co_await SynthTask::step();
        mix(n, partial(notes[i] * 3, rest, tau * 0.35f, 0.15f));
        co_await SynthTask::step();
        mix(n, partial(notes[i] * 4.2f, rest, tau * 0.15f, 0.08f));  // bell strike
        co_await SynthTask::step();
        mix(out, n, i == 3 ? 0.8f : 0.55f, starts[i]);
        co_await SynthTask::step();
    }
    // The body under the chord: the low octave and its fifth, swelling in and dying slowly.
    Samples low = partial(261.63f, len - 0.42f, 1.0f, 0.45f);
    mix(low, partial(392.0f, len - 0.42f, 0.8f, 0.2f));
    fadeEdges(low, 0.06f, 0);
    mix(out, low, 1.0f, 0.42f);
    co_await SynthTask::step();
    fadeEdges(out, 0, 0.5f);
    normalize(out, 0.85f);
    co_return out;
}

// Struck steel: the inharmonic modes of a free bar, the high ones dying first,
// over a sharp contact click.
SynthTask makeDrillEnd() {
    const float len = 0.6f;
    Samples out = silence(len);
    const float base = 1320;
    const float modes[][3] = {{1.0f, 1.0f, 0.2f}, {2.756f, 0.6f, 0.12f}, {5.404f, 0.35f, 0.07f}, {8.933f, 0.2f, 0.04f}};
    for (const auto& m : modes) {
        mix(out, partial(base * m[0], len, m[2], m[1]));
        co_await SynthTask::step();
    }
    Samples click = whiteNoise(0.01f, 53);
    highPass(click, 3000);
    expDecay(click, 0.0015f, 0.0002f);
    mix(out, click, 0.6f);
    fadeEdges(out, 0, 0.05f);
    normalize(out, 0.85f);
    co_return out;
}

// Molten gold running from the lip into the mould: a heavy low rush, a slow
// irregular gurgle in it and a faint hiss where it meets the cold steel.
SynthTask makePour() {
    const float len = 2.6f;
    Samples rush = brownNoise(len, 111);
    co_await SynthTask::step();
    bandPass(rush, 420, 0.8f);
    co_await SynthTask::step();
    Samples gurgle = whiteNoise(len, 112);
    bandPass(gurgle, 900, 3);
    co_await SynthTask::step();
    amplitudeModulate(gurgle, 5.3f, 0.8f);
    amplitudeModulate(gurgle, 2.1f, 0.5f);
    mix(rush, gurgle, 0.6f);
    co_await SynthTask::step();
    Samples hiss = whiteNoise(len, 113);
    highPass(hiss, 4000);
    bandPass(hiss, 6500, 1.2f);
    mix(rush, hiss, 0.12f);
    co_await SynthTask::step();
    // The first of the gold striking the mould's floor.
    Samples splash = whiteNoise(0.4f, 114);
    bandPass(splash, 700, 1.2f);
    expDecay(splash, 0.12f, 0.004f);
    mix(rush, splash, 2.5f);
    co_await SynthTask::step();
    steepHighPass(rush, 200);
    fadeEdges(rush, 0.01f, 1.0f);
    co_return rush;
}

// The pick's tip chipping rock off the gem: a small dry tick of grit.
SynthTask makePoke() {
    const float len = 0.16f;
    Samples out = silence(len);
    Samples tick = whiteNoise(len, 121);
    bandPass(tick, 2400, 2.5f);
    expDecay(tick, 0.008f, 0.0004f);
    mix(out, tick, 1.0f);
    Samples body = whiteNoise(len, 122);
    bandPass(body, 1100, 5);
    expDecay(body, 0.02f, 0.001f);
    mix(out, body, 1.5f, 0.002f);
    co_await SynthTask::step();
    fadeEdges(out, 0, 0.06f);
    co_return out;
}

// Fireworks over the pillow: soft far pops, each trailing a crackle of sparks.
SynthTask makeFireworks() {
    const float len = 3.2f;
    Samples out = silence(len);
    const float pops[] = {0.0f, 0.42f, 0.7f, 1.15f, 1.4f, 1.85f, 2.2f};
    for (int i = 0; i < 7; ++i) {
        const uint32_t seed = 131 + 7 * static_cast<uint32_t>(i);
        Samples pop = whiteNoise(0.25f, seed);
        bandPass(pop, 700 + 90 * static_cast<float>(i % 3), 1.5f);
        expDecay(pop, 0.04f, 0.002f);
        mix(out, pop, 2.0f - 0.15f * static_cast<float>(i % 2), pops[i]);
        Samples crackle = whiteNoise(len - pops[i] - 0.06f, seed + 1);
        highPass(crackle, 2500);
        amplitudeModulate(crackle, 31 + 5 * static_cast<float>(i), 0.5f);
        expDecay(crackle, 0.18f, 0.03f);
        mix(out, crackle, 0.35f, pops[i] + 0.06f);
        co_await SynthTask::step();
    }
    steepHighPass(out, 200);
    fadeEdges(out, 0, 0.6f);
    co_return out;
}

// Motor whine: a buzzing fundamental with its whining harmonics, a slight
// ripple and grinding noise; every tone fits a whole number of cycles into
// the loop, the noise is cross-faded round.
SynthTask makeDrillLoop() {
    const float len = 1.0f, fade = 0.1f;
    const float f0 = loopFrequency(180, len);
    // Two laps, keeping the second: the filters start from rest, and by the
    // second lap they have settled into the same state the lap ends in.
    const float laps = 2 * len;
    Samples motor = tone(Wave::Saw, f0, laps, 0.35f);
    co_await SynthTask::step();
    lowPass(motor, 1200);
    co_await SynthTask::step();
    Samples harmonic = tone(Wave::Sine, loopFrequency(f0 * 4, len), laps, 0.3f);
    co_await SynthTask::step();
    mix(motor, harmonic);
    co_await SynthTask::step();
    harmonic = tone(Wave::Sine, loopFrequency(f0 * 6, len), laps, 0.2f);
    co_await SynthTask::step();
    mix(motor, harmonic);
    co_await SynthTask::step();
    harmonic = tone(Wave::Sine, loopFrequency(2890, len), laps, 0.08f);  // bearing whine
    co_await SynthTask::step();
    mix(motor, harmonic);
    co_await SynthTask::step();
    lowPass(motor, 5000);
    co_await SynthTask::step();
    Samples settled(motor.begin() + static_cast<long>(sampleCount(len)), motor.end());
    amplitudeModulate(settled, loopFrequency(12, len), 0.25f);
    co_await SynthTask::step();
    Samples grind = whiteNoise(len + fade, 61);
    co_await SynthTask::step();
    bandPass(grind, 2200, 1.5f);
    co_await SynthTask::step();
    Samples grindLoop = seamlessLoop(grind, len, fade);
    co_await SynthTask::step();
    mix(settled, grindLoop, 0.35f);
    co_await SynthTask::step();
    normalize(settled, 0.8f);
    co_return settled;
}

// Bristles on stone: airy band-passed noise flicking with the brush's turns,
// over a low soft buzz.
SynthTask makePolishLoop() {
    const float len = 1.0f, fade = 0.15f;
    Samples brush = whiteNoise(len + fade, 91);
    co_await SynthTask::step();
    bandPass(brush, 2400, 0.9f);
    co_await SynthTask::step();
    lowPass(brush, 6000);
    co_await SynthTask::step();
    Samples low = brownNoise(len + fade, 92);
    co_await SynthTask::step();
    bandPass(low, 500, 1.0f);
    mix(brush, low, 0.6f);
    co_await SynthTask::step();
    Samples loop = seamlessLoop(brush, len, fade);
    co_await SynthTask::step();
    amplitudeModulate(loop, loopFrequency(16, len), 0.5f);
    co_await SynthTask::step();
    Samples buzz = tone(Wave::Triangle, loopFrequency(110, len), len, 0.12f);
    mix(loop, buzz);
    normalize(loop, 0.7f);
    co_return loop;
}

}  // namespace

// The cues are matched by how loud they sound, not by their peaks: the
// rewards on one level, the knock heard twenty times a round under them, the
// settle click under the fanfare that follows it. Each is held to its rung on
// a 400 ms window and on a 100 ms one, whichever is met first: a short knock
// measured over 400 ms would out-hit the rewards in the moment it sounds.
// LUFS, as heard at the volume the cue plays at; the peak rung in dBFS keeps
// the knock's crack under the rewards' peaks as well.
CueLevel cueLevel(SoundType cue) {
    switch (cue) {
        case SoundType::stone: return {-17, -14.5f, -8};
        case SoundType::drag: return {-18, -16, -6};
        case SoundType::ruby:
        case SoundType::end:
        case SoundType::drillEnd: return {-14, -10, -0.3f};
    }
    return {-14, -10, -0.3f};
}

// The sounds beyond the cues sit with the knock, under the rewards they go with.
CueLevel extraLevel(ExtraSound s) {
    switch (s) {
        case ExtraSound::pour: return {-18, -16.5f, -9};
        case ExtraSound::poke: return {-20, -17, -10};
        case ExtraSound::fireworks: return {-18, -15, -7};
    }
    return {-20, -17, -10};
}

// The loops sit under the rewards on a 3 s window at the volume their stage
// gives them at full: present, never in front.
float loopLoudness() { return -20; }

namespace {

// Makes the sound and sets its level on its rungs, as heard at the volume it
// plays at. Where that would push a few sharp peaks past their rung, they are
// bent down and the level set again.
SynthTask levelledAt(CueLevel rung, float volume, SynthTask (*make)()) {
    SynthTask made = make();
    while (made.advance()) co_await SynthTask::step();
    Samples s = made.take();
    const float heardAs = -20 * std::log10(volume);
    const float ceiling = std::min(0.97f, std::pow(10.0f, (rung.peakDb + heardAs) / 20));
    const float knee = 0.6f * ceiling;
    for (int pass = 0; pass < 6; ++pass) {
        co_await SynthTask::step();
        const float longWindow = loudness::loudestLufs(s, kRate) - (rung.lufs + heardAs);
        co_await SynthTask::step();
        const float shortWindow = loudness::loudestLufs(s, kRate, 0.1f) - (rung.shortLufs + heardAs);
        gain(s, std::pow(10.0f, -std::max(longWindow, shortWindow) / 20));
        if (peak(s) <= ceiling) break;
        softClip(s, knee, ceiling);
    }
    if (peak(s) > ceiling) normalize(s, ceiling);  // never over, even a step under the rung
    co_return s;
}

SynthTask levelled(SoundType type, SynthTask (*make)()) { return levelledAt(cueLevel(type), cueVolume(type), make); }

// A loop set on its rung as heard at its stage's full volume.
SynthTask levelledLoop(SynthTask (*make)()) {
    SynthTask made = make();
    while (made.advance()) co_await SynthTask::step();
    Samples s = made.take();
    constexpr float kKnee = 0.6f, kCeiling = 0.97f;
    Samples laps;
    for (int pass = 0; pass < 4; ++pass) {
        co_await SynthTask::step();
        // Three laps measured as one: the loop as it is heard, round and round.
        laps.clear();
        for (int i = 0; i < 3; ++i) laps.insert(laps.end(), s.begin(), s.end());
        const float now = loudness::loudestLufs(laps, kRate, 3.0f) + 20 * std::log10(kLoopFullVolume);
        gain(s, std::pow(10.0f, (loopLoudness() - now) / 20));
        if (peak(s) <= kCeiling) break;
        softClip(s, kKnee, kCeiling);  // the same bend at both ends: the join stays seamless
    }
    if (peak(s) > kCeiling) normalize(s, kCeiling);
    co_return s;
}

AudioClipPtr cue(SoundType type, SynthTask (*make)()) {
    return makeClipLater(soundTypeName(type), levelled(type, make));
}

}  // namespace

GameClips makeGameClips(PendingClips* pending) {
    GameClips c;
    c.drag = cue(SoundType::drag, makeDrag);
    c.ruby = cue(SoundType::ruby, makeRuby);
    c.stone = cue(SoundType::stone, makeStone);
    c.end = cue(SoundType::end, makeEnd);
    c.drillEnd = cue(SoundType::drillEnd, makeDrillEnd);
    c.drillLoop = makeClipLater("drillLoop", levelledLoop(makeDrillLoop));
    c.polishLoop = makeClipLater("polishLoop", levelledLoop(makePolishLoop));
    c.pour = makeClipLater("pour", levelledAt(extraLevel(ExtraSound::pour), 1, makePour));
    c.poke = makeClipLater("poke", levelledAt(extraLevel(ExtraSound::poke), 1, makePoke));
    c.fireworks = makeClipLater("fireworks", levelledAt(extraLevel(ExtraSound::fireworks), 1, makeFireworks));
    c.stoneVariants = {makeClipLater("stone", levelled(SoundType::stone, makeStone1)),
                       makeClipLater("stone", levelled(SoundType::stone, makeStone2)),
                       makeClipLater("stone", levelled(SoundType::stone, makeStone3))};
    if (pending) {
        // In the order a round first plays them: the knock comes with the first strike.
        for (const AudioClipPtr* clip : {&c.stone, &c.ruby, &c.drillLoop, &c.drillEnd, &c.polishLoop, &c.drag, &c.end})
            pending->add(*clip);
        for (const AudioClipPtr& v : c.stoneVariants) pending->add(v);
        for (const AudioClipPtr* clip : {&c.pour, &c.poke, &c.fireworks}) pending->add(*clip);
    }
    return c;
}

}  // namespace rs
