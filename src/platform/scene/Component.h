#pragma once
#include <type_traits>
#include <typeinfo>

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
    bool attached() const { return owner_ != nullptr; }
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

// The component as a T, or null. A final class is told by its exact type, one
// comparison where a cast walks the class tree (stages look up the bodies of
// hundreds of pieces a frame, the renderer sorts every component of the scene).
template <class T>
T* componentAs(Component* c) {
    if constexpr (std::is_final_v<T>)
        return typeid(*c) == typeid(T) ? static_cast<T*>(c) : nullptr;
    else
        return dynamic_cast<T*>(c);
}

}  // namespace rs
