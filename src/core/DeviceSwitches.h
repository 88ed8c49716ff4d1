#pragma once
#include "core/CornerLayout.h"
#include "platform/scene/Behaviour.h"
#include "platform/scene/Ref.h"

namespace rs {

class ScreenImage;

// The sound and vibration switches in the screen's top-left corner. Each tap
// turns its switch over; both are kept in the prefs under keys of their own
// ("sound", "vibration": "on" or "off"), read when the scene starts, and a
// touch that begins on a switch never reaches the game.
class DeviceSwitches final : public Behaviour {
public:
    Ref<ScreenImage> SoundIcon;
    Ref<ScreenImage> VibrationIcon;

    static constexpr const char* kSoundKey = "sound";
    static constexpr const char* kVibrationKey = "vibration";
    // Size of a switch, as a fraction of the screen's shorter side, and its margin.
    static constexpr float kSizeFraction = CornerLayout::kSizeFraction;
    static constexpr float kMarginFraction = CornerLayout::kMarginFraction;

    void onCreate() override;
    void onStart() override;
    void onUpdate() override;

    bool soundOn() const { return soundOn_; }
    bool vibrationOn() const { return vibrationOn_; }

private:
    void apply();
    void placeZones();

    bool soundOn_ = true;
    bool vibrationOn_ = true;
    int soundZone_ = -1;
    int vibrationZone_ = -1;
};

}  // namespace rs
