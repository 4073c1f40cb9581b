#pragma once
// The clocks the core reads, behind one interface so that controllers, checkpoints and
// time-outs are tested with a clock the test moves by hand, never with sleeps.

#include <atomic>
#include <cstdint>

namespace kirav::runtime {

class Clock {
 public:
  virtual ~Clock() = default;
  // Wall time: UTC milliseconds since 1970-01-01T00:00:00Z (Date.now()).
  virtual int64_t wallMs() const = 0;
  // Monotonic time in milliseconds from an arbitrary origin, with a fraction (performance.now()):
  // for measuring durations; it never goes back.
  virtual double monotonicMs() const = 0;
};

// The system's clocks (std::chrono::system_clock and steady_clock).
class SystemClock final : public Clock {
 public:
  int64_t wallMs() const override;
  double monotonicMs() const override;
};
// One shared SystemClock.
const Clock& systemClock();

// A clock that stands still until told: set or advance either reading (safe across threads).
class ManualClock final : public Clock {
 public:
  explicit ManualClock(int64_t wallMs = 0, double monotonicMs = 0)
      : wall_(static_cast<double>(wallMs)), monotonic_(monotonicMs) {}
  int64_t wallMs() const override;  // whole milliseconds, rounded down
  double monotonicMs() const override { return monotonic_.load(); }
  void setWallMs(int64_t ms) { wall_.store(static_cast<double>(ms)); }
  void setMonotonicMs(double ms) { monotonic_.store(ms); }
  // Moves both readings forward by `ms` (>= 0).
  void advance(double ms);

 private:
  std::atomic<double> wall_;
  std::atomic<double> monotonic_;
};

}  // namespace kirav::runtime
