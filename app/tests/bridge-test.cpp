/*
 * Sends commands to a TestBridge as a page or shell would and checks the one Outcome that comes
 * back. A command name goes in with JSON text, a ready Json value or a raw body, and the answer
 * arrives through a reply callback that Capture stores. The call helper also drains the bridge, so
 * queued work has run before the answer is read. Report commands end in handlers that a test
 * installs with setReportHandlers first. In the almanac tests one bridge can live through several
 * commands, so later expectations build on the state left by earlier ones.
 */
#include "kirav/app/bridge.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bridge-test-support.hpp"
#include "commands/command-table.hpp"
#include "commands/event-topics.hpp"
#include "kirav/app/errors.hpp"
#include "kirav/engine/errors.hpp"
#include "kirav/runtime/diagnostics.hpp"
#include "kirav/runtime/json-text.hpp"

namespace kirav::app {
namespace {

using runtime::Json;

// In tests a result or event outside its schema fails the test that produced it (a release
// build answers "failed" and keeps the fault). Tests of that path swap in their own observer.
class FaultsFailTests : public ::testing::Environment {
 public:
  // GoogleTest runs this once before the first test, so the observer stands for the whole run
  // except while a test has swapped in another.
  void SetUp() override {
    runtime::setFaultObserver([](const runtime::Fault& f) {
      // A fault with any other code is ignored here, so a test may provoke one, such as a throwing
      // handler, and still pass.
      if (f.code == kInvalidResultFault || f.code == kInvalidEventFault)
        ADD_FAILURE() << f.code << " in " << f.where << ": " << f.message;
    });
  }
};
// GoogleTest takes ownership of the environment, so the bare new has no matching delete.
// Registration happens while this constant is initialised, before the tests run; its value is not
// read afterwards.
[[maybe_unused]] const auto* const kFaultsFailTests = ::testing::AddGlobalTestEnvironment(new FaultsFailTests);

using testing::FaultsKept;
using testing::TestBridge;

// 2026-03-20T12:00:00Z
constexpr std::int64_t kNoonMs = 1'774'008'000'000;

// Collects the replies of one call.
struct Capture {
  // A list rather than a single value, so that a second answer shows up as a size of 2 instead of
  // quietly replacing the first.
  std::vector<Outcome> outcomes;
  // The callback holds this, so the Capture must stay at the same address and outlive any answer
  // still to come.
  Reply reply() {
    return [this](Outcome o) { outcomes.push_back(std::move(o)); };
  }
  // Call it once the answer has arrived: EXPECT_EQ notes a wrong count and carries on, and front()
  // needs an element. The reference points into outcomes, so a later reply can invalidate it.
  const Outcome& only() const {
    EXPECT_EQ(outcomes.size(), 1u);
    return outcomes.front();
  }
};

// The Capture is local, so the answer has to arrive by the end of drain(). The Outcome is returned
// by value because only() refers into that Capture. A test whose answer is meant to stay open must
// use invokeText itself.
Outcome call(TestBridge& b, std::string_view name, std::string_view argsText) {
  Capture c;
  b.bridge.invokeText(name, argsText, c.reply());
  b.drain();
  return c.only();
}

// The whole serialised text is compared, so an added key or a new version number fails here and
// needs this string changed with it.
TEST(Bridge, AppInfoAnswersTheIdentity) {
  TestBridge bridge([] { return kNoonMs; });
  const Outcome o = call(bridge, "app_info", "{}");
  ASSERT_TRUE(o.ok()) << o.error();
  EXPECT_EQ(runtime::writeJson(o.result()), R"({"name":"kirav.sh","version":"1.6.0"})");
}

// Every screen adds its labels to the one catalogue; the page's whole set must still pass the
// command's bounds in both languages, or the page would start with no words at all.
TEST(Bridge, AppTextsHoldEveryScreensLabelsInBothLanguages) {
  // The language is spliced into the JSON text by hand, which works because neither code needs
  // escaping.
  TestBridge bridge([] { return kNoonMs; });
  for (const char* language : {"en", "hi"}) {
    const Outcome o = call(bridge, kAppTexts, std::string(R"({"language":")") + language + "\"}");
    ASSERT_TRUE(o.ok()) << language << ": " << o.error();
    // A floor rather than an exact count: new labels do not break the test, while a catalogue that
    // lost a large part of its texts does.
    EXPECT_GT(o.result().at("texts").size(), 300u) << language;
  }
}

// The argument text is empty here, not "{}", and the command must accept that as having no
// arguments.
TEST(Bridge, TimeNowUsesTheInjectedClockAndTheEngine) {
  TestBridge bridge([] { return kNoonMs; });
  const Outcome o = call(bridge, "time_now", "");
  ASSERT_TRUE(o.ok()) << o.error();
  EXPECT_EQ(o.result().at("instantMs").get<std::int64_t>(), kNoonMs);
  // Worked out: 1,774,008,000,000 ms is 20,532.5 days after the Unix epoch, whose Julian day is
  // 2440587.5, and the sum is 2461120.0. Julian days begin at noon, hence the whole number.
  EXPECT_DOUBLE_EQ(o.result().at("julianDayUT").get<double>(), 2461120.0);
  // TT - UTC in 2026 is 32.184 s + 37 leap seconds.
  EXPECT_NEAR(o.result().at("deltaTSeconds").get<double>(), 69.184, 1e-9);
}

// Covers the refusals made before a command runs: an unknown name, an argument text that is not
// one JSON object, and keys or values outside the command's schema.
TEST(Bridge, RejectsWhatTheTableDoesNotHold) {
  struct Case {
    const char* name;
    const char* args;
    const char* error;
  };
  // Names must match exactly, so a change of case or a trailing space makes a command unknown. The
  // name is judged before the arguments: an unknown name with a valid "{}" still answers
  // unknown_command.
  const Case cases[] = {
      {"no_such_command", "{}", "unknown_command"},
      {"", "{}", "unknown_command"},
      {"APP_INFO", "{}", "unknown_command"},
      {"app_info ", "{}", "unknown_command"},
      // A raw-body command cannot be reached with JSON arguments.
      {"commit_report_pdf", "{}", "invalid_arguments"},
      {"app_info", R"({"extra":1})", "invalid_arguments"},
      {"app_info", "[]", "invalid_arguments"},
      {"app_info", "42", "invalid_arguments"},
      {"app_info", "{", "invalid_arguments"},
      {"app_info", "{} trailing", "invalid_arguments"},
      {"time_now", R"({"at":0})", "invalid_arguments"},
      {"discard_report_pdf_destination", "{}", "invalid_arguments"},
      // Views, charts and orders come only from their fixed lists.
      {"jyotish_set_study_view", R"({"subject":"personal","view":"nope"})", "invalid_arguments"},
      {"jyotish_set_study_view", R"({"subject":"personal","view":"comparison"})", "invalid_arguments"},
      {"jyotish_set_study_view", R"({"subject":"partner","view":"kp"})", "invalid_arguments"},
      {"jyotish_select_chart", R"({"subject":"personal","chartId":"D99"})", "invalid_arguments"},
      {"jyotish_set_order", R"({"order":"both"})", "invalid_arguments"},
      {"jyotish_set_chalit_comparison", R"({"open":"yes"})", "invalid_arguments"},
      {"discard_report_pdf_destination", R"({"ticket":5})", "invalid_arguments"},
      {"discard_report_pdf_destination", R"({"ticket":"a","other":"b"})", "invalid_arguments"},
      // The file name has its own failure text: a name beyond any bound is not a valid name.
      {"choose_report_pdf_destination", "{}", "invalid_pdf"},
      {"choose_report_pdf_destination", R"({"filename":""})", "invalid_pdf"},
      {"choose_report_pdf_destination", R"({"filename":null})", "invalid_pdf"},
  };
  // No report handlers are installed, yet the report commands below answer with their argument
  // errors and not with "failed". That pins the order: arguments are checked before a missing
  // handler matters.
  TestBridge bridge([] { return kNoonMs; });
  for (const auto& c : cases) {
    const Outcome o = call(bridge, c.name, c.args);
    EXPECT_FALSE(o.ok()) << c.name << " " << c.args;
    EXPECT_EQ(o.error(), c.error) << c.name << " " << c.args;
  }
}

// Each limit must end in an ordinary error answer, whatever the size or shape of the text.
TEST(Bridge, BoundsArgumentTextSizeAndDepth) {
  TestBridge bridge;
  // Well-formed JSON that is too long: the ticket alone fills kMaxArgumentsBytes, and the 13
  // characters around it push the text over the limit.
  std::string big = R"({"ticket":")" + std::string(kMaxArgumentsBytes, 'a') + "\"}";
  EXPECT_EQ(call(bridge, "discard_report_pdf_destination", big).error(), "invalid_arguments");
  // 100,000 opening brackets would drive a parser that recurses per level very deep, so nesting
  // has to be cut off before it can exhaust the stack.
  std::string deep(100000, '[');
  EXPECT_EQ(call(bridge, "app_info", deep).error(), "invalid_arguments");
  // The parser would stop at a raw NUL and take the junk after it for the end of the text.
  EXPECT_EQ(call(bridge, "app_info", std::string("{}\0junk", 7)).error(), "invalid_arguments");
  // Texts are bounded in UTF-16 units: 4000 are allowed, 4001 are not (each "ॐ" is one unit,
  // three bytes).
  ReportCommandHandlers handlers;
  // Filenames that got past the checks, used at the end to show that the refused one did not reach
  // the handler.
  std::vector<std::string> seen;
  handlers.chooseDestination = [&](std::string filename, Reply reply) {
    seen.push_back(filename);
    reply(Outcome::success(nullptr));
  };
  // Needed before the calls below: without a handler even a valid filename answers "failed", and
  // the 4000-unit case could not succeed.
  bridge.bridge.setReportHandlers(handlers);
  std::string om;
  // 4000 units make 12,000 bytes of UTF-8, so a limit that counted bytes by mistake would refuse
  // this name.
  for (int i = 0; i < 4000; ++i) om += "ॐ";
  EXPECT_TRUE(call(bridge, "choose_report_pdf_destination", R"({"filename":")" + om + "\"}").ok());
  // The added "x" is unit 4001, and the error is the filename's own invalid_pdf, not
  // invalid_arguments.
  EXPECT_EQ(call(bridge, "choose_report_pdf_destination", R"({"filename":")" + om + "x\"}").error(), "invalid_pdf");
  EXPECT_EQ(seen.size(), 1u);
}

