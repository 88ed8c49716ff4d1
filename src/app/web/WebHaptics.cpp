#include "app/web/WebHaptics.h"

#include <emscripten/html5.h>

namespace rs {

void WebHaptics::play(Kind k) {
    // Returns an error code where navigator.vibrate is missing; nothing to do then.
    emscripten_vibrate(durationMs(k));
}

}  // namespace rs
