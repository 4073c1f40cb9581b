#pragma once
// The five limbs of the almanac (tithi, nakshatra, yoga, karana, vara) and their companions:
// limb records from sidereal longitudes, the searches that find when a limb changes, the
// lunar month, the samvat years, and the small lookup rules of a day (special yogas,
// Anandadi yoga, Ganda Mula, Chandra Balam, Tarabala).

#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kirav/engine/ayanamsa.hpp"
#include "kirav/engine/locale.hpp"
#include "kirav/engine/locations.hpp"
#include "kirav/engine/lunar-phases.hpp"
#include "kirav/engine/time-scales.hpp"

namespace kirav::engine {

// Spans in degrees.
inline constexpr double TITHI_SPAN = 12.0;
inline constexpr double YOGA_SPAN = 13.333333333333334;  // 40/3
inline constexpr double KARANA_SPAN = 6.0;

struct TithiInfo {
  int index = 0;  // 0..29; 14 Purnima, 29 Amavasya
  std::string name;
  std::string paksha;  // "shukla" or "krishna"
  int number = 1;      // 1..15 within the paksha
  double completionPercentage = 0;
  std::optional<Instant> endTime;
};

struct YogaInfo {
  int index = 0;  // 0..26
  std::string name;
  double completionPercentage = 0;
  std::optional<Instant> endTime;
};

struct KaranaInfo {
  int index = 0;  // slot 0..59
  std::string name;
  std::string type;  // "fixed" (slots 0, 57..59) or "movable"
  double completionPercentage = 0;
  std::optional<Instant> endTime;
};

struct VaraInfo {
  int index = 0;  // 0 = Sunday
  std::string name;
  std::string shortName;
  std::string englishName;
};

// Limb records from sidereal Moon and Sun longitudes (degrees), names in `language`.
TithiInfo tithiAt(double moonLongitude, double sunLongitude, std::string_view language = "en");
NakshatraInfo nakshatraAt(double moonLongitude, std::string_view language = "en");
YogaInfo yogaAt(double moonLongitude, double sunLongitude, std::string_view language = "en");
KaranaInfo karanaAt(double moonLongitude, double sunLongitude, std::string_view language = "en");
VaraInfo varaInfo(int index, std::string_view language = "en");

// Names by index in a locale table.
std::string tithiName(int index, const LocaleTable& names);
std::string karanaName(int slot, const LocaleTable& names);

// Sidereal longitudes as functions of time (a request's cache, or a reference ephemeris).
struct SkyFunctions {
  std::function<double(Instant)> moon;
  std::function<double(Instant)> sun;
};

// A limb's angle (degrees, [0, 360)) and span: the index is floor(angle / span).
struct AngleSpec {
  std::function<double(Instant)> angle;
  double span;
};
enum class Limb { Tithi, Nakshatra, Yoga, Karana };
AngleSpec angleSpec(Limb limb, const SkyFunctions& sky);
int limbIndex(Limb limb, double moonLongitude, double sunLongitude);

using IndexAt = std::function<int(Instant)>;

// Secant root of (angle - target), wrapped into (-180, 180], inside [lo, hi], then the first
// 25 ms probe at which `stillOld` fails. Needs angle(lo) before and angle(hi) at or past the
// target; nullopt when it gives up.
std::optional<Instant> secantRefine(Instant lo, Instant hi, double target, const std::function<double(Instant)>& angle,
                                    const std::function<bool(Instant)>& stillOld);

// The first instant after `start` at which the element is no longer `index`. `end` is pushed
// out by up to 24 h when the element still holds there; after that SEARCH_DIVERGED.
Instant findElementEnd(Instant start, Instant end, int index, const IndexAt& indexAt, int maxIterations = 15,
                       int64_t toleranceMs = 30'000, const AngleSpec* limbAngle = nullptr);
// The instant at which element `index` (holding at `at`) began; `at - lookback` when it already
// held there.
Instant findElementStart(Instant at, int index, const IndexAt& indexAt, double lookbackHours = 36,
                         int maxIterations = 15, int64_t toleranceMs = 30'000, const AngleSpec* limbAngle = nullptr);

// A limb in the list of one Hindu day; `element.endTime` is the entry's end (clipped to the
// next sunrise, where the rules and the day's windows rely on it), `trueEndTime` the instant
// the limb really ends, also when that is after the next sunrise.
template <class Record>
struct ElementEntry {
  Record element;
  std::optional<Instant> startTime;
  bool isActiveAtSunrise = false;
  std::optional<std::string> startTimeLocal, endTimeLocal;
  std::optional<Instant> trueEndTime;
  std::optional<std::string> trueEndTimeLocal;
};

// The elements of [sunrise, nextSunrise), at most `maxCount`, the first one the one at sunrise.
template <class Record>
std::vector<ElementEntry<Record>> elementsBetweenSunrises(Instant sunrise, Instant nextSunrise, Record first,
                                                          const IndexAt& indexAt,
                                                          const std::function<Record(Instant)>& recordAt,
                                                          double windowHours, int maxCount,
                                                          const AngleSpec* limbAngle) {
  std::vector<ElementEntry<Record>> out;
  const int lastIndex = indexAt(nextSunrise);
  const auto windowMs = static_cast<int64_t>(windowHours * kHourMs);
  const Instant firstStart = findElementStart(sunrise, first.index, indexAt, 36, 15, 30'000, limbAngle);
  ElementEntry<Record> entry{std::move(first), firstStart,   true,        std::nullopt,
                             std::nullopt,     std::nullopt, std::nullopt};
  Instant cursor = sunrise;
  while (static_cast<int>(out.size()) < maxCount) {
    if (entry.element.index == lastIndex) {
      entry.element.endTime = nextSunrise;
      // The element that holds the next sunrise ends after it: search on from there.
      entry.trueEndTime =
          findElementEnd(nextSunrise, nextSunrise + windowMs, entry.element.index, indexAt, 15, 30'000, limbAngle);
      out.push_back(std::move(entry));
      break;
    }
    const Instant end = findElementEnd(cursor, cursor + windowMs, entry.element.index, indexAt, 15, 30'000, limbAngle);
    entry.element.endTime = std::min(end, nextSunrise);
    entry.trueEndTime = end;
    out.push_back(std::move(entry));
    if (end >= nextSunrise) break;
    cursor = end + 1;
    entry =
        ElementEntry<Record>{recordAt(cursor), cursor, false, std::nullopt, std::nullopt, std::nullopt, std::nullopt};
  }
  return out;
}

// Lunar month.
struct ChandraMasa {
  int index = 0;  // in `system`
  std::string name;
  bool isAdhika = false;
  std::string system;  // "amanta" or "purnimanta"
  int amantaIndex = 0;
  std::string amantaName;
  int purnimantaIndex = 0;
  std::string purnimantaName;
};
// The lunar month holding `t` with sidereal Sun and Moon longitudes (degrees) there.
// `siderealSun` gives the Sun at the bounding new moons; `bounding` finds them.
ChandraMasa lunarMonthAt(double sunLongitude, double moonLongitude, const LocaleTable& names, std::string_view system,
                         Instant t, const std::function<double(Instant)>& siderealSun,
                         const std::function<BoundingNewMoons(Instant)>& bounding);

// The new moon that opens Chaitra in `year` (Lahiri Sun in Meena); 22 March 00:00Z when the
// search finds none. Memoised per year.
Instant hinduNewYearInstant(int64_t year);
// Empties the new-year memo (benchmarks use it for cold runs).
void clearNewYearMemo();

struct Samvat {
  int64_t vikramSamvat = 0;
  int64_t shakaSamvat = 0;
  std::string vikramSamvatsara;
  std::string shakaSamvatsara;
};
inline constexpr int kSamvatsaraCount = 60;
extern const char* const SAMVATSARA_NAMES[kSamvatsaraCount];
Samvat computeSamvat(Instant t);

// Weekday (0 = Sunday) of the local date (by `offsetMinutes`) of the latest sunrise at or
// before `t`; the weekday of t's own local date when there is none.
int varaAt(Instant t, const GeoLocation& location, int offsetMinutes);
// The latest sunrise at or before `t` (first search from t - 26 h), or nullopt (none found, or
// NO_SUNRISE / NO_SUNSET).
std::optional<Instant> latestSunriseAtOrBefore(Instant t, const GeoLocation& location);

struct SpecialYoga {
  std::string name;
  std::string type;  // "amrit_siddhi", "sarvartha_siddhi", ...
  bool operator==(const SpecialYoga&) const = default;
};
using NameOf = std::function<std::string(std::string_view key)>;
std::vector<SpecialYoga> specialYogasAt(double varaIndex, double tithiIndex, double nakshatraIndex,
                                        double sunNakshatraIndex, const NameOf& nameOf);

struct AnandadiYoga {
  int index = 0;  // 0..27
  std::string name;
  std::string quality;  // "auspicious" or "inauspicious"
};
AnandadiYoga computeAnandadiYoga(double varaIndex, double nakshatraIndex, std::string_view language = "en");

struct GandaMula {
  bool active = false;
  std::string nakshatraName;  // when active
  std::string severity;       // "mild" or "severe" when active
};
GandaMula computeGandaMula(double nakshatraIndex, std::string_view language = "en");

struct ChandraBalam {
  int house = 1;
  std::string quality;      // "strong" or "weak"
  std::string englishName;  // "Shubha" or "Ashubha"
  std::string name;
};
ChandraBalam computeChandraBalam(double janmaRashiIndex, double transitMoonRashiIndex,
                                 std::string_view language = "en");

struct Tarabala {
  int taraIndex = 0;  // 0..8
  std::string englishName;
  std::string name;
  std::string quality;  // "auspicious" or "inauspicious"
};
Tarabala computeTarabala(double janmaNakshatraIndex, double transitNakshatraIndex, std::string_view language = "en");

}  // namespace kirav::engine
