/*
 * Builds sounds as plain sample buffers: sources create one, envelopes and filters reshape it in
 * place, mix() layers buffers, and makeClip() or makeClipLater() wraps the result for playback.
 * Durations in seconds become lengths through sampleCount(), so buffers made for the same time
 * have the same size. No state is kept between calls, and equal arguments and seeds repeat the
 * same noise.
 */
#include "platform/audio/Synth.h"

#include <algorithm>
#include <cmath>

#include "platform/audio/Biquad.h"

namespace rs::synth {

namespace {

constexpr double kTwoPi = 6.283185307179586;

// xorshift32: tiny, fast and the same everywhere.
struct NoiseGen {
    uint32_t state;
    // A zero state would stay zero under the shifts and xors, so seed 0 is swapped for a fixed
    // non-zero one.
    explicit NoiseGen(uint32_t seed) : state(seed ? seed : 0x9E3779B9u) {}
    float next() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        // The top 24 bits fit a float exactly; 0 maps to -1 and 16777215 to just under 1.
        return static_cast<float>(state >> 8) * (2.0f / 16777216.0f) - 1.0f;
    }
};

}  // namespace

size_t sampleCount(float seconds) {
    // Zero, negative, infinite and NaN lengths all give 0 samples; 0.5 s gives 22050.
    return seconds > 0 && std::isfinite(seconds) ? static_cast<size_t>(std::lround(seconds * kRate)) : 0;
}

float waveAt(Wave w, double phase) {
    // Taking off the floor wraps any finite phase into one cycle, negative ones too: -0.25 becomes
    // 0.75.
    const double p = phase - std::floor(phase);
    switch (w) {
        case Wave::Sine: return static_cast<float>(std::sin(kTwoPi * p));
        case Wave::Square: return p < 0.5 ? 1.0f : -1.0f;
        case Wave::Saw: return static_cast<float>(2 * p - 1);
        case Wave::Triangle: return static_cast<float>(p < 0.5 ? 4 * p - 1 : 3 - 4 * p);
    }
    return 0;
}

Samples tone(Wave w, float hz, float seconds, float amplitude) { return glide(w, hz, hz, seconds, amplitude); }

Samples glide(Wave w, float fromHz, float toHz, float seconds, float amplitude) {
    Samples out(sampleCount(seconds));
    const size_t n = out.size();
    // The log of the per-sample frequency factor. Dividing by n - 1 puts toHz on the last sample:
    // 100 to 400 Hz over 3 samples gives ln(4) / 2, a factor of 2, so 100, 200, 400. A frequency
    // of zero or less, or a single sample, leaves the pitch steady at fromHz.
    const double ratio = fromHz > 0 && toHz > 0 && n > 1 ? std::log(static_cast<double>(toHz) / fromHz) / (n - 1) : 0;
    const double perSample = std::exp(ratio);
    double hz = fromHz;
    if (w == Wave::Sine) {
        // A rotating phasor: two multiplies a sample instead of a sin(); the
        // step is recomputed (and the length restored) every block.
        constexpr size_t kBlock = 64;
        double re = 1, im = 0;  // starts at phase 0, like the other waves
        double stepRe = 1, stepIm = 0;
        for (size_t i = 0; i < n; ++i) {
            if (i % kBlock == 0) {
                // hz is the frequency at the block's start; half a block of glide on is its
                // geometric middle, which stands in for all 64 samples.
                const double mid = hz * std::pow(perSample, kBlock / 2.0);
                const double dphi = kTwoPi * (ratio != 0 ? mid : hz) / kRate;
                stepRe = std::cos(dphi);
                stepIm = std::sin(dphi);
                // Repeated rotation lets rounding change the phasor's length, and with it the
                // loudness, so it is brought back to 1.
                const double len = std::sqrt(re * re + im * im);
                re /= len;
                im /= len;
            }
            out[i] = static_cast<float>(amplitude * im);
            const double r = re * stepRe - im * stepIm;
            im = re * stepIm + im * stepRe;
            re = r;
            hz *= perSample;
        }
        return out;
    }
    double phase = 0;
    for (size_t i = 0; i < n; ++i) {
        out[i] = amplitude * waveAt(w, phase);
        phase += hz / kRate;
        if (phase >= 1) phase -= std::floor(phase);
        hz *= perSample;
    }
    return out;
}

