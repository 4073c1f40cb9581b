/*
 * Checks the functions behind the Panchang screen: reading and writing the address query, civil
 * dates and zones, the calculation with its error texts, manual places, stored state and the
 * display texts. Most tests run a table of inputs through one function and compare with fixed
 * expectations. Zone offsets are instead held against the system's zdump tool, and local times
 * against the engine's own formatting. The tests share no state, so they can run in any order.
 */
#include "kirav/app/panchang-screen.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "kirav/engine/time-zones.hpp"
#include "kirav/runtime/cancellation.hpp"

namespace kirav::app {
namespace {

// A query is taken whole or not at all: one bad value, a repeated known key or a place name
// without coordinates makes it invalid. An empty query is valid and simply sets nothing.
TEST(PanchangQuery, EveryPresentKeyIsCheckedAndOneFaultSpoilsTheWhole) {
  struct Case {
    const char* query;
    bool valid;
    const char* label;  // the manual place's label, "" for none
  };
  // Values are decoded before they are checked. "+++" becomes three spaces, so the label falls
  // back to "Custom location"; %2B0530 becomes +0530, an offset and not a zone name. The encoded
  // tags come back as plain label text, neither stripped nor escaped, so whoever displays the
  // label has to treat it as text.
  const Case cases[] = {
      {"", true, ""},
      {"?date=2025-01-05", true, ""},
      {"?date=2025-01-05&lat=23.1765&lng=75.7885&tz=Asia%2FKolkata&calendar=hindu&ayanamsa=raman&time=24h&place=Ujjain",
       true, "Ujjain"},
      {"?lat=23.1&lng=75.7&tz=Asia/Kolkata", true, "Custom location"},
      {"?lat=23.1&lng=75.7&tz=Asia/Kolkata&place=+++", true, "Custom location"},
      {"?lat=23.1&lng=75.7&tz=Asia/Kolkata&place=%3Cb%3EUjjain%3C%2Fb%3E", true, "<b>Ujjain</b>"},
      {"?date=2025-01-05&utm=x", true, ""},  // keys of others are not ours to judge
      {"?date=2025-01-05&date=2025-01-06", false, ""},
      {"?date=2025-02-30", false, ""},
      {"?date=2025-1-5", false, ""},
      {"?ayanamsa=fagan", false, ""},
      {"?time=12", false, ""},
      {"?calendar=julian", false, ""},
      {"?lat=91&lng=75&tz=Asia/Kolkata", false, ""},
      {"?lat=23&lng=180.5&tz=Asia/Kolkata", false, ""},
      {"?lat=0x10&lng=75&tz=Asia/Kolkata", false, ""},
      {"?lat=23&lng=75&tz=Mars/Olympus", false, ""},
      {"?lat=23&lng=75&tz=..%2F..%2Fetc%2Fpasswd", false, ""},
      {"?lat=23&lng=75&tz=%2B0530", false, ""},
      {"?place=Ujjain", false, ""},  // a name alone is no location
  };
  for (const auto& c : cases) {
    const PanchangQuery q = readPanchangQuery(c.query);
    EXPECT_EQ(q.valid, c.valid) << c.query;
    if (!q.valid) {
      // Even the keys that were fine on their own must be empty, so a caller cannot pick up half
      // of a faulty address.
      EXPECT_FALSE(q.date || q.place || q.ayanamsa) << c.query << ": an invalid query gives nothing";
      continue;
    }
    // Looks at the first character: an empty label in the table means that no place is expected,
    // not a place without a name.
    if (*c.label) {
      ASSERT_TRUE(q.place) << c.query;
      EXPECT_EQ(q.place->label, c.label) << c.query;
      EXPECT_EQ(q.place->detail, "");
    } else {
      EXPECT_FALSE(q.place) << c.query;
    }
  }
}

TEST(PanchangQuery, ALongPlaceFromTheAddressIsCutAndAnOversizedQueryRefused) {
  const std::string longName(500, 'x');
  // The letter x takes one byte and one unit, so size() can be compared with the limit directly. A
  // name outside ASCII could have more bytes than units.
  const auto q = readPanchangQuery("?lat=1&lng=2&tz=UTC&place=" + longName);
  ASSERT_TRUE(q.valid && q.place);
  EXPECT_EQ(q.place->label.size(), kMaxPlaceLabelUnits);
  // The prefix plus kMaxQueryBytes letters exceeds the limit. The unknown key x would otherwise be
  // ignored and the date accepted, so length alone causes the refusal.
  EXPECT_FALSE(readPanchangQuery("?date=2025-01-05&x=" + std::string(kMaxQueryBytes, 'y')).valid);
}

TEST(PanchangQuery, TheRouteSearchListsTheKeysInOrderAndReadsBackTheSame) {
  // The label has a space, an ampersand and a letter outside ASCII. An unescaped & would end the
  // place value early and start a new key.
  const PanchangBasis basis{
      {"Sankt Pölten & co", "", 48.2047, 15.6256, "Europe/Vienna"}, "2025-03-30", "hindu", "krishnamurti", "24h"};
  const std::string search = panchangRouteSearch(basis);
  EXPECT_EQ(search,
            "?date=2025-03-30&lat=48.2047&lng=15.6256&tz=Europe%2FVienna&calendar=hindu&ayanamsa=krishnamurti&"
            "time=24h&place=Sankt+P%C3%B6lten+%26+co");
  // Reading the written search back must give the same basis, or a shared or reloaded address
  // would open a different day or place.
  const auto q = readPanchangQuery(search);
  ASSERT_TRUE(q.valid && q.place);
  EXPECT_EQ(*q.date, basis.date);
  EXPECT_EQ(q.place->label, basis.place.label);
  EXPECT_EQ(q.place->latitude, basis.place.latitude);
  EXPECT_EQ(q.place->timezone, basis.place.timezone);
  EXPECT_EQ(*q.calendarMode, "hindu");
  EXPECT_EQ(*q.ayanamsa, "krishnamurti");
  EXPECT_EQ(*q.timeFormat, "24h");
}

TEST(PanchangDates, RealCalendarDatesOnly) {
  // Form and calendar are both checked. 1900 is not a leap year, as a century must divide by 400,
  // while 2000 is. Month and day need two digits, and spaces or trailing text are refused, not
  // trimmed.
  const std::pair<const char*, bool> cases[] = {
      {"2025-01-05", true},   {"2024-02-29", true},  {"2025-02-29", false}, {"1900-02-29", false},
      {"2000-02-29", true},   {"2025-13-01", false}, {"2025-04-31", false}, {"0000-01-01", false},
      {"9999-12-31", true},   {"2025-01-5", false},  {"2025/01/05", false}, {" 2025-01-05", false},
      {"2025-01-05x", false}, {"", false},
  };
  for (const auto& [text, valid] : cases) EXPECT_EQ(validPanchangDate(text), valid) << text;
  EXPECT_EQ(shiftCivilDate("2024-12-31", 1), "2025-01-01");
  EXPECT_EQ(shiftCivilDate("2024-03-01", -1), "2024-02-29");
  // The next day would need a five-digit year, which the date form cannot hold, so there is no
  // result.
  EXPECT_EQ(shiftCivilDate("9999-12-31", 1), std::nullopt);
  EXPECT_EQ(shiftCivilDate("2024-02-30", 1), std::nullopt);
}

TEST(PanchangDates, TodayIsTheLocalDateOfTheZone) {
  // 2025-01-05T20:00:00Z: already the 6th in Kolkata, still the 5th in New York.
  const engine::Instant t = 1'736'107'200'000;
  // 20:00 UTC plus 5:30 is 01:30 on the 6th in Kolkata; minus 5 hours is 15:00 on the 5th in New
  // York; plus 14 hours is 10:00 on the 6th in Kiritimati.
  EXPECT_EQ(todayInTimezone("Asia/Kolkata", t), "2025-01-06");
  EXPECT_EQ(todayInTimezone("America/New_York", t), "2025-01-05");
  EXPECT_EQ(todayInTimezone("Pacific/Kiritimati", t), "2025-01-06");
}

TEST(PanchangCivilNoon, WallClockNoonInTheZoneOnTheDate) {
  struct Case {
    const char* date;
    const char* zone;
    const char* utc;  // the expected instant, as UTC text
  };
  // The offset must be the one in force at noon, not at midnight. On 9 March New York starts the
  // day at -5 but has -4 by noon, so noon is 16:00 UTC; with the midnight offset it would be
  // 17:00. Kiritimati is 14 hours ahead, so its noon falls on the previous UTC date.
  const Case cases[] = {
      {"2025-01-05", "Asia/Kolkata", "2025-01-05T06:30:00.000Z"},
      {"2025-01-05", "Asia/Kathmandu", "2025-01-05T06:15:00.000Z"},
      {"2025-03-09", "America/New_York", "2025-03-09T16:00:00.000Z"},  // the first day of daylight time
      {"2025-11-02", "America/New_York", "2025-11-02T17:00:00.000Z"},  // the last
      {"2025-03-30", "Europe/London", "2025-03-30T11:00:00.000Z"},
      {"2025-10-05", "Australia/Lord_Howe", "2025-10-05T01:00:00.000Z"},  // half-hour daylight shift
      {"2025-06-01", "Pacific/Kiritimati", "2025-05-31T22:00:00.000Z"},
      {"2025-06-01", "America/St_Johns", "2025-06-01T14:30:00.000Z"},
  };
  for (const auto& c : cases) {
    const auto noon = panchangCivilNoon(c.date, c.zone);
    ASSERT_TRUE(noon) << c.date << " " << c.zone;
    EXPECT_EQ(engine::toIsoString(*noon), c.utc) << c.date << " " << c.zone;
  }
  EXPECT_EQ(panchangCivilNoon("2025-02-30", "Asia/Kolkata"), std::nullopt);
  // Samoa skipped 30 December 2011 altogether: that day has no noon.
  EXPECT_EQ(panchangCivilNoon("2011-12-30", "Pacific/Apia"), std::nullopt);
  // The first day after the gap is at +14, so noon on the 31st is 22:00 UTC on the 30th. The UTC
  // date is the one that Samoa skipped.
  EXPECT_EQ(engine::toIsoString(*panchangCivilNoon("2011-12-31", "Pacific/Apia")), "2011-12-30T22:00:00.000Z");
  EXPECT_EQ(panchangCivilNoon("2025-01-05", "Nowhere/City"), std::nullopt);
}

// The offsets we use against zdump's list of transitions: on both sides of each one.
TEST(PanchangZones, OffsetsAgreeWithZdumpAroundEveryTransition) {
  for (const char* zone : {"America/New_York", "Europe/London", "Australia/Lord_Howe", "America/Santiago"}) {
    const std::string command = std::string("zdump -v -c 2024,2027 ") + zone + " 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    // Skipping leaves the whole test, so the remaining zones are not tried either.
    if (!pipe) GTEST_SKIP() << "zdump is missing";
    char line[512];
    int checked = 0;
    while (fgets(line, sizeof line, pipe)) {
      // "America/New_York  Sun Mar 10 06:59:59 2024 UT = Sun Mar 10 01:59:59 2024 EST isdst=0 gmtoff=-18000"
      const std::string text(line);
      const auto gmtoff = text.find("gmtoff=");
      const auto ut = text.find(" UT = ");
      // Lines without a usable time and offset, such as those for the ends of the time range, are
      // passed over.
      if (gmtoff == std::string::npos || ut == std::string::npos) continue;
      std::tm tm{};
      // Cuts off the zone name, which zdump prints first, so the text left begins with blanks and
      // then the UTC time.
      const std::string stamp = text.substr(std::string(zone).size());
      const auto first = stamp.find_first_not_of(' ');
      // The format ends at the year, so parsing stops before "UT" and the local half of the line
      // is not read.
      if (!strptime(stamp.c_str() + first, "%a %b %d %H:%M:%S %Y", &tm)) continue;
      // timegm takes the fields as UTC; mktime would apply the zone of the machine running the
      // test. Instants are in milliseconds, hence the factor.
      const engine::Instant t = static_cast<engine::Instant>(timegm(&tm)) * 1000;
      // "gmtoff=" is seven characters long and is followed by seconds: -18000 gives -300 minutes,
      // and Lord Howe's 37800 gives 630.
      const int expected = std::stoi(text.substr(gmtoff + 7)) / 60;
      EXPECT_EQ(observerOffsetMinutes(t, zone), expected) << zone << " " << stamp.substr(first, 24);
      ++checked;
    }
    pclose(pipe);
    // popen starts a shell and can succeed without zdump being installed. The output is then
    // empty, as the shell's message goes to /dev/null, and the test is skipped here instead of
    // passing with nothing checked.
    if (checked == 0) GTEST_SKIP() << "zdump gave no transitions";
    // Two changes a year with a line on each side make four lines a year, so eight stands for at
    // least two full years. The bound catches a change in zdump's format that would make most
    // lines fail to parse.
    EXPECT_GE(checked, 8) << zone;
  }
}

// Every local text carries the offset the zone has at its own instant.
void expectLocalTextsMatchZone(const std::optional<std::string>& local, engine::Instant t, const std::string& zone,
                               const char* what) {
  // ASSERT_TRUE returns from this helper only. It guards the dereference below, while the calling
  // test carries on with its next check.
  ASSERT_TRUE(local) << what;
  EXPECT_EQ(*local, engine::formatInZone(t, engine::Timezone(zone))) << what;
}

TEST(PanchangZones, TimesAfterADaylightChangeShowTheNewOffset) {
  // New York, the day clocks go forward (2025-03-09 02:00 EST -> 03:00 EDT), and the day
  // before, whose Hindu day runs across the change.
  for (const char* date : {"2025-03-08", "2025-03-09"}) {
    const auto calc = calculatePanchang({date, "40.7128", "-74.006", "America/New_York", "lahiri"});
    ASSERT_TRUE(calc.result) << calc.error;
    // Refers into calc, which lives until the end of this pass of the loop.
    const auto& r = *calc.result;
    EXPECT_EQ(r.zone, "America/New_York");
    const std::string zone = "America/New_York";
    expectLocalTextsMatchZone(r.sun.riseLocal, r.sun.rise, zone, "sunrise");
    expectLocalTextsMatchZone(r.sun.nextRiseLocal, r.sun.nextRise, zone, "next sunrise");
    for (const auto& e : r.tithis) {
      // A tithi may come without a start time, and then there is no start text to compare.
      if (e.startTime) expectLocalTextsMatchZone(e.startTimeLocal, *e.startTime, zone, "tithi start");
      expectLocalTextsMatchZone(e.endTimeLocal, *e.element.endTime, zone, "tithi end");
    }
    // The night that begins on 8 March contains the change at 02:00, so its horas need -05:00
    // before it and -04:00 after it.
    for (const auto& w : r.periods.hora.night) {
      expectLocalTextsMatchZone(w.startLocal, w.start, zone, "hora start");
      expectLocalTextsMatchZone(w.endLocal, w.end, zone, "hora end");
    }
    expectLocalTextsMatchZone(r.muhurtas.nishita.startLocal, r.muhurtas.nishita.start, zone, "nishita");
  }
  // The loop above compares with the engine's formatting. Here the offsets are spelled out, so a
  // mistake shared by both sides would still show. One offset used for the whole record would fail
  // one of the two checks.
  const auto before = calculatePanchang({"2025-03-08", "40.7128", "-74.006", "America/New_York", "lahiri"});
  ASSERT_TRUE(before.result);
  // Sunrise on the 8th is in standard time, the next sunrise in daylight time.
  EXPECT_TRUE(before.result->sun.riseLocal.ends_with("-05:00"));
  EXPECT_TRUE(before.result->sun.nextRiseLocal.ends_with("-04:00"));
}

// The coordinates, the zone, the date and a missing sunrise each have their own text. Anything
// else, such as an unknown ayanamsa, ends in the general text.
TEST(PanchangCalculation, FaultsGiveTheirTexts) {
  struct Case {
    PanchangInput input;
    const char* error;
  };
  const char* coordinates = "Enter a latitude from −90° to 90° and a longitude from −180° to 180°.";
  // Coordinates arrive as typed text, so empty, non-numeric, infinite and out-of-range values
  // share one message. At latitude 89 in late June the sun stays up all day, so the input is valid
  // but there is no sunrise to start the day from.
  const Case cases[] = {
      {{"2025-01-05", "", "75.7", "Asia/Kolkata", "lahiri"}, coordinates},
      {{"2025-01-05", "abc", "75.7", "Asia/Kolkata", "lahiri"}, coordinates},
      {{"2025-01-05", "90.5", "75.7", "Asia/Kolkata", "lahiri"}, coordinates},
      {{"2025-01-05", "23", "-181", "Asia/Kolkata", "lahiri"}, coordinates},
      {{"2025-01-05", "23", "inf", "Asia/Kolkata", "lahiri"}, coordinates},
      {{"2025-01-05", "23", "75", "Asia/Calcutta2", "lahiri"}, "Enter a valid IANA timezone for this location."},
      {{"2025-01-05", "23", "75", "", "lahiri"}, "Enter a valid IANA timezone for this location."},
      {{"2025-01-32", "23", "75", "Asia/Kolkata", "lahiri"}, "Enter a valid civil date for this location."},
      {{"2025-06-21", "89", "0", "UTC", "lahiri"},
       "No local sunrise is available for this date and location, so a Panchang cannot be calculated."},
      {{"2025-01-05", "23", "75", "Asia/Kolkata", "fagan"},
       "The Panchang could not be calculated. Check the selected date and location."},
  };
  for (const auto& c : cases) {
    int reported = 0;
    const auto calc = calculatePanchang(c.input, [&](const std::exception&) { ++reported; });
    EXPECT_FALSE(calc.result) << c.input.latitude << " " << c.input.timezone;
    EXPECT_EQ(calc.error, c.error) << c.input.latitude << " " << c.input.timezone << " " << c.input.date;
    // The callback is for unexpected failures and runs once for the general text. Faults the user
    // can correct are not reported through it.
    EXPECT_EQ(reported, calc.error.starts_with("The Panchang could not") ? 1 : 0);
  }
  // Blanks around a coordinate are accepted, and success leaves the error text empty.
  const auto ok = calculatePanchang({"2025-01-05", " 23.1765 ", "75.7885", "Asia/Kolkata", "lahiri"});
  ASSERT_TRUE(ok.result) << ok.error;
  EXPECT_EQ(ok.error, "");
  EXPECT_EQ(ok.result->sun.riseLocal.substr(0, 10), "2025-01-05");
}

TEST(PanchangCalculation, ASupersededRequestNeverStarts) {
  const PanchangInput input{"2025-01-05", "23.1765", "75.7885", "Asia/Kolkata", "lahiri"};
  std::stop_source stopped;
  // The stop comes before the call, so the request is already out of date when it starts. It has
  // to end in AbortError and not in an error text, which the screen could mistake for the answer
  // to the current request.
  stopped.request_stop();
  EXPECT_THROW(calculateLocalDailyPanchang(input, stopped.get_token()), runtime::AbortError);
  std::stop_source live;
  const auto calc = calculateLocalDailyPanchang(input, live.get_token());
  ASSERT_TRUE(calc.result) << calc.error;
}

TEST(PanchangPlaces, ManualEntryTakesPlainDecimalsOnly) {
  struct Case {
    const char* lat;
    const char* lng;
    const char* zone;
    bool ok;
  };
  // A sign and a missing digit group on one side of the point are fine: ".5" and "5." both pass.
  // "1e1" would be 10 and in range, yet exponents and hexadecimal are refused, as is a decimal
  // comma. The zone has to be a name, so an offset or a file path does not pass.
  const Case cases[] = {
      {"23.1765", "75.7885", "Asia/Kolkata", true},
      {"-33.9", "+18.4", "Africa/Johannesburg", true},
      {".5", "5.", "UTC", true},
      {"  12 ", "77", "Asia/Kolkata", true},
      {"1e1", "75", "Asia/Kolkata", false},
      {"0x1A", "75", "Asia/Kolkata", false},
      {".", "75", "Asia/Kolkata", false},
      {"", "75", "Asia/Kolkata", false},
      {"12,5", "75", "Asia/Kolkata", false},
      {"95", "75", "Asia/Kolkata", false},
      {"12", "75", "+05:30", false},
      {"12", "75", "/etc/localtime", false},
  };
  for (const auto& c : cases) {
    // The label is padded on purpose: it must come back trimmed, and the detail stays empty for a
    // place entered by hand.
    const auto p = manualObserverLocation({" Home ", c.lat, c.lng, c.zone});
    EXPECT_EQ(p.has_value(), c.ok) << c.lat << " " << c.lng << " " << c.zone;
    if (p) {
      EXPECT_EQ(p->label, "Home");
      EXPECT_EQ(p->detail, "");
    }
  }
  // A label of blanks is empty after trimming, and a place needs a name.
  EXPECT_FALSE(manualObserverLocation({"  ", "1", "2", "UTC"}));
  // Both parts are trimmed and joined by a comma. A blank detail drops the comma too, so "Home"
  // does not become "Home, ".
  EXPECT_EQ(locationName({" Ujjain ", " Madhya Pradesh, India", 1, 2, "UTC"}), "Ujjain, Madhya Pradesh, India");
  EXPECT_EQ(locationName({"Home", "  ", 1, 2, "UTC"}), "Home");
  // The built-in places have to pass the same check as places from outside.
  for (const auto& p : panchangReferencePlaces()) EXPECT_TRUE(isObserverLocation(p)) << p.label;
}

TEST(PanchangStorage, StoredValuesThatFailTheirCheckReadAsAbsent) {
  runtime::MemoryKeyValueStore store;
  // Nothing has been stored yet, so the defaults apply.
  EXPECT_EQ(readPanchangSettings(store), defaultPanchangSettings());
  // One bad field discards both: with "fagan" the valid "24h" is not kept either. An unknown extra
  // key counts as a fault as well.
  const std::pair<const char*, bool> settings[] = {
      {R"({"ayanamsa":"raman","timeFormat":"24h"})", true},
      {R"({"ayanamsa":"fagan","timeFormat":"24h"})", false},
      {R"({"ayanamsa":"raman","timeFormat":"24"})", false},
      {R"({"ayanamsa":"raman","timeFormat":"24h","x":1})", false},
      {R"(not json)", false},
  };
  for (const auto& [text, ok] : settings) {
    store.set(kPanchangSettingsKey, text);
    const PanchangSettings expected = ok ? PanchangSettings{"raman", "24h"} : defaultPanchangSettings();
    EXPECT_EQ(readPanchangSettings(store), expected) << text;
  }
  const ObserverState state{
      {"Varanasi", "Uttar Pradesh, India", 25.3176, 82.9739, "Asia/Kolkata"}, "2025-01-05", "hindu"};
  writeObserverState(store, state);
  // Compares the exact text, so the order and spelling of the keys are part of the stored format.
  // Renaming a key here means that states already saved may no longer be read.
  EXPECT_EQ(*store.get(kPanchangObserverKey),
            R"({"place":{"label":"Varanasi","detail":"Uttar Pradesh, India","latitude":25.3176,"longitude":82.9739,)"
            R"("timezone":"Asia/Kolkata"},"date":"2025-01-05","calendarMode":"hindu","locationRequested":true})");
  const auto back = readObserverState(store);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->place, state.place);
  EXPECT_EQ(back->date, state.date);
  EXPECT_EQ(back->calendarMode, "hindu");
  // A zone that is a path, a blank label, a latitude out of range, an unknown calendar mode and a
  // state without a place. Each gives no state at all, not a partly filled one.
  for (const char* bad : {
           R"({"place":{"label":"X","detail":"","latitude":1,"longitude":2,"timezone":"../../etc/passwd"}})",
           R"({"place":{"label":" ","detail":"","latitude":1,"longitude":2,"timezone":"UTC"}})",
           R"({"place":{"label":"X","detail":"","latitude":100,"longitude":2,"timezone":"UTC"}})",
           R"({"place":{"label":"X","detail":"","latitude":1,"longitude":2,"timezone":"UTC"},"calendarMode":"x"})",
           R"({"date":"2025-01-05"})",
       }) {
    store.set(kPanchangObserverKey, bad);
    EXPECT_FALSE(readObserverState(store)) << bad;
  }
}

TEST(PanchangFormat, ClockTexts) {
  struct Case {
    std::optional<std::string> local;
    const char* format;
    const char* text;
  };
  // The clock is taken from the local text as it stands, with no zone conversion. Seconds are cut,
  // not rounded: 07:09:59.999 stays 7:09. In the 12-hour form, hour 0 shows as 12 AM and hour 12
  // as 12 PM. A missing or unreadable time gives a dash.
  const Case cases[] = {
      {"2025-01-05T00:05:00.000+05:30", "12h", "12:05 AM"},
      {"2025-01-05T00:05:00.000+05:30", "24h", "00:05"},
      {"2025-01-05T07:09:59.999+05:30", "12h", "7:09 AM"},
      {"2025-01-05T12:00:00.000+05:30", "12h", "12:00 PM"},
      {"2025-01-05T23:59:00.000+05:30", "12h", "11:59 PM"},
      {"2025-01-05T23:59:00.000+05:30", "24h", "23:59"},
      {std::nullopt, "12h", "—"},
      {"garbage", "24h", "—"},
  };
  for (const auto& c : cases) EXPECT_EQ(formatPanchangTime(c.local, c.format), c.text) << c.local.value_or("none");
  // The day's sunrise is the reference: ends on its date are unmarked, the next date reads
  // "tomorrow", and later ones show the number of days.
  const std::string sunrise = "2025-01-05T07:09:00.000+05:30";
  EXPECT_EQ(formatPanchangEnd(std::nullopt, sunrise, "12h"), "Until the next reading");
  EXPECT_EQ(formatPanchangEnd("2025-01-05T21:40:00.000+05:30", sunrise, "12h"), "Until 9:40 PM");
  EXPECT_EQ(formatPanchangEnd("2025-01-06T03:15:00.000+05:30", sunrise, "24h"), "Until 03:15 tomorrow");
  // A limb's true end can lie past the next sunrise, two dates on.
  EXPECT_EQ(formatPanchangEnd("2025-01-07T01:46:00.000+05:30", sunrise, "12h"), "Until 1:46 AM +2");
  // Times after midnight carry the next-day mark.
  EXPECT_EQ(formatPanchangTimeMarked("2025-01-06T01:46:00.000+05:30", sunrise, "12h"), "1:46 AM +1");
  EXPECT_EQ(formatPanchangTimeMarked("2025-01-05T18:02:00.000+05:30", sunrise, "24h"), "18:02");
  // Without a reference time there is no day to count from, so no mark is added.
  EXPECT_EQ(formatPanchangTimeMarked("2025-01-06T00:20:00.000+05:30", std::nullopt, "24h"), "00:20");
  // Counts calendar dates and not spans of 24 hours. From 07:09 on the 5th to 01:46 on the 7th is
  // under 43 hours, yet the offset is 2.
  EXPECT_EQ(panchangDayOffset("2025-01-07T01:46:00.000+05:30", sunrise), 2);
  // An unreadable time counts as the same day, so no mark appears.
  EXPECT_EQ(panchangDayOffset("garbage", sunrise), 0);
}

TEST(PanchangFormat, DatesDurationsAndDerivedValues) {
  EXPECT_EQ(formatPanchangLongDate("2025-01-05"), "Sunday, 5 January 2025");
  EXPECT_EQ(formatPanchangLongDate("2024-02-29"), "Thursday, 29 February 2024");
  // A date before 1970 has a negative day count, where a plain remainder for the weekday would go
  // below zero.
  EXPECT_EQ(formatPanchangLongDate("1969-12-31"), "Wednesday, 31 December 1969");
  EXPECT_EQ(formatPanchangShortDate("2025-11-30"), "30 Nov 2025");
  EXPECT_EQ(formatPanchangDuration(700), "11h 40m");
  // Minutes are rounded before they are split: 59.6 becomes 60 and then 1h 0m. Splitting first
  // would give 0h 60m.
  EXPECT_EQ(formatPanchangDuration(59.6), "1h 0m");
  const engine::Instant six = 1'736'037'000'000;  // 2025-01-05T00:30:00Z = 06:00 in Kolkata
  const engine::Instant end = six + 24 * 3'600'000;
  // The marker is the start plus a fraction of the span: a quarter of 24 hours after 6 AM is 12
  // PM.
  EXPECT_EQ(formatPanchangHorizonMarker(six, end, 0, engine::Timezone("Asia/Kolkata"), "12h"), "6 AM");
  EXPECT_EQ(formatPanchangHorizonMarker(six, end, 0.25, engine::Timezone("Asia/Kolkata"), "12h"), "12 PM");
  // Half of a 25-hour span is 12 hours 30 minutes, so the marker is 6:30 PM. Minutes appear in the
  // 12-hour form only when they are not zero. The zone is given here as a fixed offset of 330
  // minutes, the same as Kolkata's.
  EXPECT_EQ(formatPanchangHorizonMarker(six, end + 3'600'000, 0.5, engine::Timezone(330), "12h"), "6:30 PM");
  EXPECT_EQ(formatPanchangHorizonMarker(six, end, 0.75, engine::Timezone("Asia/Kolkata"), "24h"), "00:00");
  // Indices run from 0 to 11 with two months to a season, so 5 is still Varsha and 6 begins
  // Sharad. Outside that range the text is a dash.
  const std::pair<int, const char*> ritus[] = {{0, "Vasanta (spring)"},
                                               {3, "Grishma (summer)"},
                                               {5, "Varsha (monsoon)"},
                                               {6, "Sharad (autumn)"},
                                               {9, "Hemanta (pre-winter)"},
                                               {11, "Shishira (winter)"},
                                               {12, "—"},
                                               {-1, "—"}};
  for (const auto& [m, text] : ritus) EXPECT_EQ(getRituForMasaIndex(m), text) << m;
  EXPECT_EQ(getTithiIllumination(0, 0), 0);
  EXPECT_EQ(getTithiIllumination(14, 100), 100);  // the end of Purnima
  // Each tithi spans 12° between moon and sun, so tithi 7 at 50 percent is 7.5 times 12, or 90°,
  // and half the disc is lit.
  EXPECT_EQ(getTithiIllumination(7, 50), 50);     // 90°
  // 29.5 times 12 is 354°, where about 0.3 percent is lit, which rounds to 0.
  EXPECT_EQ(getTithiIllumination(29, 50), 0);
  // The paksha is dropped from the name, and tithis that are no landmark, such as Dashami, give
  // nothing.
  EXPECT_EQ(lunarLandmark("Shukla Ekadashi"), "Ekadashi");
  EXPECT_EQ(lunarLandmark("Purnima"), "Purnima");
  EXPECT_EQ(lunarLandmark("Amavasya"), "Amavasya");
  EXPECT_EQ(lunarLandmark("Krishna Dashami"), std::nullopt);
}

TEST(PanchangHinduDate, DraftsAndInputFaults) {
  // With no calculated record the draft is an estimate from the civil date. The Samvat year is the
  // civil year plus 56 in March and plus 57 in April, so 2025 gives 2081 and then 2082.
  HinduDateDraft fromDate = hinduDateDraft("2025-03-20", nullptr);
  EXPECT_EQ(fromDate.vikramSamvat, 2081);
  EXPECT_EQ(fromDate.masaIndex, 2);
  EXPECT_EQ(fromDate.paksha, "shukla");
  EXPECT_EQ(fromDate.pakshaTithi, 1);
  EXPECT_EQ(hinduDateDraft("2025-04-01", nullptr).vikramSamvat, 2082);
  const auto calc = calculatePanchang({"2025-01-05", "23.1765", "75.7885", "Asia/Kolkata", "lahiri"});
  ASSERT_TRUE(calc.result);
  const HinduDateDraft fromRecord = hinduDateDraft("2025-01-05", &*calc.result);
  EXPECT_EQ(fromRecord.vikramSamvat, calc.result->samvat.vikramSamvat);
  // A tithi index runs through both halves of the month, while the draft counts 1 to 15 within one
  // half. Indices 5 and 20 both give 6, and the paksha tells them apart.
  EXPECT_EQ(fromRecord.pakshaTithi, calc.result->tithis.front().element.index % 15 + 1);
  EXPECT_EQ(fromRecord.paksha, calc.result->tithis.front().element.paksha);
  const ObserverLocation place = panchangReferencePlaces().front();
  // The missing place is reported even though the draft itself is valid, since a Hindu date cannot
  // be resolved without a location.
  EXPECT_EQ(hinduDateInputError(fromRecord, nullptr), "Set a valid location before choosing a Hindu date.");
  EXPECT_EQ(hinduDateInputError(fromRecord, &place), std::nullopt);
  HinduDateDraft bad = fromRecord;
  bad.pakshaTithi = 16;
  EXPECT_EQ(hinduDateInputError(bad, &place), "We could not find that Hindu calendar day.");
  // Starts again from the valid draft, so that the year is the only fault in the next check.
  bad = fromRecord;
  bad.vikramSamvat = 0;
  EXPECT_EQ(hinduDateInputError(bad, &place), "We could not find that Hindu calendar day.");
  EXPECT_EQ(hinduMonthNames().size(), 12u);
  // Month indices start at 0, so 8 is the ninth month.
  EXPECT_EQ(hinduMonthNames()[8], "Margashirsha");
}

}  // namespace
}  // namespace kirav::app
