#pragma once
// g++ 12 ships <coroutine>; clang 14 with libc++ (the web build) only has the
// experimental header. Everything else includes this file.
#if defined(__clang__) && (__clang_major__ < 15) && __has_include(<experimental/coroutine>)
#include <experimental/coroutine>
namespace tb::coro {
using std::experimental::coroutine_handle;
using std::experimental::suspend_always;
using std::experimental::suspend_never;
}  // namespace tb::coro
#else
#include <coroutine>
namespace tb::coro {
using std::coroutine_handle;
using std::suspend_always;
using std::suspend_never;
}  // namespace tb::coro
#endif
