#include <algorithm>
#include <cmath>

#include "platform/physics/Physics.h"
#include "platform/physics/bullet/BulletBackend.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/World.h"

namespace rs {

namespace {

bool samePose(const btTransform& a, const btTransform& b) {
    return a.getOrigin() == b.getOrigin() && a.getBasis() == b.getBasis();
}

// Both limits are on squares: an offset under 1e-6 and a quaternion vector part under 1e-5, which
// is a turn of about 2e-5 rad, as that part is the sine of half the angle.
bool nearIdentity(const btTransform& t) {
    return t.getOrigin().length2() < 1e-12f &&
           btVector3(t.getRotation().x(), t.getRotation().y(), t.getRotation().z()).length2() < 1e-10f;
}

// A body Bullet moves: switched on and not moved by the game.
bool simulated(const RigidBody& b) { return !b.isKinematic() && b.gameObject().activeInHierarchy(); }

// A body the step must look at: one Bullet is to move, or one still in its world.
bool inPlay(const RigidBody::Backend& B) { return B.wantDynamic || B.inWorld || B.frozen; }

// Neither the game nor a query changed anything of a frozen body that would
// wake it or that the sync applies: shapes, switches and parents coming and
// going make a full pass anyway.
bool restsUntouched(const RigidBody& b) {
    const RigidBody::Backend& B = *b.backend();
    return !B.membersDirty && B.pendingForce == Vec3{} && !b.isKinematic() && b.mass() == B.appliedMass &&
           b.gameObject().layer() == B.tag.layer && b.transform().placementVersion() == B.seenAt;
}

// The inner fabs takes q and -q as the same rotation. For a small angle a the dot product is about
// 1 - a*a/8, so 1e-7 lets through turns below roughly 0.0009 rad.
bool nearPose(const btTransform& a, const btTransform& b) {
    return (a.getOrigin() - b.getOrigin()).length2() < 1e-12f &&
           std::fabs(std::fabs(a.getRotation().dot(b.getRotation())) - 1) < 1e-7f;
}

}  // namespace

// ---- placement ---------------------------------------------------------------

void Physics::Backend::unplace(Collider& c) {
    Collider::Backend& cb = *c.backend();
    if (cb.placement == Placement::Own) {
        if (cb.object && cb.inWorld) {
            wakeAround(*cb.object);  // what rested on it must fall
            removeFromWorld(*cb.object);
        }
        cb.object.reset();
        cb.inWorld = false;
    } else if (cb.placement == Placement::InBody && cb.placedBody) {
        RigidBody::Backend& B = *cb.placedBody->backend();
        B.members.erase(std::remove(B.members.begin(), B.members.end(), &c), B.members.end());
        B.membersDirty = true;
        // Its shape may be about to go: keep the body out of reach until rebuilt.
        if (B.inWorld) {
            wakeAround(*B.body);
            removeFromWorld(*B.body);
            B.inWorld = false;
        }
    }
    cb.placement = Placement::None;
    cb.placedBody = nullptr;
    cb.childIndex = -1;
    cb.poseSeenAt = ~0ull;
    structureDirty = true;
}

void Physics::Backend::placeOwn(Collider& c, OwnKind kind, RigidBody* body) {
    Collider::Backend& cb = *c.backend();
    btRigidBody::btRigidBodyConstructionInfo info(0, nullptr, cb.shape.get());
    cb.object = std::make_unique<btRigidBody>(info);
    btRigidBody& o = *cb.object;
    if (kind != OwnKind::Static) {
        int flags =
            (o.getCollisionFlags() & ~btCollisionObject::CF_STATIC_OBJECT) | btCollisionObject::CF_KINEMATIC_OBJECT;
        if (kind == OwnKind::Trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
        o.setCollisionFlags(flags);
        o.setActivationState(DISABLE_DEACTIVATION);
    }
    cb.tag = UnitTag{};
    cb.tag.collider = &c;
    cb.tag.body = body;
    cb.tag.trigger = kind == OwnKind::Trigger;
    cb.tag.layer = c.gameObject().layer();
    o.setUserPointer(&cb.tag);
    const btTransform pose = colliderPose(c, frames);
    o.setWorldTransform(pose);
    // Bullet works out a kinematic object's speed from the gap between these two transforms. Were
    // this one left at the origin, an object placed 10 m away would seem to have crossed that
    // distance in one step.
    o.setInterpolationWorldTransform(pose);
    addToWorld(o);
    cb.inWorld = true;
    cb.placement = Placement::Own;
    cb.kind = kind;
    cb.placedBody = body;
}

void Physics::Backend::rebuildBody(RigidBody& b) {
    RigidBody::Backend& B = *b.backend();
    const bool was = B.inWorld;
    if (was) {
        removeFromWorld(*B.body);
        B.inWorld = false;
    }
    B.body->setCollisionShape(&B.emptyShape);
    B.compound.reset();
    btCollisionShape* shape = &B.emptyShape;
    if (B.members.size() == 1 && nearIdentity(B.members[0]->backend()->relPose)) {
        shape = B.members[0]->backend()->shape.get();
        B.members[0]->backend()->childIndex = 0;
    } else if (!B.members.empty()) {
        B.compound = std::make_unique<btCompoundShape>(true, static_cast<int>(B.members.size()));
        for (size_t i = 0; i < B.members.size(); ++i) {
            Collider::Backend& cb = *B.members[i]->backend();
            B.compound->addChildShape(cb.relPose, cb.shape.get());
            cb.childIndex = static_cast<int>(i);
        }
        shape = B.compound.get();
    }
    B.tag.empty = B.members.empty();
    B.body->setCollisionShape(shape);
    fitToShape(*B.body);
    B.appliedMass = -1;  // inertia follows the new shape
    B.membersDirty = false;
    if (was) {
        addToWorld(*B.body);
        B.inWorld = true;
    }
}

// ---- per-step sync -----------------------------------------------------------

// Its object still off: nothing of it can have come into play since (a push
// given to a parked body unparks it).
bool Physics::Backend::Slot::passedOver() const { return parked && !object->activeInHierarchy(); }

void Physics::Backend::sync(Vec3 gravity, uint64_t hierarchyVersion, uint64_t activityVersion) {
    if (!(gravity == appliedGravity)) {
        world.setGravity(toBt(gravity));
        appliedGravity = gravity;
    }
    frames.forget();
    if (liveListsStale || structureDirty || activityVersion != liveActivitySeen ||
        hierarchyVersion != liveHierarchySeen) {
        // Most of the scene waits switched off (the other stages, the pools):
        // one pass over everything finds what is left to sync.
        liveListsStale = false;
        liveActivitySeen = activityVersion;
        liveHierarchySeen = hierarchyVersion;
        for (size_t i = 0; i < bodies.size(); ++i) {
            if (bodySlots[i].passedOver()) continue;
            RigidBody::Backend& B = *bodies[i]->backend();
            B.wantDynamic = simulated(*bodies[i]);
            B.live = false;
            B.restsUntouched = false;
        }
        liveColliders.clear();
        for (size_t i = 0; i < colliders.size(); ++i) {
            Slot& slot = colliderSlots[i];
            if (slot.passedOver()) continue;
            Collider* c = colliders[i];
            slot.parked = c->backend()->placement == Placement::None && !slot.object->activeInHierarchy();
            if (c->backend()->placement != Placement::None || (c->enabled() && slot.object->activeInHierarchy()))
                liveColliders.push_back(c);
        }
        for (Collider* c : liveColliders) syncCollider(*c, hierarchyVersion);
        liveBodies.clear();
        for (size_t i = 0; i < bodies.size(); ++i) {
            Slot& slot = bodySlots[i];
            if (slot.passedOver()) continue;
            RigidBody::Backend& B = *bodies[i]->backend();
            if (inPlay(B)) {
                liveBodies.push_back(bodies[i]);
                B.live = true;
            } else {
                B.pendingForce = {};  // a body out of the simulation keeps no push for later
                slot.parked = !slot.object->activeInHierarchy();
            }
        }
    } else {
        // Nothing was switched on since: what was not live still is not, and
        // may still be passed over. What was live may have left the simulation;
        // syncing it once more finds that out.
        // A frozen piece that nothing touched since is passed over, with the
        // collider on its own object: a heap at rest costs a glance a piece.
        for (RigidBody* b : liveBodies) {
            RigidBody::Backend& B = *b->backend();
            B.restsUntouched = B.frozen && restsUntouched(*b);
            if (!B.restsUntouched) B.wantDynamic = simulated(*b);
        }
        for (Collider* c : liveColliders) {
            const Collider::Backend& cb = *c->backend();
            const RigidBody* body = cb.placedBody;
            if (cb.placement == Placement::InBody && body->backend()->restsUntouched &&
                &c->gameObject() == &body->gameObject())
                continue;
            syncCollider(*c, hierarchyVersion);
        }
    }
    for (RigidBody* b : liveBodies) {
        RigidBody::Backend& B = *b->backend();
        if (B.restsUntouched) continue;
        if (inPlay(B))
            syncBody(*b, gravity);
        else
            B.pendingForce = {};
    }
    if (matrixDirty) reenterAll();
    structureDirty = false;
}

namespace {

// Names the chain of parents from a transform up to (not past) stop: when it
// is the same, a collider still belongs to the same body.
uint64_t chainKey(const Transform& from, const Transform* stop) {
    // Each step mixes in a parent's address and then multiplies, so the order of the parents
    // counts as well as which they are. A collider directly under its body mixes in one address;
    // one on the body's own object mixes in none and keeps this start value.
    uint64_t key = 1469598103934665603ull;
    for (const Transform* t = &from; t && t != stop; t = t->parent()) {
        key ^= reinterpret_cast<uintptr_t>(t->parent());
        key *= 1099511628211ull;
    }
    return key;
}

}  // namespace

void Physics::Backend::resolveBody(Collider& c, uint64_t hierarchyVersion) {
    Collider::Backend& cb = *c.backend();
    // Bodies coming and going mark the colliders they concern; only a new
    // parent somewhere on the way up to the body can change it otherwise.
    if (!cb.resolveNeeded && cb.hierarchySeen == hierarchyVersion) return;
    cb.hierarchySeen = hierarchyVersion;
    const Transform* stop = cb.body ? &cb.body->transform() : nullptr;
    // A new hierarchy version may come from a change elsewhere in the scene; an equal key then
    // saves the search. The walk ends at the body found last time, so hanging that body under
    // another parent does not alter the key.
    if (!cb.resolveNeeded && chainKey(c.transform(), stop) == cb.chainKey) return;
    cb.body = c.attachedRigidbody();
    cb.chainKey = chainKey(c.transform(), cb.body ? &cb.body->transform() : nullptr);
    cb.resolveNeeded = false;
}

void Physics::Backend::syncCollider(Collider& c, uint64_t hierarchyVersion) {
    Collider::Backend& cb = *c.backend();
    resolveBody(c, hierarchyVersion);
    RigidBody* body = cb.body;
    Placement want = Placement::None;
    OwnKind kind = OwnKind::Static;
    if (c.enabled() && c.gameObject().activeInHierarchy()) {
        if (c.isTrigger()) {
            want = Placement::Own;
            kind = OwnKind::Trigger;
        } else if (body && body->backend()->wantDynamic)
            want = Placement::InBody;
        else {
            want = Placement::Own;
            kind = body ? OwnKind::Kinematic : OwnKind::Static;
        }
    }
    if (want == Placement::None) {
        if (cb.placement != Placement::None) unplace(c);
        return;
    }
    const uint64_t placement = c.transform().placementVersion();
    if (!syncShape(c, want, kind, placement)) return;

    RigidBody* placeWith = want == Placement::InBody || kind != OwnKind::Static ? body : nullptr;
    if (cb.placement != want || cb.placedBody != placeWith || (want == Placement::Own && cb.kind != kind)) {
        if (cb.placement != Placement::None) unplace(c);
        if (want == Placement::Own) {
            placeOwn(c, kind, placeWith);
        } else {
            RigidBody::Backend& B = *body->backend();
            B.members.push_back(&c);
            B.membersDirty = true;
            cb.placement = Placement::InBody;
            cb.placedBody = body;
            cb.ownObjectPoseKnown = false;
            cb.poseSeenAt = ~0ull;
        }
    }
    if (cb.placement == Placement::Own)
        syncOwnPose(c, placement);
    else
        syncPoseInBody(c, *body, placement);
}

bool Physics::Backend::syncShape(Collider& c, Placement want, OwnKind kind, uint64_t placement) {
    Collider::Backend& cb = *c.backend();
    // Rebuilt when its data, the world scale or hull-versus-triangles changed.
    const bool scaleKept = placement == cb.scaleSeenAt;
    const Vec3 scale = scaleKept ? cb.builtScale : frames.lossyScale(c.transform());
    const MeshCollider* meshCollider = cb.mesh;
    const bool exact = meshCollider && want == Placement::Own && kind != OwnKind::Trigger;
    bool rebuild = cb.shapeDirty || !(scale == cb.builtScale);
    if (!rebuild && meshCollider) {
        rebuild = exact != cb.builtExact || (cb.builtMesh && cb.builtMesh->version() != cb.builtMeshVersion);
    }
    if (rebuild) {
        if (cb.placement != Placement::None) unplace(c);
        if (!buildColliderShape(c, scale, exact, hulls, trees)) cb.shape.reset();
        cb.ownObjectPoseKnown = false;
        cb.poseSeenAt = ~0ull;
    }
    cb.scaleSeenAt = scale == cb.builtScale ? placement : ~0ull;
    return cb.shape != nullptr;
}

void Physics::Backend::syncOwnPose(Collider& c, uint64_t placement) {
    Collider::Backend& cb = *c.backend();
    btRigidBody& o = *cb.object;
    const bool poseKept = placement == cb.poseSeenAt;
    cb.poseSeenAt = placement;
    const btTransform pose = poseKept ? o.getWorldTransform() : colliderPose(c, frames);
    if (!poseKept && !samePose(pose, o.getWorldTransform())) {
        o.setWorldTransform(pose);
        wakeAround(o);
        if (cb.kind == OwnKind::Static && !o.isKinematicObject()) {
            // A static collider the game moves must wake what rests on it: Bullet
            // only does that for kinematic objects.
            removeFromWorld(o);
            o.setCollisionFlags((o.getCollisionFlags() & ~btCollisionObject::CF_STATIC_OBJECT) |
                                btCollisionObject::CF_KINEMATIC_OBJECT);
            o.forceActivationState(DISABLE_DEACTIVATION);
            o.setInterpolationWorldTransform(pose);
            addToWorld(o);
        }
    }
    const int layer = c.gameObject().layer();
    if (layer != cb.tag.layer) {
        cb.tag.layer = layer;
        wakeAround(o);
        removeFromWorld(o);
        addToWorld(o);
    }
}

void Physics::Backend::syncPoseInBody(Collider& c, RigidBody& body, uint64_t placement) {
    Collider::Backend& cb = *c.backend();
    btTransform rel;
    if (&c.gameObject() == &body.gameObject()) {
        if (cb.ownObjectPoseKnown) return;
        cb.ownObjectPoseKnown = true;
        // Only the centre offset, in the body's frame.
        rel = btTransform(btQuaternion::getIdentity(),
                          toBt(rs::scale(c.shapeCentre(), frames.lossyScale(c.transform()))));
    } else {
        if (placement == cb.poseSeenAt) return;
        cb.poseSeenAt = placement;
        const Transform& bt = body.transform();
        const btTransform bodyPose(toBt(frames.rotation(bt)), toBt(frames.position(bt)));
        rel = bodyPose.inverse() * colliderPose(c, frames);
    }
    if (!nearPose(rel, cb.relPose)) {
        cb.relPose = rel;
        RigidBody::Backend& B = *body.backend();
        if (!B.membersDirty && B.compound && cb.childIndex >= 0) {
            B.compound->updateChildTransform(cb.childIndex, rel);
            // A body at rest gets no new bounds from the step.
            if (B.inWorld) world.updateSingleAabb(B.body.get());
        } else
            B.membersDirty = true;
    }
}

void Physics::Backend::syncBody(RigidBody& b, Vec3 gravity) {
    RigidBody::Backend& B = *b.backend();
    if (!B.wantDynamic) {
        leaveSimulation(b);
        return;
    }
    if (!B.body) createBody(b);
    const Transform& t = b.transform();
    const uint64_t placement = t.placementVersion();
    // A body where the game and the last step left it (a resting one, most of
    // all) is not worked out again.
    const bool kept = B.inWorld && placement == B.seenAt;
    const Vec3 pos = kept ? B.seenPosition : frames.position(t);
    const Quat rot = kept ? B.seenRotation : frames.rotation(t);
    const int layer = b.gameObject().layer();
    const bool moved = !(pos == B.seenPosition) || rot.x != B.seenRotation.x || rot.y != B.seenRotation.y ||
                       rot.z != B.seenRotation.z || rot.w != B.seenRotation.w;
    // Anything the game does to a frozen body brings it back to life first.
    if (B.frozen &&
        (B.membersDirty || moved || layer != B.tag.layer || b.mass() != B.appliedMass || !(B.pendingForce == Vec3{})))
        thaw(b);
    if (B.membersDirty) rebuildBody(b);
    syncBodyPose(b, pos, rot, layer, moved);
    B.seenAt = placement;
    syncBodyProperties(b, gravity);
}

void Physics::Backend::leaveSimulation(RigidBody& b) {
    RigidBody::Backend& B = *b.backend();
    if (B.frozen) thaw(b);
    B.seenAt = ~0ull;
    if (B.inWorld) {
        removeFromWorld(*B.body);
        B.inWorld = false;
        if (b.isKinematic()) {
            // A kinematic body is moved by its transform: no velocity of its own.
            B.body->setLinearVelocity(btVector3(0, 0, 0));
            B.body->setAngularVelocity(btVector3(0, 0, 0));
        }
    }
    B.pendingForce = {};
}

void Physics::Backend::createBody(RigidBody& b) {
    RigidBody::Backend& B = *b.backend();
    btRigidBody::btRigidBodyConstructionInfo info(b.mass(), nullptr, &B.emptyShape);
    B.body = std::make_unique<btRigidBody>(info);
    B.body->setLinearVelocity(toBt(B.velocity));
    B.body->setAngularVelocity(toBt(B.angularVelocity));
    setUpBody(*B.body);
    B.tag.body = &b;
    B.tag.dynamic = true;
    B.body->setUserPointer(&B.tag);
}

void Physics::Backend::syncBodyPose(RigidBody& b, Vec3 pos, Quat rot, int layer, bool moved) {
    RigidBody::Backend& B = *b.backend();
    btRigidBody& o = *B.body;
    if (!B.inWorld) {
        const btTransform pose(toBt(rot), toBt(pos));
        o.setWorldTransform(pose);
        o.setInterpolationWorldTransform(pose);
        B.tag.layer = layer;
        addToWorld(o);
        o.activate(true);
        B.inWorld = true;
        B.seenPosition = pos;
        B.seenRotation = rot;
    } else if (moved) {
        // Moved by the game since the last step: carry the body along.
        const btTransform pose(toBt(rot), toBt(pos));
        // Only the pose is set, so a body carried along by the game keeps its velocity.
        o.setWorldTransform(pose);
        o.setInterpolationWorldTransform(pose);
        o.activate(true);
        B.seenPosition = pos;
        B.seenRotation = rot;
    }
    if (layer != B.tag.layer) {
        B.tag.layer = layer;
        removeFromWorld(o);
        addToWorld(o);
    }
}

void Physics::Backend::syncBodyProperties(RigidBody& b, Vec3 gravity) {
    RigidBody::Backend& B = *b.backend();
    btRigidBody& o = *B.body;
    if (b.mass() != B.appliedMass) {
        btVector3 inertia(0, 0, 0);
        if (!B.tag.empty) o.getCollisionShape()->calculateLocalInertia(b.mass(), inertia);
        o.setMassProps(b.mass(), inertia);
        o.updateInertiaTensor();
        B.appliedMass = b.mass();
        o.activate(true);
    }
    const Vec3 g = b.useGravity() ? gravity : Vec3{};
    if (!(g == B.appliedGravity)) {
        o.setGravity(toBt(g));
        B.appliedGravity = g;
    }
    if (b.drag != B.appliedDrag || b.angularDrag != B.appliedAngularDrag) {
        o.setDamping(damping(b.drag), damping(b.angularDrag));
        B.appliedDrag = b.drag;
        B.appliedAngularDrag = b.angularDrag;
    }
    if (b.friction != B.appliedFriction || b.rollingFriction != B.appliedRollingFriction) {
        o.setFriction(b.friction);
        o.setRollingFriction(b.rollingFriction);
        B.appliedFriction = b.friction;
        B.appliedRollingFriction = b.rollingFriction;
    }
    if (!(B.pendingForce == Vec3{})) {
        o.applyCentralForce(toBt(B.pendingForce));
        o.activate(true);
        B.pendingForce = {};
    }
}

void Physics::Backend::reenterAll() {
    // Only what lies on a layer whose row of the matrix changed meets anything
    // differently: a pair's fate is the same unless both its layers changed.
    auto changed = [&](int layer) { return isLayer(layer) && (changedLayers >> layer & 1u); };
    // What rested there may no longer be held up, or now lies inside something.
    for (RigidBody* b : bodies)
        if (b->backend()->frozen && changed(b->backend()->tag.layer)) thaw(*b);
    // Pairs the old matrix refused must be found again: re-enter what it concerns.
    for (Collider* c : colliders) {
        Collider::Backend& cb = *c->backend();
        if (cb.placement == Placement::Own && cb.inWorld && changed(cb.tag.layer)) {
            removeFromWorld(*cb.object);
            addToWorld(*cb.object);
        }
    }
    for (RigidBody* b : bodies) {
        RigidBody::Backend& B = *b->backend();
        if (B.inWorld && changed(B.tag.layer)) {
            removeFromWorld(*B.body);
            addToWorld(*B.body);
        }
    }
    matrixDirty = false;
    changedLayers = 0;
}

void Physics::Backend::writeBack() {
    // Pieces share a parent: its frame is worked out once, not per body.
    const Transform* frameOf = nullptr;
    Mat4 toWorld, toLocal;
    Quat parentRotation, parentRotationInverse;
    for (RigidBody* b : liveBodies) {
        RigidBody::Backend& B = *b->backend();
        if (!B.inWorld || !B.body->isActive()) continue;
        const btTransform& pose = B.body->getWorldTransform();
        Transform& t = b->transform();
        const Vec3 position = fromBt(pose.getOrigin());
        const Quat rotation = fromBt(pose.getRotation());
        if (const Transform* parent = t.parent()) {
            if (parent != frameOf) {
                frameOf = parent;
                toWorld = parent->localToWorldMatrix();
                toLocal = toWorld.inverse();
                parentRotation = parent->rotation();
                parentRotationInverse = parentRotation.inverse();
            }
            t.setLocalPosition(toLocal.transformPoint(position));
            t.setLocalRotation(parentRotationInverse * rotation);
            B.seenPosition = toWorld.transformPoint(t.localPosition());
            B.seenRotation = (parentRotation * t.localRotation()).normalized();
        } else {
            t.setLocalPosition(position);
            t.setLocalRotation(rotation);
            B.seenPosition = t.localPosition();
            B.seenRotation = t.localRotation();
        }
        B.seenAt = t.placementVersion();
        // Moving a body moves the frame of what hangs below it.
        if (t.childCount() > 0) frameOf = nullptr;
    }
}

}  // namespace rs
