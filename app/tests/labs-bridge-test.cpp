// The Labs commands through the bridge: each answers the workspace's snapshot, and history
// entries typed through the commands stay.

#include <gtest/gtest.h>

#include "bridge-test-support.hpp"

using namespace kirav;
using runtime::Json;

namespace {

// Invokes one command and gives back its result. The answer lands in `got` through the callback,
// at the latest while `drain` runs. A missing or failed answer fails the expectation, and with no
// answer the caller gets null, since an ASSERT cannot be used in a function that returns a value.
Json call(app::testing::TestBridge& b, std::string_view name, const Json& args) {
  std::optional<app::Outcome> got;
  b.bridge.invoke(name, args, [&](app::Outcome o) { got = std::move(o); });
  b.drain();
  EXPECT_TRUE(got && got->ok()) << name << (got ? got->error() : "no answer");
  return got ? got->result() : Json();
}

std::vector<std::string> texts(const Json& snapshot) {
  std::vector<std::string> out;
  for (const auto& e : snapshot["history"]) out.push_back(e["text"]);
  return out;
}

}  // namespace

TEST(LabsCommands, TypedPassagesBecomeHistoryEntries) {
  app::testing::TestBridge b;
  call(b, "labs_show", {{"active", true}});
  const std::string sloka =
      "karmaNy evAdhikAras te mA phaleSu kadAcana | mA karmaphalahetur bhUr mA te saGgo 'stv akarmaNi ||";
  call(b, "labs_edit", {{"text", sloka}});
  // Outlasts the pause that turns typed text into an entry, so the sloka is recorded before the
  // edits below replace it.
  b.core->advance(900);
  b.drain();
  call(b, "labs_tool", {{"key", "sandhi"}, {"on", true}});
  call(b, "labs_edit", {{"text", ""}});
  std::string typed;
  for (char c : std::string("rAmo rAjamaNiH")) {
    typed += c;
    call(b, "labs_edit", {{"text", typed}});
    // Fourteen edits 30 ms apart take 420 ms, and each restarts the wait, so the prefixes leave no
    // entries and only the full text does.
    b.core->advance(30);
  }
  b.core->advance(900);
  b.drain();
  EXPECT_EQ(texts(call(b, "labs_snapshot", Json::object())),
            (std::vector<std::string>{std::string(app::kLabsExample), "rAmo rAjamaNiH", sloka}));
  // Bad arguments are refused before the controller sees them.
  std::optional<app::Outcome> bad;
  b.bridge.invoke("labs_scheme", {{"scheme", "Tamil"}}, [&](app::Outcome o) { bad = std::move(o); });
  b.drain();
  ASSERT_TRUE(bad);
  EXPECT_FALSE(bad->ok());
}
