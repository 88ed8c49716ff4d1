#include "effects/RingParticle.h"

#include "platform/physics/Physics.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/World.h"

namespace rs {

void RingParticle::onStart() { startRoutine("MainAnim"); }

Routine RingParticle::MainAnim() {
    for (;;) {
        co_await seconds(3);
        // Its own collider counts as one: alone means nothing else is this close.
        if (world().physics().overlapSphereCount(transform().position(), 0.1f, 2) <= 1) {
            destroy(gameObject());
            co_return;
        }
    }
}

Routine RingParticle::routineNamed(std::string_view name) {
    if (name == "MainAnim") return MainAnim();
    return {};
}

}  // namespace rs