TEST(Bridge, RejectsIllFormedUtf8InTexts) {
  TestBridge bridge;
  ReportCommandHandlers handlers;
  bool called = false;
  handlers.discard = [&](std::string, Reply reply) {
    called = true;
    reply(Outcome::success(nullptr));
  };
  bridge.bridge.setReportHandlers(handlers);
  // The arguments are built as a Json value and passed to invoke, which skips the parsing of text.
  // The check under test is therefore the one on the string value itself.
  Json args = Json::object();
  // 0xC3 opens a two-byte sequence, but 0x28 is a plain "(" and not a continuation byte, so the
  // pair is ill-formed. The explicit length keeps both bytes as they are.
  args["ticket"] = std::string("\xC3\x28", 2);
  Capture c;
  bridge.bridge.invoke("discard_report_pdf_destination", args, c.reply());
  EXPECT_EQ(c.only().error(), "invalid_arguments");
  EXPECT_FALSE(called);
}

// The arguments here are valid, so "failed" can only stand for the absent handler. The raw command
// carries an empty body, which is not itself a reason for refusal.
TEST(Bridge, ReportCommandsFailUntilTheShellSuppliesHandlers) {
  TestBridge bridge;
  EXPECT_EQ(call(bridge, "choose_report_pdf_destination", R"({"filename":"a.pdf"})").error(), "failed");
  EXPECT_EQ(call(bridge, "discard_report_pdf_destination", R"({"ticket":"t"})").error(), "failed");
  Capture c;
  bridge.bridge.invokeRaw("commit_report_pdf", "t", {}, c.reply());
  EXPECT_EQ(c.only().error(), "failed");
}

