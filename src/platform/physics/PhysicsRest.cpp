#include <algorithm>
#include <cmath>

#include "platform/physics/Physics.h"
#include "platform/physics/bullet/BulletBackend.h"
#include "platform/scene/GameObject.h"

namespace rs {

namespace {
// A body that stays within kRestDrift and kRestTurn of where it was for
// kCalmSteps steps is resting, however it jitters meanwhile; a moving body
// faster than kDisturbingSpeed that touches a frozen one wakes it.
constexpr float kRestDrift = 0.004f;  // m
constexpr float kRestTurn = 0.06f;    // rad, about 3.4 degrees
constexpr float kFlyingSpeed = 0.6f;  // m/s: nothing this fast is resting
constexpr int kCalmSteps = 10;        // 0.2 s
// A ball cannot teeter on an edge: once still, it stays so.
constexpr int kCalmStepsOfABall = 5;        // 0.1 s
constexpr float kDisturbingSpeed = 2.5f;    // m/s
constexpr float kDisturbingImpulse = 2.5f;  // N s in one step: a unit mass stopped from 2.5 m/s
// Nothing of the room lies this low (its floor is above -5 m): a piece that
// dropped off the table here falls on for good out of sight, and so leaves
// the simulation where it is instead of costing a step each frame.
constexpr float kBelowTheRoom = -20.0f;  // m, world height
}  // namespace

void Physics::Backend::freeze(RigidBody& b) {
    RigidBody::Backend& B = *b.backend();
    btRigidBody& o = *B.body;
    removeFromWorld(o);
    o.setLinearVelocity(btVector3(0, 0, 0));
    o.setAngularVelocity(btVector3(0, 0, 0));
    o.setMassProps(0, btVector3(0, 0, 0));
    o.setCollisionFlags(o.getCollisionFlags() | btCollisionObject::CF_STATIC_OBJECT);
    // Frozen pieces and the table make no pairs.
    B.tag.frozen = true;
    addToWorld(o);
    o.forceActivationState(ISLAND_SLEEPING);
    B.frozen = true;
}

void Physics::Backend::thaw(RigidBody& b) {
    RigidBody::Backend& B = *b.backend();
    if (!B.frozen) return;
    btRigidBody& o = *B.body;
    const bool wasIn = B.inWorld;
    if (wasIn) removeFromWorld(o);
    o.setCollisionFlags(o.getCollisionFlags() & ~btCollisionObject::CF_STATIC_OBJECT);
    btVector3 inertia(0, 0, 0);
    if (!B.tag.empty) o.getCollisionShape()->calculateLocalInertia(B.appliedMass, inertia);
    o.setMassProps(B.appliedMass, inertia);
    o.updateInertiaTensor();
    B.tag.frozen = false;
    B.frozen = false;
    B.calmSteps = 0;
    if (wasIn) {
        addToWorld(o);
        o.setGravity(toBt(B.appliedGravity));
    }
    o.forceActivationState(ACTIVE_TAG);
    o.activate(true);
}

namespace {

// Gathers the frozen bodies, other than the moving object, whose broadphase
// bounds meet a box: those bounds hold the body's own, so this finds every body
// the exact test below can take (a body in the broadphase is in the world).
struct FrozenNear final : btBroadphaseAabbCallback {
    const btCollisionObject* self;
    std::vector<RigidBody*>& found;
    FrozenNear(const btCollisionObject* self, std::vector<RigidBody*>& found) : self(self), found(found) {}
    bool process(const btBroadphaseProxy* proxy) override {
        const auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        const UnitTag* t = tagOf(o);
        if (o != self && t && t->frozen && t->body) found.push_back(t->body);
        return true;
    }
};

// A body whose object goes in this frame's destroy pass has nothing left to fall
// from: thawing it would only put it back into the world to be taken out again.
bool goesThisPass(const RigidBody& b) {
    for (const Transform* t = &b.transform(); t; t = t->parent())
        if (t->gameObject().destroyPending()) return true;
    return false;
}

}  // namespace

void Physics::Backend::wakeAround(const btCollisionObject& obj) {
    // A trigger holds nothing up.
    const UnitTag* mover = tagOf(&obj);
    if (!obj.getCollisionShape() || (mover && mover->trigger)) return;
    btVector3 lo, hi;
    obj.getCollisionShape()->getAabb(obj.getWorldTransform(), lo, hi);
    const btVector3 pad(0.01f, 0.01f, 0.01f);
    lo -= pad;
    hi += pad;
    // Asked of the broadphase rather than of every body: a moving prop does
    // this each step, and most of the room is far from it.
    toWake.clear();
    FrozenNear near(&obj, toWake);
    broadphase.aabbTest(lo, hi, near);
    // Thawed in the order of the body list, as play has always had them.
    std::sort(toWake.begin(), toWake.end(), [](const RigidBody* a, const RigidBody* b) {
        return a->backend()->registryIndex < b->backend()->registryIndex;
    });
    // Only what could lie on it: a body whose layer passes through it rests elsewhere.
    for (RigidBody* b : toWake) {
        if (mover && !filter.layersMeet(mover->layer, b->backend()->tag.layer)) continue;
        if (goesThisPass(*b)) continue;
        btVector3 blo, bhi;
        b->backend()->body->getAabb(blo, bhi);
        if (blo.x() <= hi.x() && bhi.x() >= lo.x() && blo.y() <= hi.y() && bhi.y() >= lo.y() && blo.z() <= hi.z() &&
            bhi.z() >= lo.z())
            thaw(*b);
    }
}

void Physics::Backend::settle() {
    // One pass over the contacts, before anything changes the world (a thaw
    // re-enters a body and takes its manifolds with it): trigger pairs, and
    // the frozen bodies that a moving one hits.
    toThaw.clear();
    pairs.clear();
    const int n = dispatcher.getNumManifolds();
    for (int i = 0; i < n; ++i) {
        const btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
        const UnitTag* t0 = tagOf(m->getBody0());
        const UnitTag* t1 = tagOf(m->getBody1());
        if (!t0 || !t1) continue;
        if (t0->trigger || t1->trigger) addTriggerPair(*m);
        if (t0->trigger != t1->trigger) {
            // A body inside a trigger keeps moving in Bullet's eyes, or the trigger would stop seeing it.
            const UnitTag* other = t0->trigger ? t1 : t0;
            if (other->dynamic && other->body) other->body->backend()->calmSteps = 0;
            continue;
        }
        // A hard hit by a moving body wakes a frozen one, so heaps still give way.
        const bool f0 = t0->body && t0->body->backend()->frozen;
        const bool f1 = t1->body && t1->body->backend()->frozen;
        if (f0 == f1 || m->getNumContacts() == 0) continue;
        const btRigidBody* rb = btRigidBody::upcast(f0 ? m->getBody1() : m->getBody0());
        if (!rb || rb->isStaticOrKinematicObject()) continue;
        float impulse = 0;
        for (int k = 0; k < m->getNumContacts(); ++k) impulse += m->getContactPoint(k).getAppliedImpulse();
        if (impulse > kDisturbingImpulse || rb->getLinearVelocity().length() > kDisturbingSpeed)
            toThaw.push_back(f0 ? t0->body : t1->body);
    }
    std::sort(pairs.begin(), pairs.end());
    pairs.erase(std::unique(pairs.begin(), pairs.end()), pairs.end());
    for (RigidBody* b : toThaw) thaw(*b);

    for (RigidBody* b : liveBodies) {
        RigidBody::Backend& B = *b->backend();
        if (B.frozen || !B.inWorld || !B.body || B.tag.empty) continue;
        const btRigidBody& o = *B.body;
        const btTransform& pose = o.getWorldTransform();
        if (pose.getOrigin().y() < kBelowTheRoom) {
            freeze(*b);
            continue;
        }
        const bool still = B.calmSteps > 0 && o.getLinearVelocity().length() < kFlyingSpeed &&
                           (pose.getOrigin() - B.restPose.getOrigin()).length() < kRestDrift &&
                           pose.getRotation().angleShortestPath(B.restPose.getRotation()) < kRestTurn;
        if (!still) {
            B.restPose = pose;
            B.calmSteps = 1;
        } else if (++B.calmSteps >=
                   (o.getCollisionShape()->getShapeType() == SPHERE_SHAPE_PROXYTYPE ? kCalmStepsOfABall : kCalmSteps)) {
            freeze(*b);
        }
    }
}

}  // namespace rs
