#pragma once
// The report's sections as boxes: the birth record, one section per divisional chart (both
// diagrams, the facts and the house list), the nine study sections, the research chapter's
// "D1 Reading" and "D1 Positions", and the pieces the one-page report reuses. Each section is
// one box with its anchor id and the section role; a failed study prints its error in place.

#include <string>
#include <vector>

#include "kirav/engine/chart-tables.hpp"
#include "kirav/reports/document-facts.hpp"
#include "kirav/reports/report-boxes.hpp"
#include "kirav/reports/report-document.hpp"
#include "kirav/runtime/website.hpp"

namespace kirav::reports {

// How names are shown (the display options of the document).
struct SectionOptions {
  engine::NameDisplayPreference names;
  std::string websiteBaseUrl = std::string(runtime::kWebsiteBaseUrl);  // verse pages, the assistant's page
};

// "birth-record": the card of fifteen facts.
Box birthRecordSection(const ReportDocumentFacts& facts, const SectionOptions& options);
// "chart-D1" ... "chart-D60" for facts.charts[index], or its unavailable alert.
Box chartSection(const ReportDocumentFacts& facts, std::size_t index, const SectionOptions& options);
// "mangal-dosha" ... "transits", in report order.
std::vector<Box> studySections(const ReportDocumentFacts& facts, const SectionOptions& options);

// The research chapter of "d1-phaladesh": "D1 Reading" (nothing without a summary) and
// "D1 Positions" with its coverage table and one article per position.
std::optional<Box> researchReadingSection(const ReportDocumentFacts& facts, const SectionOptions& options);
Box researchPositionsSection(const ReportDocumentFacts& facts, const SectionOptions& options);

// ---- Pieces of the one-page report ----

struct LabelledValue {
  std::string label;
  std::string value;
};
// The 24 birth and panchang facts, three to a row in this order.
std::vector<LabelledValue> onePageBirthFacts(const ReportDocumentFacts& facts, const SectionOptions& options);
// The Bhava Chalit placements table, and the ashtakavarga transposed (signs as columns with
// short labels); an error paragraph when the study failed.
Box chalitPlacementsTable(const ReportDocumentFacts& facts, const SectionOptions& options);
Box transposedAshtakavargaTable(const ReportDocumentFacts& facts, const SectionOptions& options);
// The short column label of a sign name: Devanagari in full, English cut to three letters,
// others to four ("Vrsh" for Vrishabha, "Vrsc" for Vrischika).
std::string shortSignLabel(std::string_view name);

// The document's section builder: the content of a section by its id (without the id and role
// the document gives it), or nothing for an id this build does not draw. Also "one-page-facts",
// "one-page-left" (the D1 and D9 tables) and "one-page-right" (Bhava Chalit, ashtakavarga).
std::vector<Box> buildReportSection(const SectionContext& context, std::string_view id);

// The texts of a box tree in reading order, one entry per paragraph, heading, cell or drawing
// label (for checks and diagnostics).
std::vector<std::string> boxTexts(const Box& box);

}  // namespace kirav::reports
