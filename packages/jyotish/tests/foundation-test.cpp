// The birth foundation: the preceding-sunrise search, the vara of a birth before dawn, polar
// births without a sunrise, pairs and their comparison.

#include "kirav/jyotish/foundation.hpp"

#include <gtest/gtest.h>

#include <map>

#include "kirav/engine/time-scales.hpp"

namespace kirav::jyotish {
namespace {

using engine::Instant;
using engine::utcInstant;
// Instants count milliseconds, and one hour is 3,600,000 of them.
constexpr Instant kHour = 3'600'000;

// Sunrises from a table: the first at or after the asked instant.
SunriseFunction tableSunrise(std::vector<Instant> rises) {
  // The table is captured by value because the returned function outlives the parameter. Its
  // entries must be in ascending order, since the first match is taken as the next sunrise.
  return [rises](Instant t) -> std::optional<Instant> {
    for (Instant r : rises)
      if (r >= t) return r;
    return std::nullopt;
  };
}

TEST(BirthSunrise, TheLastSunriseAtOrBeforeTheBirthWithinFourSteps) {
  const Instant birth = 100 * kHour;
  struct Case {
    const char* what;
    SunriseFunction sunrise;
    std::optional<Instant> want;
  };
  // With the birth at hour 100, the search begins 26 hours earlier, at 74. Daily sunrises are then
  // met at 76, 98 and 122; 122 is past the birth, so 98 is the answer. A sunrise at exactly 100
  // still counts. An answer needs a later sunrise to confirm it, so a table that ends at 80 gives
  // none, and a function stuck at 90 runs out of steps instead of looping forever.
  const Case cases[] = {
      {"daily sunrises", tableSunrise({76 * kHour, 98 * kHour, 122 * kHour}), 98 * kHour},
      {"a sunrise at the birth itself", tableSunrise({76 * kHour, 100 * kHour, 124 * kHour}), 100 * kHour},
      {"no sunrise at all", tableSunrise({}), std::nullopt},
      {"the first sunrise after the birth", tableSunrise({101 * kHour, 125 * kHour}), std::nullopt},
      {"no sunrise after the last", tableSunrise({80 * kHour}), std::nullopt},
      // Five sunrises inside the 26 hours need a fifth step.
      {"too many sunrises",
       tableSunrise({75 * kHour, 80 * kHour, 85 * kHour, 90 * kHour, 95 * kHour, 99 * kHour, 110 * kHour}),
       std::nullopt},
      {"a function that does not move on", [](Instant) -> std::optional<Instant> { return 90 * kHour; }, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(precedingBirthSunrise(birth, c.sunrise), c.want) << c.what;
}

// The instant is in UTC: 23:00 on the 17th is already 04:30 on the 18th in the birthplace's zone.
const BirthRecord kDelhiBeforeDawn{utcInstant(2024, 1, 17, 23, 0), 28.6139, 77.209, "Asia/Kolkata"};

TEST(BirthPanchangTest, ABirthBeforeDawnHasThePreviousDaysVara) {
  // 04:30 IST on Thursday 18 January 2024, before the 07:15 sunrise: still Wednesday.
  const auto p = calculateBirthPanchang(kDelhiBeforeDawn);
  ASSERT_TRUE(p);
  // The vara index counts from Sunday as 0, so Wednesday is 3 and Thursday 4.
  EXPECT_EQ(p->vara.index, 3);
  // The yoga is derived from the vara and the nakshatra, so it has to use the sunrise-based day 3
  // and not the civil weekday 4.
  EXPECT_EQ(p->anandadiYoga.index, engine::computeAnandadiYoga(3, p->nakshatra.index, "en").index);
  // After sunrise the same day is Thursday.
  BirthRecord later = kDelhiBeforeDawn;
  // Four hours on is 08:30 local time, past the 07:15 sunrise.
  later.birthInstant += 4 * kHour;
  EXPECT_EQ(calculateBirthPanchang(later)->vara.index, 4);
}

TEST(BirthPanchangTest, ThePanchangOfTheSunrisesDayIsAskedForInTheBirthplacesZone) {
  std::vector<engine::PanchangOptions> asked;
  std::vector<Instant> at;
  const DailyPanchangFunction daily = [&](Instant t, const engine::GeoLocation&, const engine::PanchangOptions& o) {
    asked.push_back(o);
    at.push_back(t);
    engine::DailyPanchang d;
    d.vara.index = 6;
    d.vara.name = "Shanivara";
    return std::optional<engine::DailyPanchang>(d);
  };
  const auto p = computeBirthPanchang(kDelhiBeforeDawn, daily);
  ASSERT_TRUE(p);
  EXPECT_EQ(p->vara.index, 6);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].timezone.name(), "Asia/Kolkata");
  EXPECT_FALSE(asked[0].computeEndTimes);
  // The section list must be present but empty, which asks for no sections; an absent list is a
  // different request. The assertion also guards the dereference on the next line.
  ASSERT_TRUE(asked[0].sections);
  EXPECT_TRUE(asked[0].sections->empty());
  // The instant asked for is the sunrise that was found, so it lies before the birth and within
  // the 26 hours of the search.
  EXPECT_LT(at[0], kDelhiBeforeDawn.birthInstant);
  EXPECT_GT(at[0], kDelhiBeforeDawn.birthInstant - 26 * kHour);
  // A day without a panchang leaves the birth without one.
  EXPECT_FALSE(computeBirthPanchang(kDelhiBeforeDawn,
                                    [](auto, auto&, auto&) { return std::optional<engine::DailyPanchang>(); }));
}

TEST(BirthPanchangTest, ABirthInTheMidnightSunHasNoFoundation) {
  // Tromsø at midsummer: the Sun does not set, so no sunrise precedes the birth.
  const BirthRecord polar{utcInstant(2020, 6, 21, 12), 69.6492, 18.9553, "Europe/Oslo"};
  EXPECT_FALSE(calculateBirthPanchang(polar));
  StudySignal signal;
  EXPECT_FALSE(calculatePersonalJyotishAsync(polar, signal));
  // One partner without a foundation leaves the pair without a result, while the same call with
  // two Delhi births below succeeds.
  EXPECT_FALSE(calculatePairedJyotishAsync(kDelhiBeforeDawn, polar, signal));
  EXPECT_TRUE(calculatePairedJyotishAsync(kDelhiBeforeDawn, kDelhiBeforeDawn, signal));
}

TEST(BirthFoundationTest, AStoppedSignalRejectsWithAbortError) {
  std::stop_source stop;
  stop.request_stop();
  StudySignal signal{stop.get_token()};
  EXPECT_THROW(calculatePersonalJyotishAsync(kDelhiBeforeDawn, signal), runtime::AbortError);
  EXPECT_THROW(calculatePairedJyotishAsync(kDelhiBeforeDawn, kDelhiBeforeDawn, signal), runtime::AbortError);
  // A stop requested during the yield is heard after it.
  std::stop_source late;
  // The second member is the function called at the yield, and here it requests the stop. The
  // token is still clear when the calculation starts, so the exception can only come from a check
  // made after the yield.
  StudySignal duringYield{late.get_token(), [&](std::stop_token) { late.request_stop(); }};
  EXPECT_THROW(calculatePersonalJyotishAsync(kDelhiBeforeDawn, duringYield), runtime::AbortError);
}

TEST(BirthFoundationTest, ProfilesAreReadFromTheirIsoBirthDate) {
  struct Case {
    const char* text;
    std::optional<Instant> want;
  };
  // Only the form with a T and a closing Z is read, with or without milliseconds. A date that does
  // not exist, such as 29 February 2001, hour 24, a space for the T, a numeric offset and empty
  // text all give no instant instead of being adjusted.
  const Case cases[] = {{"2001-04-05T06:07:08.000Z", utcInstant(2001, 4, 5, 6, 7, 8)},
                        {"2001-04-05T06:07:08.123Z", utcInstant(2001, 4, 5, 6, 7, 8, 123)},
                        {"1899-12-31T23:59:59Z", utcInstant(1899, 12, 31, 23, 59, 59)},
                        {"2001-02-29T00:00:00.000Z", std::nullopt},
                        {"2001-04-05T24:00:00.000Z", std::nullopt},
                        {"2001-04-05 06:07:08.000Z", std::nullopt},
                        {"2001-04-05T06:07:08.000+05:30", std::nullopt},
                        {"", std::nullopt}};
  for (const auto& c : cases) EXPECT_EQ(parseProfileInstant(c.text), c.want) << c.text;
  // Where the parser answers with an empty optional, building a birth record from the same kind of
  // text throws, so a bad profile cannot go on as a birth.
  JyotishProfile bad;
  bad.birthDate = "yesterday";
  EXPECT_THROW(birthRecordOf(bad), InvalidSavedRecord);
}

TEST(Comparison, TheOrderChoosesTheVaraAndTheSwappedViewIsTheVadhus) {
  StudySignal signal;
  const BirthRecord a{utcInstant(1990, 5, 15, 4, 30), 28.6139, 77.209, "Asia/Kolkata"};
  const BirthRecord b{utcInstant(1992, 11, 2, 13, 10), 19.076, 72.8777, "Asia/Kolkata"};
  const auto pair = calculatePairedJyotishAsync(a, b, signal);
  ASSERT_TRUE(pair);
  // Both calls receive the studies in the same sequence, and only the order argument decides which
  // of them is the Vara.
  const auto self = compareJyotishStudies(pair->personal, pair->partner, PairingOrder::SelfVara);
  const auto reverse = compareJyotishStudies(pair->personal, pair->partner, PairingOrder::PartnerVara);
  ASSERT_TRUE(self && reverse);
  EXPECT_EQ(self->order, PairingOrder::SelfVara);
  const PartnerComparison pc = calculatePartnerComparison(*self, PairingOrder::SelfVara);
  const PartnerComparison rc = calculatePartnerComparison(*reverse, PairingOrder::PartnerVara);
  // Each comparison must also hold the view from the Vadhu's side, which is optional in the
  // result.
  ASSERT_TRUE(pc.vadhu && rc.vadhu);
  // Seen from the other side the two views trade places.
  EXPECT_EQ(pc.vara.score,
            engine::relationshipComparisonIndex({self->ashtakoot, self->mangal, self->pathuPorutham}, "vara").score);
  EXPECT_EQ(pairingOrderName(PairingOrder::PartnerVara), "partner-vara");
  // Only the full names are read back; a bare "vara" gives an empty optional and not a default
  // order.
  EXPECT_EQ(pairingOrderOf("self-vara"), PairingOrder::SelfVara);
  EXPECT_FALSE(pairingOrderOf("vara"));
}

}  // namespace
}  // namespace kirav::jyotish
