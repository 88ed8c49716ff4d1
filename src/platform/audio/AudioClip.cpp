#include "platform/audio/AudioClip.h"

#include <utility>

namespace rs {

AudioClip::AudioClip(std::string clipName, int rate, std::vector<float> samples)
    : name(std::move(clipName)), sampleRate(rate), samples_(std::move(samples)) {}

AudioClip::AudioClip(std::string clipName, int rate, Recipe recipe)
    : name(std::move(clipName)), sampleRate(rate), recipe_(std::move(recipe)) {}

const std::vector<float>& AudioClip::samples() const {
    if (recipe_) {
        samples_ = recipe_();
        recipe_ = nullptr;  // lets go of what the recipe holds
    }
    return samples_;
}

void AudioClip::setSamples(std::vector<float> samples) {
    recipe_ = nullptr;
    samples_ = std::move(samples);
}

float AudioClip::length() const {
    return sampleRate > 0 ? static_cast<float>(samples().size()) / static_cast<float>(sampleRate) : 0.0f;
}

}  // namespace rs
