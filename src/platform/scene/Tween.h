#pragma once
#include <utility>

#include "platform/scene/Routine.h"
#include "platform/scene/World.h"
#include "platform/time/Time.h"

namespace rs {

// co_await tween(2, [&](float t) { ... });
// A timed move in scaled time: t starts at 0 and grows by each frame time;
// fn(t) runs with the new t at once and then once a frame, as long as t was
// below the length when the frame began. The last call has t >= seconds, so a
// clamped blend ends on its target; the caller's next step runs in that frame.
template <class Fn>
struct TweenAwaiter {
    float length;
    Fn fn;
    Time* time = nullptr;
    float t = 0;

    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) {
        Routine::promise_type& p = detail::suspending(h);
        time = &p.world->time();
        step();
        detail::beginWait(p, RoutineWait::Kind::While, 0);
        p.wait.test = [](const void* o) {
            auto& self = *static_cast<TweenAwaiter*>(const_cast<void*>(o));
            if (self.t >= self.length) return false;
            self.step();
            return true;
        };
        p.wait.testObject = this;
        p.wait.holdWhile = true;
    }
    void await_resume() const noexcept {}

    void step() {
        t += time->deltaTime();
        fn(t);
    }
};

template <class Fn>
TweenAwaiter<Fn> tween(float seconds, Fn fn) {
    return {seconds, std::move(fn)};
}

}  // namespace rs
