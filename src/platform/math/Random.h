#pragma once
#include <cstdint>

namespace rs {

// Seeded PCG32: the same sequence on every compiler and target.
class Random {
public:
    explicit Random(uint64_t seed = 1) { reseed(seed); }
    void reseed(uint64_t seed);

    uint32_t next();
    // Both ends included.
    float range(float a, float b);
    // a included, b excluded; a when the range is empty.
    int range(int a, int b);
    // Uniform in [0, 1], both ends included.
    float value();
    // The mapping behind value(): 0 and 0xffffffff reach the two ends.
    static float unit(uint32_t bits) { return static_cast<float>(bits >> 8) / 16777215.0f; }

private:
    uint64_t state_ = 0;
    uint64_t inc_ = 0;
};

}  // namespace rs
