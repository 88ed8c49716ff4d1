#include "platform/scene/Routine.h"

#include <new>
#include <vector>

namespace rs {
namespace {

// Free lists of coroutine frames by 64-byte size class. Main thread only, like
// everything that runs routines. Frames above the largest class use the heap.
constexpr std::size_t kClassBytes = 64;
constexpr std::size_t kClasses = 64;  // up to 4 KiB

struct FramePool {
    std::vector<void*> free[kClasses];
    ~FramePool() {
        for (auto& list : free)
            for (void* p : list) ::operator delete(p);
    }
};

FramePool& pool() {
    static FramePool p;
    return p;
}

std::size_t sizeClass(std::size_t size) { return (size + kClassBytes - 1) / kClassBytes; }

}  // namespace

void* Routine::promise_type::operator new(std::size_t size) {
    const std::size_t c = sizeClass(size);
    if (c >= kClasses) return ::operator new(size);
    auto& list = pool().free[c];
    if (!list.empty()) {
        void* p = list.back();
        list.pop_back();
        return p;
    }
    return ::operator new(c * kClassBytes);
}

void Routine::promise_type::operator delete(void* p, std::size_t size) {
    const std::size_t c = sizeClass(size);
    if (c >= kClasses) {
        ::operator delete(p);
        return;
    }
    pool().free[c].push_back(p);
}

}  // namespace rs
