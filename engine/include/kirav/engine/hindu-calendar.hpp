#pragma once
// Calendar answers built on the almanac: the sankrantis of a year and the day each is
// observed, the regional solar new year, and the Smarta Ekadashi fasts of a year.

#include <optional>
#include <string>
#include <vector>

#include "kirav/engine/locations.hpp"
#include "kirav/engine/time-scales.hpp"
#include "kirav/engine/time-zones.hpp"

namespace kirav::engine {

struct CalendarOptions {
  Timezone timezone;  // offset minutes or zone name; absent: the system's zone
  std::string ayanamsa = "lahiri";
  std::string masaSystem = "purnimanta";  // or "amanta"
  std::string language = "en";            // "en" or "hi"
  std::string region = "all";
};

struct Sankranti {
  Instant date = 0;    // civil-date instant of the day it is observed
  Instant moment = 0;  // the Sun enters the rashi (to within 1 s)
  int rashi = 0;       // the rashi entered, 0 = Mesha
  std::string rashiName;
};

// The instant (to within 1 s) at which the sidereal Sun enters a new rashi between `lo` (still
// in the old one) and `hi` (in the new one).
Instant bisectRashiChange(Instant lo, Instant hi, const std::string& ayanamsa);

// The Hindu day holding a sankranti: the last sunrise at or before it, that day's sunset and
// the next sunrise; nullopt at polar locations.
struct HinduDayAround {
  Instant sunrise, sunset, nextSunrise;
};
std::optional<HinduDayAround> hinduDayAround(Instant t, const GeoLocation& location);

// Sankrantis whose observance day falls in the local calendar year. RangeError "year must be
// integer, got {value}".
std::vector<Sankranti> computeSankrantisForYear(double year, const GeoLocation& location,
                                                const CalendarOptions& options = {});
inline std::vector<Sankranti> getSankrantisForYear(double year, const GeoLocation& location,
                                                   const CalendarOptions& options = {}) {
  return computeSankrantisForYear(year, location, options);
}

// True for the regions that keep a solar new year (Mesha sankranti).
bool keepsSolarNewYear(const std::string& region);
// The Mesha sankranti of a year (bracketed 31 March .. 20 April local), or nullopt.
std::optional<Instant> meshaSankranti(int64_t year, const GeoLocation& location, const CalendarOptions& options);
// Civil-date instant of a solar-new-year region's new year day, or nullopt.
std::optional<Instant> solarNewYear(int64_t year, const std::string& region, const GeoLocation& location,
                                    const CalendarOptions& options);

// Civil-date instants of the Smarta Ekadashi fasts of the local calendar year.
std::vector<Instant> computeEkadashiDatesForYear(double year, const GeoLocation& location,
                                                 const CalendarOptions& options = {});
inline std::vector<Instant> getEkadashiDatesForYear(double year, const GeoLocation& location,
                                                    const CalendarOptions& options = {}) {
  return computeEkadashiDatesForYear(year, location, options);
}

// Tithi index 0..29 from sidereal (or tropical) longitudes in degrees.
int tithiIndexOf(double moonLongitude, double sunLongitude);

}  // namespace kirav::engine
