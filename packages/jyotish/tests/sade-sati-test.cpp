#include "kirav/jyotish/sade-sati.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "kirav/engine/ayanamsa.hpp"
#include "kirav/engine/time-zones.hpp"
#include "swe-sky-reference.hpp"
#include "technique-fixture.hpp"

namespace kirav::engine {
namespace {

constexpr int64_t kDay = 86'400'000;

TEST(SadeSati, BadMoonSignsAndDates) {
  const std::pair<double, const char*> signs[] = {
      {12, "RangeError: natalMoonRashi must be integer in [0, 11], got 12"},
      {-1, "RangeError: natalMoonRashi must be integer in [0, 11], got -1"},
      {2.5, "RangeError: natalMoonRashi must be integer in [0, 11], got 2.5"},
  };
  for (auto [sign, want] : signs) {
    EXPECT_EQ(fixture::failure([&] { computeSadeSati(sign, 1'700'000'000'000); }), want);
    EXPECT_EQ(fixture::failure([&] { jyotish::calculateSadeSati(sign, 1'700'000'000'000); }), want);
    EXPECT_EQ(fixture::failure([&] { jyotish::calculateSadeSatiStudy(sign, 1'700'000'000'000); }), want);
  }
  const Instant y1850 = utcInstant(1850, 1, 1);
  EXPECT_EQ(fixture::failure([&] { computeSadeSati(3, y1850); }).substr(0, 13), "INVALID_DATE:");
  EXPECT_EQ(fixture::failure([&] { jyotish::calculateSadeSati(3, y1850); }).substr(0, 13), "INVALID_DATE:");
}

TEST(SadeSati, PhaseFollowsSaturnsSignFromTheMoon) {
  const Instant t = utcInstant(2024, 1, 1);
  const int saturn = rashiIndex(saturnSiderealLongitude(t));
  for (int moon = 0; moon < 12; ++moon) {
    const SadeSatiState s = computeSadeSati(moon, t);
    const int d = (saturn - moon + 12) % 12;
    const std::optional<int> want = d == 11 ? 1 : d == 0 ? 2 : d == 1 ? 3 : std::optional<int>{};
    EXPECT_EQ(s.phase, want) << moon;
    EXPECT_EQ(s.active, want.has_value());
    EXPECT_EQ(s.nextArcStart.has_value(), !s.active);
    EXPECT_EQ(jyotish::calculateSadeSati(moon, t).phase, want);
  }
}

TEST(SadeSati, AsyncSlicesGiveTheSynchronousStudy) {
  const Instant t = utcInstant(2010, 6, 1);
  jyotish::clearSaturnSignCache();
  const SadeSatiStudy sync = jyotish::calculateSadeSatiStudy(4, t);
  jyotish::clearSaturnSignCache();
  int yields = 0;
  const SadeSatiStudy async = jyotish::calculateSadeSatiStudyAsync(4, t, [&] { ++yields; });
  EXPECT_EQ(async.state, sync.state);
  ASSERT_EQ(async.phaseTimeframes.size(), 3u);
  for (int p = 0; p < 3; ++p) EXPECT_EQ(async.phaseTimeframes[p].intervals, sync.phaseTimeframes[p].intervals);
  // A step with a past deadline still makes progress, one unit at a time.
  jyotish::SadeSatiTask task(4, t, jyotish::SadeSatiTask::Goal::Study);
  int steps = 0;
  while (!task.step(std::chrono::steady_clock::time_point::min())) ++steps;
  EXPECT_GT(steps, 10);
  EXPECT_EQ(task.result().state, sync.state);
  (void)yields;
}

TEST(SadeSati, SignCacheHoldsAtMost256AndOnlyStudyYears) {
  jyotish::clearSaturnSignCache();
  // 240 days apart: always beyond the largest validity radius (75 days).
  for (int i = 0; i < 300; ++i) jyotish::cachedSaturnSign(utcInstant(1901, 1, 1) + i * 240 * kDay);
  EXPECT_EQ(jyotish::saturnSignCacheSize(), 256u);
  jyotish::clearSaturnSignCache();
  jyotish::cachedSaturnSign(utcInstant(2150, 1, 1));
  EXPECT_EQ(jyotish::saturnSignCacheSize(), 0u);
  // Within the validity radius the cached sign is the true one.
  for (int i = 0; i < 200; ++i) {
    const Instant x = utcInstant(1990, 1, 1) + i * 3 * kDay;
    EXPECT_EQ(jyotish::cachedSaturnSign(x), rashiIndex(saturnSiderealLongitude(x))) << i;
  }
}

TEST(SadeSati, TimeframesOfAnInactiveStateDescribeTheNextArc) {
  const Instant t = utcInstant(2024, 1, 1);
  const int saturn = rashiIndex(saturnSiderealLongitude(t));
  const int moon = (saturn + 5) % 12;  // far away
  const SadeSatiStudy s = jyotish::calculateSadeSatiStudy(moon, t);
  ASSERT_FALSE(s.state.active);
  ASSERT_TRUE(s.state.nextArcStart.has_value());
  ASSERT_TRUE(s.phaseTimeframes[0].startDate.has_value());
  EXPECT_EQ(*s.phaseTimeframes[0].startDate, *s.state.nextArcStart);
  EXPECT_TRUE(s.phaseTimeframes[2].endDate.has_value());
}

// Sign changes of Swiss Ephemeris's Saturn minus our ayanamsa, to the minute.
std::vector<std::pair<Instant, int>> sweSaturnIngresses(Instant from, Instant to) {
  testing::initSwissEphemeris();
  const auto sign = [](Instant t) {
    testing::useOurDeltaT(t);
    return rashiIndex(testing::sweApparentLongitude(SE_SATURN, static_cast<double>(t)) - getAyanamsa(t));
  };
  std::vector<std::pair<Instant, int>> out;
  int prev = sign(from);
  for (Instant t = from + kDay; t <= to; t += kDay) {
    const int s = sign(t);
    if (s == prev) continue;
    Instant lo = t - kDay, hi = t;
    while (hi - lo > 60'000) {
      const Instant mid = lo + (hi - lo) / 2;
      (sign(mid) == prev ? lo : hi) = mid;
    }
    out.push_back({hi, s});
    prev = s;
  }
  return out;
}

// The arc containing `at`, merging gaps outside shorter than `gapDays`.
std::pair<Instant, Instant> referenceArc(const std::vector<std::pair<Instant, int>>& changes, int moon, Instant at,
                                         int64_t gapDays) {
  const auto in = [&](int s) { return ((s - moon + 12) % 12) <= 1 || ((s - moon + 12) % 12) == 11; };
  // Intervals inside the arc.
  std::vector<std::pair<Instant, Instant>> spans;
  for (std::size_t i = 0; i + 1 < changes.size(); ++i)
    if (in(changes[i].second)) spans.push_back({changes[i].first, changes[i + 1].first});
  std::vector<std::pair<Instant, Instant>> merged;
  for (const auto& s : spans) {
    if (!merged.empty() && s.first - merged.back().second < gapDays * kDay)
      merged.back().second = s.second;
    else
      merged.push_back(s);
  }
  for (const auto& m : merged)
    if (m.first <= at && at < m.second) return m;
  return {0, 0};
}

TEST(SadeSati, ArcBoundariesMatchSwissEphemerisIngresses) {
  const auto changes = sweSaturnIngresses(utcInstant(2014, 1, 1), utcInstant(2046, 1, 1));
  const Instant t = utcInstant(2024, 1, 1);
  // Moon in Makara: Saturn entered Dhanus, fell back into Vrischika for about four months in
  // 2017, so the engine's arc starts at the second entry while the study's arc spans the
  // return.
  const int moon = 9;
  const auto engineArc = referenceArc(changes, moon, t, 90);
  const auto studyArc = referenceArc(changes, moon, t, 400);
  const SadeSatiState e = computeSadeSati(moon, t);
  const SadeSatiState a = jyotish::calculateSadeSati(moon, t);
  ASSERT_TRUE(e.currentArcStart && e.currentArcEnd && a.currentArcStart && a.currentArcEnd);
  const auto days = [](Instant ours, Instant ref) { return static_cast<double>(ours - ref) / kDay; };
  testing::WorstCase boundaries;
  boundaries.note(days(*e.currentArcStart, engineArc.first), "engine start " + toIsoString(*e.currentArcStart));
  boundaries.note(days(*e.currentArcEnd, engineArc.second), "engine end " + toIsoString(*e.currentArcEnd));
  boundaries.note(days(*a.currentArcStart, studyArc.first), "study start " + toIsoString(*a.currentArcStart));
  boundaries.note(days(*a.currentArcEnd, studyArc.second), "study end " + toIsoString(*a.currentArcEnd));
  // Bars within 1.5 times the largest difference, or the day the refinement steps by, if smaller.
  testing::reportFigure("Sade Sati arc of Makara 2024 vs ingresses", boundaries, "days", 0.7);
  EXPECT_GT(engineArc.first - studyArc.first, 90 * kDay);  // the retrograde gaps really differ

  // Phase intervals: Dhanus twice (retrograde return), Makara once, Kumbha once, Meena twice.
  const SadeSatiStudy s = jyotish::calculateSadeSatiStudy(moon, t);
  EXPECT_TRUE(s.phaseTimeframes[0].hasRetrogradeReturn);
  EXPECT_EQ(s.phaseTimeframes[0].intervals.size(), 2u);
  EXPECT_EQ(*s.phaseTimeframes[0].startDate, *a.currentArcStart);
  EXPECT_EQ(*s.phaseTimeframes[2].endDate, *a.currentArcEnd);
  // Distance in days to the nearest reference ingress.
  const auto nearest = [&](Instant t) {
    double best = 1e18;
    for (const auto& c : changes) best = std::min(best, std::fabs(static_cast<double>(t - c.first)));
    return best / kDay;
  };
  testing::WorstCase phaseStarts;
  for (const auto& f : s.phaseTimeframes)
    for (const auto& iv : f.intervals) phaseStarts.note(nearest(iv.startDate), toIsoString(iv.startDate));
  testing::reportFigure("Sade Sati phase starts vs ingresses", phaseStarts, "days", 0.48);

  // Inactive: the next entry, for every Moon sign not in the arc.
  testing::WorstCase entries;
  for (int m = 0; m < 12; ++m) {
    const SadeSatiState x = computeSadeSati(m, utcInstant(2014, 6, 1));
    if (x.active || !x.nextArcStart) continue;
    entries.note(nearest(*x.nextArcStart), "Moon sign " + std::to_string(m) + " " + toIsoString(*x.nextArcStart));
    EXPECT_EQ(jyotish::calculateSadeSati(m, utcInstant(2014, 6, 1)).nextArcStart.has_value(), true);
  }
  testing::reportFigure("Sade Sati next entries vs ingresses", entries, "days", 1.0);
}

// Whether a gap outside the arc near `at` is too close to a search threshold to classify.
bool gapNear(const std::vector<std::pair<Instant, int>>& changes, int moon, int64_t thresholdDays) {
  const auto in = [&](int s) { return ((s - moon + 12) % 12) <= 1 || ((s - moon + 12) % 12) == 11; };
  for (std::size_t i = 1; i + 1 < changes.size(); ++i)
    if (!in(changes[i].second) && in(changes[i - 1].second) && in(changes[i + 1].second)) {
      const double days = static_cast<double>(changes[i + 1].first - changes[i].first) / kDay;
      if (std::fabs(days - thresholdDays) < 14) return true;
    }
  return false;
}

// Every Moon sign at instants a decade apart (KIRAV_LARGE_SWEEP=1: every year).
TEST(SadeSati, ActiveArcsForEveryMoonSignMatchSwissEphemeris) {
  const auto changes = sweSaturnIngresses(utcInstant(1955, 1, 1), utcInstant(2085, 1, 1));
  testing::WorstCase engine, study;
  int arcs = 0;
  const int stepYears = testing::largeSweep() ? 1 : 10;
  for (int year = 1985; year <= 2050; year += stepYears) {
    const Instant t = utcInstant(year, 7, 1);
    for (int moon = 0; moon < 12; ++moon) {
      const SadeSatiState e = computeSadeSati(moon, t);
      if (!e.active) continue;
      ++arcs;
      const SadeSatiState a = jyotish::calculateSadeSati(moon, t);
      ASSERT_TRUE(e.currentArcStart && e.currentArcEnd && a.currentArcStart && a.currentArcEnd);
      if (!gapNear(changes, moon, 90)) {
        const auto ref = referenceArc(changes, moon, t, 90);
        const std::string at = "Moon sign " + std::to_string(moon) + " in " + std::to_string(year);
        engine.note(static_cast<double>(*e.currentArcStart - ref.first) / kDay, "start, " + at);
        engine.note(static_cast<double>(*e.currentArcEnd - ref.second) / kDay, "end, " + at);
      }
      if (!gapNear(changes, moon, 400)) {
        const auto ref = referenceArc(changes, moon, t, 400);
        const std::string at = "Moon sign " + std::to_string(moon) + " in " + std::to_string(year);
        study.note(static_cast<double>(*a.currentArcStart - ref.first) / kDay, "start, " + at);
        study.note(static_cast<double>(*a.currentArcEnd - ref.second) / kDay, "end, " + at);
      }
    }
  }
  std::printf("Sade Sati: %d active arcs compared\n", arcs);
  // The day-by-day refinement puts a boundary up to one day after the true ingress; a small
  // margin covers the two ephemerides' difference near a station.
  testing::reportFigure("Sade Sati arcs, engine, vs ingresses", engine, "days", 1.05);
  testing::reportFigure("Sade Sati arcs, study, vs ingresses", study, "days", 1.05);
}

}  // namespace
}  // namespace kirav::engine
