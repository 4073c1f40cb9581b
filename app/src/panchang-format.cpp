// Clock, date and duration texts of the almanac screen in each language, and the small derived
// values. Every screen text with a date, a time or a duration goes through these.

#include <array>
#include <cmath>
#include <numbers>

#include "kirav/app/messages.hpp"
#include "kirav/app/panchang-screen.hpp"
#include "kirav/engine/time-scales.hpp"
#include "kirav/engine/time-zones.hpp"
#include "kirav/runtime/number-text.hpp"

namespace kirav::app {

namespace {

// Indexed by the weekday number that dateParts returns, so Sunday has to stay first. The entries
// are message ids, and callers pass them through msg to get the word in the reader's language.
constexpr std::array<const char*, 7> kWeekdays{"weekday.sunday",    "weekday.monday",   "weekday.tuesday",
                                               "weekday.wednesday", "weekday.thursday", "weekday.friday",
                                               "weekday.saturday"};
constexpr std::array<const char*, 12> kMonths{"month.january",   "month.february", "month.march",    "month.april",
                                              "month.may",       "month.june",     "month.july",     "month.august",
                                              "month.september", "month.october",  "month.november", "month.december"};

// The length test comes first, so both positions are known to exist before they are read. A text
// that is too short gives false.
bool digitsAt(std::string_view s, std::size_t at) {
  return s.size() > at + 1 && s[at] >= '0' && s[at] <= '9' && s[at + 1] >= '0' && s[at + 1] <= '9';
}

// Only the exact format "24h" gives a 24-hour clock; any other value falls through to the 12-hour
// text. dropZeroMinutes has no effect on the 24-hour form.
std::string clockText(int hour, int minute, std::string_view format, bool dropZeroMinutes, Language language) {
  auto two = [](int v) { return std::string{static_cast<char>('0' + v / 10), static_cast<char>('0' + v % 10)}; };
  if (format == "24h") return two(hour) + ":" + two(minute);
  // Hours 0 and 12 both show as 12, and the rest wrap: 13 becomes 1, 23 becomes 11.
  const int h12 = hour % 12 == 0 ? 12 : hour % 12;
  const std::string time =
      dropZeroMinutes && minute == 0 ? std::to_string(h12) : std::to_string(h12) + ":" + two(minute);
  // The half of the day comes from the 24-hour value, since h12 no longer tells them apart: 0:05
  // and 12:05 are both "12:05", the first with clock.am and the second with clock.pm.
  return msg(hour < 12 ? "clock.am" : "clock.pm", language, {{"time", time}});
}

struct DateParts {
  int day;
  int month;  // 0..11
  std::string year;
  int weekday;
};

// The fixed character positions below are read only after civilDateMs has accepted the text, so
// that check must stay first. A rejected date gives nullopt, and the formatters then show the text
// as it came.
std::optional<DateParts> dateParts(std::string_view date) {
  const auto ms = civilDateMs(date);
  if (!ms) return std::nullopt;
  const int64_t days = *ms / engine::kDayMs;
  // Day 0 plus 4 gives 4, Thursday in kWeekdays. Days before 1970 are negative, and floorMod keeps
  // them in 0..6: day -1 gives 3, a Wednesday, where a plain % could give a negative index.
  const int weekday = static_cast<int>(engine::floorMod(days + 4, 7));  // 1970-01-01 was a Thursday
  // The year is kept as text and loses its leading zeros, so "0987" reads "987". The size test in
  // the loop leaves the last digit, so "0000" ends as "0" and not as an empty text.
  std::string year(date.substr(0, 4));
  while (year.size() > 1 && year.front() == '0') year.erase(year.begin());
  // The month is made zero-based to index kMonths: "07" gives 6, which is month.july.
  return DateParts{(date[8] - '0') * 10 + (date[9] - '0'), (date[5] - '0') * 10 + (date[6] - '0') - 1, year, weekday};
}

}  // namespace

// Reads the hour at positions 11-12 and the minute at 14-15 of a text such as "2024-03-15T01:46".
// The time is already local, so no zone is applied. An absent text, or one without digits there,
// gives the no-value message.
std::string formatPanchangTime(const std::optional<std::string>& localIso, std::string_view format, Language language) {
  if (!localIso || !digitsAt(*localIso, 11) || !digitsAt(*localIso, 14)) return msg("no-value", language);
  const std::string& t = *localIso;
  return clockText((t[11] - '0') * 10 + (t[12] - '0'), (t[14] - '0') * 10 + (t[15] - '0'), format, false, language);
}

std::string formatPanchangEnd(const std::optional<std::string>& endLocal,
                              const std::optional<std::string>& sunriseLocal, std::string_view format,
                              Language language) {
  if (!endLocal) return msg("value.until-next-reading", language);
  const std::string time = formatPanchangTime(endLocal, format, language);
  // Compares the first ten characters, the local dates. Without a sunrise there is nothing to
  // compare, so this is false.
  const bool sameDay = sunriseLocal && endLocal->substr(0, 10) == sunriseLocal->substr(0, 10);
  // A true end two or more dates on (a limb that outlasts the next sunrise) carries its mark.
  if (!sameDay && panchangDayOffset(endLocal, sunriseLocal) > 1) {
    // With a sunrise on the 14th and an end on the 16th the offset is 2, so the time carries "+2".
    return msg("value.until", language, {{"time", formatPanchangTimeMarked(endLocal, sunriseLocal, format, language)}});
  }
  // An end on the next date is told by the wording of the message alone, so the time in it has no
  // "+1".
  return msg(sameDay ? "value.until" : "value.until-tomorrow", language, {{"time", time}});
}

// Counts calendar dates, not elapsed hours: from a sunrise at 2024-03-14T06:30 to 2024-03-15T01:46
// is 1, although less than a day has passed. The result is negative for an earlier date. A missing
// or unreadable text gives 0, which callers show as no mark.
int panchangDayOffset(const std::optional<std::string>& localIso, const std::optional<std::string>& sunriseLocal) {
  if (!localIso || !sunriseLocal || localIso->size() < 10 || sunriseLocal->size() < 10) return 0;
  const auto at = civilDateMs(std::string_view(*localIso).substr(0, 10));
  const auto day = civilDateMs(std::string_view(*sunriseLocal).substr(0, 10));
  if (!at || !day) return 0;
  return static_cast<int>((*at - *day) / engine::kDayMs);
}

std::string formatPanchangTimeMarked(const std::optional<std::string>& localIso,
                                     const std::optional<std::string>& sunriseLocal, std::string_view format,
                                     Language language) {
  const std::string time = formatPanchangTime(localIso, format, language);
  const int days = panchangDayOffset(localIso, sunriseLocal);
  // A time on the sunrise's own date or before it gets no mark.
  return days > 0 ? time + " +" + std::to_string(days) : time;
}

std::string formatPanchangLongDate(std::string_view date, Language language) {
  const auto p = dateParts(date);
  if (!p) return std::string(date);
  return msg("date.long", language,
             {{"weekday", msg(kWeekdays[static_cast<std::size_t>(p->weekday)], language)},
              {"day", std::to_string(p->day)},
              {"month", msg(kMonths[static_cast<std::size_t>(p->month)], language)},
              {"year", p->year}});
}

std::string formatPanchangShortDate(std::string_view date, Language language) {
  const auto p = dateParts(date);
  if (!p) return std::string(date);
  // The cut below counts bytes, which match letters for the English names but would break a
  // Devanagari name in UTF-8.
  std::string month = msg(kMonths[static_cast<std::size_t>(p->month)], language);
  // English abbreviates to three letters; Hindi month names are written whole.
  if (language == Language::English) month = month.substr(0, 3);
  return msg("date.short", language, {{"day", std::to_string(p->day)}, {"month", month}, {"year", p->year}});
}

std::string formatPanchangMonth(std::string_view date, Language language) {
  const auto p = dateParts(date);
  if (!p) return std::string(date);
  return msg("date.month", language,
             {{"month", msg(kMonths[static_cast<std::size_t>(p->month)], language)}, {"year", p->year}});
}

// Rounds the total before splitting it, so 119.6 minutes becomes 120 and reads 2 hours 0 minutes.
// Rounding the minutes after the split could show 60 of them.
std::string formatPanchangDuration(double minutes, Language language) {
  const auto total = static_cast<int64_t>(runtime::mathRound(minutes));
  return msg("duration", language, {{"hours", std::to_string(total / 60)}, {"minutes", std::to_string(total % 60)}});
}

std::string formatPanchangHorizonMarker(engine::Instant start, engine::Instant end, double fraction,
                                        const engine::Timezone& zone, std::string_view format, Language language) {
  // Interpolates between the two instants: fraction 0 gives start, 1 gives end, 0.5 the middle.
  // The zone is applied afterwards, to the resulting instant.
  const auto t = start + static_cast<engine::Instant>(std::llround(static_cast<double>(end - start) * fraction));
  const std::string local = engine::formatInZone(t, zone);
  const int hour = (local[11] - '0') * 10 + (local[12] - '0');
  const int minute = (local[14] - '0') * 10 + (local[15] - '0');
  // The marker drops zero minutes on the 12-hour clock, so 18:00 shows as "6" with clock.pm, while
  // "24h" still shows "18:00".
  return clockText(hour, minute, format, true, language);
}

std::optional<std::string_view> rituIdForMasaIndex(int solarMonth) {
  static constexpr std::array<std::string_view, 6> kRitus{"ritu.vasanta", "ritu.grishma", "ritu.varsha",
                                                          "ritu.sharad",  "ritu.hemanta", "ritu.shishira"};
  if (solarMonth < 0 || solarMonth > 11) return std::nullopt;
  // Two consecutive months share one ritu: 0 and 1 give ritu.vasanta, 10 and 11 give
  // ritu.shishira. The range check above keeps the index within 0..5.
  return kRitus[static_cast<std::size_t>(solarMonth / 2)];
}

std::string getRituForMasaIndex(int solarMonth, Language language) {
  const auto id = rituIdForMasaIndex(solarMonth);
  return msg(id ? *id : "no-value", language);
}

int getTithiIllumination(int tithiIndex, double completionPercentage) {
  // A tithi spans 12 degrees of the angle between Moon and Sun, and the lit share is (1 - cos
  // angle) / 2. Index 7 at 50 percent is 7.5 * 12 = 90 degrees, which gives 50; index 14 at 100
  // percent is 180 degrees, which gives 100.
  const double angle = 12.0 * (tithiIndex + completionPercentage / 100.0) * std::numbers::pi / 180.0;
  return static_cast<int>(runtime::mathRound(100.0 * (1.0 - std::cos(angle)) / 2.0));
}

// Finds the word anywhere in the name, with the case as written, and returns the bare word:
// "Shukla Ekadashi" gives "Ekadashi".
std::optional<std::string> lunarLandmark(std::string_view name) {
  for (const char* word : {"Ekadashi", "Purnima", "Amavasya"}) {
    if (name.find(word) != std::string_view::npos) return std::string(word);
  }
  return std::nullopt;
}

}  // namespace kirav::app
