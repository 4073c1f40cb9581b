// The clocks: the system clock's readings are sane, the manual clock moves only when told.

#include "kirav/runtime/clock.hpp"

#include <gtest/gtest.h>

#include <chrono>

namespace kr = kirav::runtime;

namespace {

TEST(Clock, SystemClockReadsTheWallTimeAndNeverGoesBack) {
  const auto& clock = kr::systemClock();
  const int64_t wall = clock.wallMs();
  EXPECT_GT(wall, 1'700'000'000'000);  // after November 2023
  const auto now =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
          .count();
  // The two clocks are read one after the other, so a difference of up to a second is accepted
  // instead of equality.
  EXPECT_LE(std::abs(now - wall), 1000);
  double last = clock.monotonicMs();
  for (int i = 0; i < 1000; ++i) {
    const double t = clock.monotonicMs();
    // Equal readings are allowed, because two calls in quick succession may fall on the same tick.
    EXPECT_GE(t, last);
    last = t;
  }
}

TEST(Clock, ManualClockMovesOnlyWhenTold) {
  kr::ManualClock clock(1'000, 50.0);
  EXPECT_EQ(clock.wallMs(), 1'000);
  EXPECT_EQ(clock.monotonicMs(), 50.0);
  clock.advance(2.5);
  EXPECT_EQ(clock.wallMs(), 1'002);  // whole milliseconds, rounded down
  EXPECT_EQ(clock.monotonicMs(), 52.5);
  // The half millisecond left by the first advance is kept: 1002.5 + 0.5 gives 1003. Dropping it
  // would leave the wall time at 1002.
  clock.advance(0.5);
  EXPECT_EQ(clock.wallMs(), 1'003);
  EXPECT_EQ(clock.monotonicMs(), 53.0);
  // Each setter moves one clock only, and the wall time may go below zero.
  clock.setWallMs(-5);
  clock.setMonotonicMs(7.25);
  EXPECT_EQ(clock.wallMs(), -5);
  EXPECT_EQ(clock.monotonicMs(), 7.25);
}

}  // namespace
