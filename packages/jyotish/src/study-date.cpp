// The study date labels in the forms the "en-IN" locale gives them, built from the zone's exact
// wall clock so that no platform formatter is needed.

#include "kirav/jyotish/study-date.hpp"

#include <array>

#include "kirav/engine/time-scales.hpp"
#include "kirav/jyotish/wall-time.hpp"

namespace kirav::jyotish {

using engine::Instant;

namespace {

// September has four letters here, which is why readLabel must know "Sept" as well as "Sep". A
// change to these names has to be matched there, or formatJyotishStudyDate would fall back to
// numeric dates for that month.
constexpr std::array<std::string_view, 12> kShortMonths = {"Jan", "Feb", "Mar",  "Apr", "May", "Jun",
                                                           "Jul", "Aug", "Sept", "Oct", "Nov", "Dec"};
constexpr std::array<std::string_view, 12> kLongMonths = {"January",   "February", "March",    "April",
                                                          "May",       "June",     "July",     "August",
                                                          "September", "October",  "November", "December"};
constexpr std::array<std::string_view, 7> kWeekdays = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                                       "Thursday", "Friday", "Saturday"};

// A moment split into local calendar fields and its weekday. Both come from the same zone-shifted
// milliseconds, so they cannot disagree around midnight.
struct Clock {
  BirthWallTime wall;
  int weekday;  // 0 = Sunday
};

Clock clockAt(Instant t, std::string_view zone) {
  const Instant ms = instantToBirthUtcWallTime(t, zone);
  // Flooring, not truncation, keeps moments before 1970 on the right day: one millisecond before
  // the epoch gives day -1, where plain division would give 0.
  const int64_t days = engine::floorDiv(ms, engine::kDayMs);
  // Day 0, 1 January 1970, was a Thursday, hence the 4: (0 + 4) mod 7 = 4, which is Thursday in
  // kWeekdays. Day -1 gives 3, Wednesday, and day -5 gives -1, which floorMod brings to 6,
  // Saturday, instead of a negative index.
  return {wallTimeFromUtcMs(ms), static_cast<int>(engine::floorMod(days + 4, 7))};
}

// Works for 0 to 99 only: 7 gives "07", while 100 would yield a character that is not a digit.
std::string two(int v) { return std::string{static_cast<char>('0' + v / 10), static_cast<char>('0' + v % 10)}; }

std::string shortDate(const BirthWallTime& w) {
  return std::to_string(w.day) + " " + std::string(kShortMonths[w.month - 1]) + " " + std::to_string(w.year);
}

std::string longDate(const Clock& c, bool weekday) {
  std::string out = weekday ? std::string(kWeekdays[c.weekday]) + ", " : std::string();
  return out + std::to_string(c.wall.day) + " " + std::string(kLongMonths[c.wall.month - 1]) + " " +
         std::to_string(c.wall.year);
}

// 12-hour clock: 00:05 is 12:05 am, 12:30 is 12:30 pm.
std::string clockText(const BirthWallTime& w) {
  const int h = w.hour % 12 == 0 ? 12 : w.hour % 12;
  return std::to_string(h) + ":" + two(w.minute) + (w.hour < 12 ? " am" : " pm");
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Digits at `pos` (1..maxDigits, no leading zero); advances pos.
std::optional<int> number(std::string_view s, std::size_t& pos, std::size_t maxDigits) {
  std::size_t n = 0;
  while (pos + n < s.size() && isDigit(s[pos + n]) && n <= maxDigits) ++n;
  // The scan above may count one digit past the limit, which is how a run that is too long is
  // noticed: with a limit of 2, "2024" stops at n = 3 and is refused rather than read as 20. On
  // refusal pos is left where it was.
  if (n == 0 || n > maxDigits || s[pos] == '0') return std::nullopt;
  int v = 0;
  for (std::size_t i = 0; i < n; ++i) v = v * 10 + (s[pos + i] - '0');
  pos += n;
  return v;
}

// Leaves pos alone on a mismatch, so that callers can try several literals in turn at the same
// place.
bool take(std::string_view s, std::size_t& pos, std::string_view literal) {
  if (s.substr(pos, literal.size()) != literal) return false;
  pos += literal.size();
  return true;
}

// The numeric date of a parsed label, plus the offset at which its time text begins. For "5 Sept
// 2024, 3:07 pm" the offset is 13, the position of the 3.
struct LabelFields {
  int day, month, year;
  std::size_t timeStart;
};

// Strict reader for labels such as "5 Sept 2024, 3:07 pm" or "5 Sep 2024 at 3:07 PM". The whole
// text must match, since whatever follows the minutes and a space is compared with the period
// names; one trailing character is enough to refuse it. The date must also exist in the calendar.
std::optional<LabelFields> readLabel(std::string_view s) {
  if (s.size() > 64) return std::nullopt;
  std::size_t pos = 0;
  const auto day = number(s, pos, 2);
  if (!day || !take(s, pos, " ")) return std::nullopt;
  int month = 0;
  static constexpr std::array<std::string_view, 13> kNames = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul",
                                                              "Aug", "Sep", "Oct", "Nov", "Dec", "Sept"};
  // "Sept" before "Sep", so that the longer name is read whole.
  if (take(s, pos, "Sept")) {
    month = 9;
  } else {
    for (int m = 0; m < 12 && !month; ++m)
      if (take(s, pos, kNames[m])) month = m + 1;
  }
  if (!month || !take(s, pos, " ")) return std::nullopt;
  const auto year = number(s, pos, 6);
  if (!year) return std::nullopt;
  if (!take(s, pos, " at ") && !take(s, pos, ", ")) return std::nullopt;
  const std::size_t timeStart = pos;
  const auto hour = number(s, pos, 2);
  // Hours run from 1 to 12. Zero and forms like "03" have already been refused by number, which
  // takes no leading zero.
  if (!hour || *hour > 12 || !take(s, pos, ":")) return std::nullopt;
  // Minutes need exactly two digits, zero-padded, and the first may be at most 5, so 59 is the
  // highest. The length test comes first to keep both reads inside the text.
  if (pos + 2 > s.size() || !isDigit(s[pos]) || !isDigit(s[pos + 1]) || s[pos] > '5') return std::nullopt;
  pos += 2;
  if (!take(s, pos, " ")) return std::nullopt;
  const std::string_view period = s.substr(pos);
  if (period != "am" && period != "pm" && period != "AM" && period != "PM") return std::nullopt;
  const bool leap = (*year % 4 == 0 && *year % 100 != 0) || *year % 400 == 0;
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // The bool adds one day in a leap February: 28 + 1 = 29 for 2024, but 28 for 1900, which is
  // divisible by 100 and not by 400.
  if (*day > kDays[month - 1] + (month == 2 && leap)) return std::nullopt;
  return LabelFields{*day, month, *year, timeStart};
}

}  // namespace

