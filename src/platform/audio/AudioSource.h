#pragma once
#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioDevice.h"
#include "platform/scene/Component.h"

namespace rs {

// Plays a clip through the world's audio device. Whether it is playing is
// kept in scaled game time (clip length / pitch), so the silent device and a
// real one agree and a round replays the same with or without sound.
class AudioSource final : public Component {
public:
    ~AudioSource() override;

    AudioClipPtr clip;
    bool loop = false;         // read when play() starts the clip
    bool playOnStart = false;  // starts on the object's first active frame

    float volume() const { return volume_; }
    void setVolume(float v);
    float pitch() const { return pitch_; }
    void setPitch(float p);

    void play();  // from the start
    void stop();
    bool isPlaying() const;
    // Seconds of the clip played so far (at the clips's own rate; wraps when looping).
    float time() const;

    // Once per frame, before the first frames, from the world: starts a
    // playOnStart source, and silences one whose object or self is switched off.
    void step();

protected:
    void onAttach() override;
    void onDetach() override;

private:
    double playedSeconds() const;

    float volume_ = 1;
    float pitch_ = 1;
    AudioDevice::Voice voice_ = 0;
    bool playing_ = false;
    bool armed_ = true;    // playOnStart still to fire
    double played_ = 0;    // clip seconds played up to syncedAt_
    double syncedAt_ = 0;  // game time of the last pitch change or start
};

}  // namespace rs
