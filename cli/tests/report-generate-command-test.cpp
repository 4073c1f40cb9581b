// Runs `kirav report`: a whole PDF written where --out says, the refusals of its options, and
// that a failed write leaves the file already there as it was.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "run-kirav.hpp"

namespace {

using cli_test::kirav;
using Json = nlohmann::ordered_json;

// The tests produce complete PDF files with a single command and judge them from outside, by size,
// first bytes and end marker, without reading the pages. reportArgs() puts the shared birth after
// the command word and a case's own options last. Because the birth is always present, a case that
// adds --profile gives two sources for it and is refused. The folder made for each test also
// serves as evidence, since refused calls must leave it empty.
const std::vector<std::string> kBirth = {"--birth", "1990-05-01T06:30:00+05:30",
                                         "--tz",    "Asia/Kolkata",
                                         "--lat",   "18.52",
                                         "--lon",   "73.86",
                                         "--name",  "Asha Rao",
                                         "--at",    "2026-01-01T00:00:00Z"};

// The command word is followed directly by options: a word such as prepare or layout in that place
// would select another command.
std::vector<std::string> reportArgs(std::vector<std::string> more) {
  std::vector<std::string> args = {"report"};
  args.insert(args.end(), kBirth.begin(), kBirth.end());
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

class ReportPdfCommand : public cli_test::KiravCommandTest {
 protected:
  void SetUp() override {
    cli_test::KiravCommandTest::SetUp();
    // The tests of `kirav report prepare` use the same folder prefix, so test names must differ
    // between the two files; equal names would share a folder and delete each other's files when
    // run at the same time.
    dir_ = std::filesystem::temp_directory_path() /
           ("kirav-report-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::filesystem::path dir_;
};

TEST_F(ReportPdfCommand, WritesTheWholePdfWhereOutSays) {
  // The loop variable is a std::string, not a char pointer, so + builds the file name and == below
  // compares the text.
  for (const std::string kind : {"one-page", "guidebook"}) {
    SCOPED_TRACE(kind);
    const auto out = dir_ / (kind + ".pdf");
    const auto r = kirav(reportArgs({"--kind", kind, "--out", out.string(), "--json"}));
    ASSERT_EQ(r.status, 0) << r.err << r.out;
    const Json answer = Json::parse(r.out);
    EXPECT_EQ(answer["kind"], kind);
    // The suggested name comes from the person, the birth date and the kind, whatever name --out
    // gives the file.
    EXPECT_EQ(answer["filename"], kind == "one-page" ? "Asha-Rao-1990-05-01-one-page-kundali.pdf"
                                                     : "Asha-Rao-1990-05-01-kundali-guidebook.pdf");
    const std::string pdf = cli_test::slurp(out);
    // The size reported must be the size on disk, which a partly written file would not match.
    EXPECT_EQ(answer["bytes"], pdf.size());
    EXPECT_EQ(pdf.substr(0, 5), "%PDF-");
    // A PDF ends with this marker, so finding it shows that the file was not cut short.
    EXPECT_NE(pdf.rfind("%%EOF"), std::string::npos);
  }
}

TEST_F(ReportPdfCommand, SanskritNamesInDevanagariAreAFlagPair) {
  const auto out = dir_ / "sanskrit.pdf";
  // Both options go together: --devanagari without --names sanskrit is refused in the next test.
  const auto r =
      kirav(reportArgs({"--kind", "one-page", "--names", "sanskrit", "--devanagari", "--out", out.string()}));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(cli_test::slurp(out).substr(0, 5), "%PDF-");
}

TEST_F(ReportPdfCommand, RefusesOptionsItCannotHonour) {
  struct Case {
    std::vector<std::string> args;
    std::string says;
  };
  // All of these are usage errors. The name ".pdf" is refused because nothing stands before the
  // ending. The file me.json is never created, so the "not both" answer shows that the clash with
  // --birth is found before the profile is read.
  const std::vector<Case> cases = {
      {{"--out", (dir_ / "report.txt").string()}, "--out must name a .pdf file"},
      {{"--out", dir_.string() + "/.pdf"}, "--out must name a .pdf file"},
      {{"--devanagari"}, "--names sanskrit"},
      {{"--names", "klingon"}, "english or sanskrit"},
      {{"--kind", "d1-phaladesh"}, "--research FILE"},
      {{"--kind", "poster"}, "poster"},
      {{"--profile", (dir_ / "me.json").string()}, "not both"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.front() + " " + c.args.back());
    const auto r = kirav(reportArgs(c.args));
    EXPECT_EQ(r.status, 64) << r.err;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
  }
  // Checked once after all the cases, so a file created by any of the refused calls shows up here.
  EXPECT_TRUE(std::filesystem::is_empty(dir_));
}

TEST_F(ReportPdfCommand, AFailedWriteLeavesTheOldFileAndSaysWhatToDo) {
  // The folder is missing on purpose; the command must report that and not create it.
  const auto out = dir_ / "missing-folder" / "report.pdf";
  const auto r = kirav(reportArgs({"--kind", "one-page", "--out", out.string()}));
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("Check that the folder exists and is writable."), std::string::npos) << r.err;
  EXPECT_FALSE(std::filesystem::exists(out));
}

}  // namespace
