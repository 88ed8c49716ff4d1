#pragma once
#include <cstdint>

namespace rs {

// Frame time: scaled game time drives every timer; only real time ignores the scale.
class Time {
public:
    float deltaTime() const { return deltaTime_; }
    float unscaledDeltaTime() const { return unscaledDeltaTime_; }
    float timeScale() const { return timeScale_; }
    void setTimeScale(float s) { timeScale_ = s < 0 ? 0 : s; }
    // Scaled seconds since the scene was loaded.
    double time() const { return time_; }
    // Unscaled seconds since the app started.
    double realtime() const { return realtime_; }
    // Frames since the app started; the frame being run.
    uint64_t frameCount() const { return frameCount_; }

    // Frames begun so far: 0 before the first frame, 1 during frame 0.
    uint64_t framesBegun() const { return framesBegun_; }

    void beginFrame(float realDt) {
        if (framesBegun_++) ++frameCount_;
        unscaledDeltaTime_ = realDt;
        deltaTime_ = realDt * timeScale_;
        time_ += deltaTime_;
        realtime_ += realDt;
    }
    void resetSceneTime() { time_ = 0; }

private:
    float deltaTime_ = 0;
    float unscaledDeltaTime_ = 0;
    float timeScale_ = 1;
    double time_ = 0;
    double realtime_ = 0;
    uint64_t frameCount_ = 0;
    uint64_t framesBegun_ = 0;
};

}  // namespace rs
