// Wall time and zone offsets against the system zone database as read by tools we did not
// write: zdump, or else Python's zoneinfo. Cases are generated at test time around every
// transition from 1900 to 2100.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kirav/engine/time-zones.hpp"
#include "sweep-figures.hpp"

namespace kirav::engine {
namespace {

constexpr Instant kMinute = 60'000;
constexpr Instant kHour = 3'600'000;

// One change of offset, as both readers deliver it: `at` is the first instant in milliseconds
// under the new offset. The offsets stay in seconds because local mean times are not whole
// minutes; they are divided by 60 only where they are compared with the engine.
struct Transition {
  Instant at;
  int beforeSeconds;
  int afterSeconds;
};

bool runnable(const char* path) { return ::access(path, X_OK) == 0; }

// The deleter runs pclose, which waits for the child. Its exit status is dropped, so a command
// that fails without output gives an empty string, just as a failed popen does. Reading stops once
// 8 MiB are held.
std::string capture(const std::string& command) {
  std::string out;
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
  if (!pipe) return out;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe.get())) > 0 && out.size() < (8u << 20)) out.append(buffer, n);
  return out;
}

// Months count from 1, as utcInstant takes them; an unknown name gives 0.
int monthIndex(const char* name) {
  static const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  for (int i = 0; i < 12; ++i)
    if (std::strcmp(kMonths[i], name) == 0) return i + 1;
  return 0;
}

// zdump -v prints each transition as two lines: the last second before and the first after.
std::vector<Transition> fromZdump(const std::string& zone) {
  std::vector<Transition> out;
  std::optional<std::pair<Instant, int>> previous;
  const std::string text = capture("/usr/bin/zdump -v -c 1900,2101 " + zone);
  size_t pos = 0;
  while (pos < text.size()) {
    // The last line may lack a newline: npos is then cut to the text size, and the next `pos` lies
    // past the end, which stops the loop.
    const size_t end = std::min(text.find('\n', pos), text.size());
    const std::string line = text.substr(pos, end - pos);
    pos = end + 1;
    const size_t gmtoff = line.find("gmtoff=");
    if (line.find(" UT = ") == std::string::npos || gmtoff == std::string::npos) continue;
    char weekday[4], month[4];
    int day, hour, minute, second, year;
    // Each line starts with the zone name, so parsing begins after it, at text such as "Sun Mar 11
    // 07:00:00 2007 UT". The width 3 leaves room for the terminator in the four-byte buffers.
    if (std::sscanf(line.c_str() + zone.size(), " %3s %3s %d %d:%d:%d %d UT", weekday, month, &day, &hour, &minute,
                    &second, &year) != 7)
      continue;
    const Instant at = utcInstant(year, monthIndex(month), day, hour, minute, second);
    const int offset = std::atoi(line.c_str() + gmtoff + 7);
    // Only two lines exactly one second apart with different offsets make a transition. For New
    // York in March 2007, 06:59:59 with -18000 and 07:00:00 with -14400 give a transition at
    // 07:00:00 UTC. A pair that changes only the abbreviation or the DST flag is dropped.
    if (previous && previous->first + 1000 == at && previous->second != offset)
      out.push_back({at, previous->second, offset});
    previous = {at, offset};
  }
  return out;
}

// Daily samples, then bisection to the second: finds every transition more than a day apart.
std::vector<Transition> fromPython(const std::string& zone) {
  // The scan runs from the start of 1900 to the start of 2101 in UTC. The bisection keeps off(lo)
  // equal to the old offset and off(hi) different, so hi ends as the first second of the new one.
  // The shell command wraps this text in single quotes, so it must contain none itself.
  const std::string script =
      "import sys\n"
      "from datetime import datetime, timezone\n"
      "from zoneinfo import ZoneInfo\n"
      "z = ZoneInfo(sys.argv[1])\n"
      "off = lambda t: int(datetime.fromtimestamp(t, timezone.utc).astimezone(z).utcoffset().total_seconds())\n"
      "t = -2208988800\n"
      "while t < 4133980800:\n"
      "    a, b = off(t), off(t + 86400)\n"
      "    if a != b:\n"
      "        lo, hi = t, t + 86400\n"
      "        while hi - lo > 1:\n"
      "            mid = (lo + hi) // 2\n"
      "            if off(mid) == a: lo = mid\n"
      "            else: hi = mid\n"
      "        print(hi, a, off(hi))\n"
      "    t += 86400\n";
  std::vector<Transition> out;
  const std::string text = capture("/usr/bin/python3 -c '" + script + "' " + zone);
  long long at;
  int before, after, used;
  // %n stores how many characters were consumed without adding to the returned count, so `p` moves
  // on by exactly one record and the loop ends when three numbers can no longer be read.
  for (const char* p = text.c_str(); std::sscanf(p, "%lld %d %d%n", &at, &before, &after, &used) == 3; p += used)
    out.push_back({at * 1000, before, after});
  return out;
}

