/*
 * Turns frame time into fixed physics steps and keeps the registries of colliders and bodies
 * behind the Bullet world. Adding a collider or body records it and sets dirty flags; sync then
 * brings the Bullet side up to date, before each step and before a query that finds structureDirty
 * set. A step syncs, simulates, writes back, settles and then delivers trigger events, in that
 * order. Enter events come from comparing this step's trigger pairs with the previous step's, so
 * the two lists are swapped at the end.
 */
#include "platform/physics/Physics.h"

#include <algorithm>
#include <cmath>

#include "platform/physics/bullet/BulletAllocator.h"
#include "platform/physics/bullet/BulletBackend.h"
#include "platform/scene/Behaviour.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/World.h"

namespace rs {

// ---- backend bookkeeping -----------------------------------------------------

Physics::Backend::Backend(const uint32_t* layerMask) : BulletWorld(layerMask) {
    // Overlap queries share this one sphere; overlapSphereUpTo sets its radius and position before
    // each use.
    queryObject.setCollisionShape(&querySphere);
    // About twice what the busiest rounds hold, so that no step grows them.
    colliders.reserve(2048);
    bodies.reserve(2048);
    colliderSlots.reserve(2048);
    bodySlots.reserve(2048);
    liveColliders.reserve(1024);
    liveBodies.reserve(1024);
    pairs.reserve(128);
    previousPairs.reserve(128);
    receivers.reserve(16);
    toWake.reserve(512);
    toThaw.reserve(64);
    rawHits.reserve(32);
    overlapScratch.reserve(128);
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
    // The serial stays with the collider while its registryIndex can change when another is
    // removed, so trigger pairs are ordered by serial.
    c.backend()->serial = nextSerial++;
    colliders.push_back(&c);
    // colliderSlots runs parallel to colliders: entry i of both belongs to the same collider, so
    // they must grow and shrink together.
    colliderSlots.push_back({&c.gameObject(), false});
    structureDirty = liveListsStale = true;
}

void Physics::Backend::removeCollider(Collider& c) {
    unplace(c);
    const size_t i = c.backend()->registryIndex;
    // The last collider fills the gap, so removal takes no shifting: taking out index 1 of 4 moves
    // the one at 3 to 1 and sets its registryIndex to 1. If the removed one is itself last, these
    // lines assign it to itself and the pop does the work.
    colliders[i] = colliders.back();
    colliders[i]->backend()->registryIndex = i;
    colliders.pop_back();
    colliderSlots[i] = colliderSlots.back();
    colliderSlots.pop_back();
    liveListsStale = true;
}

void Physics::Backend::addBody(RigidBody& b) {
    b.backend()->registryIndex = bodies.size();
    // Room for its colliders: a pooled body is first placed here, in play.
    b.backend()->members.reserve(kUsualMembers);
    bodies.push_back(&b);
    bodySlots.push_back({&b.gameObject(), false});
    // Colliders at or below its object may move with this body from here on.
    markSubtreeForResolve(b.transform());
    structureDirty = liveListsStale = true;
}

void Physics::Backend::markSubtreeForResolve(Transform& t) {
    // Colliders that have no backend yet are passed over. The walk does not stop at a child with a
    // body of its own, so colliders below that one are resolved again too.
    for (const auto& comp : t.gameObject().components())
        if (auto* c = dynamic_cast<Collider*>(comp.get()); c && c->backend()) c->backend()->resolveNeeded = true;
    for (Transform* child : t.children()) markSubtreeForResolve(*child);
}

void Physics::Backend::removeBody(RigidBody& b) {
    RigidBody::Backend& B = *b.backend();
    // placedBody and body are tested separately, so a collider for which just one of them names
    // this body is still let go. Clearing body here keeps deliver from reaching a removed body
    // through it.
    for (Collider* c : colliders) {
        Collider::Backend& cb = *c->backend();
        if (cb.placedBody == &b) unplace(*c);
        if (cb.body == &b) {
            cb.body = nullptr;
            cb.resolveNeeded = true;
        }
    }
    B.members.clear();
    if (B.body && B.inWorld) {
        // Bullet drops a body's contact pairs when it leaves the world, so the neighbours are
        // woken while the body is still in it.
        wakeAround(*B.body);
        removeFromWorld(*B.body);
    }
    B.inWorld = false;
    const size_t i = B.registryIndex;
    bodies[i] = bodies.back();
    bodies[i]->backend()->registryIndex = i;
    bodies.pop_back();
    bodySlots[i] = bodySlots.back();
    bodySlots.pop_back();
    structureDirty = liveListsStale = true;
}

// Finds the collider behind a Bullet object, or null. A tag that names a collider answers
// directly; otherwise the tag's dynamic body does, through its members. For a compound the child
// index picks the member, so members must keep the order of the compound's children: index 2 of
// three gives members[2], while -1 or 3 gives null.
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

// ---- trigger pairs -----------------------------------------------------------

void Physics::Backend::addTriggerPair(const btPersistentManifold& m) {
    // A manifold also keeps points that are still slightly apart, so a point counts as an overlap
    // from distance 0 downwards; one at 0.01 does not.
    const btManifoldPoint* touching = nullptr;
    for (int k = 0; k < m.getNumContacts(); ++k)
        if (m.getContactPoint(k).getDistance() <= 0) {
            touching = &m.getContactPoint(k);
            break;
        }
    if (!touching) return;
    Collider* a = colliderOf(m.getBody0(), touching->m_index0);
    Collider* b = colliderOf(m.getBody1(), touching->m_index1);
    if (!a || !b || a == b) return;
    uint64_t ka = a->backend()->serial, kb = b->backend()->serial;
    // Bullet may name the two bodies in either order. Putting the lower serial first gives a pair
    // the same key at every step (7 and 3 become 3 and 7), which the comparison with previousPairs
    // depends on.
    if (kb < ka) {
        std::swap(ka, kb);
        std::swap(a, b);
    }
    pairs.push_back({ka, kb, Ref<Collider>(a), Ref<Collider>(b)});
}

// ---- Physics -----------------------------------------------------------------

Physics::Physics(World& world) : world_(world) {
    // The allocator goes in before the backend creates its Bullet objects, so that their memory is
    // not taken through one allocator and freed through another.
    installBulletAllocator();
    // With all bits set, every layer meets every layer until ignoreLayerCollision clears a pair.
    for (uint32_t& m : layerMask_) m = 0xffffffffu;
    backend_ = std::make_unique<Backend>(layerMask_);
}

// Defined here because unique_ptr needs the complete Backend type to destroy it.
Physics::~Physics() = default;

// With 0.05 s gathered, two steps run and 0.01 s waits for the next frame. With 0.13 s and a limit
// of five steps, 0.03 s is left over, of which fmod keeps 0.01 s.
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
    // The slack lets a step start a hair early, which can leave the remainder just below zero.
    if (accumulator_ < 0) accumulator_ = 0;
    // A slow device drops the time it cannot catch up instead of spiralling.
    if (accumulator_ >= kFixedStep) accumulator_ = std::fmod(accumulator_, kFixedStep);
}

