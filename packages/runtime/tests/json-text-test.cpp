// JSON text: the writer against JSON.stringify (tables, then random documents through Node),
// and bounded parsing.

#include "kirav/runtime/json-text.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdio>
#include <limits>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "node-oracle.hpp"

namespace kr = kirav::runtime;
using kr::Json;

namespace {

TEST(JsonText, WriterKeepsMemberOrderAndJavaScriptNumbers) {
  Json doc = Json::object();
  doc["zeta"] = 1;
  // A double with a whole value is written without a fraction, 1e21 is where JavaScript switches
  // to an exponent, and negative zero loses its sign.
  doc["alpha"] = 2.0;
  doc["mid"] = 0.1;
  doc["big"] = 1e21;
  doc["neg"] = -0.0;
  EXPECT_EQ(kr::writeJson(doc), R"({"zeta":1,"alpha":2,"mid":0.1,"big":1e+21,"neg":0})");
}

TEST(JsonText, WriterPutsArrayIndexKeysFirstAsJavaScriptObjectsDo) {
  Json doc = Json::object();
  doc["b"] = 1;
  // Index keys are sorted by number, not by text or insertion: 10 goes in before 2 and comes out
  // after it. The other keys follow in the order they were added.
  doc["10"] = 2;
  doc["2"] = 3;
  doc["01"] = 4;          // not canonical: an ordinary key
  doc["4294967295"] = 5;  // 2^32 - 1 is not an array index
  // 2^32 - 2 is the largest array index, so this key still moves to the front although it was
  // added last.
  doc["4294967294"] = 6;
  EXPECT_EQ(kr::writeJson(doc), R"({"2":3,"10":2,"4294967294":6,"b":1,"01":4,"4294967295":5})");
}

// JSON has no spelling for these values; JSON.stringify writes null for them as well.
TEST(JsonText, WriterTurnsNonFiniteNumbersIntoNull) {
  const Json doc = {std::nan(""), std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()};
  EXPECT_EQ(kr::writeJson(doc), "[null,null,null]");
}

TEST(JsonText, WriterPrintsHugeIntegersAsTheDoubleJavaScriptHolds) {
  EXPECT_EQ(kr::writeJson(Json(int64_t{9007199254740992})), "9007199254740992");
  // 2^53 + 1 lies halfway between two doubles and rounds to the even one, 2^53. Printing the
  // integer's own digits would give a text JavaScript could not produce.
  EXPECT_EQ(kr::writeJson(Json(int64_t{9007199254740993})), "9007199254740992");
  // 2^63 - 1 becomes the double 2^63, and the shortest digits that identify that double are
  // 9223372036854776, padded with zeros to full length.
  EXPECT_EQ(kr::writeJson(Json(std::numeric_limits<int64_t>::max())), "9223372036854776000");
  EXPECT_EQ(kr::writeJson(Json(std::numeric_limits<int64_t>::min())), "-9223372036854776000");
  EXPECT_EQ(kr::writeJson(Json(std::numeric_limits<uint64_t>::max())), "18446744073709552000");
}

TEST(JsonText, WriterEscapesLikeJsonStringify) {
  EXPECT_EQ(kr::writeJson(Json("q\"b\\s/\b\f\n\r\t\x01\x1f\x7f")), R"("q\"b\\s/\b\f\n\r\t\u0001\u001f)"
                                                                   "\x7f\"");
  EXPECT_EQ(kr::writeJson(Json("\xE0\xA4\x95 \xE2\x80\xA8 \xF0\x9F\x98\x80")),
            "\"\xE0\xA4\x95 \xE2\x80\xA8 \xF0\x9F\x98\x80\"");
  // The literal is split after \xC3 because the following b is a hex digit and would be read as
  // part of the escape. The lone lead byte becomes one U+FFFD, the encoded surrogate ED A0 80
  // three, one for each byte.
  EXPECT_EQ(kr::writeJson(Json("a\xC3"
                               "b\xED\xA0\x80")),
            "\"a\xEF\xBF\xBD"
            "b\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\"");
  Json keyed = Json::object();
  // Keys go through the same escaping and replacement as values.
  keyed["k\n\xFF"] = true;
  EXPECT_EQ(kr::writeJson(keyed), "{\"k\\n\xEF\xBF\xBD\":true}");
}

TEST(JsonText, WriterIndentsByTwoSpaces) {
  // Empty containers stay closed on one line, and only members of non-empty ones get lines of
  // their own.
  const Json doc = {{"a", Json::array()}, {"b", Json::object()}, {"c", {1, {{"d", nullptr}}}}};
  EXPECT_EQ(kr::writeJson(doc, true),
            "{\n  \"a\": [],\n  \"b\": {},\n  \"c\": [\n    1,\n    {\n      \"d\": null\n    }\n  ]\n}");
}

// Texts travel to and from Node as hex, so that newlines and tabs inside them cannot be mistaken
// for the separators between documents and fields.
std::string hexOf(const std::string& s) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  // The bytes must be unsigned: with a signed char, 0xC3 would be negative and index in front of
  // the digit table.
  for (unsigned char c : s) {
    out.push_back(digits[c >> 4]);
    out.push_back(digits[c & 15]);
  }
  return out;
}

