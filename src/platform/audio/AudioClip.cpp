#include "platform/audio/AudioClip.h"

#include <utility>

namespace rs {

AudioClip::AudioClip(std::string clipName, int rate, std::vector<float> samples)
    : name(std::move(clipName)), sampleRate(rate), samples_(std::move(samples)) {}

namespace {

SynthTask inOneStep(AudioClip::Recipe recipe) { co_return recipe(); }

}  // namespace

AudioClip::AudioClip(std::string clipName, int rate, Recipe recipe)
    : AudioClip(std::move(clipName), rate, inOneStep(std::move(recipe))) {}

AudioClip::AudioClip(std::string clipName, int rate, SynthTask recipe)
    : name(std::move(clipName)), sampleRate(rate), recipe_(std::move(recipe)) {}

const std::vector<float>& AudioClip::samples() const {
    if (recipe_) {
        samples_ = recipe_->take();
        recipe_.reset();  // lets go of what the recipe holds
    }
    return samples_;
}

bool AudioClip::makeStep() const {
    if (!recipe_) return false;
    if (recipe_->advance()) return true;
    samples();
    return false;
}

void AudioClip::setSamples(std::vector<float> samples) {
    recipe_.reset();
    samples_ = std::move(samples);
}

float AudioClip::length() const {
    return sampleRate > 0 ? static_cast<float>(samples().size()) / static_cast<float>(sampleRate) : 0.0f;
}

}  // namespace rs
