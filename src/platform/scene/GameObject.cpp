/*
 * Keeps each object's cached active flag in step with its own flag and its parents', and gives new
 * components their owner before telling the world. setActive() refreshes the subtree first, then
 * reports this object to the world if its effective state changed.
 */
#include "platform/scene/GameObject.h"

#include "platform/scene/World.h"

namespace rs {

GameObject::GameObject(World& world, std::string name) : world_(&world), name_(std::move(name)) {
    // transform_ is a member and doesn't pass through attach(), so its owner is set here.
    transform_.owner_ = this;
    transform_.ownerTransform_ = &transform_;
}

GameObject::~GameObject() = default;

void GameObject::refreshActiveInHierarchy() {
    const Transform* parent = transform_.parent();
    const bool now = activeSelf_ && (!parent || parent->gameObject().activeInHierarchy_);
    if (now == activeInHierarchy_) return;  // then the children's are right too
    // Set before the loop, since each child reads it from its parent.
    activeInHierarchy_ = now;
    ++world_->activityVersion_;
    for (Transform* child : transform_.children()) child->gameObject().refreshActiveInHierarchy();
}

void GameObject::setActive(bool active) {
    if (activeSelf_ == active) return;
    const bool was = activeInHierarchy_;
    activeSelf_ = active;
    refreshActiveInHierarchy();
    const bool now = activeInHierarchy_;
    if (!was && now) world_->onActivated(*this);
    if (was && !now) world_->onDeactivated(*this);
}

void GameObject::attach(std::unique_ptr<Component> c) {
    Component& ref = *c;
    ref.owner_ = this;
    ref.ownerTransform_ = &transform_;
    components_.push_back(std::move(c));
    ref.onAttach();
    world_->onComponentAdded(ref);
}

}  // namespace rs
