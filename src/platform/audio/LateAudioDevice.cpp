/*
 * Stands in for a sound device until open() runs the opener, then forwards calls to the result.
 * Before that, sounds and voice changes are dropped, while mute, pause and the clips to prepare
 * are kept and handed over on opening.
 */
#include "platform/audio/LateAudioDevice.h"

#include <utility>

namespace rs {

LateAudioDevice::LateAudioDevice(Opener opener) : opener_(std::move(opener)) {}

void LateAudioDevice::open() {
    if (device_ || !opener_) return;
    device_ = opener_();
    opener_ = nullptr;
    // From here on device_ is never null, so a failed opening is not retried and prepare stops
    // queueing.
    if (!device_) device_ = std::make_unique<NullAudioDevice>();
    device_->setMuted(muted());
    device_->setPaused(paused_);
    for (const AudioClipPtr& clip : prepared_) device_->prepare(clip);
    // Swapping with a temporary gives back the list's memory too; clear() would keep the capacity.
    std::vector<AudioClipPtr>().swap(prepared_);
}

AudioDevice::Voice LateAudioDevice::play(const AudioClipPtr& clip, float volume, float pitch, bool loop) {
    return device_ ? device_->play(clip, volume, pitch, loop) : 0;
}

void LateAudioDevice::stop(Voice v) {
    if (device_) device_->stop(v);
}

void LateAudioDevice::setVolume(Voice v, float volume) {
    if (device_) device_->setVolume(v, volume);
}

void LateAudioDevice::setPitch(Voice v, float pitch) {
    if (device_) device_->setPitch(v, pitch);
}

bool LateAudioDevice::isPlaying(Voice v) const { return device_ && device_->isPlaying(v); }

void LateAudioDevice::setPaused(bool paused) {
    paused_ = paused;
    if (device_) device_->setPaused(paused);
}

void LateAudioDevice::update(float realSeconds) {
    if (device_) device_->update(realSeconds);
}

void LateAudioDevice::prepare(const AudioClipPtr& clip) {
    if (device_)
        device_->prepare(clip);
    else if (clip)
        prepared_.push_back(clip);
}

void LateAudioDevice::applyMuted(bool muted) {
    if (device_) device_->setMuted(muted);
}

}  // namespace rs