// The transitions must be in ascending order and not empty, since offsetAt searches them by
// bisection and falls back on the first one.
struct Oracle {
  std::vector<Transition> transitions;
  // Minutes in force at t, cut towards zero as the engine reads local mean time.
  int offsetAt(Instant t) const {
    // Finds the first transition later than t, so an instant equal to `at` already has the new
    // offset. Division truncates: -17762 seconds become -296 minutes, not -297.
    auto it = std::upper_bound(transitions.begin(), transitions.end(), t,
                               [](Instant x, const Transition& tr) { return x < tr.at; });
    if (it == transitions.begin()) return transitions.front().beforeSeconds / 60;
    return std::prev(it)->afterSeconds / 60;
  }
};

struct ZoneCheck {
  int transitions = -1;  // -1 when no tool can read the database
  int cases = 0;
  int differing = 0;
  std::string firstDiffering;
  std::string source;
};

// Checks one zone against the tool's reading of the database.
ZoneCheck agreesAroundEveryTransition(const std::string& zone, bool quiet) {
  ZoneCheck out;
  Oracle oracle;
  const char* source = "zdump";
  const bool zdump = runnable("/usr/bin/zdump");
  if (zdump) oracle.transitions = fromZdump(zone);
  // Python is used only when zdump cannot be run, not when zdump lists nothing.
  if (!zdump && runnable("/usr/bin/python3")) {
    oracle.transitions = fromPython(zone);
    source = "python zoneinfo";
  }
  if (!zdump && !runnable("/usr/bin/python3")) return out;
  out.source = source;
  out.transitions = 0;
  if (oracle.transitions.empty()) return out;
  // Passes `agree` through so that it can sit inside EXPECT_TRUE. `differing` grows only on a
  // disagreement, and the text of the first one is kept.
  const auto count = [&](bool agree, const std::string& what) {
    ++out.cases;
    if (!agree && out.differing++ == 0) out.firstDiffering = zone + " " + what;
    return agree;
  };

  const Timezone tz(zone);
  int checkedTransitions = 0, checkedWalls = 0, isolatedSkips = 0;
  for (size_t k = 0; k < oracle.transitions.size(); ++k) {
    const Transition& tr = oracle.transitions[k];
    const int o1 = tr.beforeSeconds / 60, o2 = tr.afterSeconds / 60;
    for (const Instant x : {tr.at - 86'400'000, tr.at - 1000, tr.at - 1, tr.at, tr.at + 1, tr.at + 86'400'000})
      EXPECT_TRUE(count(resolveUtcOffset(tz, x) == oracle.offsetAt(x), "offset at " + toIsoString(x)))
          << zone << " at " << toIsoString(x) << ": ours " << resolveUtcOffset(tz, x) << ", tool "
          << oracle.offsetAt(x);
    ++checkedTransitions;
    // The gap rule reads "the offset before"; that needs the neighbours two days away.
    const bool isolated = (k == 0 || tr.at - oracle.transitions[k - 1].at > 2 * 86'400'000) &&
                          (k + 1 == oracle.transitions.size() || oracle.transitions[k + 1].at - tr.at > 2 * 86'400'000);
    // Offsets equal after truncation leave no gap or overlap in whole minutes to test. Only the
    // close pairs are counted as skips.
    if (!isolated || o1 == o2) {
      isolatedSkips += isolated ? 0 : 1;
      continue;
    }
    // The transition read on the old and the new clock. From -300 to -240 at 07:00 UTC this gives
    // 02:00 and 03:00, so walls from 02:00 up to but not including 03:00 do not exist. When the
    // clock goes back, the same span occurs twice.
    const Instant wa = tr.at + o1 * kMinute, wb = tr.at + o2 * kMinute;
    const Instant lo = std::min(wa, wb), hi = std::max(wa, wb);
    for (const Instant w : {lo - 25 * kHour, lo - kHour, lo - 1, lo, lo + (hi - lo) / 2, hi - 1, hi, hi + 1, hi + kHour,
                            hi + 25 * kHour}) {
      // What the database says: every reading (w - offset) whose offset is in force then.
      std::optional<WallTimeResult> expected;
      // In an overlap both offsets hold and the earlier instant wins: with -240 changing to -300
      // at 06:00 UTC, wall 01:30 is 05:30 UTC at -240, not 06:30 at -300.
      for (const int c : {o1, o2}) {
        const Instant utc = w - c * kMinute;
        if (oracle.offsetAt(utc) == c && (!expected || utc < expected->utcMs)) expected = WallTimeResult{utc, c};
      }
      // The old offset fixes the instant and the new one is reported: wall 02:30 in the gap above
      // becomes 07:30 UTC at -240, which reads 03:30.
      if (!expected) expected = WallTimeResult{w - o1 * kMinute, o2};  // in the gap: moved forward
      const WallTimeResult got = wallTimeToUtc(w, tz);
      EXPECT_TRUE(count(got == *expected, "wall " + toIsoString(w)))
          << zone << " wall " << toIsoString(w) << " near " << toIsoString(tr.at) << " got " << toIsoString(got.utcMs)
          << " " << got.offsetMinutes << ", tool " << toIsoString(expected->utcMs) << " " << expected->offsetMinutes;
      // A hint decides only if its offset is in force at the instant it implies, so -300 selects
      // the later 01:30 in the overlap. Otherwise the unhinted answer is expected, as with both
      // hints in a gap.
      for (const int hint : {o1, o2}) {
        const Instant utc = w - hint * kMinute;
        const WallTimeResult hinted = oracle.offsetAt(utc) == hint ? WallTimeResult{utc, hint} : *expected;
        const WallTimeResult gotHinted = wallTimeToUtc(w, tz, hint);
        EXPECT_TRUE(count(gotHinted == hinted, "wall " + toIsoString(w) + " hint " + std::to_string(hint)))
            << zone << " wall " << toIsoString(w) << " hint " << hint << " got " << toIsoString(gotHinted.utcMs) << " "
            << gotHinted.offsetMinutes << ", tool " << toIsoString(hinted.utcMs) << " " << hinted.offsetMinutes;
      }
      ++checkedWalls;
    }
  }
  // `quiet` silences only this summary; the expectations above still report failures.
  if (!quiet)
    std::printf("[ oracle ] %s (%s): %d transitions, %d wall times x 3, %d close pairs not wall-checked\n",
                zone.c_str(), source, checkedTransitions, checkedWalls, isolatedSkips);
  out.transitions = checkedTransitions;
  return out;
}

