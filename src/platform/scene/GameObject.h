#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/scene/Component.h"
#include "platform/scene/Transform.h"

namespace rs {

class Recycler;
class World;

// A node of the scene: name, tag, layer, active flag, transform and components.
// Only the World creates and destroys objects.
class GameObject final : public Object {
public:
    GameObject(World& world, std::string name);
    ~GameObject() override;

    World& world() const { return *world_; }
    Transform& transform() { return transform_; }
    const Transform& transform() const { return transform_; }

    const std::string& name() const { return name_; }
    void setName(std::string n) { name_ = std::move(n); }
    const std::string& tag() const { return tag_; }
    void setTag(std::string t) { tag_ = std::move(t); }
    bool compareTag(std::string_view t) const { return tag_ == t; }
    int layer() const { return layer_; }
    void setLayer(int l) { layer_ = l < 0 ? 0 : (l > 31 ? 31 : l); }

    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const { return activeInHierarchy_; }
    void setActive(bool active);
    // True once destroy has taken effect for this frame's end.
    bool destroyPending() const { return destroyPending_; }
    // Where this object goes when destroyed during play: null destroys it.
    // A scene load destroys it whatever this says.
    void setRecycler(Recycler* r) { recycler_ = r; }

    template <class T, class... Args>
    T& addComponent(Args&&... args) {
        auto c = std::make_unique<T>(std::forward<Args>(args)...);
        T& ref = *c;
        attach(std::move(c));
        return ref;
    }
    template <class T>
    T* getComponent() const {
        for (const auto& c : components_)
            if (auto* t = componentAs<T>(c.get())) return t;
        return nullptr;
    }
    template <class T>
    void getComponents(std::vector<T*>& out) const {
        for (const auto& c : components_)
            if (auto* t = componentAs<T>(c.get())) out.push_back(t);
    }
    // This object first, then its children depth first; inactive ones too.
    template <class T>
    T* getComponentInChildren() {
        if (auto* t = getComponent<T>()) return t;
        for (Transform* c : transform_.children())
            if (auto* t = c->gameObject().getComponentInChildren<T>()) return t;
        return nullptr;
    }
    using Components = std::vector<std::unique_ptr<Component>, BlockAllocator<std::unique_ptr<Component>>>;
    const Components& components() const { return components_; }

private:
    friend class World;
    friend class Transform;
    void attach(std::unique_ptr<Component> c);
    void refreshActiveInHierarchy();

    World* world_;
    Transform transform_;
    std::string name_;
    std::string tag_ = "Untagged";
    int layer_ = 0;
    bool activeSelf_ = true;
    // This object and every parent active: read on every step by physics,
    // routines and emitters, so kept up to date by setActive and setParent.
    bool activeInHierarchy_ = true;
    bool destroyPending_ = false;
    Recycler* recycler_ = nullptr;
    size_t worldIndex_ = 0;
    Components components_;
};

}  // namespace rs
