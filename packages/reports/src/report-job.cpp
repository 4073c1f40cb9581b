/*
 * Checks report jobs and converts them between JSON and NativeReportJob. A job created in the
 * process takes the same path as one read from outside: it is filled in, written to JSON, then
 * read back through the schema and the zone lookup, so one set of rules covers both. Timestamps
 * stay as text in the job and must have one exact ISO form, which is tested by parsing them and
 * printing them again. Broken rules surface as ReportJobError.
 */
#include "kirav/reports/report-job.hpp"

#include <cmath>

#include "kirav/engine/time-zones.hpp"
#include "kirav/reports/report-options.hpp"
#include "kirav/runtime/civil-date.hpp"
#include "kirav/runtime/clock.hpp"

namespace kirav::reports {
namespace {

namespace s = runtime::schema;
using runtime::Json;

// 100,000,000 days of 86,400,000 ms on either side of 1970, the range of a JavaScript Date. It
// lies below 2^53, so whole milliseconds are exact in a double.
constexpr double kMaxDateMs = 8.64e15;

// Reads exactly n ASCII digits starting at the given index, and fails if the text ends sooner. The
// output may hold a partial value after a failure.
bool digitsAt(std::string_view t, std::size_t at, std::size_t n, int64_t& out) {
  if (at + n > t.size()) return false;
  out = 0;
  for (std::size_t i = at; i < at + n; ++i) {
    if (t[i] < '0' || t[i] > '9') return false;
    out = out * 10 + (t[i] - '0');
  }
  return true;
}

s::Schema buildJobSchema() {
  // The length range is only a first bound; the refinement then admits just the lengths 24 and 27
  // that exactIsoInstant accepts.
  const s::Schema isoText =
      s::text({.min = 20, .max = 27})
          .refine([](const Json& v) { return exactIsoInstant(v.get_ref<const std::string&>()).has_value(); },
                  "not an exact ISO timestamp");
  const s::Schema profile = s::object({
      s::required("name", s::text({.max = 2000})),
      s::optional("gender", s::oneOf({"female", "male"})),
      s::required("birthDate", isoText),
      s::required("latitude", s::number({.min = -90, .max = 90})),
      s::required("longitude", s::number({.min = -180, .max = 180})),
      s::required("timezone", s::text({.min = 1, .max = 100})),
      s::required("timezoneOffsetMinutes", s::integer(-1440, 1440)),
      s::required("location", s::text({.max = 4000})),
  });
  return s::object({s::required("version", s::literal(1)),
                    s::required("kind", s::oneOf({"one-page", "guidebook", "d1-phaladesh"})),
                    s::required("profile", profile), s::required("asOf", isoText)});
}

Json profileJson(const ReportProfile& p) {
  Json j = Json::object();
  j["name"] = p.name;
  // An unset gender leaves the key out, which is how the schema's optional field expresses
  // absence.
  if (p.gender) j["gender"] = *p.gender;
  j["birthDate"] = p.birthDate;
  j["latitude"] = p.latitude;
  j["longitude"] = p.longitude;
  j["timezone"] = p.timezone;
  j["timezoneOffsetMinutes"] = p.timezoneOffsetMinutes;
  j["location"] = p.location;
  return j;
}

}  // namespace

// Both limits are included; NaN and the infinities are refused.
bool isDateInstant(double ms) { return std::isfinite(ms) && std::abs(ms) <= kMaxDateMs; }

// Accepts a four-digit year, or a sign with six digits, followed by month, day, time with
// milliseconds and "Z". Other ISO spellings, such as one without milliseconds, give nullopt.
std::optional<engine::Instant> exactIsoInstant(std::string_view t) {
  std::size_t at = 0;
  int64_t year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, milli = 0;
  if (!t.empty() && (t[0] == '+' || t[0] == '-')) {
    if (!digitsAt(t, 1, 6, year)) return std::nullopt;
    if (t[0] == '-') year = -year;
    at = 7;
  } else {
    if (!digitsAt(t, 0, 4, year)) return std::nullopt;
    at = 4;
  }
  // After the year, "-MM-DDTHH:MM:SS.mmmZ" takes 20 characters, so the total is 24 or 27. Fixing
  // the length here also lets sep index the text without a bounds check.
  if (t.size() != at + 20) return std::nullopt;
  const auto sep = [&](std::size_t off, char c) { return t[at + off] == c; };
  if (!sep(0, '-') || !digitsAt(t, at + 1, 2, month) || !sep(3, '-') || !digitsAt(t, at + 4, 2, day) || !sep(6, 'T') ||
      !digitsAt(t, at + 7, 2, hour) || !sep(9, ':') || !digitsAt(t, at + 10, 2, minute) || !sep(12, ':') ||
      !digitsAt(t, at + 13, 2, second) || !sep(15, '.') || !digitsAt(t, at + 16, 3, milli) || !sep(19, 'Z'))
    return std::nullopt;
  // The day has only a lower bound here, since month lengths and leap years are settled by the
  // comparison at the end.
  if (month < 1 || month > 12 || day < 1 || hour > 23 || minute > 59 || second > 59) return std::nullopt;
  const int64_t days = runtime::daysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day));
  const double ms = static_cast<double>(days) * 86'400'000.0 +
                    static_cast<double>(((hour * 60 + minute) * 60 + second) * 1000 + milli);
  // Six-digit years can lie beyond the date range, so this must come before the conversion to an
  // instant.
  if (!isDateInstant(ms)) return std::nullopt;
  const auto instant = static_cast<engine::Instant>(ms);
  // A day past the month's end (02-30) rolls over and so prints differently.
  if (engine::toIsoString(instant) != t) return std::nullopt;
  return instant;
}

