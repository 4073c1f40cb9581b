/*
 * Pins down which inputs the engine accepts and the exact error text for those it refuses,
 * covering locations, instants, year spans, table indices and reference modes. Most tests walk a
 * table of inputs and expected texts, where an empty text means accepted. The failure helper turns
 * a raised error into its code and message, while index errors are a separate type and are caught
 * by hand. Location resolution is tested last because it builds on the location checks.
 */
#include "kirav/engine/validation.hpp"
#include "panchang-failure.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "kirav/engine/errors.hpp"
#include "kirav/engine/locations.hpp"

namespace kirav::engine {
namespace {

// NaN compares false with every bound, so a check that only asks whether a value is too small or
// too large would let it through. The tables below include it for that reason.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Runs f and returns "CODE: message" of the PanchangError it raises, or "" when none.
struct LocationCase {
  GeoLocation location;
  const char* expected;  // "" = accepted
};

// Latitude is checked first, then longitude, then elevation, and only the first problem is
// reported: the case with -Infinity, NaN and -9999 names the latitude alone. The bounds themselves
// are accepted, including 90, -180 and an elevation of -500.
TEST(Validation, LocationChecksInOrder) {
  const LocationCase cases[] = {
      {{90, 0, std::nullopt}, ""},
      {{-90, 180, std::nullopt}, ""},
      {{0, -180, -500.0}, ""},
      {{90.0001, 0, std::nullopt},
       "INVALID_LATITUDE: Latitude must be a finite number between -90 and 90, got 90.0001"},
      {{kNaN, 0, std::nullopt}, "INVALID_LATITUDE: Latitude must be a finite number between -90 and 90, got NaN"},
      {{-kInf, kNaN, -9999.0}, "INVALID_LATITUDE: Latitude must be a finite number between -90 and 90, got -Infinity"},
      {{0, 180.5, std::nullopt},
       "INVALID_LONGITUDE: Longitude must be a finite number between -180 and 180, got 180.5"},
      {{0, kInf, std::nullopt},
       "INVALID_LONGITUDE: Longitude must be a finite number between -180 and 180, got Infinity"},
      {{10, 20, -501.0}, "INVALID_ELEVATION: Elevation must be >= -500 meters, got -501"},
      {{10, 20, kNaN}, "INVALID_ELEVATION: Elevation must be >= -500 meters, got NaN"},
      {{10, 20, 8848.86}, ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(failure([&] { validateLocation(c.location); }), c.expected)
        << c.location.latitude << "," << c.location.longitude;
}

constexpr Instant k2100LastMinute = 4'133'980'740'000;  // 2100-12-31T23:59:00Z
constexpr Instant k2101 = 4'133'980'800'000;            // 2101-01-01T00:00:00Z
constexpr Instant k1900 = -2'208'988'800'000;           // 1900-01-01T00:00:00Z

struct DateCase {
  Instant t;
  DateMode mode;
  const char* expected;
};

// The supported window is half-open: the first millisecond of 1900 and the last of 2100 pass,
// while the first of 2101 fails. DateMode::Any lifts the window but keeps the outer limit of
// kMaxDateMs on both sides, and the error text for that limit carries no year.
TEST(Validation, DateWindowAndRange) {
  const char* year2101 = "INVALID_DATE: Date must be between 1900 and 2100 for astronomical accuracy, got year 2101";
  const DateCase cases[] = {
      {k2100LastMinute, DateMode::Supported, ""},
      {k2101 - 1, DateMode::Supported, ""},
      {k2101, DateMode::Supported, year2101},
      {k2101, DateMode::Any, ""},
      {k1900, DateMode::Supported, ""},
      {k1900 - 1, DateMode::Supported,
       "INVALID_DATE: Date must be between 1900 and 2100 for astronomical accuracy, got year 1899"},
      {kMaxDateMs, DateMode::Any, ""},
      {-kMaxDateMs, DateMode::Any, ""},
      {kMaxDateMs + 1, DateMode::Any, "INVALID_DATE: Invalid Date: Invalid Date"},
      {std::numeric_limits<Instant>::min(), DateMode::Any, "INVALID_DATE: Invalid Date: Invalid Date"},
  };
  for (const auto& c : cases) EXPECT_EQ(failure([&] { validateDate(c.t, c.mode); }), c.expected) << c.t;
}

TEST(Validation, TimeValuesFromOutside) {
  // Near 8.64e15 a double still resolves single milliseconds, so adding 1 really does give a value
  // just past the limit. Both modes must give the same text, which shows that the outer limit is
  // tested before the window.
  for (double bad : {kNaN, kInf, -kInf, 8.64e15 + 1, -1e300})
    for (DateMode mode : {DateMode::Any, DateMode::Supported})
      EXPECT_EQ(failure([&] { validateTimeValue(bad, mode); }), "INVALID_DATE: Invalid Date: Invalid Date") << bad;
  // Fractions are cut towards zero, not rounded down, so -1.9 becomes -1 and not -2.
  EXPECT_EQ(validateTimeValue(1.9, DateMode::Any), 1);
  EXPECT_EQ(validateTimeValue(-1.9, DateMode::Any), -1);
  EXPECT_EQ(validateTimeValue(8.64e15, DateMode::Any), kMaxDateMs);
}

// A supported year may overrun the window by less than 14 hours at the end and by up to exactly 14
// hours at the start. The end limit is exclusive and the start limit inclusive, matching the
// half-open window itself.
TEST(Validation, YearSpanUsesAFourteenHourMargin) {
  const Instant margin = 14 * 3'600'000;
  // 2100 is not a leap year, so 365 days before the start of 2101 is the start of 2100.
  EXPECT_EQ(failure([&] { validateYearSpan(2100, k2101 - 365LL * 86'400'000, k2101 + margin - 60'000); }), "");
  EXPECT_EQ(failure([&] { validateYearSpan(2100, k2101 - 365LL * 86'400'000, k2101 + margin); }),
            "INVALID_DATE: Date must be between 1900 and 2100 for astronomical accuracy, got year 2101");
  EXPECT_EQ(failure([&] { validateYearSpan(1900, k1900 - margin, k1900 + 86'400'000); }), "");
  EXPECT_EQ(failure([&] { validateYearSpan(1900, k1900 - margin - 1, k1900); }),
            "INVALID_DATE: Date must be between 1900 and 2100 for astronomical accuracy, got year 1899");
  // An out-of-window year with in-window ends is judged by the ends.
  EXPECT_EQ(failure([&] { validateYearSpan(2101, k2101 - 1000, k2101 - 1); }), "");
  // Both ends lie well within 14 hours of the window and are still refused, so the margin does not
  // apply when the year itself is outside.
  EXPECT_EQ(failure([&] { validateYearSpan(2101, k2101, k2101 + 1000); }),
            "INVALID_DATE: Date must be between 1900 and 2100 for astronomical accuracy, got year 2101");
}

struct IndexCase {
  double value;
  int n;
  const char* label;
  const char* expected;  // "" = accepted
};

// The argument n is a count, so the highest valid index is n - 1 and the message prints that: 27
// gives [0, 26]. Values arrive as doubles, so fractions, NaN and Infinity have to be refused
// before conversion to int. Negative zero counts as 0.
TEST(Validation, IndexChecks) {
  const IndexCase cases[] = {
      {0, 27, "nakshatra index", ""},
      {26, 27, "nakshatra index", ""},
      {27, 27, "nakshatra index", "nakshatra index must be integer in [0, 26], got 27"},
      {-1, 7, "vara index", "vara index must be integer in [0, 6], got -1"},
      {2.5, 30, "tithi index", "tithi index must be integer in [0, 29], got 2.5"},
      {kNaN, 27, "currentNakshatraIndex", "currentNakshatraIndex must be integer in [0, 26], got NaN"},
      {kInf, 7, "onsetVaraIndex", "onsetVaraIndex must be integer in [0, 6], got Infinity"},
      {-0.0, 7, "vara index", ""},
  };
  for (const auto& c : cases) {
    // Stays empty when nothing is thrown, which is what the accepted rows expect.
    std::string got;
    try {
      EXPECT_EQ(checkIndex(c.value, c.n, c.label), static_cast<int>(c.value));
    } catch (const RangeError& e) {
      got = e.what();
    }
    EXPECT_EQ(got, c.expected) << c.value;
  }
  EXPECT_THROW(checkNakshatraIndex(27), RangeError);
  EXPECT_THROW(checkVaraIndex(7), RangeError);
  EXPECT_THROW(checkTithiIndex(30), RangeError);
  EXPECT_EQ(checkTithiIndex(29), 29);
  // A caller's own label replaces the default one in the message.
  try {
    checkNakshatraIndex(40, "janmaNakshatraIndex");
  } catch (const RangeError& e) {
    EXPECT_STREQ(e.what(), "janmaNakshatraIndex must be integer in [0, 26], got 40");
  }
}

TEST(Validation, SupportedRangeClampAndTableYears) {
  // Clamping moves an instant to the nearest end of the window. The upper end is the last
  // millisecond of 2100, because the start of 2101 is already outside.
  EXPECT_EQ(clampToSupportedRange(k1900 - 1), k1900);
  EXPECT_EQ(clampToSupportedRange(k2101), k2101 - 1);
  EXPECT_EQ(clampToSupportedRange(0), 0);
  const Instant twoDays = 172'800'000;
  // Inside the window the margins are clamped away at the ends only.
  EXPECT_EQ(tableYearRange(1900, 2100), (InstantSpan{k1900, k2101 - 1}));
  // The table reaches two days beyond the year on both sides: for 2024 it runs from the start of
  // 30 December 2023 to the last millisecond of 2 January 2025.
  EXPECT_EQ(tableYearRange(2024, 2024), (InstantSpan{1'704'067'200'000 - twoDays, 1'735'689'600'000 - 1 + twoDays}));
  // Outside the window nothing is clamped.
  EXPECT_EQ(tableYearRange(1899, 1899).start, -2'240'524'800'000 - twoDays);
  // One year outside the window is enough to leave this end unclamped, so it runs two days past
  // the last millisecond of 2101.
  EXPECT_EQ(tableYearRange(2100, 2101).end, 4'165'516'800'000 - 1 + twoDays);
  // These years lie beyond the outer limit of 8.64e15 milliseconds, which falls in the year
  // 275760.
  EXPECT_EQ(failure([] { tableYearRange(1'000'000, 1'000'001); }), "INVALID_DATE: Invalid Date: Invalid Date");
}

// With no location the mode picks the reference place, and traditional is the default. A given
// location is validated and then labelled practical.
TEST(Locations, ReferencesAndResolution) {
  EXPECT_EQ(referenceLocation("traditional"), TRADITIONAL_REFERENCE);
  EXPECT_EQ(referenceLocation("modern"), (GeoLocation{23.1833, 82.5, 0.0}));
  EXPECT_EQ(failure([] { referenceLocation("ujjain"); }),
            "INVALID_INPUT: Reference mode must be 'traditional' or 'modern', got ujjain");

  const ResolvedLocation modern = resolveLocation(std::nullopt, "modern");
  EXPECT_EQ(modern.location, MODERN_REFERENCE);
  EXPECT_EQ(modern.reference, "modern");
  const ResolvedLocation traditional = resolveLocation(std::optional<GeoLocation>{});
  EXPECT_EQ(traditional.location, TRADITIONAL_REFERENCE);
  EXPECT_EQ(traditional.reference, "traditional");
  const ResolvedLocation own = resolveLocation(GeoLocation{10, 20, std::nullopt});
  EXPECT_EQ(own.reference, "practical");
  EXPECT_EQ(own.location, (GeoLocation{10, 20, std::nullopt}));
  EXPECT_EQ(failure([] {
              resolveLocation(GeoLocation{100, 20, std::nullopt});
            }),
            "INVALID_LATITUDE: Latitude must be a finite number between -90 and 90, got 100");
  EXPECT_EQ(failure([] { resolveLocation(std::nullopt, "other"); }),
            "INVALID_INPUT: Reference mode must be 'traditional' or 'modern', got other");
}

struct JsonLocationCase {
  const char* json;
  const char* expected;  // "" = accepted as "practical"
};

// The kind of value is tested before its fields, and an array passes that first test, so [1, 2]
// fails only for its absent latitude. An absent field reads as undefined, while an explicit null
// reads as null. Numeric text such as "10" is not converted, and a null elevation counts as none.
TEST(Locations, ResolvesValuesFromOutside) {
  const JsonLocationCase cases[] = {
      {R"({"latitude": 10, "longitude": 20})", ""},
      {R"({"latitude": 10, "longitude": 20, "elevation": null})", ""},
      {R"({"latitude": 10, "longitude": 20, "elevation": 5})", ""},
      {R"("Ujjain")", "INVALID_INPUT: Location must be a GeoLocation object or absent, got string"},
      {R"(42)", "INVALID_INPUT: Location must be a GeoLocation object or absent, got number"},
      {R"(true)", "INVALID_INPUT: Location must be a GeoLocation object or absent, got boolean"},
      {R"({"longitude": 20})", "INVALID_LATITUDE: Latitude must be a finite number between -90 and 90, got undefined"},
      {R"({"latitude": "10", "longitude": 20})",
       "INVALID_LATITUDE: Latitude must be a finite number between -90 and 90, got 10"},
      {R"({"latitude": 95, "longitude": "x"})",
       "INVALID_LATITUDE: Latitude must be a finite number between -90 and 90, got 95"},
      {R"({"latitude": 10, "longitude": null})",
       "INVALID_LONGITUDE: Longitude must be a finite number between -180 and 180, got null"},
      {R"({"latitude": 10, "longitude": 20, "elevation": "high"})",
       "INVALID_ELEVATION: Elevation must be >= -500 meters, got high"},
      {R"([1, 2])", "INVALID_LATITUDE: Latitude must be a finite number between -90 and 90, got undefined"},
  };
  for (const auto& c : cases) {
    const auto value = nlohmann::json::parse(c.json);
    EXPECT_EQ(failure([&] {
                // This inner check is reached only by accepted rows, since a refused value throws
                // first and is judged by its text.
                const ResolvedLocation r = resolveLocation(value);
                EXPECT_EQ(r.reference, "practical");
              }),
              c.expected)
        << c.json;
  }
  // A JSON null means no location was given, so the mode decides.
  EXPECT_EQ(resolveLocation(nlohmann::json(nullptr), "modern").reference, "modern");
  EXPECT_EQ(
      resolveLocation(nlohmann::json::parse(R"({"latitude": 1, "longitude": 2, "elevation": 3})")).location.elevation,
      3.0);
}

}  // namespace
}  // namespace kirav::engine
