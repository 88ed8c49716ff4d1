#pragma once
#include "platform/services/Haptics.h"

namespace rs {

// The browser's vibration API. Browsers have no amplitude control, so every
// impulse is a plain vibration of its length; where there is no vibration at
// all (desktops, iOS) nothing happens.
class WebHaptics final : public Haptics {
protected:
    void play(Kind k) override;
};

}  // namespace rs
