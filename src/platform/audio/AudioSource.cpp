/*
 * Keeps playback in two forms: a device voice that sounds, and a position worked out from game
 * time alone. play() and setPitch() set the reference point of that position, and isPlaying() and
 * time() read it through playedSeconds(). The source is registered with the world from attach to
 * detach.
 */
#include "platform/audio/AudioSource.h"

#include <algorithm>
#include <cmath>

#include "platform/scene/GameObject.h"
#include "platform/scene/World.h"

namespace rs {

AudioSource::~AudioSource() = default;

void AudioSource::onAttach() { world().audioSources().add(this); }

void AudioSource::onDetach() {
    stop();
    world().audioSources().remove(this);
}

double AudioSource::playedSeconds() const {
    // A negative or non-finite pitch counts as rate 0, so the position stands still.
    const double rate = std::isfinite(pitch_) ? std::max(0.0f, pitch_) : 0.0;
    return played_ + (world().time().time() - syncedAt_) * rate;
}

void AudioSource::setVolume(float v) {
    volume_ = v;
    if (voice_) world().audio().setVolume(voice_, v);
}

void AudioSource::setPitch(float p) {
    // The seconds played at the old pitch are banked before the new one applies: 2 s at pitch 1
    // and then 1 s at pitch 2 give 2 + 1 * 2 = 4 clip seconds.
    if (playing_) {
        played_ = playedSeconds();
        syncedAt_ = world().time().time();
    }
    pitch_ = p;
    if (voice_) world().audio().setPitch(voice_, p);
}

void AudioSource::play() {
    if (!clip) return;
    AudioDevice& device = world().audio();
    if (voice_) device.stop(voice_);
    voice_ = device.play(clip, volume_, pitch_, loop);
    playing_ = true;
    played_ = 0;
    syncedAt_ = world().time().time();
}

void AudioSource::stop() {
    if (voice_) world().audio().stop(voice_);
    voice_ = 0;
    playing_ = false;
}

bool AudioSource::isPlaying() const {
    if (!playing_ || !clip) return false;
    // A looping source plays until stop(); any other ends by the clock, with no call to the
    // device.
    return loop || playedSeconds() < clip->length();
}

float AudioSource::time() const {
    if (!isPlaying()) return 0;
    const double t = playedSeconds();
    const double len = clip->length();
    return static_cast<float>(loop && len > 0 ? std::fmod(t, len) : t);
}

void AudioSource::step() {
    if (!isActiveAndEnabled()) {
        if (playing_) stop();
        armed_ = true;  // switched on again, a playOnStart source starts again
        return;
    }
    if (playOnStart && armed_) {
        armed_ = false;
        play();
    }
}

}  // namespace rs
