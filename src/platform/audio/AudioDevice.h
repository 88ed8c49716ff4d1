#pragma once
#include <cstdint>

#include "platform/audio/AudioClip.h"

namespace rs {

// The sound output. OpenAL where a device opens, silence otherwise.
class AudioDevice {
public:
    using Voice = uint32_t;  // 0 = none
    virtual ~AudioDevice() = default;
    virtual Voice play(const AudioClipPtr& clip, float volume, float pitch, bool loop) = 0;
    // The voice is over for the caller at once; what still sounds fades out
    // over kStopFadeSeconds (a cut in one sample clicks).
    virtual void stop(Voice v) = 0;
    virtual void setVolume(Voice v, float volume) = 0;
    virtual void setPitch(Voice v, float pitch) = 0;
    virtual bool isPlaying(Voice v) const = 0;
    // Paused while the window is minimised or the page hidden.
    virtual void setPaused(bool paused) = 0;
    // Once a frame, with the frame's real seconds: carries the fades on.
    virtual void update(float /*realSeconds*/) {}
    // Hands a made clip to the sound system ahead of its first play, so that
    // the first play of a cue costs no more than any other.
    virtual void prepare(const AudioClipPtr& /*clip*/) {}
    // The player's sound switch: everything keeps playing, unheard.
    void setMuted(bool muted) {
        if (muted == muted_) return;
        muted_ = muted;
        applyMuted(muted);
    }
    bool muted() const { return muted_; }

    static constexpr float kStopFadeSeconds = 0.04f;

protected:
    virtual void applyMuted(bool /*muted*/) {}

private:
    bool muted_ = false;
};

// No sound card (headless, tests): voices play in silence for their length.
class NullAudioDevice final : public AudioDevice {
public:
    Voice play(const AudioClipPtr&, float, float, bool) override { return ++last_; }
    void stop(Voice) override {}
    void setVolume(Voice, float) override {}
    void setPitch(Voice, float) override {}
    bool isPlaying(Voice) const override { return false; }
    void setPaused(bool) override {}

private:
    Voice last_ = 0;
};

}  // namespace rs
