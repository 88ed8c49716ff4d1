#include "platform/scene/Ref.h"

#include <cxxabi.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <vector>

namespace rs {
namespace {

// One table for the process, so that a handle stays checkable after the world
// that made its target is gone. Worlds on different threads make and destroy
// objects side by side: the slots live in chunks that never move, making and
// destroying take the lock, and a look-up reads its slot without it (a slot
// is written only by the thread of the world that owns its object, and a
// stale handle on another thread reads a generation that no longer matches).
struct HandleTable {
    static constexpr uint32_t kChunkBits = 12;
    static constexpr uint32_t kChunkSlots = 1u << kChunkBits;
    static constexpr uint32_t kChunks = 1u << 12;  // room for 16 M objects alive at once

    struct Slot {
        std::atomic<Object*> object{nullptr};
        std::atomic<uint32_t> generation{0};
    };

    std::atomic<Slot*> chunks[kChunks] = {};
    std::unique_ptr<Slot[]> owned[kChunks];
    std::mutex lock;
    uint32_t used = 1;  // slot 0 stays empty
    std::vector<uint32_t> freeSlots;

    // The caller holds the lock.
    Slot& slot(uint32_t i) { return chunks[i >> kChunkBits].load(std::memory_order_relaxed)[i & (kChunkSlots - 1)]; }

    // The caller holds the lock.
    uint32_t take() {
        if (!freeSlots.empty()) {
            const uint32_t i = freeSlots.back();
            freeSlots.pop_back();
            return i;
        }
        const uint32_t i = used++;
        const uint32_t c = i >> kChunkBits;
        if (c >= kChunks) {
            std::fputs("ringsmith: more objects alive at once than the handle table holds\n", stderr);
            std::abort();
        }
        if (!owned[c]) {
            owned[c] = std::make_unique<Slot[]>(kChunkSlots);
            chunks[c].store(owned[c].get(), std::memory_order_release);
        }
        return i;
    }
};

HandleTable& table() {
    static HandleTable t;
    return t;
}

uint32_t nextGeneration(uint32_t g) { return g + 1 == 0 ? 1 : g + 1; }

}  // namespace

Object::Object() {
    HandleTable& t = table();
    std::lock_guard<std::mutex> hold(t.lock);
    slot_ = t.take();
    HandleTable::Slot& s = t.slot(slot_);
    generation_ = nextGeneration(s.generation.load(std::memory_order_relaxed));
    s.generation.store(generation_, std::memory_order_relaxed);
    s.object.store(this, std::memory_order_relaxed);
}

Object::~Object() {
    HandleTable& t = table();
    std::lock_guard<std::mutex> hold(t.lock);
    HandleTable::Slot& s = t.slot(slot_);
    s.object.store(nullptr, std::memory_order_relaxed);
    s.generation.store(s.generation.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    t.freeSlots.push_back(slot_);
}

void Object::renewHandle() {
    HandleTable& t = table();
    std::lock_guard<std::mutex> hold(t.lock);
    HandleTable::Slot& s = t.slot(slot_);
    generation_ = nextGeneration(s.generation.load(std::memory_order_relaxed));
    s.generation.store(generation_, std::memory_order_relaxed);
}

Object* Object::lookup(uint32_t slot, uint32_t generation) {
    if (generation == 0) return nullptr;
    HandleTable& t = table();
    const uint32_t c = slot >> HandleTable::kChunkBits;
    if (c >= HandleTable::kChunks) return nullptr;
    const HandleTable::Slot* chunk = t.chunks[c].load(std::memory_order_acquire);
    if (!chunk) return nullptr;
    const HandleTable::Slot& s = chunk[slot & (HandleTable::kChunkSlots - 1)];
    return s.generation.load(std::memory_order_relaxed) == generation ? s.object.load(std::memory_order_relaxed)
                                                                      : nullptr;
}

void failedHandle(const char* kind, uint32_t slot, uint32_t generation) {
    int status = 0;
    char* readable = abi::__cxa_demangle(kind, nullptr, nullptr, &status);
    const char* name = status == 0 && readable ? readable : kind;
    if (generation == 0)
        std::fprintf(stderr, "ringsmith: an empty handle to a %s was followed\n", name);
    else
        std::fprintf(stderr, "ringsmith: a handle to a gone %s was followed (slot %u, generation %u)\n", name, slot,
                     generation);
    std::free(readable);
    std::abort();
}

}  // namespace rs
