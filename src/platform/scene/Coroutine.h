#pragma once
// The one place that knows where the compiler keeps coroutines: the web
// compiler's library only has the experimental header.
#if __has_include(<coroutine>) && !defined(__EMSCRIPTEN__)
#include <coroutine>
namespace rs::coro {
using std::coroutine_handle;
using std::suspend_always;
using std::suspend_never;
}  // namespace rs::coro
#else
#include <experimental/coroutine>
namespace rs::coro {
using std::experimental::coroutine_handle;
using std::experimental::suspend_always;
using std::experimental::suspend_never;
}  // namespace rs::coro
#endif
