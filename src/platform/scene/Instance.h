#pragma once
#include "platform/scene/GameObject.h"
#include "platform/scene/Ref.h"
#include "platform/scene/World.h"

namespace rs {

// The class-wide single instance rule, for onCreate: the first one created
// registers itself while no live instance is registered; a later one
// destroys its own object while the registered one is alive. The reference
// reads null once the registered object is gone.
template <class T>
bool claimInstance(Ref<T>& instance, T& self) {
    T* current = instance.get();
    if (!current) {
        instance = Ref<T>(&self);
        return true;
    }
    if (current == &self) return true;
    self.world().destroy(self.gameObject());
    return false;
}

}  // namespace rs
