/*
 * Casts a ray from just above the finger each frame it is held, sets the brush on the surface it
 * finds, and drives dust and sound by whether the gem was hit. It removes no dirt itself: the
 * trigger on the brush head does that, and onUpdate raises nextLevel once the layer in Spaceship
 * is empty or gone. Spaceship must therefore be set before the first update, or the stage counts
 * as finished at once.
 */
#include "stage4/Level_4.h"

#include "core/RoundContext.h"
#include "platform/audio/AudioSource.h"
#include "platform/fx/ParticleEmitter.h"
#include "platform/physics/Collider.h"
#include "platform/render/Camera.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Instance.h"
#include "platform/scene/World.h"

namespace rs {

namespace {
constexpr float kReach = 1200.0f;
constexpr float kDustRate = 400.0f;
constexpr float kSoundTop = 0.2f;
}  // namespace

Vec3 Level_4::GetMeshColliderNormal(const RaycastHit& hit) {
    const auto* mc = dynamic_cast<const MeshCollider*>(hit.collider);
    const Mesh* mesh = mc ? mc->sharedMesh().get() : nullptr;
    // Spheres, boxes and broken hits have no smoothed normal: face the surface as hit.
    if (!mesh || hit.triangleIndex < 0 || mesh->normals.empty()) return hit.normal;

    // Triangle k counts through the submeshes in order, as ray hits do.
    size_t k = static_cast<size_t>(hit.triangleIndex) * 3;
    const std::vector<uint32_t>* list = nullptr;
    // Turns the mesh-wide index into one within a submesh. With submeshes of 30 and 60 indices,
    // triangle 12 gives k = 36, which passes the first and becomes 6 in the second.
    for (const auto& sub : mesh->submeshes) {
        if (k < sub.size()) {
            list = &sub;
            break;
        }
        k -= sub.size();
    }
    if (!list || k + 2 >= list->size()) return hit.normal;
    const uint32_t ia = (*list)[k], ib = (*list)[k + 1], ic = (*list)[k + 2];
    const size_t count = mesh->normals.size();
    if (ia >= count || ib >= count || ic >= count) return hit.normal;
    const Vec3 a = mesh->normals[ia], b = mesh->normals[ib], c = mesh->normals[ic];
    const Vec3 bc = hit.barycentric;
    // Weights the corner normals by closeness to each corner, so the brush tilts gradually across
    // triangle edges instead of snapping.
    const Vec3 n = (a * bc.x + b * bc.y + c * bc.z).normalized();
    return hit.collider->transform().transformDirection(n);
}

void Level_4::placeBrush(const RaycastHit& hit) {
    Brush->setPosition(hit.point);
    // Looks against the normal, into the surface; this controller's up axis settles the roll.
    Brush->setRotation(Quat::lookRotation(-GetMeshColliderNormal(hit), transform().up()));
}

void Level_4::soundDown() {
    if (soundFloat > 0)
        soundFloat -= time().deltaTime();
    else
        soundFloat = 0;
}

void Level_4::onUpdate() {
    const float dt = time().deltaTime();
    const Input& in = input();
    if (Gem) {
        Gem->rotate({0, -25.0f * dt, 0});
        if (in.anyHeld()) {
            // The brush works a little above the finger, so the finger never hides it.
            const Vec2 p = in.pointerPosition();
            ray = cam->screenPointToRay({p.x, p.y + 0.15f * static_cast<float>(world().screen().height)});
            world().physics().raycastAll(ray, kReach, hits);
            exist = -1;
            // Dirt can be among the hits too, so the tag decides. The last gem hit in the list
            // wins, and -1 means none.
            for (size_t i = 0; i < hits.size(); ++i)
                if (hits[i].gameObject->compareTag("gem")) exist = static_cast<int>(i);
            if (exist >= 0) {
                placeBrush(hits[static_cast<size_t>(exist)]);
                particles->rate = kDustRate;
                if (soundFloat < kSoundTop)
                    soundFloat += dt;
                else
                    soundFloat = kSoundTop;
            } else {
                // Off the gem the brush still follows the first hit; with no hit it stays where it
                // was.
                if (!hits.empty()) placeBrush(hits.front());
                particles->rate = 0;
                soundDown();
            }
        }
    }
    Brush->child(0).child(1).rotate({0, 0, -1000.0f * dt});
    // The layer goes with the gem; gone, it holds no dirt either.
    if (!Spaceship || Spaceship->child(0).childCount() == 0) instanceOf<RoundContext>(world())->nextLevel = true;
    // A held pointer off the gem has already faded the sound above, so no frame fades it twice.
    if (!in.anyHeld()) soundDown();
    PolishSound->setVolume(2.0f * soundFloat);
}

}  // namespace rs
