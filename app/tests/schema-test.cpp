/*
 * Pins down, with tables of input and expected result, how UTF-8 text is measured in UTF-16 units
 * and which JSON values a schema accepts. Schemas are built by small functions such as text and
 * integer, and check gives an empty result when the value fits.
 */
#include "../src/schema.hpp"

#include <gtest/gtest.h>

namespace kirav::app::schema {
namespace {

TEST(Utf16Length, CountsUnitsAndRefusesIllFormedUtf8) {
  struct Case {
    std::string text;
    // Empty when the text is refused, which differs from the 0 of an empty text.
    std::optional<std::size_t> units;
  };
  const Case cases[] = {
      {"", 0},
      {"abc", 3},
      {"ॐ", 1},                            // three bytes, one unit
      {"\xF0\x9F\x95\x89", 2},             // U+1F549, a surrogate pair
      {"\xC3", std::nullopt},              // truncated
      {"\xE0\xA4", std::nullopt},          // truncated
      {"\xC0\xAF", std::nullopt},          // overlong "/"
      {"\xE0\x80\xAF", std::nullopt},      // overlong "/"
      {"\xED\xA0\x80", std::nullopt},      // a surrogate
      {"\xF4\x90\x80\x80", std::nullopt},  // past U+10FFFF
      {"\x80", std::nullopt},
      {"a\xFF", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(utf16Length(c.text), c.units) << c.text;
}

TEST(Schema, ObjectsAreStrict) {
  // The false makes age optional, so a name alone passes while {} fails; the limits 1 and 3 refuse
  // both "" and "abcd".
  const Schema s = object({{"name", text(1, 3)}, {"age", integer(0, 150), false}});
  struct Case {
    const char* json;
    bool ok;
  };
  // 40.0 counts as an integer because its value is whole, while 40.5 does not.
  const Case cases[] = {
      {R"({"name":"abc"})", true},
      {R"({"name":"abc","age":40})", true},
      {R"({"name":"abc","age":40.0})", true},
      {R"({"name":"abcd"})", false},
      {R"({"name":""})", false},
      {R"({})", false},
      {R"({"name":"a","age":40.5})", false},
      {R"({"name":"a","age":-1})", false},
      {R"({"name":"a","age":"40"})", false},
      {R"({"name":"a","extra":true})", false},
      {R"(["name"])", false},
      {R"(null)", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(check(s, runtime::Json::parse(c.json)).empty(), c.ok) << c.json;
  }
}

TEST(Schema, TextOrNullAndNull) {
  // Equal limits ask for exactly two units, so "a" fails, yet null still passes.
  EXPECT_TRUE(check(textOrNull(2, 2), nullptr).empty());
  EXPECT_TRUE(check(textOrNull(2, 2), "ab").empty());
  EXPECT_FALSE(check(textOrNull(2, 2), "a").empty());
  EXPECT_TRUE(check(null(), nullptr).empty());
  EXPECT_FALSE(check(null(), false).empty());
}

}  // namespace
}  // namespace kirav::app::schema
