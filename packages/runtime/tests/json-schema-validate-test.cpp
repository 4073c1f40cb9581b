// Checking without building the normalised copy admits exactly what check admits.

#include <gtest/gtest.h>

#include "kirav/runtime/json-schema.hpp"

namespace {

using namespace kirav::runtime::schema;
using kirav::runtime::Json;

// Runs check and validate on the same values and compares both verdict and error text, so the two
// paths cannot drift apart unnoticed.
TEST(JsonSchemaValidate, AdmitsExactlyWhatCheckAdmitsAndNamesTheSameFault) {
  // The members together use trimming, a default, a refinement, alternatives, a dictionary and
  // null, the places where building a copy and merely checking could differ.
  const Schema s = object({
      required("name", text({.min = 1, .max = 4, .trim = true})),
      withDefault("kind", oneOf({"a", "b"}), "a"),
      optional("even", integer(0, 10).refine([](const Json& v) { return v.get<int>() % 2 == 0; }, "odd")),
      optional("tags", list(anyOf({text({.max = 2}), boolean()}), {.max = 2})),
      optional("map", dictionary(text({.max = 3}), nullable(number({.min = 0})), 2)),
  });
  const Json cases[] = {
      Json{{"name", " ab "}},
      Json{{"name", "   "}},
      Json{{"name", "abcde"}},
      Json{{"name", "a"}, {"kind", "c"}},
      Json{{"name", "a"}, {"even", 4}},
      Json{{"name", "a"}, {"even", 3}},
      Json{{"name", "a"}, {"tags", {"xy", true}}},
      Json{{"name", "a"}, {"tags", {"xyz"}}},
      Json{{"name", "a"}, {"map", {{"k", nullptr}, {"j", 1}}}},
      Json{{"name", "a"}, {"map", {{"k", -1}}}},
      Json{{"name", "a"}, {"other", 1}},
      Json{{"kind", "a"}},
      Json(7),
  };
  for (const auto& value : cases) {
    const auto checked = s.check(value);
    const auto fault = s.validate(value);
    // Must be an ASSERT: if only validate found a fault, the error() call below would be made on a
    // successful result and throw.
    ASSERT_EQ(checked.ok(), !fault.has_value()) << value.dump();
    if (fault) {
      EXPECT_EQ(fault->text(), checked.error().text()) << value.dump();
    }
  }
}

}  // namespace
