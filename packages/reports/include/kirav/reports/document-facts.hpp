#pragma once
// Reading a prepared report back: the one gate between the prepared record and the layout, so
// a record that was changed, truncated or prepared for another job is refused as a whole.

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "kirav/engine/time-scales.hpp"
#include "kirav/reports/report-job.hpp"
#include "kirav/runtime/json-schema.hpp"

namespace kirav::reports {

inline constexpr std::string_view kPreparedReportUnreadable =
    "The prepared report could not be read. Prepare a fresh report and retry.";
inline constexpr std::size_t kMaxPreparedReportUnits = 8388608;  // UTF-16 units of its JSON
inline constexpr std::size_t kMaxDatePaths = 5000;

// Raised for any record that breaks a rule; what() is kPreparedReportUnreadable, `reason`
// names the rule for diagnostics and tests.
class PreparedReportError : public std::runtime_error {
 public:
  explicit PreparedReportError(std::string reason)
      : std::runtime_error(std::string(kPreparedReportUnreadable)), reason_(std::move(reason)) {}
  const std::string& reason() const noexcept { return reason_; }

 private:
  std::string reason_;
};

using ReportDatePath = std::vector<std::string>;

// What the layout reads. Results are {data, error} records as prepared; every listed date path
// is resolved into `dates`.
struct ReportDocumentFacts {
  NativeReportJob job;
  std::string filename;
  runtime::Json research;  // {results, summary} or null
  runtime::Json natal;
  runtime::Json charts;                                        // [{id, result}]
  runtime::Json birthPanchang;                                 // the data or null
  std::map<std::string, runtime::Json, std::less<>> advanced;  // results by study id, all but "mangal"
  engine::Instant asOf = 0;
  runtime::Json mangal;          // the "mangal" result, or null for the one-page kind
  runtime::Json dashaReference;  // the 120-year reference periods, a result record
  std::map<ReportDatePath, engine::Instant> dates;
  // The instant at a listed path, or nothing.
  std::optional<engine::Instant> dateAt(const ReportDatePath& path) const;
};

// The structure of a version 2 record (bounds of texts and lists, result records); the other
// rules are checked by readReportDocumentFacts on top.
const runtime::schema::Schema& preparedReportSchema();

ReportDocumentFacts readReportDocumentFacts(const runtime::Json& record);
// The same from JSON text (bounded before it is parsed).
ReportDocumentFacts readReportDocumentFacts(std::string_view text);

}  // namespace kirav::reports