class WallTimeOracle : public ::testing::TestWithParam<const char*> {};

TEST_P(WallTimeOracle, AgreesAroundEveryTransition) {
  const ZoneCheck c = agreesAroundEveryTransition(GetParam(), false);
  ASSERT_GE(c.transitions, 0) << "no zone database tool (zdump, python3 zoneinfo)";
  EXPECT_GT(c.transitions, 0) << "the tool listed no transition";
  testing::reportFigure({std::string("wall time vs ") + c.source + " " + GetParam() + " differing",
                         static_cast<double>(c.differing), "cases", 0.0, c.cases, c.firstDiffering});
}

// Every zone of the database: opt in with KIRAV_ZONE_SWEEP=1 (about 15 s).
TEST(WallTimeOracleSweep, EveryZoneOfTheDatabase) {
  const char* on = std::getenv("KIRAV_ZONE_SWEEP");
  if (!on || std::string(on) != "1") GTEST_SKIP() << "set KIRAV_ZONE_SWEEP=1 to sweep every zone";
  std::ifstream index("/usr/share/zoneinfo/tzdata.zi");
  std::string line;
  int zones = 0, transitions = 0, cases = 0, differing = 0;
  std::string firstDiffering;
  while (std::getline(index, line)) {
    // Zone records start with "Z " and the name ends at the next space, so "Z Africa/Abidjan
    // -0:16:8" gives "Africa/Abidjan". Other records, links among them, are passed over.
    if (!line.starts_with("Z ")) continue;
    const std::string zone = line.substr(2, line.find(' ', 2) - 2);
    const ZoneCheck c = agreesAroundEveryTransition(zone, true);
    // Zero transitions are accepted here, unlike in the test per zone, because a zone may have
    // kept one offset throughout.
    ASSERT_GE(c.transitions, 0) << "no zone database tool (zdump, python3 zoneinfo)";
    transitions += c.transitions;
    cases += c.cases;
    // Must come before the sum below grows: `differing` is still 0 only if no earlier zone
    // disagreed.
    if (c.differing > 0 && differing == 0) firstDiffering = c.firstDiffering;
    differing += c.differing;
    ++zones;
  }
  std::printf("[ oracle ] swept %d zones, %d transitions\n", zones, transitions);
  testing::reportFigure(
      {"wall time, every zone, differing", static_cast<double>(differing), "cases", 0.0, cases, firstDiffering});
  // Also fails when the index cannot be opened, since the loop then never runs.
  EXPECT_GT(zones, 300);
}

INSTANTIATE_TEST_SUITE_P(Zones, WallTimeOracle,
                         ::testing::Values("America/New_York", "Europe/London", "Australia/Lord_Howe", "Asia/Kolkata",
                                           "Africa/Casablanca"),
                         [](const auto& info) {
                           // GoogleTest allows only letters, digits and underscores in these
                           // names, so "Europe/London" becomes "Europe_London".
                           std::string n = info.param;
                           std::replace(n.begin(), n.end(), '/', '_');
                           return n;
                         });

}  // namespace
}  // namespace kirav::engine