// Joins up to five pieces. Each piece is well-formed UTF-8, so the result is too; ill-formed bytes
// have their own test further down.
std::string randomString(std::mt19937_64& rng) {
  static const std::vector<std::string> pieces = {"a",
                                                  "key",
                                                  " ",
                                                  "\"",
                                                  "\\",
                                                  "/",
                                                  "\n",
                                                  "\t",
                                                  "\x01",
                                                  "\x1f",
                                                  "\x7f",
                                                  "\xC3\xA9",
                                                  "\xE2\x80\xA8",
                                                  "\xE2\x80\xA9",
                                                  "\xF0\x9F\x98\x80",
                                                  "\xEF\xBB\xBF",
                                                  "0",
                                                  "12"};
  std::string s;
  const int n = static_cast<int>(rng() % 6);
  for (int i = 0; i < n; ++i) s += pieces[rng() % pieces.size()];
  return s;
}

// Mixes four kinds: whole numbers up to a million either way, values with up to three decimals,
// random bit patterns, and small integers scaled by powers of two from 2^-70 to 2^69.
double randomNumber(std::mt19937_64& rng) {
  switch (rng() % 4) {
    case 0:
      return static_cast<double>(static_cast<int64_t>(rng() % 2000001) - 1000000);
    case 1:
      return static_cast<double>(rng() % 100000) / 1000.0;
    case 2: {
      const double d = std::bit_cast<double>(rng());
      // A random pattern can be NaN or an infinity, which would be written as null; 0.5 takes its
      // place so that this function yields numbers.
      return std::isfinite(d) ? d : 0.5;
    }
    default:
      return std::ldexp(static_cast<double>(rng() % 1000), static_cast<int>(rng() % 140) - 70);
  }
}

Json randomDocument(std::mt19937_64& rng, int depth) {
  // Beyond depth 3 only the five leaf kinds can be drawn, which bounds the recursion.
  const auto kind = rng() % (depth > 3 ? 5 : 7);
  switch (kind) {
    case 0:
      return nullptr;
    case 1:
      return rng() % 2 == 0;
    case 2:
      return randomNumber(rng);
    case 3:
      // The random shift spreads the sizes over all bit lengths. A shift of 0 leaves the top bit
      // in play, so negative integers occur as well.
      return static_cast<int64_t>(rng() >> (rng() % 64));  // some beyond 2^53
    case 4:
      return randomString(rng);
    case 5: {
      Json a = Json::array();
      for (auto n = rng() % 5; n > 0; --n) a.push_back(randomDocument(rng, depth + 1));
      return a;
    }
    default: {
      Json o = Json::object();
      for (auto n = rng() % 5; n > 0; --n) {
        // About a third of the keys are numbers from 0 to 29, which exercises the rule that index
        // keys come first. A repeated key replaces the earlier value.
        std::string key = rng() % 3 == 0 ? std::to_string(rng() % 30) : randomString(rng);
        o[key] = randomDocument(rng, depth + 1);
      }
      return o;
    }
  }
}

