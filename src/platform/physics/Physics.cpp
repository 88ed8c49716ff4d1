// Placeholder until the Bullet backend lands: steps time and keeps the layer matrix.
#include "platform/physics/Physics.h"

#include "platform/physics/Collider.h"
#include "platform/physics/RigidBody.h"
#include "platform/scene/World.h"

namespace rs {

struct Physics::Backend {};
struct Collider::Backend {};
struct RigidBody::Backend {};

Physics::Physics(World& world) : world_(world), backend_(std::make_unique<Backend>()) {
    for (uint32_t& m : layerMask_) m = 0xffffffffu;
}
Physics::~Physics() = default;

void Physics::advance(float dt) {
    accumulator_ += dt;
    stepsLastFrame_ = 0;
    while (accumulator_ >= kFixedStep && stepsLastFrame_ < maxStepsPerFrame) {
        accumulator_ -= kFixedStep;
        step();
        ++stepsLastFrame_;
    }
    if (stepsLastFrame_ == maxStepsPerFrame && accumulator_ > kFixedStep) accumulator_ = 0;
}

void Physics::step() {}

bool Physics::raycast(const Ray&, float, RaycastHit&) { return false; }
std::vector<RaycastHit> Physics::raycastAll(const Ray&, float) { return {}; }
std::vector<Collider*> Physics::overlapSphere(Vec3, float) { return {}; }

void Physics::ignoreLayerCollision(int a, int b, bool ignore) {
    if (a < 0 || a > 31 || b < 0 || b > 31) return;
    if (ignore) { layerMask_[a] &= ~(1u << b); layerMask_[b] &= ~(1u << a); }
    else { layerMask_[a] |= 1u << b; layerMask_[b] |= 1u << a; }
}
bool Physics::layersCollide(int a, int b) const { return (layerMask_[a & 31] >> (b & 31)) & 1u; }

Collider::~Collider() = default;
void Collider::setTrigger(bool t) { trigger_ = t; }
RigidBody* Collider::attachedRigidbody() const {
    for (Transform* t = &transform(); t; t = t->parent())
        if (auto* b = t->gameObject().getComponent<RigidBody>()) return b;
    return nullptr;
}
void Collider::shapeChanged() {}
void Collider::onAttach() {}
void Collider::onDetach() {}
void Collider::onEnabledChanged() {}

RigidBody::~RigidBody() = default;
void RigidBody::setMass(float m) { mass_ = m; }
void RigidBody::setKinematic(bool k) { kinematic_ = k; }
void RigidBody::setUseGravity(bool g) { gravity_ = g; }
void RigidBody::addForce(Vec3) {}
Vec3 RigidBody::velocity() const { return {}; }
void RigidBody::setVelocity(Vec3) {}
Vec3 RigidBody::angularVelocity() const { return {}; }
void RigidBody::setAngularVelocity(Vec3) {}
void RigidBody::onAttach() {}
void RigidBody::onDetach() {}

}  // namespace rs
