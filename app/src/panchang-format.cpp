// Clock, date and duration texts of the almanac screen, and the small derived values.

#include <array>
#include <cmath>
#include <numbers>

#include "kirav/app/panchang-screen.hpp"
#include "kirav/engine/time-scales.hpp"
#include "kirav/engine/time-zones.hpp"
#include "kirav/runtime/number-text.hpp"

namespace kirav::app {

namespace {

constexpr std::array<const char*, 7> kWeekdays{"Sunday",   "Monday", "Tuesday", "Wednesday",
                                               "Thursday", "Friday", "Saturday"};
constexpr std::array<const char*, 12> kMonths{"January", "February", "March",     "April",   "May",      "June",
                                              "July",    "August",   "September", "October", "November", "December"};

bool digitsAt(std::string_view s, std::size_t at) {
  return s.size() > at + 1 && s[at] >= '0' && s[at] <= '9' && s[at + 1] >= '0' && s[at + 1] <= '9';
}

std::string clockText(int hour, int minute, std::string_view format, bool dropZeroMinutes) {
  auto two = [](int v) { return std::string{static_cast<char>('0' + v / 10), static_cast<char>('0' + v % 10)}; };
  if (format == "24h") return two(hour) + ":" + two(minute);
  const int h12 = hour % 12 == 0 ? 12 : hour % 12;
  const char* suffix = hour < 12 ? " AM" : " PM";
  if (dropZeroMinutes && minute == 0) return std::to_string(h12) + suffix;
  return std::to_string(h12) + ":" + two(minute) + suffix;
}

struct DateParts {
  int day;
  int month;  // 0..11
  std::string year;
  int weekday;
};

std::optional<DateParts> dateParts(std::string_view date) {
  const auto ms = civilDateMs(date);
  if (!ms) return std::nullopt;
  const int64_t days = *ms / engine::kDayMs;
  const int weekday = static_cast<int>(engine::floorMod(days + 4, 7));  // 1970-01-01 was a Thursday
  std::string year(date.substr(0, 4));
  while (year.size() > 1 && year.front() == '0') year.erase(year.begin());
  return DateParts{(date[8] - '0') * 10 + (date[9] - '0'), (date[5] - '0') * 10 + (date[6] - '0') - 1, year, weekday};
}

}  // namespace

std::string formatPanchangTime(const std::optional<std::string>& localIso, std::string_view format) {
  if (!localIso || !digitsAt(*localIso, 11) || !digitsAt(*localIso, 14)) return "—";
  const std::string& t = *localIso;
  return clockText((t[11] - '0') * 10 + (t[12] - '0'), (t[14] - '0') * 10 + (t[15] - '0'), format, false);
}

std::string formatPanchangEnd(const std::optional<std::string>& endLocal,
                              const std::optional<std::string>& sunriseLocal, std::string_view format) {
  if (!endLocal) return "Until the next reading";
  const std::string time = formatPanchangTime(endLocal, format);
  if (sunriseLocal && endLocal->substr(0, 10) == sunriseLocal->substr(0, 10)) return "Until " + time;
  return "Until " + time + " tomorrow";
}

std::string formatPanchangLongDate(std::string_view date) {
  const auto p = dateParts(date);
  if (!p) return std::string(date);
  return std::string(kWeekdays[static_cast<std::size_t>(p->weekday)]) + ", " + std::to_string(p->day) + " " +
         kMonths[static_cast<std::size_t>(p->month)] + " " + p->year;
}

std::string formatPanchangShortDate(std::string_view date) {
  const auto p = dateParts(date);
  if (!p) return std::string(date);
  return std::to_string(p->day) + " " + std::string(kMonths[static_cast<std::size_t>(p->month)]).substr(0, 3) + " " +
         p->year;
}

std::string formatPanchangMonth(std::string_view date) {
  const auto p = dateParts(date);
  if (!p) return std::string(date);
  return std::string(kMonths[static_cast<std::size_t>(p->month)]) + " " + p->year;
}

std::string formatPanchangDuration(double minutes) {
  const auto total = static_cast<int64_t>(runtime::mathRound(minutes));
  return std::to_string(total / 60) + "h " + std::to_string(total % 60) + "m";
}

std::string formatPanchangHorizonMarker(engine::Instant start, engine::Instant end, double fraction,
                                        const engine::Timezone& zone, std::string_view format) {
  const auto t = start + static_cast<engine::Instant>(std::llround(static_cast<double>(end - start) * fraction));
  const std::string local = engine::formatInZone(t, zone);
  const int hour = (local[11] - '0') * 10 + (local[12] - '0');
  const int minute = (local[14] - '0') * 10 + (local[15] - '0');
  return clockText(hour, minute, format, true);
}

std::string getRituForMasaIndex(int solarMonth) {
  switch (solarMonth) {
    case 0:
    case 1:
      return "Vasanta (spring)";
    case 2:
    case 3:
      return "Grishma (summer)";
    case 4:
    case 5:
      return "Varsha (monsoon)";
    case 6:
    case 7:
      return "Sharad (autumn)";
    case 8:
    case 9:
      return "Hemanta (pre-winter)";
    case 10:
    case 11:
      return "Shishira (winter)";
    default:
      return "—";
  }
}

int getTithiIllumination(int tithiIndex, double completionPercentage) {
  const double angle = 12.0 * (tithiIndex + completionPercentage / 100.0) * std::numbers::pi / 180.0;
  return static_cast<int>(runtime::mathRound(100.0 * (1.0 - std::cos(angle)) / 2.0));
}

std::optional<std::string> lunarLandmark(std::string_view name) {
  for (const char* word : {"Ekadashi", "Purnima", "Amavasya"}) {
    if (name.find(word) != std::string_view::npos) return std::string(word);
  }
  return std::nullopt;
}

}  // namespace kirav::app
