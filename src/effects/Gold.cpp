/*
 * Takes one gold piece through hop, hover, flight, sinking and shrinking in a single coroutine
 * that ends by destroying the object. The first child must carry a ParticleEmitter, whose rate is
 * raised for the moving phases and cut to 0 for the hover.
 */
#include "effects/Gold.h"

#include "platform/fx/ParticleEmitter.h"
#include "platform/math/Math.h"
#include "platform/math/Random.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/World.h"
#include "platform/time/Time.h"

namespace rs {

void Gold::onStart() { startRoutine(MainAnim()); }

Routine Gold::routineNamed(std::string_view name) {
    if (name == "MainAnim") return MainAnim();
    return {};
}

Routine Gold::MainAnim() {
    Transform& self = transform();
    float t = 0;
    Transform& trail = self.child(0);
    trail.gameObject().setActive(true);
    ParticleEmitter& emitter = *trail.gameObject().getComponent<ParticleEmitter>();
    emitter.rate = 5;

    // One random offset serves the whole trip: x and z scatter both the start and the target, y
    // varies the hop between 0.6 and 0.8.
    Vec3 delta;
    delta.x = random().range(-0.1f, 0.1f);
    delta.y = random().range(-0.1f, 0.1f);
    delta.z = random().range(-0.1f, 0.1f);
    self.translate({delta.x, 0, delta.z});
    Vec3 startPos = self.position();

    while (t < 0.2f) {
        t += time().deltaTime();
        self.setPosition({startPos.x, startPos.y + (0.7f + delta.y) * t / 0.2f, startPos.z});
        co_await nextFrame();
    }
    // The last step can carry t past 0.2, so the height is pinned here; the flight starts from it.
    self.setPosition({startPos.x, startPos.y + 0.7f + delta.y, startPos.z});
    emitter.rate = 0;

    // Piece 0 hovers for 0.5 s, piece 3 for 0.5 + 0.2 * 3 = 1.1 s.
    co_await seconds(0.5 + 0.2 * delay);

    t = 0;
    emitter.rate = 8;
    startPos = self.position();
    const Vec3 target{delta.x, 2.0f, delta.z - 2.372f};
    while (t < 0.3f) {
        t += time().deltaTime();
        trail.setEulerAngles({0, 0, 0});
        self.setPosition(lerp(startPos, target, t / 0.3f));
        co_await nextFrame();
    }

    emitter.stop();
    t = 0;
    do {
        t += time().deltaTime();
        Vec3 p = self.position();
        // Blends from the current height, not a fixed start, so the steps compound: at t = 0.25 a
        // single frame covers half of what remains.
        p.y = lerp(p.y, 1.335f, 2 * t);
        self.setPosition(p);
        co_await nextFrame();
    } while (t < 0.5f);

    co_await seconds(1.0);

    // Reported once, before the shrinking; an unset callback is skipped, since calling an empty
    // std::function throws.
    if (landed) landed();
    t = 0;
    const float s = self.localScale().x;
    while (t < 0.5f) {
        t += time().deltaTime();
        const float k = s * (1 - 2 * t);
        self.setLocalScale({k, k, k});
        co_await nextFrame();
    }
    destroy(gameObject());
}

}  // namespace rs
