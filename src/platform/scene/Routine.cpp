#include "platform/scene/Routine.h"

namespace rs {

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

}  // namespace rs