TEST(JsonText, WriterAgreesWithNodesJsonStringify) {
  const auto node = kr::testing::nodeBinary();
  if (!node) GTEST_SKIP() << "node is not installed";
  std::mt19937_64 rng(99);
  std::vector<Json> docs;
  for (int i = 0; i < 3000; ++i) docs.push_back(randomDocument(rng, 0));
  // Node reads our compact text and writes it again, compact and indented; both must be ours.
  std::string input;
  // One document per line, in the order in which the answers are read back.
  for (const auto& d : docs) input += hexOf(kr::writeJson(d)) + "\n";
  std::istringstream answers(kr::testing::runNodeScript(*node, "json-oracle.js", input));
  std::size_t mismatches = 0;
  std::string line;
  for (const auto& d : docs) {
    ASSERT_TRUE(std::getline(answers, line));
    // An answer line holds the hex of Node's compact text, a tab, and the hex of its indented
    // text.
    const auto tab = line.find('\t');
    const std::string compact = hexOf(kr::writeJson(d));
    const std::string indented = hexOf(kr::writeJson(d, true));
    // The counter goes up only when a text differs, and the first five differences are printed, so
    // a broad failure stays readable while the total remains exact.
    if ((line.substr(0, tab) != compact || line.substr(tab + 1) != indented) && ++mismatches <= 5)
      ADD_FAILURE() << "document " << kr::writeJson(d) << "\nnode's hex " << line;
  }
  EXPECT_EQ(mismatches, 0u);
  std::printf("json writer vs node: %zu documents, %zu mismatches\n", docs.size(), mismatches);
}

TEST(JsonText, IllFormedUtf8IsWrittenAsNodeReadsIt) {
  const auto node = kr::testing::nodeBinary();
  if (!node) GTEST_SKIP() << "node is not installed";
  // Node gets the raw bytes inside a JSON string and reads them as UTF-8; we write the same
  // bytes from a document.
  const std::vector<std::string> texts = {
      "\x80",     "a\xC3",      "\xC0\xAF",     "\xED\xA0\x80x",       "\xF0\x9F\x98", "\xF4\x90\x80\x80",
      "\xFF\xFE", "ok\xE0\xA4", "\xE0\x9F\x80", "\xF0\x9F\x98\x80\xF0"};
  std::string input;
  // The bytes go between the quotes unescaped. That works because none of the texts contains a
  // quote, a backslash or a control character.
  for (const auto& t : texts) input += hexOf("[\"" + t + "\"]") + "\n";
  std::istringstream answers(kr::testing::runNodeScript(*node, "json-oracle.js", input));
  std::string line;
  for (const auto& t : texts) {
    ASSERT_TRUE(std::getline(answers, line));
    // Only the compact half of the answer is compared here.
    EXPECT_EQ(line.substr(0, line.find('\t')), hexOf(kr::writeJson(Json::array({t})))) << hexOf(t);
  }
}

TEST(JsonText, ParseReadsStrictJson) {
  const auto doc = kr::parseJson(R"({"b":[1,2.5,"x"],"a":null,"b2":true})");
  ASSERT_TRUE(doc.ok()) << doc.error().text();
  EXPECT_EQ(kr::writeJson(doc.value()), R"({"b":[1,2.5,"x"],"a":null,"b2":true})");
  // Refused forms include trailing commas, comments, a second value after the first, raw control
  // characters, ill-formed UTF-8, a byte order mark and a leading zero.
  for (const char* bad : {"", "{", "[1,]", "{\"a\":1,}", "// c\n1", "/* c */ 1", "NaN", "'x'", "[1] [2]", "\"\x01\"",
                          "\"\xC3\"", "\xEF\xBB\xBF{}", "{\"a\" 1}", "01"}) {
    const auto r = kr::parseJson(bad);
    EXPECT_FALSE(r.ok()) << bad;
    if (!r.ok()) {
      EXPECT_EQ(r.error().path, "");
      // rfind with position 0 can match only at the start, so a result of 0 means the message
      // begins with these words.
      EXPECT_EQ(r.error().message.rfind("invalid JSON", 0), 0u) << r.error().message;
    }
  }
}

