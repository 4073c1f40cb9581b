/*
 * Turns a stop request into an AbortError at chosen points, and lets long work give way to other
 * work once per time slice.
 */
#include "kirav/runtime/cancellation.hpp"

namespace kirav::runtime {

void checkCancellation(const std::stop_token& stop) {
  if (stop.stop_requested()) throw AbortError();
}

void threadYield(std::stop_token) { std::this_thread::yield(); }

// The second check catches a stop that arrived during the yield.
void yieldMainTask(const std::stop_token& stop, const TaskYield& yield) {
  checkCancellation(stop);
  yield(stop);
  checkCancellation(stop);
}

// Only the clock's address is kept, so the clock must outlive the checkpoint.
TaskCheckpoint::TaskCheckpoint(std::function<void()> check, std::function<void()> yield, const Clock& clock)
    : check_(std::move(check)), yield_(std::move(yield)), clock_(&clock) {}

// Checks on every call but yields only when no yield is recorded or the slice is used up. The time
// is taken after the yield, so waiting in it does not count against the next slice.
void TaskCheckpoint::operator()() {
  check_();
  if (lastYieldMs_ && clock_->monotonicMs() - *lastYieldMs_ < kTaskSliceMs) return;
  yield_();
  check_();
  lastYieldMs_ = clock_->monotonicMs();
}

TaskCheckpoint createTaskCheckpoint(std::function<void()> check, std::function<void()> yield, const Clock& clock) {
  return TaskCheckpoint(std::move(check), std::move(yield), clock);
}

TaskCheckpoint createTaskCheckpoint(std::stop_token stop, TaskYield yield, const Clock& clock) {
  return TaskCheckpoint([stop] { checkCancellation(stop); },
                        [stop, yield = std::move(yield)] { yieldMainTask(stop, yield); }, clock);
}

}  // namespace kirav::runtime
