#pragma once
#include <memory>

#include "platform/math/Vec3.h"
#include "platform/scene/Component.h"

namespace rs {

// A body moved by physics (dynamic) or by its transform (kinematic). Its
// shapes are the colliders on its object and on children without a body.
class RigidBody final : public Component {
public:
    RigidBody();
    ~RigidBody() override;

    float mass() const { return mass_; }
    void setMass(float m);
    bool isKinematic() const { return kinematic_; }
    void setKinematic(bool k);
    bool useGravity() const { return gravity_; }
    void setUseGravity(bool g);
    float drag = 0;  // linear damping
    float angularDrag = 0.05f;
    float friction = 0.5f;      // sliding, against the other side's
    float rollingFriction = 0;  // slows rolling, so a ball comes to rest

    // A force applied over one fixed step (continuous force).
    void addForce(Vec3 force);
    Vec3 velocity() const;
    void setVelocity(Vec3 v);
    Vec3 angularVelocity() const;
    void setAngularVelocity(Vec3 degreesPerSecond);
    // At rest with no force waiting: a reused body keeps nothing of its last flight.
    void resetMotion();

    struct Backend;
    Backend* backend() const { return backend_.get(); }

protected:
    void onAttach() override;
    void onDetach() override;

private:
    friend class Physics;
    float mass_ = 1;
    bool kinematic_ = false;
    bool gravity_ = true;
    std::unique_ptr<Backend> backend_;
};

}  // namespace rs
