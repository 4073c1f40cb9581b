// Runs `kirav cards` and `kirav study ... --card`: the catalogue, the card contexts of the
// fixed birth (the same records as the library's goldens), the readers on saved contexts and
// the refusals.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "run-kirav.hpp"

namespace {

using cli_test::kirav;
using cli_test::Result;
using Json = nlohmann::ordered_json;

// Expected card contexts, one JSON file for each, read from the source tree.
const std::filesystem::path kGoldens = std::filesystem::path(KIRAV_SOURCE_ROOT) / "packages/jyotish/tests/golden/cards";
// birthDate is in UTC: 01:00Z plus 330 minutes is 06:30 on the local clock.
constexpr const char* kAsha =
    R"({"name":"Asha","gender":"female","birthDate":"1990-08-15T01:00:00.000Z","latitude":25.3176,"longitude":82.9739,"timezone":"Asia/Kolkata","timezoneOffsetMinutes":330,"location":"Varanasi, Uttar Pradesh, India"})";
// 18:15Z plus 330 minutes is 23:45, so the local date is still 29 February.
constexpr const char* kRavi =
    R"({"name":"Ravi","gender":"male","birthDate":"1988-02-29T18:15:00.000Z","latitude":12.9716,"longitude":77.5946,"timezone":"Asia/Kolkata","timezoneOffsetMinutes":330,"location":"Bengaluru, Karnataka, India"})";
// A fixed moment for the study, so that results that depend on the current time match the stored
// files on any day.
constexpr const char* kAt = "2026-06-01T12:00:00Z";

// Gives each test a folder named after it, holding the two birth records as files, so tests do not
// overwrite each other's files.
class CardsCommand : public cli_test::KiravCommandTest {
 protected:
  void SetUp() override {
    cli_test::KiravCommandTest::SetUp();
    dir_ = std::filesystem::temp_directory_path() /
           ("kirav-cards-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    // Clears what a run that ended before TearDown may have left behind.
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    asha_ = file("asha.json", kAsha);
    ravi_ = file("ravi.json", kRavi);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string file(const std::string& name, const std::string& text) {
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before its path is passed to a command.
    std::ofstream(dir_ / name, std::ios::binary) << text;
    return (dir_ / name).string();
  }
  static Json golden(const std::string& name) {
    std::ifstream in(kGoldens / (name + ".json"));
    std::stringstream s;
    s << in.rdbuf();
    // A missing golden file gives empty text, which parse() rejects by throwing, so the test fails
    // rather than comparing with nothing.
    return Json::parse(s.str());
  }
  std::filesystem::path dir_;
  std::string asha_, ravi_;
};

TEST_F(CardsCommand, TheCatalogueListsEighteenCards) {
  Result r = kirav({"cards", "--json"});
  ASSERT_EQ(r.status, 0) << r.err;
  const Json j = Json::parse(r.out);
  ASSERT_EQ(j["cards"].size(), 18u);
  EXPECT_EQ(j["cards"][0]["tool"]["name"], "studyDivisionalChart");
  r = kirav({"cards"});
  ASSERT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("studyAnnualReturns"), std::string::npos);
}

TEST_F(CardsCommand, StudyCardsAreTheLibrarysContexts) {
  for (const char* view : {"dasha", "dashaReference", "mangal", "dailyMoon", "transits"}) {
    Result r = kirav({"study", "--view", view, "--card", "--profile", asha_, "--at", kAt, "--json"});
    ASSERT_EQ(r.status, 0) << view << " " << r.err;
    // Comparing two ordered_json objects takes the order of members into account, so a reordered
    // context fails as well as a changed value.
    EXPECT_EQ(Json::parse(r.out), golden(std::string("asha-") + view)) << view;
  }
  Result r = kirav({"study", "pair", "--view", "ashtakoot", "--card", "--order", "partner-vara", "--profile", asha_,
                    "--partner-profile", ravi_, "--at", kAt, "--json"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Json::parse(r.out), golden("asha-pair-ashtakoot"));
  r = kirav({"study", "chart", "--chart", "D9", "--card", "--profile", asha_, "--at", kAt, "--json"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Json::parse(r.out), golden("asha-chart-D9"));
  r = kirav({"study", "birth-record", "--profile", asha_, "--at", kAt, "--json"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Json::parse(r.out), golden("asha-birth-record"));
  r = kirav({"study", "--view", "all", "--card", "--profile", asha_, "--at", kAt});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("Daily Moon study"), std::string::npos);
}

// Saves a context the command has just produced, reads it back, and then tries altered, oversized,
// foreign and missing files, each of which must end with status 1.
TEST_F(CardsCommand, ReadersReadSavedContextsAndRefuseOthers) {
  Result r = kirav({"study", "--view", "dashaReference", "--card", "--profile", asha_, "--at", kAt, "--json"});
  ASSERT_EQ(r.status, 0);
  const std::string saved = file("reference.json", r.out);
  r = kirav({"cards", "read", saved, "--json"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Json::parse(r.out)["kind"], "reference");
  EXPECT_EQ(Json::parse(r.out)["groups"].size(), 9u);
  std::string text = Json::parse(std::ifstream(saved)).dump();
  const auto at = text.find("Completed.");
  ASSERT_NE(at, std::string::npos);
  // Replaces all 10 characters of the word with its full stop. The text is still valid JSON, so
  // the refusal must come from the content and not from parsing.
  text.replace(at, 10, "Complete.");
  r = kirav({"cards", "read", file("changed.json", text), "--json"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(Json::parse(r.out)["error"]["name"], "CardError");
  // 1048577 bytes, one more than 1 MiB. With --json the message is expected on standard output.
  r = kirav({"cards", "read", file("big.json", std::string((1 << 20) + 1, ' ')), "--json"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("larger than 1 MiB"), std::string::npos);
  // 71680 bytes pass the 1 MiB limit but exceed the second one of 64 KiB, or 65536 bytes. Without
  // --json the message goes to standard error.
  r = kirav({"cards", "read", file("mid.json", std::string(70 * 1024, ' '))});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("64 KiB"), std::string::npos);
  r = kirav({"cards", "read", file("other.json", "{\"cardId\":\"kp-cusps\"}")});
  EXPECT_EQ(r.status, 1);
  r = kirav({"cards", "read", (dir_ / "missing.json").string()});
  EXPECT_EQ(r.status, 1);
}

// Checks only that the status is not 0, whatever the message. D5 is refused where D9 was accepted
// above, and a pair card without --view is refused too.
TEST_F(CardsCommand, ViewsComeOnlyFromTheFixedLists) {
  EXPECT_NE(kirav({"study", "--view", "report", "--card", "--profile", asha_}).status, 0);
  EXPECT_NE(
      kirav({"study", "pair", "--view", "comparison", "--card", "--profile", asha_, "--partner-profile", ravi_}).status,
      0);
  EXPECT_NE(kirav({"study", "pair", "--card", "--profile", asha_, "--partner-profile", ravi_}).status, 0);
  EXPECT_NE(kirav({"study", "chart", "--chart", "D5", "--card", "--profile", asha_}).status, 0);
  EXPECT_NE(kirav({"cards", "read"}).status, 0);
}

}  // namespace
