/*
 * Gives the length in milliseconds and the strength, up to 255, of each vibration kind, with 0 for
 * a value outside the enum.
 */
#include "platform/services/Haptics.h"

namespace rs {

int Haptics::durationMs(Kind k) {
    switch (k) {
        case Kind::Light: return 20;
        case Kind::Medium: return 40;
        case Kind::Heavy: return 80;
        case Kind::Default: return 400;
    }
    return 0;
}

int Haptics::amplitude(Kind k) {
    switch (k) {
        case Kind::Light: return 40;
        case Kind::Medium: return 120;
        case Kind::Heavy: return 255;
        case Kind::Default: return 255;
    }
    return 0;
}

}  // namespace rs
