#pragma once
// Lunar eclipses (geocentric, umbral and penumbral contacts) and local solar eclipses
// (topocentric contacts, the Sun's altitude), the public eclipse events with sutak and their
// descriptions, and the range and "upcoming" queries.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kirav/engine/locations.hpp"
#include "kirav/engine/lunar-phases.hpp"
#include "kirav/engine/time-scales.hpp"

namespace kirav::engine {

inline constexpr double kShadowEnlargement = 1.0100812041988512;          // 1 + 1/85 - 1/594 (Danjon)
inline constexpr double kMoonShadowSpeedDegPerMs = 1.411111111111111e-7;  // 0.508 deg per hour
inline constexpr double kLunarHalfDurationLimitMs = 18'000'000;
inline constexpr double kSolarHalfDurationLimitMs = 10'800'000;
inline constexpr double kEclipseSeasonLatitudeDeg = 1.8;

struct LunarEclipse {
  std::string kind;  // "total", "partial", "penumbral"
  Instant peak = 0;
  std::optional<Instant> penumbralBegin, penumbralEnd;
  std::optional<Instant> partialBegin, partialEnd;
  std::optional<Instant> totalBegin, totalEnd;
  double penumbralMagnitude = 0;
  double umbralMagnitude = 0;
  double umbralObscuration = 0;
};

struct LocalSolarEclipse {
  std::string kind;  // "total", "annular", "partial"
  Instant peak = 0;
  Instant partialBegin = 0, partialEnd = 0;
  std::optional<Instant> centralBegin, centralEnd;  // nullopt for a partial eclipse
  double obscuration = 0;
  double magnitude = 0;
  double peakAltitude = 0, beginAltitude = 0, endAltitude = 0;  // degrees, refraction included
  double peakAzimuth = 0;
};

struct EclipseEvent {
  std::string kind;     // "solar" or "lunar"
  std::string subtype;  // "total", "partial", "annular", "penumbral"
  Instant start = 0, peak = 0, end = 0;
  bool visibleFromLocation = false;
  double obscuration = 0;
  double magnitude = 0;
  std::optional<Instant> sutakStart, sutakEnd;
  std::string description;
};

// Fraction of disc 1 (radius a) covered by disc 2 (radius b), centres d apart (same units).
double discOverlap(double d, double a, double b);

// The eclipse of the syzygy near `syzygy` (a full moon), or nullopt. Memoised (64 entries).
std::optional<LunarEclipse> lunarEclipseAt(Instant syzygy);
// The solar eclipse seen from `location` near the new moon `syzygy`, or nullopt. Memoised.
std::optional<LocalSolarEclipse> localSolarEclipseAt(Instant syzygy, const GeoLocation& location);

// The next eclipse event whose start lies within `days` days of `start`, or nullopt.
// Lunar: visible when a location is given and the Moon is up at the peak.
std::optional<EclipseEvent> getUpcomingLunarEclipse(Instant start, const std::optional<GeoLocation>& location,
                                                    double days, std::string_view language = "en");
std::optional<EclipseEvent> getUpcomingSolarEclipse(Instant start, const GeoLocation& location, double days,
                                                    std::string_view language = "en");
// The next `count` events of either kind (count a positive integer, at most 1000).
std::vector<EclipseEvent> getUpcomingEclipses(Instant start, const GeoLocation& location, double count = 5);
// All events with peak in [start, end], ordered by peak; descriptions in `language`.
std::vector<EclipseEvent> computeEclipsesInRange(Instant start, Instant end, const GeoLocation& location,
                                                 std::string_view language = "en");
inline std::vector<EclipseEvent> getEclipsesInRange(Instant start, Instant end, const GeoLocation& location,
                                                    std::string_view language = "en") {
  return computeEclipsesInRange(start, end, location, language);
}
// The events of the local calendar year of options.timezone (year an integer in the window).
std::vector<EclipseEvent> computeEclipsesForYear(double year, const GeoLocation& location,
                                                 const YearTableOptions& options = {});
// The eclipse of the Hindu day [sunrise, nextSunrise), or nullopt. `longitudes` replaces the
// exact series in the syzygy crossing tests (the daily almanac passes its cache).
std::optional<EclipseEvent> getEclipseDuringDay(Instant sunrise, Instant nextSunrise, const GeoLocation& location,
                                                std::string_view language = "en",
                                                const LongitudeFunctions* longitudes = nullptr);
// Whether the eclipsed body is above the horizon at any of 13 equally spaced instants.
bool isEclipseVisibleAnyPhase(const EclipseEvent& event, const GeoLocation& location);

// "{subtype} {kind} eclipse: {percent}% obscuration, {visibility}." and its Hindi form.
std::string eclipseDescription(std::string_view kind, std::string_view subtype, double obscuration, bool visible,
                               std::string_view language);

// Empties the eclipse and lunar latitude memo tables (benchmarks use it for cold runs).
void clearEclipseMemo();

}  // namespace kirav::engine
