#pragma once

namespace rs {

// How a page draws its frames: how many drawing pixels it gives each CSS
// pixel, and whether edges are multisampled. The scale starts at the device's
// ratio but never above two: past that a phone's eye sees no difference, while
// the fill cost keeps growing; below two edges are multisampled. While frames
// run slow it steps down a ladder of rungs, the cheapest loss first:
// multisampling off, then the scale a step at a time (not below one CSS pixel
// a pixel, unless the device itself is coarser). After a long run of good
// frames it climbs back, the scale first and multisampling last; a step up
// that brings the slowness back makes the next try wait twice as long.
class DrawScale {
public:
    explicit DrawScale(double deviceRatio);

    // One frame of `seconds` of real time; true when the rung changed.
    bool frame(double seconds);
    // A new device ratio (zoom, a window moved to another screen): starts over.
    void setDeviceRatio(double deviceRatio);
    double scale() const;
    // The most the scale reaches at this device ratio.
    double ceiling() const { return ceiling_; }
    // Whether this frame's edges are multisampled.
    bool multisampled() const { return multisamples_ && rung_ == 0; }
    // Whether the top rung multisamples at this device ratio.
    bool multisamples() const { return multisamples_; }

    static constexpr double kMostPerCssPixel = 2.0;
    static constexpr double kSharpWithoutSamples = 2.0;  // device ratio at which edges need no multisampling
    static constexpr double kStep = 0.25;
    static constexpr double kSlowFrame = 1.0 / 40;  // seconds: a frame slower than 40 a second
    static constexpr double kGoodFrame = 1.0 / 50;
    static constexpr int kWindow = 30;             // frames averaged before a step...
    static constexpr double kWindowSeconds = 0.5;  // ...or this long, when frames are very slow
    static constexpr double kFirstRetry = 2.0;     // seconds of good frames before a step up
    static constexpr double kLongestRetry = 32.0;
    static constexpr double kRecentRaise = 5.0;  // seconds after a step up in which slowness blames it

private:
    double ceiling_ = 1, floor_ = 1;
    bool multisamples_ = false;
    int rung_ = 0;  // 0 the best picture, counting down the ladder
    int lowestRung_ = 0;
    double windowSeconds_ = 0;
    int windowFrames_ = 0;
    int windowSlowFrames_ = 0;
    double goodSeconds_ = 0;
    double retrySeconds_ = kFirstRetry;
    double sinceRaise_ = -1;  // seconds since the last step up; negative when none is pending
};

}  // namespace rs
