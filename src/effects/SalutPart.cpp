/*
 * Flies one spark along a path drawn at random in onStart, then destroys it. Anim works in world
 * space from startPos, so the launcher's rotation does not tilt the fall.
 */
#include "effects/SalutPart.h"

#include "platform/math/Math.h"
#include "platform/math/Random.h"
#include "platform/render/MeshRenderer.h"
#include "platform/scene/GameObject.h"
#include "platform/time/Time.h"

namespace rs {

// The class keeps its own names for the shared easings.
float SalutPart::HalfSmoothTo(float x, float y, float t) { return halfSmoothTo(x, y, t); }
float SalutPart::HalfSmoothFrom(float x, float y, float t) { return halfSmoothFrom(x, y, t); }

Routine SalutPart::routineNamed(std::string_view name) {
    if (name == "Anim") return Anim();
    return {};
}

void SalutPart::onStart() {
    if (auto* r = gameObject().getComponent<MeshRenderer>()) r->material().color = color;
    Random& rng = random();
    scale = main_scale * rng.range(0.075f, 0.125f);
    transform().setLocalScale({scale, scale, scale});
    // Drawn in separate statements, which fixes the order in which the angles take their random
    // numbers.
    const float ax = rng.range(0.0f, 360.0f);
    const float ay = rng.range(0.0f, 360.0f);
    const float az = rng.range(0.0f, 360.0f);
    transform().setLocalEulerAngles({ax, ay, az});
    maxX = main_scale * rng.range(-1.0f, 1.0f);
    maxZ = main_scale * rng.range(-1.0f, 1.0f);
    maxY = main_scale * rng.range(1.0f, 1.8f);
    // The flight ends at t = 2, so speed 1 lasts 2 s and speed 0.6 about 3.3 s.
    speed = rng.range(0.6f, 1.0f);
    startRoutine(Anim());
}

Routine SalutPart::Anim() {
    // x and z live outside the loop so that they hold their last values once the spread stops at t
    // = 0.75.
    float t = 0, x = 0, z = 0;
    do {
        t += speed * time().deltaTime();
        if (t < 0.75f) {
            x = HalfSmoothTo(0, maxX, t / 0.75f);
            z = HalfSmoothTo(0, maxZ, t / 0.75f);
        }
        if (t > 0.5f) {
            // Runs from full size at t = 0.5 to 0 at t = 2; at t = 1.25 half is left.
            const float s = scale * (1 - (t - 0.5f) / 1.5f);
            transform().setLocalScale({s, s, s});
        }
        // Climbs to maxY by t = 0.25 and takes the other 1.75 to fall. The end height of -2 does
        // not scale with main_scale, though the climb does.
        const float y = t < 0.25f ? HalfSmoothTo(0, maxY, 4 * t) : HalfSmoothFrom(maxY, -2, (t - 0.25f) / 1.75f);
        transform().setPosition(startPos + Vec3{x, y, z});
        co_await nextFrame();
    } while (t < 2);
    destroy(gameObject());
}

}  // namespace rs
