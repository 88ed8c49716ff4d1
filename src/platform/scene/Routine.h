#pragma once
#include <cstddef>
#include <cstdint>
#include <exception>
#include <utility>

#include "platform/memory/Recycled.h"
#include "platform/scene/Coroutine.h"

namespace rs {

class World;

// What a suspended routine waits for. Tested once per frame by the scheduler.
struct RoutineWait {
    enum class Kind : uint8_t { None, NextFrame, Seconds, While, EndOfFrame };
    Kind kind = Kind::None;
    uint64_t frame = 0;  // Time::framesBegun() when the wait began
    uint64_t pass = 0;   // routine pass in which it began (end-of-frame waits)
    double until = 0;    // scaled game time, for Seconds
    // Type-erased predicate living in the awaiting coroutine's frame.
    bool (*test)(const void*) = nullptr;
    const void* testObject = nullptr;
    bool holdWhile = true;  // While: wait while test() == holdWhile
};

// A coroutine of a behaviour: started with Behaviour::startRoutine, resumed by
// the world. A routine may co_await another one: the inner one runs at once,
// its waits are the outer one's, and the outer one goes on in the frame in
// which the inner one ends.
class Routine {
public:
    struct promise_type;
    using Handle = coro::coroutine_handle<promise_type>;

    struct FinalAwaiter {
        bool await_ready() const noexcept { return false; }
        void await_suspend(Handle h) const noexcept;
        void await_resume() const noexcept {}
    };

    // Frames come from a free list, so routines started again and again
    // reuse memory instead of hitting the heap.
    struct promise_type : Recycled {
        RoutineWait wait;
        World* world = nullptr;
        promise_type* root = this;        // the started routine, whose wait the world tests
        coro::coroutine_handle<> caller;  // the routine awaiting this one, if any
        coro::coroutine_handle<> leaf;    // on the root: the innermost one to resume

        Routine get_return_object() { return Routine{Handle::from_promise(*this)}; }
        coro::suspend_always initial_suspend() noexcept { return {}; }
        FinalAwaiter final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { std::terminate(); }
    };

    Routine() = default;
    explicit Routine(Handle h) : handle_(h) {}
    Routine(Routine&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            reset();
            handle_ = std::exchange(o.handle_, {});
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() { reset(); }

    explicit operator bool() const { return static_cast<bool>(handle_); }
    Handle release() { return std::exchange(handle_, {}); }

    // Runs a started routine on from where its innermost awaited routine waits.
    static void resume(Handle root);

    // co_await of an inner routine, which this Routine keeps alive meanwhile.
    struct InnerAwaiter {
        Handle inner;
        bool await_ready() const noexcept { return !inner || inner.done(); }
        void await_suspend(Handle outer) const;
        void await_resume() const noexcept {}
    };
    InnerAwaiter operator co_await() const& noexcept { return {handle_}; }

private:
    void reset() {
        if (handle_) handle_.destroy();
        handle_ = {};
    }
    Handle handle_{};
};

// Identifies a running routine so that it can be stopped.
struct RoutineId {
    uint32_t value = 0;
    explicit operator bool() const { return value != 0; }
    bool operator==(const RoutineId&) const = default;
};

namespace detail {
void beginWait(Routine::promise_type& p, RoutineWait::Kind kind, double seconds);
// The wait of a suspending routine is its root's; the root resumes it next.
inline Routine::promise_type& suspending(Routine::Handle h) {
    Routine::promise_type& root = *h.promise().root;
    root.leaf = h;
    return root;
}
}  // namespace detail

// Awaitables: co_await nextFrame(); co_await seconds(0.5f); ...
struct WaitAwaiter {
    RoutineWait::Kind kind;
    double secondsToWait = 0;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const { detail::beginWait(detail::suspending(h), kind, secondsToWait); }
    void await_resume() const noexcept {}
};

inline WaitAwaiter nextFrame() { return {RoutineWait::Kind::NextFrame}; }
inline WaitAwaiter seconds(double s) { return {RoutineWait::Kind::Seconds, s}; }
inline WaitAwaiter endOfFrame() { return {RoutineWait::Kind::EndOfFrame}; }

template <class Pred>
struct PredicateAwaiter {
    Pred pred;
    bool holdWhile;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const {
        Routine::promise_type& p = detail::suspending(h);
        detail::beginWait(p, RoutineWait::Kind::While, 0);
        p.wait.test = [](const void* o) { return static_cast<bool>((*static_cast<const Pred*>(o))()); };
        p.wait.testObject = &pred;
        p.wait.holdWhile = holdWhile;
    }
    void await_resume() const noexcept {}
};

// Waits while pred() holds, tested once per frame from the next frame on.
template <class Pred>
PredicateAwaiter<Pred> waitWhile(Pred pred) {
    return {std::move(pred), true};
}
// Waits until pred() holds, tested once per frame from the next frame on.
template <class Pred>
PredicateAwaiter<Pred> waitUntil(Pred pred) {
    return {std::move(pred), false};
}

}  // namespace rs
