#pragma once
// Calendar answers built on the almanac: the Kali Yuga year, the Hindu new year (lunar, or
// solar for the regions that keep one), Gregorian to Hindu dates and back, the sankrantis of a
// year and the day each is observed, and the Smarta Ekadashi fasts of a year.

#include <optional>
#include <string>
#include <vector>

#include "kirav/engine/locations.hpp"
#include "kirav/engine/panchang.hpp"
#include "kirav/engine/time-scales.hpp"
#include "kirav/engine/time-zones.hpp"

namespace kirav::engine {

// Options as for the daily almanac: timezone, ayanamsa, masaSystem, language, region.
using CalendarOptions = PanchangOptions;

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

// Y + 3101 from the Chaitra new moon of the instant's UTC year Y, Y + 3100 before it.
int64_t getKaliYugaYear(Instant t);

// Civil-date instant of the new year day of a Gregorian year: the solar new year for "tamil",
// "tamil-nadu", "kerala", "punjab", "bengal", "west-bengal", "assam" and "odisha", else the
// first day of (nija) Chaitra; nullopt when none is found. RangeError "gregorianYear must be
// integer, got {value}".
std::optional<Instant> getHinduNewYear(double gregorianYear, const std::string& region, const GeoLocation& location,
                                       const CalendarOptions& options = {});

struct HinduDate {
  std::string tithiName;
  int tithi = 1;        // 1..30
  int pakshaTithi = 1;  // 1..15
  std::string paksha;   // "shukla" or "krishna"
  std::string masaName;
  int masaIndex = 0;  // in the requested month system
  bool isAdhika = false;
  int64_t vikramSamvat = 0, shakaSamvat = 0;
  std::string varaName;
  int varaIndex = 0;
};
// The Hindu date of the Hindu day whose sunrise falls on the local date of `date`.
// NO_SUNRISE at polar locations.
HinduDate convertGregorianToHindu(Instant date, const GeoLocation& location, const CalendarOptions& options = {});

struct HinduDateInput {
  double masaIndex = 0;    // 0..11 in the requested month system
  double pakshaTithi = 1;  // 1..15
  std::string paksha;      // "shukla" or "krishna"
  double vikramSamvat = 0;
  bool adhikaOnly = false;
};
// Civil-date instants on whose sunrise the date holds, in date order (empty when it does not
// occur; two when a tithi holds two sunrises or an adhika and its nija month both carry it).
std::vector<Instant> convertHinduToGregorian(const HinduDateInput& date, const GeoLocation& location,
                                             const CalendarOptions& options = {});

// An integer-valued year from outside as int64_t. Years no date can hold raise INVALID_DATE
// ("Invalid Date: Invalid Date") before any instant arithmetic could overflow.
int64_t boundedYear(double integerValue);

// Tithi index 0..29 from sidereal (or tropical) longitudes in degrees.
int tithiIndexOf(double moonLongitude, double sunLongitude);

}  // namespace kirav::engine
