#pragma once
#include "platform/math/Vec2.h"

namespace rs {

// The camera's shake after a strike: armed with the strike's charge when the
// hammer is released, started at the impact, and as long and as strong as
// the charge was.
class CameraShake {
public:
    // strength below 1 tones the sway down (reduced motion); the length stays.
    void arm(float charge, float strength = 1) {
        amplitude = charge * strength;
        length = charge * 0.45f;
    }
    void start() {
        elapsed = 0;
        phase = 0;
        running = true;
    }
    // Advances a running shake by `dt`; false once it has run its length,
    // which also ends it (the camera goes back to its rest place).
    bool advance(float dt);

    // The offset of the camera along x and z for the shake's current phase.
    Vec2 offset() const;

    bool active() const { return running; }
    float duration() const { return length; }

private:
    bool running = false;
    float elapsed = 0;    // seconds since the impact
    float phase = 0;      // the time the shake's two sines run on
    float amplitude = 0;  // the strike's charge
    float length = 0;     // seconds the shake lasts
};

}  // namespace rs
