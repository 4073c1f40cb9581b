#pragma once
// The completed verse research of a natal chart as it travels in a prepared report: the nine
// graha results with their cited verses and the reading that may cite only that evidence. The
// assistant drives the research; reports only read the finished record, so its schemas and its
// strict reading live here, below both.

#include <stdexcept>
#include <string>
#include <vector>

#include "kirav/engine/chart.hpp"
#include "kirav/jyotish/research-plan.hpp"
#include "kirav/runtime/json-schema.hpp"

namespace kirav::jyotish {

// The nine positions of a D1 chart in chart order: each graha's sign in English, its house and
// retrograde flag.
std::vector<ResearchPosition> kundaliResearchPositions(const engine::RashiChart& chart);
runtime::Json toJson(const ResearchPosition& position);

// {planet, sign (English), house 1..12, retrograde}.
const runtime::schema::Schema& researchPositionSchema();
// A retrieved verse: its literature location "/seg/.../n" or "/seg/.../n-m" and its texts.
const runtime::schema::Schema& researchVerseSchema();
// One accepted citation of a graha's house, sign or conjunction.
const runtime::schema::Schema& researchEvidenceSchema();
// The result of one graha: position, evidence, gaps, queries, partial, error.
const runtime::schema::Schema& grahaResearchSchema();
// The balanced reading: 1 to 6 sections citing evidence ids, and limitations.
const runtime::schema::Schema& researchSummarySchema();
// {results (nine graha results), summary}.
const runtime::schema::Schema& completedResearchSchema();

// Why a research record was refused: its schema, a graha twice or missing ("Every graha must
// occur once"), a position that is not the chart's ("Calculation mismatch"), an evidence id
// twice or a conjunction facet without its graha ("Invalid research citation"), a reading
// citing evidence that is not there ("Summary cited an unverified source").
class ResearchRecordError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The record normalised by its schema, when its nine results are exactly the chart's
// positions (each graha once), evidence ids are unique and the summary cites only them.
runtime::Json parseCompletedResearch(const runtime::Json& record, const std::vector<ResearchPosition>& positions);

}  // namespace kirav::jyotish
