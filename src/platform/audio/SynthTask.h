#pragma once
#include <exception>
#include <utility>
#include <vector>

#include "platform/scene/Coroutine.h"

namespace rs {

// A recipe for a sound that can stop between its steps (`co_await
// SynthTask::step()`), so that a frame makes only a part of it. Run to the end
// it gives the same samples as made in one go: only when they are made moves.
class SynthTask {
public:
    struct promise_type {
        std::vector<float> samples;
        std::exception_ptr failure;
        SynthTask get_return_object() { return SynthTask(Handle::from_promise(*this)); }
        coro::suspend_always initial_suspend() noexcept { return {}; }
        coro::suspend_always final_suspend() noexcept { return {}; }
        void return_value(std::vector<float> made) { samples = std::move(made); }
        void unhandled_exception() { failure = std::current_exception(); }
    };
    using Handle = coro::coroutine_handle<promise_type>;

    // Where a recipe may stop until the next call.
    static coro::suspend_always step() { return {}; }

    SynthTask(SynthTask&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
    SynthTask& operator=(SynthTask&& o) noexcept {
        if (this != &o) {
            if (handle_) handle_.destroy();
            handle_ = std::exchange(o.handle_, {});
        }
        return *this;
    }
    SynthTask(const SynthTask&) = delete;
    SynthTask& operator=(const SynthTask&) = delete;
    ~SynthTask() {
        if (handle_) handle_.destroy();
    }

    // Runs to its next step; false once the samples are made.
    bool advance() {
        if (!handle_ || handle_.done()) return false;
        handle_.resume();
        if (handle_.promise().failure) std::rethrow_exception(handle_.promise().failure);
        return !handle_.done();
    }
    // The samples, made to the end first.
    std::vector<float> take() {
        while (advance()) {}
        return handle_ ? std::move(handle_.promise().samples) : std::vector<float>{};
    }

private:
    explicit SynthTask(Handle h) : handle_(h) {}
    Handle handle_;
};

}  // namespace rs
