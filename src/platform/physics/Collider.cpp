/*
 * Ties colliders to the physics world and builds their Bullet shapes. Attaching creates the
 * backend and registers it; later changes only set dirty flags, and buildColliderShape clears the
 * collider's own flag when it builds the shape anew. World scale is worked into the shape itself,
 * so colliderPose returns rotation and position alone. Detaching undoes the registration before
 * the shape and backend go.
 */
#include "platform/physics/Collider.h"

#include <algorithm>
#include <cmath>

#include "platform/physics/bullet/BulletBackend.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/World.h"

namespace rs {

// Constructor and destructor are defined here because destroying backend_ needs the complete
// Backend type.
Collider::Collider() = default;
Collider::~Collider() = default;

void Collider::setTrigger(bool t) {
    if (trigger_ == t) return;
    trigger_ = t;
    shapeChanged();
}

// Finds the nearest body, starting with the collider's own object and going up through its
// parents; null when none has one.
RigidBody* Collider::attachedRigidbody() const {
    for (Transform* t = &transform(); t; t = t->parent())
        if (auto* b = t->gameObject().getComponent<RigidBody>()) return b;
    return nullptr;
}

// Marks both this shape and the world's structure as out of date. Does nothing while the collider
// is detached, as there is no backend to mark.
void Collider::shapeChanged() {
    if (!backend_) return;
    backend_->shapeDirty = true;
    world().physics().backend().structureDirty = true;
}

void Collider::onAttach() {
    backend_ = std::make_unique<Backend>();
    // Null for a collider of any other type.
    backend_->mesh = dynamic_cast<const MeshCollider*>(this);
    world().physics().backend().addCollider(*this);
}

// The collider is unregistered while its backend and shape still exist; only then is the shape
// handed to the hull cache and the backend dropped. A second call finds no backend and returns.
void Collider::onDetach() {
    if (!backend_) return;
    Physics::Backend& physics = world().physics().backend();
    physics.removeCollider(*this);
    physics.hulls.recycle(backend_->shape);
    backend_.reset();
}

// The shape isn't marked dirty, since switching a collider on or off doesn't alter its geometry.
void Collider::onEnabledChanged() {
    if (backend_) world().physics().backend().structureDirty = true;
}

namespace {

Vec3 absVec(Vec3 v) { return {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)}; }

}  // namespace

