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

bool PendingClips::makeStep() {
    const AudioClipPtr clip = nextToMake();
    if (!clip) return false;
    if (!clip->makeStep()) ++next_;
    return true;
}

bool PendingClips::makeNext() {
    const AudioClipPtr clip = nextToMake();
    if (!clip) return false;
    clip->samples();
    ++next_;
    return true;
}

}  // namespace rs
