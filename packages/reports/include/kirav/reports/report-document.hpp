#pragma once
// The kundali report as a document: the bands, the cover with its index, the sections in their
// order, the closing page, study units packed into page groups, and the one-page report fitted to
// its single page. The result is the validated laid-out record the engine draws.

#include <functional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "kirav/reports/document-facts.hpp"
#include "kirav/reports/engine-protocol.hpp"
#include "kirav/reports/laid-out-report.hpp"
#include "kirav/reports/report-boxes.hpp"
#include "kirav/reports/report-engine.hpp"

namespace kirav::reports {

inline constexpr std::string_view kReportAlreadyPreparing = "A report is already being prepared.";
inline constexpr std::string_view kChooseGuidebookScope = "Choose the Guidebook scope.";
inline constexpr std::string_view kOnePageExceeded =
    "These details exceed the one-page layout. Use the guidebook to retain every field.";
inline constexpr std::string_view kNavamsaUnavailable = "Navamsa is unavailable for this report.";
inline constexpr std::string_view kStudyGroupSplit = "The report layout could not keep a complete study on one page.";
inline constexpr std::string_view kCalculationUnavailable = "This calculation is unavailable for these birth details.";
inline constexpr std::string_view kMangalUnavailable = "Mangal Dosha is unavailable for this birth record.";

// One entry of the cover's index: its title and the id of the section it links to.
struct IndexEntry {
  std::string_view title;
  std::string_view id;
  bool research = false;  // shown only for the research kind
};
const std::vector<IndexEntry>& reportIndex();

// What the sections are built with. `compact` is the one-page layout's denser variant.
struct SectionContext {
  const ReportDocumentFacts& facts;
  ReportDisplay display;
  bool compact = false;
};
// The content of one section (without its id, which the document adds), by id:
// "birth-record", "d1-research", "d1-positions", "chart-D1" ... "chart-D60", the study ids of the
// index, and "one-page-facts", "one-page-left", "one-page-right", "one-page-dasha".
using SectionBuilder = std::function<std::vector<Box>(const SectionContext&, std::string_view id)>;
// Built content brings its own headings; the document titles only "birth-record", "chart-D1"
// (the chapter the index names) and the sections it falls back to.
// The builders of this build; a section without one prints its facts' error or a short notice.
SectionBuilder& reportSectionBuilder();

// The header band (the invocation) and the footer band (the wordmark linked to the website).
ReportBand reportHeaderBand();
ReportBand reportFooterBand();

// Lays the document out. RenderError("layout_failed", <text above>) for a document that cannot
// be laid out; kReportAlreadyPreparing while another call runs.
LaidOutReport kiravPrepareReportDocument(const ReportDocumentFacts& facts, const ReportDisplay& display,
                                         const EngineProgress& progress = {}, std::stop_token stop = {});
// The same for a guidebook job only (kChooseGuidebookScope otherwise).
LaidOutReport kiravPrepareGuidebookDocument(const ReportDocumentFacts& facts, const ReportDisplay& display,
                                            const EngineProgress& progress = {}, std::stop_token stop = {});

// Keep ranges within the record's limit: when there are more, ranges inside another range that
// fits a page are left out (they change no page break).
std::vector<KeepRange> pruneKeepRanges(std::vector<KeepRange> keep, double pageHeight, std::size_t limit);

// The engine's layout step: reads the prepared content and lays out its document.
EngineLayoutOutcome layoutPreparedReport(const PrepareRequest& request, const EngineProgress& progress,
                                         std::stop_token stop);

}  // namespace kirav::reports
