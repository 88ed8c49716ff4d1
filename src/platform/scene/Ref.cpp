/*
 * Gives each Object a slot and a generation in a shared table, so that a handle can be checked
 * after its target is gone. Creation and destruction both raise the slot's generation, so a reused
 * slot turns older handles away: made at 1, freed at 2, reused at 3, and a handle holding 1 finds
 * null.
 */
#include "platform/scene/Ref.h"

#include <vector>

namespace rs {
namespace {

// One table for the process: handles must stay checkable even after the
// world that made their target is gone (class-wide instance references).
struct HandleTable {
    struct Slot {
        Object* object = nullptr;
        uint32_t generation = 0;
    };
    std::vector<Slot> slots{Slot{}};  // slot 0 stays empty
    std::vector<uint32_t> freeSlots;
};

HandleTable& table() {
    static HandleTable t;
    return t;
}

}  // namespace

Object::Object() {
    HandleTable& t = table();
    if (t.freeSlots.empty()) {
        slot_ = static_cast<uint32_t>(t.slots.size());
        t.slots.push_back({});
    } else {
        slot_ = t.freeSlots.back();
        t.freeSlots.pop_back();
    }
    HandleTable::Slot& s = t.slots[slot_];
    // Wraps to 1, as lookup() takes generation 0 for null.
    s.generation = s.generation + 1 == 0 ? 1 : s.generation + 1;
    s.object = this;
    generation_ = s.generation;
}

Object::~Object() {
    HandleTable& t = table();
    HandleTable::Slot& s = t.slots[slot_];
    s.object = nullptr;
    ++s.generation;
    t.freeSlots.push_back(slot_);
}

// Cuts off the handles already given out while the object lives on in the same slot.
void Object::renewHandle() {
    HandleTable::Slot& s = table().slots[slot_];
    s.generation = s.generation + 1 == 0 ? 1 : s.generation + 1;
    generation_ = s.generation;
}

Object* Object::lookup(uint32_t slot, uint32_t generation) {
    if (generation == 0) return nullptr;
    const HandleTable& t = table();
    if (slot >= t.slots.size()) return nullptr;
    const HandleTable::Slot& s = t.slots[slot];
    return s.generation == generation ? s.object : nullptr;
}

}  // namespace rs
