/*
 * Fires one burst: after the delay the launcher turns to the camera, creates sparks and puffs as
 * its children and hides its flash, which must be its first child. The parts then animate on their
 * own.
 */
#include "effects/Salut.h"

#include "effects/SalutCloud.h"
#include "effects/SalutPart.h"
#include "platform/math/Random.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/World.h"

namespace rs {

// The flash shows from the launcher's first drawn frame, before Anim runs.
void Salut::onCreate() {
    if (!world().reducedMotion()) return;
    transform().child(0).gameObject().getComponent<SpriteRenderer>()->color.a *= world().motionScale();
}

void Salut::onStart() { startRoutine(Anim()); }

Routine Salut::routineNamed(std::string_view name) {
    if (name == "Anim") return Anim();
    return {};
}

Routine Salut::Anim() {
    // A zero delay bursts in the launcher's first active frame.
    if (delay > 0) co_await seconds(delay);
    // Turned before the puffs appear, because they drift in the launcher's local plane and should
    // spread across the view. Without a camera the launcher keeps its rotation.
    if (GameObject* c = cam.get()) transform().lookAt(c->transform().position(), Vec3::up());
    for (int i = 0; i < kSparks; ++i) {
        GameObject& spark = instantiate(*PartPrefab, &transform());
        SalutPart* part = spark.getComponent<SalutPart>();
        // These fields have to be filled before the spark's onStart, which reads color and
        // main_scale. The colour pick needs at least one entry in colors.
        part->startPos = transform().position();
        part->color = colors[static_cast<size_t>(random().range(0, static_cast<int>(colors.size())))];
        part->main_scale = main_scale;
    }
    for (int i = 0; i < kPuffs; ++i) {
        GameObject& puff = instantiate(*CloudPrefab, &transform());
        puff.getComponent<SalutCloud>()->main_scale = main_scale;
    }
    // The two waits keep the flash up briefly with the new parts before it is hidden.
    co_await endOfFrame();
    co_await endOfFrame();
    transform().child(0).gameObject().setActive(false);
}

}  // namespace rs
