// Smashing and drilling at their busiest, as the game sets them up: a dozen
// rocks that meet each other and the table, 200 debris hulls that pass through
// each other and through the rocks and meet only the table, a hammer's trigger
// sweeping over them, the debris kicked every second so they settle and wake
// again; meanwhile the drill's shavings, balls that pass through each other,
// thrown ten at a time onto a plate and taken away five seconds later, a
// thousand of them about. Both sides run Bullet as the game runs it (its
// broadphase, bounds, pair filter, contact algorithms and solver settings,
// BulletWorld): through the engine, and by hand with the same bodies, so the
// ratio is the engine's own cost over Bullet's: the sync with the scene, the
// writing back, the trigger calls, less what its resting pieces save.
#include "platform/physics/Physics.h"

#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "AllocationCounter.h"
#include "BenchClock.h"
#include "platform/physics/Collider.h"
#include "platform/physics/RigidBody.h"
#include "platform/physics/bullet/BulletBackend.h"
#include "platform/physics/bullet/HullCache.h"
#include "platform/scene/Behaviour.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Ref.h"
#include "platform/scene/World.h"

using namespace rs;

// ---- the scene ----------------------------------------------------------------

namespace {

constexpr int kDebris = 200;
constexpr int kRocks = 12;
constexpr float kFrame = 1 / 60.0f;
constexpr float kStep = Physics::kFixedStep;

// The game's layers: new pieces and debris meet only the table; rocks settled
// onto the default layer meet each other and the table; shavings pass through
// each other (Level_1, Stage1Templates, Stage2Templates).
constexpr int kRockLayer = 0;
// Layer numbers are bit positions in DirectRun's masks as well as arguments to the engine.
constexpr int kDebrisLayer = 8;
constexpr int kTableLayer = 9;
constexpr int kShavingLayer = 10;
// DirectRun's constructor clears the same three pairs in its own mask. A pair changed in one place
// only would have the two sides simulate different scenes, and the ratio would mean nothing.
void gameLayers(Physics& physics) {
    physics.ignoreLayerCollision(kDebrisLayer, kDebrisLayer);
    physics.ignoreLayerCollision(kRockLayer, kDebrisLayer);
    physics.ignoreLayerCollision(kShavingLayer, kShavingLayer);
}

// The game's bodies.
struct Kind {
    // The engine's bodies take both drags as they are; the bodies made by hand pass them through
    // BulletWorld::damping first.
    float mass, drag, angularDrag;
    int layer;
};
constexpr Kind kRock{4, 0.4f, 3, kRockLayer};
constexpr Kind kDebrisKind{1, 0.2f, 1.5f, kDebrisLayer};
constexpr float kShavingRadius = 0.007f;
constexpr float kShavingAngularDrag = 3;
constexpr float kShavingRollingFriction = 0.05f;

// A small generator with fixed seeds, so every run of the bench draws the same numbers. Both sides
// start theirs at 99 and must draw in the same order to get the same kicks and pushes.
struct Lcg {
    uint32_t s = 12345;
    float next(float a, float b) {
        // The product wraps at 32 bits, which is defined for unsigned numbers.
        s = s * 1664525u + 1013904223u;
        // The shift leaves 24 bits, which a float holds exactly, and 16777216 is 2 to the 24th.
        // The fraction so runs from 0 to just under 1.
        return a + (b - a) * ((s >> 8) / 16777216.0f);
    }
};

// A lumpy, flat-shaded icosahedron: every face has its own corners.
std::shared_ptr<Mesh> rockMesh(uint32_t seed) {
    // The golden ratio: with it the twelve points below are the corners of a regular icosahedron.
    const float t = (1 + std::sqrt(5.0f)) / 2;
    Vec3 v[12] = {{-1, t, 0},  {1, t, 0},  {-1, -t, 0}, {1, -t, 0}, {0, -1, t},  {0, 1, t},
                  {0, -1, -t}, {0, 1, -t}, {t, 0, -1},  {t, 0, 1},  {-t, 0, -1}, {-t, 0, 1}};
    Lcg r{seed};
    // Each corner is brought to length 1, then to a radius between 0.4 and 0.6. This is done while
    // the faces still share corners, so they go on meeting without gaps.
    for (Vec3& p : v) p = p.normalized() * (0.5f * r.next(0.8f, 1.2f));
    const int f[20][3] = {{0, 11, 5},  {0, 5, 1},  {0, 1, 7},  {0, 7, 10}, {0, 10, 11}, {1, 5, 9}, {5, 11, 4},
                          {11, 10, 2}, {10, 7, 6}, {7, 1, 8},  {3, 9, 4},  {3, 4, 2},   {3, 2, 6}, {3, 6, 8},
                          {3, 8, 9},   {4, 9, 5},  {2, 4, 11}, {6, 2, 10}, {8, 6, 7},   {9, 8, 1}};
    auto m = std::make_shared<Mesh>();
    // Copies the corners out face by face: 20 faces of 3 give 60 positions, and each index equals
    // its position's place. With no corner shared, a normal belongs to one face.
    for (const auto& tri : f)
        for (int k : tri) {
            m->submeshes[0].push_back(static_cast<uint32_t>(m->positions.size()));
            m->positions.push_back(v[k]);
        }
    m->recalculateNormals();
    return m;
}

// mesh is an index into the five meshes main builds: rocks use 0 to 2, debris 3 and 4.
struct Placement {
    Vec3 pos;
    float scale;
    Kind kind;
    int mesh;
};

// Both sides call this and get the same list, as the generator starts afresh at 7. The rocks come
// first, and both constructors rely on it: they tell a rock by i < kRocks.
std::vector<Placement> layout() {
    std::vector<Placement> out;
    Lcg r{7};
    for (int i = 0; i < kRocks; ++i)
        out.push_back({{-1.5f + (i % 4) * 1.0f, 2.0f + (i / 4) * 0.9f, -1 + (i % 3) * 0.8f}, 0.6f, kRock, i % 3});
    for (int i = 0; i < kDebris; ++i) {
        // Four floors of 50, ten along x and five along z. Piece 137 has x 7, z 3 and y 2, so it
        // starts at (1.25, 5.5, 0.3) and uses mesh 4.
        const int x = i % 10, z = (i / 10) % 5, y = i / 50;
        out.push_back(
            {{-2.25f + x * 0.5f, 4.5f + y * 0.5f, -1.5f + z * 0.6f}, r.next(0.1f, 0.4f), kDebrisKind, 3 + i % 2});
    }
    return out;
}

// Depends on the frame number alone, so the trigger takes the same path on both sides. The height
// stays at 1.3, and the box, 0.5 high, reaches from 1.05 to 1.55, just above the table's top at 1.
Vec3 triggerAt(int frame) {
    const float a = frame * 0.05f;
    return {1.3f * std::sin(a), 1.3f, 1.5f * std::cos(a * 0.7f) - 0.5f};
}

// The first kick is at frame 30, the next at 90.
bool kickFrame(int frame) { return frame % 60 == 30; }

// The drill's shavings: a batch of kChurnBatch every kChurnEvery frames from
// the hole above the plate, pushed as the game pushes them, each taken away
// kChurnLife frames later.
constexpr int kChurnEvery = 3;
// A batch born at frame 0 goes at frame 300, before that frame's own batch is made. From then on
// 300 / 3 = 100 batches are about, 1000 balls.
constexpr int kChurnBatch = 10;
constexpr int kChurnLife = 300;
// The box's middle is half its thickness lower, at y 0.47. Along x the plate starts at 6.15, clear
// of the table, which ends at 5.
const Vec3 kPlate{7.5f, 0.5f, 0};  // its top's middle, beside the smashing table
const Vec3 kPlateSize{2.7f, 0.06f, 2.6f};
bool churnFrame(int frame) { return frame % kChurnEvery == 0; }
// A ring of radius 0.02, 0.15 above the plate. Neighbours are 0.7 radians apart, about 0.0137,
// less than a ball's width of 0.014, so they start overlapped; that pushes nothing, since their
// layer ignores itself.
Vec3 churnAt(int frame, int k) {
    const float a = 0.7f * static_cast<float>(frame + k);
    return kPlate + Vec3{0.02f * std::sin(a), 0.15f, 0.02f * std::cos(a)};
}
// The braces fix the order of the three draws as x, y, z; both sides need that to get the same
// push.
Vec3 churnPush(Lcg& r) { return {r.next(-70, 70), r.next(100, 120), r.next(-70, 70)}; }
// The upward part runs from 60 to 156, the sideways parts from -20 to 20.
Vec3 kick(Lcg& r) { return {r.next(-20, 20), 150 * 0.8f * r.next(0.5f, 1.3f), r.next(-20, 20)}; }

// All the rocks add to one counter through this pointer, which has to be set before the first
// trigger call. DirectRun marks its rocks with user index 1 for the same count.
class StayCounter final : public Behaviour {
public:
    long* stays = nullptr;
    void onTriggerStay(Collider&) override { ++*stays; }
};

// ---- through the engine -------------------------------------------------------

struct EngineRun {
    // The rocks keep the address of stays, so an EngineRun has to remain where it was built.
    World world;
    std::vector<RigidBody*> debris;
    GameObject* hammer = nullptr;
    long stays = 0;
    Lcg r{99};
    int frame = 0;

