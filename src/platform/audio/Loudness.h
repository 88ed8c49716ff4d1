#pragma once
#include <vector>

// How loud a clip sounds, not how high it peaks: the K-weighted mean square of
// the ITU-R BS.1770 loudness meter, in LUFS (a full-scale 1 kHz sine reads
// about -3). Mono: the one channel has weight 1.
namespace rs::loudness {

// The two K-weighting stages (a +4 dB shelf above ~1.7 kHz, then a high pass
// near 38 Hz), designed for the given rate.
std::vector<float> kWeighted(const std::vector<float>& samples, int sampleRate);

// The loudest momentary loudness: the K-weighted level of the loudest window
// (400 ms by default) anywhere in the clip, the clip heard in silence, its
// filter ring included. Silence reads -inf.
float loudestLufs(const std::vector<float>& samples, int sampleRate, float windowSeconds = 0.4f);

// Scales the samples so that loudestLufs() reads targetLufs.
void scaleTo(std::vector<float>& samples, int sampleRate, float targetLufs);

}  // namespace rs::loudness