// The label is checked with the same reader that later takes it apart, so the two forms cannot
// drift unnoticed. For year 0 the reader refuses the leading zero, and the result would be of the
// form "5/3/0, 3:07 pm".
std::string formatJyotishStudyDate(std::optional<Instant> instant, std::string_view zone) {
  if (!instant) return "Unavailable";
  const Clock c = clockAt(*instant, zone);
  std::string label = shortDate(c.wall) + ", " + clockText(c.wall);
  if (!readLabel(label))  // a year the label form cannot carry: numeric parts
    label = std::to_string(c.wall.day) + "/" + std::to_string(c.wall.month) + "/" + std::to_string(c.wall.year) + ", " +
            clockText(c.wall);
  return label;
}

std::string validateJyotishStudyDateLabel(std::string_view label) {
  if (!readLabel(label)) throw InvalidCalendarLabel();
  return std::string(label);
}

// Splits a label into a padded numeric date, the time text and a short date. "5 Sept 2024, 3:07
// pm" gives "05/09/2024", "3:07 pm" and "5 Sept 2024". The month in the last part is copied from
// the label, so "Sep" stays "Sep". Text that readLabel refuses throws InvalidCalendarLabel.
JyotishPeriodLabelParts jyotishPeriodLabelParts(std::string_view label) {
  const auto f = readLabel(label);
  if (!f) throw InvalidCalendarLabel();
  const std::string_view monthName = label.substr(label.find(' ') + 1);
  return {two(f->day) + "/" + two(f->month) + "/" + std::to_string(f->year), std::string(label.substr(f->timeStart)),
          std::to_string(f->day) + " " + std::string(monthName.substr(0, monthName.find(' '))) + " " +
              std::to_string(f->year)};
}

JyotishDateTime formatJyotishPeriodDate(std::optional<Instant> instant, std::string_view zone) {
  const std::string label = formatJyotishStudyDate(instant, zone);
  // Has to return before the split: "Unavailable" is not a date label and would throw there.
  if (!instant) return {label, label};
  const JyotishPeriodLabelParts parts = jyotishPeriodLabelParts(label);
  return {parts.date, parts.time};
}

JyotishDateTime formatJyotishBirthInstant(Instant instant, std::string_view zone, bool weekday) {
  const Clock c = clockAt(instant, zone);
  return {longDate(c, weekday), clockText(c.wall)};
}

// The profile is written out and parsed again, so that the birth date is read from the one text
// form the parser returns. Gives nullopt if that parse fails.
std::optional<JyotishDateTime> formatJyotishBirthRecord(const JyotishProfile& profile) {
  const auto p = parseJyotishProfile(writeJyotishProfile(profile));
  if (!p) return std::nullopt;
  // Fixed offsets into the form YYYY-MM-DDTHH:MM:SS.mmm: the year is at 0, the month at 5, the
  // seconds at 17. The milliseconds, at 20, are added separately below because BirthWallTime is
  // filled here only down to seconds.
  const BirthWallTime w{std::stoi(p->birthDate.substr(0, 4)),  std::stoi(p->birthDate.substr(5, 2)),
                        std::stoi(p->birthDate.substr(8, 2)),  std::stoi(p->birthDate.substr(11, 2)),
                        std::stoi(p->birthDate.substr(14, 2)), std::stoi(p->birthDate.substr(17, 2))};
  // The text is taken as UTC, giving the exact instant; the profile's zone is applied afterwards,
  // by the formatter.
  const Instant birth = wallTimeAsUtcMs(w) + std::stoi(p->birthDate.substr(20, 3));
  try {
    return formatJyotishBirthInstant(birth, p->timezone);
  } catch (const WallClockError&) {
    return std::nullopt;
  }
}

std::string formatJyotishStudyDay(Instant instant, std::string_view zone) {
  return longDate(clockAt(instant, zone), true);
}

// The year is that of the zone's wall clock, not of UTC: 20:00 UTC on 31 December 2023 is already
// 2024 in India, five and a half hours ahead.
std::string formatJyotishStudyYear(Instant instant, std::string_view zone) {
  return std::to_string(clockAt(instant, zone).wall.year);
}

// Both ends are needed; with either missing there is no partial range. The ends are printed in the
// order given, without comparing them, and each shows its date without a time.
std::string formatJyotishStudyRange(std::optional<Instant> start, std::optional<Instant> end, std::string_view zone) {
  if (!start || !end) return "Timeframe unavailable";
  return shortDate(clockAt(*start, zone).wall) + " \u2013 " + shortDate(clockAt(*end, zone).wall);
}

}  // namespace kirav::jyotish
