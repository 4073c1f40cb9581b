// Texts from outside (an address, a search answer) in any shape: every reader answers, and
// whatever it accepts holds its invariants.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "kirav/app/panchang-screen.hpp"
#include "kirav/app/place-search.hpp"
#include "kirav/app/routes.hpp"
#include "kirav/runtime/js-string.hpp"

namespace kirav::app {
namespace {

// Bytes that favour the characters these readers care about.
std::string noise(std::mt19937& rng, std::size_t maxLength) {
  using namespace std::literals;
  // The sv suffix keeps the zero byte at the end, where a plain C string would stop. Bytes are
  // picked one at a time, so the two-byte and three-byte characters mostly arrive broken, which is
  // how malformed UTF-8 gets in.
  static constexpr std::string_view kAlphabet =
      "?&=%+-./0123456789abzAZ_lat lng tz date place\xC3\xA9\xE0\xA4\x85\xFF\x00"sv;
  std::uniform_int_distribution<std::size_t> length(0, maxLength);
  std::uniform_int_distribution<std::size_t> pick(0, kAlphabet.size() - 1);
  std::string out(length(rng), ' ');
  for (auto& c : out) c = kAlphabet[pick(rng)];
  return out;
}

TEST(OutsideInput, QueriesAndAddressesOfAnyShape) {
  // The fixed seed repeats the same texts on each run, so a failure can be reproduced.
  std::mt19937 rng(20250105);
  const std::string prefixes[] = {"", "?lat=23&lng=75&tz=Asia/Kolkata&place=", "?date=", "?tz=", "/"};
  for (int i = 0; i < 20'000; ++i) {
    // The prefixes take turns by i % 5. They lead the noise past the first checks, for example
    // into a place label after valid coordinates.
    const std::string text = prefixes[static_cast<std::size_t>(i) % 5] + noise(rng, 80);
    const PanchangQuery q = readPanchangQuery(text);
    if (q.place) {
      EXPECT_TRUE(q.valid);
      EXPECT_TRUE(isObserverLocation(*q.place)) << text;
      EXPECT_TRUE(runtime::isWellFormedUtf8(q.place->label)) << text;
      EXPECT_LE(runtime::utf16Length(q.place->label), kMaxPlaceLabelUnits);
    }
    if (q.date) {
      EXPECT_TRUE(validPanchangDate(*q.date)) << text;
    }
    // The same text serves as path and as query, so both parsers meet it.
    const RouteMatch m = resolveRoute(text, text);
    EXPECT_FALSE(m.screen.empty());
    if (m.redirect) {
      EXPECT_EQ(m.redirect->front(), '/');
    }
  }
}

TEST(OutsideInput, SearchAnswersOfAnyShape) {
  const char* answers[] = {
      "null",
      "[]",
      "{}",
      R"({"results":null})",
      R"({"results":{}})",
      R"({"results":[1,"x",null,[]]})",
      R"({"results":[{"name":1,"latitude":"1","longitude":2,"timezone":"UTC"}]})",
      R"({"results":[{"name":"A","latitude":1e400,"longitude":2,"timezone":"UTC"}]})",
      R"({"results":[{"name":"A","latitude":1,"longitude":2,"timezone":"UTC","admin1":["x"],"country":7}]})",
  };
  for (const char* text : answers) {
    // With exceptions off, a text that cannot be parsed becomes a discarded value, and
    // placeSearchResults has to accept that too.
    const auto json = runtime::Json::parse(text, nullptr, false);
    for (const auto& p : placeSearchResults(json)) EXPECT_TRUE(isObserverLocation(p)) << text;
  }
  // Six good answers: only five are kept.
  runtime::Json many = {{"results", runtime::Json::array()}};
  // Latitudes and longitudes run from 0 to 5, all in range, so the sixth place can only be dropped
  // for the count.
  for (int i = 0; i < 6; ++i)
    many["results"].push_back(
        {{"name", "P" + std::to_string(i)}, {"latitude", i}, {"longitude", i}, {"timezone", "UTC"}});
  EXPECT_EQ(placeSearchResults(many).size(), 5u);
}

}  // namespace
}  // namespace kirav::app