Samples whiteNoise(float seconds, uint32_t seed, float amplitude) {
    Samples out(sampleCount(seconds));
    NoiseGen g(seed);
    for (float& x : out) x = amplitude * g.next();
    return out;
}

Samples brownNoise(float seconds, uint32_t seed, float amplitude) {
    Samples out(sampleCount(seconds));
    NoiseGen g(seed);
    float y = 0;
    for (float& x : out) {
        // The 0.995 leak pulls the running sum back towards zero; without it the noise would
        // wander off. The level this leaves depends on the seed, hence the normalize() below.
        y = 0.995f * y + 0.1f * g.next();
        x = y;
    }
    normalize(out, amplitude);
    return out;
}

Samples silence(float seconds) { return Samples(sampleCount(seconds), 0.0f); }

void adsr(Samples& s, float attack, float decay, float sustain, float release) {
    const double n = static_cast<double>(s.size());
    const double a = attack * kRate, d = decay * kRate, r = release * kRate;
    const double relStart = n - r;
    for (size_t i = 0; i < s.size(); ++i) {
        const double t = static_cast<double>(i);
        double e;
        if (t < a)
            e = t / a;
        else if (t < a + d)
            e = 1 - (1 - sustain) * (t - a) / d;
        else
            e = sustain;
        // Release multiplies the level already reached, so one that overlaps the attack or decay
        // still fades towards zero. Halfway through the release the factor is 0.5.
        if (r > 0 && t >= relStart) e *= std::max(0.0, (n - t) / r);
        s[i] *= static_cast<float>(e);
    }
}

void expDecay(Samples& s, float tau, float attack) {
    // The attack lasts at least one sample, so the first sample is always 0 and the sound starts
    // without a jump.
    const double a = std::max(1.0, static_cast<double>(attack) * kRate);
    // With tau at zero or below, k is 0 and the whole buffer ends up silent.
    const double k = tau > 0 ? std::exp(-1.0 / (tau * kRate)) : 0.0;
    double e = 1;
    size_t i = 0;
    // Below -140 dB the tail is silence: zeros, not denormals that crawl.
    for (; i < s.size() && e > 1e-7; ++i) {
        const double ramp = i < a ? i / a : 1.0;
        s[i] *= static_cast<float>(ramp * e);
        e *= k;
    }
    for (; i < s.size(); ++i) s[i] = 0;
}

void fadeEdges(Samples& s, float fadeIn, float fadeOut) {
    const size_t n = s.size();
    // Each fade is limited to the buffer's length. Where the two overlap, both factors apply.
    const size_t fi = std::min(n, sampleCount(fadeIn)), fo = std::min(n, sampleCount(fadeOut));
    for (size_t i = 0; i < fi; ++i) s[i] *= static_cast<float>(i) / fi;
    for (size_t i = 0; i < fo; ++i) s[n - 1 - i] *= static_cast<float>(i) / fo;
}

void amplitudeModulate(Samples& s, float hz, float depth) {
    // The extra sample guards against rounding that would leave the sine shorter than s. The
    // factor below swings between 1 - depth and 1: depth 0.4 gives 0.6 to 1.
    const Samples lfo = tone(Wave::Sine, hz, static_cast<float>(s.size()) / kRate + 1.0f / kRate);
    for (size_t i = 0; i < s.size() && i < lfo.size(); ++i) s[i] *= 1 - depth * 0.5f + depth * 0.5f * lfo[i];
}

void lowPass(Samples& s, float cutoffHz) {
    // The share of the gap to the input that y closes each sample; a higher cut-off brings it
    // nearer to 1, so less is smoothed away.
    const float a = static_cast<float>(1 - std::exp(-kTwoPi * cutoffHz / kRate));
    float y = 0;
    for (float& x : s) {
        y += a * (x - y);
        x = y;
    }
}

void highPass(Samples& s, float cutoffHz) {
    const float a = static_cast<float>(1 - std::exp(-kTwoPi * cutoffHz / kRate));
    float low = 0;
    for (float& x : s) {
        // The same one-pole low pass runs alongside, and what it follows is taken out of the
        // signal.
        low += a * (x - low);
        x -= low;
    }
}

