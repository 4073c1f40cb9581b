// File names through ICU: NFC and the general categories of its Unicode version, so the
// rule does not depend on the locale or on which names a hand-written table happened to know.

#include "kirav/reports/report-filename.hpp"

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include "kirav/engine/time-zones.hpp"
#include "kirav/reports/report-job.hpp"
#include "kirav/reports/report-options.hpp"
#include "kirav/runtime/civil-date.hpp"

namespace kirav::reports {
namespace {

// Counts code points read from the normalized name, including those that are replaced, not
// characters written.
constexpr int32_t kNameCodePoints = 80;

// Keeps the last two decimal digits, so 7 gives "07".
std::string twoDigits(unsigned n) { return std::string{char('0' + n / 10 % 10), char('0' + n % 10)}; }

}  // namespace

// Accepts letters, marks and numbers. Marks matter because many Indic vowel signs are marks;
// without them such names would be broken up by dashes.
bool isReportNameCharacter(char32_t c) {
  const auto mask = U_GET_GC_MASK(static_cast<UChar32>(c));
  return (mask & (U_GC_L_MASK | U_GC_M_MASK | U_GC_N_MASK)) != 0;
}

// Turns each run of other characters between kept ones into a single dash and drops such runs at
// either end: " Asha  Rao!" gives "Asha-Rao".
std::string reportNamePart(std::string_view name) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
  icu::UnicodeString text =
      icu::UnicodeString::fromUTF8(icu::StringPiece(name.data(), static_cast<int32_t>(name.size())));
  icu::UnicodeString normal = U_SUCCESS(status) ? nfc->normalize(text, status) : text;
  // If ICU fails, the name is used as it came rather than failing the report.
  if (U_FAILURE(status)) normal = text;

  std::string out;
  bool pendingDash = false;
  int32_t index = 0;
  for (int32_t n = 0; n < kNameCodePoints && index < normal.length(); ++n) {
    // Reads a whole code point and steps past it, so a surrogate pair is not split.
    const UChar32 c = normal.char32At(index);
    index = normal.moveIndex32(index, 1);
    if (!isReportNameCharacter(static_cast<char32_t>(c))) {
      pendingDash = true;
      continue;
    }
    if (pendingDash && !out.empty()) out += '-';
    pendingDash = false;
    icu::UnicodeString(c).toUTF8String(out);
  }
  return out.empty() ? std::string(kPrivateBirthRecord) : out;
}

// Gives the calendar date at the birth place, not the UTC one: 1990-01-01T20:00:00.000Z in
// Asia/Kolkata is 19800 seconds ahead, 01:30 the next day, so the result is "1990-01-02". Throws
// on an inexact timestamp or unknown zone.
std::string reportDatePart(std::string_view birthDate, std::string_view timezone) {
  const auto instant = exactIsoInstant(birthDate);
  if (!instant || !engine::isKnownZoneName(timezone)) throw ReportJobError(std::string(kReportJobInvalid));
  const int offsetSeconds = engine::utcOffsetSeconds(timezone, *instant);
  const int64_t localMs = *instant + static_cast<int64_t>(offsetSeconds) * 1000;
  // Floor division keeps moments before 1970 on the right day: -1 ms belongs to day -1, where
  // plain division would give day 0.
  const runtime::CivilDate date = runtime::civilFromDays(runtime::floorDiv(localMs, 86'400'000));
  // The US English calendar counts years of the era: year 0 is 1 BC, written "1".
  const int64_t year = date.year > 0 ? date.year : 1 - date.year;
  return std::to_string(year) + "-" + twoDigits(date.month) + "-" + twoDigits(date.day);
}

// Builds the part from the option's title: "Kundali Guidebook + D1 Phaladesh" becomes
// "kundali-guidebook-plus-d1-phaladesh". An unknown kind takes the title of the last option.
std::string reportKindPart(std::string_view kind) {
  const KundaliReportOption* option = findKundaliReportOption(kind);
  std::string title(option ? option->title : kundaliReportOptions.back().title);
  std::string lower;
  for (char c : title) lower += (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
  std::string replaced;
  for (char c : lower) {
    if (c == '+')
      replaced += "plus";
    else
      replaced += c;
  }
  std::string out;
  bool inRun = false;
  for (char c : replaced) {
    const bool keep = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    if (keep) {
      out += c;
      inRun = false;
    } else if (!inRun) {
      out += '-';
      inRun = true;
    }
  }
  return out;
}

std::string kundaliReportFilename(std::string_view name, std::string_view birthDate, std::string_view timezone,
                                  std::string_view kind) {
  return reportNamePart(name) + "-" + reportDatePart(birthDate, timezone) + "-" + reportKindPart(kind) + ".pdf";
}

// Rejects an unknown kind first, because kundaliReportFilename would quietly use the fallback
// title.
std::string nativeReportFilename(std::string_view name, std::string_view birthDate, std::string_view timezone,
                                 std::string_view kind) {
  if (!isKundaliReportKind(kind)) throw ReportJobError(std::string(kInvalidReportKind));
  return kundaliReportFilename(name, birthDate, timezone, kind);
}

}  // namespace kirav::reports
