#pragma once
// Bullet as the game runs it. Only the physics sources and the physics bench include this.
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cstdint>

#include "platform/physics/LayerMatrix.h"
#include "platform/physics/bullet/ConvexPair.h"
#include "platform/physics/bullet/CrowdBroadphase.h"
#include "platform/physics/bullet/HullOnBox.h"
#include "platform/physics/bullet/PairCache.h"
#include "platform/physics/bullet/SphereOnBox.h"

namespace rs {

class Collider;
class RigidBody;

// What each of our collision objects stands for; its user pointer.
struct UnitTag {
    Collider* collider = nullptr;  // a collider standing alone (static, kinematic or trigger)
    RigidBody* body = nullptr;     // the body it moves with, if any
    bool trigger = false;
    bool dynamic = false;  // a dynamic body's compound of colliders
    bool empty = false;    // a dynamic body without colliders
    bool frozen = false;   // a dynamic body resting as a static object for now
    int layer = 0;
};

inline const UnitTag* tagOf(const btCollisionObject* o) {
    return o ? static_cast<const UnitTag*>(o->getUserPointer()) : nullptr;
}

// Filters broadphase pairs: layer matrix, same body, and pairs that cannot matter.
struct LayerFilter final : btOverlapFilterCallback {
    const uint32_t* mask = nullptr;
    bool layersMeet(int a, int b) const { return rs::layersMeet(mask, a, b); }
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override;
};

// Bullet's world but for one pass: the kinematic bodies' poses are saved from
// the bodies that can move, not from every object (a thousand resting pieces).
// The engine sets a body's kind only while it is out of the world, so those
// lists agree.
class DynamicsWorld final : public btDiscreteDynamicsWorld {
public:
    using btDiscreteDynamicsWorld::btDiscreteDynamicsWorld;
    void saveKinematicState(btScalar timeStep) override;
};

// The game's Bullet world: its pools, its own contact algorithms (hull on box,
// ball on box, hull on hull), a broadphase that keeps each self-passing layer
// in a tree of its own, pairs filtered by layer, its solver settings, and bounds
// brought up to date for what can move only. Every object's user pointer is a
// UnitTag. The physics bench runs raw Bullet through this too, so that its
// figures set the engine beside Bullet as the engine has it.
struct BulletWorld {
    explicit BulletWorld(const uint32_t* layerMask);
    ~BulletWorld();
    BulletWorld(const BulletWorld&) = delete;
    BulletWorld& operator=(const BulletWorld&) = delete;

    // Pools for the game's busiest frames: smashing peaks at about 1,800
    // overlapping pairs, each with a manifold and an algorithm; twice that
    // keeps Bullet off the heap.
    static btDefaultCollisionConstructionInfo poolSizes() {
        btDefaultCollisionConstructionInfo info;
        info.m_defaultMaxPersistentManifoldPoolSize = 4096;
        info.m_defaultMaxCollisionAlgorithmPoolSize = 4096;
        info.m_customCollisionAlgorithmMaxElementSize =
            std::max(sizeof(HullOnBoxAlgorithm), sizeof(ConvexPairAlgorithm));
        return info;
    }
    btDefaultCollisionConfiguration config{poolSizes()};
    btGjkEpaPenetrationDepthSolver depthSolver;
    HullOnBoxAlgorithm::CreateFunc hullOnBox{&depthSolver};
    SphereOnBoxAlgorithm::CreateFunc sphereOnBox{&depthSolver};
    ConvexPairAlgorithm::CreateFunc convexPair{&depthSolver};
    btCollisionDispatcher dispatcher{&config};
    PairCache pairCache;
    CrowdBroadphase broadphase;  // given the layer matrix by the constructor
    btSequentialImpulseConstraintSolver solver;
    DynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
    LayerFilter filter;

    // A dynamic body as the game makes one: when it may sleep.
    static void setUpBody(btRigidBody& body);
    // Its shape given: a ball has no gyroscopic torque to work out.
    static void fitToShape(btRigidBody& body);
    // Bullet's damping for a drag of the game's (v / (1 + drag dt) a fixed step).
    static float damping(float drag);
};

}  // namespace rs
