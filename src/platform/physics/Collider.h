#pragma once
#include <memory>

#include "platform/geometry/Mesh.h"
#include "platform/math/Vec3.h"
#include "platform/scene/Component.h"

namespace rs {

class RigidBody;

// A collision shape on an object, scaled by the object's world scale. With no
// body of its own (on the object or a parent) it follows its transform.
// A trigger reports overlaps instead of colliding. Disabling it takes it out
// of contacts, triggers and queries.
class Collider : public Component {
public:
    ~Collider() override;

    bool isTrigger() const { return trigger_; }
    void setTrigger(bool t);
    // Rays pass through a collider that is no ray target (scenery that only
    // holds things up); overlap queries still find it.
    bool isRayTarget() const { return rayTarget_; }
    void setRayTarget(bool t) { rayTarget_ = t; }
    // The body this collider moves with: on its object or the nearest parent.
    RigidBody* attachedRigidbody() const;
    // Where the shape sits in the object's frame, before scaling.
    virtual Vec3 shapeCentre() const { return {}; }

    // Backend bookkeeping; not for game code.
    struct Backend;
    Backend* backend() const { return backend_.get(); }

protected:
    Collider();           // out of line: the backend is complete only there
    void shapeChanged();  // rebuild the backend shape before the next step
    void onAttach() override;
    void onDetach() override;
    void onEnabledChanged() override;

private:
    friend class Physics;
    bool trigger_ = false;
    bool rayTarget_ = true;
    std::unique_ptr<Backend> backend_;
};

class BoxCollider final : public Collider {
public:
    Vec3 shapeCentre() const override { return center_; }
    Vec3 center() const { return center_; }
    void setCenter(Vec3 c) {
        center_ = c;
        shapeChanged();
    }
    Vec3 size() const { return size_; }
    void setSize(Vec3 s) {
        size_ = s;
        shapeChanged();
    }

private:
    Vec3 center_;
    Vec3 size_{1, 1, 1};
};

class SphereCollider final : public Collider {
public:
    Vec3 shapeCentre() const override { return center_; }
    Vec3 center() const { return center_; }
    void setCenter(Vec3 c) {
        center_ = c;
        shapeChanged();
    }
    float radius() const { return radius_; }
    void setRadius(float r) {
        radius_ = r;
        shapeChanged();
    }

private:
    Vec3 center_;
    float radius_ = 0.5f;
};

// Exact triangles when static or kinematic-free; a convex hull of the
// vertices when it moves with a dynamic body.
class MeshCollider final : public Collider {
public:
    const std::shared_ptr<Mesh>& sharedMesh() const { return mesh_; }
    void setSharedMesh(std::shared_ptr<Mesh> m) {
        mesh_ = std::move(m);
        shapeChanged();
    }

private:
    std::shared_ptr<Mesh> mesh_;
};

}  // namespace rs
