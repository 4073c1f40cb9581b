// Runs `kirav report prepare`: the task table, the record on standard output and in a file,
// and the refusals of a call that cannot give a report.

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

// The tests prepare report records from one fixed birth and one fixed study date, so file names,
// instants and counts can be compared with constants. with() adds a case's options to that base
// call, and the tests then read the table, the JSON record or the file it leaves. Cases needing
// another birth or a faulty zone write out their whole call instead. The fixture gives each test
// an empty folder for its files.
const std::vector<std::string> kBirth = {"report", "prepare",      "--birth", "1990-05-01T06:30",
                                         "--tz",   "Asia/Kolkata", "--lat",   "18.52",
                                         "--lon",  "73.86",        "--at",    "2026-01-01T00:00Z"};

// Extends a copy, so kBirth stays the same for the tests that follow.
std::vector<std::string> with(std::vector<std::string> extra) {
  std::vector<std::string> args = kBirth;
  args.insert(args.end(), extra.begin(), extra.end());
  return args;
}

class ReportCommand : public cli_test::KiravCommandTest {
 protected:
  void SetUp() override {
    cli_test::KiravCommandTest::SetUp();
    dir_ = std::filesystem::temp_directory_path() /
           ("kirav-report-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    // Removes files left by an interrupted run; the test that lists this folder would otherwise
    // find them.
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::filesystem::path dir_;
};

TEST_F(ReportCommand, PrintsEveryTaskWithItsOutcome) {
  const Result r = kirav(with({"--name", "A B", "--kind", "one-page"}));
  ASSERT_EQ(r.status, 0) << r.err;
  // The suggested name is built from the person's name, the birth date and the kind, with the
  // space turned into a hyphen.
  EXPECT_NE(r.out.find("Report A-B-1990-05-01-one-page-kundali.pdf"), std::string::npos) << r.out;
  for (const char* id : {"D1", "birth-panchang", "D9", "chalit", "ashtakavarga", "dasha", "dasha-reference"})
    EXPECT_NE(r.out.find(id), std::string::npos) << id;
}

TEST_F(ReportCommand, JsonIsThePreparedRecord) {
  const Result r = kirav(with({"--name", "A B", "--gender", "female", "--place", "Pune, India", "--json"}));
  ASSERT_EQ(r.status, 0) << r.err;
  const Json record = Json::parse(r.out);
  EXPECT_EQ(record["version"], 2);
  // 06:30 in Asia/Kolkata less 5 h 30 min is 01:00 UTC, and the same offset appears next as 5 × 60
  // + 30 = 330 minutes.
  EXPECT_EQ(record["job"]["profile"]["birthDate"], "1990-05-01T01:00:00.000Z");
  EXPECT_EQ(record["job"]["profile"]["timezoneOffsetMinutes"], 330);
  EXPECT_EQ(record["job"]["asOf"], "2026-01-01T00:00:00.000Z");
  // These totals belong to the default kind, as no --kind is given; adding a chart or study to
  // that record means changing them.
  EXPECT_EQ(record["charts"].size(), 16u);
  EXPECT_EQ(record["studies"].size(), 10u);
}

TEST_F(ReportCommand, PhaladeshCarriesTheResearchOfItsChart) {
  // The research file was made for exactly the birth time and place in the call below, so changing
  // either there makes the command refuse it.
  const std::string research = std::string(KIRAV_SOURCE_ROOT) + "/cli/tests/fixtures/research-1990-05-01-delhi.json";
  const std::vector<std::string> delhi = {
      "report", "prepare", "--birth", "1990-05-01T06:30", "--tz",         "Asia/Kolkata", "--lat",
      "28.6",   "--lon",   "77.2",    "--kind",           "d1-phaladesh", "--research",   research};
  const Result r = kirav(delhi);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("research: nine grahas, 1 section"), std::string::npos) << r.out;
  // The same research does not belong to another birth.
  std::vector<std::string> other = delhi;
  // Index 3 is the value after --birth, counting from "report" at 0, so options must not be
  // inserted before it in the list above. The year alone changes, which is enough to give another
  // chart.
  other[3] = "1991-05-01T06:30";
  const Result refused = kirav(other);
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.err.find("does not belong to this birth chart"), std::string::npos) << refused.err;
}

