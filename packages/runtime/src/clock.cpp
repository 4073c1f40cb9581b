/*
 * Provides the system's wall and steady time, and a manual clock that moves only when told to.
 */
#include "kirav/runtime/clock.hpp"

#include <chrono>
#include <cmath>

namespace kirav::runtime {

int64_t SystemClock::wallMs() const {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

double SystemClock::monotonicMs() const {
  using namespace std::chrono;
  return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

const Clock& systemClock() {
  static const SystemClock clock;
  return clock;
}

namespace {
// A failed exchange reloads current, so additions from several threads all count.
void addTo(std::atomic<double>& value, double ms) {
  double current = value.load();
  while (!value.compare_exchange_weak(current, current + ms)) {
  }
}
}  // namespace

int64_t ManualClock::wallMs() const { return static_cast<int64_t>(std::floor(wall_.load())); }

// Two separate updates: a reader on another thread may see the wall time moved and the monotonic
// time not yet.
void ManualClock::advance(double ms) {
  addTo(wall_, ms);
  addTo(monotonic_, ms);
}

}  // namespace kirav::runtime
