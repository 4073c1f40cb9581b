#pragma once
// The card context: the one record in which a calculated card (a study, an almanac day, a
// verse) travels to the assistant. Every producer validates against this one schema and the
// delivery budget, so a card the page shows is a card the assistant can be told.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "kirav/runtime/json-schema.hpp"
#include "kirav/runtime/json-text.hpp"

namespace kirav::runtime {

struct CardContextLimits {
  std::size_t characters = 24'000;       // the whole context's JSON, UTF-16 units
  std::size_t detailItems = 64;          // members of details, items of a detail list
  std::size_t stringCharacters = 8'000;  // one detail text
  std::size_t queries = 64;              // items of a query list
};
inline constexpr CardContextLimits duzezIRICardContextLimits{};

inline constexpr std::string_view kCardContextOverBudget = "duzezIRI card context exceeds its delivery budget.";

// {cardId?, details, kind, presentation?, replay?, searchQuery?, searchOverviewQueries?,
// searchQueries?, title}, strict at every level.
const schema::Schema& kiravChatCardContextSchema();

// An ISO 8601 UTC date-time with "Z" ("2024-03-01T10:00:00Z", fractions allowed).
bool isIsoDateTime(std::string_view text) noexcept;

// The first fault of a context: the schema's, or kCardContextOverBudget when its JSON is over
// the character budget. Nothing when the context may travel.
std::optional<std::string> cardContextFault(const Json& context);

}  // namespace kirav::runtime
