#pragma once
#include <memory>
#include <string>
#include <vector>

namespace rs {

// Mono PCM samples in -1..1, synthesized at startup.
struct AudioClip {
    std::string name;
    int sampleRate = 44100;
    std::vector<float> samples;
    float length() const { return sampleRate > 0 ? static_cast<float>(samples.size()) / sampleRate : 0.0f; }
};

using AudioClipPtr = std::shared_ptr<const AudioClip>;

}  // namespace rs
