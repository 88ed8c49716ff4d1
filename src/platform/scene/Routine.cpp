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

void Routine::resume(Handle root) {
    coro::coroutine_handle<> next = root.promise().leaf;
    if (!next) next = root;
    next.resume();
}

void Routine::InnerAwaiter::await_suspend(Handle outer) const {
    promise_type& p = inner.promise();
    p.root = outer.promise().root;
    p.world = p.root->world;
    p.caller = outer;
    p.root->leaf = inner;
    Handle(inner).resume();  // the browser's coroutine handle resumes only when not const
}

void Routine::FinalAwaiter::await_suspend(Handle h) const noexcept {
    promise_type& p = h.promise();
    if (!p.caller) return;
    // The outer routine goes on at once; it ends this frame's life, so
    // nothing of it is touched after the call.
    coro::coroutine_handle<> caller = p.caller;
    p.root->leaf = caller;
    caller.resume();
}

void* Routine::promise_type::operator new(std::size_t size) {
    const std::size_t c = sizeClass(size);
    if (c >= kClasses) return ::operator new(size);
    auto& list = pool().free[c];
    if (!list.empty()) {
        void* p = list.back();
        list.pop_back();
        return p;
    }
    return ::operator new(c* kClassBytes);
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
