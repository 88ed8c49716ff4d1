/*
 * Animates one puff: onStart draws its tint, size, roll and drift, and Anim plays them out and
 * destroys the object. The creator must set main_scale before onStart, as the default 0 leaves a
 * puff with neither size nor drift.
 */
#include "effects/SalutCloud.h"

#include "platform/math/Math.h"
#include "platform/math/Random.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/scene/GameObject.h"
#include "platform/time/Time.h"

namespace rs {

// The class keeps its own names for the shared easings.
float SalutCloud::HalfSmoothTo(float x, float y, float t) { return halfSmoothTo(x, y, t); }
float SalutCloud::HalfSmoothFrom(float x, float y, float t) { return halfSmoothFrom(x, y, t); }

Routine SalutCloud::routineNamed(std::string_view name) {
    if (name == "Anim") return Anim();
    return {};
}

void SalutCloud::onStart() {
    Random& rng = random();
    // The tint is drawn only when there is a sprite, so a puff without one takes one number fewer
    // from the random sequence.
    if (auto* s = gameObject().getComponent<SpriteRenderer>())
        s->color = lerp(Color{1, 1, 1, 1}, Color{0.75f, 0.75f, 0.75f, 1}, rng.range(0.0f, 1.0f));
    scale = main_scale * rng.range(0.4f, 0.5f);
    transform().setLocalScale({scale, scale, scale});
    transform().setLocalEulerAngles({0, 0, rng.range(0.0f, 360.0f)});
    maxX = main_scale * rng.range(-1.0f, 1.0f);
    maxY = main_scale * rng.range(-1.0f, 1.0f);
    startRoutine(Anim());
}

Routine SalutCloud::Anim() {
    float t = 0;
    do {
        // t is the share of life spent, at 0.8 per second: the drift stops at 0.75, after about
        // 0.94 s, and the shrinking starts at 0.25, after about 0.31 s.
        t += 0.8f * time().deltaTime();
        if (t < 0.75f)
            transform().setLocalPosition({HalfSmoothTo(0, maxX, t / 0.75f), HalfSmoothTo(0, maxY, t / 0.75f), 0});
        if (t > 0.25f) {
            // Falls evenly to 0 at t = 1; at t = 0.5 two thirds of the size is left.
            const float s = scale * (1 - (t - 0.25f) / 0.75f);
            transform().setLocalScale({s, s, s});
        }
        co_await nextFrame();
    } while (t < 1);
    destroy(gameObject());
}

}  // namespace rs
