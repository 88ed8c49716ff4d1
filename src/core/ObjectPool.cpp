#include "core/ObjectPool.h"

#include <algorithm>

#include "platform/math/Random.h"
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
    int budget = count;
    prewarm(count, budget);
}

bool ObjectPool::prewarm(int count, int& budget) {
    const int missing = count - static_cast<int>(parked_.size());
    if (missing <= 0) return true;
    // A parked object's emitters draw their seeds when it is taken: building
    // it ahead must leave the world's draws to the frames that would have made them.
    const Random draws = world_.random();
    const int toBuild = std::min(missing, std::max(budget, 0));
    budget -= toBuild;
    out_.reserve(static_cast<size_t>(count));
    parked_.reserve(static_cast<size_t>(count));
    for (int i = 0; i < toBuild; ++i) {
        GameObject& g = world_.instantiate(template_, nullptr);
        g.setRecycler(this);
        rememberTemplate(g);
        g.setActive(false);
        takeBack(g);
    }
    world_.random() = draws;
    return toBuild == missing;
}

void ObjectPool::rememberTemplate(const GameObject& g) {
    if (templateKnown_) return;
    const Transform& t = g.transform();
    templatePosition_ = t.localPosition();
    templateRotation_ = t.localRotation();
    templateScale_ = t.localScale();
    rememberSwitches(g, true);
    templateKnown_ = true;
}

void ObjectPool::rememberSwitches(const GameObject& g, bool root) {
    if (!root) switches_.push_back(g.activeSelf());
    for (const auto& c : g.components()) switches_.push_back(c->enabled());
    for (const Transform* child : g.transform().children()) rememberSwitches(child->gameObject(), false);
}

// Walks the object in the order rememberSwitches walked the template's first
// one; the objects of one template share its shape.
void ObjectPool::restoreSwitches(GameObject& g, bool root, size_t& at) {
    if (!root && at < switches_.size()) g.setActive(switches_[at++]);
    for (const auto& c : g.components())
        if (at < switches_.size()) c->setEnabled(switches_[at++]);
    for (Transform* child : g.transform().children()) restoreSwitches(child->gameObject(), false, at);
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
        size_t at = 0;
        restoreSwitches(*g, true, at);
        world_.revive(*g);
        handOut(*g);
        return *g;
    }
    GameObject& g = world_.instantiate(template_, parent);
    rememberTemplate(g);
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
        // Named as its template: a name that short needs no heap of its own.
        GameObject& park = world_.createObject(template_.name);
        park.setActive(false);
        parking_ = &park.transform();
    }
    obj.transform().setParent(parking_.get(), false);
    parked_.emplace_back(&obj);
}

}  // namespace rs