    explicit EngineRun(const std::vector<std::shared_ptr<Mesh>>& meshes) {
        gameLayers(world.physics());
        GameObject& table = world.createObject("Table");
        table.setLayer(kTableLayer);
        table.transform().setPosition({0, 0.5f, 0});
        table.addComponent<BoxCollider>().setSize({10, 1, 10});
        GameObject& plate = world.createObject("DrillTable");
        plate.transform().setPosition(kPlate - Vec3{0, kPlateSize.y / 2, 0});
        plate.addComponent<BoxCollider>().setSize(kPlateSize);
        GameObject& parent = world.createObject("RockParticlesParent");
        int i = 0;
        for (const Placement& p : layout()) {
            GameObject& g = world.createObject(i < kRocks ? "Rock" : "Debris", &parent.transform());
            g.setLayer(p.kind.layer);
            g.transform().setPosition(p.pos);
            // The scale is on the object here; DirectRun has it built into the hull instead.
            g.transform().setLocalScale({p.scale, p.scale, p.scale});
            g.addComponent<MeshCollider>().setSharedMesh(meshes[p.mesh]);
            RigidBody& b = g.addComponent<RigidBody>();
            b.setMass(p.kind.mass);
            b.drag = p.kind.drag;
            b.angularDrag = p.kind.angularDrag;
            if (i < kRocks)
                g.addComponent<StayCounter>().stays = &stays;
            else
                debris.push_back(&b);
            ++i;
        }
        hammer = &world.createObject("Hammer");
        auto& box = hammer->addComponent<BoxCollider>();
        box.setSize({0.7f, 0.5f, 0.5f});
        box.setTrigger(true);
        churnParent = &world.createObject("RingParticles");
    }
    // The trigger is moved and the forces are added before the world ticks, so that tick works
    // with them. Kicks have to be drawn before pushes, as in DirectRun::tick: at frame 30 both
    // happen, and another order would hand out the numbers differently.
    void tick() {
        hammer->transform().setPosition(triggerAt(frame));
        if (kickFrame(frame))
            for (RigidBody* b : debris) b->addForce(kick(r));
        if (churnFrame(frame)) churn();
        world.tick(kFrame);
        ++frame;
    }
    void churn() {
        // The list is in order of birth, so the oldest is in front and the loop can stop at the
        // first one still young enough. The reference is asked for its object first, as it may no
        // longer have one.
        while (!churned.empty() && churned.front().second + kChurnLife <= frame) {
            if (GameObject* g = churned.front().first.get()) world.destroy(*g);
            churned.erase(churned.begin());
        }
        for (int k = 0; k < kChurnBatch; ++k) {
            GameObject& g = world.createObject("Shaving", &churnParent->transform());
            g.setLayer(kShavingLayer);
            g.transform().setPosition(churnAt(frame, k));
            // Mass and drag keep the engine's defaults here, while DirectRun::churn writes out a
            // mass of 1 and a linear damping of 0.
            RigidBody& b = g.addComponent<RigidBody>();
            b.angularDrag = kShavingAngularDrag;
            b.rollingFriction = kShavingRollingFriction;
            g.addComponent<SphereCollider>().setRadius(kShavingRadius);
            b.addForce(churnPush(r));
            churned.emplace_back(Ref<GameObject>(g), frame);
        }
    }
    // Asks Bullet itself, through the backend, so the figure compares with DirectRun's. Rocks,
    // debris and shavings count; the static table and plate and a kinematic hammer do not.
    int awake() {
        int n = 0;
        for (int i = 0; i < world.physics().backend().world.getNumCollisionObjects(); ++i) {
            const btCollisionObject* o = world.physics().backend().world.getCollisionObjectArray()[i];
            n += !o->isStaticOrKinematicObject() && o->isActive();
        }
        return n;
    }
    GameObject* churnParent = nullptr;
    std::vector<std::pair<Ref<GameObject>, int>> churned;
};

// ---- Bullet by hand -------------------------------------------------------------

struct DirectRun {
    // One row for each layer; a cleared bit b in row a means that layers a and b pass through each
    // other.
    uint32_t layerMask[kLayers];
    std::unique_ptr<BulletWorld> bullet;
    btDiscreteDynamicsWorld* world = nullptr;
    // Every object's tag, as the engine gives its own; stable addresses.
    std::vector<std::unique_ptr<UnitTag>> tags;
    // Bullet holds plain pointers to shapes and bodies and these vectors own them. A vector that
    // grows moves the unique_ptrs, not what they point to, so the addresses Bullet has stay good.
    std::vector<std::unique_ptr<btCollisionShape>> shapes;
    std::vector<std::unique_ptr<btRigidBody>> bodies;
    std::vector<btRigidBody*> debris;
    btRigidBody* trigger = nullptr;
    std::vector<btTransform> poses;
    btTransform churnPose;
    long stays = 0;
    Lcg r{99};
    int frame = 0;
    float accumulator = 0;

