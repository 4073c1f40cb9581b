#pragma once
// The file name of a report: the person's name (NFC, at most 80 code points, runs of anything
// but letters, marks and numbers as one "-"), the birth date in the birthplace's zone and the
// kind, e.g. "A-B-1990-05-01-kundali-guidebook.pdf".

#include <string>
#include <string_view>

namespace kirav::reports {

inline constexpr std::string_view kPrivateBirthRecord = "Private-birth-record";

// Whether a code point is a letter, a combining mark or a number (Unicode categories L, M, N):
// what a name keeps of itself in a file name and what the save rules accept.
bool isReportNameCharacter(char32_t codePoint);

// The name part alone ("Private-birth-record" when nothing is left).
std::string reportNamePart(std::string_view name);
// YYYY-MM-DD of the instant in the zone, years as the US English calendar writes them (era
// years before year 1). ReportJobError kReportJobInvalid for a text that is not an exact ISO
// instant or a zone that is not known.
std::string reportDatePart(std::string_view birthDate, std::string_view timezone);
// "one-page-kundali", "kundali-guidebook", "kundali-guidebook-plus-d1-phaladesh"; an unknown id
// takes the last.
std::string reportKindPart(std::string_view kind);

std::string kundaliReportFilename(std::string_view name, std::string_view birthDate, std::string_view timezone,
                                  std::string_view kind);
// The same after refusing an unknown kind with ReportJobError kInvalidReportKind.
std::string nativeReportFilename(std::string_view name, std::string_view birthDate, std::string_view timezone,
                                 std::string_view kind);

}  // namespace kirav::reports
