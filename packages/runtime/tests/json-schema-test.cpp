// Strict JSON schemas: each building block's accepted and refused values, the error paths,
// normalisation, and a sweep of random values that must never make a check throw.

#include "kirav/runtime/json-schema.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <stdexcept>
#include <string>

namespace kr = kirav::runtime;
using kr::Json;
using namespace kirav::runtime::schema;

namespace {

// Folds a check's outcome into one string, so a single EXPECT_EQ covers both cases: the word
// "accepted" for a pass, otherwise the error's path and message as text() joins them.
std::string errorOf(const Schema& s, const Json& v) {
  const auto r = s.check(v);
  return r.ok() ? "accepted" : r.error().text();
}

// Hands back the normalised copy, not the input. A refusal becomes a runtime_error carrying the
// error text, so the calling test fails with the reason instead of comparing a wrong value.
Json accepted(const Schema& s, const Json& v) {
  auto r = s.check(v);
  if (!r.ok()) throw std::runtime_error(r.error().text());
  return std::move(r).value();
}

// The static local is built on the first call and then shared by reference, which also spares the
// 20000 checks of the random sweep a rebuild. The order of the members here is the order the
// normalised output is expected in.
const Schema& profileSchema() {
  static const Schema s = object({
      required("version", literal(1)),
      required("profile", object({
                              required("name", text({.min = 1, .max = 80, .trim = true})),
                              required("latitude", number({.min = -90, .max = 90})),
                              optional("elevation", number()),
                              optional("tags", list(text({.max = 12}), {.max = 3})),
                              withDefault("gender", oneOf({"male", "female", "other"}), "other"),
                          })),
  });
  return s;
}

TEST(JsonSchema, AcceptsAValidRecordAndNormalisesIt) {
  // Both levels list their members out of the schema's order (profile before version, latitude
  // before name), so a check that kept the input's order would fail the comparison below.
  const Json in = Json::parse(R"({"profile":{"latitude":12,"name":"  Asha  ","tags":["a"]},"version":1})");
  const Json out = accepted(profileSchema(), in);
  // Members in the schema's order, text trimmed, default filled in, absent optional left out.
  EXPECT_EQ(kr::writeJson(out),
            R"({"version":1,"profile":{"name":"Asha","latitude":12,"tags":["a"],"gender":"other"}})");
}

TEST(JsonSchema, ErrorsNameThePathOfTheFault) {
  const auto& s = profileSchema();
  // A valid record: each case below changes one member of it, so the reported fault can only come
  // from that change.
  auto base = Json::parse(R"({"version":1,"profile":{"name":"Asha","latitude":12}})");
  // Works on a copy of base, so cases do not affect one another. Writing through a JSON pointer
  // also creates a member that is not there yet, which is how the unknown keys get in.
  auto with = [&](const char* pointer, Json v) {
    Json doc = base;
    doc[Json::json_pointer(pointer)] = std::move(v);
    return errorOf(s, doc);
  };
  EXPECT_EQ(with("/profile/name", std::string(81, 'x')), "profile.name: text longer than 80 characters");
  // Three spaces meet the minimum of 1 before trimming but not after it; the message says blank,
  // whereas a text of no characters is reported as empty.
  EXPECT_EQ(with("/profile/name", "   "), "profile.name: text is blank");
  EXPECT_EQ(with("/profile/name", 5), "profile.name: expected a text");
  EXPECT_EQ(with("/profile/latitude", 90.5), "profile.latitude: number above 90");
  EXPECT_EQ(with("/profile/latitude", "12"), "profile.latitude: expected a number");
  // List positions count from 0: "a" is item 0 and passes, and the 13 characters of item 1 break
  // the limit of 12.
  EXPECT_EQ(with("/profile/tags", Json::array({"a", std::string(13, 'b')})),
            "profile.tags[1]: text longer than 12 characters");
  EXPECT_EQ(with("/profile/tags", Json::array({"a", "b", "c", "d"})), "profile.tags: list longer than 3 items");
  EXPECT_EQ(with("/profile/gender", "x"), R"(profile.gender: expected one of "male", "female", "other")");
  EXPECT_EQ(with("/profile/extra", 1), "profile.extra: unknown key");
  // A key that would be unclear after a dot is put in brackets, quoted and escaped, so the space
  // and the newline stay readable in the path.
  EXPECT_EQ(with("/profile/we ird\n", 1), R"(profile["we ird\n"]: unknown key)");
  EXPECT_EQ(with("/version", 2), "version: expected 1");
  // A boolean is not converted: true does not pass for the number 1.
  EXPECT_EQ(with("/version", true), "version: expected 1");
  Json missing = base;
  missing["profile"].erase("name");
  EXPECT_EQ(errorOf(s, missing), "profile.name: missing");
  // A fault at the root has an empty path, so the message stands without a prefix.
  EXPECT_EQ(errorOf(s, Json::array()), "expected an object");
}

TEST(JsonSchema, NullIsAValueNotAnAbsence) {
  // optional covers a member that is left out, and nullable covers one that is present with null.
  // elevation has only the first, so a null there is a wrong type; note has both, and its null is
  // kept in the output.
  const Schema s = object({optional("elevation", number()), optional("note", nullable(text({.max = 5})))});
  EXPECT_EQ(errorOf(s, {{"elevation", nullptr}}), "elevation: expected a number");
  EXPECT_EQ(kr::writeJson(accepted(s, {{"note", nullptr}})), R"({"note":null})");
  EXPECT_EQ(kr::writeJson(accepted(s, Json::object())), "{}");
}

TEST(JsonSchema, TextBoundsCountUtf16UnitsAndRefuseIllFormedUtf8) {
  const Schema s = text({.min = 2, .max = 3});
  // U+1F600 takes four bytes in UTF-8 but a surrogate pair, two units, in UTF-16. Counting bytes
  // would refuse it against the maximum of 3, and counting code points would refuse it against the
  // minimum of 2.
  EXPECT_EQ(errorOf(s, "\xF0\x9F\x98\x80"), "accepted");   // two units
  EXPECT_EQ(errorOf(s, "a\xF0\x9F\x98\x80"), "accepted");  // three
  EXPECT_EQ(errorOf(s, "ab\xF0\x9F\x98\x80"), "text longer than 3 characters");
  // One character of two bytes and one UTF-16 unit: a byte count would wrongly let it reach the
  // minimum of 2.
  EXPECT_EQ(errorOf(s, "\xC3\xA9"), "text shorter than 2 characters");
  EXPECT_EQ(errorOf(s, ""), "text is empty");
  // 0xC3 opens a two-byte sequence and nothing follows it.
  EXPECT_EQ(errorOf(s, "a\xC3"), "text is not valid UTF-8");
  // The unit in the message is singular when the bound is 1.
  EXPECT_EQ(errorOf(text({.max = 1}), "ab"), "text longer than 1 character");
  EXPECT_EQ(errorOf(text({}), "a"), "text longer than 0 characters");  // an unbounded text is never meant
}

TEST(JsonSchema, IntegersFollowNumberIsInteger) {
  const Schema s = integer(-5, 10);
  EXPECT_EQ(accepted(s, 3.0), Json(3));
  // nlohmann's comparison takes 3 and 3.0 as equal, so the line above cannot show that the
  // normalised value is stored as an integer; the kind has to be asked for separately.
  EXPECT_TRUE(accepted(s, 3.0).is_number_integer());
  EXPECT_EQ(accepted(s, -5), Json(-5));
  EXPECT_EQ(errorOf(s, 3.5), "expected an integer");
  EXPECT_EQ(errorOf(s, "3"), "expected an integer");
  EXPECT_EQ(errorOf(s, true), "expected an integer");
  EXPECT_EQ(errorOf(s, 11), "integer above 10");
  EXPECT_EQ(errorOf(s, -6), "integer below -5");
  // Cast to int64_t, 2^64 - 1 would turn into -1, which lies inside -5..10. The upper bound must
  // therefore be tested before any narrowing.
  EXPECT_EQ(errorOf(s, std::numeric_limits<uint64_t>::max()), "integer above 10");
  // A double this large has no fraction, so it counts as an integer and fails on the range, not on
  // the type. Converting it to int64_t before the range test would be undefined behaviour.
  EXPECT_EQ(errorOf(s, 1e300), "integer above 10");
  EXPECT_EQ(errorOf(s, -1e300), "integer below -5");
  EXPECT_EQ(errorOf(s, std::numeric_limits<double>::infinity()), "expected an integer");
  const Schema wide = integer(std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max());
  // The literal is 2^63, one above the largest int64_t. That maximum itself rounds to 2^63 as a
  // double, so a plain "greater than" between doubles would see two equal numbers and let this
  // through.
  EXPECT_EQ(errorOf(wide, 9223372036854775808.0), "integer above 9223372036854775807");
  // -2^63 is exact both as a double and as an int64_t, so the lower end is accepted where the
  // upper one is not.
  EXPECT_EQ(accepted(wide, -9223372036854775808.0), Json(std::numeric_limits<int64_t>::min()));
}

TEST(JsonSchema, NumbersMustBeFinite) {
  const Schema s = number({.min = 0});
  EXPECT_EQ(accepted(s, 2), Json(2.0));
  // NaN compares false with everything, so tests against a minimum and maximum alone would let it
  // pass; finiteness needs its own test.
  EXPECT_EQ(errorOf(s, std::nan("")), "number is not finite");
  EXPECT_EQ(errorOf(s, std::numeric_limits<double>::infinity()), "number is not finite");
  EXPECT_EQ(errorOf(s, -0.5), "number below 0");
  EXPECT_EQ(errorOf(number({.max = 1.5}), 2), "number above 1.5");
}

TEST(JsonSchema, BooleansLiteralsAndEnums) {
  EXPECT_EQ(errorOf(boolean(), false), "accepted");
  EXPECT_EQ(errorOf(boolean(), 0), "expected a boolean");
  EXPECT_EQ(errorOf(literal("chunk"), "chunk"), "accepted");
  EXPECT_EQ(errorOf(literal("chunk"), "Chunk"), R"(expected "chunk")");
  // Numbers in a literal compare by value, so 1.0 matches 1, while the next case shows that a
  // boolean and a number stay apart.
  EXPECT_EQ(errorOf(literal(1), 1.0), "accepted");
  EXPECT_EQ(errorOf(literal(true), 1), "expected true");
  // A list holding an allowed value is not itself that value.
  EXPECT_EQ(errorOf(oneOf({"a"}), Json::array({"a"})), R"(expected one of "a")");
}

TEST(JsonSchema, ListsHaveBoundsBothWays) {
  const Schema s = list(integer(0, 9), {.min = 1, .max = 2});
  EXPECT_EQ(errorOf(s, Json::array()), "list is empty");
  EXPECT_EQ(errorOf(s, Json::array({1, 2, 3})), "list longer than 2 items");
  // Two items satisfy the bounds, so the fault found is that of the second item. At the root its
  // path is the bare index.
  EXPECT_EQ(errorOf(s, Json::array({1, "x"})), "[1]: expected an integer");
  EXPECT_EQ(errorOf(list(boolean(), {.min = 2, .max = 3}), Json::array({true})), "list shorter than 2 items");
  EXPECT_EQ(errorOf(s, Json::object()), "expected a list");
  const Schema nested = list(list(boolean(), {.max = 1}), {.max = 2});
  // The path points into the outer list: its item 1 is the inner list that holds two booleans
  // where one is allowed.
  EXPECT_EQ(errorOf(nested, Json::parse("[[true],[true,false]]")), "[1]: list longer than 1 item");
}

TEST(JsonSchema, DictionariesBoundTheirKeysValuesAndSize) {
  // Schema for the keys, schema for the values, then the largest number of entries.
  const Schema s = dictionary(text({.min = 1, .max = 4}), integer(0, 9), 2);
  EXPECT_EQ(kr::writeJson(accepted(s, {{"a", 1}, {"bb", 2}})), R"({"a":1,"bb":2})");
  EXPECT_EQ(errorOf(s, {{"a", 1}, {"b", 2}, {"c", 3}}), "more than 2 entries");
  // A faulty key is reported under itself as the path, with the message of the key's schema: seven
  // characters against four.
  EXPECT_EQ(errorOf(s, {{"toolong", 1}}), "toolong: text longer than 4 characters");
  EXPECT_EQ(errorOf(s, {{"a", 10}}), "a: integer above 9");
}

TEST(JsonSchema, TaggedObjectsDispatchOnTheirTag) {
  // Each alternative declares the tag as a member of its own, because an object refuses keys it
  // does not know and would otherwise stop at "type".
  const Schema s =
      tagged("type", {
                         {"chunk", object({required("type", literal("chunk")), required("index", integer(0, 682))})},
                         {"complete", object({required("type", literal("complete"))})},
                     });
  EXPECT_EQ(errorOf(s, {{"type", "chunk"}, {"index", 3}}), "accepted");
  EXPECT_EQ(errorOf(s, {{"type", "complete"}}), "accepted");
  // index is valid for a chunk but unknown here, which shows that the tag alone picks the schema
  // and the alternatives are not merged.
  EXPECT_EQ(errorOf(s, {{"type", "complete"}, {"index", 3}}), "index: unknown key");
  EXPECT_EQ(errorOf(s, {{"type", "chunk"}, {"index", 700}}), "index: integer above 682");
  EXPECT_EQ(errorOf(s, {{"type", "other"}}), R"(type: expected one of "chunk", "complete")");
  EXPECT_EQ(errorOf(s, {{"index", 1}}), "type: missing");
  EXPECT_EQ(errorOf(s, "chunk"), "expected an object");
}

TEST(JsonSchema, AnyOfTakesTheFirstAlternativeThatAccepts) {
  const Schema s = anyOf({integer(0, 1), text({.max = 3, .trim = true})});
  EXPECT_EQ(accepted(s, 1), Json(1));
  // The text has four units and fits the limit of 3 only once trimmed, so trimming comes before
  // the length test. The result is the copy normalised by the alternative that accepted.
  EXPECT_EQ(accepted(s, " ab "), Json("ab"));
  EXPECT_EQ(errorOf(s, 2.5), "matches none of the allowed forms");
  EXPECT_EQ(errorOf(object({required("v", s)}), {{"v", false}}), "v: matches none of the allowed forms");
}

TEST(JsonSchema, RefinementsAddRulesAndNeverLetAnExceptionOut) {
  const Schema even = integer(0, 100).refine([](const Json& v) { return v.get<int64_t>() % 2 == 0; }, "odd");
  EXPECT_EQ(errorOf(even, 4), "accepted");
  EXPECT_EQ(errorOf(even, 5), "odd");
  // 101 is odd too, yet the range is what gets reported: the base schema is checked first, so the
  // predicate sees only values that it has accepted.
  EXPECT_EQ(errorOf(even, 101), "integer above 100");
  // get<int>() on a text throws a type_error in nlohmann. The check has to catch it and treat it
  // as a refusal with the refinement's own message.
  const Schema throwing = text({.max = 9}).refine([](const Json& v) { return v.get<int>() > 0; }, "unreadable");
  EXPECT_EQ(errorOf(object({required("x", throwing)}), {{"x", "abc"}}), "x: unreadable");
}

TEST(JsonSchema, ParseBoundsTheTextThenChecks) {
  const Schema s = object({required("a", integer(0, 9))});
  EXPECT_TRUE(parse(s, R"({"a":1})").ok());
  // The text is six bytes long, so offset 6, counted from 0, is the end where the closing brace is
  // missing.
  EXPECT_EQ(parse(s, R"({"a":1)").error().text(), "invalid JSON at byte 6");
  EXPECT_EQ(parse(s, R"({"a":10})").error().text(), "a: integer above 9");
  EXPECT_EQ(parse(s, R"({"a":1})", {.maxBytes = 4}).error().text(), "JSON text longer than 4 bytes");
}

// Beyond depth 4 the draw is limited to the six leaf cases, which ends the recursion. Lists and
// objects draw up to four members.
Json randomValue(std::mt19937& rng, int depth) {
  switch (rng() % (depth > 4 ? 6 : 8)) {
    case 0:
      return nullptr;
    case 1:
      return rng() % 2 == 0;
    case 2:
      return static_cast<int>(rng() % 200) - 100;
    case 3:
      return std::ldexp(static_cast<double>(rng() % 1000), static_cast<int>(rng() % 20) - 10);
    case 4:
      // Lengths of 0 to 99 fall on both sides of the schema's limits of 12 and 80.
      return std::string(rng() % 100, 'x');
    case 5:
      return std::string("\xC3");
    case 6: {
      Json a = Json::array();
      for (auto n = rng() % 5; n > 0; --n) a.push_back(randomValue(rng, depth + 1));
      return a;
    }
    default: {
      // Seven names that the profile schema uses and one, "x", that it does not. The modulus of 8
      // below must match the length of this table; a name drawn twice overwrites its earlier
      // value.
      static const char* keys[] = {"version", "profile", "name", "latitude", "elevation", "tags", "gender", "x"};
      Json o = Json::object();
      for (auto n = rng() % 5; n > 0; --n) o[keys[rng() % 8]] = randomValue(rng, depth + 1);
      return o;
    }
  }
}

TEST(JsonSchema, RandomValuesNeverMakeACheckThrow) {
  // The fixed seed makes a failing value come up again on the next run.
  std::mt19937 rng(5);
  int acceptedCount = 0;
  for (int i = 0; i < 20000; ++i) {
    Json v = randomValue(rng, 0);
    // Values drawn freely seldom form a valid record, so every third one is a valid profile in
    // which only tags is random. This takes the check past the outer members and gives it
    // something to accept.
    if (i % 3 == 0) v = {{"version", 1}, {"profile", {{"name", "n"}, {"latitude", 1}, {"tags", randomValue(rng, 3)}}}};
    kr::JsonResult r = Json();
    ASSERT_NO_THROW(r = profileSchema().check(v));
    if (r.ok())
      ++acceptedCount;
    else
      EXPECT_FALSE(r.error().message.empty());
  }
  // Guards the sweep itself: if everything were refused, the accepting path would go untested
  // without notice.
  EXPECT_GT(acceptedCount, 0);
}

}  // namespace
