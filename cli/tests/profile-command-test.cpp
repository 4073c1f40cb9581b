// Runs `kirav profile`: a record created and saved to a database of its own, read back, the
// pairing order, removal, and the refusals with their exit statuses.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "run-kirav.hpp"

namespace {

using cli_test::kirav;
using cli_test::Result;
using Args = std::vector<std::string>;

// Follows birth records through a database file that successive commands share by being given the
// same --store path. The main test depends on its order: a personal record is saved, then a
// partner's, then the pairing order is set, and removing the partner must undo the last two steps
// but not the first. The other tests cover refused calls and local times that occur twice or not
// at all. Each test gets an empty folder, which is deleted afterwards.
class ProfileCommand : public cli_test::KiravCommandTest {
 protected:
  void SetUp() override {
    // The override replaces the base class's SetUp, so that has to be called by hand before
    // anything else.
    cli_test::KiravCommandTest::SetUp();
    dir_ = std::filesystem::temp_directory_path() /
           ("kirav-profile-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears what an interrupted earlier run may have left, so a test never starts with records
    // already saved.
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    // Just the path is made here; the database does not exist until a command creates it.
    store_ = (dir_ / "storage.sqlite3").string();
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::filesystem::path dir_;
  std::string store_;
};

TEST_F(ProfileCommand, SavedRecordsReadBack) {
  Result r = kirav({"profile", "create", "--date", "2001-09-05", "--time", "11:45:07", "--name", "Asha", "--gender",
                    "female", "--save", "--store", store_, "--json"});
  ASSERT_EQ(r.status, 0) << r.err;
  const auto created = nlohmann::ordered_json::parse(r.out);
  // No zone is given, and the default is 5 h 30 min ahead of UTC: 11:45:07 less 5:30 is 06:15:07.
  EXPECT_EQ(created["birthDate"], "2001-09-05T06:15:07.000Z");

  // This local time occurred twice, so --offset has to say which is meant: 23:30 at +06:30 is
  // 17:00 UTC. Saving a partner's record also needs --consent.
  r = kirav({"profile", "create", "--date", "1942-05-14", "--time", "23:30", "--place", "varanasi", "--partner",
             "--consent", "--offset", "+06:30", "--save", "--store", store_});
  ASSERT_EQ(r.status, 0) << r.err;
  // Must come after both saves, since an order is refused until both records exist.
  ASSERT_EQ(kirav({"profile", "order", "--set", "partner-vara", "--store", store_}).status, 0);

  r = kirav({"profile", "show", "--store", store_, "--json"});
  ASSERT_EQ(r.status, 0) << r.err;
  const auto shown = nlohmann::ordered_json::parse(r.out);
  EXPECT_EQ(shown["personal"], created);
  EXPECT_EQ(shown["partner"]["birthDate"], "1942-05-14T17:00:00.000Z");
  // The place was typed in lower case as a bare name; the record keeps the full name of the match.
  EXPECT_EQ(shown["partner"]["location"], "Varanasi, Uttar Pradesh, India");
  EXPECT_EQ(shown["confirmedOrder"], "partner-vara");

  // A record file reads as the saved record does.
  std::ofstream(dir_ / "asha.json") << created.dump();
  r = kirav({"profile", "show", "--profile", (dir_ / "asha.json").string(), "--json"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(nlohmann::ordered_json::parse(r.out)["personal"], created);

  ASSERT_EQ(kirav({"profile", "remove", "--partner", "--store", store_}).status, 0);
  const auto after = nlohmann::ordered_json::parse(kirav({"profile", "show", "--store", store_, "--json"}).out);
  EXPECT_TRUE(after["partner"].is_null());
  // A pairing order makes no sense with one record, so removing the partner has to clear it as
  // well.
  EXPECT_TRUE(after["confirmedOrder"].is_null());
  EXPECT_EQ(after["personal"], created);
}

TEST_F(ProfileCommand, RefusalsSayWhatToDo) {
  struct Case {
    Args args;
    int status;
    std::string says;
  };
  // One byte over the limit of 1 MiB. The unnamed stream closes at the end of the statement, so
  // the file is complete before a command reads it.
  std::ofstream(dir_ / "big.json") << std::string(1024 * 1024 + 1, ' ');
  // Well-formed JSON without a birth date, so it gets past the parser and is refused as a record.
  std::ofstream(dir_ / "bad.json") << "{\"name\":\"x\"}";
  // Status 64 marks a call whose options are wrong or missing, 1 a well-formed call whose data is
  // refused. In the future-birth case, 10:00 at the default +05:30 is 04:30 UTC, half an hour
  // after the --at instant. The order case relies on an empty store: the one earlier case with
  // --save is refused for lack of --consent, so a new case that really saves could upset it.
  const Case cases[] = {
      {{"profile", "create", "--date", "2001-09-05", "--time", "9:05"}, 64, "--time HH:MM"},
      {{"profile", "create", "--date", "1850-01-01", "--time", "10:00"}, 1, "from 1900 onwards"},
      {{"profile", "create", "--date", "1941-10-01", "--time", "00:30"}, 1, "does not exist"},
      {{"profile", "create", "--date", "1942-05-14", "--time", "23:30"}, 1, "--offset: +06:30"},
      {{"profile", "create", "--date", "2001-09-05", "--time", "10:00", "--tz", "Mars/Olympus", "--lat", "1", "--lon",
        "2"},
       64,
       "--tz must name a zone"},
      {{"profile", "create", "--date", "2001-09-05", "--time", "10:00", "--partner", "--save", "--store", store_},
       64,
       "--consent"},
      {{"profile", "create", "--date", "2001-09-05", "--time", "10:00", "--at", "2001-09-05T04:00Z"},
       1,
       "cannot be in the future"},
      {{"profile", "show", "--profile", (dir_ / "big.json").string()}, 1, "larger than 1 MiB"},
      {{"profile", "show", "--profile", (dir_ / "bad.json").string()}, 1, "not a valid birth record"},
      {{"profile", "show", "--profile", (dir_ / "none.json").string()}, 1, "Cannot read"},
      {{"profile", "order", "--set", "partner-vara", "--store", store_}, 1, "Both birth records"},
      {{"profile", "order", "--set", "both"}, 64, "self-vara"},
      {{"profile", "remove", "--store", store_}, 64, "--partner"},
  };
  for (const Case& c : cases) {
    const Result r = kirav(c.args);
    EXPECT_EQ(r.status, c.status) << c.args[1] << " " << r.err;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
  }
}

TEST_F(ProfileCommand, InstantsOfALocalTime) {
  Result r =
      kirav({"profile", "instants", "--date", "1942-05-14", "--time", "23:30", "--tz", "Asia/Kolkata", "--json"});
  ASSERT_EQ(r.status, 0) << r.err;
  const auto j = nlohmann::ordered_json::parse(r.out);
  // Clocks went back an hour that night, so 23:30 came at 17:00 UTC under +06:30 and again at
  // 18:00 UTC under +05:30. The earlier instant must be listed first.
  ASSERT_EQ(j["instants"].size(), 2u);
  EXPECT_EQ(j["instants"][0]["instant"], "1942-05-14T17:00:00.000Z");
  // Clocks were moved forward past 00:05 when this day began, so no instant has that local time
  // and the list is empty.
  r = kirav({"profile", "instants", "--date", "1906-01-01", "--time", "00:05", "--tz", "Asia/Kolkata", "--json"});
  EXPECT_TRUE(nlohmann::ordered_json::parse(r.out)["instants"].empty());
}

}  // namespace
