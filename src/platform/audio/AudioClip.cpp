/*
 * Holds a clip's samples, or one of two kinds of recipe that is turned into samples when they are
 * first needed. samples() is where a recipe is used up, and makeStep() and length() both go
 * through it.
 */
#include "platform/audio/AudioClip.h"

#include <utility>

namespace rs {

AudioClip::AudioClip(std::string clipName, int rate, std::vector<float> samples)
    : name(std::move(clipName)), sampleRate(rate), samples_(std::move(samples)) {}

AudioClip::AudioClip(std::string clipName, int rate, Recipe recipe)
    : name(std::move(clipName)), sampleRate(rate), recipe_(std::move(recipe)) {}

AudioClip::AudioClip(std::string clipName, int rate, SynthTask recipe)
    : name(std::move(clipName)), sampleRate(rate), steps_(std::move(recipe)) {}

const std::vector<float>& AudioClip::samples() const {
    // Either kind of recipe is let go of once made, with what it holds.
    if (recipe_) {
        samples_ = recipe_();
        recipe_ = nullptr;
    } else if (steps_) {
        samples_ = steps_->take();
        steps_.reset();
    }
    return samples_;
}

bool AudioClip::makeStep() const {
    // A true advance() leaves more to do. Otherwise samples() collects the result, which for a
    // one-step recipe means doing all its work in this call.
    if (steps_ && steps_->advance()) return true;
    samples();
    return false;
}

void AudioClip::setSamples(std::vector<float> samples) {
    recipe_ = nullptr;
    steps_.reset();
    samples_ = std::move(samples);
}

float AudioClip::length() const {
    // The length comes from the sample count, so asking for it makes an unmade clip on the spot.
    return sampleRate > 0 ? static_cast<float>(samples().size()) / static_cast<float>(sampleRate) : 0.0f;
}

}  // namespace rs
