#pragma once

#include <cstdint>

namespace rs {

// The layer matrix: bit b of mask[a] (and bit a of mask[b]) says that layers a and b collide.
constexpr int kLayers = 32;
inline bool isLayer(int l) { return l >= 0 && l < kLayers; }
inline bool layersMeet(const uint32_t* mask, int a, int b) { return (mask[a] >> b) & 1u; }

}  // namespace rs
