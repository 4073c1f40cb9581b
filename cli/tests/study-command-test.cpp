// Runs `kirav study`: the studies of a record saved with `kirav profile create --save` or read
// from a record file, the chart sheet in both diagrams, the pair, and the refusals.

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
using Json = nlohmann::ordered_json;

// Runs `kirav study` and `kirav chart` against birth records that each test makes for itself,
// either saved into a database or written as JSON files. SetUp gives the test an empty folder and
// a database path inside it, and TearDown removes the folder with everything in it. Tests pass
// these paths on the command line with `--store` or `--profile`. JSON output is checked by key and
// human output by searching for pieces of text.
class StudyCommand : public cli_test::KiravCommandTest {
 protected:
  void SetUp() override {
    // A skip or failure in the base returns only from the base's function, so the lines below
    // still run. The test body does not, and TearDown clears the folder.
    cli_test::KiravCommandTest::SetUp();
    // The seed can be the same in two runs, so the test name keeps tests apart and the removal
    // below clears what an interrupted run left behind.
    dir_ = std::filesystem::temp_directory_path() /
           ("kirav-study-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    // Only the path is set here. No database exists until a command saves to it, which the last
    // test depends on.
    store_ = (dir_ / "storage.sqlite3").string();
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  // Returns the full path, ready to pass as an argument. The unnamed stream has closed the file by
  // then.
  std::string file(const std::string& name, const std::string& text) {
    std::ofstream(dir_ / name) << text;
    return (dir_ / name).string();
  }
  std::filesystem::path dir_;
  std::string store_;
};

TEST_F(StudyCommand, TheSavedRecordsStudiesAreSlots) {
  // The later calls name no profile, so they read the record saved here. Without it they would
  // have nothing to study, hence the ASSERT.
  ASSERT_EQ(kirav({"profile", "create", "--date", "1990-05-15", "--time", "10:00", "--place", "varanasi", "--save",
                   "--store", store_})
                .status,
            0);
  Result r = kirav({"study", "--view", "dasha", "--at", "2024-06-01T00:00Z", "--store", store_, "--json"});
  ASSERT_EQ(r.status, 0) << r.err;
  const Json studies = Json::parse(r.out);
  // The minute given to `--at` is echoed with seconds and milliseconds filled in.
  EXPECT_EQ(studies["asOf"], "2024-06-01T00:00:00.000Z");
  EXPECT_TRUE(studies["dasha"]["error"].is_null());
  EXPECT_EQ(studies["dasha"]["data"]["mahaDasha"]["lord"], "Rahu");
  // A study outside the chosen view keeps its key and carries this message as its error, so
  // readers can rely on the key being there.
  EXPECT_EQ(studies["mangal"]["error"], "This calculation was not requested.");

  r = kirav({"study", "--view", "all", "--at", "2024-06-01T00:00Z", "--store", store_, "--json"});
  ASSERT_EQ(r.status, 0) << r.err;
  const Json all = Json::parse(r.out);
  for (const char* key : {"mangal", "chalit", "ashtakavarga", "jaiminiSeven", "jaiminiEight", "kpCusps",
                          "annualReturns", "dasha", "sadeSati", "transits", "dailyMoon"}) {
    EXPECT_TRUE(all[key]["error"].is_null()) << key << ": " << all[key]["error"];
  }

  r = kirav({"study", "foundation", "--store", store_});
  ASSERT_EQ(r.status, 0) << r.err;
  // The record's 1990-05-15 is printed as a written date, and its weekday, a Tuesday, as
  // Mangalawara.
  for (const char* text : {"Birth date", "15 May 1990", "Vara", "Mangalawara", "Lagna"})
    EXPECT_NE(r.out.find(text), std::string::npos) << text << "\n" << r.out;
}

TEST_F(StudyCommand, TheChartSheetDrawsBothDiagramsAndThePair) {
  // The birth date is a UTC instant: 04:30Z plus the offset of 330 minutes is 10:00 in Delhi.
  const std::string a = file("a.json", R"({"name":"A","birthDate":"1990-05-15T04:30:00.000Z","latitude":28.6139,)"
                                       R"("longitude":77.209,"timezone":"Asia/Kolkata","timezoneOffsetMinutes":330,)"
                                       R"("location":"Delhi"})");
  const std::string b = file("b.json", R"({"name":"B","birthDate":"1992-11-02T13:10:00.000Z","latitude":19.076,)"
                                       R"("longitude":72.8777,"timezone":"Asia/Kolkata","timezoneOffsetMinutes":330,)"
                                       R"("location":"Mumbai"})");
  Result r = kirav({"study", "chart", "--profile", a, "--chart", "D9"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("D9 Navamsa"), std::string::npos);
  EXPECT_NE(r.out.find("H1 Lagna"), std::string::npos);
  EXPECT_NE(r.out.find("\\"), std::string::npos);  // the North Indian diagonals
  r = kirav({"study", "chart", "--profile", a, "--partner-profile", b, "--partner", "--json"});
  ASSERT_EQ(r.status, 0) << r.err;
  const Json sheet = Json::parse(r.out);
  // With no `--chart` the sheet is D1, and `--partner` draws the partner's chart, titled Vadhu.
  // The JSON carries the north and south diagrams together.
  EXPECT_EQ(sheet["title"], "D1 Rashi: Vadhu");
  EXPECT_EQ(sheet["north"]["cells"].size(), 12u);
  EXPECT_EQ(sheet["south"]["style"], "south");
  EXPECT_EQ(sheet["houses"][0]["label"], "H1");

  r = kirav({"study", "pair", "--profile", a, "--partner-profile", b, "--order", "partner-vara", "--json"});
  ASSERT_EQ(r.status, 0) << r.err;
  const Json pair = Json::parse(r.out);
  // The sheet above titles the partner Vadhu. This order gives the partner the other role, and the
  // output repeats the order used.
  EXPECT_EQ(pair["order"], "partner-vara");
  EXPECT_TRUE(pair["comparison"]["vara"].is_object());
}

TEST_F(StudyCommand, KiravChartDrawsEitherDiagram) {
  const std::vector<std::string> birth = {
      "chart", "--birth", "1990-05-15T10:00", "--tz", "Asia/Kolkata", "--lat", "28.6", "--lon", "77.2"};
  // Copies the shared birth arguments on each call, so options added for one call do not leak into
  // the next.
  auto with = [&](std::vector<std::string> extra) {
    std::vector<std::string> args = birth;
    args.insert(args.end(), extra.begin(), extra.end());
    return kirav(args);
  };
  const Result north = with({"--style", "north", "--varga", "D9"});
  ASSERT_EQ(north.status, 0) << north.err;
  for (const char* text : {"D9 Navamsa", "H1 Lagna", "H12", "\\", "Selected: House 1"})
    EXPECT_NE(north.out.find(text), std::string::npos) << text << "\n" << north.out;
  const Result south = with({});
  ASSERT_EQ(south.status, 0) << south.err;
  EXPECT_NE(south.out.find("| Karka "), std::string::npos) << south.out;
  // South is the default style. It labels cells by sign, as in Karka, and has no selected-house
  // line, which is how the two diagrams are told apart here.
  EXPECT_EQ(south.out.find("Selected: House"), std::string::npos);
  EXPECT_EQ(with({"--style", "west"}).status, 64);
}

TEST_F(StudyCommand, RefusalsSayWhatToDo) {
  // Tromso at 69.6 degrees north has no sunset on 21 June, so a calculation that needs sunrise or
  // sunset has none to use.
  const std::string polar = file("polar.json", R"({"name":"P","birthDate":"2020-06-21T12:00:00.000Z",)"
                                               R"("latitude":69.6492,"longitude":18.9553,"timezone":"Europe/Oslo",)"
                                               R"("timezoneOffsetMinutes":120,"location":"Tromso"})");
  // The content is only spaces, so looking for "1 MiB" in the message shows that the size was
  // refused and not the JSON.
  const std::string big = file("big.json", std::string(1024 * 1024 + 10, ' '));
  const std::string notRecord = file("bad.json", R"({"name":1})");
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string text;
  };
  // Status 64 marks a call that names something unknown, such as view `bogus`, chart D8 or style
  // `east`. Status 1 marks a valid call whose record is missing, unusable or beyond the
  // calculation.
  const Case cases[] = {
      {{"study", "--view", "bogus", "--profile", polar}, 64, "Unknown study view 'bogus'"},
      {{"study", "foundation", "--profile", polar}, 1, "This calculation is unavailable for these birth details."},
      {{"study", "--view", "all", "--profile", polar}, 1, "This calculation is unavailable for these birth details."},
      {{"study", "foundation", "--profile", big}, 1, "1 MiB"},
      {{"study", "foundation", "--profile", notRecord}, 1, ""},
      {{"study", "--view", "dasha", "--store", store_}, 1, "No birth record"},
      {{"study", "chart", "--profile", polar, "--chart", "D8"}, 64, "Unknown chart 'D8'"},
      {{"study", "chart", "--profile", polar, "--style", "east"}, 64, "chart style"},
  };
  for (const auto& c : cases) {
    const Result r = kirav(c.args);
    EXPECT_EQ(r.status, c.status) << c.args[1] << " " << r.out << r.err;
    // Both streams are joined, so a case need not say which one carries its message.
    EXPECT_NE((r.out + r.err).find(c.text), std::string::npos) << c.text << "\n" << r.out << r.err;
  }
  EXPECT_FALSE(std::filesystem::exists(store_));  // a read never creates the database
}

}  // namespace
