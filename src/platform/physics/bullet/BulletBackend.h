#pragma once
// Bullet behind the physics interface. Only the physics sources include this.
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/math/Mat4.h"
#include "platform/math/Quat.h"
#include "platform/math/Vec3.h"
#include "platform/memory/BlockAllocator.h"
#include "platform/memory/Recycled.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/RigidBody.h"
#include "platform/physics/bullet/BulletWorld.h"
#include "platform/physics/bullet/HullCache.h"
#include "platform/physics/bullet/TriangleTrees.h"
#include "platform/scene/Ref.h"
#include "platform/scene/Transform.h"

namespace rs {

class Behaviour;

inline btVector3 toBt(Vec3 v) { return {v.x, v.y, v.z}; }
inline Vec3 fromBt(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
inline btQuaternion toBt(const Quat& q) { return {q.x, q.y, q.z, q.w}; }
inline Quat fromBt(const btQuaternion& q) { return {q.x(), q.y(), q.z(), q.w()}; }

enum class Placement : uint8_t { None, Own, InBody };
enum class OwnKind : uint8_t { Static, Kinematic, Trigger };

struct Collider::Backend : Recycled {
    const MeshCollider* mesh = nullptr;  // the collider itself, when it is one
    // Shape, built lazily; scale and hull-or-triangles are baked in.
    std::unique_ptr<btCollisionShape> shape;
    std::unique_ptr<btTriangleIndexVertexArray> meshArrays;
    std::vector<btScalar, BlockAllocator<btScalar>> vertices;
    std::vector<int, BlockAllocator<int>> indices;
    bool shapeDirty = true;
    bool builtExact = false;
    Vec3 builtScale{0, 0, 0};
    const Mesh* builtMesh = nullptr;
    uint32_t builtMeshVersion = 0;

    size_t registryIndex = 0;
    // Order of arrival in this world: trigger pairs are sorted and told by it,
    // so a round plays the same whatever ran in the process before.
    uint64_t serial = 0;
    RigidBody* body = nullptr;        // the attached body as last resolved
    RigidBody* placedBody = nullptr;  // the body it was placed with
    bool resolveNeeded = true;
    uint64_t chainKey = 0;           // the parents up to that body, when it was resolved
    uint64_t hierarchySeen = ~0ull;  // the world's hierarchy version then

    Placement placement = Placement::None;
    // Standing alone: its own collision object.
    OwnKind kind = OwnKind::Static;
    std::unique_ptr<btRigidBody> object;
    UnitTag tag;
    bool inWorld = false;
    // In a dynamic body: the pose relative to the body and the compound index.
    btTransform relPose = btTransform::getIdentity();
    // On its body's own object the pose follows only from the shape: known
    // until the shape is rebuilt or the collider placed again.
    bool ownObjectPoseKnown = false;
    int childIndex = -1;
    // The transform's placement version when its world scale matched the
    // built shape's, and when its pose (own object's or relative to its body)
    // was last placed: the same version, the same values.
    uint64_t scaleSeenAt = ~0ull;
    uint64_t poseSeenAt = ~0ull;
};

// Colliders most bodies carry; a body with more grows its list once.
constexpr size_t kUsualMembers = 4;

struct RigidBody::Backend : Recycled {
    std::unique_ptr<btRigidBody> body;
    std::unique_ptr<btCompoundShape> compound;
    btEmptyShape emptyShape;
    std::vector<Collider*, BlockAllocator<Collider*>> members;  // compound child i is members[i]
    bool membersDirty = true;
    bool wantDynamic = false;
    bool inWorld = false;
    bool live = false;  // in the backend's list of bodies synced each step
    UnitTag tag;
    size_t registryIndex = 0;

    Vec3 pendingForce;
    Vec3 velocity;         // kept while out of the world
    Vec3 angularVelocity;  // radians per second
    float appliedMass = -1;
    float appliedDrag = -1, appliedAngularDrag = -1;
    float appliedFriction = -1, appliedRollingFriction = -1;
    Vec3 appliedGravity{1e30f, 0, 0};
    // The pose as last seen after writing back; anything else was a teleport.
    Vec3 seenPosition;
    Quat seenRotation;
    uint64_t seenAt = ~0ull;  // the transform's placement version when it was seen there
    // A body at rest long enough is frozen into a static object until the game
    // or a moving body disturbs it, so a heap of pieces costs nothing.
    int calmSteps = 0;
    bool frozen = false;
    bool restsUntouched = false;  // frozen, and passed over by this step's sync
    btTransform restPose;         // where the current calm stretch began
};

// World poses during one sync pass: bodies and colliders mostly hang from a
// few parents (the pieces' and the shavings' holders), whose frames are worked
// out once a pass instead of once a child. Gives the same bits as Transform's
// own world getters; valid only while no transform changes.
class ParentFrames {
public:
    void forget() {
        for (Frame& f : frames_) f.parent = nullptr;
    }
    Vec3 position(const Transform& t) {
        const Transform* p = t.parent();
        return p ? frameOf(*p).toWorld.transformPoint(t.localPosition()) : t.localPosition();
    }
    Quat rotation(const Transform& t) {
        const Transform* p = t.parent();
        return p ? (frameOf(*p).rotation * t.localRotation()).normalized() : t.localRotation();
    }
    Vec3 lossyScale(const Transform& t) {
        const Transform* p = t.parent();
        return p ? scale(frameOf(*p).lossyScale, t.localScale()) : t.localScale();
    }

private:
    struct Frame {
        const Transform* parent = nullptr;
        Mat4 toWorld;
        Quat rotation;
        Vec3 lossyScale;
    };
    const Frame& frameOf(const Transform& parent) {
        for (const Frame& f : frames_)
            if (f.parent == &parent) return f;
        Frame& f = frames_[next_];
        next_ = (next_ + 1) % frames_.size();
        f.parent = &parent;
        f.toWorld = parent.localToWorldMatrix();
        f.rotation = parent.rotation();
        f.lossyScale = parent.lossyScale();
        return f;
    }
    std::array<Frame, 4> frames_;
    size_t next_ = 0;
};

struct TriggerPair {
    uint64_t lo, hi;  // serials of the two colliders, lo < hi
    Ref<Collider> a;  // handles: a callback may take either side away
    Ref<Collider> b;
    bool operator<(const TriggerPair& o) const { return lo < o.lo || (lo == o.lo && hi < o.hi); }
    bool operator==(const TriggerPair& o) const { return lo == o.lo && hi == o.hi; }
};

// One collider's nearest hit on a ray, before it becomes a RaycastHit.
struct RawHit {
    Collider* collider;
    float fraction;
    Vec3 normal;
    int triangle;
};

struct Physics::Backend : BulletWorld {
    explicit Backend(const uint32_t* layerMask);

    Vec3 appliedGravity{1e30f, 0, 0};

    HullCache hulls;
    TriangleTrees trees;
    std::vector<Collider*> colliders;
    std::vector<RigidBody*> bodies;
    // Beside each registry entry: its object, and whether the last full pass
    // found it parked (switched off and out of play, as the pools' pieces are).
    // A parked one whose object is still off is passed over at a glance.
    struct Slot {
        const GameObject* object;
        bool parked;
        bool passedOver() const;
    };
    std::vector<Slot> colliderSlots, bodySlots;
    bool structureDirty = true;  // something must be placed before a query
    // What the last full pass found worth syncing, in registry order: the
    // rest (the switched-off pools and stages) is passed over until something
    // is added, removed, switched on or off, moved to another parent, or a
    // parked body is pushed.
    std::vector<Collider*> liveColliders;
    std::vector<RigidBody*> liveBodies;
    bool liveListsStale = true;
    uint64_t liveActivitySeen = 0, liveHierarchySeen = 0;
    bool matrixDirty = false;
    uint32_t changedLayers = 0;  // bit per layer whose row of the matrix changed since
    uint64_t nextSerial = 1;

    std::vector<TriggerPair> pairs, previousPairs;
    std::vector<Ref<Behaviour>> receivers;

    std::vector<RawHit> rawHits;            // reused by every ray query
    std::vector<Collider*> overlapScratch;  // reused by overlapSphereCount
    btSphereShape querySphere{1};
    btCollisionObject queryObject;

    void addCollider(Collider& c);
    void removeCollider(Collider& c);
    void addBody(RigidBody& b);
    void removeBody(RigidBody& b);
    void markSubtreeForResolve(Transform& t);

    // Brings Bullet in step with the scene: placement, shapes, poses, layers.
    void sync(Vec3 gravity, uint64_t hierarchyVersion, uint64_t activityVersion);
    ParentFrames frames;  // for the sync pass under way
    void writeBack();
    // After a step: gathers the trigger pairs, freezes bodies that have rested
    // long enough and thaws those a moving body hits.
    void settle();
    void freeze(RigidBody& b);
    void thaw(RigidBody& b);
    // Thaws every frozen body on a layer the object meets whose bounds touch the
    // object's (its support moved or went); a trigger supports nothing.
    void wakeAround(const btCollisionObject& o);
    std::vector<RigidBody*> toWake;  // reused by wakeAround
    std::vector<RigidBody*> toThaw;
    void addTriggerPair(const btPersistentManifold& m);

    // Internals of sync.
    void resolveBody(Collider& c, uint64_t hierarchyVersion);
    void syncCollider(Collider& c, uint64_t hierarchyVersion);
    // false: no shape to place. placement: the transform's placement version.
    bool syncShape(Collider& c, Placement want, OwnKind kind, uint64_t placement);
    void syncOwnPose(Collider& c, uint64_t placement);
    void syncPoseInBody(Collider& c, RigidBody& body, uint64_t placement);
    void syncBody(RigidBody& b, Vec3 gravity);
    void leaveSimulation(RigidBody& b);
    void createBody(RigidBody& b);
    void syncBodyPose(RigidBody& b, Vec3 pos, Quat rot, int layer, bool moved);
    void syncBodyProperties(RigidBody& b, Vec3 gravity);
    void reenterAll();  // after the layer matrix changed
    void unplace(Collider& c);
    void placeOwn(Collider& c, OwnKind kind, RigidBody* body);
    void rebuildBody(RigidBody& b);
    void addToWorld(btRigidBody& o);
    void removeFromWorld(btRigidBody& o);
    Collider* colliderOf(const btCollisionObject* o, int childIndex) const;
};

// Shape building (Collider.cpp).
bool buildColliderShape(Collider& c, Vec3 scale, bool exact, HullCache& hulls, TriangleTrees& trees);
// Where a collider's shape sits in the world, centre offset included.
btTransform colliderPose(const Collider& c, ParentFrames& frames);

}  // namespace rs
