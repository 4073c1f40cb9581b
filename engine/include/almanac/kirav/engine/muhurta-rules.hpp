#pragma once
// Muhurta selection: scoring a civil day for an occasion from its almanac at sunrise
// (exclusions, then points from 50 for tithi, nakshatra, vara, yoga, vara-tithi yogas, Bhadra
// and special yogas), the stock rules, range and year searches, and a compact multi-year table.

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "kirav/engine/locations.hpp"
#include "kirav/engine/panchang.hpp"
#include "kirav/engine/time-scales.hpp"

namespace kirav::engine {

struct MuhurtaRule {
  std::string occasion;
  std::optional<std::string> name;
  std::vector<int> auspiciousTithis, inauspiciousTithis;          // 0..29
  std::vector<int> auspiciousNakshatras, inauspiciousNakshatras;  // 0..26
  std::vector<int> auspiciousVaras, inauspiciousVaras;            // 0..6, 0 = Sunday
  std::vector<int> auspiciousYogas, inauspiciousYogas;            // 0..26
  std::optional<std::string> bhadra;                              // "exclude", "penalize", "ignore"
  std::optional<bool> excludeBhadra;                              // read only when `bhadra` is absent
  bool excludeEkadashi = false, excludeEclipse = false, excludeAdhikaMasa = false, excludeGandaMula = false,
       excludePanchaka = false;
  std::optional<std::string> requirePaksha;  // "shukla" or "krishna"
  bool varaTithiYogas = true;
  // Kharmas: the Sun in Dhanus or Meena at sunrise. Combustion: Jupiter or Venus within its
  // orb of the Sun (COMBUSTION_ORB_*).
  bool excludeKharmas = false, excludeCombustion = false;
  // The rising signs (0 = Mesha) whose spans make the good windows of a passing day; empty:
  // every sign.
  std::vector<int> auspiciousLagnas;
};

// Combustion orbs, degrees of geocentric longitude from the Sun: the standard classical values
// (Jupiter 11, Venus 10, Venus retrograde 8).
inline constexpr double COMBUSTION_ORB_JUPITER = 11.0;
inline constexpr double COMBUSTION_ORB_VENUS = 10.0;
inline constexpr double COMBUSTION_ORB_VENUS_RETROGRADE = 8.0;

struct MuhurtaFactor {
  std::string code;
  std::string axis;
  std::optional<int> index;  // only for the tithi, nakshatra, vara and yoga axes
  int delta = 0;
};

struct MuhurtaScore {
  Instant date = 0;
  int score = 0;  // 0..100
  bool passes = false;
  std::vector<std::string> reasons;
  std::vector<MuhurtaFactor> factors;
};

struct VaraTithiYoga {
  std::string type;
  std::string polarity;  // "auspicious" or "inauspicious"
};
// Auspicious ones first, each group in table order. RangeError for bad indices.
std::vector<VaraTithiYoga> computeVaraTithiYogas(double varaIndex, double tithiIndex);

// What scoring reads from a day's almanac at sunrise.
struct MuhurtaDayFacts {
  Instant date = 0;
  int tithi = 0, nakshatra = 0, vara = 0, yoga = 0;
  bool hasBhadra = false;
  std::optional<std::string> eclipseSubtype;  // an eclipse overlaps the day
  bool isAdhika = false;
  std::optional<std::string> gandaMulaSeverity;  // Ganda Mula active
  std::optional<std::string> panchakaDoshaType;  // Panchaka active and a dosha
  std::vector<std::string> specialYogaTypes;
  int sunRashi = 0;               // sidereal, at sunrise
  int sunRashiAtNextSunrise = 0;  // the Sun may change sign within the day
  bool jupiterCombust = false, venusCombust = false;
  std::string language = "en";  // of the names the reasons use
};
MuhurtaDayFacts muhurtaDayFacts(const DailyPanchang& day);
MuhurtaScore scoreMuhurtaDay(const MuhurtaDayFacts& day, const MuhurtaRule& rule);

// The day holding `date` (validated, 1900..2100); a polar day scores 0 with "no_sunrise".
MuhurtaScore scoreMuhurta(Instant date, const GeoLocation& location, const MuhurtaRule& rule,
                          const PanchangOptions& options);

struct MuhurtaSearchOptions {
  PanchangOptions panchang;  // timezone, ayanamsa, masa system, language
  bool includeFailures = false;
};
// A good time of a passing day: one rising sign's span, cut free of Rahu Kalam and Bhadra.
struct MuhurtaWindow {
  Instant start = 0, end = 0;
  std::string startLocal, endLocal;
  int lagna = 0;  // rising sign, 0 = Mesha
  std::string lagnaName;
};
// The windows of a day at least 12 minutes long, in time order.
// The day's record keeps its ayanamsa as a value, so the sign spans take its name.
std::vector<MuhurtaWindow> muhurtaWindowsOf(const DailyPanchang& day, const MuhurtaRule& rule,
                                            std::string_view ayanamsa = "lahiri");

struct MuhurtaDay {
  MuhurtaScore score;
  DailyPanchang panchang;
  std::vector<MuhurtaWindow> windows;  // passing days only
};
// Best first; equal scores in date order.
std::vector<MuhurtaDay> computeAuspiciousDatesInRange(const MuhurtaRule& rule, Instant start, Instant end,
                                                      const GeoLocation& location, const MuhurtaSearchOptions& options);
inline std::vector<MuhurtaDay> findAuspiciousDates(const MuhurtaRule& rule, Instant start, Instant end,
                                                   const GeoLocation& location, const MuhurtaSearchOptions& options) {
  return computeAuspiciousDatesInRange(rule, start, end, location, options);
}
std::vector<MuhurtaDay> computeAuspiciousDatesForYear(double year, const MuhurtaRule& rule, const GeoLocation& location,
                                                      const MuhurtaSearchOptions& options);

inline constexpr char kDefaultMuhurtaTableNote[] =
    "Pre-computed muhurta table for one occasion at one location. Scores are location- and rule-dependent, so a "
    "table built for one place and rule says nothing about another.";

struct MuhurtaTableOptions {
  std::optional<MuhurtaRule> rule;
  GeoLocation location{0, 0, std::nullopt};
  int timezoneOffsetMinutes = 0;
  double startYear = 0, endYear = 0;
  bool includeFailures = false;
  std::string ayanamsa = "lahiri";
  std::string masaSystem = "purnimanta";
  std::string language = "en";
  std::string referenceLocation;
  std::string generatedAt;
  std::string note = kDefaultMuhurtaTableNote;
};
// {_meta, _dict, years}: factors stored once in `_dict`, entries {date, s, p, f}.
nlohmann::ordered_json buildMuhurtaTable(const MuhurtaTableOptions& options);

// Stock rules, keyed by occasion.
extern const MuhurtaRule vivahRule, grihaPraveshRule, namakaranaRule, vidyarambhRule, vahanKharidiRule, annaprashanRule,
    mundanRule, upanayanamRule, karnavedhaRule, aksharabhyasamRule, seemanthamRule, shopOpeningRule, travelStartRule;
extern const std::map<std::string, MuhurtaRule, std::less<>> STOCK_MUHURTA_RULES;

}  // namespace kirav::engine
