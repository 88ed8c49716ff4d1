#pragma once
#include <vector>

namespace rs {

// Fire-and-forget vibration. Impulses: light 20 ms at amplitude 40/255,
// medium 40 ms at 120, heavy 80 ms at 255; plain vibrations of the same
// length where the device has no amplitude control.
class Haptics {
public:
    enum class Kind { Light, Medium, Heavy, Default };
    virtual ~Haptics() = default;

    void light() { fire(Kind::Light); }
    void medium() { fire(Kind::Medium); }
    void heavy() { fire(Kind::Heavy); }
    // The device's standard vibration.
    void vibrate() { fire(Kind::Default); }

    bool enabled() const { return enabled_; }
    void setEnabled(bool on) { enabled_ = on; }

    static int durationMs(Kind k);
    static int amplitude(Kind k);

protected:
    virtual void play(Kind k) = 0;

private:
    void fire(Kind k) {
        if (enabled_) play(k);
    }
    bool enabled_ = true;
};

class NullHaptics final : public Haptics {
protected:
    void play(Kind) override {}
};

class RecordingHaptics final : public Haptics {
public:
    std::vector<Kind> played;

protected:
    void play(Kind k) override { played.push_back(k); }
};

}  // namespace rs
