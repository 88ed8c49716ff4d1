#pragma once
#include <functional>
#include <memory>
#include <vector>

#include "platform/audio/AudioDevice.h"

namespace rs {

// Silent until opened, then the device its opener makes. A browser lets sound
// start only from the player's first touch, and opening the device before the
// first frame would only hold that frame up. A voice asked for before is none
// (0); the clips prepared before are handed over on opening, and the pause and
// the sound switch carried over.
class LateAudioDevice final : public AudioDevice {
public:
    using Opener = std::function<std::unique_ptr<AudioDevice>()>;
    explicit LateAudioDevice(Opener opener);

    // The first call opens; later ones do nothing.
    void open();
    bool opened() const { return device_ != nullptr; }

    Voice play(const AudioClipPtr& clip, float volume, float pitch, bool loop) override;
    void stop(Voice v) override;
    void setVolume(Voice v, float volume) override;
    void setPitch(Voice v, float pitch) override;
    bool isPlaying(Voice v) const override;
    void setPaused(bool paused) override;
    void update(float realSeconds) override;
    void prepare(const AudioClipPtr& clip) override;

protected:
    void applyMuted(bool muted) override;

private:
    Opener opener_;
    std::unique_ptr<AudioDevice> device_;
    std::vector<AudioClipPtr> prepared_;  // until opened
    bool paused_ = false;
};

}  // namespace rs