    explicit DirectRun(const std::vector<std::shared_ptr<Mesh>>& meshes) {
        // Every layer meets every other until a pair is taken out. Both rows are changed to keep
        // the table symmetric: ignore(0, 8) clears bit 8 of row 0 and bit 0 of row 8.
        for (uint32_t& m : layerMask) m = 0xffffffffu;
        auto ignore = [&](int a, int b) {
            layerMask[a] &= ~(1u << b);
            layerMask[b] &= ~(1u << a);
        };
        ignore(kDebrisLayer, kDebrisLayer);
        ignore(kRockLayer, kDebrisLayer);
        ignore(kShavingLayer, kShavingLayer);
        bullet = std::make_unique<BulletWorld>(layerMask);
        world = &bullet->world;
        world->setGravity(btVector3(0, -9.81f, 0));
        // Bullet takes half sizes, so the engine's box of 10 by 1 by 10 is 5, 0.5, 5 here. A mass
        // of 0 makes the body static.
        add(0, box({5, 0.5f, 5}), btVector3(0, 0.5f, 0), 0, tag(kTableLayer));
        const Vec3 plate = kPlate - Vec3{0, kPlateSize.y / 2, 0};
        add(0, box(kPlateSize * 0.5f), btVector3(plate.x, plate.y, plate.z), 0, tag(0));
        int i = 0;
        for (const Placement& p : layout()) {
            auto hull = HullCache::buildInFull(*meshes[p.mesh], {p.scale, p.scale, p.scale});
            btRigidBody* b =
                add(p.kind.mass, hull.get(), btVector3(p.pos.x, p.pos.y, p.pos.z), 0, tag(p.kind.layer, true));
            BulletWorld::setUpBody(*b);
            BulletWorld::fitToShape(*b);
            b->setDamping(BulletWorld::damping(p.kind.drag), BulletWorld::damping(p.kind.angularDrag));
            // The mark that tick() looks for when it counts trigger stays: rocks have 1, debris 0.
            b->setUserIndex(i < kRocks ? 1 : 0);
            if (i >= kRocks) debris.push_back(b);
            // The body already points at the hull; handing over ownership leaves its address as it
            // was.
            shapes.push_back(std::move(hull));
            ++i;
        }
        UnitTag* head = tag(0);
        // The tag is marked before the body is added to the world. The body's flags let Bullet
        // find its contacts without pushing anything, and let it be placed by hand.
        head->trigger = true;
        trigger = add(0, box({0.35f, 0.25f, 0.25f}), btVector3(0, 1.3f, 0),
                      btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_NO_CONTACT_RESPONSE, head);
        // Keeps Bullet from putting the trigger to sleep.
        trigger->setActivationState(DISABLE_DEACTIVATION);
        // One slot for each body added so far, matched by index in tick(), so this has to follow
        // the last add(). Shavings are kept in their own list and have no slot.
        poses.resize(bodies.size());
        shavingTag.dynamic = true;
        shavingTag.layer = kShavingLayer;
    }
    ~DirectRun() {
        for (auto& c : churned) world->removeRigidBody(c.body.get());
    }
    UnitTag* tag(int layer, bool dynamic = false) {
        tags.push_back(std::make_unique<UnitTag>());
        tags.back()->layer = layer;
        tags.back()->dynamic = dynamic;
        return tags.back().get();
    }
    // As the engine makes a box collider's shape.
    btCollisionShape* box(Vec3 half) {
        auto shape = std::make_unique<btBoxShape>(btVector3(half.x, half.y, half.z));
        // At most 0.04, less for a thin box: the plate's smallest half size is 0.03, so its margin
        // is 0.0075, while the table's quarter of 0.5 is cut to 0.04.
        shape->setMargin(std::min(0.04f, 0.25f * std::min({half.x, half.y, half.z})));
        shapes.push_back(std::move(shape));
        return shapes.back().get();
    }
    btSphereShape ball{kShavingRadius};
    UnitTag shavingTag;
    struct Churned {
        std::unique_ptr<btRigidBody> body;
        int born;
    };
    std::vector<Churned> churned;
    // The twin of EngineRun::churn, with the same ages, places and draws. One sphere shape and one
    // tag serve all the shavings.
    void churn() {
        while (!churned.empty() && churned.front().born + kChurnLife <= frame) {
            // Erasing the entry destroys the body, so the world has to let go of it first.
            world->removeRigidBody(churned.front().body.get());
            churned.erase(churned.begin());
        }
        for (int k = 0; k < kChurnBatch; ++k) {
            btVector3 inertia;
            ball.calculateLocalInertia(1, inertia);
            auto b =
                std::make_unique<btRigidBody>(btRigidBody::btRigidBodyConstructionInfo(1, nullptr, &ball, inertia));
            const Vec3 at = churnAt(frame, k);
            b->setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(at.x, at.y, at.z)));
            b->setUserPointer(&shavingTag);
            BulletWorld::setUpBody(*b);
            BulletWorld::fitToShape(*b);
            b->setDamping(0, BulletWorld::damping(kShavingAngularDrag));
            b->setRollingFriction(kShavingRollingFriction);
            world->addRigidBody(b.get());
            const Vec3 f = churnPush(r);
            b->applyCentralForce(btVector3(f.x, f.y, f.z));
            churned.push_back({std::move(b), frame});
        }
    }
    // Makes a body, adds it to the world and keeps it; the pointer returned is owned by bodies.
    btRigidBody* add(float mass, btCollisionShape* shape, btVector3 at, int flags, UnitTag* unit) {
        btVector3 inertia(0, 0, 0);
        if (mass > 0) shape->calculateLocalInertia(mass, inertia);
        auto b = std::make_unique<btRigidBody>(btRigidBody::btRigidBodyConstructionInfo(mass, nullptr, shape, inertia));
        b->setWorldTransform(btTransform(btQuaternion::getIdentity(), at));
        b->setUserPointer(unit);
        // Bullet marks a body of mass 0 as static when it is constructed. That mark is taken off
        // for the kinematic trigger, and before the body is added, because addRigidBody treats
        // static bodies differently.
        if (flags) b->setCollisionFlags((b->getCollisionFlags() & ~btCollisionObject::CF_STATIC_OBJECT) | flags);
        world->addRigidBody(b.get());
        bodies.push_back(std::move(b));
        return bodies.back().get();
    }
    void tick() {
        const Vec3 t = triggerAt(frame);
        if (kickFrame(frame))
            for (btRigidBody* b : debris) {
                const Vec3 f = kick(r);
                b->applyCentralForce(btVector3(f.x, f.y, f.z));
                // Applying a force does not wake a sleeping body, so a settled piece would not
                // move without this.
                b->activate(true);
            }
        if (churnFrame(frame)) churn();
        accumulator += kFrame;
        int n = 0;
        // What a frame leaves over is carried to the next. The small slack keeps a rounding error
        // from putting off a step that is due, and five steps is the most one frame may take.
        while (accumulator >= kStep - 1e-6f && n < 5) {
            accumulator -= kStep;
            ++n;
            trigger->setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(t.x, t.y, t.z)));
            // With 0 substeps Bullet makes one step of the length given and keeps no time of its
            // own; the loop around it does the accounting.
            world->stepSimulation(kStep, 0, kStep);
            // Stands for the engine's writing back to the scene: the pose of each body still
            // active is read out after every step. A sleeping body has not moved, so its slot
            // still holds.
            for (size_t i = 0; i < bodies.size(); ++i)
                if (bodies[i]->isActive()) poses[i] = bodies[i]->getWorldTransform();
            // All write to the same pose, as nothing uses the result; it is the reading that is to
            // be paid for.
            for (Churned& c : churned)
                if (c.body->isActive()) churnPose = c.body->getWorldTransform();
            btDispatcher& dispatcher = *world->getDispatcher();
            for (int m = 0; m < dispatcher.getNumManifolds(); ++m) {
                const btPersistentManifold* pm = dispatcher.getManifoldByIndexInternal(m);
                if (pm->getBody0() != trigger && pm->getBody1() != trigger) continue;
                // A manifold can hold points that are still apart, so one at distance 0 or less is
                // looked for. The break makes a touching pair count once a step, however many
                // points it has.
                for (int k = 0; k < pm->getNumContacts(); ++k)
                    if (pm->getContactPoint(k).getDistance() <= 0) {
                        const btCollisionObject* other = pm->getBody0() == trigger ? pm->getBody1() : pm->getBody0();
                        if (other->getUserIndex() == 1) ++stays;
                        break;
                    }
            }
        }
        // The slack above can leave this a hair below zero.
        if (accumulator < 0) accumulator = 0;
        ++frame;
    }
    int awake() const {
        int n = 0;
        for (int i = 0; i < world->getNumCollisionObjects(); ++i) {
            const btCollisionObject* o = world->getCollisionObjectArray()[i];
            n += !o->isStaticOrKinematicObject() && o->isActive();
        }
        return n;
    }
};

