// A schema's description says what it admits, for the generators of the page's types.

#include <gtest/gtest.h>

#include <string>

#include "kirav/runtime/json-schema.hpp"

namespace {

using namespace kirav::runtime::schema;
using kirav::runtime::Json;
using Kind = Description::Kind;

TEST(JsonSchemaDescription, EachBuildingBlockDescribesItsKindAndBounds) {
  // Shared as the inner schema of several rows. Its limit of 5 is what shows, further down, that a
  // nullable hands on the description of the schema it wraps.
  const Schema item = text({.max = 5});
  struct Case {
    const char* what;
    Schema schema;
    Kind kind;
  };
  // The checks after the loop pick rows by index, so a row inserted in the middle shifts them. New
  // rows belong at the end.
  const Case cases[] = {
      {"text", text({.min = 1, .max = 40}), Kind::text},
      {"boolean", boolean(), Kind::boolean},
      {"number", number({.min = -90, .max = 90}), Kind::number},
      {"integer", integer(-3, 7), Kind::integer},
      {"oneOf", oneOf({"a", "b"}), Kind::oneOf},
      {"literal", literal(1), Kind::literal},
      {"nullable", nullable(item), Kind::nullable},
      {"list", list(item, {.min = 1, .max = 8}), Kind::list},
      {"dictionary", dictionary(item, boolean(), 4), Kind::dictionary},
      {"anyOf", anyOf({item, boolean()}), Kind::anyOf},
      {"object", object({required("a", item)}), Kind::object},
      {"tagged", tagged("kind", {{"x", object({required("kind", literal("x"))})}}), Kind::tagged},
      {"bare rule", Schema([](const Json&, Json&, detail::Walk&) { return true; }), Kind::custom},
      // A refinement cannot be described; it keeps what its inner schema admits.
      {"refined", integer(0, 9).refine([](const Json& v) { return v.get<int>() % 2 == 0; }, "odd"), Kind::integer},
  };
  // The row's label is printed on failure, since the kind alone would not tell which row was
  // wrong.
  for (const auto& c : cases) EXPECT_EQ(c.schema.describe().kind, c.kind) << c.what;

  EXPECT_EQ(cases[0].schema.describe().text.min, 1u);
  EXPECT_EQ(cases[0].schema.describe().text.max, 40u);
  EXPECT_EQ(cases[2].schema.describe().number.max, 90);
  EXPECT_EQ(cases[3].schema.describe().integerMin, -3);
  EXPECT_EQ(cases[3].schema.describe().integerMax, 7);
  EXPECT_EQ(cases[4].schema.describe().texts, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(cases[5].schema.describe().literal, Json(1));
  EXPECT_EQ(cases[6].schema.describe().items.at(0).describe().text.max, 5u);
  EXPECT_EQ(cases[7].schema.describe().list.max, 8u);
  // A dictionary reports its entry limit through the same list bounds as a list. Its items hold
  // the key schema first and the value schema second, hence boolean at index 1.
  EXPECT_EQ(cases[8].schema.describe().list.max, 4u);
  EXPECT_EQ(cases[8].schema.describe().items.at(1).describe().kind, Kind::boolean);
  EXPECT_EQ(cases[9].schema.describe().items.size(), 2u);
  EXPECT_EQ(cases[11].schema.describe().tag, "kind");
  // Each form pairs a tag value with the schema for it.
  EXPECT_EQ(cases[11].schema.describe().forms.at(0).first, "x");
  // The bounds 0 to 9 come from the inner integer schema. The description does not show that odd
  // numbers are refused, so it may admit more than the check does.
  EXPECT_EQ(cases[13].schema.describe().integerMax, 9);
}

TEST(JsonSchemaDescription, ObjectMembersKeepTheirOrderAndPresence) {
  const Schema s = object({required("a", boolean()), optional("b", boolean()), withDefault("c", boolean(), true)});
  // Binding a reference here works whether describe() returns a reference or a value, because a
  // reference to a member of a temporary keeps the whole temporary alive.
  const auto& members = s.describe().members;
  ASSERT_EQ(members.size(), 3u);
  EXPECT_EQ(members[0].key, "a");
  EXPECT_EQ(members[0].presence, Member::Presence::required);
  EXPECT_EQ(members[1].presence, Member::Presence::optional);
  EXPECT_EQ(members[2].presence, Member::Presence::defaulted);
  EXPECT_EQ(members[2].fallback, Json(true));
  // Describing changes nothing of what is checked.
  EXPECT_TRUE(s.check(Json{{"a", false}}).ok());
  // A member that the schema does not list makes the check fail, so objects are closed to extra
  // keys.
  EXPECT_FALSE(s.check(Json{{"a", false}, {"d", 1}}).ok());
}

}  // namespace
