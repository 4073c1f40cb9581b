// Schemas and the strict reading of a completed research record.

#include "kirav/jyotish/research-record.hpp"

#include <algorithm>
#include <set>

namespace kirav::jyotish {
namespace {

namespace s = runtime::schema;
using runtime::Json;

// Copies a name table into the list a schema accepts, so the allowed values follow the shared
// tables.
std::vector<std::string> names(const auto& table) { return {table.begin(), table.end()}; }

bool isLowerSegmentChar(char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
// The empty test is needed because all_of is true for an empty range; without it "12-" would pass
// as a verse range.
bool allDigits(std::string_view t) { return !t.empty() && std::all_of(t.begin(), t.end(), isDigit); }

// "/seg/.../n" or "/seg/.../n-m": one or more lower-case segments, then a verse number or range.
bool isVerseLocation(std::string_view loc) {
  if (loc.size() < 2 || loc.front() != '/') return false;
  std::vector<std::string_view> parts;
  std::size_t start = 1;
  while (true) {
    const std::size_t slash = loc.find('/', start);
    // "/a/b/12" splits into "a", "b" and "12". A trailing slash leaves an empty last part, which
    // allDigits refuses later.
    parts.push_back(loc.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start));
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  // At least one segment must precede the verse, so "/12" is refused.
  if (parts.size() < 2) return false;
  for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
    const auto seg = parts[i];
    if (seg.empty() || !std::all_of(seg.begin(), seg.end(), isLowerSegmentChar)) return false;
  }
  const auto verse = parts.back();
  // Splits at the first dash: "3-5" passes, but "3-5-7" fails because "5-7" is not all digits.
  const std::size_t dash = verse.find('-');
  if (dash == std::string_view::npos) return allDigits(verse);
  return allDigits(verse.substr(0, dash)) && allDigits(verse.substr(dash + 1));
}

// Expects a string value, as it is attached to a text schema. An empty string would pass here; the
// schema's minimum length of 1 excludes it.
bool isDocumentId(const Json& v) {
  const auto& t = v.get_ref<const std::string&>();
  return std::all_of(t.begin(), t.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || isDigit(c) || c == '_' || c == '-';
  });
}

s::Schema buildPosition() {
  // Signs are accepted under their English names alone, the form jyotishSignSearchTerm gives.
  return s::object({s::required("planet", s::oneOf(names(grahaOrder))),
                    s::required("sign", s::oneOf(names(indexedSignNames))), s::required("house", s::integer(1, 12)),
                    s::required("retrograde", s::boolean())});
}

s::Schema buildVerse() {
  return s::object(
      {s::optional("document_id", s::text({.min = 1, .max = 128}).refine(isDocumentId, "invalid document id")),
       s::required("loc", s::text({.min = 2, .max = 300})
                              .refine([](const Json& v) { return isVerseLocation(v.get_ref<const std::string&>()); },
                                      "invalid verse location")),
       s::required("literature_name", s::text({.max = 200})), s::required("name_original", s::text({.max = 16000})),
       s::required("name_translation", s::text({.max = 16000})),
       s::required("name_transliteration", s::text({.max = 16000})),
       s::optional("name_original_language", s::text({.max = 80}))});
}

s::Schema buildEvidence() {
  // The schema cannot tie withPlanet to the facet; parseCompletedResearch checks that the two
  // agree.
  return s::object({s::required("id", s::text({.min = 1, .max = 400})),
                    s::required("facet", s::oneOf({"house", "sign", "conjunction"})),
                    s::optional("withPlanet", s::oneOf(names(grahaOrder))),
                    s::required("applicability", s::oneOf({"direct", "conditional"})),
                    s::required("verse", researchVerseSchema()), s::required("quote", s::text({.min = 8, .max = 6000})),
                    s::required("reading", s::text({.min = 1, .max = 2000})),
                    s::required("qualifications", s::list(s::text({.max = 1000}), {.max = 8}))});
}

// Evidence per graha: a house, a sign and up to eight conjunctions, each with a few verses.
constexpr std::size_t kMaxEvidencePerGraha = 100;

s::Schema buildGrahaResearch() {
  // Ten queries leave room for one house, one sign and a conjunction with each of the eight other
  // grahas.
  return s::object({s::required("position", researchPositionSchema()),
                    s::required("evidence", s::list(researchEvidenceSchema(), {.max = kMaxEvidencePerGraha})),
                    s::required("gaps", s::list(s::oneOf({"house", "sign"}), {.max = 2})),
                    s::required("queries", s::list(s::text({.max = 160}), {.max = 10})),
                    s::required("partial", s::boolean()), s::required("error", s::nullable(s::text({.max = 500})))});
}

s::Schema buildSummary() {
  // A section must cite at least one piece of evidence. The upper limit, 9 * 100 = 900, is all the
  // evidence that nine results can hold.
  const s::Schema section = s::object(
      {s::required("title", s::text({.min = 1, .max = 160})), s::required("text", s::text({.min = 1, .max = 2500})),
       s::required("evidenceIds",
                   s::list(s::text({.min = 1, .max = 400}), {.min = 1, .max = 9 * kMaxEvidencePerGraha}))});
  return s::object({s::required("sections", s::list(section, {.min = 1, .max = 6})),
                    s::required("limitations", s::list(s::text({.max = 1000}), {.max = 8}))});
}

s::Schema buildCompleted() {
  // The schema fixes the count at nine but does not notice a repeated graha;
  // parseCompletedResearch does.
  return s::object({s::required("results", s::list(grahaResearchSchema(), {.min = 9, .max = 9})),
                    s::required("summary", researchSummarySchema())});
}

}  // namespace