TEST(JsonText, ParseRefusesARawNulAndAnythingAfterIt) {
  using namespace std::string_literals;
  struct Case {
    std::string text;
    const char* message;
  };
  // The s suffix keeps the NUL and what follows it in the string. Read as a C string, the first
  // case would end after "1" and the second after "{}", and both would pass as valid JSON.
  const Case cases[] = {
      {"1\0junk"s, "invalid JSON at byte 1"},
      {"{}\0"s, "invalid JSON at byte 2"},
      {"\0{}"s, "invalid JSON at byte 0"},
      {"[\"a\0b\"]"s, "invalid JSON at byte 3"},
      {"{\"a\":1} \0 {\"b\":2}"s, "invalid JSON at byte 8"},
  };
  for (const auto& c : cases) {
    const auto r = kr::parseJson(c.text);
    ASSERT_FALSE(r.ok()) << c.message;
    EXPECT_EQ(r.error().message, c.message);
  }
  EXPECT_TRUE(kr::parseJson(R"(["a\u0000b"])").ok());  // an escaped NUL is text
}

TEST(JsonText, ParseNamesTheByteOfTheFaultWithoutQuotingTheInput) {
  const auto r = kr::parseJson(R"({"secret": tru})");
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().message, "invalid JSON at byte 14");  // where "tru" met "}"
  EXPECT_EQ(r.error().text().find("secret"), std::string::npos);
}

TEST(JsonText, ParseKeepsTheLastOfDuplicateMembersInTheFirstPlace) {
  const auto r = kr::parseJson(R"({"a":1,"b":2,"a":3})");
  // The later value replaces the earlier one without moving the member, as JSON.parse does: a
  // becomes 3 and still stands before b.
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(kr::writeJson(r.value()), R"({"a":3,"b":2})");
}

TEST(JsonText, ParseRefusesTextsOverTheSizeLimit) {
  // 102 bytes with both brackets, so the limit is inclusive: 102 passes and 101 does not.
  const std::string text = "[" + std::string(100, ' ') + "]";
  EXPECT_TRUE(kr::parseJson(text, {.maxBytes = 102}).ok());
  const auto r = kr::parseJson(text, {.maxBytes = 101});
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().message, "JSON text longer than 101 bytes");
}

TEST(JsonText, ParseRefusesNestingOverTheDepthLimit) {
  // Levels are counted by open brackets, and the limit itself is allowed: three pass with maxDepth
  // 3 and four are refused.
  EXPECT_TRUE(kr::parseJson("[[[1]]]", {.maxDepth = 3}).ok());
  EXPECT_TRUE(kr::parseJson(R"(["[[[[", {"a": "]]]{{{"}])", {.maxDepth = 2}).ok());  // brackets in strings do not count
  // The escaped quote does not end the string. A scan that missed the backslash would count the
  // four brackets after it and exceed the limit of 1.
  EXPECT_TRUE(kr::parseJson(R"(["\"[[[["])", {.maxDepth = 1}).ok());
  const auto r = kr::parseJson("[[[[1]]]]", {.maxDepth = 3});
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().message, "JSON nested deeper than 3 levels");
  // A hostile document far deeper than any stack is refused before it is built.
  const std::string deep = std::string(1'000'000, '[') + std::string(1'000'000, ']');
  // The text has two million bytes, so maxBytes is raised above that; otherwise the size limit
  // could refuse it and the depth limit would go untested.
  EXPECT_FALSE(kr::parseJson(deep, {.maxBytes = 4'000'000}).ok());
}

TEST(JsonText, ResultAccessorsReportMisuse) {
  const kr::JsonResult good = Json(1);
  const kr::JsonResult bad = kr::JsonError{"a.b", "missing"};
  // Asking a result for the side it does not hold throws logic_error, so ok() has to be tested
  // first.
  EXPECT_THROW(good.error(), std::logic_error);
  EXPECT_THROW(bad.value(), std::logic_error);
  EXPECT_EQ(bad.error().text(), "a.b: missing");
  // With an empty path the separator is dropped too. The extra parentheses keep the comma inside
  // the braces from splitting the macro's arguments.
  EXPECT_EQ((kr::JsonError{"", "expected an object"}.text()), "expected an object");
}

}  // namespace
