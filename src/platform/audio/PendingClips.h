#pragma once
#include <memory>
#include <vector>

#include "platform/audio/AudioClip.h"

namespace rs {

// Clips whose samples are still to be made, made a step a frame in the frames
// after the game's first, so that no frame waits long for the synthesizer.
// A clip needed sooner makes itself on the spot.
class PendingClips {
public:
    void add(const AudioClipPtr& clip);
    // Makes the next clip not made yet (gone ones are skipped); false once none is left.
    bool makeNext();
    // Makes one step of the next clip not made yet; false once none is left.
    bool makeStep();
    // Makes all that are left: for a loader with time to spare before the first frame.
    void makeAll() {
        while (makeNext()) {}
    }

private:
    // The first clip still to be made (gone and made ones are passed over);
    // null, and the list emptied, once none is left.
    AudioClipPtr nextToMake();
    std::vector<std::weak_ptr<const AudioClip>> clips_;
    size_t next_ = 0;
};

}  // namespace rs
