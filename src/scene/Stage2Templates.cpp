#include <algorithm>
#include <string>

#include "effects/RingParticle.h"
#include "platform/fx/ParticleEmitter.h"
#include "platform/geometry/MeshBuilder.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/RigidBody.h"
#include "platform/render/MeshRenderer.h"
#include "platform/scene/World.h"
#include "scene/Stage2Assets.h"

namespace rs {

namespace {
constexpr int kShavingLayer = 10;
// Against the ring's friction: a rolling ball stops within a few centimetres.
constexpr float kShavingRollingFriction = 0.05f;
}  // namespace

void registerStage2Templates(World& world, const Stage2Assets& a) {
    // One smoke plume; the stage turns its rate up with the heat.
    world.resources().add("FX_Smoke_Parent", [](World& w) -> GameObject& {
        GameObject& root = w.createObject("FX_Smoke_Parent");
        GameObject& plume = w.createObject("FX_Smoke", &root.transform());
        ParticleEmitter& e = plume.addComponent<ParticleEmitter>();
        e.rate = 0;
        e.lifetime = 1.3f;
        e.lifetimeJitter = 0.3f;
        e.speed = 0.32f;
        e.speedJitter = 0.4f;
        e.startSize = 0.05f;
        e.endSize = 0.26f;
        e.startColor = {0.42f, 0.41f, 0.4f, 0.55f};
        e.endColor = {0.72f, 0.72f, 0.72f, 0};
        e.gravity = {0.05f, 0.25f, 0};
        e.shape = ParticleEmitter::Shape::Cone;
        e.shapeRadius = 0.015f;
        e.coneAngle = 18;
        e.worldSpace = true;
        e.blend = ParticleEmitter::Blend::Alpha;
        e.maxParticles = 160;  // 90 a second at full heat for up to 1.7 s
        return root;
    });

    for (int k = 1; k <= 7; ++k) {
        // Centred on its bounds, so its body's shape is the bare ball (no compound).
        const auto source = a.meshes.shavings[static_cast<size_t>(k - 1)];
        const Vec3 middle = (source->boundsMin() + source->boundsMax()) * 0.5f;
        auto mesh = std::make_shared<Mesh>(*source);
        MeshBuilder::transform(*mesh, -middle);
        const MaterialPtr mat = a.shaving;
        const std::string name = "Ring_Particle_" + std::to_string(k);
        // The collider fits the piece's bounds, never thinner than a few millimetres.
        const Vec3 lo = mesh->boundsMin(), hi = mesh->boundsMax();
        const Vec3 size{std::max(hi.x - lo.x, 0.012f), std::max(hi.y - lo.y, 0.012f), std::max(hi.z - lo.z, 0.012f)};
        world.resources().add(name, [name, mesh, mat, size](World& w) -> GameObject& {
            GameObject& piece = w.createObject(name);
            piece.addComponent<MeshRenderer>(mesh, mat);
            // Shavings pass through each other: hundreds of them heaped would
            // cost more contacts than the rest of the scene together.
            piece.setLayer(kShavingLayer);
            w.physics().ignoreLayerCollision(kShavingLayer, kShavingLayer);
            RigidBody& body = piece.addComponent<RigidBody>();
            body.setMass(1);
            body.angularDrag = 3.0f;  // a curl of metal does not roll far
            // ... and comes to rest, where it stops costing anything.
            body.rollingFriction = kShavingRollingFriction;
            // A small ball is the cheapest shape for hundreds of resting shavings.
            SphereCollider& ball = piece.addComponent<SphereCollider>();
            ball.setRadius(0.25f * (size.x + size.y + size.z) / 3.0f + 0.004f);

            piece.addComponent<RingParticle>();
            return piece;
        });
    }
}

}  // namespace rs
