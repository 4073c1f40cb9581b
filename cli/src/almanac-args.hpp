#pragma once
// Options shared by the calendar, festival, muhurta and table commands: the place, the zone,
// the almanac options and local civil dates.

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "command.hpp"
#include "instant-args.hpp"
#include "kirav/engine/ayanamsa.hpp"
#include "kirav/engine/festival-rules.hpp"
#include "kirav/engine/locations.hpp"
#include "kirav/engine/panchang.hpp"
#include "kirav/engine/time-zones.hpp"

namespace kirav::cli::almanac {

// YYYY-MM-DD as its 00:00Z milliseconds; UsageError naming the option otherwise.
inline engine::Instant civilDate(const Options& o, std::string_view option) {
  const std::string text = o.require(option);
  const auto bad = [&] {
    return UsageError("Option --" + std::string(option) + " must be a calendar date such as 2025-02-28; " +
                      text.substr(0, 40) + " is not one.");
  };
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') throw bad();
  int v[3] = {0, 0, 0};
  const int starts[3] = {0, 5, 8}, lengths[3] = {4, 2, 2};
  for (int k = 0; k < 3; ++k)
    for (int i = 0; i < lengths[k]; ++i) {
      const char c = text[static_cast<std::size_t>(starts[k] + i)];
      if (c < '0' || c > '9') throw bad();
      v[k] = v[k] * 10 + (c - '0');
    }
  static constexpr int kDays[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (v[0] % 4 == 0 && v[0] % 100 != 0) || v[0] % 400 == 0;
  if (v[1] < 1 || v[1] > 12 || v[2] < 1 || v[2] > kDays[v[1] - 1] || (v[1] == 2 && v[2] == 29 && !leap)) throw bad();
  return engine::utcInstant(v[0], v[1], v[2]);
}

inline constexpr std::string_view kMonthSystems[] = {"amanta", "purnimanta"};

struct CivilMonth {
  int year = 0, month = 0;  // 1900..2100, 1..12
};
// YYYY-MM, a month of 1900..2100; UsageError naming the option otherwise.
inline CivilMonth monthOption(const Options& o, std::string_view option) {
  const std::string text = o.require(option);
  const auto bad = [&] {
    return UsageError("Option --" + std::string(option) + " must be a month from 1900-01 to 2100-12 such as 2025-10; " +
                      text.substr(0, 40) + " is not one.");
  };
  if (text.size() != 7 || text[4] != '-') throw bad();
  int year = 0, month = 0;
  for (int i = 0; i < 7; ++i) {
    if (i == 4) continue;
    const char c = text[static_cast<std::size_t>(i)];
    if (c < '0' || c > '9') throw bad();
    (i < 4 ? year : month) = (i < 4 ? year : month) * 10 + (c - '0');
  }
  if (year < 1900 || year > 2100 || month < 1 || month > 12) throw bad();
  return {year, month};
}

// --region: a region of the festival rules (or one of their older names), any case.
inline std::optional<std::string> regionOption(const Options& o) {
  const auto given = o.get("region");
  if (!given) return std::nullopt;
  const std::string key = lowerAscii(*given);
  for (auto r : engine::FESTIVAL_REGIONS)
    if (r == key) return key;
  for (std::string_view legacy : {"tamil", "bengal", "north-india"})
    if (legacy == key) return key;  // the engine maps these and warns
  refuseChoice("region", *given, engine::FESTIVAL_REGIONS, "region");
}

inline engine::GeoLocation place(const Options& o) {
  engine::GeoLocation location = engine::TRADITIONAL_REFERENCE;
  if (o.has("lat") != o.has("lon")) throw UsageError("Options --lat and --lon go together.");
  if (o.has("lat")) location = {*o.number("lat"), *o.number("lon"), std::nullopt};
  engine::validateLocation(location);
  return location;
}

// --tz, --ayanamsa, --masa (system, or `masaOption`), --lang and --region.
inline engine::PanchangOptions panchangOptions(const Options& o, std::string_view masaOption = "masa") {
  engine::PanchangOptions options;
  const std::string tz = o.get("tz").value_or(engine::IST_TIMEZONE);
  if (tz.empty() || tz.size() > 100)
    throw UsageError("Option --tz must be a zone name such as Asia/Kolkata or an offset such as +05:30.");
  const std::optional<int> fixed = parseOffsetText("tz", tz);
  options.timezone = fixed ? engine::Timezone(*fixed) : engine::Timezone::parse(tz);
  if (auto a = o.get("ayanamsa")) options.ayanamsa = *a;
  engine::checkAyanamsaType(options.ayanamsa);
  if (auto m = choiceOption(o, masaOption, kMonthSystems, "month system", true)) options.masaSystem = *m;
  if (auto lang = choiceOption(o, "lang", kLanguages, "language", true)) options.language = *lang;
  if (auto region = regionOption(o)) options.region = *region;
  return options;
}

// UTC instant of local 00:00 of a civil date (given as 00:00Z) in the zone.
inline engine::Instant localMidnight(engine::Instant dateMs, const engine::Timezone& zone) {
  return engine::wallTimeToUtc(dateMs, zone).utcMs;
}

// The local date of t as YYYY-MM-DD.
inline std::string localDateText(engine::Instant t, const engine::Timezone& zone) {
  return engine::toIsoString(engine::toWallClock(t, engine::resolveUtcOffset(zone, t))).substr(0, 10);
}

// [local midnight of --from, local midnight after --to - 1 ms], at most `maxDays` days.
inline engine::InstantSpan dateRange(const Options& o, const engine::Timezone& zone, int maxDays) {
  const engine::Instant from = civilDate(o, "from"), to = civilDate(o, "to");
  if (to < from) throw UsageError("Option --to must not be before --from.");
  if ((to - from) / engine::kDayMs >= maxDays) {
    throw UsageError("The range may span at most " + std::to_string(maxDays) + " days.");
  }
  return {localMidnight(from, zone), localMidnight(to + engine::kDayMs, zone) - 1};
}

}  // namespace kirav::cli::almanac
