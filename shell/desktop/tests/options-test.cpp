#include <gtest/gtest.h>

#include <vector>

#include "kirav/shell/desktop.hpp"

namespace kirav::shell {
namespace {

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

struct BadArgs {
  std::vector<std::string_view> args;
  const char* error;
};

TEST(DesktopArgs, UsageErrorsSayWhatIsWrong) {
  const std::vector<BadArgs> cases = {
      {{"--port", "80"}, "--port goes with --serve"},
      {{"--serve", "--port"}, "--port needs a value"},
      {{"--serve", "--port", "65536"}, "--port needs a number from 0 to 65535"},
      {{"--serve", "--port", "-1"}, "--port needs a number from 0 to 65535"},
      {{"--serve", "--port", "80x"}, "--port needs a number from 0 to 65535"},
      {{"--serve", "--port", ""}, "--port needs a number from 0 to 65535"},
      {{"--serve", "--self-test"}, "--serve takes only --port"},
      {{"--self-test", "--blank"}, "--self-test needs the page, not --blank"},
      {{"--lifetime", "999999"}, "--lifetime needs a number of seconds up to 86400"},
      {{"--automation", "--self-test"}, "--automation leaves the page to the driver"},
      {{"--serve", "--automation"}, "--serve takes only --port"},
      {{"--open", "https://example.com"}, "unknown option: --open"},
  };
  for (const BadArgs& c : cases) {
    std::string error;
    EXPECT_FALSE(parse(c.args, &error).has_value()) << c.error;
    EXPECT_EQ(error, c.error);
  }
}

TEST(DesktopArgs, HelpAndVersionWinOverTheRest) {
  EXPECT_EQ(parse({"--help", "--bogus"})->mode, DesktopOptions::Mode::Help);
  EXPECT_EQ(parse({"--version"})->mode, DesktopOptions::Mode::Version);
}

}  // namespace
}  // namespace kirav::shell