// A fake save service: records what reached it and answers as told.
struct FakeSave {
  std::vector<std::string> chosen;
  // The ticket and the size of each body. The ticket stays optional so that a commit without one
  // can be told from a commit with an empty one.
  std::vector<std::pair<std::optional<std::string>, std::size_t>> commits;
  std::vector<std::string> discarded;
  // Holds the latest chooseDestination reply and is unset until that handler has run. The test
  // calls it to play the part of the dialog closing.
  Reply parked;  // a deferred answer, as a dialog gives
  Outcome chooseAnswer = Outcome::success("0f8fad5b-d9cb-469f-a165-70867728950e");

  // The lambdas hold this, so the FakeSave must stay in place while the bridge may still call
  // them. Choosing a destination leaves the answer open in parked, while commit and discard answer
  // null at once.
  ReportCommandHandlers handlers() {
    ReportCommandHandlers h;
    h.chooseDestination = [this](std::string filename, Reply reply) {
      chosen.push_back(filename);
      parked = reply;
    };
    h.commit = [this](std::optional<std::string> ticket, std::vector<std::uint8_t> bytes, Reply reply) {
      commits.emplace_back(ticket, bytes.size());
      reply(Outcome::success(nullptr));
    };
    h.discard = [this](std::string ticket, Reply reply) {
      discarded.push_back(ticket);
      reply(Outcome::success(nullptr));
    };
    return h;
  }
};