void bandPass(Samples& s, float centreHz, float q) {
    // Constant 0 dB peak gain.
    const double w = kTwoPi * std::clamp(centreHz, 1.0f, kRate * 0.49f) / kRate;
    // The floor on q keeps this from dividing by zero.
    const double alpha = std::sin(w) / (2 * std::max(0.05f, q));
    const double a0 = 1 + alpha;
    Biquad{alpha / a0, 0, -alpha / a0, -2 * std::cos(w) / a0, (1 - alpha) / a0}.run(s);
}

void steepHighPass(Samples& s, float cutoffHz) {
    // Two biquad high passes whose q values make a Butterworth pair.
    const double w = kTwoPi * std::clamp(cutoffHz, 1.0f, kRate * 0.49f) / kRate;
    for (const double q : {0.5411961, 1.3065630}) {
        const double alpha = std::sin(w) / (2 * q), c = std::cos(w), a0 = 1 + alpha;
        const double b0 = (1 + c) / 2 / a0;
        Biquad{b0, -(1 + c) / a0, b0, -2 * c / a0, (1 - alpha) / a0}.run(s);
    }
}

void mix(Samples& dst, const Samples& src, float g, float atSeconds) {
    // A negative start time counts as 0, so src then lands at the beginning of dst.
    const size_t at = sampleCount(atSeconds);
    if (dst.size() < at + src.size()) dst.resize(at + src.size(), 0.0f);
    for (size_t i = 0; i < src.size(); ++i) dst[at + i] += g * src[i];
}

void gain(Samples& s, float g) {
    for (float& x : s) x *= g;
}

float peak(const Samples& s) {
    float p = 0;
    for (float x : s) p = std::max(p, std::fabs(x));
    return p;
}

float rms(const Samples& s) {
    if (s.empty()) return 0;
    double sum = 0;
    for (float x : s) sum += static_cast<double>(x) * x;
    return static_cast<float>(std::sqrt(sum / s.size()));
}

void normalize(Samples& s, float target) {
    const float p = peak(s);
    if (p > 0) gain(s, target / p);
}

void softClip(Samples& s, float knee, float ceiling) {
    // With knee 0.6 and ceiling 1, a sample of 1.0 becomes 0.6 + 0.4 * tanh(1), about 0.90. A
    // ceiling at or below the knee leaves the buffer untouched.
    const float room = ceiling - knee;
    if (room <= 0) return;
    for (float& x : s) {
        const float a = std::fabs(x);
        // tanh leaves the knee with slope 1: no corner where the bend begins.
        if (a > knee) x = std::copysign(knee + room * std::tanh((a - knee) / room), x);
    }
}

Samples seamlessLoop(const Samples& s, float loopSeconds, float fadeSeconds) {
    const size_t n = sampleCount(loopSeconds);
    const size_t f = std::min(sampleCount(fadeSeconds), n);
    Samples out(n, 0.0f);
    // Input shorter than the loop leaves zeros at the end.
    for (size_t i = 0; i < n && i < s.size(); ++i) out[i] = s[i];
    for (size_t i = 0; i < f && n + i < s.size(); ++i) {
        // Equal power: the two halves are unrelated sound, not the same wave.
        const double u = (i + 0.5) / f;
        const float in = static_cast<float>(std::sin(u * kTwoPi / 4));
        const float outGain = static_cast<float>(std::cos(u * kTwoPi / 4));
        // The first output sample is almost entirely s[n], the one that follows s[n - 1] in the
        // input, which is why the wrap is not heard as a jump.
        out[i] = in * s[i] + outGain * s[n + i];
    }
    return out;
}

float loopFrequency(float hz, float seconds) {
    if (seconds <= 0) return hz;
    // 100.3 Hz over 2 s is 200.6 cycles, rounded to 201, so 100.5 Hz. At least one cycle is kept,
    // so a very low tone is raised to 1 / seconds.
    const float cycles = std::max(1.0f, std::round(hz * seconds));
    return cycles / seconds;
}

AudioClipPtr makeClip(std::string name, Samples samples) {
    return std::make_shared<AudioClip>(std::move(name), kRate, std::move(samples));
}

// The clip is labelled kRate whatever the recipe does, so the recipe has to produce its samples at
// that rate.
AudioClipPtr makeClipLater(std::string name, std::function<Samples()> recipe) {
    return std::make_shared<AudioClip>(std::move(name), kRate, std::move(recipe));
}

AudioClipPtr makeClipLater(std::string name, SynthTask recipe) {
    return std::make_shared<AudioClip>(std::move(name), kRate, std::move(recipe));
}

}  // namespace rs::synth
