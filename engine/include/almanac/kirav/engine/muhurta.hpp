#pragma once
// Muhurta windows of a Hindu day: equal divisions of the day (sunrise to sunset) and the night
// (sunset to the next sunrise) into named periods, and the windows tied to the Moon (Varjyam,
// Amrit Kala, Panchaka, Bhadra). Instants are UTC milliseconds; a Window is [start, end].

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kirav/engine/locale.hpp"
#include "kirav/engine/panchang-elements.hpp"
#include "kirav/engine/time-scales.hpp"

namespace kirav::engine {

struct Window {
  Instant start = 0;
  Instant end = 0;
  // Local clock texts, filled by the daily almanac.
  std::optional<std::string> startLocal, endLocal;
};

struct DurMuhurtaWindow : Window {
  std::string segment;  // "day" or "night"
};

struct PeriodEntry : Window {
  int index = 0;
  std::string name;
  std::string quality;  // "auspicious", "inauspicious" or "neutral"
  std::string qualityName;
};

struct HoraEntry : Window {
  int planetIndex = 0;  // hora order: Sun, Venus, Mercury, Moon, Saturn, Jupiter, Mars
  std::string planet;
};

template <class T>
struct DayNight {
  std::vector<T> day, night;
};

using LongitudeAt = std::function<double(Instant)>;  // sidereal degrees
using IndexNameOf = std::function<std::string(int index)>;
using QualityNameOf = std::function<std::string(std::string_view quality)>;

// Part i of n of [start, start + length]; the last part ends exactly at start + length.
Window equalDivision(Instant start, Instant length, int n, int i);

// Eighths of the day by vara (0 = Sunday).
Window computeRahuKalam(Instant sunrise, Instant sunset, double vara);
Window computeGulikaKalam(Instant sunrise, Instant sunset, double vara);
Window computeYamaganda(Instant sunrise, Instant sunset, double vara);
// The 8th day muhurta; none on Wednesday.
std::optional<Window> computeAbhijitMuhurta(Instant sunrise, Instant sunset, double vara);
// Two night muhurtas before sunrise, the night taken as 24 h minus the day.
Window computeBrahmaMuhurta(Instant sunrise, Instant sunset);
// The same with the real following night's length (the daily almanac's form).
Window brahmaMuhurtaWithNight(Instant sunrise, Instant sunset, Instant nextSunrise);
Window computeVijayaMuhurta(Instant sunrise, Instant sunset);
Window computeGodhuliMuhurta(Instant sunset);
Window computeNishitaMuhurta(Instant sunset, Instant nextSunrise);
Window computeMadhyahna(Instant sunrise, Instant sunset);
Window computePratahSandhya(Instant sunrise, Instant sunset, Instant nextSunrise);
Window computeSayahnaSandhya(Instant sunset, Instant nextSunrise);

std::vector<DurMuhurtaWindow> durMuhurtaWindows(Instant sunrise, Instant sunset, Instant nextSunrise, double vara);
DayNight<PeriodEntry> choghadiyaPeriods(Instant sunrise, Instant sunset, Instant nextSunrise, double vara,
                                        const IndexNameOf& nameOf, const QualityNameOf& qualityNameOf);
DayNight<HoraEntry> horaPeriods(Instant sunrise, Instant sunset, Instant nextSunrise, double vara,
                                const IndexNameOf& planetOf);
DayNight<PeriodEntry> computeGowriPanchangam(Instant sunrise, Instant sunset, Instant nextSunrise, double vara,
                                             const IndexNameOf& nameOf, const QualityNameOf& qualityNameOf);
DayNight<PeriodEntry> computeDoGhati(Instant sunrise, Instant sunset, Instant nextSunrise, const IndexNameOf& nameOf,
                                     const QualityNameOf& qualityNameOf);
// Gowri sequences (indices into gowriNames) by vara, day and night.
extern const int GOWRI_DAY[7][8];
extern const int GOWRI_NIGHT[7][8];

// Nakshatra-relative windows: 4 ghatis (1/60 of the nakshatra's duration each) from the
// tabulated ghati.
std::optional<Window> computeVarjyam(double currentNakshatraIndex, Instant from, Instant to, const LongitudeAt& moon);
std::vector<Window> computeVarjyamWindows(Instant from, Instant to, const LongitudeAt& moon);
std::vector<Window> computeAmritKalaWindows(Instant from, Instant to, const LongitudeAt& moon);

// Panchaka: the Moon at 300 degrees or more.
bool computePanchaka(double moonLongitude);
std::string classifyPanchaka(double onsetVaraIndex);
bool isPanchakaDosha(std::string_view type);
std::optional<Instant> findPanchakaOnset(Instant t, const LongitudeAt& moon);
std::vector<Window> computePanchakaRahita(Instant from, Instant to, const LongitudeAt& moon);

struct PanchakaInfo {
  bool active = false;
  std::string type, name;  // when active
  bool isDosha = false;
  int onsetVara = 0;
};
PanchakaInfo panchakaInfo(Instant t, double moonLongitude, const LongitudeAt& moon,
                          const std::function<int(Instant)>& varaOf, const LocaleTable& names);

struct BhadraSegment : Window {
  std::string location;  // "heaven", "earth" or "paatal"
  std::string locationName;
};
struct Bhadra : Window {
  std::string location, locationName;
  std::vector<BhadraSegment> vasa;
  bool isActive = false;
};
// Vishti karana in [sunrise, nextSunrise], or nullopt.
std::optional<Bhadra> bhadraWindow(Instant sunrise, Instant nextSunrise, const SkyFunctions& sky,
                                   const LocaleTable& names);

}  // namespace kirav::engine
