/*
 * Pins down how a time zone value becomes a UTC offset and how the day, text and wall-time
 * functions use that offset. A zone is a fixed number of minutes, a database name or absent;
 * resolveUtcOffset turns it into whole minutes for one instant, and most later checks compare
 * instants in milliseconds shifted by those minutes. Expected values are literal numbers, so the
 * tests rest on the installed zone database for their historic and daylight-saving offsets. Named
 * zones share one bounded cache across the process, so the cache test cannot assume that it starts
 * empty.
 */
#include "kirav/engine/time-zones.hpp"
#include "panchang-failure.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "kirav/engine/errors.hpp"

namespace kirav::engine {
namespace {

// An Instant counts milliseconds, while offsets are in minutes, so an offset must be multiplied by
// kMinute before it is added to or taken from an instant.
constexpr Instant kMinute = 60'000;
constexpr Instant kHour = 3'600'000;

// Gives the code of a thrown PanchangError, or nullopt when f returns normally, so a call that
// wrongly succeeds fails the comparison. Another exception type passes through and fails the test
// itself.
template <class F>
std::optional<PanchangErrorCode> failureCode(F&& f) {
  try {
    f();
  } catch (const PanchangError& e) {
    return e.code();
  }
  return std::nullopt;
}

// A null text pointer counts as absent, whereas the empty string in the table below is a name that
// happens to be empty.
TEST(TimeZones, TimezoneValueKinds) {
  EXPECT_TRUE(Timezone().isAbsent());
  EXPECT_TRUE(Timezone(static_cast<const char*>(nullptr)).isAbsent());
  EXPECT_EQ(Timezone(330).offsetMinutes(), 330);
  EXPECT_EQ(Timezone("Asia/Kolkata").name(), "Asia/Kolkata");
  struct Case {
    const char* text;
    bool offset;
    double minutes;
  };
  // Text is an offset only as a plain decimal with an optional sign and digits on both sides of a
  // point. Everything else is kept unchanged as a name. 330.5 is accepted here because the
  // whole-minute rule is applied later, by resolveUtcOffset.
  const Case cases[] = {
      {"330", true, 330},         {"-300", true, -300}, {"+60", true, 60}, {"330.5", true, 330.5},
      {"Asia/Kolkata", false, 0}, {"", false, 0},       {"nan", false, 0}, {"1e3", false, 0},
      {"+05:30", false, 0},       {"-", false, 0},      {"5.", false, 0},  {".5", false, 0},
  };
  for (const auto& c : cases) {
    const Timezone z = Timezone::parse(c.text);
    EXPECT_EQ(z.isOffset(), c.offset) << c.text;
    if (c.offset)
      EXPECT_EQ(z.offsetMinutes(), c.minutes) << c.text;
    else
      EXPECT_EQ(z.name(), c.text);
  }
}

// Both ends of the range are allowed, so the nearest refused values are 841 and -721. For a fixed
// offset the instant does not affect the answer, hence the 0.
TEST(TimeZones, FixedOffsetsAreCheckedIntegers) {
  EXPECT_EQ(resolveUtcOffset(330, 0), 330);
  EXPECT_EQ(resolveUtcOffset(-720, 0), -720);
  EXPECT_EQ(resolveUtcOffset(840, 0), 840);
  const char* head = "INVALID_TIMEZONE: UTC offset must be an integer between -720 and 840, got ";
  // The message must print the number as given: NaN and Infinity as words, 841 without a decimal
  // point, 330.5 with its fraction.
  for (double bad : {841.0, -721.0, 330.5, std::nan(""), std::numeric_limits<double>::infinity()})
    EXPECT_EQ(failure([&] { resolveUtcOffset(bad, 0); }),
              head + (std::isnan(bad)   ? std::string("NaN")
                      : std::isinf(bad) ? std::string("Infinity")
                      : bad == 330.5    ? std::string("330.5")
                                        : std::to_string(static_cast<int>(bad))));
}

struct ZoneCase {
  const char* zone;
  const char* at;  // only for the message
  Instant t;
  int offset;
};

TEST(TimeZones, NamedZonesResolvePerInstant) {
  // The same zone appears at several instants because its offset depends on the date. In the two
  // local mean time rows 5 h 21 min 10 s becomes 321 and -(4 h 56 min 2 s) becomes -296, not -297:
  // seconds are dropped toward zero, not rounded down.
  const ZoneCase cases[] = {
      {"Asia/Kolkata", "2024-03-01", 1'709'251'200'000, 330},
      {"Asia/Calcutta", "2024-03-01 (link)", 1'709'251'200'000, 330},
      {"America/New_York", "2024-01-15", 1'705'276'800'000, -300},
      {"America/New_York", "2024-07-01", 1'719'792'000'000, -240},
      {"Europe/London", "2024-07-01", 1'719'792'000'000, 60},
      {"Australia/Lord_Howe", "2024-01-01", 1'704'067'200'000, 660},
      {"Australia/Lord_Howe", "2024-07-01", 1'719'792'000'000, 630},
      {"Asia/Kathmandu", "2024-01-01", 1'704'067'200'000, 345},
      {"UTC", "2024-01-01", 1'704'067'200'000, 0},
      {"Asia/Kolkata", "1942-06-01 (war time)", -870'566'400'000, 330},
      {"Asia/Kolkata", "1943-06-01 (war time)", -839'030'400'000, 390},
      // Local mean time is cut to whole minutes: +05:21:10 and -04:56:02.
      {"Asia/Kolkata", "1900-01-01", -2'208'988'800'000, 321},
      {"America/New_York", "1880-01-01", -2'840'140'800'000, -296},
  };
  for (const auto& c : cases) EXPECT_EQ(resolveUtcOffset(c.zone, c.t), c.offset) << c.zone << " " << c.at;
}

TEST(TimeZones, UnknownOrUnsafeNamesFailBeforeAnyFileIsOpened) {
  const std::string longName(10'000, 'A');
  // Besides paths and unknown places, the list holds near misses of a real name: wrong case, a
  // trailing slash, a prefix, and a 14-byte string whose embedded NUL would make a C-string reader
  // see just "Asia/Kolkata".
  const std::vector<std::string> names = {"../../etc/passwd",
                                          "/etc/localtime",
                                          "/usr/share/zoneinfo/Asia/Kolkata",
                                          "Fixed/UTC+05:30",
                                          "localtime",
                                          "posixrules",
                                          "",
                                          longName,
                                          "Asia/Kolkata/",
                                          "asia/kolkata",
                                          "Mars/Olympus",
                                          std::string("Asia/Kolkata\0x", 14),
                                          "Asia/../Asia/Kolkata",
                                          "file:Asia/Kolkata"};
  for (const auto& name : names) {
    EXPECT_FALSE(isKnownZoneName(name)) << name.substr(0, 40);
    // Built with the constructor rather than Timezone::parse, so the text goes in directly as a
    // name.
    const std::string got = failure([&] { resolveUtcOffset(Timezone(name), 0); });
    EXPECT_TRUE(got.starts_with("TIMEZONE_RESOLUTION_FAILED: Cannot resolve timezone \""))
        << name.substr(0, 40) << " -> " << got.substr(0, 100);
    EXPECT_TRUE(
        got.ends_with("pass a numeric UTC offset in minutes instead (e.g. 330 for IST +05:30, -300 for EST -05:00)."))
        << got.substr(0, 100);
    // The 10,000-character name is the case that matters here; quoted whole, it would far exceed
    // this limit.
    EXPECT_LT(got.size(), 600u) << "the name is cut in the message";
  }
  // 67 is the length of the expected text, so only the first sentence is compared. Changing the
  // zone name means changing this count.
  EXPECT_EQ(failure([] { resolveUtcOffset("Mars/Olympus", 0); }).substr(0, 67),
            "TIMEZONE_RESOLUTION_FAILED: Cannot resolve timezone \"Mars/Olympus\".");
}

TEST(TimeZones, ZoneFilesOutsideTheDatabaseAreNeverLoaded) {
  // A genuine zone file at a path of our choosing: loading it would give +05:30.
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("kirav-zone-" + std::to_string(::getpid()));
  // The process id keeps test processes running in parallel from sharing, and then deleting, the
  // same directory.
  std::filesystem::create_directories(dir);
  std::filesystem::copy_file("/usr/share/zoneinfo/Asia/Kolkata", dir / "Kolkata",
                             std::filesystem::copy_options::overwrite_existing);
  const std::string absolute = (dir / "Kolkata").string();
  // Seven parent steps reach the root from any directory up to seven levels deep, since going
  // above the root stays at the root. The path therefore leads to the copied file when joined to a
  // zone directory such as /usr/share/zoneinfo.
  const std::string relative = "../../../../../../.." + absolute;
  for (const std::string& name : {absolute, relative, "file:" + absolute})
    EXPECT_EQ(failureCode([&] { resolveUtcOffset(Timezone(name), 1'709'251'200'000); }),
              PanchangErrorCode::TimezoneResolutionFailed)
        << name;
  std::filesystem::remove_all(dir);
}

TEST(TimeZones, ZoneCacheKeepsAtMostItsCapacity) {
  std::vector<std::string> names;
  // Etc names carry the opposite sign to the offset: Etc/GMT-14 is 14 hours ahead of UTC. The loop
  // therefore writes "+" for negative h, and yields 27 names from -12 to +14 hours.
  for (int h = -12; h <= 14; ++h)
    names.push_back(h == 0 ? "Etc/GMT" : std::string("Etc/GMT") + (h < 0 ? "+" : "-") + std::to_string(std::abs(h)));
  for (const char* n :
       {"Europe/Paris",     "Europe/Berlin",    "Europe/Rome",         "Europe/Madrid",     "Europe/Oslo",
        "Europe/Vienna",    "Europe/Prague",    "Europe/Warsaw",       "Europe/Athens",     "Europe/Helsinki",
        "Europe/Kyiv",      "Europe/Lisbon",    "Europe/Dublin",       "Europe/Zurich",     "Europe/Brussels",
        "Europe/Amsterdam", "Asia/Tokyo",       "Asia/Seoul",          "Asia/Shanghai",     "Asia/Dubai",
        "Asia/Karachi",     "Asia/Dhaka",       "Asia/Jakarta",        "Asia/Manila",       "Asia/Singapore",
        "Asia/Colombo",     "Asia/Tehran",      "Asia/Kabul",          "Asia/Yangon",       "America/Chicago",
        "America/Denver",   "America/Phoenix",  "America/Los_Angeles", "America/Anchorage", "America/Sao_Paulo",
        "America/St_Johns", "Pacific/Honolulu", "Pacific/Auckland",    "Pacific/Chatham",   "Africa/Cairo",
        "Africa/Lagos",     "Africa/Nairobi"})
    names.emplace_back(n);
  // The 27 Etc names and 42 cities make 69. If the capacity is raised to 69 or more, this stops
  // the test, and more names are needed for the cache to be pushed past its limit.
  ASSERT_GT(names.size(), kZoneCacheCapacity);
  for (const auto& n : names) {
    EXPECT_NO_THROW(resolveUtcOffset(n, 0)) << n;
    // Checked after each lookup, so that even a brief overshoot is caught; the equality after the
    // loop then shows that the cache did fill up.
    EXPECT_LE(cachedZoneCount(), kZoneCacheCapacity);
  }
  EXPECT_EQ(cachedZoneCount(), kZoneCacheCapacity);
  // Zones past the capacity still resolve, every time.
  EXPECT_EQ(resolveUtcOffset("Africa/Nairobi", 1'704'067'200'000), 180);
  EXPECT_EQ(resolveUtcOffset("Etc/GMT-14", 0), 840);
}

TEST(TimeZones, SystemZoneIsUsedWhenAbsent) {
  // The machine's own zone decides the result, so the test can only require that it resolves.
  EXPECT_NO_THROW(resolveUtcOffset(Timezone(), 1'704'067'200'000));
  EXPECT_NO_THROW(wallTimeToUtc(1'704'067'200'000, Timezone()));
}

TEST(TimeZones, LocalDaysForFixedOffsets) {
  const Instant t = 1'709'251'200'000;  // 2024-03-01T00:00Z
  // At +05:30 this instant reads 05:30 on 1 March, so the local day began 330 minutes earlier. One
  // millisecond less is still the same local day.
  EXPECT_EQ(localDayStart(t, 330), t - 330 * kMinute);
  EXPECT_EQ(localDayStart(t - 1, 330), t - 330 * kMinute);
  // At -05:00 the clock reads 19:00 on 29 February, and that day began at 05:00Z on the 29th: t
  // minus 24 hours plus 5.
  EXPECT_EQ(localDayStart(t, -300), t - 86'400'000 + 300 * kMinute);
  EXPECT_EQ(localDayStart(t + 5 * kHour, -300), t + 5 * kHour);
  // Instants before 1970 must round down to the day start. Division that truncates toward zero
  // would put -1 in the day starting at 0.
  EXPECT_EQ(localDayStart(-1, 0), -86'400'000);
  EXPECT_EQ(toWallClock(t, 330), t + 330 * kMinute);
  // Adding 840 minutes to the largest Instant would overflow, so the call must report an invalid
  // date instead of wrapping.
  EXPECT_EQ(failureCode([] { localDayStart(std::numeric_limits<Instant>::max(), 840); }),
            PanchangErrorCode::InvalidDate);
}

struct FormatCase {
  Instant t;
  double offset;
  const char* text;
};

TEST(TimeZones, LocalClockText) {
  // Years are padded to four digits and simply grow beyond 9999, without the sign toIsoString
  // adds. The offset is not range-checked: 3660 minutes is 61 hours, or 2 days 13 hours, which
  // moves 1 January 00:00 to 3 January 13:00.
  const FormatCase cases[] = {
      {1'709'251'200'000, 330, "2024-03-01T05:30:00.000+05:30"},
      {1'709'251'200'000, -300, "2024-02-29T19:00:00.000-05:00"},
      {1'709'251'200'000, 0, "2024-03-01T00:00:00.000+00:00"},
      {1'709'251'200'123, 345, "2024-03-01T05:45:00.123+05:45"},
      {-62'135'596'800'000, 0, "0001-01-01T00:00:00.000+00:00"},
      {-59'011'459'200'001, 0, "0099-12-31T23:59:59.999+00:00"},
      {253'402'300'800'000, 0, "10000-01-01T00:00:00.000+00:00"},
      {0, -570, "1969-12-31T14:30:00.000-09:30"},
      {0, 3660, "1970-01-03T13:00:00.000+61:00"},  // unreachable through zone resolution
      {0, 3600, "1970-01-03T12:00:00.000+60:00"},
  };
  for (const auto& c : cases) EXPECT_EQ(formatInZone(c.t, c.offset), c.text) << c.text;
  // Only wholeness is demanded here, so the message names no range, unlike the one from
  // resolveUtcOffset. 1e300 is whole and ends in a RangeError instead.
  EXPECT_EQ(failure([] { formatInZone(0, 330.5); }), "INVALID_TIMEZONE: UTC offset must be an integer, got 330.5");
  EXPECT_EQ(failureCode([] { formatInZone(0, std::nan("")); }), PanchangErrorCode::InvalidTimezone);
  EXPECT_THROW(formatInZone(0, 1e300), RangeError);
  EXPECT_EQ(failureCode([] { formatInZone(kMaxDateMs + 1, 0); }), PanchangErrorCode::InvalidDate);
  EXPECT_EQ(formatInZone(1'709'251'200'000, Timezone("America/New_York")), "2024-02-29T19:00:00.000-05:00");
}

TEST(TimeZones, UtcIsoText) {
  EXPECT_EQ(toIsoString(0), "1970-01-01T00:00:00.000Z");
  EXPECT_EQ(toIsoString(1'709'251'200'123), "2024-03-01T00:00:00.123Z");
  // Years outside 0 to 9999 take a sign and six digits, as in ECMAScript date strings; kMaxDateMs
  // is that standard's last valid date, and one millisecond more must throw.
  EXPECT_EQ(toIsoString(-62'198'755'200'000), "-000001-01-01T00:00:00.000Z");
  EXPECT_EQ(toIsoString(kMaxDateMs), "+275760-09-13T00:00:00.000Z");
  EXPECT_THROW(toIsoString(kMaxDateMs + 1), RangeError);
}

// America/New_York 2024: 02:00 EST -> 03:00 EDT on 10 March, 02:00 EDT -> 01:00 EST on 3 November.
constexpr Instant kMar10 = 1'710'028'800'000;  // 2024-03-10T00:00Z
constexpr Instant kNov3 = 1'730'592'000'000;   // 2024-11-03T00:00Z

// The wall field holds a local clock reading encoded as if it were UTC: kMar10 + 2 * kHour means
// 02:00 local on 10 March. The expected pair is the true UTC instant and the offset in force
// there.
struct WallCase {
  const char* what;
  Instant wall;
  Timezone zone;
  std::optional<int> hint;
  WallTimeResult expected;
};

TEST(TimeZones, WallTimeToUtcAcrossGapsAndOverlaps) {
  const Timezone ny("America/New_York");
  // In the gap, 02:30 is converted with the old offset -300 to 07:30Z, which reads 03:30 EDT, so
  // -240 is reported. On 3 November 01:30 occurs at 05:30Z and again at 06:30Z; the first wins
  // unless the hint is -300. At noon a hint of -240 would mean 16:00Z, but the zone is then at
  // -300, so 17:00Z stands.
  const WallCase cases[] = {
      {"fixed offset", kMar10 + 2 * kHour, Timezone(330), std::nullopt, {kMar10 + 2 * kHour - 330 * kMinute, 330}},
      {"before the gap", kMar10 + 2 * kHour - 1, ny, std::nullopt, {kMar10 + 7 * kHour - 1, -300}},
      {"inside the gap moves forward",
       kMar10 + 2 * kHour + 30 * kMinute,
       ny,
       std::nullopt,
       {kMar10 + 7 * kHour + 30 * kMinute, -240}},
      {"after the gap", kMar10 + 3 * kHour, ny, std::nullopt, {kMar10 + 7 * kHour, -240}},
      {"repeated hour takes the earlier",
       kNov3 + kHour + 30 * kMinute,
       ny,
       std::nullopt,
       {kNov3 + 5 * kHour + 30 * kMinute, -240}},
      {"a valid hint picks the later",
       kNov3 + kHour + 30 * kMinute,
       ny,
       -300,
       {kNov3 + 6 * kHour + 30 * kMinute, -300}},
      {"an invalid hint is ignored", kNov3 + 12 * kHour, ny, -240, {kNov3 + 17 * kHour, -300}},
      {"after the overlap", kNov3 + 2 * kHour, ny, std::nullopt, {kNov3 + 7 * kHour, -300}},
      {"far from a transition",
       kNov3 + 20 * 86'400'000LL,
       ny,
       std::nullopt,
       {kNov3 + 20 * 86'400'000LL + 5 * kHour, -300}},
  };
  for (const auto& c : cases) EXPECT_EQ(wallTimeToUtc(c.wall, c.zone, c.hint), c.expected) << c.what;
  EXPECT_EQ(failureCode([&] { wallTimeToUtc(0, Timezone(900)); }), PanchangErrorCode::InvalidTimezone);
  EXPECT_EQ(failureCode([&] { wallTimeToUtc(0, Timezone("Nowhere/City")); }),
            PanchangErrorCode::TimezoneResolutionFailed);
  // The hint is added to the arithmetic only as a candidate, yet both it and the wall time are
  // extreme here; the result must be InvalidDate and not an overflowed instant.
  EXPECT_EQ(failureCode([&] { wallTimeToUtc(std::numeric_limits<Instant>::max(), ny, 1 << 30); }),
            PanchangErrorCode::InvalidDate);
  // An absurd hint is only a wrong hint.
  EXPECT_EQ(wallTimeToUtc(kNov3 + 12 * kHour, ny, std::numeric_limits<int>::min()),
            (WallTimeResult{kNov3 + 17 * kHour, -300}));
}

TEST(TimeZones, YearBoundsFollowTheZone) {
  // The span is inclusive: its end is the last millisecond before the next local New Year, hence
  // the -1. For Kolkata both ends lie 330 minutes before the UTC year's, for New York 5 hours
  // after.
  const InstantSpan kolkata = yearBoundsInZone(2024, "Asia/Kolkata");
  EXPECT_EQ(kolkata.start, 1'704'067'200'000 - 330 * kMinute);
  EXPECT_EQ(kolkata.end, 1'735'689'600'000 - 330 * kMinute - 1);
  const InstantSpan ny = yearBoundsInZone(2024, "America/New_York");
  EXPECT_EQ(ny.start, 1'704'067'200'000 + 5 * kHour);
  EXPECT_EQ(ny.end, 1'735'689'600'000 + 5 * kHour - 1);
  EXPECT_EQ(yearBoundsInZone(2024, 0), (InstantSpan{1'704'067'200'000, 1'735'689'600'000 - 1}));
  EXPECT_EQ(failureCode([] { yearBoundsInZone(10'000'000, 0); }), PanchangErrorCode::InvalidDate);
}

TEST(TimeZones, LocalMidnightSequenceSkipsNoDayAndRepeatsNone) {
  // Fixed offsets step by whole days.
  auto fixed = localMidnightSequence(1000, 330);
  // The first call returns the starting instant itself; stepping begins with the second.
  EXPECT_EQ(fixed.next(), 1000);
  EXPECT_EQ(fixed.next(), 1000 + 86'400'000);
  EXPECT_EQ(fixed.next(), 1000 + 2 * 86'400'000LL);
  auto unchecked = localMidnightSequence(0, 900);  // a fixed zone's offset is never read here
  unchecked.next();
  EXPECT_EQ(unchecked.next(), 86'400'000);

  // 02:30 local on 9 March: the next day's 02:30 does not exist, its midnight is used.
  const Timezone ny("America/New_York");
  auto seq = localMidnightSequence(kMar10 - 86'400'000 + 7 * kHour + 30 * kMinute, ny);
  EXPECT_EQ(seq.next(), kMar10 - 86'400'000 + 7 * kHour + 30 * kMinute);
  EXPECT_EQ(seq.next(), kMar10 + 7 * kHour + 30 * kMinute);  // 02:30 in the gap reads 03:30 EDT
  // 06:30Z is 02:30 EDT, so the wall time of the start is kept and the shift to 03:30 on the gap
  // day is not carried forward. The steps are 24 hours, then 23.
  EXPECT_EQ(seq.next(), kMar10 + 86'400'000 + 6 * kHour + 30 * kMinute);

  // Local midnights through a whole year in zones with transitions: one per local day.
  for (const char* zone : {"America/New_York", "Australia/Lord_Howe", "Africa/Casablanca", "America/Havana"}) {
    const Timezone z(zone);
    const InstantSpan year = yearBoundsInZone(2024, z);
    auto midnights = localMidnightSequence(year.start, z);
    Instant previous = midnights.next();
    // Days are identified by their local date: the instant is moved to wall-clock time with its
    // own offset, then cut to midnight. Comparing raw instants would miss two results on one date.
    std::set<Instant> localDays{utcDayStart(toWallClock(previous, resolveUtcOffset(z, previous)))};
    // 2024 has 366 days and the first is already in the set, so 365 steps remain. Strictly rising
    // instants, 366 distinct dates and a last one within the year together rule out a skipped or
    // repeated day.
    for (int i = 1; i < 366; ++i) {
      const Instant t = midnights.next();
      EXPECT_GT(t, previous) << zone;
      EXPECT_TRUE(localDays.insert(utcDayStart(toWallClock(t, resolveUtcOffset(z, t)))).second) << zone;
      previous = t;
    }
    EXPECT_EQ(localDays.size(), 366u) << zone;
    EXPECT_LE(previous, year.end) << zone;
  }

  // Samoa skipped 30 December 2011 entirely: the sequence moves on to the 31st.
  const Timezone apia("Pacific/Apia");
  const Instant dec29 = wallTimeToUtc(1'325'116'800'000, apia).utcMs;  // 2011-12-29 00:00 local
  auto samoa = localMidnightSequence(dec29, apia);
  samoa.next();
  // 29 December 00:00 at UTC-10 and 31 December 00:00 at UTC+14 are both 10:00Z, one day apart.
  // The instants differ by 24 hours although the local date moves by two.
  const Instant next = samoa.next();
  EXPECT_EQ(toWallClock(next, resolveUtcOffset(apia, next)), 1'325'289'600'000);  // 2011-12-31
}

TEST(TimeZones, CivilDateProbeAndInstant) {
  const Instant d = 1'709'251'200'000;  // 2024-03-01
  // In Kolkata UTC midnight already reads 05:30 on the wanted date, so both functions return it.
  EXPECT_EQ(civilDateProbe(d, "Asia/Kolkata"), d);
  EXPECT_EQ(civilDateInstant(d, "Asia/Kolkata"), d);
  // In New York d still reads 19:00 on 29 February. The probe moves to local midnight, 05:00Z,
  // while civilDateInstant takes the next UTC midnight, which reads 19:00 on 1 March.
  EXPECT_EQ(civilDateProbe(d, "America/New_York"), d + 5 * kHour);
  EXPECT_EQ(civilDateInstant(d, "America/New_York"), d + 86'400'000);
  EXPECT_EQ(civilDateProbe(d, -300), d + 5 * kHour);
  EXPECT_EQ(civilDateProbe(d, 0), d);
  // Havana springs forward at 00:00: midnight of 10 March 2024 does not exist and maps to
  // 01:00 on the same date; Santiago's gap at 24:00 pushed midnight onto the same date too.
  const Instant mar10 = kMar10;
  // 05:00Z is the moment the Havana clock jumps from 00:00 to 01:00, the earliest instant of that
  // local date.
  EXPECT_EQ(civilDateProbe(mar10, "America/Havana"), mar10 + 5 * kHour);
}

}  // namespace
TEST(TimeZones, ExactOffsetsKeepTheSecondsOfLocalMeanTime) {
  const Instant y1903 = utcInstant(1903, 6, 1);
  // The exact offset is 19,270 seconds, or 321 minutes and 10 seconds; resolveUtcOffset drops the
  // 10 seconds for the same instant.
  EXPECT_EQ(utcOffsetSeconds("Asia/Kolkata", y1903), 5 * 3600 + 21 * 60 + 10);
  EXPECT_EQ(resolveUtcOffset(Timezone("Asia/Kolkata"), y1903), 321);  // cut to minutes
  EXPECT_EQ(utcOffsetSeconds("Asia/Kolkata", utcInstant(2001, 1, 1)), 19800);
  EXPECT_THROW(utcOffsetSeconds("../../etc/passwd", 0), PanchangError);
  EXPECT_THROW(utcOffsetSeconds("", 0), PanchangError);
}

TEST(TimeZones, CivilDatesAreRealDates) {
  EXPECT_EQ(civilDateMs("2024-02-29"), utcInstant(2024, 2, 29));
  EXPECT_EQ(civilDateMs("0001-01-01"), utcInstant(1, 1, 1));
  // Only exact YYYY-MM-DD text in ASCII digits naming a real day is accepted: 2023 is no leap
  // year, year 0 is refused, and so are short fields, trailing characters and full-width digits.
  // Refusal is an empty result, not an exception.
  for (const char* bad :
       {"2023-02-29", "2024-13-01", "2024-00-10", "0000-01-01", "2024-1-01", "2024-01-01T", "２０２４-01-01", ""})
    EXPECT_FALSE(civilDateMs(bad)) << bad;
}

}  // namespace kirav::engine
