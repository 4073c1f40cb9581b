#pragma once
// Preparing a report: every calculated fact the report prints, as one portable record
// (version 2) that the report engine lays out. Each chart and study becomes a result of data
// or error, so one failing calculation prints its error in place; only the natal chart is
// required.

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "kirav/jyotish/study-slot.hpp"
#include "kirav/reports/report-job.hpp"
#include "kirav/runtime/cancellation.hpp"
#include "kirav/runtime/json-text.hpp"

namespace kirav::reports {

inline constexpr std::string_view kReportFactsUnprepared = "Report facts could not be prepared.";
inline constexpr std::string_view kBirthPanchangUnavailable = "Birth Panchang unavailable";
inline constexpr std::string_view kChartUnavailable = "Chart unavailable";
inline constexpr std::string_view kDashaUnavailable = "Dasha unavailable";

// A cancelled preparation: an AbortError whose message is "Report preparation cancelled.".
class ReportPreparationCancelled : public runtime::AbortError {
 public:
  static constexpr const char* kMessage = "Report preparation cancelled.";
  const char* what() const noexcept override { return kMessage; }
};

// One finished task: stage "birth", "chart" or "study", its id, and the count so far (from 1).
struct ReportProgress {
  std::string_view stage;
  std::string id;
  int completed = 0;
  int total = 0;
};
using ReportProgressCallback = std::function<void(const ReportProgress&)>;

// The prepared record, shared and never changed after it is made.
using PreparedReport = std::shared_ptr<const runtime::Json>;

// The tasks of a kind: 3 + charts + studies (8 for "one-page", 29 for the others).
int reportTaskCount(std::string_view kind);

// Runs the tasks in order with a 4 ms checkpoint before each and a cancellation check after
// each. Raises ReportJobError for an invalid job, the natal chart's own error when it fails
// (kReportFactsUnprepared when it cannot be made portable), ReportPreparationCancelled when
// the signal stops.
PreparedReport prepareNativeReportContent(const NativeReportJob& job, const jyotish::StudySignal& signal = {},
                                          const ReportProgressCallback& progress = {});

// A copy with `research` = {results, summary}, after the completed research has been read
// against the natal chart's positions (jyotish::ResearchRecordError when it does not fit).
PreparedReport attachNativeReportResearch(const PreparedReport& prepared, const runtime::Json& results,
                                          const runtime::Json& summary);

}  // namespace kirav::reports