TEST(Bridge, ReportCommandsReachTheShellsHandlers) {
  TestBridge bridge;
  FakeSave save;
  bridge.bridge.setReportHandlers(save.handlers());

  Capture chosen;
  // Uses invokeText directly because call() expects an answer by the time it returns, and this one
  // stays open until parked is called.
  bridge.bridge.invokeText("choose_report_pdf_destination", R"({"filename":"Asha-1990-04-12-kundali.pdf"})",
                           chosen.reply());
  ASSERT_EQ(save.chosen, std::vector<std::string>{"Asha-1990-04-12-kundali.pdf"});
  EXPECT_TRUE(chosen.outcomes.empty()) << "the answer waits for the dialog";
  save.parked(Outcome::success("0f8fad5b-d9cb-469f-a165-70867728950e"));
  save.parked(Outcome::failure("busy"));  // a second answer is dropped
  // only() also checks the count, so after two calls of parked it proves that the second one was
  // dropped.
  ASSERT_TRUE(chosen.only().ok());
  EXPECT_EQ(chosen.only().result(), "0f8fad5b-d9cb-469f-a165-70867728950e");

  const std::vector<std::uint8_t> pdf{'%', 'P', 'D', 'F', '-'};
  Capture committed;
  bridge.bridge.invokeRaw("commit_report_pdf", "0f8fad5b-d9cb-469f-a165-70867728950e", pdf, committed.reply());
  EXPECT_TRUE(committed.only().ok());
  Capture noTicket;
  // A missing ticket is passed on as nullopt rather than refused by the bridge, which leaves the
  // decision to the handler.
  bridge.bridge.invokeRaw("commit_report_pdf", std::nullopt, pdf, noTicket.reply());
  ASSERT_EQ(save.commits.size(), 2u);
  EXPECT_EQ(save.commits[0].first, "0f8fad5b-d9cb-469f-a165-70867728950e");
  EXPECT_EQ(save.commits[0].second, 5u);
  EXPECT_FALSE(save.commits[1].first.has_value());

  // The ticket given to discard may be any text within bounds; the identifier form is demanded of
  // the result of choosing a destination, not here.
  EXPECT_TRUE(call(bridge, "discard_report_pdf_destination", R"({"ticket":"anything"})").ok());
  EXPECT_EQ(save.discarded, std::vector<std::string>{"anything"});
}

