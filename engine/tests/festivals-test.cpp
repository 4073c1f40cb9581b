// Festival days: kala windows, regions and their legacy names, the rule table, known days at
// Indian places, the published days of a north Indian almanac, and the cross-checks with the
// calendar's sankrantis, new years and Ekadashi list.

#include "kirav/engine/festivals.hpp"

#include <cstdio>
#include <fstream>
#include <set>
#include <thread>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "kirav/engine/errors.hpp"
#include "kirav/engine/hindu-calendar.hpp"
#include "kirav/engine/rise-set.hpp"

namespace kirav::engine {
namespace {

const GeoLocation kDelhi{28.6139, 77.2090, 0.0};

// The fixed offset of 330 minutes is 5 h 30 min ahead of UTC with no daylight saving, so local
// midnight of a date is utcInstant(date) - 330 * 60'000, the form the range queries below start
// from.
PanchangOptions ist(std::string region = "all") {
  PanchangOptions o;
  o.timezone = Timezone(330);
  o.region = std::move(region);
  return o;
}

// Shifting by the offset before formatting makes the first ten characters the local date:
// 2024-10-29T20:00Z becomes 2024-10-30T01:30 and gives "2024-10-30". The calendar's results
// further down are cut without this shift, so comparing the two relies on those instants already
// carrying the local date in their UTC fields.
std::string dateText(Instant probe) { return toIsoString(probe + 330 * 60'000).substr(0, 10); }

// key -> dates of a year's run, memoised per (year, region, place).
using Days = std::map<std::string, std::vector<std::string>>;
// Runs the whole year once and groups the local dates by festival key, in the order the engine
// returns them. A key that never occurred is absent rather than mapped to an empty list. Callers
// may hold several returned references at once, since inserting into a std::map leaves its
// existing nodes where they are.
const Days& yearDays(int year, const std::string& region = "all", GeoLocation where = kDelhi) {
  static std::map<std::string, Days> memo;
  const std::string id = std::to_string(year) + region + std::to_string(where.latitude);
  auto it = memo.find(id);
  if (it != memo.end()) return it->second;
  Days days;
  for (const auto& f : computeFestivalsForYear(year, where, ist(region))) {
    days[f.festival.key].push_back(dateText(f.date));
  }
  return memo.emplace(id, std::move(days)).first->second;
}

// A missing key counts as "not on that date", so callers need no separate check before asking.
bool on(const Days& days, const std::string& key, const std::string& date) {
  auto it = days.find(key);
  return it != days.end() && std::find(it->second.begin(), it->second.end(), date) != it->second.end();
}

TEST(FestivalsTest, KalaWindowsDivideTheDayAndNight) {
  // The odd 7 ms make the night 43'200'007 ms, which divides evenly by neither 5 nor 15, so the
  // expected bounds hold only if the engine rounds the same way. Nishita starts at s + 7 * night /
  // 15 = s + 20'160'003; dividing before multiplying would give a different millisecond. Arunodaya
  // is a fixed 96 minutes (5'760'000 ms) before sunrise, whatever the length of the night.
  const Instant r = 1'000'000, s = r + 12 * 3'600'000, n = s + 12 * 3'600'000 + 7;
  struct Case {
    Kala kala;
    Instant start, end;
  };
  const Instant d = s - r, night = n - s;
  for (const Case& c :
       {Case{Kala::Madhyahna, r + 2 * d / 5, r + 3 * d / 5}, Case{Kala::Aparahna, r + 3 * d / 5, r + 4 * d / 5},
        Case{Kala::Pradosha, s, s + night / 5}, Case{Kala::Nishita, s + 7 * night / 15, s + 8 * night / 15},
        Case{Kala::Daytime, r, s}, Case{Kala::Arunodaya, r - 5'760'000, r}}) {
    const Window w = kalaWindow(c.kala, r, s, n);
    EXPECT_EQ(w.start, c.start);
    EXPECT_EQ(w.end, c.end);
  }
  // Bounds are truncated to whole milliseconds.
  EXPECT_EQ(kalaWindow(Kala::Pradosha, 0, 10, 17).end, 11);
}

TEST(FestivalsTest, RuleTableHoldsEveryRuleWithNames) {
  const auto& rules = festivalRules();
  // Fatal on purpose: front() and back() below need a table that is not empty. The two keys then
  // pin the order of the rules as well as their number, so adding a rule means updating this test.
  ASSERT_EQ(rules.size(), 60u);
  EXPECT_EQ(rules.front().key, "ugadi");
  EXPECT_EQ(rules.back().key, "kali_puja");
  std::set<std::string> keys;
  for (const auto& r : rules) {
    // insert() reports false in second when the key is already there, which turns this line into
    // the check for duplicate keys.
    EXPECT_TRUE(keys.insert(r.key).second) << r.key;
    EXPECT_TRUE(festivalText(r.key, "en").has_value()) << r.key;
    EXPECT_TRUE(festivalText(r.key, "hi").has_value()) << r.key;
    // Catches a misspelt region, which no query could ever select. A rule with no regions passes,
    // as an empty list means the rule applies everywhere.
    for (const auto& region : r.regions) {
      EXPECT_NE(std::find(FESTIVAL_REGIONS.begin(), FESTIVAL_REGIONS.end(), region), FESTIVAL_REGIONS.end()) << region;
    }
  }
  // These entries come from their own list and not from the rule table, so the loop above does not
  // cover their names.
  for (const auto& f : regionalSankrantiFestivals()) EXPECT_TRUE(festivalText(f.key, "hi").has_value()) << f.key;
  EXPECT_EQ(*festivalText("diwali", "hi"), "दिवाली");
  EXPECT_EQ(*festivalText("desc_bhadra_observe_after", "en"), "Observe after Bhadra ends at {time}");
  EXPECT_FALSE(festivalText("no_such_festival", "en"));
}

// The dark half of amanta month m belongs to purnimanta month m + 1, wrapping after the twelfth.
// So month 0 gives Kamada in its bright half but Varuthini, the name of month 1, in its dark half,
// and the dark half of month 11 wraps to month 0 and gives Papamochani. An adhika month takes
// Padmini or Parama by its half instead.
TEST(FestivalsTest, EkadashiNamesTakeThePurnimantaMonthForKrishnaPaksha) {
  struct Case {
    int amantaMonth;
    bool shukla, adhika;
    const char* key;
  };
  for (const Case& c : {Case{0, true, false, "ekadashi_kamada"}, Case{0, false, false, "ekadashi_varuthini"},
                        Case{11, false, false, "ekadashi_papamochani"}, Case{6, false, false, "ekadashi_rama"},
                        Case{7, true, false, "ekadashi_prabodhini"}, Case{4, true, true, "ekadashi_padmini"},
                        Case{4, false, true, "ekadashi_parama"}}) {
    EXPECT_EQ(ekadashiKey(c.amantaMonth, c.shukla, c.adhika), c.key) << c.amantaMonth << c.shukla;
  }
}

// An empty rule list matches any region, and "all" matches from either side, as the rule's entry
// or as the query. The second part calls the name mapping from eight threads at once to show that
// the once-per-value warning holds under contention.
TEST(FestivalsTest, RegionsMatchAndLegacyNamesMapWithOneWarning) {
  EXPECT_TRUE(regionMatches({}, "kerala"));
  EXPECT_TRUE(regionMatches({"telangana"}, "all"));
  EXPECT_FALSE(regionMatches({"telangana"}, "kerala"));
  EXPECT_TRUE(regionMatches({"all"}, "kerala"));

  std::vector<std::string> seen;
  std::mutex m;
  // The sink may be called from any of the threads, hence the lock around the vector. It captures
  // locals by reference, so the previous sink has to be put back before the test returns;
  // otherwise a later warning would write to destroyed objects.
  auto previous = setFestivalWarningSink([&](std::string_view text) {
    std::lock_guard lock(m);
    seen.emplace_back(text);
  });
  // The count belongs to the process, not to the test. If a legacy name was already reported
  // earlier, for instance when tests are repeated in one run, fewer new warnings arrive, which is
  // why the checks below are upper bounds and not equalities.
  const std::size_t before = festivalWarningCount();
  std::vector<std::thread> threads;
  for (int i = 0; i < 8; ++i) {
    threads.emplace_back([] {
      for (int j = 0; j < 100; ++j) {
        EXPECT_EQ(normaliseRegion("bengal"), "west-bengal");
        EXPECT_EQ(normaliseRegion("north-india"), "all");
      }
    });
  }
  // Joining first also makes it fine to read the collected texts below without the lock.
  for (auto& t : threads) t.join();
  // Asked twice so that the second call goes through the path where the warning has already been
  // given; the mapping must still be the same.
  EXPECT_EQ(normaliseRegion("tamil"), "tamil-nadu");
  EXPECT_EQ(normaliseRegion("tamil"), "tamil-nadu");
  EXPECT_EQ(normaliseRegion("kerala"), "kerala");
  setFestivalWarningSink(previous);
  // At most one warning per legacy value over the life of the process.
  EXPECT_LE(festivalWarningCount(), 3u);
  EXPECT_LE(festivalWarningCount() - before, 3u);
  for (const auto& text : seen) {
    EXPECT_TRUE(text ==
                    "FestivalRegion 'bengal' is deprecated; use 'west-bengal'. Legacy value will be removed in v3." ||
                text == "FestivalRegion 'north-india' is deprecated; use 'all'. Legacy value will be removed in v3." ||
                text == "FestivalRegion 'tamil' is deprecated; use 'tamil-nadu'. Legacy value will be removed in v3.")
        << text;
  }
}

// Single misses do not fail the test. Each one is collected with the dates the engine gave for
// that key and printed, and only the overall share is asserted.
TEST(FestivalsTest, PublishedDaysOfANorthIndianAlmanac) {
  std::ifstream in(std::string(KIRAV_SOURCE_ROOT) + "/engine/tests/fixtures/published-festival-days-delhi.json");
  ASSERT_TRUE(in) << "fixture missing";
  const auto fixture = nlohmann::json::parse(in);
  int matched = 0, total = 0;
  std::string misses;
  for (const auto& d : fixture["days"]) {
    const std::string key = d["key"], date = d["date"];
    const int year = std::stoi(date.substr(0, 4));
    ++total;
    if (on(yearDays(year), key, date)) {
      ++matched;
    } else {
      // The year's run is memoised, so looking it up again here costs a map search and no new
      // computation.
      auto it = yearDays(year).find(key);
      std::string ours;
      if (it != yearDays(year).end())
        for (const auto& x : it->second) ours += x + " ";
      misses += "  " + key + " " + date + " (ours: " + ours + ")\n";
    }
  }
  // The one day left apart, krishna_janmashtami 2025: Ashtami began at 23:49 on 15 August and
  // held the whole Nishita of that night, and had ended (21:34) before the Nishita of the 16th,
  // so the nishita rule keeps the 15th (the Smarta day); the list gives the 16th, the day the
  // Ashtami held at sunrise that Vaishnava calendars keep.
  std::printf("published festival days: %d of %d matched\n%s", matched, total, misses.c_str());
  // Cross-multiplied to stay in integers: 45 of 50 passes (4500 >= 4500), 44 of 50 does not (4400
  // < 4500).
  EXPECT_GE(matched * 100, total * 90);
}

// Comparing whole vectors checks number, order and dates together, so an extra, missing or doubled
// fast in either list fails.
TEST(FestivalsTest, EkadashiFastsAgreeWithTheCalendarsList) {
  for (int year : {2023, 2024, 2025}) {
    CalendarOptions o;
    o.timezone = Timezone(330);
    std::vector<std::string> calendar;
    for (Instant d : computeEkadashiDatesForYear(year, kDelhi, o)) calendar.push_back(toIsoString(d).substr(0, 10));
    auto it = yearDays(year).find("smarta_ekadashi");
    // Fatal because the iterator is dereferenced on the next line.
    ASSERT_NE(it, yearDays(year).end());
    EXPECT_EQ(it->second, calendar) << year;
  }
}

TEST(FestivalsTest, SolarNewYearsAndSankrantiDaysAgreeWithTheCalendar) {
  struct Case {
    const char* region;
    const char* key;
  };
  CalendarOptions o;
  o.timezone = Timezone(330);
  for (int year : {2023, 2024, 2025}) {
    for (const Case& c : {Case{"punjab", "baisakhi"}, Case{"west-bengal", "pohela_boishakh"}, Case{"kerala", "vishu"},
                          Case{"tamil-nadu", "puthandu"}}) {
      // The same event reached by two routes: the calendar's solar new year for a region, and the
      // festival rule found in the run for region "all", which includes the regional rules.
      const auto day = solarNewYear(year, c.region, kDelhi, o);
      ASSERT_TRUE(day);
      EXPECT_TRUE(on(yearDays(year), c.key, toIsoString(*day).substr(0, 10)))
          << c.key << " " << year << " calendar " << toIsoString(*day);
    }
    std::vector<std::string> calendar;
    for (const auto& s : computeSankrantisForYear(year, kDelhi, o))
      calendar.push_back(toIsoString(s.date).substr(0, 10));
    // All sankrantis share one key, so its dates must equal the calendar's full list for the year,
    // in the same order.
    EXPECT_EQ(yearDays(year).at("sankranti"), calendar) << year;
  }
}

TEST(FestivalsTest, DaysTiedToOtherDaysKeepTheirDistance) {
  for (int year : {2023, 2024, 2025}) {
    const Days& days = yearDays(year);
    // Converts a date to days since 1970 through timegm, so differences stay right across month
    // ends: 1 November minus 31 October is 1. The zeroed tm keeps the time at midnight, which
    // makes the division exact. The lambda returns a value, and GoogleTest's fatal assertions work
    // only in functions returning void, so the checks are EXPECTs; for a missing key, at() then
    // throws and ends the test as failed.
    const auto dayOf = [&](const char* key) {
      EXPECT_EQ(days.count(key), 1u) << key << " " << year;
      EXPECT_EQ(days.at(key).size(), 1u) << key << " " << year;
      std::tm tm{};
      strptime(days.at(key).front().c_str(), "%Y-%m-%d", &tm);
      return static_cast<int>(timegm(&tm) / 86400);
    };
    EXPECT_EQ(dayOf("holi") - dayOf("holika_dahan"), 1) << year;
    const int sandhya = dayOf("chhath_sandhya_arghya");
    EXPECT_EQ(sandhya - dayOf("chhath_nahay_khay"), 2) << year;
    EXPECT_EQ(sandhya - dayOf("chhath_kharna"), 1) << year;
    EXPECT_EQ(dayOf("chhath_usha_arghya") - sandhya, 1) << year;
    // Dhanteras is tied to the thirteenth tithi of the dark half and Diwali to its last. Tithis
    // vary in length against the solar day, so the evenings that hold them can be one or two days
    // apart.
    EXPECT_GE(dayOf("diwali") - dayOf("dhanteras"), 1) << year;
    EXPECT_LE(dayOf("diwali") - dayOf("dhanteras"), 2) << year;
    EXPECT_GE(dayOf("govardhan_puja") - dayOf("diwali"), 1) << year;
  }
}

TEST(FestivalsTest, RegionsFilterTheirRules) {
  // These three references stay valid together although each call may add an entry to the memo.
  const Days& all = yearDays(2024, "all");
  const Days& kerala = yearDays(2024, "kerala");
  const Days& telangana = yearDays(2024, "telangana");
  for (const char* key : {"bonalu", "bathukamma_start", "gudi_padwa", "gangaur", "govardhan_puja", "bhai_dooj"}) {
    EXPECT_TRUE(all.count(key)) << key;
    EXPECT_FALSE(kerala.count(key)) << key;
  }
  EXPECT_TRUE(telangana.count("bonalu"));
  EXPECT_TRUE(kerala.count("vishu"));
  EXPECT_FALSE(kerala.count("baisakhi"));
  EXPECT_FALSE(kerala.count("lohri"));
  EXPECT_TRUE(all.count("lohri"));
  // Lohri is the eve of Makar Sankranti.
  EXPECT_EQ(all.at("lohri").front(), "2024-01-14");
  // Raja Parba: the eve, the day and the day after the Mithuna sankranti.
  ASSERT_TRUE(all.count("raja_pahili") && all.count("raja_basi"));
  EXPECT_EQ(all.at("raja_pahili").front(), "2024-06-14");
  EXPECT_EQ(all.at("raja_basi").front(), "2024-06-16");
  EXPECT_TRUE(on(all, "raja_sankranti", "2024-06-15"));
  EXPECT_TRUE(on(all, "dakshinayana", "2024-07-16"));
}

TEST(FestivalsTest, DescriptionsNameThePurnimantaMonthAndTheBhadraEnd) {
  PanchangOptions o = ist();
  o.language = "en";
  // Local midnight of 30 October, which is 18:30 UTC on the 29th. The range reaches over two
  // further days, so the count of one below shows that the neighbouring days do not claim Diwali
  // too.
  const Instant start = utcInstant(2024, 10, 30) - 330 * 60'000;
  int diwalis = 0;
  for (const auto& f : computeFestivalsInRange(start, start + 2 * kDayMs, kDelhi, o)) {
    if (f.festival.key != "diwali") continue;
    ++diwalis;
    EXPECT_EQ(f.festival.description, "Purnimanta: Kartika Krishna Paksha");
  }
  EXPECT_EQ(diwalis, 1);
  // Raksha Bandhan 2024: Bhadra until 13:3x IST on 19 August.
  const Instant rb = utcInstant(2024, 8, 19) - 330 * 60'000;
  bool found = false;
  // Equal start and end ask for that single local day.
  for (const auto& f : computeFestivalsInRange(rb, rb, kDelhi, o)) {
    if (f.festival.key != "raksha_bandhan") continue;
    found = true;
    ASSERT_TRUE(f.festival.description);
    // rfind with position 0 can match only at the start, so this is a prefix test. It fixes the
    // hour and leaves the minutes open, so small changes in the computed end of Bhadra do not
    // break it.
    EXPECT_EQ(f.festival.description->rfind("Observe after Bhadra ends at 13:", 0), 0u) << *f.festival.description;
  }
  EXPECT_TRUE(found);
  // The Hindi text puts the time in the middle of the sentence, so this also shows that the {time}
  // placeholder is filled wherever the translation places it.
  o.language = "hi";
  for (const auto& f : computeFestivalsInRange(rb, rb, kDelhi, o)) {
    if (f.festival.key == "raksha_bandhan") {
      EXPECT_EQ(f.festival.name, "रक्षा बंधन");
      EXPECT_EQ(f.festival.description->rfind("भद्रा समाप्ति के बाद (13:", 0), 0u);
    }
  }
}

TEST(FestivalsTest, EkadashiEntriesCarryTheMonthsName) {
  // 2024-06-18: Nirjala (Jyeshtha Shukla); 2024-06-02: Apara (purnimanta Jyeshtha Krishna,
  // amanta Vaishakha).
  struct Case {
    const char* date;
    const char* name;
  };
  for (const Case& c : {Case{"2024-06-18", "Nirjala Ekadashi"}, Case{"2024-06-02", "Apara Ekadashi"},
                        Case{"2024-11-12", "Prabodhini (Devutthana) Ekadashi"}, Case{"2024-10-28", "Rama Ekadashi"}}) {
    // Cuts year, month and day out of the text at offsets 0, 5 and 8, then steps back by the
    // offset to local midnight.
    const Instant day =
        utcInstant(std::stoi(std::string(c.date).substr(0, 4)), std::stoi(std::string(c.date).substr(5, 2)),
                   std::stoi(std::string(c.date).substr(8, 2))) -
        330 * 60'000;
    bool found = false;
    for (const auto& f : computeFestivalsInRange(day, day, kDelhi, ist())) {
      // The key and type stay the same through the year; the month's own name appears in the
      // description.
      if (f.festival.key == "smarta_ekadashi") {
        found = true;
        EXPECT_EQ(f.festival.description, c.name) << c.date;
        EXPECT_EQ(f.festival.type, "smarta_ekadashi");
      }
    }
    EXPECT_TRUE(found) << c.date;
  }
}

TEST(FestivalsTest, RangeQueriesCheckTheirArguments) {
  const Instant t = utcInstant(2024, 1, 1);
  // Written as try and catch because the message is checked as well as the type. One millisecond
  // of inversion is enough to be refused, and the escaped bytes in the expected text are the UTF-8
  // form of the "less than or equal" sign.
  try {
    computeFestivalsInRange(t + 1, t, kDelhi, ist());
    FAIL();
  } catch (const RangeError& e) {
    EXPECT_STREQ(e.what(), "start (2024-01-01T00:00:00.001Z) must be \xE2\x89\xA4 end (2024-01-01T00:00:00.000Z)");
  }
  EXPECT_THROW(computeFestivalsInRange(utcInstant(1899, 1, 1), t, kDelhi, ist()), PanchangError);
  EXPECT_THROW(computeFestivalsInRange(t, t, GeoLocation{0, 200, 0.0}, ist()), PanchangError);
  // A fractional year is a RangeError, while a whole year outside the supported span is a
  // PanchangError. The value -1e300 fits no integer type, so the range has to be checked before
  // any conversion to one.
  EXPECT_THROW(computeFestivalsForYear(2024.25, kDelhi, ist()), RangeError);
  EXPECT_THROW(computeFestivalsForYear(2101, kDelhi, ist()), PanchangError);
  EXPECT_THROW(computeFestivalsForYear(-1e300, kDelhi, ist()), PanchangError);
  // A polar night yields no entries rather than an error.
  PanchangOptions polar;
  // At 78 degrees north in late December the Sun does not rise, so there is no sunrise to anchor a
  // day to.
  polar.timezone = Timezone(60);
  EXPECT_TRUE(
      computeFestivalsInRange(utcInstant(2024, 12, 20), utcInstant(2024, 12, 22), GeoLocation{78.22, 15.65, 0.0}, polar)
          .empty());
}

// No sunrise, sunset or sky is set here, so windows such as Pradosha cannot be weighed and the
// tithi index alone decides.
TEST(FestivalsTest, WithoutDayGeometryRulesReduceToTheSunriseTithi) {
  FestivalDayContext day;
  // Indices count from 0: tithi 10 is the eleventh of the bright half, nakshatra 7 is Pushya and
  // vara 4 is Thursday. The last two together give guru_pushya in the expected list.
  day.tithi.index = 10;
  day.nakshatra.index = 7;
  day.vara = 4;
  day.chandramasa.amantaIndex = 2;
  day.chandramasa.index = 2;
  day.chandramasa.amantaName = "Jyeshtha";
  day.chandramasa.purnimantaName = "Jyeshtha";
  day.region = "all";
  const auto entries = festivalsOfDay(festivalContextOf(day));
  std::vector<std::string> keys;
  for (const auto& e : entries) keys.push_back(e.key);
  EXPECT_EQ(keys, (std::vector<std::string>{"vaishnava_ekadashi", "smarta_ekadashi", "ekadashi", "guru_pushya"}));
  EXPECT_EQ(entries[2].description, "Nirjala Ekadashi");
  // Tithi 29 is Amavasya and month 6 is Ashwina. The weekday is still Thursday, so the nakshatra
  // is moved off Pushya to keep guru_pushya out of the second list.
  day.tithi.index = 29;
  day.chandramasa.amantaIndex = 6;
  day.nakshatra.index = 3;
  keys.clear();
  for (const auto& e : festivalsOfDay(festivalContextOf(day))) keys.push_back(e.key);
  // Region "all" keeps every regional rule: Bengal's Kali Puja shares the Amavasya night.
  EXPECT_EQ(keys, (std::vector<std::string>{"diwali", "kali_puja"}));
}

// A kshaya tithi begins and ends between two sunrises, so a rule that looked only at sunrise would
// skip it. An adhika month repeats the month's name, so a rule that looked only at the month could
// fire twice. Both would show here as a count other than one.
TEST(FestivalsTest, EveryLunarDateRuleFallsOnceAYear) {
  // 2007 and 2026 open with a kshaya Pratipada; 2015 has an adhika Ashadha.
  for (int year : {2007, 2015, 2026}) {
    const Days& days = yearDays(year);
    for (const FestivalRule& rule : festivalRules()) {
      if (rule.vara) continue;  // weekly vratas fall on every such weekday of the month
      const auto it = days.find(rule.key);
      EXPECT_TRUE(it != days.end() && it->second.size() == 1u)
          << rule.key << " " << year << " x" << (it == days.end() ? 0 : it->second.size());
    }
  }
}

// The skipped Pratipada lies wholly inside the day whose sunrise still has Amavasya, so the year
// opens on that day. The converted date counts tithis from 1, so its 30 is the index 29 used in
// the day contexts.
TEST(FestivalsTest, UgadiOfAKshayaPratipadaIsTheAmavasyaDay) {
  PanchangOptions o = ist();
  for (int year : {2007, 2026}) {
    const auto newYear = getHinduNewYear(year, "all", kDelhi, o);
    ASSERT_TRUE(newYear);
    EXPECT_EQ(convertGregorianToHindu(*newYear, kDelhi, o).tithi, 30) << year;
    const std::string date = toIsoString(*newYear).substr(0, 10);
    EXPECT_TRUE(on(yearDays(year), "ugadi", date)) << year << " " << date;
    EXPECT_TRUE(on(yearDays(year, "maharashtra"), "gudi_padwa", date)) << year;
  }
}

// A made-up sky over real Delhi sunrises: the Sun creeps at 1 degree a day and the Moon runs
// at a fixed rate, so a tithi can be placed anywhere against the day's parts.
struct SyntheticSky {
  Instant tithiStart;  // when tithi `tithi` begins
  // In milliseconds, and applied to every tithi of this sky, so neighbouring tithis are stretched
  // or shortened alike.
  Instant tithiLength;
  // Counted from 0: 14 is the full-moon tithi and 29 the new-moon one.
  int tithi;
  Instant epoch;
  double sunAtEpoch = 185.0;  // Tula: the bounding new moons of late October give Ashwina
  double sun(Instant t) const { return normalizeDegrees(sunAtEpoch + static_cast<double>(t - epoch) / kDayMs); }
  // Linear and not wrapped: tithi 29 starts at 348 degrees, stands at 354 halfway through and
  // reaches 360 at its end. Times before the start simply give smaller values; functions() does
  // the wrapping.
  double elongation(Instant t) const {
    return 12.0 * tithi + 12.0 * static_cast<double>(t - tithiStart) / static_cast<double>(tithiLength);
  }
  // Both lambdas hold a pointer to this object, so it must outlive every day context built from
  // it. The tests keep the sky in a named local for that reason. The Moon is the Sun plus the
  // elongation, so subtracting the two gives the intended tithi back.
  SkyFunctions functions() const {
    return {[this](Instant t) { return normalizeDegrees(sun(t) + elongation(t)); },
            [this](Instant t) { return sun(t); }};
  }
};

// Takes the local date as a UTC midnight and builds the day around real sunrises. The lunar month
// is passed in by the caller, not derived from the sky, so it has to agree with the Sun's position
// chosen there.
FestivalDayContext syntheticDay(const SyntheticSky& sky, Instant localDate, int amantaMonth) {
  FestivalDayContext c;
  c.hasDayGeometry = true;
  c.sunrise = getSunrise(localDate - 330 * 60'000, kDelhi);
  c.sunset = getSunset(c.sunrise, kDelhi);
  // Searching from one millisecond after the sunrise keeps the same sunrise from being found
  // again.
  c.nextSunrise = getSunrise(c.sunrise + 1, kDelhi);
  c.location = kDelhi;
  c.offsetMinutes = 330;
  const auto fns = sky.functions();
  // The raw difference can be negative when the Moon has passed 0 degrees and the Sun has not: 10
  // - 200 = -190 is normalised to 170, and 170 / 12 truncates to tithi 14.
  c.tithi.index = static_cast<int>(normalizeDegrees(fns.moon(c.sunrise) - fns.sun(c.sunrise)) / 12.0);
  c.nakshatra.index = 0;
  // Uses the date without the offset, because its UTC fields already are the local calendar date.
  c.vara = utcFields(localDate).weekday;
  c.chandramasa.amantaIndex = amantaMonth;
  c.chandramasa.index = amantaMonth;
  c.chandramasa.amantaName = "Ashwina";
  c.chandramasa.purnimantaName = "Kartika";
  c.solarMasa = rashiIndex(fns.sun(c.sunrise));
  c.sky = fns;
  return c;
}

bool emits(const FestivalDayContext& day, const std::string& key) {
  for (const auto& f : festivalsOfDay(festivalContextOf(day)))
    if (f.key == key) return true;
  return false;
}

// Pradosha is the first fifth of the night, here about 2.6 hours. In the second case the tithi
// runs from 1 to 25 hours after the first sunset, covering about 1.6 hours of the first window and
// 1 hour of the next, so the first day wins. Starting an hour later leaves about 0.6 against 2
// hours, and the second day wins.
TEST(FestivalsTest, PradoshaDayIsTheOneWhosePradoshaHoldsMoreOfTheTithi) {
  const Instant day0 = utcInstant(2024, 10, 30), day1 = day0 + kDayMs;
  const Instant s0 = getSunset(getSunrise(day0 - 330 * 60'000, kDelhi), kDelhi);
  const Instant hour = 3'600'000;
  struct Case {
    const char* what;
    Instant startAfterSunset;
    Instant length;
    int diwaliDay;
  };
  const Case cases[] = {
      {"Amavasya covers only the first pradosha", -2 * hour, 22 * hour, 0},
      {"more of the first pradosha than of the second", 1 * hour, 24 * hour, 0},
      {"more of the second pradosha", 2 * hour, 24 * hour, 1},
      {"both pradoshas whole: the first", -1 * hour, 27 * hour, 0},
      {"Amavasya after the first pradosha, whole in the second", 4 * hour, 23 * hour, 1},
  };
  for (const Case& c : cases) {
    const SyntheticSky sky{s0 + c.startAfterSunset, c.length, 29, day0};
    // Each day is judged on its own context, with no knowledge of the answer for the other, so
    // both are asked: exactly one may claim the festival.
    const bool first = emits(syntheticDay(sky, day0, 6), "diwali");
    const bool second = emits(syntheticDay(sky, day1, 6), "diwali");
    EXPECT_EQ(first, c.diwaliDay == 0) << c.what;
    EXPECT_EQ(second, c.diwaliDay == 1) << c.what;
  }
}

// Bhadra fills the first half of the Purnima tithi, and the first Pradosha runs from about 12.2 to
// 14.6 hours after sunrise. With the tithi from 2 to 26 hours, Bhadra ends at 14 and leaves the
// window's end clear. From 14 to 39 hours, Bhadra lasts until 26.5, so the next evening is taken.
// From 15 to 34 hours the tithi falls between the two windows, and the second day is kept.
TEST(FestivalsTest, HolikaDahanWaitsForAPradoshaClearOfBhadra) {
  // Around Phalguna Purnima 2024 (the Sun in Kumbha at the new moon before, Meena after).
  const Instant day0 = utcInstant(2024, 3, 24);
  const Instant r0 = getSunrise(day0 - 330 * 60'000, kDelhi);
  const Instant hour = 3'600'000;
  struct Case {
    const char* what;
    Instant startAfterSunrise;
    Instant length;
    int holikaDay;
  };
  const Case cases[] = {
      {"Bhadra over before the first pradosha ends", 2 * hour, 24 * hour, 0},
      {"first pradosha all Bhadra, second clear", 14 * hour, 25 * hour, 1},
      {"Purnima misses both pradoshas", 15 * hour, 19 * hour, 1},
  };
  for (const Case& c : cases) {
    SyntheticSky sky{r0 + c.startAfterSunrise, c.length, 14, day0};
    // At 1 degree a day, the Sun is near 305 degrees at the new moon before and near 335 at the
    // one after for a 24-hour tithi, on either side of the sign boundary at 330, which agrees with
    // the month index 11 passed below.
    sky.sunAtEpoch = 320;
    std::vector<int> holika, holi;
    // Looks one day before and beyond the expected dates, so a second entry on a neighbouring day
    // is caught as well as a missing one.
    for (int k = -1; k <= 3; ++k) {
      const FestivalDayContext day = syntheticDay(sky, day0 + k * kDayMs, 11);
      if (emits(day, "holika_dahan")) holika.push_back(k);
      if (emits(day, "holi")) holi.push_back(k);
    }
    EXPECT_EQ(holika, std::vector<int>{c.holikaDay}) << c.what;
    // Holi must follow the day actually chosen for the fire, so it moves along when Bhadra pushes
    // Holika Dahan to the second evening.
    EXPECT_EQ(holi, std::vector<int>{c.holikaDay + 1}) << c.what;
  }
}

}  // namespace
}  // namespace kirav::engine
