#pragma once
// The study catalogue: every Jyotish study the workspace shows or hands to the assistant is
// a card with a strict result schema, a presentation, an optional research plan and a tool.
// A card context is the one self-contained record that the ask action, the assistant's local
// tools and the reports pass on; it is checked against the shared card context schema.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kirav/engine/time-scales.hpp"
#include "kirav/jyotish/profile.hpp"
#include "kirav/runtime/json-schema.hpp"
#include "kirav/runtime/json-text.hpp"

namespace kirav::jyotish {

using runtime::Json;

struct CardCollection {
  std::string key, label;
};
struct CardPresentation {
  std::vector<std::string> primary;
  std::vector<CardCollection> collections;
  std::optional<std::string> contextLabel;
};
// What a research plan gives; absent members fall back as the card context rules say.
struct CardResearch {
  std::optional<std::string> query;
  std::optional<std::vector<std::string>> queries, overviewQueries;
  Json context = Json::object();  // detail members added after the result's own
};
struct CardTool {
  std::string name, useWhen;
};
struct JyotishCardDefinition {
  std::string id;
  std::function<std::string(const Json& result)> title;  // fixed, or from the validated result
  runtime::schema::Schema result;
  CardPresentation presentation;
  std::function<CardResearch(const Json& result)> research;  // may be empty
  CardTool tool;
};

// The eighteen cards, in catalogue order.
const std::vector<JyotishCardDefinition>& jyotishCards();
const JyotishCardDefinition* getJyotishCard(std::string_view id);
struct JyotishCardToolEntry {
  std::string cardId, name, useWhen;
};
std::vector<JyotishCardToolEntry> jyotishCardTools();
// The definition as given (a hook for checks on new definitions).
const JyotishCardDefinition& defineJyotishCard(const JyotishCardDefinition& definition);

// Tool inputs and the annual returns' structured result.
const runtime::schema::Schema& jyotishChartToolInput();
const runtime::schema::Schema& annualReturnsToolInput();
const runtime::schema::Schema& annualReturnsToolResult();
const runtime::schema::Schema& annualReturnsCardResult();

// The helpful-tool text of a card (the fallback sentence for the three without their own).
std::string jyotishHelpfulTool(std::string_view cardId);

// Query filtering: trimmed; empty texts, "planetary house" and any text with the word
// "unavailable", "not active" or "error" (any case) dropped; repeats dropped, first kept.
std::vector<std::string> filterResearchQueries(const std::vector<std::string>& queries);

struct CardReplay {
  engine::Instant asOf = 0;
};
// The card context of a raw result; std::invalid_argument with the schema's fault when the
// result does not fit the card.
Json jyotishKnowledgeCard(const JyotishCardDefinition& card, const Json& result,
                          std::optional<CardReplay> replay = std::nullopt);

struct DisplayFacts {
  std::optional<int> approximateAge;
  std::string location;
};
// details.approximateAge (when given) and details.location set; both appended to the primary
// facts without repeats.
Json withJyotishDisplayFacts(Json context, const DisplayFacts& facts);
// For a "jyotish" context with a profile: the approximate age and coarse city; otherwise the
// context unchanged.
Json withLocalJyotishProfileContext(Json context, const JyotishProfile* profile, engine::Instant now);
// The built context with the display facts, or nothing when the builder gives nothing, raises,
// or the context fails the card context schema or its budget.
std::optional<Json> prepareStudyContext(const std::function<std::optional<Json>()>& build,
                                        const JyotishProfile* profile, engine::Instant now);

// Reading guides.
struct JyotishStudyGuide {
  std::string_view meaning, inspect, boundary, source, href;
};
const std::vector<std::pair<std::string_view, JyotishStudyGuide>>& jyotishStudyGuides();
const JyotishStudyGuide* jyotishStudyGuideFor(std::string_view id);
std::string jyotishStudyDescription(std::string_view id);
// [meaning, inspect, boundary, "Method reference: " + source] without empty items.
std::vector<std::string> jyotishStudyGuideContext(std::string_view id);

}  // namespace kirav::jyotish
