#include "platform/physics/Physics.h"

#include <algorithm>
#include <cmath>

#include "platform/physics/BulletBackend.h"
#include "platform/scene/Behaviour.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/World.h"

namespace rs {

namespace {

const UnitTag* tagOf(const btCollisionObject* o) { return o ? static_cast<const UnitTag*>(o->getUserPointer()) : nullptr; }

// Ray hits come back as a fraction of the ray's length: a ray far longer than
// the scene would lose the precision of its hit points.
float usefulRayLength(btBroadphaseInterface& broadphase, Vec3 origin, float maxDistance) {
    btVector3 mn, mx;
    broadphase.getBroadphaseAabb(mn, mx);
    float far = 0;
    for (int i = 0; i < 8; ++i) {
        const Vec3 corner{(i & 1) ? mx.x() : mn.x(), (i & 2) ? mx.y() : mn.y(), (i & 4) ? mx.z() : mn.z()};
        far = std::max(far, (corner - origin).length());
    }
    return std::min({maxDistance, far + 1, 1e6f});
}

// The triangle at an index of Mesh::triangles(), without building that list.
bool triangleAt(const Mesh& mesh, int tri, uint32_t out[3]) {
    if (tri < 0) return false;
    size_t t = static_cast<size_t>(tri);
    for (const auto& sub : mesh.submeshes) {
        const size_t n = sub.size() / 3;
        if (t < n) {
            for (int k = 0; k < 3; ++k) out[k] = sub[t * 3 + k];
            return out[0] < mesh.positions.size() && out[1] < mesh.positions.size() && out[2] < mesh.positions.size();
        }
        t -= n;
    }
    return false;
}

Vec3 barycentricOf(Vec3 p, Vec3 a, Vec3 b, Vec3 c) {
    const Vec3 v0 = b - a, v1 = c - a, v2 = p - a;
    const float d00 = dot(v0, v0), d01 = dot(v0, v1), d11 = dot(v1, v1);
    const float d20 = dot(v2, v0), d21 = dot(v2, v1);
    const float denom = d00 * d11 - d01 * d01;
    if (std::fabs(denom) < 1e-20f) return {1, 0, 0};
    const float v = (d11 * d20 - d01 * d21) / denom;
    const float w = (d00 * d21 - d01 * d20) / denom;
    return {1 - v - w, v, w};
}

// Nearest triangle of the mesh on a ray in mesh space (a hull hides the triangles).
int nearestTriangle(const Mesh& mesh, Vec3 o, Vec3 d, Vec3& bary) {
    int best = -1, index = 0;
    float bestT = 1e30f;
    for (const auto& sub : mesh.submeshes)
        for (size_t i = 0; i + 2 < sub.size(); i += 3, ++index) {
            if (sub[i] >= mesh.positions.size() || sub[i + 1] >= mesh.positions.size() ||
                sub[i + 2] >= mesh.positions.size())
                continue;
            const Vec3 a = mesh.positions[sub[i]], b = mesh.positions[sub[i + 1]], c = mesh.positions[sub[i + 2]];
            const Vec3 e1 = b - a, e2 = c - a;
            const Vec3 p = cross(d, e2);
            const float det = dot(e1, p);
            if (std::fabs(det) < 1e-12f) continue;
            const float inv = 1 / det;
            const Vec3 s = o - a;
            const float u = dot(s, p) * inv;
            if (u < 0 || u > 1) continue;
            const Vec3 q = cross(s, e1);
            const float v = dot(d, q) * inv;
            if (v < 0 || u + v > 1) continue;
            const float t = dot(e2, q) * inv;
            if (t < 0 || t >= bestT) continue;
            bestT = t;
            best = index;
            bary = {1 - u - v, u, v};
        }
    return best;
}

bool samePose(const btTransform& a, const btTransform& b) {
    return a.getOrigin() == b.getOrigin() && a.getBasis() == b.getBasis();
}

bool nearIdentity(const btTransform& t) {
    return t.getOrigin().length2() < 1e-12f && btVector3(t.getRotation().x(), t.getRotation().y(), t.getRotation().z()).length2() < 1e-10f;
}

bool nearPose(const btTransform& a, const btTransform& b) {
    return (a.getOrigin() - b.getOrigin()).length2() < 1e-12f &&
           std::fabs(std::fabs(a.getRotation().dot(b.getRotation())) - 1) < 1e-7f;
}

}  // namespace

// ---- filter ------------------------------------------------------------------

bool LayerFilter::needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const {
    const UnitTag* a = tagOf(static_cast<const btCollisionObject*>(p0->m_clientObject));
    const UnitTag* b = tagOf(static_cast<const btCollisionObject*>(p1->m_clientObject));
    if (!a || !b || a->empty || b->empty) return false;
    // Static and kinematic pieces never push each other; only triggers care.
    // Frozen bodies rest like static ones: nothing to do between them.
    const bool movingA = a->dynamic && !a->frozen, movingB = b->dynamic && !b->frozen;
    if (!movingA && !movingB && !a->trigger && !b->trigger) return false;
    if (a->body && a->body == b->body) return false;
    return (mask[a->layer] >> b->layer) & 1u;
}

// ---- backend bookkeeping -----------------------------------------------------

Physics::Backend::Backend(const uint32_t* layerMask) {
    filter.mask = layerMask;
    broadphase.getOverlappingPairCache()->setOverlapFilterCallback(&filter);
    queryObject.setCollisionShape(&querySphere);
}

Physics::Backend::~Backend() {
    for (int i = world.getNumCollisionObjects() - 1; i >= 0; --i)
        world.removeCollisionObject(world.getCollisionObjectArray()[i]);
}

void Physics::Backend::addToWorld(btRigidBody& o) {
    // Adding a dynamic body resets its gravity to the world's.
    const btVector3 g = o.getGravity();
    world.addRigidBody(&o);
    if (!o.isStaticOrKinematicObject()) o.setGravity(g);
}

void Physics::Backend::removeFromWorld(btRigidBody& o) { world.removeRigidBody(&o); }

void Physics::Backend::addCollider(Collider& c) {
    c.backend()->registryIndex = colliders.size();
    c.backend()->serial = nextSerial++;
    colliders.push_back(&c);
    structureDirty = true;
}

void Physics::Backend::removeCollider(Collider& c) {
    unplace(c);
    const size_t i = c.backend()->registryIndex;
    colliders[i] = colliders.back();
    colliders[i]->backend()->registryIndex = i;
    colliders.pop_back();
}

void Physics::Backend::addBody(RigidBody& b) {
    b.backend()->registryIndex = bodies.size();
    bodies.push_back(&b);
    topologyDirty = structureDirty = true;
}

void Physics::Backend::removeBody(RigidBody& b) {
    RigidBody::Backend& B = *b.backend();
    for (Collider* c : colliders) {
        Collider::Backend& cb = *c->backend();
        if (cb.placedBody == &b) unplace(*c);
        if (cb.body == &b) { cb.body = nullptr; cb.resolveNeeded = true; }
    }
    B.members.clear();
    if (B.body && B.inWorld) {
        wakeAround(*B.body);
        removeFromWorld(*B.body);
    }
    B.inWorld = false;
    const size_t i = B.registryIndex;
    bodies[i] = bodies.back();
    bodies[i]->backend()->registryIndex = i;
    bodies.pop_back();
    topologyDirty = structureDirty = true;
}

void Physics::Backend::unplace(Collider& c) {
    Collider::Backend& cb = *c.backend();
    if (cb.placement == Placement::Own) {
        if (cb.object && cb.inWorld) {
            if (cb.kind != OwnKind::Trigger) wakeAround(*cb.object);  // what rested on it must fall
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
    structureDirty = true;
}

void Physics::Backend::placeOwn(Collider& c, OwnKind kind, RigidBody* body) {
    Collider::Backend& cb = *c.backend();
    btRigidBody::btRigidBodyConstructionInfo info(0, nullptr, cb.shape.get());
    cb.object = std::make_unique<btRigidBody>(info);
    btRigidBody& o = *cb.object;
    if (kind != OwnKind::Static) {
        int flags = (o.getCollisionFlags() & ~btCollisionObject::CF_STATIC_OBJECT) | btCollisionObject::CF_KINEMATIC_OBJECT;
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
    const btTransform pose = colliderPose(c);
    o.setWorldTransform(pose);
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
    if (was) { removeFromWorld(*B.body); B.inWorld = false; }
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
    B.appliedMass = -1;  // inertia follows the new shape
    B.membersDirty = false;
    if (was) { addToWorld(*B.body); B.inWorld = true; }
}

Collider* Physics::Backend::colliderOf(const btCollisionObject* o, int childIndex) const {
    const UnitTag* t = tagOf(o);
    if (!t) return nullptr;
    if (t->collider) return t->collider;
    if (!t->dynamic || !t->body) return nullptr;
    const RigidBody::Backend& B = *t->body->backend();
    if (B.compound) {
        if (childIndex >= 0 && static_cast<size_t>(childIndex) < B.members.size()) return B.members[childIndex];
        return nullptr;
    }
    return B.members.empty() ? nullptr : B.members[0];
}

// ---- per-step sync -----------------------------------------------------------

void Physics::Backend::sync(Vec3 gravity) {
    if (!(gravity == appliedGravity)) {
        world.setGravity(toBt(gravity));
        appliedGravity = gravity;
    }
    for (RigidBody* b : bodies)
        b->backend()->wantDynamic = !b->isKinematic() && b->gameObject().activeInHierarchy();

    for (size_t i = 0; i < colliders.size(); ++i) {
        Collider& c = *colliders[i];
        Collider::Backend& cb = *c.backend();
        // A body on the collider's own object is the common case and cannot move away.
        if (topologyDirty || cb.resolveNeeded || !cb.body || &cb.body->gameObject() != &c.gameObject()) {
            cb.body = c.attachedRigidbody();
            cb.resolveNeeded = false;
        }
        RigidBody* body = cb.body;
        Placement want = Placement::None;
        OwnKind kind = OwnKind::Static;
        if (c.enabled() && c.gameObject().activeInHierarchy()) {
            if (c.isTrigger()) { want = Placement::Own; kind = OwnKind::Trigger; }
            else if (body && body->backend()->wantDynamic) want = Placement::InBody;
            else { want = Placement::Own; kind = body ? OwnKind::Kinematic : OwnKind::Static; }
        }
        if (want == Placement::None) {
            if (cb.placement != Placement::None) unplace(c);
            continue;
        }

        // Shape: rebuilt when its data, the world scale or hull-versus-triangles changed.
        const Vec3 scale = c.transform().lossyScale();
        const auto* meshCollider = dynamic_cast<const MeshCollider*>(&c);
        const bool exact = meshCollider && want == Placement::Own && kind != OwnKind::Trigger;
        bool rebuild = cb.shapeDirty || !(scale == cb.builtScale);
        if (!rebuild && meshCollider) {
            rebuild = exact != cb.builtExact ||
                      (cb.builtMesh && cb.builtMesh->version() != cb.builtMeshVersion);
        }
        if (rebuild) {
            if (cb.placement != Placement::None) unplace(c);
            if (!buildColliderShape(c, scale, exact)) cb.shape.reset();
        }
        if (!cb.shape) continue;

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
            }
        }

        if (cb.placement == Placement::Own) {
            btRigidBody& o = *cb.object;
            const btTransform pose = colliderPose(c);
            if (!samePose(pose, o.getWorldTransform())) {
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
        } else {
            btTransform rel;
            if (&c.gameObject() == &body->gameObject()) {
                // Only the centre offset, in the body's frame.
                const Transform& t = c.transform();
                Vec3 centre;
                if (auto* box = dynamic_cast<const BoxCollider*>(&c)) centre = box->center();
                else if (auto* sphere = dynamic_cast<const SphereCollider*>(&c)) centre = sphere->center();
                rel = btTransform(btQuaternion::getIdentity(), toBt(rs::scale(centre, t.lossyScale())));
            } else {
                const Transform& bt = body->transform();
                const btTransform bodyPose(toBt(bt.rotation()), toBt(bt.position()));
                rel = bodyPose.inverse() * colliderPose(c);
            }
            if (!nearPose(rel, cb.relPose)) {
                cb.relPose = rel;
                RigidBody::Backend& B = *body->backend();
                if (!B.membersDirty && B.compound && cb.childIndex >= 0) B.compound->updateChildTransform(cb.childIndex, rel);
                else B.membersDirty = true;
            }
        }
    }

    for (RigidBody* b : bodies) {
        RigidBody::Backend& B = *b->backend();
        if (!B.wantDynamic) {
            if (B.frozen) thaw(*b);
            if (B.inWorld) {
                removeFromWorld(*B.body);
                B.inWorld = false;
                if (b->isKinematic()) {
                    // A kinematic body is moved by its transform: no velocity of its own.
                    B.body->setLinearVelocity(btVector3(0, 0, 0));
                    B.body->setAngularVelocity(btVector3(0, 0, 0));
                }
            }
            B.pendingForce = {};
            continue;
        }
        if (!B.body) {
            btRigidBody::btRigidBodyConstructionInfo info(b->mass(), nullptr, &B.emptyShape);
            B.body = std::make_unique<btRigidBody>(info);
            B.body->setLinearVelocity(toBt(B.velocity));
            B.body->setAngularVelocity(toBt(B.angularVelocity));
            B.body->setSleepingThresholds(0.2f, 0.25f);
            B.tag.body = b;
            B.tag.dynamic = true;
            B.body->setUserPointer(&B.tag);
        }
        btRigidBody& o = *B.body;
        const Transform& t = b->transform();
        const Vec3 pos = t.position();
        const Quat rot = t.rotation();
        const int layer = b->gameObject().layer();
        if (B.frozen) {
            // Anything the game does to a frozen body brings it back to life first.
            const bool moved = !(pos == B.seenPosition) || rot.x != B.seenRotation.x || rot.y != B.seenRotation.y ||
                               rot.z != B.seenRotation.z || rot.w != B.seenRotation.w;
            if (B.membersDirty || moved || layer != B.tag.layer || b->mass() != B.appliedMass ||
                !(B.pendingForce == Vec3{}))
                thaw(*b);
        }
        if (B.membersDirty) rebuildBody(*b);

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
        } else if (!(pos == B.seenPosition) || rot.x != B.seenRotation.x || rot.y != B.seenRotation.y ||
                   rot.z != B.seenRotation.z || rot.w != B.seenRotation.w) {
            // Moved by the game since the last step: carry the body along.
            const btTransform pose(toBt(rot), toBt(pos));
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
        if (b->mass() != B.appliedMass) {
            btVector3 inertia(0, 0, 0);
            if (!B.tag.empty) o.getCollisionShape()->calculateLocalInertia(b->mass(), inertia);
            o.setMassProps(b->mass(), inertia);
            o.updateInertiaTensor();
            B.appliedMass = b->mass();
            o.activate(true);
        }
        const Vec3 g = b->useGravity() ? gravity : Vec3{};
        if (!(g == B.appliedGravity)) {
            o.setGravity(toBt(g));
            B.appliedGravity = g;
        }
        if (b->drag != B.appliedDrag || b->angularDrag != B.appliedAngularDrag) {
            // Bullet scales velocity by (1 - d)^dt; match v / (1 + drag dt) over one fixed step.
            auto bulletDamping = [](float drag) {
                return drag <= 0 ? 0.0f : 1.0f - std::pow(1.0f + drag * kFixedStep, -1.0f / kFixedStep);
            };
            o.setDamping(bulletDamping(b->drag), bulletDamping(b->angularDrag));
            B.appliedDrag = b->drag;
            B.appliedAngularDrag = b->angularDrag;
        }
        if (!(B.pendingForce == Vec3{})) {
            o.applyCentralForce(toBt(B.pendingForce));
            o.activate(true);
            B.pendingForce = {};
        }
    }

    if (matrixDirty) {
        // What rested may no longer be held up.
        for (RigidBody* b : bodies)
            if (b->backend()->frozen) thaw(*b);
        // Pairs the old matrix refused must be found again: re-enter everything.
        for (Collider* c : colliders) {
            Collider::Backend& cb = *c->backend();
            if (cb.placement == Placement::Own && cb.inWorld) { removeFromWorld(*cb.object); addToWorld(*cb.object); }
        }
        for (RigidBody* b : bodies) {
            RigidBody::Backend& B = *b->backend();
            if (B.inWorld) { removeFromWorld(*B.body); addToWorld(*B.body); }
        }
        matrixDirty = false;
    }
    topologyDirty = false;
    structureDirty = false;
}

void Physics::Backend::writeBack() {
    for (RigidBody* b : bodies) {
        RigidBody::Backend& B = *b->backend();
        if (!B.inWorld || !B.body->isActive()) continue;
        const btTransform& pose = B.body->getWorldTransform();
        Transform& t = b->transform();
        t.setPosition(fromBt(pose.getOrigin()));
        t.setRotation(fromBt(pose.getRotation()));
        B.seenPosition = t.position();
        B.seenRotation = t.rotation();
    }
}

namespace {
// A body that stays within kRestDrift and kRestTurn of where it was for
// kCalmSteps steps is resting, however it jitters meanwhile; a moving body
// faster than kDisturbingSpeed that touches a frozen one wakes it.
constexpr float kRestDrift = 0.004f;     // m
constexpr float kRestTurn = 0.06f;       // rad, about 3.4 degrees
constexpr float kFlyingSpeed = 0.6f;     // m/s: nothing this fast is resting
constexpr int kCalmSteps = 10;           // 0.2 s
constexpr float kDisturbingSpeed = 2.5f; // m/s
constexpr float kDisturbingImpulse = 2.5f; // N s in one step: a unit mass stopped from 2.5 m/s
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

void Physics::Backend::wakeAround(const btCollisionObject& obj) {
    if (!obj.getCollisionShape()) return;
    btVector3 lo, hi;
    obj.getCollisionShape()->getAabb(obj.getWorldTransform(), lo, hi);
    const btVector3 pad(0.01f, 0.01f, 0.01f);
    lo -= pad;
    hi += pad;
    for (RigidBody* b : bodies) {
        RigidBody::Backend& B = *b->backend();
        if (!B.frozen || !B.inWorld || B.body.get() == &obj) continue;
        btVector3 blo, bhi;
        B.body->getAabb(blo, bhi);
        if (blo.x() <= hi.x() && bhi.x() >= lo.x() && blo.y() <= hi.y() && bhi.y() >= lo.y() && blo.z() <= hi.z() &&
            bhi.z() >= lo.z())
            thaw(*b);
    }
}

void Physics::Backend::settle() {
    // One pass over the contacts, before anything changes the world (a thaw
    // re-enters a body and takes its manifolds with it).
    toThaw.clear();
    const int n = dispatcher.getNumManifolds();
    for (int i = 0; i < n; ++i) {
        const btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
        const UnitTag* t0 = tagOf(m->getBody0());
        const UnitTag* t1 = tagOf(m->getBody1());
        if (!t0 || !t1) continue;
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
    for (RigidBody* b : toThaw) thaw(*b);

    for (RigidBody* b : bodies) {
        RigidBody::Backend& B = *b->backend();
        if (B.frozen || !B.inWorld || !B.body || B.tag.empty) continue;
        const btRigidBody& o = *B.body;
        const btTransform& pose = o.getWorldTransform();
        const bool still = B.calmSteps > 0 && o.getLinearVelocity().length() < kFlyingSpeed &&
                           (pose.getOrigin() - B.restPose.getOrigin()).length() < kRestDrift &&
                           pose.getRotation().angleShortestPath(B.restPose.getRotation()) < kRestTurn;
        if (!still) {
            B.restPose = pose;
            B.calmSteps = 1;
        } else if (++B.calmSteps >= kCalmSteps) {
            freeze(*b);
        }
    }
}

void Physics::Backend::collectTriggerPairs() {
    pairs.clear();
    const int n = dispatcher.getNumManifolds();
    for (int i = 0; i < n; ++i) {
        const btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
        const UnitTag* t0 = tagOf(m->getBody0());
        const UnitTag* t1 = tagOf(m->getBody1());
        if (!t0 || !t1 || (!t0->trigger && !t1->trigger)) continue;
        const btManifoldPoint* touching = nullptr;
        for (int k = 0; k < m->getNumContacts(); ++k)
            if (m->getContactPoint(k).getDistance() <= 0) { touching = &m->getContactPoint(k); break; }
        if (!touching) continue;
        Collider* a = colliderOf(m->getBody0(), touching->m_index0);
        Collider* b = colliderOf(m->getBody1(), touching->m_index1);
        if (!a || !b || a == b) continue;
        uint64_t ka = a->backend()->serial, kb = b->backend()->serial;
        if (kb < ka) { std::swap(ka, kb); std::swap(a, b); }
        pairs.push_back({ka, kb, Ref<Collider>(a), Ref<Collider>(b)});
    }
    std::sort(pairs.begin(), pairs.end());
    pairs.erase(std::unique(pairs.begin(), pairs.end()), pairs.end());
}

// ---- Physics -----------------------------------------------------------------

Physics::Physics(World& world) : world_(world) {
    for (uint32_t& m : layerMask_) m = 0xffffffffu;
    backend_ = std::make_unique<Backend>(layerMask_);
}

Physics::~Physics() = default;

void Physics::advance(float dt) {
    // A broken frame time must not stall physics for good.
    if (!(dt > 0) || !std::isfinite(dt)) dt = 0;
    accumulator_ += dt;
    stepsLastFrame_ = 0;
    // A hair of slack so that frames of exactly 0.02 s step once each.
    while (accumulator_ >= kFixedStep - 1e-6f && stepsLastFrame_ < maxStepsPerFrame) {
        accumulator_ -= kFixedStep;
        step();
        ++stepsLastFrame_;
    }
    if (accumulator_ < 0) accumulator_ = 0;
    // A slow device drops the time it cannot catch up instead of spiralling.
    if (accumulator_ >= kFixedStep) accumulator_ = std::fmod(accumulator_, kFixedStep);
}

void Physics::deliver(const Ref<Collider>& self, const Ref<Collider>& other, bool enter) {
    Collider* s = self.get();
    if (!s || !other.get()) return;
    Backend& be = *backend_;
    be.receivers.clear();
    auto gather = [&](GameObject& g) {
        for (const auto& comp : g.components())
            if (auto* b = dynamic_cast<Behaviour*>(comp.get())) be.receivers.emplace_back(b);
    };
    gather(s->gameObject());
    RigidBody* body = s->backend() ? s->backend()->body : nullptr;
    if (body && &body->gameObject() != &s->gameObject()) gather(body->gameObject());
    for (size_t i = 0; i < be.receivers.size(); ++i) {
        Behaviour* b = be.receivers[i].get();
        Collider* o = other.get();
        if (!b || !o || !self.get()) continue;
        if (!b->enabled() || !b->gameObject().activeInHierarchy()) continue;
        if (enter) b->onTriggerEnter(*o);
        else b->onTriggerStay(*o);
    }
}

void Physics::step() {
    Backend& be = *backend_;
    be.sync(gravity);
    be.world.stepSimulation(kFixedStep, 0, kFixedStep);
    be.writeBack();
    be.settle();
    be.collectTriggerPairs();
    // Enter on the first step of a pair, stay on every step it lasts (the first too).
    for (size_t i = 0; i < be.pairs.size(); ++i) {
        const Ref<Collider> a = be.pairs[i].a, b = be.pairs[i].b;
        if (!std::binary_search(be.previousPairs.begin(), be.previousPairs.end(), be.pairs[i])) {
            deliver(a, b, true);
            deliver(b, a, true);
        }
        deliver(a, b, false);
        deliver(b, a, false);
    }
    std::swap(be.pairs, be.previousPairs);
}

// ---- queries -----------------------------------------------------------------

namespace {

struct RayCollector final : btCollisionWorld::RayResultCallback {
    const Physics::Backend* be = nullptr;
    bool all = false;
    std::vector<RawHit>* hits = nullptr;
    RawHit best{};

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        const UnitTag* t = tagOf(static_cast<const btCollisionObject*>(proxy->m_clientObject));
        return t && !t->trigger && !t->empty;
    }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
        const int index = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        Collider* c = be->colliderOf(r.m_collisionObject, index);
        if (!c) return m_closestHitFraction;
        const btVector3 n = normalInWorldSpace ? r.m_hitNormalLocal
                                               : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        const UnitTag* t = tagOf(r.m_collisionObject);
        const bool triangles = t->collider && c->backend()->builtExact && c->backend()->meshArrays;
        const RawHit h{c, static_cast<float>(r.m_hitFraction), fromBt(n).normalized(), triangles ? index : -1};
        m_collisionObject = r.m_collisionObject;
        if (!all) {
            m_closestHitFraction = r.m_hitFraction;
            best = h;
            return r.m_hitFraction;
        }
        for (RawHit& e : *hits)
            if (e.collider == c) {
                if (h.fraction < e.fraction) e = h;
                return m_closestHitFraction;
            }
        hits->push_back(h);
        return m_closestHitFraction;
    }
};

RaycastHit makeHit(const RawHit& raw, Vec3 origin, Vec3 dir, float length) {
    RaycastHit h;
    h.distance = raw.fraction * length;
    h.point = origin + dir * h.distance;
    h.normal = raw.normal;
    h.collider = raw.collider;
    h.gameObject = &raw.collider->gameObject();
    if (auto* mc = dynamic_cast<MeshCollider*>(raw.collider)) {
        if (const Mesh* mesh = mc->sharedMesh().get()) {
            const Mat4 toLocal = mc->transform().worldToLocalMatrix();
            uint32_t tri[3];
            if (raw.triangle >= 0 && triangleAt(*mesh, raw.triangle, tri)) {
                h.triangleIndex = raw.triangle;
                h.barycentric = barycentricOf(toLocal.transformPoint(h.point), mesh->positions[tri[0]],
                                              mesh->positions[tri[1]], mesh->positions[tri[2]]);
            } else {
                const Vec3 o = toLocal.transformPoint(origin);
                const Vec3 d = toLocal.transformPoint(origin + dir) - o;
                Vec3 bary;
                const int t = nearestTriangle(*mesh, o, d, bary);
                if (t >= 0) {
                    h.triangleIndex = t;
                    h.barycentric = bary;
                }
            }
        }
    }
    return h;
}

}  // namespace

bool Physics::raycast(const Ray& ray, float maxDistance, RaycastHit& hit) {
    if (backend_->structureDirty) backend_->sync(gravity);
    const Vec3 dir = ray.direction.normalized();
    const float length = usefulRayLength(backend_->broadphase, ray.origin, maxDistance);
    if (!(length > 0) || dir == Vec3{}) return false;
    RayCollector rc;
    rc.be = backend_.get();
    const btVector3 from = toBt(ray.origin), to = toBt(ray.origin + dir * length);
    backend_->world.rayTest(from, to, rc);
    if (!rc.best.collider) return false;
    hit = makeHit(rc.best, ray.origin, dir, length);
    return true;
}

std::vector<RaycastHit> Physics::raycastAll(const Ray& ray, float maxDistance) {
    std::vector<RaycastHit> out;
    raycastAll(ray, maxDistance, out);
    return out;
}

void Physics::raycastAll(const Ray& ray, float maxDistance, std::vector<RaycastHit>& out) {
    out.clear();
    if (backend_->structureDirty) backend_->sync(gravity);
    const Vec3 dir = ray.direction.normalized();
    const float length = usefulRayLength(backend_->broadphase, ray.origin, maxDistance);
    if (!(length > 0) || dir == Vec3{}) return;
    std::vector<RawHit>& raw = backend_->rawHits;
    raw.clear();
    RayCollector rc;
    rc.be = backend_.get();
    rc.all = true;
    rc.hits = &raw;
    backend_->world.rayTest(toBt(ray.origin), toBt(ray.origin + dir * length), rc);
    std::sort(raw.begin(), raw.end(), [](const RawHit& a, const RawHit& b) { return a.fraction < b.fraction; });
    for (const RawHit& r : raw) out.push_back(makeHit(r, ray.origin, dir, length));
}

namespace {

struct OverlapCollector final : btCollisionWorld::ContactResultCallback {
    const Physics::Backend* be = nullptr;
    const btCollisionObject* self = nullptr;
    std::vector<Collider*>* out = nullptr;

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        const UnitTag* t = tagOf(static_cast<const btCollisionObject*>(proxy->m_clientObject));
        return t && !t->empty;
    }
    btScalar addSingleResult(btManifoldPoint&, const btCollisionObjectWrapper* w0, int, int i0,
                             const btCollisionObjectWrapper* w1, int, int i1) override {
        const bool firstIsSelf = w0->getCollisionObject() == self;
        const btCollisionObjectWrapper* w = firstIsSelf ? w1 : w0;
        Collider* c = nullptr;
        // The wrapper chain leads from a triangle or compound child up to a collider's shape.
        for (const btCollisionObjectWrapper* x = w; x && !c; x = x->m_parent)
            c = static_cast<Collider*>(x->getCollisionShape()->getUserPointer());
        if (!c) c = be->colliderOf(w->getCollisionObject(), firstIsSelf ? i1 : i0);
        if (c && std::find(out->begin(), out->end(), c) == out->end()) out->push_back(c);
        return 0;
    }
};

}  // namespace

std::vector<Collider*> Physics::overlapSphere(Vec3 centre, float radius) {
    std::vector<Collider*> out;
    overlapSphere(centre, radius, out);
    return out;
}

void Physics::overlapSphere(Vec3 centre, float radius, std::vector<Collider*>& out) {
    out.clear();
    Backend& be = *backend_;
    if (be.structureDirty) be.sync(gravity);
    be.querySphere.setUnscaledRadius(std::max(radius, 1e-4f));
    be.queryObject.setWorldTransform(btTransform(btQuaternion::getIdentity(), toBt(centre)));
    OverlapCollector oc;
    oc.be = &be;
    oc.self = &be.queryObject;
    oc.out = &out;
    be.world.contactTest(&be.queryObject, oc);
}

size_t Physics::overlapSphereCount(Vec3 centre, float radius) {
    overlapSphere(centre, radius, backend_->overlapScratch);
    return backend_->overlapScratch.size();
}

// ---- layers ------------------------------------------------------------------

void Physics::ignoreLayerCollision(int a, int b, bool ignore) {
    if (a < 0 || a > 31 || b < 0 || b > 31) return;
    const uint32_t before = layerMask_[a];
    if (ignore) { layerMask_[a] &= ~(1u << b); layerMask_[b] &= ~(1u << a); }
    else { layerMask_[a] |= 1u << b; layerMask_[b] |= 1u << a; }
    if (layerMask_[a] != before) backend_->matrixDirty = backend_->structureDirty = true;
}

bool Physics::layersCollide(int a, int b) const {
    if (a < 0 || a > 31 || b < 0 || b > 31) return false;
    return (layerMask_[a] >> b) & 1u;
}

}  // namespace rs
