// Runs `kirav report layout`: each kind's laid-out record written to a file, the summary, and the
// refusals of a call that cannot give one.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "run-kirav.hpp"

namespace {

using cli_test::kirav;
using cli_test::Result;
using Json = nlohmann::ordered_json;

// Lays out reports of three kinds from one birth and compares the summary on standard output with
// the record in the file. delhi() supplies the shared call, whose birth has to match the research
// fixture used for the d1-phaladesh kind. What a call prints depends on two options: --out with
// --json gives a summary, --json alone gives the record, and neither gives a readable table.
// Refused calls must leave no file at the shared output path.
class ReportLayoutCommand : public cli_test::KiravCommandTest {
 protected:
  void SetUp() override {
    cli_test::KiravCommandTest::SetUp();
    dir_ = std::filesystem::temp_directory_path() /
           ("kirav-report-layout-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    // An interrupted run can leave files under the same folder name, and the check that no output
    // exists would then fail for no reason.
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  // Returns a new list each time with the case's options at the end. The birth time and place are
  // those of the research fixture, so changing them here breaks the d1-phaladesh case.
  std::vector<std::string> delhi(std::vector<std::string> extra) const {
    std::vector<std::string> args = {"report", "layout",       "--birth", "1990-05-01T06:30",
                                     "--tz",   "Asia/Kolkata", "--lat",   "28.6",
                                     "--lon",  "77.2",         "--at",    "2026-01-01T00:00Z"};
    args.insert(args.end(), extra.begin(), extra.end());
    return args;
  }
  std::filesystem::path dir_;
};

TEST_F(ReportLayoutCommand, EachKindWritesItsLaidOutRecord) {
  const std::string research = std::string(KIRAV_SOURCE_ROOT) + "/cli/tests/fixtures/research-1990-05-01-delhi.json";
  struct Case {
    std::string kind;
    std::vector<std::string> extra;
    bool onePage;
  };
  // The last field says whether the kind fits on a single page, which decides the checks on layout
  // and pages below. The extra options also take the naming choices through the command: sanskrit
  // for one kind, Devanagari for another.
  for (const Case& c : {Case{"one-page", {}, true}, Case{"guidebook", {"--names", "sanskrit"}, false},
                        Case{"d1-phaladesh", {"--research", research, "--devanagari"}, false}}) {
    const std::string out = (dir_ / (c.kind + ".json")).string();
    std::vector<std::string> extra = {"--kind", c.kind, "--name", "Asha Rao", "--out", out, "--json"};
    extra.insert(extra.end(), c.extra.begin(), c.extra.end());
    const Result r = kirav(delhi(extra));
    ASSERT_EQ(r.status, 0) << c.kind << r.err;
    const Json summary = Json::parse(r.out);
    const Json record = Json::parse(cli_test::slurp(out));
    // A laid-out record has version 3, the number that the record for `kirav report render` also
    // carries; the record from `report prepare` has 2.
    EXPECT_EQ(record["version"], 3);
    // The layout member is present for the one-page kind and absent for the other two, so both
    // sides of the comparison matter.
    EXPECT_EQ(record.contains("layout"), c.onePage) << c.kind;
    EXPECT_EQ(summary["filename"], record["filename"]);
    // The summary gives a count where the record holds the list itself.
    EXPECT_EQ(summary["operations"], record["operations"].size());
    // The page count is fixed just for the one-page kind; for the others it depends on how much
    // they contain.
    if (c.onePage) {
      EXPECT_EQ(summary["pages"], 1);
    }
    // This anchor must exist for d1-phaladesh and must be missing from the other two kinds.
    EXPECT_EQ(record["anchors"].contains("d1-positions"), c.kind == "d1-phaladesh") << c.kind;
  }
}

TEST_F(ReportLayoutCommand, JsonWithoutOutPrintsTheRecord) {
  const Result r = kirav(delhi({"--kind", "one-page", "--json"}));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Json::parse(r.out)["layout"], "one-page");
  // The same call without --json prints text for a reader in place of the record.
  const Result table = kirav(delhi({"--kind", "one-page"}));
  EXPECT_NE(table.out.find("on 1 page"), std::string::npos) << table.out;
}

TEST_F(ReportLayoutCommand, RefusesWhatCannotBeLaidOut) {
  struct Case {
    std::vector<std::string> extra;
    int status;
    std::string says;
  };
  // Three of the four cases aim at this one path, so a single check after the loop covers them.
  const std::string out = (dir_ / "r.json").string();
  // The first three are wrong options and end with 64. The long name is a valid option whose value
  // is refused when the record is checked, so it ends with 1.
  const std::vector<Case> cases = {
      {{"--out", (dir_ / "r.pdf").string()}, 64, "--out must name a .json file"},
      {{"--out", out, "--names", "latin"}, 64, "english or sanskrit"},
      {{"--out", out, "--kind", "d1-phaladesh"}, 64, "--research FILE"},
      {{"--out", out, "--name", std::string(2001, 'a')}, 1, "Check the birth record and report settings"},
  };
  for (const Case& c : cases) {
    const Result r = kirav(delhi(c.extra));
    EXPECT_EQ(r.status, c.status) << c.says << "\n" << r.out << r.err;
    EXPECT_NE((r.out + r.err).find(c.says), std::string::npos) << c.says << "\n" << r.out << r.err;
  }
  EXPECT_FALSE(std::filesystem::exists(out));
}

}  // namespace
