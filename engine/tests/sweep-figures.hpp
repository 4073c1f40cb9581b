#pragma once
// The figures of the reference sweeps: each sweep's largest error, where it occurred and the bar
// it must stay under. CTest hides the output of passing tests, so besides stdout every figure is
// appended as one line to the file named by KIRAV_FIGURES_FILE (set by CTest, printed by
// tools/ci.d/05-figures.sh).

#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kirav/engine/time-scales.hpp"

namespace kirav::engine::testing {

// KIRAV_LARGE_SWEEP=1 widens every sweep; the default is the size CI runs.
inline bool largeSweep() {
  const char* v = std::getenv("KIRAV_LARGE_SWEEP");
  return v && std::string(v) == "1";
}

// Instants spread evenly over 1900-2100 (300, or 20,000 in the large sweep), stepped by whole
// hours within each day so the times of day vary too, each `extraMs` past its slot.
inline std::vector<Instant> sweepInstants1900To2100(Instant extraMs) {
  constexpr Instant k1900 = -2'208'988'800'000, k2100 = 4'102'444'800'000;
  const int n = largeSweep() ? 20000 : 300;
  std::vector<Instant> out;
  const double step = static_cast<double>(k2100 - k1900) / n;
  for (int i = 0; i < n; ++i) out.push_back(k1900 + static_cast<Instant>(i * step) + (i % 24) * 3'600'000 + extraMs);
  return out;
}

// The bar of the CI-size sweep, or the wider band the large sweep keeps where it reaches
// cases (high latitudes, far centuries) the CI grid does not.
inline double barFor(double ciBar, double largeBar) { return largeSweep() ? largeBar : ciBar; }

// The largest error of a sweep, with the sign it had, and the case it came from.
struct WorstCase {
  double value = 0;
  std::string where;
  int cases = 0;
  void note(double error, const std::string& at) {
    noteWith(error, [&] { return at; });
  }
  // Describes the case only when it is the new worst: for sweeps of many cheap cases.
  template <class Describe>
  void noteWith(double error, Describe&& describe) {
    ++cases;
    // A NaN error takes the place of the worst and keeps it, so it fails the bar.
    if (cases == 1 || std::isnan(error) || std::fabs(error) > std::fabs(value)) {
      value = error;
      where = describe();
    }
  }
};

struct Figure {
  std::string name;   // "sunrise", "Moon longitude"
  double worst;       // largest error found (its sign kept when it has one)
  std::string unit;   // "s", "\"", "km", "days"
  double bar;         // the test fails when |worst| is above it
  int cases = 0;      // cases compared, 0 when not counted
  std::string where;  // instant, place or body of the worst case
};

inline std::string figureLine(const Figure& f) {
  char head[200];
  std::snprintf(head, sizeof head, "figure: %-46s worst %11.4g %-4s", f.name.c_str(), f.worst, f.unit.c_str());
  std::string line = head;
  std::snprintf(head, sizeof head, " bar %9.4g", f.bar);
  line += head;
  if (f.cases > 0) line += " over " + std::to_string(f.cases);
  if (largeSweep()) line += " (large sweep)";
  if (!f.where.empty()) line += " at " + f.where;
  return line + "\n";
}

// Prints the figure, appends it to the figures file, and checks it against its bar.
inline void reportFigure(const Figure& f) {
  const std::string line = figureLine(f);
  std::fputs(line.c_str(), stdout);
  std::fflush(stdout);
  if (const char* path = std::getenv("KIRAV_FIGURES_FILE"); path && *path) {
    // One write of an O_APPEND file: lines of tests that CTest runs in parallel never interleave.
    const int fd = ::open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    EXPECT_GE(fd, 0) << "cannot open " << path;
    if (fd >= 0) {
      EXPECT_EQ(::write(fd, line.data(), line.size()), static_cast<ssize_t>(line.size())) << path;
      ::close(fd);
    }
  }
  EXPECT_LE(std::fabs(f.worst), f.bar) << f.name << " at " << f.where;
}

inline void reportFigure(const std::string& name, const WorstCase& w, const std::string& unit, double bar) {
  reportFigure({name, w.value, unit, bar, w.cases, w.where});
}

}  // namespace kirav::engine::testing
