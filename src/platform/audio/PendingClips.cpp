/*
 * Works through a queue of weakly held clips, so waiting here does not keep a clip alive.
 * nextToMake() moves next_ to the first unmade clip, and makeStep() and makeNext() move it on once
 * that clip is done.
 */
#include "platform/audio/PendingClips.h"

namespace rs {

void PendingClips::add(const AudioClipPtr& clip) {
    if (clip && !clip->made()) clips_.push_back(clip);
}

AudioClipPtr PendingClips::nextToMake() {
    for (; next_ < clips_.size(); ++next_)
        if (AudioClipPtr clip = clips_[next_].lock(); clip && !clip->made()) return clip;
    clips_.clear();
    next_ = 0;
    return nullptr;
}

bool PendingClips::makeStep(AudioDevice* device) {
    if (finished_) {
        if (device) device->prepare(finished_);
        finished_.reset();
        return true;
    }
    const AudioClipPtr clip = nextToMake();
    if (!clip) return false;
    if (!clip->makeStep()) {
        ++next_;
        // This strong reference keeps the clip alive until the next call hands it to the device.
        if (device) finished_ = clip;
    }
    return true;
}

bool PendingClips::makeNext(AudioDevice* device) {
    const AudioClipPtr clip = nextToMake();
    if (!clip) return false;
    clip->samples();
    ++next_;
    if (device) device->prepare(clip);
    return true;
}

}  // namespace rs
