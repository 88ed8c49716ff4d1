/*
 * Keeps two on/off settings in step across the prefs, the audio and haptics services and the
 * icons. A tap flips a flag and stores it at once, then apply() carries both flags to the services
 * and icons. The touch zones must be added before placeZones() runs, as it moves them by their
 * stored ids.
 */
#include "core/DeviceSwitches.h"

#include "platform/audio/AudioDevice.h"
#include "platform/render/Text.h"
#include "platform/scene/World.h"
#include "platform/services/Haptics.h"
#include "platform/services/Prefs.h"

namespace rs {

void DeviceSwitches::onCreate() {
    Prefs& prefs = world().prefs();
    // Anything but "off" reads as on, so an unknown value leaves the switch on.
    soundOn_ = prefs.get(kSoundKey, "on") != "off";
    vibrationOn_ = prefs.get(kVibrationKey, "on") != "off";
    Input& in = world().input();
    soundZone_ = in.addTapZone();
    vibrationZone_ = in.addTapZone();
    placeZones();
    apply();
}

void DeviceSwitches::onStart() {
    placeZones();
    apply();  // the icons are set by now
}

void DeviceSwitches::onUpdate() {
    placeZones();  // the window may have been resized
    Input& in = world().input();
    bool changed = false;
    if (in.takeTap(soundZone_)) {
        soundOn_ = !soundOn_;
        world().prefs().set(kSoundKey, soundOn_ ? "on" : "off");
        changed = true;
    }
    if (in.takeTap(vibrationZone_)) {
        vibrationOn_ = !vibrationOn_;
        world().prefs().set(kVibrationKey, vibrationOn_ ? "on" : "off");
        changed = true;
    }
    if (changed) apply();
}

void DeviceSwitches::apply() {
    world().audio().setMuted(!soundOn_);
    world().haptics().setEnabled(vibrationOn_);
    // Either icon may be absent; the services still get their setting.
    if (ScreenImage* s = SoundIcon.get()) s->struck = !soundOn_;
    if (ScreenImage* v = VibrationIcon.get()) v->struck = !vibrationOn_;
}

// The two switches side by side in the top-left corner; their touch areas are
// a little larger than the icons, as fingers are.
void DeviceSwitches::placeZones() {
    const CornerLayout row(world().screen());
    const int zones[2] = {soundZone_, vibrationZone_};
    ScreenImage* icons[2] = {SoundIcon.get(), VibrationIcon.get()};
    Input& in = world().input();
    for (int i = 0; i < 2; ++i) {
        const Vec2 c = row.iconCentre(i);
        const float reach = row.reach();
        in.setTapZone(zones[i], {c.x - reach, c.y - reach}, {c.x + reach, c.y + reach});
        if (ScreenImage* icon = icons[i]) {
            // The icon takes fractions of the whole screen, the zone the row's own units: a size
            // of 110 on a height of 2000 gives 0.055.
            icon->anchor = {c.x / row.width, c.y / row.height};
            icon->heightFraction = row.size / row.height;
        }
    }
}

}  // namespace rs
