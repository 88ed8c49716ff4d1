#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/audio/AudioClip.h"

// A small sound-synthesis toolkit: the game's clips are made by code at
// startup. Everything is mono float at 44100 Hz and deterministic (noise comes
// from its own seeded generator).
namespace rs::synth {

inline constexpr int kRate = 44100;
using Samples = std::vector<float>;

size_t sampleCount(float seconds);

// ---- sources ---------------------------------------------------------------
enum class Wave { Sine, Square, Saw, Triangle };
// One cycle of the wave at phase 0..1, in -1..1.
float waveAt(Wave w, double phase);
// A steady tone.
Samples tone(Wave w, float hz, float seconds, float amplitude = 1);
// A tone gliding exponentially from one frequency to another over its length.
Samples glide(Wave w, float fromHz, float toHz, float seconds, float amplitude = 1);
Samples whiteNoise(float seconds, uint32_t seed, float amplitude = 1);
// Integrated (1/f^2) noise, kept near zero by a slight leak; deep rumble.
Samples brownNoise(float seconds, uint32_t seed, float amplitude = 1);
Samples silence(float seconds);

// ---- envelopes (in place) --------------------------------------------------
// Attack, decay to the sustain level, hold, and release over the last seconds.
void adsr(Samples& s, float attack, float decay, float sustain, float release);
// A quick linear attack, then e^(-t/tau).
void expDecay(Samples& s, float tau, float attack = 0.001f);
// Linear fades at both ends (against clicks).
void fadeEdges(Samples& s, float fadeIn, float fadeOut);
// Multiplies by 1 - depth/2 + depth/2 * sin(2 pi hz t): tremolo, motor ripple.
void amplitudeModulate(Samples& s, float hz, float depth);

// ---- filters (in place) ----------------------------------------------------
void lowPass(Samples& s, float cutoffHz);   // one pole
void highPass(Samples& s, float cutoffHz);  // one pole
// Resonant band pass (biquad, 0 dB at the centre); q = centre / bandwidth.
void bandPass(Samples& s, float centreHz, float q);
// Fourth-order Butterworth high pass: flat above the cut-off, 24 dB an octave below.
void steepHighPass(Samples& s, float cutoffHz);

// ---- mixing ----------------------------------------------------------------
// Adds src into dst starting at atSeconds, growing dst when needed.
void mix(Samples& dst, const Samples& src, float gain = 1, float atSeconds = 0);
void gain(Samples& s, float g);
float peak(const Samples& s);
float rms(const Samples& s);
// Scales so the largest magnitude is exactly target (silence stays silent).
void normalize(Samples& s, float target = 0.9f);
// Leaves what is under the knee alone and bends what is over it smoothly
// towards the ceiling: takes the edge off a few sharp peaks.
void softClip(Samples& s, float knee, float ceiling);

// ---- loops -----------------------------------------------------------------
// Makes a seamless loop of loopSeconds from a longer buffer: the part past the
// loop's end is cross-faded (equal power) into its start, so the last sample
// runs on into the first. The input must be at least loopSeconds + fadeSeconds long.
Samples seamlessLoop(const Samples& s, float loopSeconds, float fadeSeconds);
// The frequency nearest hz that fits a whole number of cycles into seconds,
// for tones that loop without a seam.
float loopFrequency(float hz, float seconds);

AudioClipPtr makeClip(std::string name, Samples samples);
// A clip whose samples the recipe makes on first need.
AudioClipPtr makeClipLater(std::string name, std::function<Samples()> recipe);
// The same for a recipe in steps, which PendingClips can spread over frames.
AudioClipPtr makeClipLater(std::string name, SynthTask recipe);

}  // namespace rs::synth
