/*
 * Pins the text of the error codes and the bounds check of checkedAt. Both tests compare exact
 * strings, so a change of wording in the library has to be made here too.
 */
#include "kirav/engine/errors.hpp"

#include <array>
#include <string>
#include <utility>

#include <gtest/gtest.h>

namespace kirav::engine {
namespace {

TEST(Errors, EveryCodeHasItsUpperCaseText) {
  // The loop sees only the pairs listed here, so a code added to the enum needs its own row to be
  // covered.
  const std::pair<PanchangErrorCode, const char*> cases[] = {
      {PanchangErrorCode::InvalidLatitude, "INVALID_LATITUDE"},
      {PanchangErrorCode::InvalidLongitude, "INVALID_LONGITUDE"},
      {PanchangErrorCode::InvalidElevation, "INVALID_ELEVATION"},
      {PanchangErrorCode::InvalidDate, "INVALID_DATE"},
      {PanchangErrorCode::InvalidAyanamsa, "INVALID_AYANAMSA"},
      {PanchangErrorCode::InvalidTimezone, "INVALID_TIMEZONE"},
      {PanchangErrorCode::TimezoneResolutionFailed, "TIMEZONE_RESOLUTION_FAILED"},
      {PanchangErrorCode::NoSunrise, "NO_SUNRISE"},
      {PanchangErrorCode::NoSunset, "NO_SUNSET"},
      {PanchangErrorCode::SearchDiverged, "SEARCH_DIVERGED"},
      {PanchangErrorCode::InvalidInput, "INVALID_INPUT"},
      {PanchangErrorCode::Circumpolar, "CIRCUMPOLAR"},
      {PanchangErrorCode::PlacidusDiverged, "PLACIDUS_DIVERGED"},
      {PanchangErrorCode::SahamDependencyError, "SAHAM_DEPENDENCY_ERROR"},
  };
  for (const auto& [code, text] : cases) {
    EXPECT_EQ(panchangErrorCodeText(code), text);
    const PanchangError e(code, "message");
    EXPECT_EQ(e.codeText(), text);
    EXPECT_STREQ(e.what(), "message");
  }
}

TEST(Errors, CheckedAtGivesRangeErrorOutsideTheList) {
  const std::array<std::string, 3> list{"a", "b", "c"};
  EXPECT_EQ(checkedAt(list, 0), "a");
  EXPECT_EQ(checkedAt(list, 2), "c");
  // One before the start, one past the last index 2, and 2^40, which would become 0 and pass as
  // valid if it were narrowed to 32 bits before the check.
  for (const int64_t i : {int64_t{-1}, int64_t{3}, int64_t{1} << 40}) {
    try {
      checkedAt(list, i);
      ADD_FAILURE() << i;
    } catch (const RangeError& e) {
      EXPECT_EQ(std::string(e.what()), "index " + std::to_string(i) + " is out of range");
    }
  }
}

}  // namespace
}  // namespace kirav::engine
