#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/audio/SynthTask.h"

namespace rs {

// Mono PCM samples in -1..1, made by the synthesizer. A clip given a recipe
// makes its samples on first need (or earlier, a step at a time, when the game
// has a moment for it: see PendingClips), so the game starts before all its
// sounds are made; the samples are the same either way.
class AudioClip {
public:
    using Recipe = std::function<std::vector<float>()>;

    AudioClip() = default;
    AudioClip(std::string clipName, int rate, std::vector<float> samples);
    AudioClip(std::string clipName, int rate, Recipe recipe);  // made in one step
    AudioClip(std::string clipName, int rate, SynthTask recipe);

    std::string name;
    int sampleRate = 44100;

    // Made now when not made yet.
    const std::vector<float>& samples() const;
    void setSamples(std::vector<float> samples);
    bool made() const { return !recipe_ && !steps_; }
    // Makes the next step of the samples; false once they are made.
    bool makeStep() const;
    float length() const;

private:
    // Lazily made: a clip is shared as const by everything that plays it.
    mutable Recipe recipe_;
    mutable std::optional<SynthTask> steps_;
    mutable std::vector<float> samples_;
};

using AudioClipPtr = std::shared_ptr<const AudioClip>;

}  // namespace rs
