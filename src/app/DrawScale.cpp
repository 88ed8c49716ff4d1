#include "app/DrawScale.h"

#include <algorithm>
#include <cmath>

namespace rs {

DrawScale::DrawScale(double deviceRatio) { setDeviceRatio(deviceRatio); }

void DrawScale::setDeviceRatio(double deviceRatio) {
    const double ratio = deviceRatio > 0 ? deviceRatio : 1.0;
    ceiling_ = std::min(ratio, kMostPerCssPixel);
    floor_ = std::min(ratio, 1.0);
    multisamples_ = ratio < kSharpWithoutSamples;
    // One rung without samples at each scale from the ceiling down to the floor.
    const int scaleSteps = static_cast<int>(std::ceil((ceiling_ - floor_) / kStep - 1e-9));
    lowestRung_ = scaleSteps + (multisamples_ ? 1 : 0);
    rung_ = 0;
    windowSeconds_ = 0;
    windowFrames_ = 0;
    windowSlowFrames_ = 0;
    goodSeconds_ = 0;
    retrySeconds_ = kFirstRetry;
    sinceRaise_ = -1;
}

double DrawScale::scale() const {
    const int scaleSteps = rung_ - (multisamples_ && rung_ > 0 ? 1 : 0);
    return std::max(floor_, ceiling_ - scaleSteps * kStep);
}

bool DrawScale::frame(double seconds) {
    if (seconds <= 0) return false;
    // A pause (hidden tab, debugger) is not a slow frame.
    if (seconds > 1.0) return false;
    if (sinceRaise_ >= 0) sinceRaise_ += seconds;

    windowSeconds_ += seconds;
    ++windowFrames_;
    if (seconds > kSlowFrame) ++windowSlowFrames_;
    if (windowFrames_ < kWindow && windowSeconds_ < kWindowSeconds) return false;
    const double windowLength = windowSeconds_;
    const double average = windowSeconds_ / windowFrames_;
    // Most frames slow, not one hitch: a hitch is not the drawing's fault.
    const bool slow = windowSlowFrames_ * 2 > windowFrames_;
    const bool good = windowSlowFrames_ * 10 <= windowFrames_ && average <= kGoodFrame;
    windowSeconds_ = 0;
    windowFrames_ = 0;
    windowSlowFrames_ = 0;

    if (slow) {
        goodSeconds_ = 0;
        // Slow again soon after a step up: that scale is too much for now.
        if (sinceRaise_ >= 0 && sinceRaise_ < kRecentRaise) retrySeconds_ = std::min(retrySeconds_ * 2, kLongestRetry);
        sinceRaise_ = -1;
        if (rung_ == lowestRung_) return false;
        ++rung_;
        return true;
    }
    if (!good || rung_ == 0) {
        goodSeconds_ = 0;
        return false;
    }
    goodSeconds_ += windowLength;
    if (goodSeconds_ + 1e-9 < retrySeconds_) return false;
    goodSeconds_ = 0;
    sinceRaise_ = 0;
    --rung_;
    return true;
}

}  // namespace rs
