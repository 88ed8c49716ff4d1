#include "platform/audio/AudioSource.h"

#include "platform/scene/GameObject.h"
#include "platform/scene/World.h"

namespace rs {

AudioSource::~AudioSource() = default;

void AudioSource::setVolume(float v) {
    volume_ = v;
    if (voice_) world().audio().setVolume(voice_, v);
}

void AudioSource::setPitch(float p) {
    pitch_ = p;
    if (voice_) world().audio().setPitch(voice_, p);
}

void AudioSource::play() {
    if (!clip) return;
    if (voice_) world().audio().stop(voice_);
    voice_ = world().audio().play(clip, volume_, pitch_, loop);
    startedAt_ = world().time().time();
}

void AudioSource::stop() {
    if (voice_) world().audio().stop(voice_);
    voice_ = 0;
    startedAt_ = -1;
}

bool AudioSource::isPlaying() const {
    if (!voice_ || startedAt_ < 0) return false;
    if (loop) return true;
    const double played = (world().time().time() - startedAt_) * pitch_;
    return clip && played < clip->length();
}

void AudioSource::onDetach() { stop(); }

}  // namespace rs
