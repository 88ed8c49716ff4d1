/*
 * Keeps a body's settings and motion on the component and its backend, and hands motion to Bullet
 * only while the body is in Bullet's world. The backend exists from onAttach to onDetach; outside
 * that span pushes and speeds are ignored and reads give zero. Mass and gravity are merely stored
 * here, while a kinematic change also marks the physics structure dirty.
 */
#include "platform/physics/RigidBody.h"

#include "platform/math/Math.h"
#include "platform/physics/bullet/BulletBackend.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/World.h"

namespace rs {

RigidBody::RigidBody() = default;
// Defaulted here, where Backend is a complete type, as unique_ptr needs to delete it.
RigidBody::~RigidBody() = default;

// The floor keeps mass above zero: 0, a negative or NaN fails the comparison and stores 1e-7.
void RigidBody::setMass(float m) { mass_ = m > 1e-7f ? m : 1e-7f; }

void RigidBody::setKinematic(bool k) {
    if (kinematic_ == k) return;
    kinematic_ = k;
    if (backend_) world().physics().backend().structureDirty = true;
}

void RigidBody::setUseGravity(bool g) { gravity_ = g; }

void RigidBody::addForce(Vec3 force) {
    if (!backend_) return;
    backend_->pendingForce += force;
    // A parked body drops its push at the next step, as every other sync does.
    if (!backend_->live) {
        Physics::Backend& physics = world().physics().backend();
        physics.liveListsStale = true;
        // Unmarked, or the next full pass would skip the body while its object is off.
        physics.bodySlots[backend_->registryIndex].parked = false;
    }
}

// Tests for presence in Bullet's world, unlike Backend::live, which tells of the list synced each
// step.
static bool live(const RigidBody::Backend* b) { return b && b->body && b->inWorld; }

Vec3 RigidBody::velocity() const {
    if (live(backend_.get())) return fromBt(backend_->body->getLinearVelocity());
    return backend_ ? backend_->velocity : Vec3{};
}

void RigidBody::setVelocity(Vec3 v) {
    if (!backend_) return;
    if (backend_->frozen) world().physics().backend().thaw(*this);
    backend_->velocity = v;
    if (live(backend_.get())) {
        backend_->body->setLinearVelocity(toBt(v));
        // Setting a velocity doesn't wake a sleeping Bullet body.
        backend_->body->activate(true);
    }
}

Vec3 RigidBody::angularVelocity() const {
    const Vec3 w = live(backend_.get()) ? fromBt(backend_->body->getAngularVelocity())
                                        : (backend_ ? backend_->angularVelocity : Vec3{});
    return w * kRad2Deg;
}

void RigidBody::setAngularVelocity(Vec3 degreesPerSecond) {
    if (!backend_) return;
    if (backend_->frozen) world().physics().backend().thaw(*this);
    // Degrees outside, radians within: 180 is stored as about 3.14.
    backend_->angularVelocity = degreesPerSecond * kDeg2Rad;
    if (live(backend_.get())) {
        backend_->body->setAngularVelocity(toBt(backend_->angularVelocity));
        backend_->body->activate(true);
    }
}

void RigidBody::resetMotion() {
    if (!backend_) return;
    Backend& B = *backend_;
    if (B.frozen) world().physics().backend().thaw(*this);
    B.pendingForce = {};
    B.velocity = {};
    B.angularVelocity = {};
    B.calmSteps = 0;
    B.restPose = btTransform::getIdentity();
    // Bullet's body keeps its motion while out of the world: cleared as a new one has none.
    if (btRigidBody* o = B.body.get()) {
        o->setLinearVelocity(btVector3(0, 0, 0));
        o->setAngularVelocity(btVector3(0, 0, 0));
        o->setInterpolationLinearVelocity(btVector3(0, 0, 0));
        o->setInterpolationAngularVelocity(btVector3(0, 0, 0));
        o->clearForces();
        o->setHitFraction(1);
        // Forced, since setActivationState leaves a body with deactivation or simulation disabled
        // as it is.
        o->forceActivationState(ACTIVE_TAG);
        o->setDeactivationTime(0);
    }
}

void RigidBody::onAttach() {
    backend_ = std::make_unique<Backend>();
    world().physics().backend().addBody(*this);
}

void RigidBody::onDetach() {
    if (!backend_) return;
    // Unregistered while the backend still exists.
    world().physics().backend().removeBody(*this);
    backend_.reset();
}

}  // namespace rs
