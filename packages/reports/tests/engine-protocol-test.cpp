// The message rules on their own: the compact chunk reader agrees with the full reader, the
// writer refuses what the reader would refuse, the request reader's refusals, and the codes'
// messages.

#include "kirav/reports/engine-protocol.hpp"

#include <gtest/gtest.h>

#include <string>

namespace kirav::reports {
namespace {

// Each text is read twice: as it stands, in the form the compact reader handles, and with a space
// added, which sends it to the full reader. The test asks only that both agree, not which answer
// is right, so a rule changed in one reader must be changed in the other too.
TEST(EngineProtocol, CompactChunksReadAsTheFullReaderReadsThem) {
  // The longest text a chunk may carry: 24576 bytes, at four characters for three bytes, give
  // 32768.
  const std::string b64(32768, 'A');
  const std::string texts[] = {
      R"({"version":1,"generation":1,"id":"report-1","type":"chunk","index":0,"base64":"QUJD"})",
      R"({"version":1,"generation":9007199254740991,"id":"report-1","type":"chunk","index":682,"base64":"QQ=="})",
      R"({"version":1,"generation":9007199254740992,"id":"report-1","type":"chunk","index":0,"base64":"QUJD"})",
      R"({"version":1,"generation":0,"id":"report-1","type":"chunk","index":0,"base64":"QUJD"})",
      R"({"version":1,"generation":01,"id":"report-1","type":"chunk","index":0,"base64":"QUJD"})",
      R"({"version":1,"generation":1,"id":"report-1","type":"chunk","index":683,"base64":"QUJD"})",
      R"({"version":1,"generation":1,"id":"report-1","type":"chunk","index":0,"base64":"QUJ"})",
      R"({"version":1,"generation":1,"id":"report-1","type":"chunk","index":0,"base64":"Q=J="})",
      R"({"version":1,"generation":1,"id":"report-1","type":"chunk","index":0,"base64":"Q==="})",
      R"({"version":1,"generation":1,"id":"rep\u006frt","type":"chunk","index":0,"base64":"QUJD"})",
      R"({"version":1,"generation":1,"id":"report_1","type":"chunk","index":0,"base64":"QUJD"})",
      R"({"version":1,"generation":1,"id":"report-1","type":"chunk","index":0,"base64":"QUJD","x":1})",
      R"({"version":1,"generation":1,"id":"report-1","type":"chunk","index":0,"base64":")" + b64 + R"("})",
      R"({"version":1,"generation":1,"id":"report-1","type":"chunk","index":0,"base64":")" + b64 + R"(AAAA"})",
  };
  for (const auto& text : texts) {
    const auto compact = readEngineResult(text);
    const auto full = readEngineResult(text + " ");  // trailing white space takes the full reader
    // The printed text is cut to 120 characters because two of the inputs are over 32000 long.
    EXPECT_EQ(compact.ok(), full.ok()) << text.substr(0, 120);
    // The fields are compared only when both readers accepted, as a refused read has no result to
    // look into.
    if (compact.ok() && full.ok()) {
      EXPECT_EQ(compact.result->generation, full.result->generation);
      EXPECT_EQ(compact.result->id, full.result->id);
      EXPECT_EQ(std::get<ChunkResult>(compact.result->body).index, std::get<ChunkResult>(full.result->body).index);
      EXPECT_EQ(std::get<ChunkResult>(compact.result->body).base64, std::get<ChunkResult>(full.result->body).base64);
    }
  }
}

// The writer throws on a message the other side would turn down, so a mistake shows up in the
// process that made it and not as a broken exchange.
TEST(EngineProtocol, WriterRefusesWhatTheHostWouldRefuse) {
  EXPECT_THROW(writeEngineResult({1, "report-1", ProgressResult{"drawing", {}, {}}}), std::invalid_argument);
  // 151 is refused although no total is given, so the count has a limit of its own besides the
  // comparison with the total.
  EXPECT_THROW(writeEngineResult({1, "report-1", ProgressResult{"layout_failed", 151, {}}}), std::invalid_argument);
  EXPECT_THROW(writeEngineResult({0, {}, ReadyResult{}}), std::invalid_argument);
  EXPECT_THROW(writeEngineResult({1, "report 1", ErrorResult{"cancelled"}}), std::invalid_argument);
  // 32772 is the longest allowed text plus one group of four, so its length is still valid base64
  // and only the size can be the reason.
  EXPECT_THROW(writeEngineResult({1, "report-1", ChunkResult{0, std::string(32772, 'A')}}), std::invalid_argument);
  // The accepted case compares the whole text, which pins the order of the keys as well as their
  // values.
  EXPECT_EQ(
      writeEngineResult({4, "report-4", ProgressResult{"layout_failed", 2, 9}}),
      R"({"version":1,"generation":4,"id":"report-4","type":"progress","stage":"layout_failed","completed":2,"total":9})");
}

TEST(EngineProtocol, RequestReaderRefusals) {
  struct Case {
    std::string text;
    // The error text starts with the part that was refused. Checking this start makes sure a row
    // fails for its own reason and not for another mistake in the same text.
    const char* errorStart;
  };
  // Among the less visible reasons are "sanskrit":1, a number where true or false is needed, a
  // guidebook request whose job is "one-page", and a file name with a space in it.
  const Case cases[] = {
      {R"({"version":1,"generation":1,"id":"r","type":"paint"})", "type"},
      {R"({"version":1,"generation":1,"id":"r","type":"cancel","extra":true})", "extra: unknown key"},
      {R"({"version":1,"generation":1.5,"id":"r","type":"cancel"})", "generation"},
      {R"({"version":1,"generation":1,"id":"","type":"cancel"})", "id"},
      {R"({"version":1,"generation":1,"id":"r","type":"prepare-report","content":{"version":2},"display":{"sanskrit":1,"devanagari":false}})",
       "display"},
      {R"({"version":1,"generation":1,"id":"r","type":"prepare-report","content":{"version":1},"display":{"sanskrit":true,"devanagari":false}})",
       "content"},
      {R"({"version":1,"generation":1,"id":"r","type":"render","report":{"version":3}})", "report."},
      {R"({"version":1,"generation":1,"id":"r","type":"prepare-guidebook","content":{"version":2,"job":{"kind":"one-page"},"filename":"a.pdf"},"display":{"sanskrit":true,"devanagari":false}})",
       "content"},
      {R"({"version":1,"generation":1,"id":"r","type":"prepare-report","content":{"version":2,"job":{"kind":"one-page"},"filename":"a b.pdf"},"display":{"sanskrit":true,"devanagari":false}})",
       "content"},
  };
  for (const auto& c : cases) {
    const auto read = readEngineRequest(c.text);
    EXPECT_FALSE(read.ok()) << c.text;
    EXPECT_TRUE(read.error.starts_with(c.errorStart)) << c.text << ": " << read.error;
  }
  // Passed as the second argument, this decides about the content in place of the usual check: no
  // value refuses it, a string accepts it and becomes the file name.
  const auto facts = [](const runtime::Json&, bool guidebook) -> std::optional<std::string> {
    if (!guidebook) return std::nullopt;  // a test that accepts only guidebook jobs
    return "asha-guidebook.pdf";
  };
  const std::string prepare =
      R"({"version":1,"generation":3,"id":"report-3","type":"prepare-guidebook","content":{"kind":"guidebook"},"display":{"sanskrit":true,"devanagari":true}})";
  const auto read = readEngineRequest(prepare, facts);
  ASSERT_TRUE(read.ok()) << read.error;
  // The content in the message has no file name, so this one can only have come from the function
  // above.
  EXPECT_EQ(read.filename, "asha-guidebook.pdf");
  // The flag follows from the type "prepare-guidebook"; the same body type also serves
  // "prepare-report".
  EXPECT_TRUE(std::get<PrepareRequest>(read.request->body).guidebook);
}

TEST(EngineProtocol, EveryCodeHasItsMessage) {
  // Pins the number of codes, so adding or removing one fails here until the test is looked at
  // again.
  EXPECT_EQ(kReportEngineFailureCodes.size(), 8u);
  EXPECT_EQ(reportEngineFailureMessage("worker_timeout"),
            "PDF generation took too long. Retry generation to resume saved progress.");
  EXPECT_EQ(reportEngineFailureMessage("invalid_report"),
            "The saved report could not be read. Reload the page and retry generation.");
  EXPECT_EQ(reportEngineFailureMessage("cancelled"), "PDF generation cancelled.");
  // An unknown code gets the message of "worker_failed", so there is a text to show for it as
  // well.
  EXPECT_EQ(reportEngineFailureMessage("anything"), reportEngineFailureMessage("worker_failed"));
}

}  // namespace
}  // namespace kirav::reports
