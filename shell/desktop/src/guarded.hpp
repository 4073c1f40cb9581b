#pragma once
// Containment of faults at the boundary between GLib's C frames and our C++.

#include <atomic>
#include <type_traits>

namespace kirav::shell::desktop {

// An exception must never unwind through GLib's C frames: every signal and callback entry of
// the shell runs its body through `guarded`, which records the fault (a line on stderr and the
// count below) and gives the callback's safe answer instead.
extern std::atomic<int> containedFaults;
void recordContainedFault(const char* where) noexcept;

template <typename Body, typename Fallback>
auto guarded(const char* where, Body&& body, Fallback&& fallback) noexcept -> decltype(body()) {
  try {
    return body();
  } catch (...) {
    recordContainedFault(where);
  }
  try {
    return fallback();
  } catch (...) {
    recordContainedFault(where);
    if constexpr (!std::is_void_v<decltype(body())>) return {};
  }
}

// The same around a plain callback whose zero value (FALSE, NULL, nothing) is its safe answer.
template <auto Fn>
struct Guarded;
template <typename R, typename... Args, R (*Fn)(Args...)>
struct Guarded<Fn> {
  static R call(Args... args) noexcept {
    return guarded(
        "callback", [&] { return Fn(args...); }, [] { return R(); });
  }
};

}  // namespace kirav::shell::desktop
