/*
 * Checks the command table both as data and through a Bridge. Calls go in by invokeText with a
 * JSON text, and the reply callback puts each Outcome in a vector, so a test can see whether, when
 * and how often an answer came. Where timing matters, ManualThreads stands under the bridge and
 * queued core work runs at drain. Report commands instead reach handlers given to
 * setReportHandlers, which must be set before the call. FaultsKept is declared ahead of the
 * bridge, so it is in place for the faults the test then counts.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "bridge-test-support.hpp"
#include "commands/command-table.hpp"
#include "commands/event-topics.hpp"
#include "commands/schemas.hpp"
#include "kirav/app/bridge.hpp"
#include "kirav/app/errors.hpp"
#include "kirav/engine/errors.hpp"
#include "kirav/runtime/diagnostics.hpp"
#include "kirav/runtime/executor.hpp"

namespace kirav::app {
namespace {

using runtime::Json;

using testing::FaultsKept;
using Manual = testing::ManualThreads;

TEST(CommandTable, EveryRowNamesItsThreadAndHasAHandlerForItsInput) {
  struct Case {
    std::string_view name;
    CommandThread thread;
  };
  const Case cases[] = {
      {"app_info", CommandThread::Core},
      {"time_now", CommandThread::Core},
      {"route_resolve", CommandThread::Core},
      {"reader_bootstrap", CommandThread::Core},
      {"panchang_open", CommandThread::Core},
      {"panchang_search_places", CommandThread::Core},
      {"choose_report_pdf_destination", CommandThread::Shell},
      {"commit_report_pdf", CommandThread::Shell},
      {"discard_report_pdf_destination", CommandThread::Shell},
  };
  for (const auto& c : cases) {
    const CommandRow* row = findCommandRow(c.name);
    ASSERT_NE(row, nullptr) << c.name;
    EXPECT_EQ(row->thread, c.thread) << c.name;
  }
  for (const auto& row : commandRows()) {
    // Compares both ways: a JsonArguments row must have handler, and a row of another input must
    // not. With the next check, a RawBody row has raw alone.
    EXPECT_EQ(row.input == CommandInput::JsonArguments, static_cast<bool>(row.handler)) << row.name;
    EXPECT_EQ(row.input == CommandInput::RawBody, static_cast<bool>(row.raw)) << row.name;
    // Every schema of the table describes itself, so the page's types are never `unknown`.
    EXPECT_NE(row.arguments.describe().kind, runtime::schema::Description::Kind::custom) << row.name;
    EXPECT_NE(row.result.describe().kind, runtime::schema::Description::Kind::custom) << row.name;
  }
  // Exact names only: no prefix reaches a row.
  for (const char* near : {"panchang_", "panchang", "app_info ", "APP_INFO", "time_now\n"})
    EXPECT_EQ(findCommandRow(near), nullptr) << near;
}

TEST(CommandTable, CoreRowsRunOnTheCoreExecutorAndShellRowsWhereTheShellCalls) {
  Manual m;
  Bridge bridge({}, {m.core, m.calc});
  // Runs what the bridge queued while it was built, so the later drain has only the command under
  // test to account for.
  m.drain();
  std::vector<Outcome> core, shell;
  bridge.invokeText("app_info", "{}", [&](Outcome o) { core.push_back(std::move(o)); });
  ReportCommandHandlers h;
  h.discard = [](std::string, Reply reply) { reply(Outcome::success(nullptr)); };
  bridge.setReportHandlers(h);
  bridge.invokeText("discard_report_pdf_destination", R"({"ticket":"t"})",
                    [&](Outcome o) { shell.push_back(std::move(o)); });
  EXPECT_TRUE(core.empty()) << "a core row waits for the core thread";
  // The shell command was invoked second yet has answered already, with no drain in between: its
  // handler ran inside invokeText.
  ASSERT_EQ(shell.size(), 1u);
  m.drain();
  ASSERT_EQ(core.size(), 1u);
  EXPECT_TRUE(core[0].ok());
}

TEST(CommandTable, ACallWhoseTaskIsDroppedStillAnswersFailed) {
  // Outlives the block below because the reply writes to it by reference during teardown.
  std::vector<Outcome> outcomes;
  {
    Manual m;
    Bridge bridge({}, {m.core, m.calc});
    bridge.invokeText("app_info", "{}", [&](Outcome o) { outcomes.push_back(std::move(o)); });
    // The executor goes away with its queue, unrun.
  }
  ASSERT_EQ(outcomes.size(), 1u);
  EXPECT_EQ(outcomes[0].error(), "failed");
}

TEST(CommandTable, FailuresNobodyNamedAreRecordedAndAnswerFailed) {
  struct Case {
    std::function<void()> thrower;
    std::string_view code;
    std::string_view message;
  };
  const Case cases[] = {
      {[] { throw engine::PanchangError(engine::PanchangErrorCode::NoSunrise, "text the core never reads"); },
       kEngineErrorFault, "NO_SUNRISE"},
      {[] { throw engine::RangeError("index 9 out of range"); }, kRangeErrorFault, "index 9 out of range"},
      {[] { throw std::runtime_error(std::string(5000, 'x')); }, kUnexpectedErrorFault, std::string_view()},
  };
  for (const auto& c : cases) {
    FaultsKept kept;
    Bridge bridge;
    ReportCommandHandlers h;
    // Throws without using its Reply, so the exception and the dropped reply must together give
    // one answer, not two.
    h.discard = [&](std::string, Reply) { c.thrower(); };
    bridge.setReportHandlers(h);
    std::vector<Outcome> outcomes;
    bridge.invokeText("discard_report_pdf_destination", R"({"ticket":"t"})",
                      [&](Outcome o) { outcomes.push_back(std::move(o)); });
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_EQ(outcomes[0].error(), "failed");
    ASSERT_EQ(kept.faults.size(), 1u);
    EXPECT_EQ(kept.faults[0].code, c.code);
    EXPECT_EQ(kept.faults[0].where, "discard_report_pdf_destination");
    if (!c.message.empty()) {
      EXPECT_EQ(kept.faults[0].message, c.message);
    }
    EXPECT_LE(kept.faults[0].message.size(), runtime::kMaxFaultMessageUnits);
  }
}

TEST(CommandTable, AResultOutsideItsSchemaIsRecordedAsAFault) {
  FaultsKept kept;
  Bridge bridge;
  ReportCommandHandlers h;
  // A handler's success is not final: "short" has 5 characters where the result schema wants at
  // least 36, so the caller gets "failed".
  h.chooseDestination = [](std::string, Reply reply) { reply(Outcome::success("short")); };
  bridge.setReportHandlers(h);
  std::vector<Outcome> outcomes;
  bridge.invokeText("choose_report_pdf_destination", R"({"filename":"a.pdf"})",
                    [&](Outcome o) { outcomes.push_back(std::move(o)); });
  ASSERT_EQ(outcomes.size(), 1u);
  EXPECT_EQ(outcomes[0].error(), "failed");
  ASSERT_EQ(kept.faults.size(), 1u);
  EXPECT_EQ(kept.faults[0].code, kInvalidResultFault);
  EXPECT_NE(kept.faults[0].message.find("text shorter than 36"), std::string::npos) << kept.faults[0].message;
  // The recent faults come from a free function, not from this bridge, so the test searches for
  // its command's name and does not rely on a count or position.
  bool inRing = false;
  for (const auto& f : runtime::recentFaults()) inRing = inRing || f.where == "choose_report_pdf_destination";
  EXPECT_TRUE(inRing);
}

// Keeps a copy of each event in delivery order. It has no lock, so deliveries must come on the
// test's own thread.
struct Recorder : EventSink {
  std::vector<Event> events;
  void deliver(const Event& event) override { events.push_back(event); }
};

TEST(CommandTable, EventsOutsideTheirTopicsSchemaAreNotPublished) {
  FaultsKept kept;
  Manual m;
  Bridge bridge({}, {m.core, m.calc});
  auto sink = std::make_shared<Recorder>();
  bridge.events().connect(sink);
  EXPECT_TRUE(bridge.events().publish(kReaderTopic, Json{{"status", "ready"}, {"error", nullptr}}));
  // Same shape as the accepted event; the status value alone makes it invalid.
  EXPECT_FALSE(bridge.events().publish(kReaderTopic, Json{{"status", "done"}, {"error", nullptr}}));
  EXPECT_FALSE(bridge.events().publish(kPanchangTopic, Json::object()));
  EXPECT_FALSE(bridge.events().publish("chat.stream", Json::object()));
  // Nothing is drained after publishing, so the accepted event must have reached the sink before
  // publish returned.
  ASSERT_EQ(sink->events.size(), 1u);
  ASSERT_EQ(kept.faults.size(), 3u);
  for (const auto& f : kept.faults) EXPECT_EQ(f.code, kInvalidEventFault);
  // Faults keep the order of the refused calls, so index 2 belongs to "chat.stream", refused for
  // its topic and not its payload.
  EXPECT_EQ(kept.faults[2].message, "no such topic");
}

TEST(CommandTable, EngineCodesChooseTheUsersText) {
  const std::pair<engine::PanchangErrorCode, std::string_view> cases[] = {
      {engine::PanchangErrorCode::NoSunrise, "No local sunrise is available"},
      {engine::PanchangErrorCode::Circumpolar, "No local sunrise is available"},
      {engine::PanchangErrorCode::InvalidTimezone, "Enter a valid IANA timezone"},
      {engine::PanchangErrorCode::InvalidDate, "Enter a valid civil date"},
      {engine::PanchangErrorCode::SearchDiverged, "The Panchang could not be calculated"},
  };
  for (const auto& [code, start] : cases) {
    // The message is never read: the same text whatever it says.
    const engine::PanchangError e(code, "Enter a valid IANA timezone");
    // Each error carries the timezone wording as its message, so a function that used it would
    // fail the other four cases.
    EXPECT_TRUE(panchangFailureText(e).starts_with(start)) << e.codeText();
  }
  // The text "NO_SUNRISE" in a plain runtime_error earns only the general answer: the choice needs
  // a PanchangError's code, not matching words.
  EXPECT_TRUE(panchangFailureText(std::runtime_error("NO_SUNRISE")).starts_with("The Panchang could not"));
}

}  // namespace
}  // namespace kirav::app
