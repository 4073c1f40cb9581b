/*
 * Sends report commands to a test bridge by name, with their arguments as JSON text, and checks
 * what comes back. Each test builds its own TestBridge and goes through call(), which delivers one
 * command, drains the bridge and expects exactly one answer. Refused arguments come back as a
 * failed Outcome, while a command that lacks a birth record or a report still succeeds and gives
 * the reason inside its result.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bridge-test-support.hpp"
#include "kirav/app/bridge.hpp"
#include "kirav/runtime/json-text.hpp"

namespace kirav::app {
namespace {

using runtime::Json;
using testing::TestBridge;

Outcome call(TestBridge& b, std::string_view name, std::string_view argsText) {
  // Answers go into a vector rather than a single slot, so that a doubled reply is caught as well
  // as a missing one.
  std::vector<Outcome> outcomes;
  b.bridge.invokeText(name, argsText, [&](Outcome o) { outcomes.push_back(std::move(o)); });
  b.drain();
  EXPECT_EQ(outcomes.size(), 1u) << name;
  // EXPECT_EQ does not stop the test, so the empty case needs its own value before front() is
  // used.
  return outcomes.empty() ? Outcome::failure("none") : outcomes.front();
}

TEST(ReportCommands, ArgumentsAreStrict) {
  struct Case {
    std::string name, args;
  };
  // The cases cover unknown values, a missing kind, extra keys, wrong letter case and an array in
  // place of an object.
  const std::vector<Case> cases = {
      {"report_select", R"({"kind":"bogus"})"},
      {"report_select", R"({})"},
      {"report_generate", R"({"kind":"guidebook","profile":{}})"},
      {"report_generate", R"({"kind":"GUIDEBOOK"})"},
      {"report_open", R"({"language":"fr"})"},
      {"report_output", R"({"action":"email"})"},
      {"report_output", R"({"action":"save","path":"/etc/passwd"})"},
      {"report_cancel", R"({"now":true})"},
      {"report_page_hidden", R"([])"},
  };
  TestBridge bridge;
  for (const auto& c : cases) {
    const Outcome o = call(bridge, c.name, c.args);
    EXPECT_FALSE(o.ok()) << c.name << " " << c.args;
    EXPECT_EQ(o.error(), "invalid_arguments") << c.name << " " << c.args;
  }
}

TEST(ReportCommands, EachActionAnswersTheSnapshot) {
  TestBridge bridge;
  const Outcome opened = call(bridge, "report_open", R"({"language":"hi"})");
  ASSERT_TRUE(opened.ok()) << opened.error();
  EXPECT_EQ(opened.result()["kind"], "guidebook");
  EXPECT_EQ(opened.result()["options"][1]["title"], "कुंडली मार्गदर्शिका");
  // Nothing is running here, so these commands have nothing to stop, yet each must still answer
  // with an idle snapshot.
  for (const char* name :
       {"report_cancel", "report_clear", "report_clear_generation", "report_page_hidden", "report_detach"}) {
    const Outcome o = call(bridge, name, "{}");
    ASSERT_TRUE(o.ok()) << name << " " << o.error();
    EXPECT_EQ(o.result()["phase"], "idle") << name;
  }
  const Outcome selected = call(bridge, "report_select", R"({"kind":"one-page"})");
  EXPECT_EQ(selected.result()["kind"], "one-page");
}

TEST(ReportCommands, GenerateWithoutABirthRecordSaysWhereToAddOne) {
  TestBridge bridge;
  const Outcome o = call(bridge, "report_generate", R"({"kind":"one-page"})");
  ASSERT_TRUE(o.ok()) << o.error();
  EXPECT_EQ(o.result()["phase"], "idle");
  EXPECT_EQ(o.result()["errorId"], "report.no-profile");
}

TEST(ReportCommands, OutputWithoutAReportIsUnavailable) {
  TestBridge bridge;
  const Outcome o = call(bridge, "report_output", R"({"action":"save"})");
  ASSERT_TRUE(o.ok()) << o.error();
  EXPECT_EQ(o.result()["ok"], false);
  EXPECT_EQ(o.result()["code"], "unavailable");
  EXPECT_TRUE(o.result()["download"].is_null());
  EXPECT_EQ(o.result()["snapshot"]["phase"], "idle");
}

}  // namespace
}  // namespace kirav::app
