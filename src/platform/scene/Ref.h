#pragma once
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <typeinfo>

#include "platform/memory/Recycled.h"

namespace rs {

// Base of everything a Ref can point at: objects and their components.
// Each one owns a slot in a generation-checked handle table. A scene is built
// anew every round, so they reuse the last one's memory.
class Object : public Recycled {
public:
    Object();
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    uint32_t handleSlot() const { return slot_; }
    uint32_t handleGeneration() const { return generation_; }

    // The live object behind a handle, or null once it is gone.
    static Object* lookup(uint32_t slot, uint32_t generation);

    // Old handles read as null from here on, as if this had been destroyed:
    // an object that is reused is a new one to everyone who held it.
    void renewHandle();

private:
    uint32_t slot_;
    uint32_t generation_;
};

// Says which handle was followed to nothing (its kind, slot and generation) and
// stops the program: what the handle checks of debug and sanitizer builds call.
[[noreturn]] void failedHandle(const char* kind, uint32_t slot, uint32_t generation);

// A non-owning handle that reads as null once its target is destroyed. get()
// and the bool test are for a handle that may be empty or gone; -> and *
// expect a live target, and debug and sanitizer builds stop at one that is not.
//
// Threads: a world, its objects and their handles belong to the thread that
// builds or ticks it, one thread at a time (the window build makes the game on
// a loader thread and hands it to the main thread once made). Worlds on
// different threads may make and destroy objects at the same time.
template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* p) {
        if (p) {
            slot_ = p->handleSlot();
            generation_ = p->handleGeneration();
        }
    }
    Ref(T& p) : Ref(&p) {}
    template <class U>
    requires(std::is_convertible_v<U*, T*> && !std::is_same_v<U, T>) Ref(const Ref<U>& o)
        : Ref(static_cast<T*>(o.get())) {}

    T* get() const { return static_cast<T*>(Object::lookup(slot_, generation_)); }
    T* operator->() const { return live(); }
    T& operator*() const { return *live(); }
    explicit operator bool() const { return get() != nullptr; }
    bool operator==(const Ref& o) const { return get() == o.get(); }
    bool operator==(std::nullptr_t) const { return get() == nullptr; }
    void reset() {
        slot_ = 0;
        generation_ = 0;
    }

private:
    T* live() const {
#ifdef RINGSMITH_CHECK_HANDLES
        T* p = get();
        if (!p) failedHandle(typeid(T).name(), slot_, generation_);
        return p;
#else
        return get();
#endif
    }

    uint32_t slot_ = 0;
    uint32_t generation_ = 0;  // 0 never names a live object
};

}  // namespace rs
