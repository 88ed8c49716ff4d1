/*
 * Swells one flash while its alpha falls, then destroys the flash's own object. onStart has to
 * fetch the renderer before ManiAnim runs, as the routine uses it in each step.
 */
#include "effects/FX_Boom.h"

#include "platform/math/Math.h"
#include "platform/render/MeshRenderer.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/World.h"
#include "platform/time/Time.h"

namespace rs {

// The burst is drawn once before ManiAnim runs: toned down from its first frame.
void FX_Boom::onCreate() {
    if (world().reducedMotion()) gameObject().getComponent<MeshRenderer>()->material().color.a *= world().motionScale();
}

void FX_Boom::onStart() {
    meshRenderer = gameObject().getComponent<MeshRenderer>();
    startRoutine(ManiAnim());
}

Routine FX_Boom::routineNamed(std::string_view name) {
    if (name == "ManiAnim") return ManiAnim();
    return {};
}

Routine FX_Boom::ManiAnim() {
    float t = 0;
    // scale is read once here, so a later change has no effect. Strength 0 grows to about 0.3 *
    // (0.15 + 0.3 * 0.5) = 0.09 in 0.5 s, strength 1 to about 0.27 in 0.25 s.
    const float s2 = lerp(0.3f, 3.0f, scale);
    const float maxTime = lerp(0.5f, 0.25f, scale);
    while (t < maxTime) {
        t += time().deltaTime();
        meshRenderer->material().color = Color{1, 1, 1, 0.6f * world().motionScale() * (1 - t / maxTime)};
        const float k = 0.3f * (0.15f + s2 * t);
        transform().setLocalScale({k, k, k});
        co_await nextFrame();
    }
    destroy(gameObject());
}

}  // namespace rs