// This thread's CPU time over the frames: the machine's other work left out.
template <class Run>
double timeFrames(Run& run, int frames, long& allocs) {
    // The counter is read outside the two clock readings. It covers the whole process, while the
    // clock covers this thread. The calls are added to allocs, so a caller can sum several blocks.
    const long before = static_cast<long>(heapAllocations());
    const double t0 = bench::threadCpuMs();
    for (int i = 0; i < frames; ++i) run.tick();
    const double t1 = bench::threadCpuMs();
    allocs += static_cast<long>(heapAllocations()) - before;
    return t1 - t0;
}

}  // namespace

int main(int argc, char** argv) {
    // Each round is 300 frames on each side; an argument that is no number gives 0, which is
    // raised to 1.
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 6;

    std::vector<std::shared_ptr<Mesh>> meshes;
    // Five, because layout() uses mesh indices 0 to 4. Both sides are built from the same meshes.
    for (uint32_t s = 1; s <= 5; ++s) meshes.push_back(rockMesh(s));
    EngineRun engine(meshes);
    DirectRun direct(meshes);

    // Let the heap settle: the pile lands and every pair has been met once.
    long settling = 0;
    // 240 frames take in the kicks at 30, 90, 150 and 210. Each side counts its own frames, so
    // both must be given the same number to stay in step.
    timeFrames(engine, 240, settling);
    timeFrames(direct, 240, settling);

    constexpr int kBlock = 300;
    double engineMs = 0, directMs = 0;
    long engineAllocs = 0, directAllocs = 0;
    // The sides take turns in blocks, so a change in the machine's speed falls on both rather than
    // on one.
    for (int r = 0; r < rounds; ++r) {
        engineMs += timeFrames(engine, kBlock, engineAllocs);
        directMs += timeFrames(direct, kBlock, directAllocs);
    }
    const double frames = double(rounds) * kBlock;
    int awake = 0, onTable = 0;
    // A piece is moving if it is faster than 0.01, the root of 1e-4. The table's top is at 1, so a
    // piece whose middle is below 0.9 has gone over the edge.
    for (RigidBody* b : engine.debris) {
        awake += b->velocity().lengthSquared() > 1e-4f ? 1 : 0;
        onTable += b->transform().position().y > 0.9f ? 1 : 0;
    }
    std::printf(
        "physics: %d debris hulls (through each other and the rocks), %d rocks, a moving trigger, a table; %.0f "
        "frames at 60 fps each, cpu time\n",
        kDebris, kRocks, frames);
    std::printf("  shavings: %d balls every %d frames onto a plate, each taken away after %d frames (%zu about)\n",
                kChurnBatch, kChurnEvery, kChurnLife, engine.churned.size());
    std::printf("  both sides: Bullet as the game sets it up (broadphase, bounds, pair filter, algorithms, solver)\n");
    // The sum of both sides' calls in their first 240 frames.
    std::printf("  (%ld heap calls while the pile settled)\n", settling);
    std::printf("  engine  %.3f ms/frame  (%.2f heap calls/frame, %ld trigger stays, %d bodies awake at the end)\n",
                engineMs / frames, engineAllocs / frames, engine.stays, engine.awake());
    std::printf("  bullet  %.3f ms/frame  (%.2f heap calls/frame, %ld trigger stays, %d bodies awake at the end)\n",
                directMs / frames, directAllocs / frames, direct.stays, direct.awake());
    // Both totals cover the same number of frames, so they divide directly. The goal is only
    // printed; the program returns 0 whatever the ratio.
    std::printf("  ratio   %.3fx  engine over Bullet (goal <= 1.25x); debris at the end: %d moving, %d on the table\n",
                engineMs / directMs, awake, onTable);
    return 0;
}
