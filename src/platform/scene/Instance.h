#pragma once
#include "platform/scene/GameObject.h"
#include "platform/scene/Instances.h"
#include "platform/scene/World.h"

namespace rs {

// The single instance rule, for onCreate: the first one created in a world
// registers itself with that world while no live instance is registered; a
// later one destroys its own object while the registered one is alive.
template <class T>
bool claimInstance(T& self) {
    Instances& instances = self.world().instances();
    T* current = instances.template get<T>();
    if (!current) {
        instances.set(self);
        return true;
    }
    if (current == &self) return true;
    self.world().destroy(self.gameObject());
    return false;
}

// The instance of T that the object's world keeps, or null.
template <class T>
T* instanceOf(World& world) {
    return world.instances().template get<T>();
}

}  // namespace rs
