// The month grid and the festival list: the grid against the daily record over two years at
// four places, regions, Ekadashi entries, puja windows, Bengal's days, Sharad Purnima, the
// true ends of the limbs, the rising signs against our own lagna, the grahas at sunrise and the
// kharmas of the wedding search.

#include "kirav/engine/almanac-month.hpp"

#include <algorithm>
#include <cstdio>
#include <set>
#include <stdexcept>

#include <gtest/gtest.h>

#include "kirav/engine/almanac-json.hpp"
#include "kirav/engine/ayanamsa.hpp"
#include "kirav/engine/festival-rules.hpp"
#include "kirav/engine/lagna.hpp"
#include "kirav/engine/muhurta-rules.hpp"
#include "kirav/engine/planets.hpp"
#include "kirav/engine/time-zones.hpp"
#include "sweep-figures.hpp"

namespace kirav::engine {
namespace {

const GeoLocation kDelhi{28.6139, 77.209, std::nullopt};
const GeoLocation kKolkata{22.5726, 88.3639, std::nullopt};

// The zone text goes through Timezone::parse, so "UTC" is looked up as a zone name like the
// others, not taken as offset 0.
PanchangOptions zoned(const char* zone, const char* region = "all") {
  PanchangOptions o;
  o.timezone = Timezone::parse(zone);
  o.region = region;
  return o;
}

// Length from one first-of-month to the next. For December, month / 12 adds one to the year and
// month % 12 + 1 gives January: 2024-12 is measured up to 2025-01-01, 31 days.
int daysInCivilMonth(int year, int month) {
  return static_cast<int>((utcInstant(year + month / 12, month % 12 + 1, 1) - utcInstant(year, month, 1)) / kDayMs);
}

// Keeps the list's order, so comparing two results also compares the order of the festivals.
std::vector<std::string> keysOf(const std::vector<FestivalEntry>& list) {
  std::vector<std::string> keys;
  for (const auto& f : list) keys.push_back(f.key);
  return keys;
}

TEST(MonthGrid, EveryDayAgreesWithItsDailyRecordOverTwoYearsAtFourPlaces) {
  struct Place {
    const char* name;
    GeoLocation where;
    const char* zone;
    const char* region;
  };
  // Three places share a zone but differ in region and sunrise; London adds clock changes within
  // the two years.
  const Place places[] = {{"Delhi", kDelhi, "Asia/Kolkata", "uttar-pradesh"},
                          {"Kolkata", kKolkata, "Asia/Kolkata", "west-bengal"},
                          {"Chennai", {13.0827, 80.2707, std::nullopt}, "Asia/Kolkata", "tamil-nadu"},
                          {"London", {51.5074, -0.1278, std::nullopt}, "Europe/London", "all"}};
  int days = 0;
  for (const Place& p : places) {
    const PanchangOptions options = zoned(p.zone, p.region);
    for (int m = 0; m < 24; ++m) {
      // m counts months from January 2024: 13 gives 2025 and month 2. The span holds a leap
      // February.
      const int year = 2024 + m / 12, month = m % 12 + 1;
      const MonthGrid grid = computeMonthGrid(year, month, p.where, options);
      ASSERT_EQ(grid.days.size(), static_cast<std::size_t>(daysInCivilMonth(year, month)));
      for (const MonthDay& g : grid.days) {
        ASSERT_TRUE(g.available) << p.name << " " << g.date;
        // dateMs is the date's UTC midnight, so adding 12 hours gives local noon as a wall time,
        // which still has to be turned into an instant. Noon lies well away from the edges of the
        // civil day.
        const Instant noon = wallTimeToUtc(g.dateMs + 12 * kHourMs, options.timezone).utcMs;
        const auto d = getDailyPanchang(noon, p.where, options);
        ASSERT_TRUE(d) << p.name << " " << g.date;
        SCOPED_TRACE(std::string(p.name) + " " + g.date);
        EXPECT_EQ(g.sunrise, d->sun.rise);
        // An assertion that stops the test, because the loop below indexes both lists with one
        // counter.
        ASSERT_EQ(g.tithis.size(), d->tithis.size());
        for (std::size_t i = 0; i < g.tithis.size(); ++i) {
          EXPECT_EQ(g.tithis[i].index, d->tithis[i].element.index);
          // The grid's end is held against trueEndTime, the uncut end. The record's
          // element.endTime stops at the next sunrise for the last tithi and would differ there.
          EXPECT_EQ(g.tithis[i].endTime, d->tithis[i].trueEndTime);
        }
        // The grid keeps one nakshatra per day, the first of the daily record's list.
        EXPECT_EQ(g.nakshatra.index, d->nakshatras.front().element.index);
        EXPECT_EQ(keysOf(g.festivals), keysOf(d->festivals));
        EXPECT_EQ(g.chandramasa.amantaName, d->chandramasa.amantaName);
        // A full run counts 4 places times 731 days, 2924 in all.
        ++days;
      }
    }
  }
  std::printf("month grid against the daily record: %d days agree\n", days);
}

TEST(MonthGrid, HeadingNamesBothMonthSystemsAndTheLandmarksAreMarked) {
  const MonthGrid g = computeMonthGrid(2025, 10, kDelhi, zoned("Asia/Kolkata"));
  EXPECT_EQ(g.firstWeekday, 3);  // 1 October 2025 was a Wednesday
  EXPECT_EQ(g.amantaMonths, (std::vector<std::string>{"Ashwina", "Kartika"}));
  EXPECT_EQ(g.purnimantaMonths, (std::vector<std::string>{"Ashwina", "Kartika"}));
  EXPECT_EQ(g.vikramSamvat, 2082);
  // Takes the day of the month, so day(7) is index 6. The explicit return type hands back a
  // reference instead of a copy, and at() throws if the grid is too short.
  const auto day = [&](int d) -> const MonthDay& { return g.days.at(static_cast<std::size_t>(d - 1)); };
  EXPECT_TRUE(day(7).purnima);
  EXPECT_EQ(day(7).moon.event, "full_moon");
  EXPECT_TRUE(day(21).amavasya);
  EXPECT_EQ(day(21).moon.event, "new_moon");
  EXPECT_TRUE(day(3).ekadashi);
  EXPECT_EQ(day(17).sankrantiRashi, 6);  // Tula
  // The Tritiya of 24 October ends after midnight: its end carries the next-day mark.
  ASSERT_GE(day(24).tithis.size(), 2u);
  EXPECT_TRUE(day(24).tithis[0].endsNextDay);
  EXPECT_FALSE(day(1).tithis[0].endsNextDay);
  const auto j = toJson(g);
  EXPECT_EQ(j["days"].size(), 31u);
  // Index 6 is 7 October, the same full moon as checked on the struct above, now read from the
  // JSON.
  EXPECT_EQ(j["days"][6]["moon"]["event"], "full_moon");
  EXPECT_TRUE(j["days"][0]["sankranti"].is_null());
}

// Two months outside 1 to 12, then the last month before 1900 and the first after 2100.
TEST(MonthGrid, BadMonthOrYearIsARangeError) {
  for (auto [y, m] : {std::pair{2025, 0}, {2025, 13}, {1899, 12}, {2101, 1}})
    EXPECT_THROW(computeMonthGrid(y, m, kDelhi, zoned("Asia/Kolkata")), std::range_error) << y << "-" << m;
}

TEST(Regions, ListedWithNamesAndUnknownReadsAsTheDefault) {
  const auto en = festivalRegionList("en");
  const auto hi = festivalRegionList("hi");
  ASSERT_EQ(en.size(), FESTIVAL_REGIONS.size());
  for (std::size_t i = 0; i < en.size(); ++i) {
    EXPECT_EQ(en[i].id, FESTIVAL_REGIONS[i]);
    EXPECT_FALSE(en[i].name.empty());
    // Equal names would mean that a region lacks its own Hindi text.
    EXPECT_NE(en[i].name, hi[i].name);
  }
  EXPECT_EQ(en.front().name, "All regions");
  struct Case {
    std::string given, read;
  };
  // A listed id comes back unchanged and the short form "bengal" is an accepted alias. Unknown,
  // empty, very long and path-like texts fall back to "all" without an error.
  for (const Case& c : {Case{"west-bengal", "west-bengal"}, Case{"bengal", "west-bengal"}, Case{"atlantis", "all"},
                        Case{"", "all"}, Case{std::string(5000, 'x'), "all"}, Case{"../etc", "all"}})
    EXPECT_EQ(festivalRegionOrDefault(c.given), c.read) << c.given.substr(0, 20);
  // A grid asked for an unknown region is the default region's grid.
  EXPECT_EQ(computeMonthGrid(2025, 1, kDelhi, zoned("Asia/Kolkata", "atlantis")).region, "all");
}

TEST(FestivalList, EachEkadashiOncePurnimaAmavasyaAndPujaWindows) {
  const FestivalList list = computeFestivalListForYear(2025, kDelhi, zoned("Asia/Kolkata"));
  std::map<std::string, int> ekadashis;
  int purnimas = 0, amavasyas = 0, sankrantis = 0, split = 0;
  for (const auto& e : list.entries) {
    // The list must fold the Smarta and Vaishnava days of an Ekadashi into one entry of type
    // "ekadashi"; the separate types may not appear here.
    EXPECT_NE(e.festival.type, "smarta_ekadashi");
    EXPECT_NE(e.festival.type, "vaishnava_ekadashi");
    // Counted by name and YYYY-MM, so an Ekadashi listed on two neighbouring days of one month
    // gives a count of 2 and fails below.
    if (e.festival.type == "ekadashi") ++ekadashis[e.festival.name + e.date.substr(0, 7)];
    if (e.festival.key == "purnima") ++purnimas;
    if (e.festival.key == "amavasya") ++amavasyas;
    if (e.festival.key == "sankranti") ++sankrantis;
    // smartaDate is set for split Ekadashis: then both dates must be present and different, and
    // the entry itself stands under the Smarta one.
    if (e.smartaDate) {
      ++split;
      ASSERT_TRUE(e.vaishnavaDate);
      EXPECT_NE(*e.smartaDate, *e.vaishnavaDate);
      EXPECT_EQ(*e.smartaDate, e.date);
    }
  }
  int total = 0;
  for (const auto& [name, count] : ekadashis) {
    EXPECT_EQ(count, 1) << name;
    total += count;
  }
  // Two Ekadashis fall in a lunar month and a year holds about 12.4 such months, so the count lies
  // near 25.
  EXPECT_GE(total, 24);
  EXPECT_LE(total, 26);
  EXPECT_GE(purnimas, 12);
  EXPECT_GE(amavasyas, 12);
  // Exact, unlike the moon counts: the Sun enters each of the twelve signs once in the year.
  EXPECT_EQ(sankrantis, 12);
  std::printf("festival list 2025 Delhi: %d Ekadashis, %d with Smarta and Vaishnava days apart\n", total, split);

  // Gives the first puja window of a festival on a date. A wrong date and an entry without windows
  // both give nullopt, so the assertion below catches either.
  const auto windowOf = [&](const char* key, const char* date) -> std::optional<PujaWindow> {
    for (const auto& e : list.entries)
      if (e.festival.key == key && e.date == date && !e.pujaWindows.empty()) return e.pujaWindows.front();
    return std::nullopt;
  };
  struct Case {
    const char* festival;
    const char* date;
    const char* window;
    const char* start;  // local HH:MM
    const char* end;
  };
  // Published Delhi times for 2025 (Lakshmi Puja in the Vrishabha lagna of the pradosha,
  // Nishita, Madhyahna, moonrise), to the minute.
  for (const Case& c : {Case{"diwali", "2025-10-20", "lakshmi_puja", "19:08", "20:18"},
                        Case{"krishna_janmashtami", "2025-08-15", "nishita_puja", "00:04", "00:47"},
                        Case{"ganesh_chaturthi", "2025-08-27", "madhyahna_puja", "11:05", "13:40"},
                        Case{"karva_chauth", "2025-10-10", "moonrise", "20:13", "20:13"}}) {
    const auto w = windowOf(c.festival, c.date);
    ASSERT_TRUE(w) << c.festival;
    EXPECT_EQ(w->key, c.window);
    // Reads HH and MM at characters 11 and 14 of the local ISO text and allows two minutes: 19:08
    // is 1148, so 1146 to 1150 pass. The date is not compared.
    const auto near = [](const std::string& local, const char* hm) {
      const int ours = std::stoi(local.substr(11, 2)) * 60 + std::stoi(local.substr(14, 2));
      const int theirs = std::stoi(std::string(hm).substr(0, 2)) * 60 + std::stoi(std::string(hm).substr(3, 2));
      return std::abs(ours - theirs) <= 2;
    };
    // Moonrise is a moment, not a span, so its case has the same start and end.
    EXPECT_TRUE(near(w->startLocal, c.start)) << c.festival << " " << w->startLocal;
    EXPECT_TRUE(near(w->endLocal, c.end)) << c.festival << " " << w->endLocal;
  }
  // The nishita of 15 August falls at 00:04, already on the 16th by the clock. The comparison of
  // times alone cannot show that, so the mark is checked here.
  EXPECT_TRUE(windowOf("krishna_janmashtami", "2025-08-15")->endsNextDay);
}

TEST(FestivalList, SharadPurnimaFallsOnThePurnimaNight) {
  // The nights published almanacs keep: in 2024 and 2025 the Purnima began after sunrise and
  // held the nishita of the first day.
  for (auto [year, date] : {std::pair{2023, "2023-10-28"}, {2024, "2024-10-16"}, {2025, "2025-10-06"}}) {
    const FestivalList list = computeFestivalListForMonth(year, 10, kDelhi, zoned("Asia/Kolkata"));
    std::vector<std::string> days;
    for (const auto& e : list.entries)
      if (e.festival.key == "sharad_purnima") days.push_back(e.date);
    // Comparing with a list of one fails both when the festival is missing and when it stands on
    // two days.
    EXPECT_EQ(days, std::vector<std::string>{date}) << year;
  }
}

TEST(FestivalList, BengalsDurgaPujaAndKaliPujaOnlyForItsRegions) {
  const auto keysOnDays = [](const char* region) {
    std::map<std::string, std::string> out;
    // The puja runs from 28 September into October, so both months are read into one map. A key
    // that occurs again overwrites its earlier date, which leaves festivals held once in the span
    // untouched.
    for (int month : {9, 10}) {
      const FestivalList list = computeFestivalListForMonth(2025, month, kKolkata, zoned("Asia/Kolkata", region));
      for (const auto& e : list.entries) out[e.festival.key] = e.date;
    }
    return out;
  };
  const auto bengal = keysOnDays("west-bengal");
  // The Kolkata days of 2025: Shashthi 28 September to Bijoya Dashami 2 October, Kali Puja
  // on the Amavasya night of 20 October.
  for (auto [key, date] : {std::pair{"durga_puja_shashthi", "2025-09-28"},
                           {"durga_puja_saptami", "2025-09-29"},
                           {"durga_puja_maha_ashtami", "2025-09-30"},
                           {"durga_puja_maha_navami", "2025-10-01"},
                           {"vijaya_dashami", "2025-10-02"},
                           {"kali_puja", "2025-10-20"}}) {
    // Stops here with the key's name, since at() on a missing key would throw instead.
    ASSERT_TRUE(bengal.count(key)) << key;
    EXPECT_EQ(bengal.at(key), date) << key;
  }
  // The place stays Kolkata and the region alone changes, so the missing entries are due to the
  // region, not to the location.
  const auto kerala = keysOnDays("kerala");
  EXPECT_FALSE(kerala.count("durga_puja_shashthi"));
  EXPECT_FALSE(kerala.count("kali_puja"));
}

TEST(DailyRecord, TrueEndsRunPastTheNextSunriseAndMeetTheNextDay) {
  const PanchangOptions o = zoned("Asia/Kolkata");
  int checked = 0;
  for (int k = 0; k < 40; ++k) {
    // 06:30 UTC is 12:00 in India, which keeps one offset all year, so adding whole days stays at
    // local noon.
    const Instant noon = utcInstant(2025, 10, 1) + k * kDayMs + 6 * kHourMs + 30 * kMinuteMs;
    const auto today = getDailyPanchang(noon, kDelhi, o);
    const auto tomorrow = getDailyPanchang(noon + kDayMs, kDelhi, o);
    ASSERT_TRUE(today && tomorrow);
    const auto& last = today->tithis.back();
    ASSERT_TRUE(last.trueEndTime);
    EXPECT_EQ(*last.element.endTime, today->sun.nextRise);  // the clipped end stays
    // Strictly later: the last tithi of the day is the one still running at the next sunrise.
    EXPECT_GT(*last.trueEndTime, today->sun.nextRise);
    // The tithi holding the next sunrise is tomorrow's first; both end at the same instant.
    EXPECT_EQ(tomorrow->tithis.front().element.index, last.element.index);
    EXPECT_EQ(*tomorrow->tithis.front().trueEndTime, *last.trueEndTime);
    // The ends above must match to the millisecond, while the starts of this same tithi, taken
    // from two daily records, may differ by just under 2 seconds.
    EXPECT_LT(std::llabs(*tomorrow->tithis.front().startTime - *today->tithis.back().startTime), 2000);
    // Covers the tithis before the last. They end within the day, so nothing was clipped and the
    // two ends are equal. Writing i + 1 < size avoids subtracting from an unsigned size.
    for (std::size_t i = 0; i + 1 < today->tithis.size(); ++i)
      EXPECT_EQ(today->tithis[i].trueEndTime, today->tithis[i].element.endTime);
    ++checked;
  }
  EXPECT_EQ(checked, 40);
  // The mark: a time on the next local date is one day on, two dates on is two.
  const Instant rise = utcInstant(2025, 10, 24, 0, 57);  // 06:27 IST
  // From 06:27 local time, 5 hours lead to 11:27 the same day, 19 hours to 01:27 the next day and
  // 45 hours to 03:27 two dates on. Dates are counted, not spans of 24 hours.
  EXPECT_EQ(localDayOffset(rise + 5 * kHourMs, rise, 330), 0);
  EXPECT_EQ(localDayOffset(rise + 19 * kHourMs, rise, 330), 1);
  EXPECT_EQ(localDayOffset(rise + 45 * kHourMs, rise, 330), 2);
}

TEST(DailyRecord, DishaShoolFavourableSignsAndTimedMarks) {
  const char* directions[7] = {"west", "east", "north", "north", "south", "west", "east"};
  // Index 0 is Sunday, so Friday is 5, "west", as the daily record below also says. 7 is out of
  // range and must throw.
  for (int v = 0; v < 7; ++v) EXPECT_EQ(dishaShoolOf(v).direction, directions[v]);
  EXPECT_EQ(dishaShoolOf(1, "hi").name, "पूर्व");
  EXPECT_THROW(dishaShoolOf(7), std::range_error);
  // The Moon in Mesha is strong for the janma rashis from which Mesha is the 1st, 3rd, 6th,
  // 7th, 10th or 11th house.
  const FavourableOfDay f = favourableOfDay(0, 0);
  std::vector<int> rashis;
  for (const auto& r : f.rashis) rashis.push_back(r.index);
  // House of the Moon's sign 0 counted from janma rashi r is (12 - r) % 12 + 1: r = 2 gives 11, r
  // = 3 gives 10, r = 6 gives 7, r = 7 gives 6 and r = 10 gives 3.
  EXPECT_EQ(rashis, (std::vector<int>{0, 2, 3, 6, 7, 10}));
  EXPECT_EQ(f.nakshatras.size(), 18u);

  const auto d = getDailyPanchang(utcInstant(2025, 10, 24, 6), kDelhi, zoned("Asia/Kolkata"));
  ASSERT_TRUE(d);
  EXPECT_EQ(d->dishaShool.direction, "west");  // a Friday
  EXPECT_EQ(d->favourable.rashis.size(), 6u);
  ASSERT_TRUE(d->favourable.until);
  EXPECT_GT(*d->favourable.until, d->sun.rise);
  std::set<std::string> kinds;
  for (const auto& y : d->timedYogas) {
    kinds.insert(y.kind);
    EXPECT_TRUE(y.quality == "auspicious" || y.quality == "inauspicious");
    // Start and end are optional, so they are asserted before being dereferenced below.
    ASSERT_TRUE(y.start && y.end);
    EXPECT_LT(*y.start, *y.end);
    EXPECT_TRUE(y.startLocal && y.endLocal);
  }
  EXPECT_TRUE(kinds.count("special_yoga"));
  // A day in Panchaka with Bhadra (9 October 2025: the Moon in Revati, Vishti karana by night)
  // and one in a Ganda Mula nakshatra carry those spans.
  bool panchaka = false, gandaMula = false;
  for (int k = 0; k < 10; ++k) {
    const auto day = getDailyPanchang(utcInstant(2025, 10, 1 + k, 6), kDelhi, zoned("Asia/Kolkata"));
    for (const auto& y : day->timedYogas) {
      if (y.kind == "panchaka") {
        panchaka = true;
        EXPECT_EQ(y.quality, "inauspicious");
        // Panchaka starts as the Moon enters sidereal 300 degrees, the start of sign 10. One
        // minute to either side must straddle that point, so the span has to carry the real
        // crossing and not the sunrise of the day that shows it.
        EXPECT_GE(getSiderealMoonLongitude(*y.start + 60'000), 300.0);
        EXPECT_LT(getSiderealMoonLongitude(*y.start - 60'000), 300.0);
      }
      if (y.kind == "ganda_mula") gandaMula = true;
    }
  }
  EXPECT_TRUE(panchaka);
  EXPECT_TRUE(gandaMula);
}

TEST(DailyRecord, RisingSignsMeetOurLagnaCrossingsWithinTwoSeconds) {
  testing::WorstCase worst;
  // Reykjavik: at 64 degrees north Pisces and Aries rise within minutes.
  for (const GeoLocation& where :
       {kDelhi, kKolkata, GeoLocation{51.5074, -0.1278, std::nullopt}, GeoLocation{64.1466, -21.9426, std::nullopt}}) {
    const auto d = getDailyPanchang(utcInstant(2025, 3, 20, 12), where, zoned("UTC"));
    ASSERT_TRUE(d);
    // The spans reach from before sunrise to past the next one. The twelve signs rise once in that
    // time and the sign of the first sunrise comes round again, which makes at least 13.
    ASSERT_GE(d->lagnas.size(), 13u);
    EXPECT_LE(d->lagnas.front().start, d->sun.rise);
    EXPECT_GT(d->lagnas.back().end, d->sun.nextRise);
    for (std::size_t i = 0; i < d->lagnas.size(); ++i) {
      const LagnaSpan& l = d->lagnas[i];
      if (i > 0) {
        // Spans join without a gap or overlap, and the sign steps by one, with 11 followed by 0.
        EXPECT_EQ(l.start, d->lagnas[i - 1].end);
        EXPECT_EQ(l.rashi, (d->lagnas[i - 1].rashi + 1) % 12);  // no sign skipped
      }
      // Checked at the middle of the span, where a small difference in the crossing times cannot
      // change the sign.
      EXPECT_EQ(l.rashi, computeLagna(l.start + (l.end - l.start) / 2, where).rashi.index);
      // Our chart lagna, bisected on its own to 1 ms around the table's crossing.
      Instant lo = l.start - 10 * kMinuteMs, hi = l.start + 10 * kMinuteMs;
      const int before = computeLagna(lo, where).rashi.index;
      // Without a change of sign between lo and hi the bisection would have nothing to find.
      ASSERT_NE(before, computeLagna(hi, where).rashi.index);
      // lo keeps the sign before the crossing and hi a later one, so hi ends as the first
      // millisecond of the new sign. The 20-minute bracket takes about 21 halvings.
      while (hi - lo > 1) {
        const Instant mid = lo + (hi - lo) / 2;
        (computeLagna(mid, where).rashi.index == before ? lo : hi) = mid;
      }
      worst.note(static_cast<double>(hi - l.start) / 1000.0,
                 l.name + " " + toIsoString(l.start) + " at " + std::to_string(where.latitude));
    }
  }
  testing::reportFigure({"rising sign start vs lagna bisection", worst.value, "s", 2.0, worst.cases, worst.where});
}

TEST(DailyRecord, GrahasAtSunriseAreThePositionsOfThatInstant) {
  const auto d = getDailyPanchang(utcInstant(2025, 10, 24, 6), kDelhi, zoned("Asia/Kolkata"));
  ASSERT_TRUE(d);
  ASSERT_EQ(d->planets.size(), 9u);
  // Taken at the record's own sunrise, not at the 06:00 UTC passed in, which is 11:30 in Delhi.
  const GrahaLongitudes g = siderealGrahaLongitudes(d->sun.rise);
  // The record's order: the weekday lords from Sun to Saturn, with Mars before Mercury and Jupiter
  // before Venus, then the two nodes. The indices further down rely on it: 4 is Jupiter, 6 Saturn,
  // 7 and 8 Rahu and Ketu.
  const double expected[9] = {g.Sun, g.Moon, g.Mars, g.Mercury, g.Jupiter, g.Venus, g.Saturn, g.Rahu, g.Ketu};
  for (int i = 0; i < 9; ++i) {
    EXPECT_DOUBLE_EQ(d->planets[static_cast<std::size_t>(i)].siderealLongitude, expected[i]) << i;
    EXPECT_EQ(d->planets[static_cast<std::size_t>(i)].rashi.index, rashiIndex(expected[i]));
  }
  EXPECT_EQ(d->planets[0].name, "Sun");
  EXPECT_TRUE(d->planets[6].retrograde);  // Saturn in October 2025
  EXPECT_EQ(d->planets[6].retrograde, isRetrograde(Planet::Saturn, d->sun.rise));
  EXPECT_FALSE(d->planets[4].retrograde);
  EXPECT_TRUE(d->planets[7].retrograde && d->planets[8].retrograde);
}

TEST(Muhurta, KharmasAndCombustionLeaveNoWeddingDay) {
  MuhurtaSearchOptions o;
  o.panchang = zoned("Asia/Kolkata");
  // The Sun in Dhanus from 16 December 2026 to 14 January 2027.
  const Instant from = wallTimeToUtc(utcInstant(2026, 12, 16), o.panchang.timezone).utcMs;
  // Ends at local noon on 14 January, so that day still belongs to the searched range.
  const Instant to = wallTimeToUtc(utcInstant(2027, 1, 14, 12), o.panchang.timezone).utcMs;
  for (const MuhurtaRule* rule : {&vivahRule, &grihaPraveshRule})
    EXPECT_TRUE(computeAuspiciousDatesInRange(*rule, from, to, kDelhi, o).empty()) << rule->occasion;
  // Vehicles are bought in kharmas.
  EXPECT_FALSE(computeAuspiciousDatesInRange(vahanKharidiRule, from, to, kDelhi, o).empty());

  MuhurtaDayFacts day;
  day.tithi = 1;
  day.nakshatra = 3;
  day.vara = 1;
  day.sunRashi = day.sunRashiAtNextSunrise = 0;
  // The base case has to pass first. Each failure below then comes from the one fact that was
  // changed.
  EXPECT_TRUE(scoreMuhurtaDay(day, vivahRule).passes);
  day.jupiterCombust = true;
  EXPECT_EQ(scoreMuhurtaDay(day, vivahRule).factors.front().code, "combust_jupiter");
  // Reset before the next flag is set, so that front() reports the factor under test and not the
  // previous one.
  day.jupiterCombust = false;
  day.venusCombust = true;
  EXPECT_EQ(scoreMuhurtaDay(day, vivahRule).factors.front().code, "combust_venus");
  day.venusCombust = false;
  // sunRashi stays 0, so the sign at the next sunrise is enough by itself to rule the day out.
  day.sunRashiAtNextSunrise = 11;  // the Sun enters Meena during the day
  EXPECT_EQ(scoreMuhurtaDay(day, vivahRule).reasons.front(), "Kharmas: the Sun in Meena");
}

TEST(Muhurta, PassingDaysListLagnaWindowsFreeOfRahuKalamAndBhadra) {
  MuhurtaSearchOptions o;
  o.panchang = zoned("Asia/Kolkata");
  const Instant from = wallTimeToUtc(utcInstant(2026, 2, 1), o.panchang.timezone).utcMs;
  const Instant to = wallTimeToUtc(utcInstant(2026, 2, 28, 12), o.panchang.timezone).utcMs;
  const auto days = computeAuspiciousDatesInRange(vivahRule, from, to, kDelhi, o);
  // An empty result would let the loops below succeed without checking anything.
  ASSERT_FALSE(days.empty());
  for (const auto& d : days) {
    ASSERT_FALSE(d.windows.empty()) << toIsoString(d.score.date);
    const auto& in = d.panchang.inauspicious;
    for (const auto& w : d.windows) {
      // Windows shorter than 12 minutes may not be listed.
      EXPECT_GE(w.end - w.start, 12 * kMinuteMs);
      // The window lies wholly before or wholly after Rahu Kalam; touching it at an end is
      // allowed.
      EXPECT_TRUE(w.end <= in.rahuKalam.start || w.start >= in.rahuKalam.end);
      // Bhadra does not occur on all days, so its span is optional and compared only when present.
      if (in.bhadra) EXPECT_TRUE(w.end <= in.bhadra->start || w.start >= in.bhadra->end);
      EXPECT_NE(std::find(vivahRule.auspiciousLagnas.begin(), vivahRule.auspiciousLagnas.end(), w.lagna),
                vivahRule.auspiciousLagnas.end());
      // Windows belong to the day from sunrise to the next sunrise, so one after midnight still
      // counts for the date before.
      EXPECT_GE(w.start, d.panchang.sun.rise);
      EXPECT_LE(w.end, d.panchang.sun.nextRise);
    }
  }
}

}  // namespace
}  // namespace kirav::engine