TEST_F(ReportCommand, OutWritesTheRecordAndAFailedWriteKeepsTheOldFile) {
  const std::string out = (dir_ / "report.json").string();
  const Result r = kirav(with({"--out", out, "--json"}));
  ASSERT_EQ(r.status, 0) << r.err;
  // With --out, standard output carries a summary that lists the tasks, while the record itself
  // goes to the file.
  const Json summary = Json::parse(r.out);
  EXPECT_EQ(summary["tasks"].size(), 29u);
  EXPECT_EQ(Json::parse(cli_test::slurp(out))["version"], 2);
  // Masks out a single permission bit, so the check says nothing about the owner's or the group's
  // rights.
  EXPECT_EQ(std::filesystem::status(out).permissions() & std::filesystem::perms::others_read,
            std::filesystem::perms::none);  // birth data stays private

  // The parent folder does not exist, so the write must fail after the report has been prepared.
  const std::string missing = (dir_ / "no-such-folder" / "report.json").string();
  const Result failed = kirav(with({"--out", missing}));
  EXPECT_EQ(failed.status, 1);
  EXPECT_NE(failed.err.find("Cannot write"), std::string::npos) << failed.err;
  // The file from the first call must be the sole entry: a temporary file under another name, or a
  // newly made folder, would fail here.
  for (const auto& entry : std::filesystem::directory_iterator(dir_))
    EXPECT_EQ(entry.path().filename(), "report.json");  // no temporary file left behind
}

TEST_F(ReportCommand, RefusesWhatCannotMakeAReport) {
  const std::string big = (dir_ / "big.json").string();
  // 9 MiB of spaces, above the 8 MiB limit, so the size is refused before the content matters.
  std::ofstream(big) << std::string(9 * 1024 * 1024, ' ');
  // A folder whose name ends in .json passes a test of the ending, so its case shows that --out
  // must also not be a folder.
  std::filesystem::create_directories(dir_ / "folder.json");
  const std::string notResearch = (dir_ / "other.json").string();
  // Parses as JSON, so the refusal comes from the check of its content and not from the parser.
  std::ofstream(notResearch) << "{\"results\": []}";
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string says;
  };
  // Four outcomes are covered. Status 64 is for wrong options, 1 for input that is read and then
  // refused, such as latitude 95 or a name of 2001 characters, and 2 for a natal chart that cannot
  // be calculated. Status 0 goes with a notice: research given for a kind that does not use it is
  // ignored, even when the file is no research record.
  const std::vector<Case> cases = {
      {with({"--kind", "d1-phaladesh"}), 64, "--research FILE"},
      {with({"--kind", "poster"}), 64, "one-page"},
      {with({"--research", notResearch}), 0, "read only for --kind d1-phaladesh"},
      {with({"--kind", "d1-phaladesh", "--research", big}), 1, "larger than 8 MiB"},
      {with({"--kind", "d1-phaladesh", "--research", notResearch}), 1, "not a completed research record"},
      {with({"--kind", "d1-phaladesh", "--research", (dir_ / "absent.json").string()}), 1, "Cannot read"},
      {with({"--gender", "other"}), 64, "female or male"},
      {with({"--out", "1"}), 64, "--out must name a .json file"},
      {with({"--out", (dir_ / "folder.json").string()}), 64, "--out must name a .json file"},
      {{"report", "prepare", "--birth", "1990-05-01T06:30", "--tz", "+05:30", "--lat", "1", "--lon", "1"},
       64,
       "zone by name"},
      {{"report", "prepare", "--birth", "1990-05-01T06:30", "--tz", "Asia/Kolkata", "--lat", "1", "--lon", "1", "--at",
        "yesterday"},
       64,
       "Choose a valid study date."},
      {{"report", "prepare", "--birth", "1990-05-01T06:30", "--tz", "Asia/Kolkata", "--lat", "95", "--lon", "1"},
       1,
       "Check the birth record and report settings"},
      {with({"--name", std::string(2001, 'a')}), 1, "Check the birth record and report settings"},
      // The natal chart is the one calculation a report cannot do without.
      {{"report", "prepare", "--birth", "1890-05-01T06:30", "--tz", "Asia/Kolkata", "--lat", "1", "--lon", "1"},
       2,
       "between 1900 and 2100"},
  };
  for (const Case& c : cases) {
    const Result r = kirav(c.args);
    EXPECT_EQ(r.status, c.status) << c.says << "\n" << r.out << r.err;
    // The text is sought in both streams together, because the case that succeeds prints a notice
    // and not an error.
    EXPECT_NE((r.out + r.err).find(c.says), std::string::npos) << c.says << "\n" << r.out << r.err;
  }
}

}  // namespace
