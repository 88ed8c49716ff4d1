/*
 * Works out world placement on demand by walking up the parent chain. The world setters convert
 * their value into the parent's space and pass it to the local ones. setParent() changes the link
 * on both sides, the child's pointer and the parent's list or the world's roots, then restores the
 * world placement if asked and tells the world when the object's activity changed.
 */
#include "platform/scene/Transform.h"

#include <algorithm>

#include "platform/scene/GameObject.h"
#include "platform/scene/World.h"

namespace rs {

void Transform::setLocalRotation(const Quat& q) {
    localRotation_ = q.normalized();
    hasEulerGiven_ = false;
    placed();
}

// Without an owner there is no world to number the change, so the count just goes up by one.
void Transform::placed() { placedAt_ = attached() ? world().numberPlacement() : placedAt_ + 1; }

// Angles set directly read back as given, 370 staying 370, until setLocalRotation() drops them.
Vec3 Transform::localEulerAngles() const { return hasEulerGiven_ ? eulerGiven_ : localRotation_.eulerAngles(); }

void Transform::setLocalEulerAngles(Vec3 d) {
    localRotation_ = Quat::euler(d);
    eulerGiven_ = d;
    hasEulerGiven_ = true;
    placed();
}

Mat4 Transform::localToWorldMatrix() const {
    const Mat4 local = Mat4::trs(localPosition_, localRotation_, localScale_);
    return parent_ ? parent_->localToWorldMatrix() * local : local;
}

Vec3 Transform::position() const { return parent_ ? parent_->transformPoint(localPosition_) : localPosition_; }

void Transform::setPosition(Vec3 p) { setLocalPosition(parent_ ? parent_->inverseTransformPoint(p) : p); }

// With 5 on this transform and 9 on its parent the result is 9, so a moved parent shows in its
// children without visiting them.
uint64_t Transform::placementVersion() const {
    // Any change on the way up numbers one of these anew, past all the others.
    uint64_t latest = 0;
    for (const Transform* t = this; t; t = t->parent_) latest = std::max(latest, t->placedAt_);
    return latest;
}

Quat Transform::rotation() const {
    return parent_ ? (parent_->rotation() * localRotation_).normalized() : localRotation_;
}

void Transform::setRotation(const Quat& q) { setLocalRotation(parent_ ? parent_->rotation().inverse() * q : q); }

Vec3 Transform::lossyScale() const { return parent_ ? scale(parent_->lossyScale(), localScale_) : localScale_; }

void Transform::lookAt(Vec3 target, Vec3 worldUp) {
    const Vec3 dir = target - position();
    // A target closer than about a millionth of a unit gives no usable direction, so the rotation
    // stays.
    if (dir.lengthSquared() < 1e-12f) return;
    setRotation(Quat::lookRotation(dir, worldUp));
}

int Transform::siblingIndex() const {
    if (!parent_) return 0;
    const auto& c = parent_->children_;
    return static_cast<int>(std::find(c.begin(), c.end(), this) - c.begin());
}

bool Transform::isChildOf(const Transform& ancestor) const {
    for (const Transform* p = this; p; p = p->parent_)
        if (p == &ancestor) return true;
    return false;
}

Transform* Transform::find(std::string_view childName) const {
    for (Transform* c : children_)
        if (c->gameObject().name() == childName) return c;
    return nullptr;
}

void Transform::detachFromParent() {
    if (parent_) {
        auto& c = parent_->children_;
        c.erase(std::remove(c.begin(), c.end(), this), c.end());
        parent_ = nullptr;
    } else {
        world().setRoot(*this, false);
    }
}

void Transform::setParent(Transform* newParent, bool keepWorld) {
    if (newParent == parent_) return;
    // isChildOf() counts the transform itself, so this also refuses making it its own parent.
    if (newParent && newParent->isChildOf(*this)) return;  // would make a cycle
    GameObject& obj = gameObject();
    const bool wasActive = obj.activeInHierarchy();
    // Read while the old parent is still linked, as all three are computed through it.
    const Vec3 wp = position();
    const Quat wr = rotation();
    const Vec3 ws = lossyScale();

    detachFromParent();
    parent_ = newParent;
    placed();  // under another parent, its world placement is another
    ++world().hierarchyVersion_;
    if (newParent)
        newParent->children_.push_back(this);
    else
        world().setRoot(*this, true);

    if (keepWorld) {
        // parent_ is already the new one here, so both setters convert into its space.
        setPosition(wp);
        setRotation(wr);
        const Vec3 ps = newParent ? newParent->lossyScale() : Vec3::one();
        // World scale 6 under a parent of scale 2 gives a local 3; under a parent scale of 0 it
        // stays 6 instead of dividing by zero.
        auto div = [](float a, float b) { return b != 0 ? a / b : a; };
        localScale_ = {div(ws.x, ps.x), div(ws.y, ps.y), div(ws.z, ps.z)};
    }
    obj.refreshActiveInHierarchy();
    const bool nowActive = obj.activeInHierarchy();
    if (!wasActive && nowActive) world().onActivated(obj);
    if (wasActive && !nowActive) world().onDeactivated(obj);
}

}  // namespace rs
