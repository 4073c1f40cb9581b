/*
 * Tests parseDesktopArgs and the usage text. The cases go through a helper that also checks, on
 * every call, that a result and an error message exclude each other. Accepted combinations come
 * first, then a table of refusals with their exact messages. The help test works both ways: what a
 * user may give must be listed, and the diagnostic options must parse but stay out of the text.
 */
#include <gtest/gtest.h>

#include <vector>

#include "kirav/shell/desktop.hpp"

namespace kirav::shell {
namespace {

// Exactly one outcome is allowed: options with an empty error, or no options with a message. Tests
// that expect a refusal pass errorOut to read that message.
std::optional<DesktopOptions> parse(std::vector<std::string_view> args, std::string* errorOut = nullptr) {
  std::string error;
  auto out = parseDesktopArgs(args, error);
  if (errorOut) *errorOut = error;
  EXPECT_EQ(out.has_value(), error.empty());
  return out;
}

TEST(DesktopArgs, NoOptionOpensTheWindow) {
  auto o = parse({});
  ASSERT_TRUE(o);
  EXPECT_EQ(o->mode, DesktopOptions::Mode::Window);
  EXPECT_FALSE(o->selfTest || o->blank || o->measure);
}

TEST(DesktopArgs, ServeTakesAPort) {
  auto o = parse({"--serve", "--port", "8123"});
  ASSERT_TRUE(o);
  EXPECT_EQ(o->mode, DesktopOptions::Mode::Serve);
  EXPECT_EQ(o->port, 8123);
  // The port comes before --serve here, which passes because the check on the pair waits for the
  // end of the scan. Zero is the lowest port accepted.
  o = parse({"--port", "0", "--serve"});
  ASSERT_TRUE(o);
  EXPECT_EQ(o->port, 0);
}

TEST(DesktopArgs, DiagnosticFlags) {
  auto o = parse({"--self-test", "--measure", "--lifetime", "20"});
  ASSERT_TRUE(o);
  EXPECT_TRUE(o->selfTest);
  EXPECT_TRUE(o->measure);
  EXPECT_EQ(o->lifetimeSeconds, 20u);
  o = parse({"--blank", "--measure"});
  ASSERT_TRUE(o);
  EXPECT_TRUE(o->blank);
  o = parse({"--automation"});
  ASSERT_TRUE(o);
  EXPECT_TRUE(o->automation);
}

// The error is compared as a whole, so a change of wording in the parser needs the same change
// here.
struct BadArgs {
  std::vector<std::string_view> args;
  const char* error;
};

TEST(DesktopArgs, UsageErrorsSayWhatIsWrong) {
  // The port rows take one way to fail each: 65536 is one above the limit, "-1" has a sign, "80x"
  // leaves a rest and "" has no digits. In the last row the scan stops at --open, so its value is
  // never looked at.
  const std::vector<BadArgs> cases = {
      {{"--port", "80"}, "--port goes with --serve"},
      {{"--serve", "--port"}, "--port needs a value"},
      {{"--serve", "--port", "65536"}, "--port needs a number from 0 to 65535"},
      {{"--serve", "--port", "-1"}, "--port needs a number from 0 to 65535"},
      {{"--serve", "--port", "80x"}, "--port needs a number from 0 to 65535"},
      {{"--serve", "--port", ""}, "--port needs a number from 0 to 65535"},
      {{"--serve", "--self-test"}, "--serve takes only --port and --lifetime"},
      {{"--self-test", "--blank"}, "--self-test needs the page, not --blank"},
      {{"--lifetime", "999999"}, "--lifetime needs a number of seconds up to 86400"},
      {{"--automation", "--self-test"}, "--automation leaves the page to the driver"},
      {{"--serve", "--automation"}, "--serve takes only --port and --lifetime"},
      {{"--open", "https://example.com"}, "unknown option: --open"},
  };
  for (const BadArgs& c : cases) {
    std::string error;
    EXPECT_FALSE(parse(c.args, &error).has_value()) << c.error;
    EXPECT_EQ(error, c.error);
  }
}

TEST(DesktopArgs, ServeQuitsAfterItsLifetime) {
  auto o = parse({"--serve", "--lifetime", "240"});
  ASSERT_TRUE(o);
  EXPECT_EQ(o->mode, DesktopOptions::Mode::Serve);
  EXPECT_EQ(o->lifetimeSeconds, 240u);
}

// Every option a user may give and every setting the program reads has its line in the help;
// the diagnostics and test hooks have none.
TEST(DesktopArgs, HelpNamesEveryOptionAndSetting) {
  const std::string_view usage = kDesktopUsage;
  // The spaces around the name make it match a whole term: "HOME" is not found inside
  // "XDG_DATA_HOME", where an underscore stands before it.
  auto listed = [&](std::string_view name) { return usage.find("  " + std::string(name) + " ") != usage.npos; };
  const std::vector<std::vector<std::string_view>> options = {
      {"--serve"}, {"--port", "0"}, {"--lifetime", "1"}, {"--help"}, {"--version"},
  };
  for (const auto& args : options) {
    EXPECT_TRUE(listed(args[0])) << args[0];
    std::vector<std::string_view> given = args;
    // The parser refuses --port without --serve.
    if (args[0] == "--port") given.insert(given.begin(), "--serve");
    EXPECT_TRUE(parse(given)) << args[0];
  }
  for (std::string_view setting : {"KIRAV_PLACE_SEARCH_URL", "XDG_DATA_HOME", "HOME"}) {
    EXPECT_TRUE(listed(setting)) << setting;
  }
  for (std::string_view hidden : {"--self-test", "--self-test-save", "--blank", "--measure", "--automation"}) {
    // Parsing each one first shows that the option still exists, so its absence from the help
    // means something.
    EXPECT_TRUE(parse({hidden})) << hidden;
    EXPECT_EQ(usage.find(hidden), usage.npos) << hidden;
  }
  // One line per entry, each short enough for an 80-column terminal.
  std::size_t start = 0;
  while (start < usage.size()) {
    const std::size_t end = usage.find('\n', start);
    // Stops the test here, because npos + 1 wraps to 0 and the loop would start over without end.
    ASSERT_NE(end, usage.npos) << "the text ends with a new line";
    EXPECT_LE(end - start, 80u) << usage.substr(start, end - start);
    start = end + 1;
  }
}

TEST(DesktopArgs, HelpAndVersionWinOverTheRest) {
  // The scan returns at --help and never reaches the unknown option; in the other order it would
  // fail.
  EXPECT_EQ(parse({"--help", "--bogus"})->mode, DesktopOptions::Mode::Help);
  EXPECT_EQ(parse({"--version"})->mode, DesktopOptions::Mode::Version);
}

}  // namespace
}  // namespace kirav::shell
