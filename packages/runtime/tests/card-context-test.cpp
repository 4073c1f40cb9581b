// The shared card context schema: its date-time rule, its strictness and the delivery budget.

#include <gtest/gtest.h>

#include "kirav/runtime/card-context.hpp"

namespace kirav::runtime {
namespace {

TEST(CardContext, DateTimesAreUtcWithRealDays) {
  // The leap years cover the whole rule: 2024 divides by 4, 1900 by 100 but not by 400, and 2000
  // by 400. Seconds may be left out, but a decimal point needs digits after it, and an offset is
  // refused even when well formed.
  const std::pair<const char*, bool> cases[] = {{"2024-02-29T10:00:00Z", true},        {"2024-02-29T10:00Z", true},
                                                {"2024-02-29T10:00:00.123456Z", true}, {"2023-02-29T10:00:00Z", false},
                                                {"2024-04-31T10:00:00Z", false},       {"2000-02-29T00:00:00Z", true},
                                                {"1900-02-29T00:00:00Z", false},       {"2024-01-01T24:00:00Z", false},
                                                {"2024-01-01T10:60:00Z", false},       {"2024-01-01T10:00:60Z", false},
                                                {"2024-01-01T10:00:00+05:30", false},  {"2024-01-01T10:00:00.Z", false},
                                                {"2024-01-01 10:00:00Z", false},       {"", false},
                                                {"2024-13-01T10:00:00Z", false}};
  for (const auto& [text, ok] : cases) EXPECT_EQ(isIsoDateTime(text), ok) << text;
}

TEST(CardContext, StrictMembersAndTheBudget) {
  // A valid card with a text, a number and a list in its details. The faults below start from
  // copies of it with one thing changed, so a fault can only come from that change.
  Json c{{"details", {{"a", "x"}, {"n", 3}, {"l", {"p", "q"}}}}, {"kind", "jyotish"}, {"title", "T"}};
  EXPECT_FALSE(cardContextFault(c));
  Json extra = c;
  extra["status"] = "available";
  EXPECT_TRUE(cardContextFault(extra));
  Json emptyQueries = c;
  emptyQueries["searchQueries"] = Json::array();
  EXPECT_TRUE(cardContextFault(emptyQueries));
  Json badReplay = c;
  // February 30 shows that the real-day rule also reaches a date inside replay.
  badReplay["replay"] = {{"asOf", "2024-02-30T00:00:00Z"}};
  EXPECT_TRUE(cardContextFault(badReplay));
  Json nested = c;
  // An object inside details is a fault even when it is empty.
  nested["details"]["o"] = Json::object();
  EXPECT_TRUE(cardContextFault(nested));
  // 3 texts of 8,000 units fit the schema but not the 24,000-unit budget once quoted.
  Json big = c;
  for (const char* k : {"x", "y", "z"}) big["details"][k] = std::string(8000, 'a');
  EXPECT_EQ(cardContextFault(big), std::string(kCardContextOverBudget));
  // One unit more in a single text breaks the schema while the card is still over the budget, so
  // this also checks that the schema's fault is reported ahead of the budget's.
  big["details"]["x"] = std::string(8001, 'a');
  EXPECT_NE(cardContextFault(big), std::string(kCardContextOverBudget));
}

}  // namespace
}  // namespace kirav::runtime
