// The templates stage 1 loads by name or holds in arrays: stones that break
// in generations, their dust, debris, gold, the burst and the gems.
#include <algorithm>
#include <string>

#include "core/RoundContext.h"
#include "effects/FX_Boom.h"
#include "effects/Gold.h"
#include "effects/Ruby.h"
#include "platform/fx/ParticleEmitter.h"
#include "platform/physics/Collider.h"
#include "platform/physics/RigidBody.h"
#include "platform/render/BlobShadow.h"
#include "platform/render/MeshRenderer.h"
#include "platform/scene/Instance.h"
#include "platform/scene/World.h"
#include "scene/Stage1Assets.h"
#include "stage1/Rock.h"

namespace rs {
namespace {

// A stone's shadow, as wide as its mesh, from an origin that rests its lowest point on the table.
void stoneShadow(GameObject& o, const Mesh& mesh, bool on) {
    // The component is added even when on is false, so a piece that shows its shadow later needs
    // it switched on, not built.
    BlobShadow& shadow = o.addComponent<BlobShadow>();
    const Vec3 lo = mesh.boundsMin(), hi = mesh.boundsMax();
    // The wider horizontal side counts, times 0.6: a mesh 0.5 wide and 0.4 deep gets a radius of
    // 0.3, a little over half its width, so the shadow shows past the stone's edge.
    shadow.radius = std::max(hi.x - lo.x, hi.z - lo.z) * 0.6f;
    shadow.restHeight = -lo.y;
    shadow.setEnabled(on);
}

// New pieces start here: they meet only the table until they settle onto the default layer.
constexpr int kNewPieceLayer = 8;
// The gem's glints draw from a generator of their own, not the game's.
constexpr uint64_t kGlintSeed = 0x6e3;

// A single puff: with the rate at 0 the grains come from the burst alone, and maxParticles equals
// the burst so that the whole of it fits. Grains grow to 2.6 times their size while their alpha
// falls to 0, so a grain of 0.24 ends near 0.62 and thins out instead of popping away.
void dustEmitter(ParticleEmitter& e, int burst, float size, float speed, float radius) {
    e.rate = 0;
    e.burst = burst;
    e.lifetime = 1.4f;
    e.lifetimeJitter = 0.3f;
    e.speed = speed;
    e.speedJitter = 0.5f;
    e.startSize = size;
    e.endSize = size * 2.6f;
    e.startColor = {0.86f, 0.79f, 0.68f, 0.85f};
    e.endColor = {0.78f, 0.72f, 0.62f, 0};
    e.gravity = {0, -0.35f, 0};
    e.shape = ParticleEmitter::Shape::Sphere;
    e.shapeRadius = radius;
    e.blend = ParticleEmitter::Blend::Alpha;
    e.maxParticles = burst;
    e.playOnStart = true;
}

}  // namespace

// Registers factories rather than objects: the lambdas run later, at each spawn, and hold the
// assets through their own shared pointer, so the meshes and materials live as long as the
// templates do. The asset lists must be filled before this call, since the debris and gold loops
// read their sizes here.
void registerStage1Templates(World& world, const std::shared_ptr<Stage1Assets>& assets) {
    Resources& res = world.resources();
    std::shared_ptr<Stage1Assets> a = assets;

    // A whole stone: the root carries the body and the outline the hammer touches;
    // the chunks ride along kinematically until a hit lets them go.
    res.add("Rock", [a](World& w) -> GameObject& {
        // Takes the stones in turn: with three of them, spawns get 0, 1, 2, 0 and so on. The
        // counter lives in the shared assets, so it carries on from spawn to spawn. The list must
        // not be empty, as its size is the divisor.
        const stonegen::Stone& s = a->stones[a->nextStone++ % a->stones.size()];
        GameObject& root = w.createObject("Rock");
        root.setLayer(kNewPieceLayer);
        root.addComponent<Rock>().type = 0;
        // The root has a collider for the whole outline but no renderer; what is seen of the stone
        // is its chunks.
        root.addComponent<MeshCollider>().setSharedMesh(s.whole);
        stoneShadow(root, *s.whole, true);
        RigidBody& body = root.addComponent<RigidBody>();
        body.setMass(4);
        // Faceted stones would roll off the surface: they tumble, then stay.
        body.drag = 0.4f;
        body.angularDrag = 3;
        for (size_t i = 0; i < s.pieces.size(); ++i) {
            const stonegen::Piece& p = s.pieces[i];
            GameObject& c = w.createObject("Chunk " + std::to_string(i), &root.transform());
            c.setLayer(kNewPieceLayer);
            // Placed in the root's space, so the chunks follow the root as it tumbles and together
            // fill out the whole stone.
            c.transform().setLocalPosition(p.centre);
            c.addComponent<MeshRenderer>(p.mesh, a->stone);
            MeshCollider& mc = c.addComponent<MeshCollider>();
            mc.setSharedMesh(p.mesh);
            // Off while the stone is whole: the root's collider already covers this space, and
            // live chunk colliders would overlap it and one another.
            mc.setEnabled(false);
            RigidBody& rb = c.addComponent<RigidBody>();
            // Kinematic, so gravity and contacts do not pull the chunk away from its parent.
            // Letting a chunk go takes this flag, the collider and the shadow together.
            rb.setKinematic(true);
            rb.setMass(3);
            rb.drag = 0.3f;
            rb.angularDrag = 3;
            Rock& r = c.addComponent<Rock>();
            r.type = 1;
            // The fragments this chunk breaks into match its size.
            r.scale = std::clamp(p.size / 0.26f, 0.7f, 1.4f);
            // Its own shadow once it breaks away from the whole stone.
            stoneShadow(c, *p.mesh, false);
        }
        return root;
    });

    // Unlike "Rock", the root here is a bare parent without body or collider. The pieces have live
    // colliders and bodies that are not made kinematic, so they fall apart by themselves as soon
    // as they are spawned.
    res.add("Rock_1", [a](World& w) -> GameObject& {
        // A counter apart from the one for whole stones, so spawning one kind does not shift the
        // order of the other. This list must not be empty either.
        const stonegen::Stone& s = a->clusters[a->nextCluster++ % a->clusters.size()];
        GameObject& root = w.createObject("Rock_1");
        root.setLayer(kNewPieceLayer);
        for (size_t i = 0; i < s.pieces.size(); ++i) {
            const stonegen::Piece& p = s.pieces[i];
            GameObject& c = w.createObject("Piece " + std::to_string(i), &root.transform());
            c.setLayer(kNewPieceLayer);
            c.transform().setLocalPosition(p.centre);
            c.addComponent<MeshRenderer>(p.mesh, a->stone);
            c.addComponent<MeshCollider>().setSharedMesh(p.mesh);
            stoneShadow(c, *p.mesh, true);
            RigidBody& rb = c.addComponent<RigidBody>();
            rb.setMass(2);
            rb.drag = 0.3f;
            rb.angularDrag = 3;
        }
        return root;
    });

    struct DustLook {
        int burst;
        float size, speed, radius;
    };
    // Ordered from the largest puff to the smallest: entry 0 becomes "FX_Dust_1" with 32 grains,
    // entry 3 becomes "FX_Dust_4" with 10.
    const DustLook dust[] = {
        {32, 0.24f, 1.0f, 0.25f}, {22, 0.19f, 0.85f, 0.16f}, {14, 0.15f, 0.7f, 0.1f}, {10, 0.12f, 0.6f, 0.06f}};
    for (int i = 0; i < 4; ++i) {
        // Copied, and captured by value below, because the dust array is gone by the time a
        // factory runs.
        const DustLook d = dust[i];
        res.add("FX_Dust_" + std::to_string(i + 1), [d, i](World& w) -> GameObject& {
            GameObject& o = w.createObject("FX_Dust_" + std::to_string(i + 1));
            dustEmitter(o.addComponent<ParticleEmitter>(), d.burst, d.size, d.speed, d.radius);
            return o;
        });
    }

    res.add("FX_Boom", [a](World& w) -> GameObject& {
        GameObject& o = w.createObject("FX_Boom");
        o.addComponent<MeshRenderer>(a->boom, a->boomMat);
        o.addComponent<FX_Boom>();
        o.transform().setLocalScale({0.045f, 0.045f, 0.045f});
        return o;
    });

    // The position in this list also picks the mesh in a->gems, so the order of names and meshes
    // must stay the same.
    const char* gemNames[] = {"Ruby", "Ruby 1", "Ruby 2", "Ruby 3"};
    for (size_t i = 0; i < 4; ++i) {
        res.add(gemNames[i], [a, i, name = std::string(gemNames[i])](World& w) -> GameObject& {
            GameObject& o = w.createObject(name);
            o.setTag("gem");
            // The stone of this round's material.
            const size_t m = [&] {
                // Looked up at spawn time, not at registration, so the gem takes the material of
                // the round then running. Without a RoundContext it falls back to material 0.
                const RoundContext* round = instanceOf<RoundContext>(w);
                return round ? static_cast<size_t>(round->material()) : 0;
            }();
            // The first gem, "Ruby", takes its look from gemPlain; the other three take theirs
            // from gem. Both lists are indexed by the round's material.
            o.addComponent<MeshRenderer>(a->gems[i], i == 0 ? a->gemPlain[m] : a->gem[m]);
            o.addComponent<Ruby>();
            BlobShadow& shadow = o.addComponent<BlobShadow>();
            const Vec3 lo = a->gems[i]->boundsMin(), hi = a->gems[i]->boundsMax();
            shadow.radius = std::max(hi.x - lo.x, hi.z - lo.z) * 0.5f;
            shadow.restHeight = -lo.y;
            // Glints around the gem as it flies out and lies on the plate.
            GameObject& glints = w.createObject("Glints", &o.transform());
            ParticleEmitter& e = glints.addComponent<ParticleEmitter>(kGlintSeed);
            e.burst = 24;
            e.rate = 16;
            e.lifetime = 0.7f;
            e.lifetimeJitter = 0.4f;
            e.speed = 0.35f;
            e.speedJitter = 0.6f;
            e.shape = ParticleEmitter::Shape::Sphere;
            e.shapeRadius = 0.2f;
            e.startSize = 0.09f;
            e.endSize = 0;
            e.startColor = {1, 0.95f, 0.9f, 1};
            e.endColor = {1, 0.45f, 0.5f, 0};
            e.blend = ParticleEmitter::Blend::Additive;
            // Room to spare: a glint lives at most 0.7 * 1.4 = 0.98 s, so 16 a second keep about
            // 16 alive, and with the burst of 24 that makes about 40.
            e.maxParticles = 64;
            return o;
        });
    }

    // Emptied first, so that registering again does not leave the earlier pointers in the list
    // beside the new ones.
    a->rockParticles.clear();
    for (size_t i = 0; i < a->shards.size(); ++i) {
        // Keeps the address of the template that add returns, so entry i of the list spawns shard
        // i. The list does not own the templates.
        a->rockParticles.push_back(&res.add("Debris " + std::to_string(i), [a, i](World& w) -> GameObject& {
            GameObject& o = w.createObject("Debris");
            o.setLayer(kNewPieceLayer);
            // Even shards take debrisA and odd ones debrisB, so neighbours in the list differ in
            // colour.
            o.addComponent<MeshRenderer>(a->shards[i], i % 2 ? a->debrisB : a->debrisA);
            o.addComponent<MeshCollider>().setSharedMesh(a->shards[i]);
            RigidBody& rb = o.addComponent<RigidBody>();
            rb.setMass(1);
            rb.drag = 0.2f;
            rb.angularDrag = 1.5f;
            return o;
        }));
    }

    a->goldParticles.clear();
    for (size_t i = 0; i < a->nuggets.size(); ++i) {
        // Built like the debris list, but a nugget gets no body or collider here, so the physics
        // does not move it.
        a->goldParticles.push_back(&res.add("Gold " + std::to_string(i), [a, i](World& w) -> GameObject& {
            GameObject& o = w.createObject("Gold");
            o.addComponent<MeshRenderer>(a->nuggets[i], a->gold);
            o.addComponent<Gold>();
            GameObject& trail = w.createObject("Trail", &o.transform());
            ParticleEmitter& e = trail.addComponent<ParticleEmitter>();
            e.rate = 0;
            e.lifetime = 0.45f;
            e.lifetimeJitter = 0.3f;
            e.speed = 0.15f;
            e.speedJitter = 0.5f;
            e.startSize = 0.07f;
            e.endSize = 0.0f;
            e.startColor = {1, 0.85f, 0.35f, 1};
            e.endColor = {1, 0.5f, 0.1f, 0};
            e.shape = ParticleEmitter::Shape::Sphere;
            e.shapeRadius = 0.04f;
            e.blend = ParticleEmitter::Blend::Additive;
            e.maxParticles = 16;
            // Starts switched off and with a rate of 0, so a fresh nugget carries its trail
            // without showing it.
            trail.setActive(false);
            return o;
        }));
    }
}

}  // namespace rs
