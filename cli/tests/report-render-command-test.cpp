// Runs `kirav report render`: the refusals of --out and of bad records, and that a failed
// render or write leaves the file already at --out as it was.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

#include "run-kirav.hpp"

namespace {

using cli_test::kirav;
using Json = nlohmann::ordered_json;

// The tests render a small hand-made record, so they need no birth or calculation, and each bad
// record is this valid one with a single fault added. A call reads the record from --from, checks
// it, draws it and then writes --out, and the tests stop it at different points along that path.
// Files already at --out hold known bytes, which shows whether they were kept or replaced. The
// same text operation serves as header, footer and body, so a test that changes the body leaves
// the other two valid.
Json validReport() {
  const Json text = {{"kind", "text"},    {"x", 0},          {"y", 0},     {"width", 100},
                     {"height", 12},      {"text", "Lagna"}, {"size", 10}, {"font", "regular"},
                     {"color", {0, 0, 0}}};
  return Json{{"version", 3},
              {"filename", "ravi-guidebook.pdf"},
              {"header", {{"height", 30}, {"operations", {text}}}},
              {"footer", {{"height", 18}, {"operations", {text}}}},
              {"width", 523.28},
              {"height", 100},
              {"operations", {text}},
              {"breaks", Json::array()},
              {"keep", Json::array()},
              {"anchors", Json::object()},
              {"artworkVersion", "temples-f9928ee5a0667a6a"}};
}

class ReportRenderCommand : public cli_test::KiravCommandTest {
 protected:
  void SetUp() override {
    cli_test::KiravCommandTest::SetUp();
    dir_ = std::filesystem::temp_directory_path() /
           ("kirav-report-render-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  // Writes in binary mode so the bytes on disk are exactly those given, and the unnamed stream
  // closes before the path is returned, so a command can read the file at once.
  std::string file(const std::string& name, const std::string& content) {
    std::ofstream(dir_ / name, std::ios::binary) << content;
    return (dir_ / name).string();
  }
  std::filesystem::path dir_;
};

TEST_F(ReportRenderCommand, RefusesOutputsThatAreNoPdfFile) {
  // The record is valid, so a refusal can come from --out alone.
  const std::string from = file("report.json", validReport().dump());
  struct Case {
    std::string out;
    std::string says;
  };
  // The cases are an existing folder, a name with no ending, and a name where .PDF is not the last
  // ending, which is the one that counts.
  const Case cases[] = {{dir_.string(), "names a folder"},
                        {(dir_ / "report").string(), "ending in \".pdf\""},
                        {(dir_ / "report.PDF.txt").string(), "ending in \".pdf\""}};
  for (const auto& c : cases) {
    const auto r = kirav({"report", "render", "--from", from, "--out", c.out});
    EXPECT_EQ(r.status, 64) << c.out;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
  }
}

TEST_F(ReportRenderCommand, BadRecordsPrintTheirFaultAndKeepTheOldFile) {
  // Every case below writes to this same file, so reading it once after the loop shows that none
  // of them touched it.
  const std::string out = file("kept.pdf", "old bytes");
  Json noOps = validReport();
  noOps["operations"] = Json::array();
  Json foreignLink = validReport();
  // The valid record has one operation, so the added link is operations[1], the position that the
  // message must name. Its address is the fault; the other members are ordinary.
  foreignLink["operations"].push_back(
      {{"kind", "link"}, {"x", 0}, {"y", 0}, {"width", 1}, {"height", 1}, {"href", "https://elsewhere.example/"}});
  struct Case {
    std::string from;
    std::string says;
  };
  // Four different faults share the code invalid_report, even a file that cannot be read, so the
  // message is what tells them apart.
  const Case cases[] = {
      {file("none.json", "{"), "invalid JSON"},
      {file("ops.json", noOps.dump()), "operations: empty list"},
      {file("link.json", foreignLink.dump()), "operations[1].href"},
      {(dir_ / "missing.json").string(), "Cannot read"},
  };
  for (const auto& c : cases) {
    const auto r = kirav({"report", "render", "--from", c.from, "--out", out, "--json"});
    EXPECT_EQ(r.status, 1) << c.from;
    const Json answer = Json::parse(r.out);
    EXPECT_EQ(answer["error"]["code"], "invalid_report") << c.from;
    EXPECT_NE(answer["error"]["message"].get<std::string>().find(c.says), std::string::npos) << r.out;
  }
  std::ifstream in(out, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "old bytes");
}

TEST_F(ReportRenderCommand, RendersThroughTheEngineAndReplacesTheFile) {
  const std::string from = file("report.json", validReport().dump());
  // The output exists beforehand, so success here also proves that an old file is replaced and not
  // added to.
  const std::string out = file("report.pdf", "old bytes");
  const auto r = kirav({"report", "render", "--from", from, "--out", out, "--json"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  const Json answer = Json::parse(r.out);
  std::ifstream in(out, std::ios::binary);
  const std::string written(std::istreambuf_iterator<char>(in), {});
  EXPECT_EQ(answer["filename"], "ravi-guidebook.pdf");
  EXPECT_EQ(answer["pages"], 1);
  // Compared with the bytes read back from disk, so the answer must describe the file as written.
  EXPECT_EQ(answer["bytes"], written.size());
  // Searching backwards from position 0 can match at the very start or nowhere, which makes this a
  // test of the prefix.
  EXPECT_EQ(written.rfind("%PDF-", 0), 0u);
  // A SHA-256 digest is 32 bytes, or 64 hexadecimal digits.
  EXPECT_EQ(answer["sha256"].get<std::string>().size(), 64u);
  // The same record gives the same bytes.
  const auto again = kirav({"report", "render", "--from", from, "--out", (dir_ / "again.pdf").string(), "--json"});
  // The second run writes to another name, so equal digests show that the path has no effect on
  // the content. A creation time or random identifier in the PDF would break this.
  ASSERT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(Json::parse(again.out)["sha256"], answer["sha256"]);
}

// Text no packaged face draws is kept with the missing-glyph box; the engine's diagnostic line
// goes to our standard error, which here is a file the engine may not grow: it must not die of it.
TEST_F(ReportRenderCommand, TextWithoutAFaceStillRenders) {
  Json report = validReport();
  // Just the body text changes; header and footer keep their Latin text.
  report["operations"][0]["text"] = "தமிழ் நாடு";
  const std::string from = file("tamil.json", report.dump());
  const auto r = kirav({"report", "render", "--from", from, "--out", (dir_ / "tamil.pdf").string(), "--json"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(Json::parse(r.out)["pages"], 1);
}

TEST_F(ReportRenderCommand, AFailedWriteSaysSoAndLeavesNothing) {
  const std::string from = file("report.json", validReport().dump());
  // The system lets nobody create files in /proc, not even root, so the write fails whoever runs
  // the test. The record is valid, which takes the call past the checks that would give
  // invalid_report.
  const auto r = kirav({"report", "render", "--from", from, "--out", "/proc/kirav-report.pdf", "--json"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(Json::parse(r.out)["error"]["code"], "write_failed");
  EXPECT_FALSE(std::filesystem::exists("/proc/kirav-report.pdf"));
}

}  // namespace
