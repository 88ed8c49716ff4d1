#include "core/ObjectPool.h"

#include <algorithm>

#include "platform/physics/RigidBody.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/World.h"

namespace rs {

ObjectPool::ObjectPool(World& world, std::string_view templateName)
    : world_(world), template_(world.resources().get(templateName)) {}

ObjectPool::~ObjectPool() {
    // Objects still out in the scene outlive the pool: they are destroyed as usual then.
    for (Ref<GameObject>& r : out_)
        if (GameObject* g = r.get()) g->setRecycler(nullptr);
    for (Ref<GameObject>& r : parked_)
        if (GameObject* g = r.get()) g->setRecycler(nullptr);
}

void ObjectPool::prewarm(int count) {
    for (int i = 0; i < count; ++i) {
        GameObject& g = world_.instantiate(template_, nullptr);
        g.setRecycler(this);
        rememberPose(g);
        g.setActive(false);
        takeBack(g);
    }
}

void ObjectPool::rememberPose(const GameObject& g) {
    if (poseKnown_) return;
    const Transform& t = g.transform();
    templatePosition_ = t.localPosition();
    templateRotation_ = t.localRotation();
    templateScale_ = t.localScale();
    poseKnown_ = true;
}

GameObject& ObjectPool::take(Transform* parent) {
    while (!parked_.empty()) {
        GameObject* g = parked_.back().get();
        parked_.pop_back();
        if (!g) continue;
        Transform& t = g->transform();
        t.setParent(parent, false);
        t.setLocalPosition(templatePosition_);
        t.setLocalRotation(templateRotation_);
        t.setLocalScale(templateScale_);
        if (auto* body = g->getComponent<RigidBody>()) body->resetMotion();
        world_.revive(*g);
        handOut(*g);
        return *g;
    }
    GameObject& g = world_.instantiate(template_, parent);
    rememberPose(g);
    g.setRecycler(this);
    handOut(g);
    return g;
}

void ObjectPool::handOut(GameObject& g) {
    // Entries of objects taken back are dropped before the list would grow.
    if (out_.size() == out_.capacity())
        out_.erase(std::remove_if(out_.begin(), out_.end(), [](const Ref<GameObject>& r) { return !r; }), out_.end());
    out_.emplace_back(&g);
}

void ObjectPool::takeBack(GameObject& obj) {
    if (!parking_) {
        GameObject& park = world_.createObject("Pool " + template_.name);
        park.setActive(false);
        parking_ = &park.transform();
    }
    obj.transform().setParent(parking_.get(), false);
    parked_.emplace_back(&obj);
}

}  // namespace rs