TEST(Bridge, RawBodyCommandsAreBoundedBeforeTheShellSeesThem) {
  TestBridge bridge;
  FakeSave save;
  bridge.bridge.setReportHandlers(save.handlers());
  Capture longTicket;
  // One byte over the header limit. The answer is "cancelled", unlike the invalid_pdf that an
  // oversized body gets below.
  bridge.bridge.invokeRaw("commit_report_pdf", std::string(kMaxHeaderValueBytes + 1, 'a'), {}, longTicket.reply());
  EXPECT_EQ(longTicket.only().error(), "cancelled");
  // Again one byte over the limit, so an off-by-one in the comparison would let it through.
  std::vector<std::uint8_t> huge(kMaxRawBodyBytes + 1, ' ');
  Capture tooBig;
  bridge.bridge.invokeRaw("commit_report_pdf", "t", huge, tooBig.reply());
  EXPECT_EQ(tooBig.only().error(), "invalid_pdf");
  // Empty after both refusals, so neither the long ticket nor the large body reached the handler.
  EXPECT_TRUE(save.commits.empty());
  Capture wrongKind;
  // The mirror of sending JSON to commit_report_pdf: a command that takes JSON arguments is
  // refused when it is called with a raw body.
  bridge.bridge.invokeRaw("app_info", std::nullopt, {}, wrongKind.reply());
  EXPECT_EQ(wrongKind.only().error(), "invalid_arguments");
  Capture unknown;
  bridge.bridge.invokeRaw("nope", std::nullopt, {}, unknown.reply());
  EXPECT_EQ(unknown.only().error(), "unknown_command");
}

TEST(Bridge, AResultOutsideItsSchemaBecomesFailed) {
  struct Case {
    Outcome answer;
    bool ok;
    const char* error;
  };
  // A success must carry an identifier or null. "short", the number 7 and an empty object are
  // turned into "failed", while a failure such as "busy" keeps its own code.
  const Case cases[] = {
      {Outcome::success("0f8fad5b-d9cb-469f-a165-70867728950e"), true, ""},
      {Outcome::success(nullptr), true, ""},  // the user cancelled the dialog
      {Outcome::success("short"), false, "failed"},
      {Outcome::success(7), false, "failed"},
      {Outcome::success(Json::object()), false, "failed"},
      {Outcome::failure("busy"), false, "busy"},
  };
  for (const auto& c : cases) {
    // Declared before the bridge and inside the loop, so it is in place for the whole life of each
    // case's bridge and is destroyed after it.
    FaultsKept kept;  // the release path: the caller sees "failed"
    TestBridge bridge;
    ReportCommandHandlers h;
    h.chooseDestination = [&](std::string, Reply reply) { reply(c.answer); };
    bridge.bridge.setReportHandlers(h);
    const Outcome o = call(bridge, "choose_report_pdf_destination", R"({"filename":"a.pdf"})");
    EXPECT_EQ(o.ok(), c.ok) << runtime::writeJson(c.answer.result());
    // The error text is compared for failures only; a success has none to compare.
    if (!c.ok) {
      EXPECT_EQ(o.error(), c.error);
    }
  }
}

TEST(Bridge, AHandlerThatThrowsAnswersFailedOnce) {
  TestBridge bridge;
  ReportCommandHandlers h;
  // Throws without using its reply, so the bridge itself has to supply the answer, or the caller
  // would wait for ever.
  h.discard = [](std::string, Reply) { throw std::runtime_error("disk on fire"); };
  // Answers first and throws afterwards. The answer already given must stand, and only() below
  // shows that the exception does not add a second one.
  h.commit = [](std::optional<std::string>, std::vector<std::uint8_t>, Reply reply) {
    reply(Outcome::success(nullptr));
    throw std::runtime_error("after answering");
  };
  bridge.bridge.setReportHandlers(h);
  EXPECT_EQ(call(bridge, "discard_report_pdf_destination", R"({"ticket":"t"})").error(), "failed");
  Capture c;
  bridge.bridge.invokeRaw("commit_report_pdf", "t", {}, c.reply());
  EXPECT_TRUE(c.only().ok());
}