// Keeps the chart's order and turns rashi names into English ones, so the result can be compared
// with the positions in a saved record.
std::vector<ResearchPosition> kundaliResearchPositions(const engine::RashiChart& chart) {
  std::vector<ResearchPosition> out;
  out.reserve(chart.planets.size());
  for (const auto& p : chart.planets)
    out.push_back({p.planet, jyotishSignSearchTerm(p.rashi.name), p.house, p.isRetrograde});
  return out;
}

// The keys must match those in buildPosition, since parseCompletedResearch compares whole position
// objects.
Json toJson(const ResearchPosition& p) {
  return {{"planet", p.planet}, {"sign", p.sign}, {"house", p.house}, {"retrograde", p.retrograde}};
}

// This accessor and those below build their schema on the first call and keep it until the program
// ends, so the references stay valid. Initialising a local static is thread-safe. The larger
// builders fetch the smaller schemas through these accessors, which settles the order of
// construction; a schema must not come to refer back to one that contains it.
const s::Schema& researchPositionSchema() {
  static const s::Schema schema = buildPosition();
  return schema;
}
const s::Schema& researchVerseSchema() {
  static const s::Schema schema = buildVerse();
  return schema;
}
const s::Schema& researchEvidenceSchema() {
  static const s::Schema schema = buildEvidence();
  return schema;
}
const s::Schema& grahaResearchSchema() {
  static const s::Schema schema = buildGrahaResearch();
  return schema;
}
const s::Schema& researchSummarySchema() {
  static const s::Schema schema = buildSummary();
  return schema;
}
const s::Schema& completedResearchSchema() {
  static const s::Schema schema = buildCompleted();
  return schema;
}

// Accepts a saved record only if it fits the schema, belongs to the given positions and cites
// evidence it contains. The schema check runs first, so the loops below can read the required
// fields without testing for them. A failure of these checks throws ResearchRecordError; on
// success the value returned is the one the schema check produced.
Json parseCompletedResearch(const Json& record, const std::vector<ResearchPosition>& positions) {
  runtime::JsonResult checked = completedResearchSchema().check(record);
  if (!checked) throw ResearchRecordError("Invalid saved research: " + checked.error().text());
  Json value = std::move(checked).value();

  // Both sets span the whole record: a graha may have one result, and an evidence id may not recur
  // even under another graha, because the summary cites by id alone.
  std::set<std::string> grahas, ids;
  for (const Json& result : value["results"]) {
    const Json& position = result["position"];
    const std::string planet = position["planet"].get<std::string>();
    if (!grahas.insert(planet).second) throw ResearchRecordError("Every graha must occur once");
    const auto own =
        std::find_if(positions.begin(), positions.end(), [&](const auto& p) { return p.planet == planet; });
    // Compares sign, house and retrograde as well as the name, so research saved for a different
    // calculation is refused.
    if (own == positions.end() || position != toJson(*own)) throw ResearchRecordError("Calculation mismatch");
    for (const Json& evidence : result["evidence"]) {
      if (!ids.insert(evidence["id"].get<std::string>()).second) throw ResearchRecordError("Invalid research citation");
      const bool conjunction = evidence["facet"] == "conjunction";
      // The first test requires withPlanet on a conjunction and forbids it on other facets. The
      // second refuses a graha conjunct with itself, and reads withPlanet only once the first has
      // shown that it is there.
      if (conjunction != evidence.contains("withPlanet") ||
          (conjunction && evidence["withPlanet"].get<std::string>() == planet))
        throw ResearchRecordError("Invalid research citation");
    }
  }
  // Each graha counted here was found in positions, so equal sizes mean that none was left out.
  if (grahas.size() != positions.size()) throw ResearchRecordError("Every graha must occur once");
  // Must follow the loop over the results, which fills ids with all the evidence.
  for (const Json& section : value["summary"]["sections"])
    for (const Json& id : section["evidenceIds"])
      if (!ids.contains(id.get<std::string>())) throw ResearchRecordError("Summary cited an unverified source");
  return value;
}

}  // namespace kirav::jyotish
