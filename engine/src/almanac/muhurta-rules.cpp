/*
 * Scores Hindu calendar days for an occasion against a MuhurtaRule, then either lists the good
 * days of a range or packs whole years into a JSON table. A DailyPanchang is first reduced to
 * MuhurtaDayFacts, and scoreMuhurtaDay judges those facts alone: exclusions come first, then
 * points added to or taken from a base of 50. In a search, a day that passes also gets clock
 * windows from muhurtaWindowsOf. The stock rules at the end are constants built by nested helper
 * calls. Initialization within one file runs top to bottom, so the lists they use must stay above
 * them.
 */
#include "kirav/engine/muhurta-rules.hpp"

#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "kirav/engine/ayanamsa.hpp"
#include "kirav/engine/errors.hpp"
#include "kirav/engine/hindu-calendar.hpp"
#include "kirav/engine/planets.hpp"
#include "kirav/engine/validation.hpp"
#include "kirav/runtime/number-text.hpp"

namespace kirav::engine {
namespace {

using json = nlohmann::ordered_json;

// Nakshatra indices used by the stock rules.
enum Nak {
  // Values run from 0 (Ashwini) to 26 (Revati) and are compared directly with the nakshatra index
  // of a day, so inserting or reordering a name would silently change each stock rule that uses a
  // later one.
  Ashwini,
  Bharani,
  Krittika,
  Rohini,
  Mrigashira,
  Ardra,
  Punarvasu,
  Pushya,
  Ashlesha,
  Magha,
  PurvaPhalguni,
  UttaraPhalguni,
  Hasta,
  Chitra,
  Swati,
  Vishakha,
  Anuradha,
  Jyeshtha,
  Mula,
  PurvaAshadha,
  UttaraAshadha,
  Shravana,
  Dhanishtha,
  Shatabhisha,
  PurvaBhadrapada,
  UttaraBhadrapada,
  Revati
};
// Sunday is 0. The same number selects the column of YogaRow::cells, so this order and the table's
// order must agree.
enum Vara { Sun, Mon, Tue, Wed, Thu, Fri, Sat };
// Zero-based tithi indices over the whole lunar month, 0 to 29, unlike the 1-based numbers that
// tithis() takes as its first argument.
constexpr int kPurnima = 14, kAmavasya = 29;

// Sorting has to come first, because std::unique drops only neighbouring duplicates: {2, 1, 2}
// becomes {1, 2, 2} and then {1, 2}.
std::vector<int> sorted(std::vector<int> v) {
  std::sort(v.begin(), v.end());
  v.erase(std::unique(v.begin(), v.end()), v.end());
  return v;
}

// Tithi numbers within a paksha, taken in both pakshas; `extra` are plain indices.
std::vector<int> tithis(std::initializer_list<int> numbers, std::initializer_list<int> extra = {}) {
  std::vector<int> out;
  // Number n gives index n - 1 in the bright half and n + 14 in the dark half, so 2 yields 1 and
  // 16. Passing 15 would yield both 14 and 29, which is why a lone full or new moon goes through
  // `extra`.
  for (int n : numbers) {
    out.push_back(n - 1);
    out.push_back(n + 14);
  }
  out.insert(out.end(), extra.begin(), extra.end());
  return sorted(out);
}
// Rikta tithis by number; riktaAnd turns them into indices 3, 8, 13, 18, 23 and 28.
const std::initializer_list<int> kRikta = {4, 9, 14};
// Same mapping as tithis(), but the numbers are joined in a vector first, since an
// initializer_list cannot grow. `more` holds paksha numbers that apply to both halves, while
// `extra` holds plain indices.
std::vector<int> riktaAnd(std::initializer_list<int> more, std::initializer_list<int> extra) {
  std::vector<int> numbers(kRikta);
  numbers.insert(numbers.end(), more.begin(), more.end());
  std::vector<int> out;
  for (int n : numbers) {
    out.push_back(n - 1);
    out.push_back(n + 14);
  }
  out.insert(out.end(), extra.begin(), extra.end());
  return sorted(out);
}
std::vector<int> list(std::initializer_list<int> v) { return sorted(std::vector<int>(v)); }

// Fills the parts that each stock rule has. Bhadra is set to "penalize", so bhadraMode never falls
// back to excludeBhadra for these rules. The yoga lists, the paksha requirement and varaTithiYogas
// keep whatever MuhurtaRule starts with.
MuhurtaRule stock(const char* occasion, const char* name, std::vector<int> goodTithis, std::vector<int> badTithis,
                  std::vector<int> goodNaks, std::vector<int> badNaks, std::vector<int> goodVaras,
                  std::vector<int> badVaras) {
  MuhurtaRule r;
  r.occasion = occasion;
  r.name = name;
  r.auspiciousTithis = std::move(goodTithis);
  r.inauspiciousTithis = std::move(badTithis);
  r.auspiciousNakshatras = std::move(goodNaks);
  r.inauspiciousNakshatras = std::move(badNaks);
  r.auspiciousVaras = std::move(goodVaras);
  r.inauspiciousVaras = std::move(badVaras);
  r.bhadra = "penalize";
  return r;
}

// Comes out as 3, 7, 8, 13, 14, 18, 22, 23, 28, 29: the rikta tithis, the eighth of each half, and
// the full and new moon.
const std::vector<int> kRiktaAshtamiFullNew = riktaAnd({8}, {kPurnima, kAmavasya});
// Leaves the eighth tithi out, so for rules using this list an Ashtami costs nothing unless they
// name it elsewhere.
const std::vector<int> kRiktaFullNew = riktaAnd({}, {kPurnima, kAmavasya});
// Leaves out the full moon as well, which lets a rule treat Purnima as neutral or list it as good.
const std::vector<int> kRiktaNew = riktaAnd({}, {kAmavasya});
const std::vector<int> kMonWedThuFri = list({Mon, Wed, Thu, Fri});

// Takes the rule by value and hands back the changed copy, so calls can be nested. The four flags
// are positional and all are overwritten, false ones included; swapping two arguments compiles
// without complaint.
MuhurtaRule withExclusions(MuhurtaRule r, bool adhika, bool eclipse, bool ekadashi, bool gandaMula) {
  r.excludeAdhikaMasa = adhika;
  r.excludeEclipse = eclipse;
  r.excludeEkadashi = ekadashi;
  r.excludeGandaMula = gandaMula;
  return r;
}

// The samskaras and beginnings that published almanacs keep out of kharmas and out of the days
// when Jupiter or Venus is combust, with the rising signs they prefer.
MuhurtaRule samskara(MuhurtaRule r, std::vector<int> lagnas = {}) {
  r.excludeKharmas = true;
  r.excludeCombustion = true;
  r.auspiciousLagnas = std::move(lagnas);
  return r;
}
// Fixed and dual signs: Vrishabha, Mithuna, Simha, Kanya, Vrischika, Dhanus, Kumbha, Meena.
const std::vector<int> kSteadyLagnas = {1, 2, 4, 5, 7, 8, 10, 11};
// The wedding lagnas: Vrishabha, Mithuna, Karka, Kanya, Tula, Dhanus, Meena.
const std::vector<int> kWeddingLagnas = {1, 2, 3, 5, 6, 8, 11};

// Tithi numbers 1..15 within the paksha that form each yoga, by vara (Sunday first).
struct YogaRow {
  // An empty cell means the yoga cannot form on that weekday. One weekday and tithi may match
  // several rows: Sunday with the 12th forms dagdha, hutasana and krakacha together.
  const char* type;
  const char* polarity;
  std::vector<int> cells[7];
};
const YogaRow kVaraTithiYogas[] = {
    {"siddha", "auspicious", {{}, {}, {3, 8, 13}, {2, 7, 12}, {5, 10, 15}, {1, 6, 11}, {4, 9, 14}}},
    {"amrita", "auspicious", {{1, 6, 11}, {2, 7, 12}, {1, 6, 11}, {3, 8, 13}, {4, 9, 14}, {2, 7, 12}, {5, 10, 15}}},
    {"dagdha", "inauspicious", {{12}, {11}, {5}, {2, 3}, {6}, {8}, {9}}},
    {"visha", "inauspicious", {{4}, {6}, {7}, {2}, {8}, {9}, {7}}},
    {"hutasana", "inauspicious", {{12}, {6}, {7}, {8}, {9}, {10}, {11}}},
    {"krakacha", "inauspicious", {{12}, {11}, {10}, {9}, {8}, {7}, {6}}},
    {"samvartaka", "inauspicious", {{7}, {}, {}, {1}, {}, {}, {}}},
};

bool contains(const std::vector<int>& v, int x) { return std::find(v.begin(), v.end(), x) != v.end(); }

// Result for a day ruled out before scoring. It carries one reason and one matching factor on the
// "exclusion" axis, with no index and a delta of 0; the score and pass flag keep the defaults of
// MuhurtaScore.
MuhurtaScore excluded(Instant date, std::string reason, const char* code) {
  MuhurtaScore s;
  s.date = date;
  s.reasons.push_back(std::move(reason));
  s.factors.push_back({code, "exclusion", std::nullopt, 0});
  return s;
}

// The explicit mode string wins over the older-style boolean; with neither set, Bhadra is ignored
// in scoring.
std::string bhadraMode(const MuhurtaRule& rule) {
  if (rule.bhadra) return *rule.bhadra;
  return rule.excludeBhadra.value_or(false) ? "exclude" : "ignore";
}

// Overwrites any section choice the caller made, directly in the object passed, and returns a
// reference to that same object. Callers therefore copy the options first and keep the copy alive
// while the reference is in use.
const PanchangOptions& withScoringSections(PanchangOptions& o) {
  o.sections = std::vector<std::string>{"eclipse", "lunarWindows"};
  return o;
}

// Walks local midnights rather than adding 24 hours, so days in a zone with clock changes stay
// aligned. `end` is inclusive. The arguments are expected to be validated already, as both public
// callers do.
std::vector<MuhurtaDay> searchDays(const MuhurtaRule& rule, Instant start, Instant end, const GeoLocation& location,
                                   const MuhurtaSearchOptions& options) {
  PanchangOptions po = options.panchang;
  withScoringSections(po);
  std::vector<MuhurtaDay> out;
  auto seq = localMidnightSequence(start, po.timezone);
  for (Instant t = seq.next(); t <= end; t = seq.next()) {
    auto day = getDailyPanchang(clampToSupportedRange(t), location, po);
    // A day with no panchang is left out here even when includeFailures is set, whereas
    // buildMuhurtaTable can record such a day as an exclusion.
    if (!day) continue;
    MuhurtaScore score = scoreMuhurtaDay(muhurtaDayFacts(*day), rule);
    if (!score.passes && !options.includeFailures) continue;
    // Windows must be computed before the push below, which moves the day and the score away.
    // Failing days get an empty list.
    std::vector<MuhurtaWindow> windows =
        score.passes ? muhurtaWindowsOf(*day, rule, po.ayanamsa) : std::vector<MuhurtaWindow>{};
    out.push_back({std::move(score), std::move(*day), std::move(windows)});
  }
  // Best score first; the stable sort keeps days of equal score in the order they were visited.
  std::stable_sort(out.begin(), out.end(),
                   [](const MuhurtaDay& a, const MuhurtaDay& b) { return a.score.score > b.score.score; });
  return out;
}

// Wrapped distance of two longitudes, degrees [0, 180].
double separation(double a, double b) {
  // Goes the short way round the circle: 350 and 10 differ by 340, which becomes 20.
  const double d = std::fmod(std::fabs(a - b), 360.0);
  return d > 180 ? 360 - d : d;
}

// The name of a limb for a reason text ("Rohini nakshatra", "Dwadashi tithi").
std::string tithiWord(int index, const LocaleTable& names) {
  // Both 14 and 29 reduce to slot 14 modulo 15, so full and new moon need their own names. Other
  // indices share a name between the halves: 11 and 26 both use slot 11.
  if (index == 14) return names.misc.at("purnima");
  if (index == 29) return names.misc.at("amavasya");
  return checkedAt(names.tithiNames, index % 15);
}

std::string twoDigits(int v) { return v < 10 ? "0" + std::to_string(v) : std::to_string(v); }

// Expects an instant already shifted by the local offset, so that reading its UTC fields yields
// the local date.
std::string dateKey(Instant localMs) {
  const UtcFields f = utcFields(localMs);
  // Padding works on the magnitude and the sign is added last, so year -44 gives "-0044" and not
  // "0-44".
  std::string year = std::to_string(f.year < 0 ? -f.year : f.year);
  while (year.size() < 4) year = "0" + year;
  return (f.year < 0 ? "-" : "") + year + "-" + twoDigits(f.month) + "-" + twoDigits(f.day);
}

}  // namespace

// Folds both halves of the month onto numbers 1 to 15 before the lookup, so index 26 becomes 12.
// The outer loop puts auspicious yogas first regardless of how the table rows are ordered.
std::vector<VaraTithiYoga> computeVaraTithiYogas(double varaIndex, double tithiIndex) {
  const int vara = checkVaraIndex(varaIndex);
  const int t = checkTithiIndex(tithiIndex) % 15 + 1;
  std::vector<VaraTithiYoga> out;
  for (const char* polarity : {"auspicious", "inauspicious"}) {
    for (const YogaRow& row : kVaraTithiYogas) {
      if (std::string_view(row.polarity) == polarity && contains(row.cells[vara], t)) {
        out.push_back({row.type, row.polarity});
      }
    }
  }
  return out;
}

// Collects what scoring needs from one day. Tithi, nakshatra and yoga come from the first entry of
// each list, so later changes during the day do not count; an empty list leaves the field at its
// default.
MuhurtaDayFacts muhurtaDayFacts(const DailyPanchang& day) {
  MuhurtaDayFacts f;
  f.date = day.date;
  if (!day.tithis.empty()) f.tithi = day.tithis.front().element.index;
  if (!day.nakshatras.empty()) f.nakshatra = day.nakshatras.front().element.index;
  if (!day.yogas.empty()) f.yoga = day.yogas.front().element.index;
  f.vara = day.vara.index;
  f.hasBhadra = day.inauspicious.bhadra.has_value();
  if (day.eclipse) f.eclipseSubtype = day.eclipse->subtype;
  f.isAdhika = day.chandramasa.isAdhika;
  if (day.inauspicious.gandaMula.active) f.gandaMulaSeverity = day.inauspicious.gandaMula.severity;
  const PanchakaInfo& p = day.inauspicious.panchakaInfo;
  // Panchaka is recorded only when it is both active and marked as a dosha, so a harmless one
  // never triggers excludePanchaka.
  if (p.active && p.isDosha) f.panchakaDoshaType = p.type;
  for (const SpecialYoga& y : day.specialYogas) f.specialYogaTypes.push_back(y.type);
  f.sunRashi = day.masa.index;
  // Together with sunRashi this brackets the day, which lets scoring notice a sign change between
  // the two sunrises.
  f.sunRashiAtNextSunrise = rashiIndex(getSiderealSunLongitude(day.sun.nextRise));
  // Combustion is a geocentric elongation, the same in every ayanamsa.
  const Instant rise = day.sun.rise;
  const GrahaLongitudes g = siderealGrahaLongitudes(rise);
  f.jupiterCombust = separation(g.Jupiter, g.Sun) <= COMBUSTION_ORB_JUPITER;
  // Venus has a separate orb while retrograde, so its motion must be checked at the same sunrise
  // instant as the longitudes. The limit itself counts as combust.
  const double venusOrb = isRetrograde(Planet::Venus, rise) ? COMBUSTION_ORB_VENUS_RETROGRADE : COMBUSTION_ORB_VENUS;
  f.venusCombust = separation(g.Venus, g.Sun) <= venusOrb;
  return f;
}

// Cuts the rising-sign spans down to usable pieces. Rahu Kalam and any Bhadra are removed whatever
// the rule's Bhadra mode is, so a day scored with "ignore" still offers no window inside Bhadra.
std::vector<MuhurtaWindow> muhurtaWindowsOf(const DailyPanchang& day, const MuhurtaRule& rule,
                                            std::string_view ayanamsa) {
  constexpr int64_t kShortestMs = 12 * kMinuteMs;
  std::vector<Window> blocked{day.inauspicious.rahuKalam};
  if (day.inauspicious.bhadra) blocked.push_back(*day.inauspicious.bhadra);
  std::vector<MuhurtaWindow> out;
  for (const LagnaSpan& l : computeLagnaTable(day.sun.rise, day.sun.nextRise, day.location, ayanamsa)) {
    // An empty preference list lets each sign through.
    if (!rule.auspiciousLagnas.empty() && !contains(rule.auspiciousLagnas, l.rashi)) continue;
    // The span inside the Hindu day, minus every blocked window.
    std::vector<std::pair<Instant, Instant>> pieces{
        {std::max(l.start, day.sun.rise), std::min(l.end, day.sun.nextRise)}};
    for (const Window& b : blocked) {
      std::vector<std::pair<Instant, Instant>> next;
      // Each block may leave a piece whole, trim it, split it or swallow it. A piece from 0 to 100
      // with a block from 40 to 60 becomes 0 to 40 and 60 to 100; a block covering all of it adds
      // nothing to `next`. Blocks that merely touch an edge leave the piece as it was.
      for (const auto& [s, e] : pieces) {
        if (b.end <= s || b.start >= e) {
          next.push_back({s, e});
          continue;
        }
        if (b.start > s) next.push_back({s, b.start});
        if (b.end < e) next.push_back({b.end, e});
      }
      pieces = std::move(next);
    }
    for (const auto& [s, e] : pieces) {
      // Drops pieces under 12 minutes, and also a span with no overlap with the day, whose clipped
      // end lies before its start.
      if (e - s < kShortestMs) continue;
      out.push_back({s, e, formatInZone(s, day.offsetMinutes), formatInZone(e, day.offsetMinutes), l.rashi, l.name});
    }
  }
  std::sort(out.begin(), out.end(), [](const MuhurtaWindow& a, const MuhurtaWindow& b) { return a.start < b.start; });
  return out;
}

// Exclusions are tested in a fixed order and the first match returns, so a day with several
// reports just one. Days that survive start at 50, which is also the pass mark: a day matching
// nothing passes, while one good and one bad axis give 50 + 10 - 15 = 45 and fail.
MuhurtaScore scoreMuhurtaDay(const MuhurtaDayFacts& day, const MuhurtaRule& rule) {
  const std::string mode = bhadraMode(rule);
  const std::string paksha = day.tithi < 15 ? "shukla" : "krishna";
  if (mode == "exclude" && day.hasBhadra) return excluded(day.date, "Bhadra Kala active on this day", "bhadra");
  // Zero-based indices of the 11th tithi in the bright and dark halves.
  if (rule.excludeEkadashi && (day.tithi == 10 || day.tithi == 25)) {
    return excluded(day.date, "Ekadashi tithi at sunrise", "ekadashi");
  }
  if (rule.excludeEclipse && day.eclipseSubtype) {
    return excluded(day.date, "Eclipse overlap (" + *day.eclipseSubtype + ")", "eclipse");
  }
  if (rule.excludeAdhikaMasa && day.isAdhika) {
    return excluded(day.date, "Adhika (intercalary) lunar month", "adhika_masa");
  }
  const LocaleTable& names = localeTable(day.language);
  // A day that the Sun enters or leaves Dhanus or Meena is kharmas for part of its hours.
  const auto kharmas = [](int rashi) { return rashi == 8 || rashi == 11; };
  if (rule.excludeKharmas && (kharmas(day.sunRashi) || kharmas(day.sunRashiAtNextSunrise))) {
    // Names the sign at this sunrise if it is the one that matches, otherwise the sign at the
    // next. With 7 now and 8 at the next sunrise, the reason names sign 8.
    const int rashi = kharmas(day.sunRashi) ? day.sunRashi : day.sunRashiAtNextSunrise;
    return excluded(day.date, "Kharmas: the Sun in " + checkedAt(localeTable("en").masaNames, rashi), "kharmas");
  }
  if (rule.excludeCombustion && day.jupiterCombust) {
    return excluded(day.date, "Jupiter combust (within 11\xC2\xB0 of the Sun)", "combust_jupiter");
  }
  if (rule.excludeCombustion && day.venusCombust) {
    return excluded(day.date, "Venus combust (near the Sun)", "combust_venus");
  }
  if (rule.excludeGandaMula && day.gandaMulaSeverity) {
    return excluded(day.date, "Ganda Mula nakshatra (" + *day.gandaMulaSeverity + ")", "ganda_mula");
  }
  if (rule.excludePanchaka && day.panchakaDoshaType) {
    return excluded(day.date, "Panchaka active (" + *day.panchakaDoshaType + ")", "panchaka");
  }
  // Paksha text is compared exactly, so the rule must hold "shukla" or "krishna" in lower case.
  if (rule.requirePaksha && *rule.requirePaksha != paksha) {
    return excluded(day.date, "paksha is " + paksha + ", rule requires " + *rule.requirePaksha, "paksha");
  }

  MuhurtaScore s;
  s.date = day.date;
  int score = 50;
  // Keeps score, reasons and factors in step: entry i of `reasons` explains entry i of `factors`.
  // The delta is read before the factor is moved.
  const auto add = [&](std::string reason, MuhurtaFactor factor) {
    score += factor.delta;
    s.reasons.push_back(std::move(reason));
    s.factors.push_back(std::move(factor));
  };
  // Holds references into the rule, so no list is copied; the rule outlives these objects because
  // they stay local to this call.
  struct Axis {
    const char* name;
    int index;
    const std::vector<int>& good;
    const std::vector<int>& bad;
  };
  const Axis axes[] = {{"tithi", day.tithi, rule.auspiciousTithis, rule.inauspiciousTithis},
                       {"nakshatra", day.nakshatra, rule.auspiciousNakshatras, rule.inauspiciousNakshatras},
                       {"vara", day.vara, rule.auspiciousVaras, rule.inauspiciousVaras},
                       {"yoga", day.yoga, rule.auspiciousYogas, rule.inauspiciousYogas}};
  // Reasons name the limb in words: "Rohini nakshatra", "Dwadashi tithi", "Somawara",
  // "Siddhi yoga"; the factor keeps the index.
  const auto word = [&](const Axis& a) {
    const std::string_view axis = a.name;
    if (axis == "tithi") return tithiWord(a.index, names) + " tithi";
    if (axis == "nakshatra") return checkedAt(names.nakshatraNames, a.index) + " nakshatra";
    if (axis == "vara") return varaInfo(a.index, day.language).name;
    return checkedAt(names.yogaNames, a.index) + " yoga";
  };
  for (const Axis& a : axes) {
    // The good list is checked first, so an index present in both lists earns 10 and is never
    // penalized.
    if (contains(a.good, a.index)) {
      add(word(a), {"auspicious_" + std::string(a.name), a.name, a.index, 10});
    } else if (contains(a.bad, a.index)) {
      add(word(a), {"inauspicious_" + std::string(a.name), a.name, a.index, -15});
    }
  }
  if (rule.varaTithiYogas) {
    // Each matching yoga counts separately. Sunday with the 12th tithi matches three inauspicious
    // rows and loses 45 points.
    for (const VaraTithiYoga& y : computeVaraTithiYogas(day.vara, day.tithi)) {
      const int delta = y.polarity == "auspicious" ? 10 : -15;
      std::string type = y.type;
      // ASCII arithmetic that capitalizes the first letter; it relies on the types in
      // kVaraTithiYogas being non-empty and starting with a lower-case letter.
      type[0] = static_cast<char>(type[0] - 'a' + 'A');
      add(type + " yoga of weekday and tithi", {"vara_tithi_" + y.type, "varaTithiYoga", {}, delta});
    }
  }
  if (mode == "penalize" && day.hasBhadra) {
    add("Bhadra Kala active during part of the day", {"bhadra", "karana", {}, -15});
  }
  // Four special yogas add 5 each and jwalamukhi takes 10; other types are skipped without a
  // reason. A type lacking a translated name falls back to fixed text instead of failing.
  for (const std::string& type : day.specialYogaTypes) {
    if (type == "amrit_siddhi" || type == "sarvartha_siddhi" || type == "ravi_pushya" || type == "guru_pushya") {
      auto it = names.specialYogaNames.find(type);
      add(it == names.specialYogaNames.end() ? type : it->second, {type, "specialYoga", {}, 5});
    } else if (type == "jwalamukhi") {
      auto it = names.specialYogaNames.find(type);
      add(it == names.specialYogaNames.end() ? "Jwalamukhi Yoga" : it->second, {"jwalamukhi", "specialYoga", {}, -10});
    }
  }
  // Clamping happens once, after all the deltas, so the order of the additions cannot affect the
  // result.
  s.score = std::clamp(score, 0, 100);
  s.passes = s.score >= 50;
  return s;
}

MuhurtaScore scoreMuhurta(Instant date, const GeoLocation& location, const MuhurtaRule& rule,
                          const PanchangOptions& options) {
  validateDate(date);
  validateLocation(location);
  PanchangOptions po = options;
  const auto day = getDailyPanchang(date, location, withScoringSections(po));
  // Without a sunrise there is no Hindu day to judge, so the caller gets an exclusion rather than
  // an error.
  if (!day) return excluded(date, "polar location with no sunrise, Hindu day undefined", "no_sunrise");
  return scoreMuhurtaDay(muhurtaDayFacts(*day), rule);
}

std::vector<MuhurtaDay> computeAuspiciousDatesInRange(const MuhurtaRule& rule, Instant start, Instant end,
                                                      const GeoLocation& location,
                                                      const MuhurtaSearchOptions& options) {
  validateDate(start);
  validateDate(end);
  validateLocation(location);
  // Equal bounds are allowed; only a reversed range throws.
  if (start > end) {
    throw RangeError("start (" + toIsoString(start) + ") must be \xE2\x89\xA4 end (" + toIsoString(end) + ")");
  }
  return searchDays(rule, start, end, location, options);
}

std::vector<MuhurtaDay> computeAuspiciousDatesForYear(double year, const MuhurtaRule& rule, const GeoLocation& location,
                                                      const MuhurtaSearchOptions& options) {
  // The finite check comes first because infinity equals its own floor and would pass the second
  // test.
  if (!std::isfinite(year) || std::floor(year) != year) {
    throw RangeError("year must be integer, got " + runtime::numberToString(year));
  }
  const int64_t y = boundedYear(year);
  const InstantSpan span = yearBoundsInZone(y, options.panchang.timezone);
  validateYearSpan(y, span.start, span.end);
  validateLocation(location);
  return searchDays(rule, span.start, span.end, location, options);
}

// Output is compact: each distinct factor is stored once in `_dict`, and the days refer to it by
// position. Inputs and every year of the span are checked before the first day is computed, so an
// unsupported year fails early.
json buildMuhurtaTable(const MuhurtaTableOptions& o) {
  validateLocation(o.location);
  if (!o.rule || o.rule->occasion.empty()) {
    throw PanchangError(PanchangErrorCode::InvalidInput,
                        "buildMuhurtaTable: `rule` is required and must be a MuhurtaRule with an `occasion` string");
  }
  const auto isInt = [](double v) { return std::isfinite(v) && std::floor(v) == v; };
  if (!isInt(o.startYear) || !isInt(o.endYear)) throw RangeError("startYear and endYear must be integers");
  if (o.startYear > o.endYear) {
    throw RangeError("startYear (" + runtime::numberToString(o.startYear) + ") must be \xE2\x89\xA4 endYear (" +
                     runtime::numberToString(o.endYear) + ")");
  }
  // One offset serves the whole table, so local midnights are exactly 24 hours apart and the day
  // loop can step by kDayMs.
  const int offset = resolveUtcOffset(Timezone(o.timezoneOffsetMinutes), utcInstant(2000, 1, 1));
  const Instant offsetMs = static_cast<Instant>(offset) * kMinuteMs;
  const int64_t first = boundedYear(o.startYear), last = boundedYear(o.endYear);
  for (int64_t y = first; y <= last; ++y) {
    validateYearSpan(y, utcInstant(y, 1, 1) - offsetMs, utcInstant(y + 1, 1, 1) - 1 - offsetMs);
  }

  PanchangOptions po;
  po.ayanamsa = o.ayanamsa;
  po.masaSystem = o.masaSystem;
  po.language = o.language;
  po.timezone = Timezone(offset);
  // Scoring reads just the index of each limb, so end times would be wasted work over many years.
  po.computeEndTimes = false;
  withScoringSections(po);

  json dict = json::array();
  std::map<std::string, int> dictIndex;
  json years = json::object();
  for (int64_t y = first; y <= last; ++y) {
    // Local midnight of 1 January as a UTC instant: with an offset of 330 minutes it is 18:30 UTC
    // on 31 December. The end is one millisecond before the next year's start, so no day lands in
    // two years.
    const Instant start = utcInstant(y, 1, 1) - offsetMs;
    const Instant end = utcInstant(y + 1, 1, 1) - 1 - offsetMs;
    std::vector<std::pair<std::string, json>> entries;
    for (Instant t = start; t <= end; t += kDayMs) {
      const auto day = getDailyPanchang(t, o.location, po);
      const MuhurtaScore s = day ? scoreMuhurtaDay(muhurtaDayFacts(*day), *o.rule)
                                 : excluded(t, "polar location with no sunrise, Hindu day undefined", "no_sunrise");
      if (!s.passes && !o.includeFailures) continue;
      json f = json::array();
      for (const MuhurtaFactor& factor : s.factors) {
        // Delta is part of the key, so factors that differ only in points get separate entries.
        const std::string key = factor.code + "|" + factor.axis + "|" +
                                (factor.index ? std::to_string(*factor.index) : "") + "|" +
                                std::to_string(factor.delta);
        // The size is read before the push below, so a new factor's number equals the position it
        // will take. The first factor gets 0, the next distinct one 1, and a repeat of the first
        // returns 0 again. Entries must never be removed or reordered.
        auto [it, fresh] = dictIndex.try_emplace(key, static_cast<int>(dict.size()));
        if (fresh) {
          json d;
          d["code"] = factor.code;
          d["axis"] = factor.axis;
          if (factor.index) d["index"] = *factor.index;
          d["delta"] = factor.delta;
          dict.push_back(std::move(d));
        }
        f.push_back(it->second);
      }
      const std::string date = dateKey(t + offsetMs);
      json e;
      e["date"] = date;
      e["s"] = s.score;
      e["p"] = s.passes ? 1 : 0;
      e["f"] = std::move(f);
      entries.emplace_back(date, std::move(e));
    }
    // Entries here share the same year prefix and have two-digit months and days, so comparing
    // them as text gives date order.
    std::stable_sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    json list = json::array();
    for (auto& [date, e] : entries) list.push_back(std::move(e));
    years[std::to_string(y)] = std::move(list);
  }

  // ordered_json writes keys in the order they are first assigned, so moving these lines changes
  // the output text.
  json meta;
  meta["format"] = 2;
  meta["occasion"] = o.rule->occasion;
  if (o.rule->name) meta["occasionName"] = *o.rule->name;
  meta["referenceLocation"] = o.referenceLocation;
  meta["latitude"] = o.location.latitude;
  meta["longitude"] = o.location.longitude;
  meta["timezoneOffsetMinutes"] = offset;
  meta["ayanamsa"] = o.ayanamsa;
  meta["masaSystem"] = o.masaSystem;
  meta["startYear"] = first;
  meta["endYear"] = last;
  meta["includeFailures"] = o.includeFailures;
  meta["generatedAt"] = o.generatedAt;
  meta["note"] = o.note;
  json table;
  table["_meta"] = std::move(meta);
  table["_dict"] = std::move(dict);
  table["years"] = std::move(years);
  return table;
}

// The only stock rule with penalized nakshatras. A day good on tithi, nakshatra and weekday
// reaches 80 before any yoga is counted. Adhika months and eclipse days are excluded.
const MuhurtaRule vivahRule = samskara(
    withExclusions(stock("vivah", "Vivah (wedding)", tithis({2, 3, 5, 7, 11, 13}), kRiktaAshtamiFullNew,
                         list({Rohini, Mrigashira, Magha, UttaraPhalguni, Hasta, Swati, Anuradha, Mula, UttaraAshadha,
                               UttaraBhadrapada, Revati}),
                         list({Bharani, Krittika, Ashlesha, Vishakha, Jyeshtha}), kMonWedThuFri, list({Sun, Tue, Sat})),
                   true, true, false, false),
    kWeddingLagnas);
// The eighth tithi is in neither list and stays neutral. Saturday counts as good here, unlike in
// the wedding rule.
const MuhurtaRule grihaPraveshRule = samskara(
    withExclusions(
        stock("grihaPravesh", "Griha Pravesh (housewarming)", tithis({2, 3, 5, 7, 10, 11, 13}), kRiktaFullNew,
              list({Rohini, Mrigashira, UttaraPhalguni, Chitra, Anuradha, UttaraAshadha, UttaraBhadrapada, Revati}), {},
              list({Mon, Wed, Thu, Fri, Sat}), list({Sun, Tue})),
        true, true, false, false),
    kSteadyLagnas);
// No weekday is penalized: Sunday, Tuesday and Saturday simply earn nothing.
const MuhurtaRule namakaranaRule = samskara(
    stock("namakarana", "Namakarana (naming ceremony)", tithis({1, 2, 5, 6, 7, 10, 11, 13}), kRiktaAshtamiFullNew,
          list({Ashwini, Rohini, Mrigashira, Punarvasu, Pushya, UttaraPhalguni, Hasta, Chitra, Anuradha, UttaraAshadha,
                Shravana, UttaraBhadrapada, Revati}),
          {}, kMonWedThuFri, {}));
const MuhurtaRule vidyarambhRule = samskara(stock("vidyarambh", "Vidyarambh (commencement of education)",
                                                  tithis({1, 2, 3, 5, 6, 7, 10, 11, 12, 13}), kRiktaAshtamiFullNew,
                                                  list({Rohini, Punarvasu, Pushya, UttaraPhalguni, Hasta, Swati,
                                                        Anuradha, UttaraAshadha, Shravana, UttaraBhadrapada, Revati}),
                                                  {}, kMonWedThuFri, list({Sun, Tue, Sat})));
// Not wrapped in samskara(), so kharmas and combustion do not rule days out. The eighth tithi and
// the full moon are listed as good, which is why the bad list is kRiktaNew.
const MuhurtaRule vahanKharidiRule = stock("vahanKharidi", "Vahan Kharidi (vehicle purchase)",
                                           tithis({1, 3, 5, 6, 8, 10, 11, 13}, {kPurnima}), kRiktaNew,
                                           list({Rohini, Mrigashira, Punarvasu, Pushya, Anuradha, Hasta, Chitra, Swati,
                                                 Shravana, Dhanishtha, Shatabhisha, Revati}),
                                           {}, list({Sun, Mon, Wed, Thu, Fri}), list({Tue, Sat}));
const MuhurtaRule annaprashanRule = samskara(stock("annaprashan", "Annaprashan (first solid food)",
                                                   tithis({2, 3, 5, 6, 7, 10, 11, 12, 13}), kRiktaAshtamiFullNew,
                                                   list({Rohini, Punarvasu, Pushya, UttaraPhalguni, Hasta, Swati,
                                                         Anuradha, UttaraAshadha, Shravana, UttaraBhadrapada, Revati}),
                                                   {}, kMonWedThuFri, {}));
const MuhurtaRule mundanRule = samskara(stock("mundan", "Mundan (first hair-cutting)",
                                              tithis({2, 3, 5, 6, 7, 10, 11, 12, 13}), kRiktaAshtamiFullNew,
                                              list({Ashwini, Mrigashira, Punarvasu, Pushya, Hasta, Chitra, Swati,
                                                    Jyeshtha, Shravana, Dhanishtha, Shatabhisha, Revati}),
                                              {}, kMonWedThuFri, list({Tue, Sat})));
// Ekadashi is excluded outright, so the 11th is also absent from the good tithis.
const MuhurtaRule upanayanamRule =
    samskara(withExclusions(stock("upanayanam", "Upanayanam (sacred thread ceremony)",
                                  tithis({2, 3, 5, 6, 7, 10, 12, 13}), kRiktaAshtamiFullNew,
                                  list({Rohini, Mrigashira, Pushya, UttaraPhalguni, Hasta, Anuradha, UttaraAshadha,
                                        Shravana, UttaraBhadrapada, Revati}),
                                  {}, kMonWedThuFri, {}),
                            false, false, true, false));
const MuhurtaRule karnavedhaRule =
    samskara(stock("karnavedha", "Karnavedha (ear piercing)", tithis({2, 6, 7, 10, 11, 12, 13}), kRiktaNew,
                   list({Mrigashira, Pushya, UttaraPhalguni, Hasta, Anuradha, UttaraAshadha, Shravana, Revati}), {},
                   kMonWedThuFri, {}));
const MuhurtaRule aksharabhyasamRule = samskara(
    stock("aksharabhyasam", "Aksharabhyasam (introduction to letters)", tithis({5, 6, 10, 11, 12, 13}), kRiktaNew,
          list({Rohini, Punarvasu, Pushya, UttaraPhalguni, Hasta, Swati, Anuradha, UttaraAshadha, Shravana,
                UttaraBhadrapada, Revati}),
          {}, kMonWedThuFri, {}));
// Excludes Ekadashi and Ganda Mula days; the good list accordingly omits Revati, which several
// similar rules include.
const MuhurtaRule seemanthamRule = samskara(withExclusions(
    stock("seemantham", "Seemantham (Vedic baby shower)", tithis({2, 3, 5, 6, 7, 10, 12, 13}), kRiktaAshtamiFullNew,
          list({Rohini, Mrigashira, Punarvasu, UttaraPhalguni, Hasta, Swati, Anuradha, UttaraAshadha, Shravana,
                UttaraBhadrapada}),
          {}, kMonWedThuFri, {}),
    false, false, true, true));
// Only adhika months are excluded through withExclusions; kharmas and combustion come from
// samskara().
const MuhurtaRule shopOpeningRule =
    samskara(withExclusions(stock("shopOpening", "Shop / business opening", tithis({1, 2, 5, 6, 10, 11, 13}), kRiktaNew,
                                  list({Rohini, Punarvasu, Pushya, UttaraPhalguni, Hasta, Anuradha, UttaraAshadha,
                                        Shravana, UttaraBhadrapada, Revati}),
                                  {}, kMonWedThuFri, list({Sun, Tue, Sat})),
                            true, false, false, false),
             kSteadyLagnas);
// With no good weekdays, the weekday can only cost points, on Tuesday and Saturday. It also skips
// samskara(), so kharmas and combustion are not checked.
const MuhurtaRule travelStartRule = withExclusions(
    stock("travelStart", "Travel start (Yatra)", tithis({2, 3, 5, 6, 7, 10, 12, 13}), kRiktaAshtamiFullNew,
          list({Rohini, Punarvasu, Pushya, UttaraPhalguni, Hasta, Anuradha, UttaraAshadha, Shravana, UttaraBhadrapada,
                Revati}),
          {}, {}, list({Tue, Sat})),
    false, false, true, false);

// Keys repeat each rule's `occasion` string, and the two should change together. The map holds
// copies, so it must be defined after the rules. The transparent comparator permits lookup by
// string_view without building a string.
const std::map<std::string, MuhurtaRule, std::less<>> STOCK_MUHURTA_RULES = {
    {"vivah", vivahRule},
    {"grihaPravesh", grihaPraveshRule},
    {"namakarana", namakaranaRule},
    {"vidyarambh", vidyarambhRule},
    {"vahanKharidi", vahanKharidiRule},
    {"annaprashan", annaprashanRule},
    {"mundan", mundanRule},
    {"upanayanam", upanayanamRule},
    {"karnavedha", karnavedhaRule},
    {"aksharabhyasam", aksharabhyasamRule},
    {"seemantham", seemanthamRule},
    {"shopOpening", shopOpeningRule},
    {"travelStart", travelStartRule},
};

}  // namespace kirav::engine
