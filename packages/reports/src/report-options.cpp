/*
 * Holds the fixed catalogue of report kinds and the charts and studies that go with them. Lookups
 * search the catalogue by id, while the list selectors and the kind resolver treat whatever they
 * do not recognise as the guidebook.
 */
#include "kirav/reports/report-options.hpp"

#include <algorithm>

namespace kirav::reports {

// Order matters: reportKindPart takes the title of the last entry when a kind is unknown.
const std::array<KundaliReportOption, 3> kundaliReportOptions = {{
    {"one-page", "One-page Kundali",
     "Birth details, Lagna, Navamsa, all Vimshottari sub-periods, Ashtakavarga and Chalit."},
    {"guidebook", "Kundali Guidebook",
     "All 16 divisional charts, everything in the one-page Kundali, and additional study details."},
    {"d1-phaladesh", "Kundali Guidebook + D1 Phaladesh",
     "Everything in the guidebook, plus extensive birth chart readings supported by cited verses."},
}};

const std::array<std::string_view, 3> onePageReportStudyIds = {"chalit", "ashtakavarga", "dasha"};
const std::array<std::string_view, 10> guidebookReportStudyIds = {
    "mangal",  "jaiminiSeven",  "jaiminiEight", "chalit",   "ashtakavarga",
    "kpCusps", "annualReturns", "dasha",        "sadeSati", "transits"};
const std::array<std::string_view, 16> guidebookReportChartIds = {
    "D1", "D2", "D3", "D4", "D7", "D9", "D10", "D12", "D16", "D20", "D24", "D27", "D30", "D40", "D45", "D60"};
const std::array<std::string_view, 2> onePageReportChartIds = {"D1", "D9"};

// Returns null for an unknown id. The pointer refers to the constant table, so callers must not
// free it.
const KundaliReportOption* findKundaliReportOption(std::string_view id) {
  const auto it = std::find_if(kundaliReportOptions.begin(), kundaliReportOptions.end(),
                               [&](const KundaliReportOption& o) { return o.id == id; });
  return it == kundaliReportOptions.end() ? nullptr : &*it;
}

bool isKundaliReportKind(std::string_view id) { return findKundaliReportOption(id) != nullptr; }

// Only the one-page kind has its own list; the other kinds, unknown ones included, share the
// guidebook's.
std::span<const std::string_view> reportChartIds(std::string_view kind) {
  if (kind == kOnePageReport) return onePageReportChartIds;
  return guidebookReportChartIds;
}

std::span<const std::string_view> reportStudyIds(std::string_view kind) {
  if (kind == kOnePageReport) return onePageReportStudyIds;
  return guidebookReportStudyIds;
}

// Never fails: the phaladesh kind without permission for research, or an unknown value, becomes
// the guidebook.
std::string_view resolveNativeReportKind(std::string_view value, bool allowResearch) {
  if (value == kOnePageReport) return kOnePageReport;
  if (value == kPhaladeshReport && allowResearch) return kPhaladeshReport;
  return kGuidebookReport;
}

}  // namespace kirav::reports
