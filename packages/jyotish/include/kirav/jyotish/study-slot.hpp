#pragma once
// A study slot holds one study's result or the text of why there is none, never both: a
// calculation failure reaches the screen, the assistant and the reports as a slot, never as
// an exception. Results are shared and immutable, so slots copy in constant time.

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <utility>

#include "kirav/runtime/cancellation.hpp"
#include "kirav/runtime/clock.hpp"

namespace kirav::jyotish {

inline constexpr std::string_view kStudyUnavailable = "This calculation is unavailable for these birth details.";
inline constexpr std::string_view kStudyNotRequested = "This calculation was not requested.";

template <class T>
struct StudySlot {
  std::shared_ptr<const T> data;     // set exactly when error is absent
  std::optional<std::string> error;  // the failure text
  bool ok() const { return data != nullptr; }
  static StudySlot success(T value) { return {std::make_shared<const T>(std::move(value)), std::nullopt}; }
  static StudySlot failure(std::string_view text) { return {nullptr, std::string(text)}; }
};

// What long study work runs under: the stop token it honours, the yield of its thread (let
// other work run once) and the clock its 4 ms slices are measured on.
struct StudySignal {
  std::stop_token stop;
  runtime::TaskYield yield = runtime::threadYield;
  const runtime::Clock* clock = &runtime::systemClock();
  // A fresh 4 ms checkpoint over this signal.
  runtime::TaskCheckpoint checkpoint() const { return runtime::createTaskCheckpoint(stop, yield, *clock); }
};

// Runs `work` into a slot: its value, or `fallback` for any failure but a cancellation, which
// propagates (AbortError is never a slot).
template <class F>
auto captureStudy(F&& work, std::string_view fallback = kStudyUnavailable)
    -> StudySlot<std::decay_t<decltype(work())>> {
  using T = std::decay_t<decltype(work())>;
  try {
    return StudySlot<T>::success(work());
  } catch (const runtime::AbortError&) {
    throw;
  } catch (...) {
    return StudySlot<T>::failure(fallback);
  }
}

}  // namespace kirav::jyotish