ReportProfile reportProfileOf(const jyotish::JyotishProfile& p) {
  return {p.name, p.gender, p.birthDate, p.latitude, p.longitude, p.timezone, p.timezoneOffsetMinutes, p.location};
}

// Falls back to the epoch instead of failing when the text is not exact. For a job returned by
// readNativeReportJob the text has already passed the schema.
engine::Instant NativeReportJob::birthInstant() const { return exactIsoInstant(profile.birthDate).value_or(0); }
engine::Instant NativeReportJob::asOfInstant() const { return exactIsoInstant(asOf).value_or(0); }

const s::Schema& nativeReportJobSchema() {
  // Built on the first call and shared afterwards; C++ makes this initialization safe across
  // threads.
  static const s::Schema schema = buildJobSchema();
  return schema;
}

Json toJson(const NativeReportJob& job) {
  return {{"version", job.version}, {"kind", job.kind}, {"profile", profileJson(job.profile)}, {"asOf", job.asOf}};
}

// Throws the same error for a schema violation and an unknown zone. The version is not copied,
// because the schema admits only 1 and the job keeps its default.
NativeReportJob readNativeReportJob(const Json& value) {
  const auto checked = nativeReportJobSchema().check(value);
  if (!checked) throw ReportJobError(std::string(kReportJobInvalid));
  const Json& v = checked.value();
  const Json& p = v["profile"];
  const std::string timezone = p["timezone"].get<std::string>();
  // The schema only limits the length of the zone, so whether it exists is checked separately.
  if (!engine::isKnownZoneName(timezone)) throw ReportJobError(std::string(kReportJobInvalid));
  NativeReportJob job;
  job.kind = v["kind"].get<std::string>();
  job.profile.name = p["name"].get<std::string>();
  if (p.contains("gender")) job.profile.gender = p["gender"].get<std::string>();
  job.profile.birthDate = p["birthDate"].get<std::string>();
  job.profile.latitude = p["latitude"].get<double>();
  job.profile.longitude = p["longitude"].get<double>();
  job.profile.timezone = timezone;
  job.profile.timezoneOffsetMinutes = p["timezoneOffsetMinutes"].get<int>();
  job.profile.location = p["location"].get<std::string>();
  job.asOf = v["asOf"].get<std::string>();
  return job;
}

NativeReportJob createNativeReportJob(std::string_view kind, const ReportProfile& profile,
                                      std::optional<engine::Instant> asOf) {
  // Without a given instant the study date is the current time.
  const double at = asOf ? static_cast<double>(*asOf) : runtime::systemClock().wallMs();
  // Checked while still a double, because converting an out-of-range or non-finite value to an
  // integer is undefined.
  if (!isDateInstant(at)) throw ReportJobError(std::string(kInvalidStudyDate));
  NativeReportJob job{1, std::string(kind), profile, engine::toIsoString(static_cast<engine::Instant>(at))};
  // The same rules as a job read from outside: a bad latitude, zone or kind fails here.
  return readNativeReportJob(toJson(job));
}

}  // namespace kirav::reports
