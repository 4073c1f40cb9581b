/*
 * Checks the conversion between a birth's wall time and the instants it names, in both directions,
 * for named time zones. The result is a list, because a clock change can leave a wall time with no
 * instant or give it two, and the validity check must agree with whether that list is empty. Fixed
 * cases pin known changes, impossible fields and errors. A wider sweep then runs a Python script,
 * reads its lines back as expected instants and compares them with the library's own answers.
 */
#include "kirav/jyotish/wall-time.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "kirav/engine/time-zones.hpp"
#include "sweep-figures.hpp"

namespace kirav::jyotish {
namespace {

using engine::Instant;
using engine::utcInstant;

TEST(WallTime, FixedBirthsInKolkata) {
  struct Case {
    BirthWallTime wall;
    std::vector<Instant> instants;
  };
  // The two instants of 1942 are the same reading at +06:30 and at +05:30: 23:30 less 6:30 is
  // 17:00 UTC, less 5:30 is 18:00 UTC. In 1903 local mean time applies, so 12:00:00 less 5:21:10
  // gives 06:38:50 UTC.
  const Case cases[] = {
      {{1941, 10, 1, 0, 30, 0}, {}},  // the war-time clock jumped 00:00 -> 01:00
      {{1942, 5, 14, 23, 30, 0}, {utcInstant(1942, 5, 14, 17), utcInstant(1942, 5, 14, 18)}},
      {{1906, 1, 1, 0, 5, 0}, {}},  // local mean time +05:21:10 to +05:30
      {{1903, 6, 1, 12, 0, 0}, {utcInstant(1903, 6, 1, 6, 38, 50)}},
      {{2001, 9, 5, 11, 45, 0}, {utcInstant(2001, 9, 5, 6, 15)}},
  };
  for (const Case& c : cases) {
    // Vectors compare element by element, so an overlap must list the earlier instant first.
    EXPECT_EQ(birthWallTimeToInstants(c.wall, "Asia/Kolkata"), c.instants) << c.wall.year;
    EXPECT_EQ(isBirthWallTimeValid(c.wall, "Asia/Kolkata"), !c.instants.empty()) << c.wall.year;
  }
  EXPECT_EQ(birthWallTimeToInstant({1903, 6, 1, 12, 0, 0}, "Asia/Kolkata"), utcInstant(1903, 6, 1, 6, 38, 50));
  EXPECT_EQ(birthClockOffsetSeconds(utcInstant(1903, 6, 1), "Asia/Kolkata"), 5 * 3600 + 21 * 60 + 10);
  EXPECT_EQ(instantToBirthWallTime(utcInstant(1903, 6, 1, 6, 38, 50), "Asia/Kolkata"),
            (BirthWallTime{1903, 6, 1, 12, 0, 0}));
}

TEST(WallTime, ASubMinuteGapHasNoInstant) {
  // Amsterdam moved from +00:19:32 to +00:20 on 1937-07-01: 00:00:00-00:00:27 never showed.
  const BirthWallTime inGap{1937, 7, 1, 0, 0, 10};
  EXPECT_TRUE(birthWallTimeToInstants(inGap, "Europe/Amsterdam").empty());
  EXPECT_FALSE(isBirthWallTimeValid(inGap, "Europe/Amsterdam"));
  // The offset grows by 20:00 less 19:32, which is 28 seconds, so second 28 is the first the clock
  // showed that day. Offsets rounded to whole minutes would lose this gap.
  EXPECT_EQ(birthWallTimeToInstants({1937, 7, 1, 0, 0, 28}, "Europe/Amsterdam").size(), 1u);
}

TEST(WallTime, FieldsOutOfRangeNeverRoundTrip) {
  // None of these may be normalised into a neighbouring date, such as 29 February 2023 into 1
  // March; each must simply be reported as invalid.
  for (const BirthWallTime& w : {BirthWallTime{2023, 2, 29, 12, 0, 0}, BirthWallTime{2023, 13, 1, 12, 0, 0},
                                 BirthWallTime{2023, 1, 1, 24, 0, 0}, BirthWallTime{2023, 1, 1, 12, 60, 0},
                                 // extremes the fuzzer found: no overflow, just no round trip
                                 BirthWallTime{2001, INT32_MIN, 6, 11, 45, 0},
                                 BirthWallTime{INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX}})
    EXPECT_FALSE(isBirthWallTimeValid(w, "Asia/Kolkata")) << w.month << " " << w.day;
}

// The conversions throw for a zone they cannot resolve, while the validity check answers false for
// the same zone, so its callers need no handler for that case.
TEST(WallTime, UnknownZonesAndFarInstantsRaise) {
  EXPECT_THROW(instantToBirthWallTime(0, "Mars/Olympus"), WallClockError);
  EXPECT_THROW(birthWallTimeToInstants({2000, 1, 1, 0, 0, 0}, "../etc/passwd"), WallClockError);
  // Instants count milliseconds, which puts this one some 285,000 years after 1970.
  EXPECT_THROW(instantToBirthWallTime(9'000'000'000'000'000, "UTC"), WallClockError);
  EXPECT_FALSE(isBirthWallTimeValid({2000, 1, 1, 0, 0, 0}, "Mars/Olympus"));
  EXPECT_FALSE(isBirthWallTimeValid({2'000'000'000, 1, 1, 0, 0, 0}, "UTC"));
  try {
    instantToBirthWallTime(0, "Nowhere");
  } catch (const WallClockError& e) {
    EXPECT_STREQ(e.what(), "Unable to resolve the birth time in the selected timezone.");
  }
}

// Returns what the command writes to standard output. A pipe that cannot be opened also gives an
// empty text, and the exit status is dropped, so the caller judges by emptiness alone.
std::string capture(const std::string& command) {
  std::string out;
  // The deleter closes the pipe on every return; unique_ptr does not call it for a null pointer.
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
  if (!pipe) return out;
  char buffer[1 << 16];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe.get())) > 0) out.append(buffer, n);
  return out;
}

BirthWallTime parseWall(const std::string& t) {
  BirthWallTime w;
  // %d reads decimal even after a leading zero, so "08" is 8, where %i would take it as octal.
  std::sscanf(t.c_str(), "%d-%d-%dT%d:%d:%d", &w.year, &w.month, &w.day, &w.hour, &w.minute, &w.second);
  return w;
}

// Every clock change 1900-2100 of the zones (all of them with KIRAV_ZONE_SWEEP=1), as Python's
// zoneinfo reads the same zone files: the wall times at the ends, the middle and one second
// either side of each gap and overlap.
TEST(WallTime, AgreesWithZoneinfoAroundEveryClockChange) {
  const char* all = std::getenv("KIRAV_ZONE_SWEEP");
  const bool every = all && std::string(all) == "1";
  const std::string zones = every ? "--all"
                                  : "Asia/Kolkata Europe/Amsterdam Pacific/Apia Australia/Lord_Howe "
                                    "America/New_York Europe/London America/Sao_Paulo Asia/Kathmandu "
                                    "Africa/Casablanca Europe/Moscow America/St_Johns Asia/Dhaka";
  const std::string script = std::string(KIRAV_SOURCE_ROOT) + "/packages/jyotish/tests/zone-oracle.py";
  // The script path is quoted so that a source root with spaces works; the zones stay unquoted so
  // that the shell splits them into separate arguments.
  const std::string text = capture("python3 '" + script + "' " + zones);
  ASSERT_FALSE(text.empty()) << "python3 with zoneinfo is needed for this check";
  std::istringstream lines(text);
  std::string line, firstMismatch;
  int cases = 0, mismatches = 0, gaps = 0, overlaps = 0;
  std::string lastZone;
  int zoneCount = 0;
  // Each line holds a zone, a wall time, a count and then that many instants in epoch seconds,
  // which become milliseconds below.
  while (std::getline(lines, line)) {
    std::istringstream in(line);
    std::string zone, wallText;
    int count = 0;
    in >> zone >> wallText >> count;
    std::vector<Instant> want;
    for (int i = 0; i < count; ++i) {
      long long s = 0;
      in >> s;
      want.push_back(static_cast<Instant>(s) * 1000);
    }
    // Counts a zone when its name differs from the line before, so the figure relies on each
    // zone's lines standing together.
    if (zone != lastZone) ++zoneCount, lastZone = zone;
    ++cases;
    gaps += count == 0;
    overlaps += count == 2;
    const BirthWallTime wall = parseWall(wallText);
    const std::vector<Instant> got = birthWallTimeToInstants(wall, zone);
    const bool valid = isBirthWallTimeValid(wall, zone);
    bool same = got == want && valid == !want.empty();
    // The single-instant function is compared only where the answer is unique; for gaps and
    // overlaps this sweep does not check what it returns.
    if (same && want.size() == 1) same = birthWallTimeToInstant(wall, zone) == want.front();
    // The && raises the count only on a failure, and the text is kept only when the count reaches
    // 1.
    if (!same && ++mismatches == 1) firstMismatch = zone + " " + wallText;
  }
  std::printf("zones %d, wall times %d (%d in gaps, %d in overlaps)\n", zoneCount, cases, gaps, overlaps);
  // A floor on the number of cases, so that a script that stops early cannot pass with a handful
  // of matching lines.
  EXPECT_GT(cases, every ? 10000 : 1000);
  engine::testing::reportFigure({"wall time vs zoneinfo: mismatches", static_cast<double>(mismatches), "", 0, cases,
                                 mismatches ? firstMismatch : std::to_string(zoneCount) + " zones"});
}

}  // namespace
}  // namespace kirav::jyotish