// Calls the behaviours on self's object and, if its body sits on another object, those on the
// body's object too. They are gathered as refs before the first call, because a handler may add,
// remove or destroy components while the list is being worked through.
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
        // Checked again for each receiver: an earlier handler may have destroyed the receiver or
        // either collider, or switched the receiver off.
        if (!b || !o || !self.get()) continue;
        if (!b->enabled() || !b->gameObject().activeInHierarchy()) continue;
        if (enter)
            b->onTriggerEnter(*o);
        else
            b->onTriggerStay(*o);
    }
}

void Physics::syncForQuery() {
    if (backend_->structureDirty) backend_->sync(gravity, world_.hierarchyVersion(), world_.activityVersion());
}

void Physics::step() {
    Backend& be = *backend_;
    be.sync(gravity, world_.hierarchyVersion(), world_.activityVersion());
    // With zero substeps allowed, Bullet advances once by exactly the time given and keeps no time
    // of its own; advance does that bookkeeping.
    be.world.stepSimulation(kFixedStep, 0, kFixedStep);
    be.writeBack();
    be.settle();
    // Enter on the first step of a pair, stay on every step it lasts (the first too).
    for (size_t i = 0; i < be.pairs.size(); ++i) {
        const Ref<Collider> a = be.pairs[i].a, b = be.pairs[i].b;
        // The binary search relies on previousPairs being sorted by the pair's ordering.
        if (!std::binary_search(be.previousPairs.begin(), be.previousPairs.end(), be.pairs[i])) {
            deliver(a, b, true);
            deliver(b, a, true);
        }
        deliver(a, b, false);
        deliver(b, a, false);
    }
    std::swap(be.pairs, be.previousPairs);
}

// ---- layers ------------------------------------------------------------------

void Physics::ignoreLayerCollision(int a, int b, bool ignore) {
    if (!isLayer(a) || !isLayer(b)) return;
    // The matrix is kept symmetric, so a change shows in row a alone. Ignoring 3 and 8 clears bit
    // 8 of row 3 and bit 3 of row 8; repeating the call changes nothing and marks nothing dirty.
    const uint32_t before = layerMask_[a];
    if (ignore) {
        layerMask_[a] &= ~(1u << b);
        layerMask_[b] &= ~(1u << a);
    } else {
        layerMask_[a] |= 1u << b;
        layerMask_[b] |= 1u << a;
    }
    if (layerMask_[a] != before) {
        backend_->matrixDirty = backend_->structureDirty = true;
        // Layers are added to the set rather than replacing it, so several changes before the next
        // sync are all kept.
        backend_->changedLayers |= 1u << a | 1u << b;
    }
}

bool Physics::layersCollide(int a, int b) const {
    if (!isLayer(a) || !isLayer(b)) return false;
    return layersMeet(layerMask_, a, b);
}

}  // namespace rs
