/*
 * Checks the almanac calls for a local day, for its calendar fields alone and for a single
 * instant, mostly at one reference moment in Ujjain whose values are pinned by name and index.
 * Several tests run the same day again with one option changed and compare the two records, so a
 * difference can be laid to that option. The outcomes are kept apart: a place without a sunrise
 * gives an empty result, while bad input throws with a code. The JSON form is checked for key
 * order and for how absent values appear. A closing sweep over 180 days tests relations between
 * the fields instead of fixed values. The tests share constants and a small options helper but no
 * changing state, so they can run in any order.
 */
#include "kirav/engine/panchang.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "kirav/engine/almanac-json.hpp"
#include "kirav/engine/errors.hpp"
#include "kirav/engine/time-scales.hpp"

namespace kirav::engine {
namespace {

// A fixed offset in minutes rather than a named zone, which is why the record's zone stays empty.
// Callers get their own copy and change single options on it.
PanchangOptions ist() {
  PanchangOptions o;
  o.timezone = 330;
  return o;
}

const Instant kRefDay = utcInstant(2024, 1, 1, 6, 30);  // 12:00 IST

TEST(DailyPanchang, ReferenceDayAtUjjain) {
  const auto d = getDailyPanchang(kRefDay, TRADITIONAL_REFERENCE, ist());
  ASSERT_TRUE(d);
  // Sunrise about 07:07:56 IST.
  EXPECT_NEAR(static_cast<double>(d->sun.rise - utcInstant(2024, 1, 1, 1, 37, 56)), 0, 2000);
  // The first 19 characters reach the seconds and leave out what follows. 01:37:56 UTC plus 5:30
  // is 07:07:56, and here the second must match exactly, while the instant above may be 2 s off.
  EXPECT_EQ(d->sun.riseLocal.substr(0, 19), "2024-01-01T07:07:56");
  EXPECT_EQ(d->vara.index, 1);
  EXPECT_EQ(d->vara.name, "Somawara");
  // Index 19 is 4 past the 15 tithis of the bright fortnight, so it is the fifth of the dark one,
  // Panchami.
  EXPECT_EQ(d->tithis.front().element.index, 19);
  EXPECT_EQ(d->tithis.front().element.name, "Krishna Panchami");
  EXPECT_EQ(d->nakshatras.front().element.index, 9);
  EXPECT_EQ(d->nakshatras.front().element.name, "Magha");
  EXPECT_EQ(d->yogas.front().element.index, 2);
  EXPECT_EQ(d->yogas.front().element.name, "Ayushmana");
  // Each tithi holds two karanas, so tithi 19 covers 38 and 39, and sunrise falls in its second
  // half. After the fixed karana at 0 the seven movable ones repeat: (39 - 1) % 7 = 3, counting
  // Bava as 0, gives Taitila.
  EXPECT_EQ(d->karanas.front().element.index, 39);
  EXPECT_EQ(d->karanas.front().element.name, "Taitila");
  EXPECT_EQ(d->moon.rashi.name, "Simha");
  EXPECT_EQ(d->masa.name, "Dhanus");
  // In the dark fortnight the two systems differ by a month: purnimanta already calls it Pausha,
  // while amanta, where the month runs to the new moon, still has Margashirsha.
  EXPECT_EQ(d->chandramasa.name, "Pausha");
  EXPECT_EQ(d->chandramasa.system, "purnimanta");
  EXPECT_EQ(d->chandramasa.amantaName, "Margashirsha");
  EXPECT_FALSE(d->chandramasa.isAdhika);
  EXPECT_EQ(d->samvat.vikramSamvat, 2080);
  EXPECT_EQ(d->offsetMinutes, 330);
  EXPECT_FALSE(d->zone);
  // Windows follow the day's geometry.
  EXPECT_EQ(d->sun.dayDurationMinutes, 644);
  // An eighth of the 644-minute day is about 80 minutes, so the window opens near 08:28 local
  // time. The tolerance of 1 ms allows for rounding of the division.
  EXPECT_NEAR(static_cast<double>(d->inauspicious.rahuKalam.start),
              static_cast<double>(d->sun.rise + (d->sun.set - d->sun.rise) / 8), 1);  // Monday: 2nd eighth
  ASSERT_TRUE(d->muhurtas.abhijit);
  EXPECT_EQ(d->periods.choghadiya.day.size(), 8u);
  EXPECT_EQ(d->muhurtas.doGhati.night.size(), 15u);
  EXPECT_TRUE(d->inauspicious.gandaMula.active);  // Magha
  EXPECT_FALSE(d->eclipse);
  EXPECT_TRUE(d->festivals.empty());
}

TEST(DailyPanchang, LimbListsChainFromSunriseToTheNextSunrise) {
  const auto d = getDailyPanchang(kRefDay, TRADITIONAL_REFERENCE, ist());
  ASSERT_TRUE(d);
  // A generic lambda, since the four lists hold different element types. An ASSERT inside it
  // leaves the lambda alone, so the remaining lists are still checked.
  const auto check = [&](const char* what, const auto& list) {
    ASSERT_FALSE(list.empty()) << what;
    EXPECT_TRUE(list.front().isActiveAtSunrise) << what;
    ASSERT_TRUE(list.front().startTime);
    // The first entry is already running at sunrise and keeps its real beginning, before the day
    // starts, instead of being cut to sunrise.
    EXPECT_LT(*list.front().startTime, d->sun.rise) << what;
    for (std::size_t i = 1; i < list.size(); ++i) {
      EXPECT_FALSE(list[i].isActiveAtSunrise);
      // End times are inclusive: the next entry starts 1 ms after the previous one ends, leaving
      // neither a gap nor a shared instant.
      EXPECT_EQ(*list[i].startTime, *list[i - 1].element.endTime + 1) << what;
      EXPECT_NE(list[i].element.index, list[i - 1].element.index) << what;
    }
    // The last entry is cut at the next sunrise, so its end need not be a real change of limb.
    EXPECT_EQ(*list.back().element.endTime, d->sun.nextRise) << what;
    ASSERT_TRUE(list.front().endTimeLocal);
    EXPECT_EQ(*list.back().endTimeLocal, d->sun.nextRiseLocal) << what;
  };
  check("tithis", d->tithis);
  check("nakshatras", d->nakshatras);
  check("yogas", d->yogas);
  check("karanas", d->karanas);
  // Krishna Panchami ends at about 14:28:49 IST.
  EXPECT_EQ(d->tithis.front().endTimeLocal->substr(11, 5), "14:28");
}

// Chitrapaksha sits 24" below "lahiri" plus its nutation (-8" early in 2024), so every sidereal
// longitude is about half a minute of arc larger: a nakshatra (the Moon moves about 0.55" a
// second) ends about a minute earlier, a yoga (both luminaries shift) about two minutes earlier.
TEST(DailyPanchang, ChitrapakshaBringsNakshatraAndYogaEndsForward) {
  PanchangOptions o = ist();
  o.ayanamsa = "chitrapaksha";
  const auto chitrapaksha = getDailyPanchang(kRefDay, TRADITIONAL_REFERENCE, o);
  const auto lahiri = getDailyPanchang(kRefDay, TRADITIONAL_REFERENCE, ist());
  ASSERT_TRUE(chitrapaksha && lahiri);
  // The ends can be compared only if both runs name the same element. A shift that carried sunrise
  // over a boundary would pair two different ends.
  ASSERT_EQ(chitrapaksha->nakshatras[0].element.index, lahiri->nakshatras[0].element.index);
  ASSERT_TRUE(chitrapaksha->nakshatras[0].element.endTime && lahiri->nakshatras[0].element.endTime);
  const double nakshatraEarly =
      static_cast<double>(*lahiri->nakshatras[0].element.endTime - *chitrapaksha->nakshatras[0].element.endTime);
  // 24" and 8" make about 32" of arc; at 0.55" a second that is some 58 s, well inside the 40 to
  // 80 s allowed.
  EXPECT_GT(nakshatraEarly, 40'000);
  EXPECT_LT(nakshatraEarly, 80'000);
  ASSERT_TRUE(chitrapaksha->yogas[0].element.endTime && lahiri->yogas[0].element.endTime);
  const double yogaEarly =
      static_cast<double>(*lahiri->yogas[0].element.endTime - *chitrapaksha->yogas[0].element.endTime);
  // The yoga angle is a sum, so it shifts twice, about 64", and grows by about 0.59" a second with
  // the Sun's motion added: near 108 s.
  EXPECT_GT(yogaEarly, 80'000);
  EXPECT_LT(yogaEarly, 140'000);
  // The tithi does not depend on the ayanamsa.
  EXPECT_EQ(chitrapaksha->tithis[0].element.endTime, lahiri->tithis[0].element.endTime);
}

TEST(DailyPanchang, WithoutEndTimesEachLimbHasOneOpenEntry) {
  PanchangOptions o = ist();
  // Without end times a list cannot tell when its limb changes, so it holds just the element at
  // sunrise, with start and end left empty.
  o.computeEndTimes = false;
  const auto d = getDailyPanchang(kRefDay, TRADITIONAL_REFERENCE, o);
  const auto full = getDailyPanchang(kRefDay, TRADITIONAL_REFERENCE, ist());
  ASSERT_TRUE(d && full);
  for (std::size_t n : {d->tithis.size(), d->nakshatras.size(), d->yogas.size(), d->karanas.size()}) EXPECT_EQ(n, 1u);
  EXPECT_FALSE(d->tithis[0].element.endTime);
  EXPECT_FALSE(d->tithis[0].startTime);
  EXPECT_TRUE(d->tithis[0].isActiveAtSunrise);
  EXPECT_FALSE(d->karanas[0].endTimeLocal);
  // The special yogas still pair the full lists.
  EXPECT_EQ(d->specialYogas, full->specialYogas);
}

TEST(DailyPanchang, NoSunriseOnTheLocalDayIsNull) {
  struct Case {
    const char* what;
    GeoLocation place;
    Instant date;
    int offset;
  };
  // In midsummer the Sun does not set and in midwinter it does not rise; neither day has a sunrise
  // to start from. The offsets put the instants near local midday: 12:00 UTC is 13:00 at +60, and
  // 00:00 UTC is 12:00 at +720.
  const Case cases[] = {
      {"midsummer north", {78.2, 15.6, std::nullopt}, utcInstant(2024, 6, 21, 12), 60},
      {"midwinter north", {78.2, 15.6, std::nullopt}, utcInstant(2024, 12, 21, 12), 60},
      {"midwinter south", {-77.8, 166.7, std::nullopt}, utcInstant(2024, 6, 21, 0), 720},
  };
  for (const Case& c : cases) {
    PanchangOptions o;
    o.timezone = c.offset;
    EXPECT_FALSE(getDailyPanchang(c.date, c.place, o)) << c.what;
    EXPECT_FALSE(getDailyCalendar(c.date, c.place, o)) << c.what;
  }
  // The instant form takes no zone, but its vara runs from the latest sunrise, so it has no result
  // here either.
  EXPECT_FALSE(getInstantPanchang(utcInstant(2024, 12, 21, 12), {78.2, 15.6, std::nullopt}));
}

TEST(DailyPanchang, BadInputsRaiseTheirCodes) {
  struct Case {
    const char* what;
    // Wrapping each call in a function delays it until the loop runs it inside the try block;
    // building the table must not throw.
    std::function<void()> call;
    PanchangErrorCode code;
    const char* message;  // empty: any text
  };
  // A zone can be given by name or as minutes, and the two fail with different codes: an unknown
  // name cannot be resolved, while 2000 minutes is out of range.
  const auto withZone = [](Timezone z) {
    PanchangOptions o;
    o.timezone = std::move(z);
    return o;
  };
  const Case cases[] = {
      {"year 1899", [] { getDailyPanchang(utcInstant(1899, 12, 31, 12), TRADITIONAL_REFERENCE, ist()); },
       PanchangErrorCode::InvalidDate, "Date must be between 1900 and 2100 for astronomical accuracy, got year 1899"},
      {"year 2101", [] { getDailyPanchang(utcInstant(2101, 1, 1, 12), TRADITIONAL_REFERENCE, ist()); },
       PanchangErrorCode::InvalidDate, "Date must be between 1900 and 2100 for astronomical accuracy, got year 2101"},
      {"latitude",
       [] {
         getDailyPanchang(kRefDay, {91, 0, std::nullopt}, ist());
       },
       PanchangErrorCode::InvalidLatitude, ""},
      {"longitude",
       [] {
         getDailyPanchang(kRefDay, {0, 181, std::nullopt}, ist());
       },
       PanchangErrorCode::InvalidLongitude, ""},
      {"zone name", [&] { getDailyPanchang(kRefDay, TRADITIONAL_REFERENCE, withZone("Mars/Olympus")); },
       PanchangErrorCode::TimezoneResolutionFailed, ""},
      {"zone minutes", [&] { getDailyPanchang(kRefDay, TRADITIONAL_REFERENCE, withZone(2000)); },
       PanchangErrorCode::InvalidTimezone, ""},
      {"ayanamsa",
       [] {
         PanchangOptions o = ist();
         o.ayanamsa = "fagan";
         getDailyPanchang(kRefDay, TRADITIONAL_REFERENCE, o);
       },
       PanchangErrorCode::InvalidAyanamsa, "Unknown ayanamsa type: fagan"},
      {"the date is checked before the ayanamsa",
       [] {
         // Two inputs are wrong at once, so the code reported shows which check comes first. The
         // date goes before the ayanamsa, and in the later row the zone does too.
         PanchangOptions o = ist();
         o.ayanamsa = "fagan";
         getDailyPanchang(utcInstant(1899, 6, 1), TRADITIONAL_REFERENCE, o);
       },
       PanchangErrorCode::InvalidDate, ""},
      {"the zone is checked before the ayanamsa",
       [] {
         PanchangOptions o;
         o.timezone = "Mars/Olympus";
         o.ayanamsa = "fagan";
         getDailyCalendar(kRefDay, TRADITIONAL_REFERENCE, o);
       },
       PanchangErrorCode::TimezoneResolutionFailed, ""},
      {"instant year", [] { getInstantPanchang(utcInstant(1850, 1, 1), TRADITIONAL_REFERENCE); },
       PanchangErrorCode::InvalidDate, ""},
  };
  for (const Case& c : cases) {
    try {
      c.call();
      ADD_FAILURE() << "no error: " << c.what;
    } catch (const PanchangError& e) {
      EXPECT_EQ(e.code(), c.code) << c.what;
      // Looks at the first character: an empty text means that just the code matters for this row.
      if (*c.message) {
        EXPECT_STREQ(e.what(), c.message) << c.what;
      }
    }
  }
  PanchangOptions o = ist();
  // Rashi indices run 0 to 11, so 12 is the first one out of range. It raises RangeError, not a
  // PanchangError with a code, and therefore stands outside the table.
  o.janmaRashi = 12;
  EXPECT_THROW(getDailyPanchang(kRefDay, TRADITIONAL_REFERENCE, o), RangeError);
}

TEST(DailyPanchang, SectionsLeaveTheirPartsEmpty) {
  PanchangOptions o = ist();
  // An empty list asks for none of the optional parts. That differs from leaving sections unset,
  // as ist() does, which computes them.
  o.sections = std::vector<std::string>{};
  const auto bare = getDailyPanchang(kRefDay, TRADITIONAL_REFERENCE, o);
  ASSERT_TRUE(bare);
  EXPECT_FALSE(bare->moon.rise);
  EXPECT_FALSE(bare->moon.set);
  EXPECT_TRUE(bare->inauspicious.varjyam.empty());
  EXPECT_TRUE(bare->inauspicious.panchakaRahita.empty());
  EXPECT_FALSE(bare->inauspicious.bhadra);
  // These two names bring back the Moon's rise and set, the varjyam windows and the panchakaRahita
  // windows, all of which were empty in the run above.
  o.sections = std::vector<std::string>{"moonTimes", "lunarWindows"};
  const auto some = getDailyPanchang(kRefDay, TRADITIONAL_REFERENCE, o);
  ASSERT_TRUE(some);
  EXPECT_TRUE(some->moon.rise && some->moon.set);
  EXPECT_FALSE(some->inauspicious.varjyam.empty());
  ASSERT_EQ(some->inauspicious.panchakaRahita.size(), 1u);  // not in panchaka: the whole day
}

TEST(DailyPanchang, PersonalStrengthsZoneNameAndHindi) {
  PanchangOptions o;
  // A named zone is echoed in the record's zone field, unlike the plain offset of ist().
  o.timezone = "Asia/Kolkata";
  o.language = "hi";
  o.masaSystem = "amanta";
  o.janmaRashi = 4;      // Simha: house 1
  o.janmaNakshatra = 7;  // Pushya -> Magha: tara 2, Vipat
  const auto d = getDailyPanchang(kRefDay, TRADITIONAL_REFERENCE, o);
  ASSERT_TRUE(d);
  EXPECT_EQ(d->zone, "Asia/Kolkata");
  EXPECT_EQ(d->vara.name, "सोमवार");
  EXPECT_EQ(d->tithis[0].element.name, "कृष्ण पंचमी");
  EXPECT_EQ(d->chandramasa.name, "मार्गशीर्ष");
  EXPECT_EQ(d->chandramasa.system, "amanta");
  ASSERT_TRUE(d->chandraBalam && d->tarabala);
  // Houses count from the birth rashi as 1. The Moon is in Simha, index 4, the same as the birth
  // rashi, so the distance is 0 and the house is 1.
  EXPECT_EQ(d->chandraBalam->house, 1);
  // The day's Magha is index 9 and the birth star 7, a distance of 2, and counting Janma as 0 and
  // Sampat as 1 gives Vipat. The English name stays English under Hindi.
  EXPECT_EQ(d->tarabala->englishName, "Vipat");
  // The first hora of a day belongs to the weekday's own planet, which on Monday is the Moon.
  EXPECT_EQ(d->periods.hora.day[0].planet, "चंद्र");
}

TEST(DailyPanchang, JsonKeepsTheRecordsFieldOrder) {
  const auto d = getDailyPanchang(kRefDay, TRADITIONAL_REFERENCE, ist());
  ASSERT_TRUE(d);
  const auto j = toJson(*d);
  // Lists the keys in stored order. ordered_json keeps the order of insertion, where the plain
  // json type would sort them and hide a moved field.
  const auto keys = [](const nlohmann::ordered_json& o) {
    std::vector<std::string> k;
    for (auto it = o.begin(); it != o.end(); ++it) k.push_back(it.key());
    return k;
  };
  using V = std::vector<std::string>;
  EXPECT_EQ(keys(j), (V{"date",         "location",   "timezone", "ayanamsa",     "sun",      "moon",
                        "angas",        "calendar",   "muhurtas", "inauspicious", "periods",  "specialYogas",
                        "anandadiYoga", "festivals",  "eclipse",  "chandraBalam", "tarabala", "dishaShool",
                        "favourable",   "timedYogas", "lagnas",   "planets"}));
  EXPECT_EQ(keys(j["sun"]),
            (V{"rise", "set", "nextRise", "riseLocal", "setLocal", "nextRiseLocal", "dayDurationMinutes",
               "nightDurationMinutes", "dinamanaMinutes", "ratrimanaMinutes", "siderealLongitude", "nakshatra"}));
  EXPECT_EQ(keys(j["muhurtas"]), (V{"abhijit", "brahma", "vijaya", "godhuli", "nishita", "amritKala", "madhyahna",
                                    "pratahSandhya", "sayahnaSandhya", "doGhati"}));
  EXPECT_EQ(keys(j["inauspicious"]), (V{"rahuKalam", "gulikaKalam", "yamaganda", "durMuhurta", "varjyam", "bhadra",
                                        "gandaMula", "panchaka", "panchakaInfo", "panchakaRahita"}));
  EXPECT_EQ(keys(j["angas"]["tithis"][0]),
            (V{"index", "name", "paksha", "number", "completionPercentage", "startTime", "endTime", "isActiveAtSunrise",
               "startTimeLocal", "endTimeLocal", "trueEndTime", "trueEndTimeLocal", "trueEndDayOffset"}));
  EXPECT_EQ(keys(j["inauspicious"]["rahuKalam"]), (V{"start", "end", "startLocal", "endLocal"}));
  EXPECT_EQ(keys(j["periods"]["choghadiya"]["day"][0]),
            (V{"start", "end", "startLocal", "endLocal", "index", "name", "quality", "qualityName"}));
  // With a fixed offset the zone key is left out altogether.
  EXPECT_EQ(keys(j["timezone"]), (V{"offsetMinutes"}));
  EXPECT_TRUE(j["sun"]["rise"].is_number_integer());
  // An absent personal strength is written as null and keeps its key, which the full list of keys
  // above relies on.
  EXPECT_TRUE(j["chandraBalam"].is_null());
}

TEST(InstantPanchang, VaraRunsFromTheLatestSunriseAndEndTimesFollow) {
  // 06:00 IST on Monday 2024-01-01 is before sunrise: still Sunday.
  const auto before = getInstantPanchang(utcInstant(2024, 1, 1, 0, 30), TRADITIONAL_REFERENCE);
  // 03:00 UTC is 08:30 IST, after the 07:07:56 sunrise, so the weekday has moved on to Monday.
  const auto after = getInstantPanchang(utcInstant(2024, 1, 1, 3, 0), TRADITIONAL_REFERENCE);
  ASSERT_TRUE(before && after);
  EXPECT_EQ(before->vara.index, 0);
  EXPECT_EQ(after->vara.index, 1);
  EXPECT_EQ(after->tithi.index, 19);
  ASSERT_TRUE(after->tithi.endTime && after->nakshatra.endTime && after->yoga.endTime && after->karana.endTime);
  const auto day = getDailyPanchang(kRefDay, TRADITIONAL_REFERENCE, ist());
  ASSERT_TRUE(day);
  // Both calls look for the same tithi boundary, from the instant in one case and from sunrise in
  // the other, so they must agree to within 50 ms. The daily end is a real change, at 14:28, and
  // not the cut at the next sunrise.
  EXPECT_NEAR(static_cast<double>(*after->tithi.endTime - *day->tithis[0].element.endTime), 0, 50);
  EXPECT_EQ(after->chandramasa.name, "Pausha");
  const auto j = toJson(*after);
  EXPECT_EQ(j["angas"]["vara"]["englishName"], "Monday");
  EXPECT_TRUE(j["tarabala"].is_null());
}

TEST(DailyCalendar, StopsAfterTheCalendarFields) {
  PanchangOptions o = ist();
  o.sections = std::vector<std::string>{};
  o.computeEndTimes = false;
  const auto c = getDailyCalendar(kRefDay, TRADITIONAL_REFERENCE, o);
  ASSERT_TRUE(c);
  EXPECT_EQ(c->tithi.index, 19);
  EXPECT_EQ(c->vara.index, 1);
  EXPECT_EQ(c->chandramasa.name, "Pausha");
  // The Shaka year changes in spring, so 1 January 2024 still belongs to 2024 - 79 = 1945.
  EXPECT_EQ(c->samvat.shakaSamvat, 1945);
}

TEST(DailyPanchang, EclipseDayPutsTheEclipseFirstAmongTheFestivals) {
  // Total lunar eclipse of 2025-09-07, visible in India.
  const auto d = getDailyPanchang(utcInstant(2025, 9, 7, 6, 30), TRADITIONAL_REFERENCE, ist());
  ASSERT_TRUE(d);
  ASSERT_TRUE(d->eclipse);
  EXPECT_EQ(d->eclipse->kind, "lunar");
  ASSERT_FALSE(d->festivals.empty());
  // The eclipse is added to the festival list ahead of any others, with its own type and the
  // eclipse's description.
  EXPECT_EQ(d->festivals[0].key, "chandra_grahan");
  // The festival table's name when it has one, else the plain name.
  const auto& names = localeTable("en").festivalNames;
  const auto it = names.find("chandra_grahan");
  EXPECT_EQ(d->festivals[0].name, it != names.end() ? it->second : "Chandra Grahan");
  EXPECT_EQ(d->festivals[0].type, "eclipse");
  EXPECT_EQ(d->festivals[0].description, d->eclipse->description);
}

}  // namespace
}  // namespace kirav::engine

namespace kirav::engine {
namespace {

// Two months of days at places north, south and on the equator: every list is contiguous and
// inside its day, and the flags agree with the windows.
TEST(DailyPanchang, TwoMonthsOfDaysKeepTheirInvariants) {
  struct Place {
    GeoLocation loc;
    int offset;
  };
  const Place places[] = {
      {TRADITIONAL_REFERENCE, 330}, {{-33.87, 151.21, std::nullopt}, 600}, {{0.5, -78, 10.0}, -300}};
  int bhadraDays = 0, panchakaDays = 0, kshaya = 0;
  for (const Place& p : places)
    for (int day = 0; day < 60; ++day) {
      PanchangOptions o;
      o.timezone = p.offset;
      // 12:00 UTC falls on the same local date at all three offsets: 17:30, 22:00 and 07:00.
      // Adding whole days therefore visits each local day once, 60 for each place.
      const auto d = getDailyPanchang(utcInstant(2024, 3, 1, 12) + day * kDayMs, p.loc, o);
      ASSERT_TRUE(d);
      const std::string where = toIsoString(d->sun.rise);
      ASSERT_LT(d->sun.rise, d->sun.set);
      ASSERT_LT(d->sun.set, d->sun.nextRise);
      // The ayanamsa cancels in the difference of the two longitudes, so the sidereal values at
      // sunrise give the tithi directly.
      EXPECT_EQ(d->tithis.front().element.index, tithiAt(d->moon.siderealLongitude, d->sun.siderealLongitude).index);
      // Three entries mean that the middle tithi both began and ended between two sunrises, which
      // makes it a kshaya tithi.
      if (d->tithis.size() == 3) ++kshaya;
      for (const auto* list : {&d->periods.choghadiya, &d->periods.gowri}) {
        EXPECT_EQ(list->day.front().start, d->sun.rise) << where;
        EXPECT_EQ(list->night.back().end, d->sun.nextRise) << where;
        // Neighbouring periods share their boundary instant, unlike the limb lists, whose entries
        // start 1 ms after the previous end.
        for (std::size_t i = 1; i < list->day.size(); ++i) EXPECT_EQ(list->day[i].start, list->day[i - 1].end);
      }
      // A window belongs to the day in which it starts. Its end may pass the next sunrise, so the
      // end is just compared with the start.
      for (const auto& w : d->inauspicious.varjyam) {
        EXPECT_GE(w.start, d->sun.rise) << where;
        EXPECT_LT(w.start, d->sun.nextRise) << where;
        EXPECT_LT(w.start, w.end);
      }
      for (const auto& w : d->muhurtas.amritKala) EXPECT_LT(w.start, d->sun.nextRise) << where;
      if (const auto& b = d->inauspicious.bhadra) {
        ++bhadraDays;
        // The Bhadra may begin before sunrise or end after the next one; it has to overlap the
        // day, not lie inside it.
        EXPECT_LT(b->start, d->sun.nextRise) << where;
        EXPECT_GT(b->end, d->sun.rise) << where;
        // isActive describes the moment of sunrise and not the whole day: a Bhadra that begins
        // later is present but not active.
        EXPECT_EQ(b->isActive, b->start <= d->sun.rise) << where;
        ASSERT_FALSE(b->vasa.empty());
        // The vasa parts divide the Bhadra completely: the first opens with it, the last closes
        // with it, and each begins where the one before ends.
        EXPECT_EQ(b->vasa.front().start, b->start);
        EXPECT_EQ(b->vasa.back().end, b->end);
        for (std::size_t i = 1; i < b->vasa.size(); ++i) EXPECT_EQ(b->vasa[i].start, b->vasa[i - 1].end);
        // Vishti is a movable karana lasting about half a tithi.
        EXPECT_LT(b->end - b->start, 16 * 3'600'000) << where;
      }
      const auto& rahita = d->inauspicious.panchakaRahita;
      if (d->inauspicious.panchaka) {
        ++panchakaDays;
        // Panchaka is judged at sunrise. While it holds then, a free window can open only later,
        // or not at all that day; otherwise the first window opens at sunrise itself.
        EXPECT_TRUE(rahita.empty() || rahita.front().start > d->sun.rise) << where;
      } else {
        ASSERT_FALSE(rahita.empty()) << where;
        EXPECT_EQ(rahita.front().start, d->sun.rise) << where;
      }
      for (const auto& w : rahita) EXPECT_LE(w.end, d->sun.nextRise);
    }
  // Two months hold several Bhadras, a panchaka each month and usually a kshaya tithi.
  EXPECT_GT(bhadraDays, 10);
  // The counts show that the conditional checks above really ran; without them the loop would pass
  // even if no day had a Bhadra or a panchaka. The kshaya count is printed and not tested, since a
  // season may have none.
  EXPECT_GT(panchakaDays, 5);
  std::printf("180 days: %d with Bhadra, %d in panchaka at sunrise, %d with three tithis\n", bhadraDays, panchakaDays,
              kshaya);
}

}  // namespace
}  // namespace kirav::engine
