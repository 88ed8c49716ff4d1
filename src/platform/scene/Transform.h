#pragma once
#include <string_view>
#include <vector>

#include "platform/math/Mat4.h"
#include "platform/math/Quat.h"
#include "platform/math/Vec3.h"
#include "platform/memory/BlockAllocator.h"
#include "platform/scene/Component.h"

namespace rs {

// Position, rotation and scale relative to the parent, with ordered children.
// Euler angles given through setLocalEulerAngles read back exactly as given;
// a rotation set any other way reads back decomposed into [0, 360).
class Transform final : public Component {
public:
    Transform() = default;

    // Hierarchy
    Transform* parent() const { return parent_; }
    // Keeps the world placement by default.
    void setParent(Transform* parent, bool keepWorld = true);
    int childCount() const { return static_cast<int>(children_.size()); }
    Transform& child(int i) const { return *children_.at(static_cast<size_t>(i)); }
    using Children = std::vector<Transform*, BlockAllocator<Transform*>>;
    const Children& children() const { return children_; }
    // Room for this many children, so that a container filled during play grows only while loading.
    void reserveChildren(size_t count) { children_.reserve(count); }
    int siblingIndex() const;
    bool isChildOf(const Transform& ancestor) const;
    Transform* find(std::string_view childName) const;  // direct child by name

    // Local placement
    Vec3 localPosition() const { return localPosition_; }
    void setLocalPosition(Vec3 p) {
        localPosition_ = p;
        placed();
    }
    Quat localRotation() const { return localRotation_; }
    void setLocalRotation(const Quat& q);
    Vec3 localEulerAngles() const;
    void setLocalEulerAngles(Vec3 degrees);
    Vec3 localScale() const { return localScale_; }
    void setLocalScale(Vec3 s) {
        localScale_ = s;
        placed();
    }

    // World placement
    Vec3 position() const;
    void setPosition(Vec3 p);
    Quat rotation() const;
    void setRotation(const Quat& q);
    Vec3 eulerAngles() const { return rotation().eulerAngles(); }
    void setEulerAngles(Vec3 degrees) { setRotation(Quat::euler(degrees)); }
    Vec3 lossyScale() const;

    // Changes, to a value it never had, with every placement set on this
    // transform or one above it and with every new parent on the way up: while
    // it stays the same, so does the world placement, which need not be worked out.
    uint64_t placementVersion() const;

    Mat4 localToWorldMatrix() const;
    Mat4 worldToLocalMatrix() const { return localToWorldMatrix().inverse(); }
    Vec3 transformPoint(Vec3 p) const { return localToWorldMatrix().transformPoint(p); }
    Vec3 inverseTransformPoint(Vec3 p) const { return worldToLocalMatrix().transformPoint(p); }
    // Local direction to world, ignoring scale.
    Vec3 transformDirection(Vec3 d) const { return rotation() * d; }
    Vec3 inverseTransformDirection(Vec3 d) const { return rotation().inverse() * d; }
    Vec3 forward() const { return transformDirection(Vec3::forward()); }
    Vec3 up() const { return transformDirection(Vec3::up()); }
    Vec3 right() const { return transformDirection(Vec3::right()); }

    // Turns +z toward the point with +y leaning toward worldUp.
    void lookAt(Vec3 target, Vec3 worldUp = Vec3::up());
    void translate(Vec3 worldDelta) { setPosition(position() + worldDelta); }
    void rotate(Vec3 localEulerDegrees) { setLocalRotation(localRotation_ * Quat::euler(localEulerDegrees)); }

private:
    friend class World;
    friend class GameObject;
    void detachFromParent();

    Transform* parent_ = nullptr;
    Children children_;
    Vec3 localPosition_;
    Quat localRotation_;
    Vec3 localScale_ = Vec3::one();
    Vec3 eulerGiven_;
    bool hasEulerGiven_ = false;
    // Placements set anywhere in the world are numbered in turn (the world's
    // own count, so worlds on other threads never share it); this one's last number.
    void placed();
    uint64_t placedAt_ = 0;
};

}  // namespace rs
