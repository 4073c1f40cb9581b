#pragma once
// The date labels of the study cards, written as the "en-IN" locale writes them ("5 Sept 2001,
// 5:45 am", "Wednesday, 5 September 2001", "5 Sept 2001") from the zone's exact wall clock.

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "kirav/engine/time-scales.hpp"
#include "kirav/jyotish/profile.hpp"

namespace kirav::jyotish {

inline constexpr std::string_view kInvalidCalendarLabel = "Invalid selected calendar label.";
class InvalidCalendarLabel : public std::runtime_error {
 public:
  InvalidCalendarLabel() : std::runtime_error(std::string(kInvalidCalendarLabel)) {}
};

// Every formatter reads the zone's exact clock and raises WallClockError for a zone it cannot
// read.
// "5 Sept 2001, 5:45 am"; "Unavailable" without an instant.
std::string formatJyotishStudyDate(std::optional<engine::Instant> instant, std::string_view zone);
// The label itself when it is a study date label, else raises InvalidCalendarLabel.
std::string validateJyotishStudyDateLabel(std::string_view label);

struct JyotishPeriodLabelParts {
  std::string date;  // "05/09/2001"
  std::string time;  // "5:45 am"
  std::string day;   // "5 Sept 2001"
  bool operator==(const JyotishPeriodLabelParts&) const = default;
};
JyotishPeriodLabelParts jyotishPeriodLabelParts(std::string_view label);
struct JyotishDateTime {
  std::string date, time;
  bool operator==(const JyotishDateTime&) const = default;
};
// {date, time} of formatJyotishStudyDate's label.
JyotishDateTime formatJyotishPeriodDate(std::optional<engine::Instant> instant, std::string_view zone);
// {"5 September 2001" (or "Wednesday, 5 September 2001" with the weekday), "5:45 am"}.
JyotishDateTime formatJyotishBirthInstant(engine::Instant instant, std::string_view zone, bool weekday = false);
// The same for a profile's birth in its zone; nothing for an invalid record.
std::optional<JyotishDateTime> formatJyotishBirthRecord(const JyotishProfile& profile);
// "Wednesday, 5 September 2001".
std::string formatJyotishStudyDay(engine::Instant instant, std::string_view zone);
// "2001".
std::string formatJyotishStudyYear(engine::Instant instant, std::string_view zone);
// "5 Sept 2001 – 7 Oct 2002", or "Timeframe unavailable" when either end is missing.
std::string formatJyotishStudyRange(std::optional<engine::Instant> start, std::optional<engine::Instant> end,
                                    std::string_view zone);

}  // namespace kirav::jyotish
