#pragma once
// The festivals of one Hindu day (sunrise to the next sunrise): the rule table interpreted over
// the day and its neighbours (which of two or three candidate days a tithi belongs to, by its
// overlap with a part of the day), the built-in observances (Ekadashi, Pradosha, Shivaratri,
// Chaturthis, Pushya, Karthigai, sankrantis), and the range and year queries.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kirav/engine/festival-hook.hpp"
#include "kirav/engine/festival-rules.hpp"
#include "kirav/engine/panchang.hpp"

namespace kirav::engine {

// Parts of a day with sunrise R, sunset S and next sunrise R'.
enum class Kala { Madhyahna, Aparahna, Pradosha, Nishita, Daytime, Arunodaya };
Window kalaWindow(Kala kala, Instant sunrise, Instant sunset, Instant nextSunrise);

struct HinduDay {
  Instant sunrise, sunset, nextSunrise;
};

struct TithiSpan {
  Instant start, end;  // [start, end)
};

// A day and its neighbours at one place, built on demand and memoised for one request.
class DayGeometry {
 public:
  DayGeometry(HinduDay today, GeoLocation location, int offsetMinutes, SkyFunctions sky);

  const HinduDay& today() const { return today_; }
  // Day k relative to today; nullopt where no sunrise or sunset exists.
  const std::optional<HinduDay>& day(int k);
  int tithiAt(Instant t) const;
  int nakshatraAt(Instant t) const;
  int sunRashiAt(Instant t) const;
  // First instant (to 1 s) at which the Moon-Sun elongation reaches `targetDegrees`, searched
  // near `reference`; memoised per target.
  Instant elongationReaches(double targetDegrees, Instant reference);
  // The span of tithi T around today's sunrise.
  TithiSpan tithiSpan(int tithi);
  // 00:00Z milliseconds of the local civil date of t.
  Instant localDay(Instant t) const;
  const GeoLocation& location() const { return location_; }
  int offsetMinutes() const { return offsetMinutes_; }
  const SkyFunctions& sky() const { return sky_; }

 private:
  HinduDay today_;
  GeoLocation location_;
  int offsetMinutes_;
  SkyFunctions sky_;
  std::map<int, std::optional<HinduDay>> days_;
  std::map<double, Instant> reaches_;
};

// What a Hindu day offers the rules: the limbs at sunrise, the months, and (with geometry) the
// day with its neighbours.
struct FestivalContext {
  int tithiIndex = 0, nakshatraIndex = 0, varaIndex = 0;
  int chandraMasaIndex = 0;  // amanta
  bool isAdhika = false;
  std::string amantaMasaName, purnimantaMasaName;
  int varaMasaIndex = 0;  // month in the requested system ("nepal": by the Sun)
  int solarMasaIndex = 0;
  std::optional<Instant> moonrise;   // first moonrise at or after sunrise, before the next
  std::optional<Instant> bhadraEnd;  // today's Bhadra
  std::string region = "all";        // normalised
  std::string language = "en";
  std::shared_ptr<DayGeometry> geometry;  // null: the bare limbs of an instant
};

// From the almanac's hook record.
FestivalContext festivalContextOf(const FestivalDayContext& day);

using FestivalNameOf = std::function<std::string(std::string_view key)>;
using RashiNameOf = std::function<std::string(int rashi)>;
// The entries of one Hindu day in the order they are produced.
std::vector<FestivalEntry> festivalsOfDay(const FestivalContext& context, const FestivalNameOf& nameOf,
                                          const RashiNameOf& rashiNameOf);
// The same with the festival texts of the context's language.
std::vector<FestivalEntry> festivalsOfDay(const FestivalContext& context);

struct DatedFestival {
  Instant date;  // the probe instant of the day
  FestivalEntry festival;
};
// Every festival of each local day from start to end (eclipse entries included).
std::vector<DatedFestival> computeFestivalsInRange(Instant start, Instant end, const GeoLocation& location,
                                                   const PanchangOptions& options);
inline std::vector<DatedFestival> getFestivalsInRange(Instant start, Instant end, const GeoLocation& location,
                                                      const PanchangOptions& options) {
  return computeFestivalsInRange(start, end, location, options);
}
std::vector<DatedFestival> computeFestivalsForYear(double year, const GeoLocation& location,
                                                   const PanchangOptions& options);

}  // namespace kirav::engine
