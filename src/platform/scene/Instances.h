#pragma once
#include <typeindex>
#include <vector>

#include "platform/scene/Behaviour.h"
#include "platform/scene/Ref.h"

namespace rs {

// The one registered instance of each behaviour type that keeps one, held by
// its world so that two worlds side by side each have their own.
class Instances {
public:
    // The live registered instance of T, or null.
    template <class T>
    T* get() const {
        for (const Entry& e : entries_)
            if (e.type == typeid(T)) return static_cast<T*>(e.instance.get());
        return nullptr;
    }

    template <class T>
    void set(T& instance) {
        for (Entry& e : entries_)
            if (e.type == typeid(T)) {
                e.instance = Ref<Behaviour>(&instance);
                return;
            }
        entries_.push_back({typeid(T), Ref<Behaviour>(&instance)});
    }

private:
    struct Entry {
        std::type_index type;
        Ref<Behaviour> instance;
    };
    std::vector<Entry> entries_;
};

}  // namespace rs
