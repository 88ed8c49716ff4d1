/*
 * Lifts the gem, lets it hover, glides it to a fixed point and then hands it over to the plate.
 * Unlike a gold piece it is not destroyed at the end.
 */
#include "effects/Ruby.h"

#include "platform/math/Math.h"
#include "platform/math/Random.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/World.h"
#include "platform/time/Time.h"

namespace rs {

void Ruby::onStart() { startRoutine(MainAnim()); }

Routine Ruby::routineNamed(std::string_view name) {
    if (name == "MainAnim") return MainAnim();
    return {};
}

Routine Ruby::MainAnim() {
    Transform& self = transform();
    float t = 0;
    Vec3 delta;
    delta.x = random().range(-0.1f, 0.1f);
    delta.y = random().range(-0.1f, 0.1f);
    delta.z = random().range(-0.1f, 0.1f);
    self.translate({delta.x, 0, delta.z});
    Vec3 startPos = self.position();

    while (t < 1.0f) {
        t += time().deltaTime();
        // The rise lasts one second, so t doubles as the fraction done; a delta.y of 0.1 lifts the
        // gem by 0.8.
        self.setPosition({startPos.x, startPos.y + (0.7f + delta.y) * t, startPos.z});
        co_await nextFrame();
    }
    self.setPosition({startPos.x, startPos.y + 0.7f + delta.y, startPos.z});

    co_await seconds(0.5 + 0.2 * delay);

    t = 0;
    startPos = self.position();
    // A fixed point, not read from the plate: if the plate rests elsewhere, the gem jumps when it
    // is attached.
    const Vec3 target{-0.909f, 1.455f, -2.359f};
    while (t < 1.5f) {
        t += time().deltaTime();
        self.setPosition(lerp(startPos, target, t / 1.5f));
        co_await nextFrame();
    }
    self.setPosition(target);
    self.setParent(plate.get(), true);
    // Local zero decides the final place, the plate's own origin, and from then on the gem moves
    // with it.
    self.setLocalPosition({0, 0, 0});
}

}  // namespace rs
