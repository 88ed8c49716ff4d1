#pragma once
#include "platform/scene/Ref.h"

namespace rs {

class GameObject;
class Transform;
class World;

// Anything attached to a GameObject. The object owns its components.
class Component : public Object {
public:
    ~Component() override = default;

    GameObject& gameObject() const { return *owner_; }
    Transform& transform() const { return *ownerTransform_; }
    World& world() const;

    bool enabled() const { return enabled_; }
    void setEnabled(bool on);
    // Enabled and on an object that is active in the hierarchy.
    bool isActiveAndEnabled() const;

protected:
    Component() = default;
    // Engine hooks: attached to its object, about to leave it, enable flag changed.
    virtual void onAttach() {}
    virtual void onDetach() {}
    virtual void onEnabledChanged() {}

private:
    friend class GameObject;
    friend class World;
    GameObject* owner_ = nullptr;
    Transform* ownerTransform_ = nullptr;  // the owner's, read often enough to keep at hand
    bool enabled_ = true;
};

}  // namespace rs