TEST(Bridge, TheTableListsEveryCommandOnce) {
  std::vector<std::string> names;
  for (const auto& c : Bridge::commands()) names.emplace_back(c.name);
  // is_sorted accepts equal neighbours, so it does not rule out duplicates by itself. It does
  // place equal names side by side, which is what lets adjacent_find on the next line catch them.
  EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
  EXPECT_EQ(std::adjacent_find(names.begin(), names.end()), names.end());
  // Each file of rows registers itself; a row the linker dropped would be missing here.
  for (const char* expected : {"app_info",
                               "choose_report_pdf_destination",
                               "commit_report_pdf",
                               "discard_report_pdf_destination",
                               "panchang_locate",
                               "panchang_manual_place",
                               "panchang_open",
                               "panchang_refresh",
                               "panchang_resolve_hindu",
                               "panchang_search_places",
                               "panchang_set_calendar",
                               "panchang_set_date",
                               "panchang_set_language",
                               "panchang_set_place",
                               "panchang_set_settings",
                               "panchang_step_date",
                               "panchang_today",
                               "reader_bootstrap",
                               "reader_bootstrap_retry",
                               "route_resolve",
                               "time_now"})
    EXPECT_NE(std::find(names.begin(), names.end(), expected), names.end()) << expected;
  // ASSERT rather than EXPECT, because the next line dereferences the pointer.
  ASSERT_NE(Bridge::findCommand("commit_report_pdf"), nullptr);
  EXPECT_EQ(Bridge::findCommand("commit_report_pdf")->input, CommandInput::RawBody);
  // "app" is the start of app_info and app_texts, so this shows that a lookup needs the full name
  // and not a prefix.
  EXPECT_EQ(Bridge::findCommand("app"), nullptr);
}

}  // namespace
}  // namespace kirav::app

