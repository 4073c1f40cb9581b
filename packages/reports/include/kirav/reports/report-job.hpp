#pragma once
// The report job: which report of which birth, read at which study instant. A job is checked
// once when it is made or read and is immutable afterwards (shared as const).

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "kirav/engine/time-scales.hpp"
#include "kirav/jyotish/profile.hpp"
#include "kirav/runtime/json-schema.hpp"

namespace kirav::reports {

inline constexpr std::string_view kReportJobInvalid = "Check the birth record and report settings before trying again.";
inline constexpr std::string_view kInvalidStudyDate = "Choose a valid study date.";
inline constexpr std::string_view kInvalidReportKind = "Choose a valid report type.";

// A job, study date or kind that fails its rules; what() is the user's text above.
class ReportJobError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The birth as a report holds it: the saved profile's fields with the report's bounds.
struct ReportProfile {
  std::string name;                   // at most 2000 characters
  std::optional<std::string> gender;  // "female" | "male"
  std::string birthDate;              // exact ISO UTC text (toISOString form)
  double latitude = 0;                // -90..90
  double longitude = 0;               // -180..180
  std::string timezone;               // 1..100 characters, a known zone name
  int timezoneOffsetMinutes = 0;      // -1440..1440
  std::string location;               // at most 4000 characters
  bool operator==(const ReportProfile&) const = default;
};
ReportProfile reportProfileOf(const jyotish::JyotishProfile& profile);

struct NativeReportJob {
  int version = 1;
  std::string kind;
  ReportProfile profile;
  std::string asOf;  // exact ISO UTC text: the study date
  engine::Instant birthInstant() const;
  engine::Instant asOfInstant() const;
  bool operator==(const NativeReportJob&) const = default;
};

// The job with `asOf` (now on the system clock when absent). ReportJobError: kInvalidStudyDate
// for an instant a date cannot hold, kReportJobInvalid for a job outside the rules.
NativeReportJob createNativeReportJob(std::string_view kind, const ReportProfile& profile,
                                      std::optional<engine::Instant> asOf = std::nullopt);
// A job from its JSON; ReportJobError kReportJobInvalid for anything outside the rules.
NativeReportJob readNativeReportJob(const runtime::Json& value);
runtime::Json toJson(const NativeReportJob& job);
// The strict JSON form of a version 1 job (structure and bounds; the zone and the exactness of
// the ISO texts are checked by readNativeReportJob on top).
const runtime::schema::Schema& nativeReportJobSchema();

// The instant of an ISO text exactly as toISOString writes it (YYYY-MM-DDTHH:MM:SS.mmmZ, or a
// signed six-digit year), within the range a date holds; nothing for any other text.
std::optional<engine::Instant> exactIsoInstant(std::string_view text);
// Whether an instant lies within +-8.64e15 ms, the range a date holds.
bool isDateInstant(double ms);

}  // namespace kirav::reports
