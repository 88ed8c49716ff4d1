#include "platform/audio/Loudness.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/audio/Biquad.h"

namespace rs::loudness {

namespace {

constexpr double kPi = 3.141592653589793;

// The meter's filters, redesigned for the clip's rate from their poles and
// zeros (at 48 kHz they give the standard's published coefficients).
Biquad shelf(int rate) {
    const double hz = 1681.974450955533, gainDb = 3.999843853973347, q = 0.7071752369554196;
    const double k = std::tan(kPi * hz / rate);
    const double vh = std::pow(10.0, gainDb / 20), vb = std::pow(vh, 0.4996667741545416);
    const double a0 = 1 + k / q + k * k;
    return {(vh + vb * k / q + k * k) / a0, 2 * (k * k - vh) / a0, (vh - vb * k / q + k * k) / a0, 2 * (k * k - 1) / a0,
            (1 - k / q + k * k) / a0};
}

// The revised low-frequency B curve: a second-order high pass near 38 Hz
// whose pass band sits at unity by the meter's own calibration.
Biquad revisedLowFrequencyB(int rate) {
    const double hz = 38.13547087602444, q = 0.5003270373238773;
    const double k = std::tan(kPi * hz / rate);
    const double a0 = 1 + k / q + k * k;
    return {1, -2, 1, 2 * (k * k - 1) / a0, (1 - k / q + k * k) / a0};
}

std::vector<double> weighted(const std::vector<float>& samples, int rate, size_t tail) {
    std::vector<double> s(samples.begin(), samples.end());
    s.resize(samples.size() + tail, 0.0);
    shelf(rate).run(s);
    revisedLowFrequencyB(rate).run(s);
    return s;
}

}  // namespace

std::vector<float> kWeighted(const std::vector<float>& samples, int sampleRate) {
    const std::vector<double> s = weighted(samples, sampleRate, 0);
    return {s.begin(), s.end()};
}

float loudestLufs(const std::vector<float>& samples, int sampleRate, float windowSeconds) {
    if (samples.empty() || sampleRate <= 0) return -std::numeric_limits<float>::infinity();
    const size_t window = std::max<size_t>(1, static_cast<size_t>(std::lround(windowSeconds * sampleRate)));
    // One pass, the window's energy kept as it slides: a sound is measured
    // in a step of its making, so the meter keeps no copies of it.
    const Biquad filters[] = {shelf(sampleRate), revisedLowFrequencyB(sampleRate)};
    double state[2][4] = {};  // x1, x2, y1, y2 of each filter
    std::vector<float> recent(window, 0.0f);
    double energy = 0, loudest = 0;
    // Heard in silence: the window may run past the end, over the filters' ring.
    const size_t length = samples.size() + window;
    for (size_t i = 0; i < length; ++i) {
        double v = i < samples.size() ? samples[i] : 0.0;
        for (int f = 0; f < 2; ++f) {
            const Biquad& q = filters[f];
            double* z = state[f];
            const double y = q.b0 * v + q.b1 * z[0] + q.b2 * z[1] - q.a1 * z[2] - q.a2 * z[3];
            z[1] = z[0];
            z[0] = v;
            z[3] = z[2];
            z[2] = y;
            v = y;
        }
        const float square = static_cast<float>(v * v);
        float& slot = recent[i % window];
        energy += static_cast<double>(square) - slot;
        slot = square;
        if (i + 1 >= window) loudest = std::max(loudest, energy);
    }
    const double meanSquare = loudest / window;
    if (meanSquare <= 0) return -std::numeric_limits<float>::infinity();
    return static_cast<float>(-0.691 + 10 * std::log10(meanSquare));
}

void scaleTo(std::vector<float>& samples, int sampleRate, float targetLufs) {
    const float now = loudestLufs(samples, sampleRate);
    if (!std::isfinite(now)) return;
    const float g = std::pow(10.0f, (targetLufs - now) / 20);
    for (float& x : samples) x *= g;
}

}  // namespace rs::loudness