// The collider must be attached, as its backend is used unchecked. Returns false when there is
// nothing to build: no mesh, an empty one, unusable triangles or an unknown collider type.
bool buildColliderShape(Collider& c, Vec3 worldScale, bool exact, HullCache& hulls, TriangleTrees& trees) {
    Collider::Backend& cb = *c.backend();
    // A triangle shape reads meshArrays, which reads vertices and indices in place, so they are
    // given up in that order.
    hulls.recycle(cb.shape);
    cb.meshArrays.reset();
    cb.vertices.clear();
    cb.indices.clear();
    cb.builtScale = worldScale;
    cb.builtExact = exact;
    cb.builtMesh = nullptr;
    cb.builtMeshVersion = 0;
    // Cleared even if the build then returns false.
    cb.shapeDirty = false;
    // Boxes and spheres look the same mirrored, so they use the scale without its sign. Meshes
    // take worldScale as it is.
    const Vec3 s = absVec(worldScale);

    if (auto* box = dynamic_cast<BoxCollider*>(&c)) {
        Vec3 h = absVec(rs::scale(box->size(), s)) * 0.5f;
        // Keeps a box with a zero size or scale from having no thickness at all.
        h = {std::max(h.x, 1e-4f), std::max(h.y, 1e-4f), std::max(h.z, 1e-4f)};
        auto shape = std::make_unique<btBoxShape>(toBt(h));
        // The margin shrinks with the thinnest side: a half extent of 0.1 gives 0.025, and from
        // 0.16 up it stays at 0.04.
        shape->setMargin(std::min(0.04f, 0.25f * std::min({h.x, h.y, h.z})));
        cb.shape = std::move(shape);
    } else if (auto* sphere = dynamic_cast<SphereCollider*>(&c)) {
        // A sphere can't be stretched, so the largest axis decides: radius 0.5 under scale (1, 2,
        // -3) becomes 1.5.
        const float r = std::max(std::fabs(sphere->radius()) * std::max({s.x, s.y, s.z}), 1e-4f);
        cb.shape = std::make_unique<btSphereShape>(r);
    } else if (auto* meshCollider = dynamic_cast<MeshCollider*>(&c)) {
        const Mesh* mesh = meshCollider->sharedMesh().get();
        if (!mesh) return false;
        // Remembered even when empty, so that filling the mesh later is noticed.
        cb.builtMesh = mesh;
        cb.builtMeshVersion = mesh->version();
        if (mesh->positions.empty()) return false;
        if (exact) {
            // Joins the triangles of all submeshes into one list; one or two indices left over at
            // a submesh's end are dropped.
            for (const auto& sub : mesh->submeshes)
                for (size_t i = 0; i + 2 < sub.size(); i += 3)
                    for (int k = 0; k < 3; ++k) cb.indices.push_back(static_cast<int>(sub[i + k]));
            // Bullet would read outside the vertices on a bad index, so a single one discards the
            // whole list and no shape is built.
            for (int i : cb.indices)
                if (i < 0 || static_cast<size_t>(i) >= mesh->positions.size()) {
                    cb.indices.clear();
                    break;
                }
            if (cb.indices.empty()) return false;
            cb.vertices.reserve(mesh->positions.size() * 3);
            for (const Vec3& p : mesh->positions) {
                const Vec3 q = rs::scale(p, worldScale);
                cb.vertices.insert(cb.vertices.end(), {q.x, q.y, q.z});
            }
            btIndexedMesh part;
            part.m_numTriangles = static_cast<int>(cb.indices.size() / 3);
            // Bullet keeps these pointers and copies nothing, so indices and vertices must not
            // change or move while meshArrays is in use.
            part.m_triangleIndexBase = reinterpret_cast<const unsigned char*>(cb.indices.data());
            part.m_triangleIndexStride = 3 * sizeof(int);
            part.m_numVertices = static_cast<int>(mesh->positions.size());
            part.m_vertexBase = reinterpret_cast<const unsigned char*>(cb.vertices.data());
            part.m_vertexStride = 3 * sizeof(btScalar);
            part.m_indexType = PHY_INTEGER;
            part.m_vertexType = PHY_FLOAT;
            cb.meshArrays = std::make_unique<btTriangleIndexVertexArray>();
            cb.meshArrays->addIndexedMesh(part, PHY_INTEGER);
            // The bounds of the corners the triangles use, as the shape would
            // find them itself with six passes over every triangle.
            btVector3 min(BT_LARGE_FLOAT, BT_LARGE_FLOAT, BT_LARGE_FLOAT), max = -min;
            for (int i : cb.indices) {
                const btVector3 p(cb.vertices[3 * i], cb.vertices[3 * i + 1], cb.vertices[3 * i + 2]);
                min.setMin(p);
                max.setMax(p);
            }
            cb.meshArrays->setPremadeAabb(min, max);
            cb.shape = shapeOnTree(*cb.meshArrays,
                                   trees.treeFor(meshCollider->sharedMesh(), worldScale, *cb.meshArrays, min, max));
        } else {
            cb.shape = hulls.hullFor(meshCollider->sharedMesh(), worldScale);
        }
    } else {
        return false;
    }
    // Leads from the Bullet shape back to its collider, and must be set again for each shape
    // built.
    cb.shape->setUserPointer(&c);
    return true;
}

// The centre is scaled, then rotated, then added to the position. A centre of (1, 0, 0) under
// scale 2 and a yaw of 90 degrees moves the shape by (0, 0, -2).
btTransform colliderPose(const Collider& c, ParentFrames& frames) {
    const Transform& t = c.transform();
    const Quat r = frames.rotation(t);
    Vec3 p = frames.position(t);
    const Vec3 centre = c.shapeCentre();
    if (!(centre == Vec3{})) p += r * scale(centre, frames.lossyScale(t));
    return btTransform(toBt(r), toBt(p));
}

}  // namespace rs
