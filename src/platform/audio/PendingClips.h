#pragma once
#include <memory>
#include <vector>

#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioDevice.h"

namespace rs {

// Clips whose samples are still to be made, made a step a frame in the frames
// after the game's first, so that no frame waits long for the synthesizer.
// A clip needed sooner makes itself on the spot.
class PendingClips {
public:
    void add(const AudioClipPtr& clip);
    // Each made clip is handed to the device, when given one, for its first play.
    // Makes the next clip not made yet (gone ones are skipped); false once none is left.
    bool makeNext(AudioDevice* device = nullptr);
    // Makes one step of the next clip not made yet, or hands the clip the last
    // step finished to the device (a step of its own); false once none is left.
    bool makeStep(AudioDevice* device = nullptr);
    // Makes all that are left: for a loader with time to spare before the first frame.
    void makeAll(AudioDevice* device = nullptr) {
        while (makeNext(device)) {}
    }

private:
    // The first clip still to be made (gone and made ones are passed over);
    // null, and the list emptied, once none is left.
    AudioClipPtr nextToMake();
    std::vector<std::weak_ptr<const AudioClip>> clips_;
    size_t next_ = 0;
    AudioClipPtr finished_;  // made by the last step, not yet handed to the device
};

}  // namespace rs
