#include "kirav/runtime/url.hpp"

#include <gtest/gtest.h>

#include <string>

namespace kr = kirav::runtime;

// The node comparison covers agreement; these pin the results that the policy relies on, so a
// machine without node still catches a regression.
TEST(UrlParser, NormalisesHostsPortsAndPaths) {
  struct Case {
    const char* input;
    const char* href;
  };
  const Case cases[] = {
      {"HTTPS://API.Example.COM:443/a/./b/../c", "https://api.example.com/a/c"},
      {"https://x.example/a/%2E%2e/b", "https://x.example/b"},
      {"https://x.example\\a\\b", "https://x.example/a/b"},
      {"https://%41.example/", "https://a.example/"},
      {"https://0x7f.1/", "https://127.0.0.1/"},
      {"https://[0:0:0:0:0:0:0:1]:8443/", "https://[::1]:8443/"},
      {"https://[::ffff:192.168.0.1]/", "https://[::ffff:c0a8:1]/"},
      {" https://x.ex\tample/p\n ", "https://x.example/p"},
      {"https://u:p%40@x.example/?q=a b#f g", "https://u:p%40@x.example/?q=a%20b#f%20g"},
      {"https://x.example/ü", "https://x.example/%C3%BC"},
      {"https://x.example//.a/..", "https://x.example//"},
  };
  for (const auto& c : cases) {
    auto url = kr::parseUrl(c.input);
    ASSERT_TRUE(url) << c.input;
    EXPECT_EQ(url->href(), c.href) << c.input;
  }
}

TEST(UrlParser, FailsWhereTheStandardFails) {
  for (const char* input : {"https://", "https://[::1", "https://a b/", "https://x.example:99999/",
                            "https://1.2.3.4.5/", "https://x.example@/", "//x.example/",
                            "https://b\xC3\xBC"
                            "cher.example/",
                            "https://x/\xFF"}) {
    EXPECT_FALSE(kr::parseUrl(input)) << input;
  }
}

TEST(UrlParser, OriginsSeparateSchemesHostsAndPorts) {
  EXPECT_EQ(kr::parseUrl("https://x.example:8443/a")->origin(), "https://x.example:8443");
  EXPECT_EQ(kr::parseUrl("http://x.example:80/a")->origin(), "http://x.example");
  EXPECT_EQ(kr::parseUrl("mailto:a@x.example")->origin(), "null");
  auto base = kr::parseUrl("https://x.example/base/");
  EXPECT_EQ(kr::parseUrl("http:evil.example", &*base)->href(), "http://evil.example/");
  EXPECT_EQ(kr::parseUrl("https:rel", &*base)->href(), "https://x.example/base/rel");
}

namespace kirav::runtime {
namespace {

TEST(UriComponent, KeepsTheUnreservedMarksAndEncodesEveryOtherByte) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"Varanasi", "Varanasi"},
      {"São Paulo", "S%C3%A3o%20Paulo"},
      {"a-_.!~*'()z", "a-_.!~*'()z"},
      {"a/b?c=d&e#f", "a%2Fb%3Fc%3Dd%26e%23f"},
      {"वाराणसी", "%E0%A4%B5%E0%A4%BE%E0%A4%B0%E0%A4%BE%E0%A4%A3%E0%A4%B8%E0%A5%80"},
      {"", ""},
  };
  for (const auto& [text, encoded] : cases) EXPECT_EQ(encodeUriComponent(text), encoded) << text;
}

}  // namespace
}  // namespace kirav::runtime
