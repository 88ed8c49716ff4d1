#pragma once
#include <algorithm>
#include <cmath>

namespace rs {

inline constexpr float kPi = 3.14159265358979323846f;
inline constexpr float kDeg2Rad = kPi / 180.0f;
inline constexpr float kRad2Deg = 180.0f / kPi;

inline float clamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }
inline int clamp(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }
inline float clamp01(float v) { return clamp(v, 0.0f, 1.0f); }

// Clamped: an infinite or out-of-range parameter lands on an end value.
inline float lerp(float a, float b, float t) {
    t = clamp01(t);
    return a + (b - a) * t;
}

// t clamped to 0..1, then 3t^2 - 2t^3 between the two values.
inline float smoothStep(float from, float to, float t) {
    t = clamp01(t);
    const float s = t * t * (3.0f - 2.0f * t);
    return from + (to - from) * s;
}

// Ease-out over t in 0..1.
inline float halfSmoothTo(float x, float y, float t) { return lerp(x, y, smoothStep(-1.0f, 1.0f, t / 2.0f + 0.5f)); }
// Ease-in over t in 0..1.
inline float halfSmoothFrom(float x, float y, float t) { return lerp(x, y, smoothStep(0.0f, 2.0f, t / 2.0f)); }

// Wraps an angle in degrees into [0, 360).
inline float wrapDegrees(float a) {
    float r = std::fmod(a, 360.0f);
    if (r < 0) r += 360.0f;
    if (r >= 360.0f) r -= 360.0f;
    return r;
}

}  // namespace rs
