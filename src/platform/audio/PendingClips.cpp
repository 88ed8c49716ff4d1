#include "platform/audio/PendingClips.h"

namespace rs {

void PendingClips::add(const AudioClipPtr& clip) {
    if (clip && !clip->made()) clips_.push_back(clip);
}

bool PendingClips::makeStep() {
    while (next_ < clips_.size()) {
        const AudioClipPtr clip = clips_[next_].lock();
        if (!clip || clip->made()) {
            ++next_;
            continue;
        }
        if (!clip->makeStep()) ++next_;
        return true;
    }
    clips_.clear();
    next_ = 0;
    return false;
}

bool PendingClips::makeNext() {
    while (next_ < clips_.size()) {
        const AudioClipPtr clip = clips_[next_++].lock();
        if (!clip || clip->made()) continue;
        clip->samples();
        return true;
    }
    clips_.clear();
    next_ = 0;
    return false;
}

}  // namespace rs
