// Local birth times with --tz: every command that reads a birth or an instant takes a wall
// time in a zone, refuses a zoneless time, a skipped time and an ambiguous one, and prints
// times in the zone asked for.

#include <gtest/gtest.h>

#include "run-kirav.hpp"

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace {

using cli_test::kirav;
using cli_test::Result;

// Runs the kirav command with argument lists and judges it by exit status and by what it wrote to
// out and err. Some tests give one instant twice, as a wall time with a zone and as UTC text, and
// demand identical output, so no expected chart has to be stored. The others look for a fragment
// of the printed text or of the error message. Where a test has several cases, a table holds the
// arguments and one loop runs them.
class WallTimes : public cli_test::KiravCommandTest {};

const std::vector<std::string> kMumbai = {"--lat", "19.076", "--lon", "72.8777"};

// The first list is taken by value, so the append works on a copy and a constant such as kMumbai
// stays unchanged for the next case. Order is kept, which leaves the subcommand at args[0], where
// the failure messages read it.
std::vector<std::string> join(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST_F(WallTimes, ALocalTimeInItsZoneIsTheSameInstantAsItsUtcText) {
  struct Case {
    std::vector<std::string> args;  // without the birth
    std::vector<std::string> utcAsOf, localAsOf;
  };
  // The local form carries no zone and relies on the --tz given for the birth: 05:30 at +05:30 is
  // 00:00Z. The dasha and dosha cases therefore also check that --tz reaches --as-of.
  const std::vector<std::string> asOfUtc = {"--as-of", "2024-01-01T00:00Z"},
                                 asOfLocal = {"--as-of", "2024-01-01T05:30"};
  // Cases with no as-of leave both lists empty, and join then adds nothing.
  const Case cases[] = {
      {join({"chart"}, kMumbai), {}, {}},
      {join({"strength"}, kMumbai), {}, {}},
      {join({"kp"}, kMumbai), {}, {}},
      {join({"annual", "--year", "30"}, kMumbai), {}, {}},
      {join({"dasha"}, kMumbai), asOfUtc, asOfLocal},
      {join({"dosha"}, kMumbai), asOfUtc, asOfLocal},
  };
  for (const auto& c : cases) {
    const Result utc = kirav(join(join(c.args, c.utcAsOf), {"--birth", "1985-08-15T01:00Z", "--json"}));
    ASSERT_EQ(utc.status, 0) << c.args[0] << utc.err << utc.out;
    // One offset in four spellings: a zone name, with a colon, without it, and as minutes (5 * 60
    // + 30 = 330). Each must turn 06:30 into 01:00Z.
    for (const char* zone : {"Asia/Kolkata", "+05:30", "+0530", "330"}) {
      const Result local =
          kirav(join(join(c.args, c.localAsOf), {"--birth", "1985-08-15T06:30", "--tz", zone, "--json"}));
      ASSERT_EQ(local.status, 0) << c.args[0] << " " << zone << local.err << local.out;
      // The whole JSON text is compared, so a field that echoed the zone or the time as typed
      // would make this fail.
      EXPECT_EQ(local.out, utc.out) << c.args[0] << " " << zone;
    }
  }
}

TEST_F(WallTimes, TheHeaderShowsTheTimeAsEnteredBesideUtc) {
  const Result r = kirav(join({"chart", "--birth", "1985-08-15T06:30", "--tz", "Asia/Kolkata"}, kMumbai));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("Birth 1985-08-15 06:30 Asia/Kolkata (+05:30), 1985-08-15T01:00:00.000Z"), std::string::npos)
      << r.out;
}

TEST_F(WallTimes, RefusedTimesSayWhyAndHowToGiveThem) {
  struct Case {
    std::vector<std::string> args;
    const char* message;
  };
  // The two offsets of the repeated 23:30 give 17:00Z and 18:00Z, and an --offset that is neither
  // of them, such as +04:00, is refused as well. The skipped 02:30 lies between 02:00 and 03:00.
  // Offsets meet two limits with separate messages: +19:00 breaks the wider one, while +15:00
  // passes it and breaks the narrower. The last three cases check that the message names the
  // option at fault.
  const Case cases[] = {
      {join({"chart", "--birth", "1985-08-15T06:30"}, kMumbai), "--birth has no zone: give one with --tz"},
      {join({"chart", "--birth", "1942-05-14T23:30", "--tz", "Asia/Kolkata"}, kMumbai),
       "occurs twice as the clocks were set back; choose --offset +06:30 (1942-05-14T17:00:00.000Z) or --offset "
       "+05:30 (1942-05-14T18:00:00.000Z)"},
      {join({"chart", "--birth", "1942-05-14T23:30", "--tz", "Asia/Kolkata", "--offset", "+04:00"}, kMumbai),
       "occurs twice"},
      {join({"chart", "--birth", "2024-03-10T02:30", "--tz", "America/New_York"}, kMumbai),
       "2024-03-10 02:30 in America/New_York does not exist; the clocks moved from 02:00 to 03:00 that day"},
      {join({"chart", "--birth", "1985-08-15T06:30", "--tz"}, kMumbai), "--tz needs a value"},
      {join({"chart", "--birth", "1985-08-15T06:30", "--tz", "Mumbai"}, kMumbai),
       "--tz must be a zone name such as Asia/Kolkata or an offset such as +05:30; \"Mumbai\" is neither"},
      {join({"chart", "--birth", "1985-08-15T06:30", "--tz", "+19:00"}, kMumbai), "from -18:00 to +18:00"},
      {join({"chart", "--birth", "1985-08-15T06:30", "--tz", "+15:00"}, kMumbai), "from -12:00 to +14:00"},
      {{"positions", "--at", "2024-01-01T12:00"}, "--at has no zone"},
      {{"rise", "--body", "sun", "--event", "rise", "--after", "2024-01-01T00:00", "--lat", "0", "--lon", "0"},
       "--after has no zone"},
      {{"match", "--vara", "1990-05-01T06:30", "--vara-lat", "0", "--vara-lon", "0", "--vadhu", "1992-01-01T00:00Z",
        "--vadhu-lat", "0", "--vadhu-lon", "0"},
       "--vara has no zone"},
  };
  for (const auto& c : cases) {
    const Result r = kirav(c.args);
    // A refusal must exit with exactly 64; a different failure status does not count.
    EXPECT_EQ(r.status, 64) << c.args[0] << " " << r.out;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  }
}

TEST_F(WallTimes, AnOverlapTakesTheChosenOffset) {
  // Without --offset these arguments are refused, so each run below has to add one.
  const auto base = join({"chart", "--birth", "1942-05-14T23:30", "--tz", "Asia/Kolkata", "--json"}, kMumbai);
  const Result early = kirav(join(base, {"--offset", "+06:30"}));
  const Result late = kirav(join(base, {"--offset", "+05:30"}));
  const Result lateUtc = kirav(join({"chart", "--birth", "1942-05-14T18:00Z", "--json"}, kMumbai));
  ASSERT_EQ(early.status, 0) << early.err;
  ASSERT_EQ(late.status, 0) << late.err;
  // The two readings are an hour apart, so equal output would mean that --offset was ignored.
  EXPECT_NE(early.out, late.out);
  EXPECT_EQ(late.out, lateUtc.out);
}

TEST_F(WallTimes, EachBirthOfAMatchHasItsOwnZone) {
  // The zones differ, so swapping them or using one for both would show: 06:30 at +05:30 is
  // 01:00Z, and 09:00 in New York in early March, at -05:00, is 14:00Z.
  const Result local = kirav({"match", "--vara", "1990-05-01T06:30", "--vara-tz", "Asia/Kolkata", "--vara-lat", "28.6",
                              "--vara-lon", "77.2", "--vadhu", "1992-03-10T09:00", "--vadhu-tz", "America/New_York",
                              "--vadhu-lat", "40.7", "--vadhu-lon", "-74", "--json"});
  const Result utc = kirav({"match", "--vara", "1990-05-01T01:00Z", "--vara-lat", "28.6", "--vara-lon", "77.2",
                            "--vadhu", "1992-03-10T14:00Z", "--vadhu-lat", "40.7", "--vadhu-lon", "-74", "--json"});
  ASSERT_EQ(local.status, 0) << local.err;
  EXPECT_EQ(local.out, utc.out);
}

TEST_F(WallTimes, PrintedTimesFollowTheZone) {
  struct Case {
    std::vector<std::string> args;
    const char* text;
  };
  // The phase, eclipse and sunrise texts end in the offset, so a time left in UTC fails: the
  // sunrise at 07:11:44 +05:30 is 01:41:44Z. The last two cases give a UTC birth without --tz and
  // check the dasha balance instead.
  const Case cases[] = {
      {{"phases", "--from", "2024-01-01", "--to", "2024-01-05", "--tz", "Asia/Kolkata"}, "2024-01-04 09:00:26 +05:30"},
      {{"eclipses", "--from", "2024-03-01", "--to", "2024-03-31", "--tz", "Asia/Kolkata"},
       "2024-03-25 12:42:50 +05:30"},
      {{"positions", "--at", "2024-01-01T05:30", "--tz", "Asia/Kolkata"}, "2024-01-01 05:30 Asia/Kolkata (+05:30)"},
      {{"rise", "--body", "sun", "--event", "rise", "--after", "2024-01-01T00:00", "--tz", "Asia/Kolkata", "--lat",
        "19", "--lon", "72.8"},
       "Sunrise 2024-01-01 07:11:44 +05:30"},
      {join({"dasha", "--birth", "1985-08-15T06:30", "--tz", "Asia/Kolkata", "--levels", "1"}, kMumbai),
       "Periods as dates in Asia/Kolkata"},
      {join({"dasha", "--birth", "1985-08-15T01:00Z", "--levels", "1"}, kMumbai),
       "Balance at birth: Saturn, 8 y 3 m 12 d of 19 y"},
      {join({"dasha", "--birth", "1985-08-15T01:00Z", "--levels", "1", "--system", "yogini"}, kMumbai),
       "Balance at birth: Dhanya (Jupiter), 1 y 3 m 21 d of 3 y"},
  };
  for (const auto& c : cases) {
    const Result r = kirav(c.args);
    ASSERT_EQ(r.status, 0) << c.args[0] << r.err;
    EXPECT_NE(r.out.find(c.text), std::string::npos) << r.out;
  }
}

}  // namespace
