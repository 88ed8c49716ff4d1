#include "platform/physics/bullet/BulletWorld.h"

#include <cmath>

#include "platform/physics/Physics.h"

namespace rs {

bool LayerFilter::needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const {
    const UnitTag* a = tagOf(static_cast<const btCollisionObject*>(p0->m_clientObject));
    const UnitTag* b = tagOf(static_cast<const btCollisionObject*>(p1->m_clientObject));
    if (!a || !b || a->empty || b->empty) return false;
    // Static and kinematic pieces never push each other; only triggers care.
    // Frozen bodies rest like static ones: nothing to do between them.
    const bool movingA = a->dynamic && !a->frozen, movingB = b->dynamic && !b->frozen;
    if (!movingA && !movingB && !a->trigger && !b->trigger) return false;
    if (a->body && a->body == b->body) return false;
    return layersMeet(a->layer, b->layer);
}

void DynamicsWorld::saveKinematicState(btScalar timeStep) {
    for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
        btRigidBody* body = m_nonStaticRigidBodies[i];
        if (body->getActivationState() != ISLAND_SLEEPING && body->isKinematicObject())
            body->saveKinematicState(timeStep);
    }
}

namespace {
int layerOfUnit(const void* clientObject) {
    const UnitTag* tag = tagOf(static_cast<const btCollisionObject*>(clientObject));
    return tag ? tag->layer : -1;
}
}  // namespace

BulletWorld::BulletWorld(const uint32_t* layerMask) : broadphase(&pairCache, layerMask, &layerOfUnit) {
    filter.mask = layerMask;
    broadphase.getOverlappingPairCache()->setOverlapFilterCallback(&filter);
    // How much of an overlap every contact pushes out a step (Bullet's default
    // is 0.2): a piece that was passing through others when it turned solid is
    // out of them in a few steps rather than a dozen. Deeper than 4 cm the push
    // gives no speed (split impulse); shallower it does, so more makes resting
    // heaps jitter. Contacts of hull on hull, hull on box and ball on box ask for
    // more themselves (ConvexPair.cpp).
    world.getSolverInfo().m_erp2 = 0.5f;
    // Bounds are brought up to date for what can move only: a body at rest, a
    // frozen piece and the table cost nothing a step. Whatever the game moves is
    // woken (or made kinematic) by the sync, which brings its bounds along.
    world.setForceUpdateAllAabbs(false);
    dispatcher.registerCollisionCreateFunc(BOX_SHAPE_PROXYTYPE, CONVEX_HULL_SHAPE_PROXYTYPE, &hullOnBox);
    dispatcher.registerCollisionCreateFunc(CONVEX_HULL_SHAPE_PROXYTYPE, BOX_SHAPE_PROXYTYPE, &hullOnBox);
    dispatcher.registerCollisionCreateFunc(CONVEX_HULL_SHAPE_PROXYTYPE, CONVEX_HULL_SHAPE_PROXYTYPE, &convexPair);
    dispatcher.registerCollisionCreateFunc(BOX_SHAPE_PROXYTYPE, SPHERE_SHAPE_PROXYTYPE, &sphereOnBox);
    dispatcher.registerCollisionCreateFunc(SPHERE_SHAPE_PROXYTYPE, BOX_SHAPE_PROXYTYPE, &sphereOnBox);
}

BulletWorld::~BulletWorld() {
    for (int i = world.getNumCollisionObjects() - 1; i >= 0; --i)
        world.removeCollisionObject(world.getCollisionObjectArray()[i]);
}

void BulletWorld::setUpBody(btRigidBody& body) { body.setSleepingThresholds(0.2f, 0.25f); }

void BulletWorld::fitToShape(btRigidBody& body) {
    // A ball's inertia is the same about every axis: it has no gyroscopic
    // torque, and working out none costs a shaving's step a fifth.
    const int gyroscopic = BT_ENABLE_GYROSCOPIC_FORCE_IMPLICIT_BODY;
    const btCollisionShape* shape = body.getCollisionShape();
    const bool ball = shape && shape->getShapeType() == SPHERE_SHAPE_PROXYTYPE;
    body.setFlags(ball ? body.getFlags() & ~gyroscopic : body.getFlags() | gyroscopic);
}

float BulletWorld::damping(float drag) {
    // Bullet scales velocity by (1 - d)^dt; match v / (1 + drag dt) over one fixed step.
    constexpr float dt = Physics::kFixedStep;
    return drag <= 0 ? 0.0f : 1.0f - std::pow(1.0f + drag * dt, -1.0f / dt);
}

}  // namespace rs
