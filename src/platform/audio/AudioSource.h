#pragma once
#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioDevice.h"
#include "platform/scene/Component.h"

namespace rs {

// Plays a clip through the world's audio device.
class AudioSource final : public Component {
public:
    ~AudioSource() override;

    AudioClipPtr clip;
    bool loop = false;
    bool playOnStart = false;

    float volume() const { return volume_; }
    void setVolume(float v);
    float pitch() const { return pitch_; }
    void setPitch(float p);

    void play();
    void stop();
    bool isPlaying() const;

protected:
    void onDetach() override;

private:
    float volume_ = 1;
    float pitch_ = 1;
    AudioDevice::Voice voice_ = 0;
    double startedAt_ = -1;  // realtime, for the silent device's notion of playing
};

}  // namespace rs
