// The overview run: slots, views, the annual first-return message, cancellation, and the
// cache of finished views.

#include "kirav/jyotish/overview.hpp"

#include <gtest/gtest.h>

#include "kirav/engine/chart-tables.hpp"
#include "kirav/engine/time-scales.hpp"
#include "kirav/jyotish/sade-sati.hpp"

namespace kirav::jyotish {
namespace {

using engine::Instant;
using engine::utcInstant;

// 04:30 UTC is 10:00 in the birth zone, which is 5 hours 30 minutes ahead. The cycle numbers and
// return instants checked below are all counted from this instant, except in the New Year's Eve
// case.
const BirthRecord kBirth{utcInstant(1990, 5, 15, 4, 30), 28.6139, 77.209, "Asia/Kolkata"};

struct Fixture {
  std::shared_ptr<const engine::RashiChart> d1;
  std::optional<int> nakshatra;
};
// The static local is filled on the first call and reused afterwards, so the foundation is
// calculated once for the whole test program. The chart is held by shared pointer, and each run
// receives the same one.
const Fixture& fixture() {
  static const Fixture f = [] {
    const auto foundation = calculatePersonalJyotishAsync(kBirth, {});
    return Fixture{foundation->chart, foundation->panchang.nakshatra.index};
  }();
  return f;
}

// The defaults give a full run with no stop and no yield callback. Passing std::nullopt as the
// nakshatra is different from leaving it out: left out, the fixture's value is used; passed, the
// run has no birth star.
OverviewStudies run(Instant at, std::optional<std::string_view> view = std::nullopt, const StudySignal& signal = {},
                    std::optional<int> nakshatra = fixture().nakshatra, const BirthRecord& birth = kBirth) {
  return calculateOverviewStudiesAsync(birth, fixture().d1, nakshatra, at, signal, view);
}

TEST(Overview, AFullRunFillsEveryStudy) {
  const OverviewStudies s = run(utcInstant(2024, 6, 1, 6));
  EXPECT_EQ(s.asOf, utcInstant(2024, 6, 1, 6));
  // The text after << is evaluated only when the check fails, so the error is dereferenced only
  // for a slot that has no data.
  for (OverviewTask t : OVERVIEW_TASKS) EXPECT_TRUE(s.hasData(t)) << overviewTaskName(t) << ": " << *s.error(t);
  EXPECT_EQ(s.annualReturns.data->cycles.size(), 9u);
  // 2024 - 1990 = 34, and the mid-May return has already passed on 1 June. The same check in April
  // would give 33.
  EXPECT_EQ(s.annualReturns.data->annualAge, 34);
  EXPECT_EQ(s.transits.data->grahas[0].rashi.name, engine::rashiNames[s.transits.data->grahas[0].rashi.index]);
  EXPECT_EQ(s.chalit.data->planets.size(), 9u);
}

TEST(Overview, AViewRunsOnlyItsTasks) {
  const OverviewStudies s = run(utcInstant(2024, 6, 1), "jaimini");
  for (OverviewTask t : OVERVIEW_TASKS) {
    const bool wanted = t == OverviewTask::JaiminiSeven || t == OverviewTask::JaiminiEight;
    EXPECT_EQ(s.hasData(t), wanted) << overviewTaskName(t);
    if (!wanted) {
      // A slot outside the view is not left blank: it carries its own message, which tells "not
      // asked for" apart from "failed".
      EXPECT_EQ(s.error(t), std::string(kStudyNotRequested)) << overviewTaskName(t);
    }
  }
  // Both names stand for the same set of studies. The cache test below depends on this when it
  // writes under one name and reads under the other.
  EXPECT_EQ(overviewStudyKeys("dashaReference"), overviewStudyKeys("dasha"));
  EXPECT_TRUE(overviewStudyKeys("details").empty());
  EXPECT_EQ(personalStudyViews.front().label, "Profile");
  EXPECT_EQ(partnerStudyViews[1].label, "Vara\u2013Vadhu comparison");
}

TEST(Overview, BeforeTheFirstSolarReturnOnlyTheAnnualSlotFailsWithItsMessage) {
  const Instant firstReturn = engine::solarReturnInstant(kBirth.birthInstant, 1);
  // One day, in milliseconds, before the first return. The run does not throw here: the annual
  // failure stays in its slot and the other tasks still complete.
  const OverviewStudies s = run(firstReturn - 86'400'000);
  EXPECT_EQ(s.annualReturns.error, std::string(kFirstAnnualReturnPending));
  for (OverviewTask t : OVERVIEW_TASKS) {
    if (t != OverviewTask::AnnualReturns) {
      EXPECT_TRUE(s.hasData(t)) << overviewTaskName(t);
    }
  }
  // Without a birth nakshatra the daily Moon slot holds the default text.
  const OverviewStudies noStar = run(utcInstant(2024, 6, 1), "dailyMoon", {}, std::nullopt);
  EXPECT_EQ(noStar.dailyMoon.error, std::string(kStudyUnavailable));
}

TEST(Overview, OneMillisecondAfterASolarReturnIsTheNewCycle) {
  for (int cycle : {1, 10, 33}) {
    const Instant r = engine::solarReturnInstant(kBirth.birthInstant, cycle);
    EXPECT_EQ(calculateAnnualReturns(kBirth.birthInstant, kBirth.location(), r + 1).annualAge, cycle);
    // The return instant itself already belongs to the new cycle, so the boundary is inclusive at
    // its start.
    EXPECT_EQ(calculateAnnualReturns(kBirth.birthInstant, kBirth.location(), r).annualAge, cycle);
    // Cycle 1 is left out because there is no cycle 0 before it; that stretch throws, as the last
    // check shows.
    if (cycle > 1) {
      EXPECT_EQ(calculateAnnualReturns(kBirth.birthInstant, kBirth.location(), r - 1).annualAge, cycle - 1);
    }
  }
  // A New Year's Eve birth whose 17th return falls on 1 January: the UTC years differ by 18
  // a minute before it, and the cycle is still the 16th.
  const Instant eve = utcInstant(1978, 12, 31, 19, 26, 9);
  const Instant r17 = engine::solarReturnInstant(eve, 17);
  // The case proves something only if the return falls in 1996: 1996 - 1978 = 18, so a count taken
  // from the years must drop by two, not one, to reach 16.
  ASSERT_EQ(engine::utcFields(r17).year, 1996);
  EXPECT_EQ(calculateAnnualReturns(eve, kBirth.location(), r17 - 60'000).annualAge, 16);
  EXPECT_THROW(calculateAnnualReturns(kBirth.birthInstant, kBirth.location(), kBirth.birthInstant + 1),
               AnnualReturnUnavailableError);
}

// A clock that moves 5 ms at every reading, so every checkpoint yields.
struct HurriedClock final : runtime::Clock {
  // Mutable because the reading method is const yet has to advance the time.
  mutable double ms = 0;
  int64_t wallMs() const override { return 0; }
  double monotonicMs() const override { return ms += 5; }
};

TEST(Overview, AStopDuringTheSadeSatiSearchRejectsAndCachesNothing) {
  HurriedClock clock;
  std::stop_source stop;
  int yields = 0;
  StudySignal signal{stop.get_token(),
                     [&](std::stop_token) {
                       // The checkpoint before the task, the task's own yield, then its search.
                       if (++yields == 4) stop.request_stop();
                     },
                     &clock};
  // Signs cached by earlier tests could shorten the search and change the number of yields, so the
  // cache is emptied to make the count independent of test order.
  clearSaturnSignCache();
  auto cache = createOverviewStudyCache();
  EXPECT_THROW(
      {
        const OverviewStudies s = run(utcInstant(2024, 6, 1), "sadeSati", signal);
        cache->write("sadeSati", s);
      },
      runtime::AbortError);
  // Exactly four: once the stop is requested, the run throws without yielding again.
  EXPECT_EQ(yields, 4);
  EXPECT_EQ(cache->size(), 0u);
  // A stop before the run starts rejects at once.
  std::stop_source early;
  early.request_stop();
  EXPECT_THROW(run(utcInstant(2024, 6, 1), std::nullopt, StudySignal{early.get_token()}), runtime::AbortError);
}

TEST(OverviewCache, TheDashaViewIsReusedUntilThePratyantarEnds) {
  const Instant at = utcInstant(2024, 6, 1);
  const OverviewStudies s = run(at, "dasha");
  auto cache = createOverviewStudyCache();
  cache->write("dasha", s);
  const Instant end = s.dasha.data->pratyantarDasha->endDate;
  const auto hit = cache->read("dashaReference", end - 1);
  ASSERT_TRUE(hit);
  // The hit is restamped with the time of the read, both on the whole result and inside the dasha
  // study, although the stored run was made for an earlier instant.
  EXPECT_EQ(hit->asOf, end - 1);
  EXPECT_EQ(hit->dasha.data->asOf, end - 1);
  EXPECT_FALSE(cache->read("dasha", end));
  EXPECT_FALSE(cache->read("dasha", at - 1));  // before the cached study date
}

TEST(OverviewCache, WhatIsKeptAndForHowLong) {
  const Instant at = utcInstant(2024, 6, 1);
  const OverviewStudies all = run(at);
  auto cache = createOverviewStudyCache();
  // These three are refused at the write even though their slots hold good data, so the size stays
  // 0.
  for (std::string_view v : {"sadeSati", "transits", "dailyMoon"}) cache->write(v, all);
  EXPECT_EQ(cache->size(), 0u);
  cache->write("annual", all);
  cache->write("jaimini", all);
  // The second listed cycle begins where the current one ends, so its return instant is the first
  // moment at which the cached annual view no longer holds.
  const Instant next = all.annualReturns.data->cycles[1].varshaphala.solarReturnInstant;
  EXPECT_TRUE(cache->read("annual", next - 1));
  EXPECT_FALSE(cache->read("annual", next));
  // Views without a time boundary never expire.
  EXPECT_TRUE(cache->read("jaimini", utcInstant(2090, 1, 1)));
  // A view with a failed slot is not kept.
  OverviewStudies failed = all;
  // Only this slot is replaced in the copy. The read below uses the study's own instant, so a miss
  // cannot come from expiry.
  failed.chalit = StudySlot<ChalitResult>::failure(kStudyUnavailable);
  cache->write("chalit", failed);
  EXPECT_FALSE(cache->read("chalit", at));
}

}  // namespace
}  // namespace kirav::jyotish
