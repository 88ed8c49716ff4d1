#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/math/Ray.h"
#include "platform/math/Vec3.h"
#include "platform/physics/LayerMatrix.h"
#include "platform/scene/Ref.h"

namespace rs {

class Collider;
class GameObject;
class RigidBody;
class World;

struct RaycastHit {
    Vec3 point;
    Vec3 normal;
    float distance = 0;
    Vec3 barycentric;        // within the hit triangle (mesh colliders)
    int triangleIndex = -1;  // into MeshCollider::sharedMesh()->triangles(), else -1
    Collider* collider = nullptr;
    GameObject* gameObject = nullptr;
};

// The physics world of a World: fixed steps of 0.02 s of scaled time, at
// most maxStepsPerFrame a frame so a slow device never spirals.
// After each step, every pair of a trigger and a collider it overlaps (whose
// layers may meet) calls onTriggerEnter on the pair's first step and
// onTriggerStay on every step it lasts, the first included, on the behaviours
// of both objects and of each side's body object.
class Physics {
public:
    explicit Physics(World& world);
    ~Physics();
    Physics(const Physics&) = delete;
    Physics& operator=(const Physics&) = delete;

    static constexpr float kFixedStep = 0.02f;
    int maxStepsPerFrame = 5;
    Vec3 gravity{0, -9.81f, 0};

    // Runs the fixed steps that fall into this frame's scaled time.
    void advance(float scaledDt);
    int stepsLastFrame() const { return stepsLastFrame_; }

    // Queries see enabled non-trigger colliders on active objects.
    bool raycast(const Ray& ray, float maxDistance, RaycastHit& hit);
    // Every collider on the line, nearest first.
    std::vector<RaycastHit> raycastAll(const Ray& ray, float maxDistance);
    // The same into the caller's list, reusing its memory (per-frame callers).
    void raycastAll(const Ray& ray, float maxDistance, std::vector<RaycastHit>& out);
    // Every collider (triggers included) touching the sphere, on any layer.
    std::vector<Collider*> overlapSphere(Vec3 centre, float radius);
    void overlapSphere(Vec3 centre, float radius, std::vector<Collider*>& out);
    // How many colliders overlapSphere would list, without a list.
    size_t overlapSphereCount(Vec3 centre, float radius);
    // The same, counting no further than enough: a heap's neighbours past
    // that are not looked at.
    size_t overlapSphereCount(Vec3 centre, float radius, size_t enough);
    // The same list in the physics' own memory, good until the next query
    // (for a caller that asks every frame or many times in one).
    const std::vector<Collider*>& overlapping(Vec3 centre, float radius);

    // Global layer matrix: contacts and triggers alike.
    void ignoreLayerCollision(int a, int b, bool ignore = true);
    bool layersCollide(int a, int b) const;

    struct Backend;
    Backend& backend() { return *backend_; }

private:
    void step();
    // Places what changed since the last step, so a query sees it.
    void syncForQuery();
    void overlapSphereUpTo(Vec3 centre, float radius, size_t enough, std::vector<Collider*>& out);
    void deliver(const Ref<Collider>& self, const Ref<Collider>& other, bool enter);
    World& world_;
    std::unique_ptr<Backend> backend_;
    float accumulator_ = 0;
    int stepsLastFrame_ = 0;
    uint32_t layerMask_[kLayers];
};

}  // namespace rs
