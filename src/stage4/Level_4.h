#pragma once
#include <vector>

#include "platform/math/Ray.h"
#include "platform/math/Vec3.h"
#include "platform/physics/Physics.h"
#include "platform/scene/Behaviour.h"
#include "platform/scene/Ref.h"

namespace rs {

class AudioSource;
class Camera;
class ParticleEmitter;
class Transform;

// Stage 4, polishing: the player moves a spinning brush over the turning gem
// until no dirt is left on it.
class Level_4 final : public Behaviour {
public:
    // Room for every hit of a ray through the gem and its dirt, taken while
    // the scene is built rather than in play.
    Level_4() { hits.reserve(32); }

    Ref<AudioSource> PolishSound;
    Ref<ParticleEmitter> particles;
    Ref<Camera> cam;
    std::vector<RaycastHit> hits;
    Ray ray;
    Ref<Transform> Brush;
    Ref<Transform> Spaceship;
    Ref<Transform> Gem;

    void onUpdate() override;

    // The surface normal at a hit on a mesh collider, smoothed across the hit
    // triangle, in world axes. Other colliders give the hit's own normal.
    static Vec3 GetMeshColliderNormal(const RaycastHit& hit);

    int Exist() const { return exist; }
    float SoundFloat() const { return soundFloat; }

private:
    void placeBrush(const RaycastHit& hit);
    void soundDown();

    int exist = -1;
    float soundFloat = 0;
};

}  // namespace rs