namespace kirav::app {
namespace {

Outcome callAlmanac(TestBridge& bridge, std::string_view name, std::string_view args) {
  return call(bridge, name, args);
}

TEST(BridgeAlmanac, ArgumentsOutsideTheirSchemaAreRefused) {
  TestBridge bridge([] { return std::int64_t{1'736'107'200'000}; });
  // The rules broken here include unknown or missing keys, wrong types, values outside fixed lists
  // and numbers out of range. For example, latitude 91 lies beyond the pole, and masaIndex counts
  // from 0, so 12 is one past the last of twelve months.
  const std::pair<const char*, const char*> refused[] = {
      {"panchang_open", R"({"search":1})"},
      {"panchang_open", R"({"query":""})"},
      {"panchang_step_date", R"({"days":1000})"},
      {"panchang_step_date", R"({"days":1.5})"},
      {"panchang_set_calendar", R"({"mode":"julian"})"},
      {"panchang_set_settings", R"({"ayanamsa":"fagan"})"},
      {"panchang_set_language", R"({"language":"fr"})"},
      {"panchang_set_place", R"({"place":{"label":"X","detail":"","latitude":91,"longitude":0,"timezone":"UTC"}})"},
      {"panchang_set_place",
       R"({"place":{"label":"X","detail":"","latitude":1,"longitude":0,"timezone":"UTC","extra":1}})"},
      {"route_resolve", R"({"search":""})"},
      {"panchang_resolve_hindu", R"({"vikramSamvat":2081,"masaIndex":12,"paksha":"shukla","pakshaTithi":1})"},
      {"panchang_today", R"({"date":"2025-01-01"})"},
      {"panchang_month_open", R"({"year":2101,"month":1})"},
      {"panchang_month_open", R"({"year":2025,"month":13})"},
      {"panchang_month_open", R"({"year":2025,"month":1,"kind":"week"})"},
      {"panchang_month_step", R"({"months":1.5})"},
      {"panchang_month_step", R"({"months":99999})"},
      {"panchang_set_region", R"({"region":7})"},
  };
  // 201 characters must be refused. The text is kept outside the table because the table holds
  // plain pointers, while this string is built at run time and has to own its memory.
  const std::string longText = R"({"text":")" + std::string(201, 'a') + R"("})";
  for (const auto& [name, args] : refused) {
    const Outcome o = callAlmanac(bridge, name, args);
    EXPECT_FALSE(o.ok()) << name << " " << args;
    EXPECT_EQ(o.error(), "invalid_arguments") << name << " " << args;
  }
  EXPECT_EQ(callAlmanac(bridge, "panchang_search_places", longText).error(), "invalid_arguments");
}

// The steps share one bridge and depend on their order: the day is opened on the 5th, so a step of
// -1 gives the 4th.
TEST(BridgeAlmanac, CommandsAnswerTheControllersSnapshot) {
  TestBridge bridge([] { return std::int64_t{1'736'107'200'000}; });
  Outcome o = callAlmanac(bridge, "panchang_open", R"({"search":"?date=2025-01-05"})");
  ASSERT_TRUE(o.ok()) << o.error();
  EXPECT_EQ(o.result()["date"], "2025-01-05");
  EXPECT_EQ(o.result()["cards"].size(), 8u);
  EXPECT_LT(runtime::writeJson(o.result()).size(), 256u * 1024) << "a snapshot stays well inside the page's bound";
  o = callAlmanac(bridge, "panchang_step_date", R"({"days":-1})");
  EXPECT_EQ(o.result()["date"], "2025-01-04");
  o = callAlmanac(bridge, "panchang_set_place",
                  R"({"place":{"label":"Pune","detail":"Maharashtra, India","latitude":18.52,"longitude":73.86,)"
                  R"("timezone":"Asia/Kolkata"}})");
  // The display name is the label and the detail joined by a comma, not a text that the caller
  // sent.
  EXPECT_EQ(o.result()["placeName"], "Pune, Maharashtra, India");
  // No place-search host is configured: the offline gazetteer answers the command.
  o = callAlmanac(bridge, "panchang_search_places", R"({"text":"Pune"})");
  ASSERT_TRUE(o.ok());
  ASSERT_FALSE(o.result()["results"].empty()) << o.result().dump();
  // The coordinates are the gazetteer's 18.51957 and 73.85535, not the 18.52 and 73.86 stored
  // above, so this cannot be the saved place handed back.
  EXPECT_EQ(o.result()["results"][0],
            runtime::Json::parse(R"({"label":"Pune","detail":"Maharashtra, India","latitude":18.51957,)"
                                 R"("longitude":73.85535,"timezone":"Asia/Kolkata"})"));
  o = callAlmanac(bridge, "route_resolve", R"({"path":"/blog","search":""})");
  EXPECT_EQ(o.result()["route"]["redirect"], "/?view=blog");
  EXPECT_EQ(o.result()["account"]["isLoggedIn"], false);
  EXPECT_EQ(o.result()["tabs"].size(), 6u);
}

TEST(BridgeAlmanac, ReadingAccessWithoutAServiceIsUnavailable) {
  TestBridge bridge;
  // This call starts the attempt. Its answer is captured first, and the drain inside call() then
  // lets the attempt end, so the same command below finds the final status.
  Outcome o = callAlmanac(bridge, "reader_bootstrap", "{}");
  ASSERT_TRUE(o.ok()) << o.error();
  EXPECT_EQ(o.result()["status"], "loading") << "the first answer comes before the attempt has ended";
  o = callAlmanac(bridge, "reader_bootstrap", "{}");
  EXPECT_EQ(o.result()["status"], "unavailable");
  EXPECT_EQ(o.result()["error"], std::string(kReaderUnreachable));
}

}  // namespace
}  // namespace kirav::app
