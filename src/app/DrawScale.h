#pragma once

namespace rs {

// How many drawing pixels a page gives each CSS pixel. It starts at the
// device's ratio but never above two: past that a phone's eye sees no
// difference, while the fill cost keeps growing. While frames run slow it
// steps down (not below one CSS pixel a pixel, unless the device itself is
// coarser), and after a long run of good frames it steps back up; a step up
// that brings the slowness back makes the next try wait twice as long.
class DrawScale {
public:
    explicit DrawScale(double deviceRatio);

    // One frame of `seconds` of real time; true when the scale changed.
    bool frame(double seconds);
    // A new device ratio (zoom, a window moved to another screen): starts over.
    void setDeviceRatio(double deviceRatio);
    double scale() const { return scale_; }
    // The most the scale reaches at this device ratio.
    double ceiling() const { return ceiling_; }

    static constexpr double kMostPerCssPixel = 2.0;
    static constexpr double kStep = 0.25;
    static constexpr double kSlowFrame = 1.0 / 40;  // seconds: a frame slower than 40 a second
    static constexpr double kGoodFrame = 1.0 / 50;
    static constexpr int kWindow = 30;             // frames averaged before a step...
    static constexpr double kWindowSeconds = 0.5;  // ...or this long, when frames are very slow
    static constexpr double kFirstRetry = 2.0;     // seconds of good frames before a step up
    static constexpr double kLongestRetry = 32.0;
    static constexpr double kRecentRaise = 5.0;  // seconds after a step up in which slowness blames it

private:
    double ceiling_ = 1, floor_ = 1, scale_ = 1;
    double windowSeconds_ = 0;
    int windowFrames_ = 0;
    int windowSlowFrames_ = 0;
    double goodSeconds_ = 0;
    double retrySeconds_ = kFirstRetry;
    double sinceRaise_ = -1;  // seconds since the last step up; negative when none is pending
};

}  // namespace rs
