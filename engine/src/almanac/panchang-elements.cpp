/*
 * Turns Moon and Sun longitudes into the calendar elements of an instant and derives rated
 * combinations from their indexes. An element is a fixed slice of a normalized angle. limbIndex,
 * angleSpec and the At functions slice the same angles alike, so findElementEnd and
 * findElementStart can search time for the moment an index changes, by secantRefine first and by
 * bisection if that gives nothing. The one mutable state kept here between calls is the new-year
 * memo, which computeSamvat fills through hinduNewYearInstant.
 */
#include "kirav/engine/panchang-elements.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include "kirav/engine/errors.hpp"
#include "kirav/engine/memo-table.hpp"
#include "kirav/engine/rise-set.hpp"
#include "kirav/engine/time-zones.hpp"
#include "kirav/engine/validation.hpp"
#include "kirav/runtime/number-text.hpp"

namespace kirav::engine {
namespace {

double round2(double x) { return runtime::mathRound(x * 100.0) / 100.0; }

// Index within the span, clamped so a longitude a hair under 360 never reads as count.
int spanIndex(double angle, double span, int count) {
  return std::clamp(static_cast<int>(std::floor(angle / span)), 0, count - 1);
}

// Percentage of the current span already covered: angle 30, span 12 and index 2 give 100 * 6 / 12
// = 50. The max keeps a rounding error at the start of a span from giving a negative share.
double completion(double angle, double span, int index) {
  return round2(100.0 * std::max(angle - index * span, 0.0) / span);
}

// (angle - target) wrapped into (-180, 180].
double wrapped(double angle, double target) {
  // fmod keeps the sign of the difference, so one correction of 360 is enough: angle 359 against
  // target 0 becomes -1.
  double d = std::fmod(angle - target, 360.0);
  if (d <= -180.0) d += 360.0;
  if (d > 180.0) d -= 360.0;
  return d;
}

std::string miscName(const LocaleTable& names, std::string_view key) {
  auto it = names.misc.find(key);
  return it == names.misc.end() ? std::string(key) : it->second;
}

}  // namespace

// Indexes 14 and 29 close the two halves of the month and have names of their own. The halves
// share the other names, so index 16 is the krishna paksha name followed by entry 1.
std::string tithiName(int index, const LocaleTable& names) {
  if (index == 14) return miscName(names, "purnima");
  if (index == 29) return miscName(names, "amavasya");
  const std::string& paksha = index < 15 ? names.pakshaNames.shukla : names.pakshaNames.krishna;
  return paksha + " " + checkedAt(names.tithiNames, index % 15);
}

// Slot 0 and slots 57 to 59 take the four fixed names. Slots 1 to 56 run through the seven movable
// names eight times, so slot 8 is back at entry 0.
std::string karanaName(int slot, const LocaleTable& names) {
  if (slot == 0) return checkedAt(names.karanaNames.fixed, 0);
  if (slot >= 57) return checkedAt(names.karanaNames.fixed, slot - 56);
  return checkedAt(names.karanaNames.movable, (slot - 1) % 7);
}

TithiInfo tithiAt(double moonLongitude, double sunLongitude, std::string_view language) {
  // The Moon's longitude may be the smaller one: Moon 10 and Sun 350 give -340, which normalizes
  // to 20 and falls in index 1.
  const double e = normalizeDegrees(moonLongitude - sunLongitude);
  TithiInfo t;
  t.index = spanIndex(e, TITHI_SPAN, 30);
  t.name = tithiName(t.index, localeTable(language));
  t.paksha = t.index < 15 ? "shukla" : "krishna";
  t.number = t.index < 15 ? t.index + 1 : t.index - 14;
  t.completionPercentage = completion(e, TITHI_SPAN, t.index);
  return t;
}

NakshatraInfo nakshatraAt(double moonLongitude, std::string_view language) {
  return nakshatraInfo(moonLongitude, language);
}

YogaInfo yogaAt(double moonLongitude, double sunLongitude, std::string_view language) {
  const double y = normalizeDegrees(moonLongitude + sunLongitude);
  YogaInfo r;
  r.index = spanIndex(y, YOGA_SPAN, 27);
  r.name = checkedAt(localeTable(language).yogaNames, r.index);
  r.completionPercentage = completion(y, YOGA_SPAN, r.index);
  return r;
}

// Same angle as the tithi with spans half as wide. The slots typed as fixed must stay the ones
// karanaName treats as fixed.
KaranaInfo karanaAt(double moonLongitude, double sunLongitude, std::string_view language) {
  const double e = normalizeDegrees(moonLongitude - sunLongitude);
  KaranaInfo k;
  k.index = spanIndex(e, KARANA_SPAN, 60);
  k.name = karanaName(k.index, localeTable(language));
  k.type = (k.index == 0 || k.index >= 57) ? "fixed" : "movable";
  k.completionPercentage = completion(e, KARANA_SPAN, k.index);
  return k;
}

VaraInfo varaInfo(int index, std::string_view language) {
  static constexpr const char* kEnglish[7] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                              "Thursday", "Friday", "Saturday"};
  // The check must come first because kEnglish is indexed without a bounds check.
  const int i = checkVaraIndex(index);
  const LocaleTable& names = localeTable(language);
  return {i, checkedAt(names.varaNames.name, i), checkedAt(names.varaNames.short_, i), kEnglish[i]};
}

// Each lambda holds its own copy of the SkyFunctions, so the spec may outlive the argument, but
// whatever those functions refer to must still exist when the angle is evaluated.
AngleSpec angleSpec(Limb limb, const SkyFunctions& sky) {
  switch (limb) {
    case Limb::Tithi:
      return {[sky](Instant t) { return normalizeDegrees(sky.moon(t) - sky.sun(t)); }, TITHI_SPAN};
    case Limb::Karana:
      return {[sky](Instant t) { return normalizeDegrees(sky.moon(t) - sky.sun(t)); }, KARANA_SPAN};
    case Limb::Nakshatra:
      return {[sky](Instant t) { return normalizeDegrees(sky.moon(t)); }, NAKSHATRA_SPAN};
    case Limb::Yoga:
      return {[sky](Instant t) { return normalizeDegrees(sky.moon(t) + sky.sun(t)); }, YOGA_SPAN};
  }
  return {};
}

// The index alone, without names or percentages, for the time searches. If its angle or span
// differed from angleSpec, the secant target and the index change would no longer coincide.
int limbIndex(Limb limb, double moonLongitude, double sunLongitude) {
  switch (limb) {
    case Limb::Tithi:
      return spanIndex(normalizeDegrees(moonLongitude - sunLongitude), TITHI_SPAN, 30);
    case Limb::Karana:
      return spanIndex(normalizeDegrees(moonLongitude - sunLongitude), KARANA_SPAN, 60);
    case Limb::Nakshatra:
      return spanIndex(normalizeDegrees(moonLongitude), NAKSHATRA_SPAN, 27);
    case Limb::Yoga:
      return spanIndex(normalizeDegrees(moonLongitude + sunLongitude), YOGA_SPAN, 27);
  }
  return 0;
}

// Finds where the angle passes target by drawing a line through the last two samples. nullopt
// means the crossing was not bracketed or not confirmed, and the caller then bisects. stillOld
// must hold before the crossing and fail after it.
std::optional<Instant> secantRefine(Instant lo, Instant hi, double target, const std::function<double(Instant)>& angle,
                                    const std::function<bool(Instant)>& stillOld) {
  double gLo = wrapped(angle(lo), target);
  double gHi = wrapped(angle(hi), target);
  // lo must lie before the target and hi at or past it, each within half a turn, because wrapped
  // changes sign beyond that. The negated form also rejects NaN.
  if (!(gLo < 0 && gHi >= 0)) return std::nullopt;
  const Instant first = lo, last = hi;
  Instant a = lo, b = hi;
  for (int step = 0; step < 8; ++step) {
    if (gHi == gLo) break;
    // With -6 degrees at a and 6 at b this gives the midpoint. An estimate outside the original
    // range ends the attempt.
    const double next = std::round(static_cast<double>(b) - gHi * static_cast<double>(b - a) / (gHi - gLo));
    if (!std::isfinite(next) || next < static_cast<double>(first) || next > static_cast<double>(last))
      return std::nullopt;
    const auto t = static_cast<Instant>(next);
    const int64_t moved = std::abs(t - b);
    a = b;
    gLo = gHi;
    b = t;
    gHi = wrapped(angle(b), target);
    if (moved <= 1) break;
  }
  // The estimate can fall just short of the index change, so up to nine instants, 0 to 200 ms
  // later, are tried. The first on the new side is returned, so the old index no longer holds at
  // the result.
  Instant probe = b;
  for (int i = 0; i <= 8; ++i, probe += 25)
    if (!stillOld(probe)) return probe;
  return std::nullopt;
}

Instant findElementEnd(Instant start, Instant end, int index, const IndexAt& indexAt, int maxIterations,
                       int64_t toleranceMs, const AngleSpec* limbAngle) {
  // If the element still runs at end, end moves to 6, 12, 18 and then 24 hours past its first
  // value. When none of these shows another index, the search throws.
  if (indexAt(end) == index) {
    bool moved = false;
    const Instant base = end;
    for (int hours = 6; hours <= 24 && !moved; hours += 6) {
      end = base + hours * kHourMs;
      moved = indexAt(end) != index;
    }
    if (!moved)
      throw PanchangError(PanchangErrorCode::SearchDiverged,
                          "Binary search could not find transition for element index " + std::to_string(index) +
                              " within 48h+ of " + toIsoString(start));
  }
  if (limbAngle) {
    // An element ends where the next begins. The modulo handles the last one: tithi index 29 gives
    // 30 * 12 = 360, so the target is 0.
    const double target = std::fmod((index + 1) * limbAngle->span, 360.0);
    auto found = secantRefine(start, end, target, limbAngle->angle, [&](Instant t) { return indexAt(t) == index; });
    if (found) return *found;
  }
  // start stays inside the element and end outside it, so end is the answer whenever the loop
  // stops. A 36 hour range needs 13 halvings to get within 30 s.
  for (int i = 0; end - start > toleranceMs && i < maxIterations; ++i) {
    const Instant mid = start + (end - start) / 2;
    if (indexAt(mid) == index)
      start = mid;
    else
      end = mid;
  }
  return end;
}

Instant findElementStart(Instant at, int index, const IndexAt& indexAt, double lookbackHours, int maxIterations,
                         int64_t toleranceMs, const AngleSpec* limbAngle) {
  Instant lo = at - static_cast<int64_t>(lookbackHours * kHourMs);
  // The element already ran at the far end of the lookback, so this result is a limit and not a
  // transition.
  if (indexAt(lo) == index) return lo;
  if (limbAngle) {
    const double target = std::fmod(index * limbAngle->span, 360.0);
    // The target is the lower edge of the span, and the old side is now every other index, the
    // reverse of the test in findElementEnd.
    auto found = secantRefine(lo, at, target, limbAngle->angle, [&](Instant t) { return indexAt(t) != index; });
    if (found) return *found;
  }
  Instant hi = at;
  for (int i = 0; hi - lo > toleranceMs && i < maxIterations; ++i) {
    const Instant mid = lo + (hi - lo) / 2;
    if (indexAt(mid) == index)
      hi = mid;
    else
      lo = mid;
  }
  return hi;
}

ChandraMasa lunarMonthAt(double sunLongitude, double moonLongitude, const LocaleTable& names, std::string_view system,
                         Instant t, const std::function<double(Instant)>& siderealSun,
                         const std::function<BoundingNewMoons(Instant)>& bounding) {
  const double e = std::fmod(moonLongitude - sunLongitude + 360.0, 360.0);
  const BoundingNewMoons nm = bounding(t);
  // The month takes the sign after the one the Sun held at the previous new moon, so sign 11 gives
  // index 0. If the Sun is in the same sign at the next new moon, the month is adhika.
  const int d = rashiIndex(siderealSun(nm.prev));
  const bool adhika = rashiIndex(siderealSun(nm.next)) == d;
  ChandraMasa m;
  m.isAdhika = adhika;
  m.amantaIndex = (d + 1) % 12;
  // Purnimanta months change at full moon, so from 180 degrees on the name runs one ahead of the
  // amanta name. An adhika month keeps one name in both systems.
  m.purnimantaIndex = (e >= 180 && !adhika) ? (m.amantaIndex + 1) % 12 : m.amantaIndex;
  const std::string prefix = adhika ? miscName(names, "adhika") + " " : std::string();
  m.amantaName = prefix + checkedAt(names.chandraMasaNames, m.amantaIndex);
  m.purnimantaName = prefix + checkedAt(names.chandraMasaNames, m.purnimantaIndex);
  m.system = system == "amanta" ? "amanta" : "purnimanta";
  m.index = m.system == "amanta" ? m.amantaIndex : m.purnimantaIndex;
  m.name = m.system == "amanta" ? m.amantaName : m.purnimantaName;
  return m;
}

namespace {
// The year is enough as a key because hinduNewYearInstant uses one fixed ayanamsa, whatever the
// request asks for.
MemoTable<int64_t, Instant>& newYearMemo() {
  static MemoTable<int64_t, Instant> table(256);
  return table;
}
}  // namespace

void clearNewYearMemo() { newYearMemo().clear(); }

Instant hinduNewYearInstant(int64_t year) {
  if (auto hit = newYearMemo().get(year)) return *hit;
  Instant result = utcInstant(year, 3, 22);
  Instant t = utcInstant(year, 1, 20);
  // Takes the first new moon after 20 January at which the sidereal Sun is in the last sign, 330
  // degrees or more. If six new moons bring none, 22 March stands.
  for (int i = 0; i < 6; ++i) {
    const Instant nm = boundingNewMoons(t).next;
    if (getSiderealSunLongitude(nm, "lahiri") >= 330.0) {
      result = nm;
      break;
    }
    // Stepping a day past this new moon makes the next lookup find the following one.
    t = nm + kDayMs;
  }
  newYearMemo().put(year, result);
  return result;
}

// Position carries the meaning: computeSamvat picks a name by index modulo 60.
const char* const SAMVATSARA_NAMES[kSamvatsaraCount] = {
    "Prabhava",     "Vibhava",   "Shukla",   "Pramoda",    "Prajapati",   "Angirasa",   "Shrimukha",  "Bhava",
    "Yuva",         "Dhata",     "Ishvara",  "Bahudhanya", "Pramathi",    "Vikrama",    "Vrisha",     "Chitrabhanu",
    "Svabhanu",     "Tarana",    "Parthiva", "Vyaya",      "Sarvajit",    "Sarvadhari", "Virodhi",    "Vikriti",
    "Khara",        "Nandana",   "Vijaya",   "Jaya",       "Manmatha",    "Durmukhi",   "Hevilambi",  "Vilambi",
    "Vikari",       "Sharvari",  "Plava",    "Shubhakrit", "Shobhakrit",  "Krodhi",     "Vishvavasu", "Parabhava",
    "Plavanga",     "Kilaka",    "Saumya",   "Sadharana",  "Virodhakrit", "Paridhavi",  "Pramadi",    "Ananda",
    "Rakshasa",     "Nala",      "Pingala",  "Kalayukta",  "Siddharthi",  "Raudra",     "Durmati",    "Dundubhi",
    "Rudhirodgari", "Raktakshi", "Krodhana", "Akshaya"};

Samvat computeSamvat(Instant t) {
  validateDate(t, DateMode::Any);
  const int64_t y = utcFields(t).year;
  // The era years change at the new-year instant, not on 1 January: in 2024 they are 2080 and 1945
  // before it, 2081 and 1946 from it on.
  const bool after = t >= hinduNewYearInstant(y);
  Samvat s;
  s.vikramSamvat = after ? y + 57 : y + 56;
  s.shakaSamvat = after ? y - 78 : y - 79;
  // The remainder keeps the sign in C++, so adding 60 lifts negative years into 0 to 59. Vikram
  // year 2081 gives 2090 mod 60 = 50, Pingala.
  const auto mod60 = [](int64_t v) { return static_cast<std::size_t>(((v % 60) + 60) % 60); };
  s.vikramSamvatsara = SAMVATSARA_NAMES[mod60(s.vikramSamvat + 9)];
  s.shakaSamvatsara = SAMVATSARA_NAMES[mod60(s.shakaSamvat + 11)];
  return s;
}

std::optional<Instant> latestSunriseAtOrBefore(Instant t, const GeoLocation& location) {
  try {
    // Sunrises are usually about 24 hours apart, so starting 26 hours back normally meets one
    // before t. The loop then moves on to the last one not after t.
    Instant rise = getSunrise(t - 26 * kHourMs, location);
    if (rise > t) return std::nullopt;
    // Two or three steps at most: the search starts a little over a day back.
    for (int i = 0; i < 4; ++i) {
      // The extra hour gets past the sunrise just found.
      const Instant next = getSunrise(rise + kHourMs, location);
      if (next > t) break;
      rise = next;
    }
    return rise;
  } catch (const PanchangError& e) {
    if (e.code() == PanchangErrorCode::NoSunrise || e.code() == PanchangErrorCode::NoSunset) return std::nullopt;
    throw;
  }
}

// The weekday runs from sunrise to sunrise, so 3 a.m. on a Tuesday, before sunrise, is still
// Monday. Without a sunrise the wall-clock day of t counts.
int varaAt(Instant t, const GeoLocation& location, int offsetMinutes) {
  const auto rise = latestSunriseAtOrBefore(t, location);
  return utcFields(toWallClock(rise ? *rise : t, offsetMinutes)).weekday;
}

namespace {

bool contains(std::initializer_list<int> set, int v) { return std::find(set.begin(), set.end(), v) != set.end(); }

}  // namespace

// Several yogas can hold at once and are listed in the order of the tests: weekday 4 with
// nakshatra 7 gives amrit_siddhi, sarvartha_siddhi and guru_pushya.
std::vector<SpecialYoga> specialYogasAt(double varaIndex, double tithiIndex, double nakshatraIndex,
                                        double sunNakshatraIndex, const NameOf& nameOf) {
  const int vara = checkVaraIndex(varaIndex, "varaIndex");
  const int tithi = checkTithiIndex(tithiIndex, "tithiIndex");
  const int nak = checkNakshatraIndex(nakshatraIndex, "nakshatraIndex");
  const int sunNak = checkNakshatraIndex(sunNakshatraIndex, "suryaNakshatraIndex");
  // Day within the half month, 1 to 15, so tithi 16 counts as 2.
  const int s = tithi % 15 + 1;
  static constexpr std::array<int, 7> kAmritSiddhi = {12, 4, 0, 16, 7, 26, 3};
  static const std::array<std::vector<int>, 7> kSarvartha = {std::vector<int>{0, 7, 11, 12, 18, 20, 25},
                                                             {3, 4, 7, 16, 21},
                                                             {0, 2, 8, 25},
                                                             {2, 3, 4, 12, 16},
                                                             {0, 6, 7, 16, 26},
                                                             {0, 6, 16, 21, 26},
                                                             {3, 14, 21}};
  // Places the 27 nakshatras on a circle of 28 with number 22 left free. Counting from the Sun's
  // to the Moon's, both included, Sun 20 and Moon 22 give o = 4 but r = 3 on the plain circle of
  // 27.
  const auto p = [](int x) { return x < 21 ? x + 1 : x + 2; };
  const int o = (p(nak) - p(sunNak) + 28) % 28 + 1;
  const int r = (nak - sunNak + 27) % 27 + 1;
  const bool pushkarDay = contains({0, 2, 6}, vara) && contains({2, 7, 12}, s);

  std::vector<SpecialYoga> out;
  const auto add = [&](const char* type) { out.push_back({nameOf(type), type}); };
  if (nak == kAmritSiddhi[static_cast<std::size_t>(vara)]) add("amrit_siddhi");
  const auto& sv = kSarvartha[static_cast<std::size_t>(vara)];
  if (std::find(sv.begin(), sv.end(), nak) != sv.end()) add("sarvartha_siddhi");
  if (vara == 0 && nak == 7) add("ravi_pushya");
  if (vara == 4 && nak == 7) add("guru_pushya");
  if (pushkarDay && contains({4, 13, 22}, nak)) add("dwipushkar");
  if (pushkarDay && contains({2, 6, 11, 15, 20, 24}, nak)) add("tripushkar");
  if ((s == 1 && nak == 18) || (s == 5 && nak == 1) || (s == 8 && nak == 2) || (s == 9 && nak == 3) ||
      (s == 10 && nak == 8))
    add("jwalamukhi");
  if (contains({2, 7, 9, 14, 16, 21, 23, 28}, o)) add("aadal");
  if (contains({3, 6, 10, 13, 17, 20, 24, 27}, o)) add("vidaal");
  if (contains({4, 6, 9, 10, 13, 20}, r)) add("ravi");
  return out;
}

AnandadiYoga computeAnandadiYoga(double varaIndex, double nakshatraIndex, std::string_view language) {
  static constexpr std::array<bool, 28> kAuspicious = {
      true,  false, false, true,  true, false, true, true,  false, false, true,  true, true, true,
      false, false, false, false, true, true,  true, false, false, true,  false, true, true, true};
  const int vara = checkVaraIndex(varaIndex, "varaIndex");
  const int nak = checkNakshatraIndex(nakshatraIndex, "nakshatraIndex");
  const int m = nak < 21 ? nak : nak + 1;
  // Again a circle of 28, with position 21 left free. Each weekday shifts the start by four:
  // weekday 1 and nakshatra 22 give 23 - 4 = 19, which is auspicious. Adding 28 keeps the sum
  // positive, since the shift is at most 24.
  const int n = (m - 4 * vara + 28) % 28;
  return {n, checkedAt(localeTable(language).anandadiYogaNames, n),
          kAuspicious[static_cast<std::size_t>(n)] ? "auspicious" : "inauspicious"};
}

GandaMula computeGandaMula(double nakshatraIndex, std::string_view language) {
  const int nak = checkNakshatraIndex(nakshatraIndex, "currentNakshatraIndex");
  GandaMula g;
  if (contains({0, 8, 9, 26}, nak))
    g.severity = "mild";
  else if (contains({17, 18}, nak))
    g.severity = "severe";
  else
    return g;
  g.active = true;
  g.nakshatraName = checkedAt(localeTable(language).nakshatraNames, nak);
  return g;
}

ChandraBalam computeChandraBalam(double janmaRashiIndex, double transitMoonRashiIndex, std::string_view language) {
  const int janma = checkIndex(janmaRashiIndex, 12, "janmaRashiIndex");
  const int transit = checkIndex(transitMoonRashiIndex, 12, "transitMoonRashiIndex");
  ChandraBalam c;
  // Counts signs from the birth sign, which is itself house 1: birth sign 10 and Moon in sign 1
  // give house 4, which is weak.
  c.house = (transit - janma + 12) % 12 + 1;
  const bool strong = contains({1, 3, 6, 7, 10, 11}, c.house);
  c.quality = strong ? "strong" : "weak";
  c.englishName = strong ? "Shubha" : "Ashubha";
  c.name = checkedAt(localeTable(language).chandraBalamNames, strong ? 0 : 1);
  return c;
}

Tarabala computeTarabala(double janmaNakshatraIndex, double transitNakshatraIndex, std::string_view language) {
  const int janma = checkNakshatraIndex(janmaNakshatraIndex, "janmaNakshatraIndex");
  const int transit = checkNakshatraIndex(transitNakshatraIndex, "transitNakshatraIndex");
  Tarabala t;
  // The nine taras repeat three times around the 27 nakshatras, so adding 27 removes the negative
  // sign without changing the remainder: 3 - 25 + 27 = 5.
  t.taraIndex = (transit - janma + 27) % 9;
  t.englishName = checkedAt(localeTable("en").tarabalaNames, t.taraIndex);
  t.name = checkedAt(localeTable(language).tarabalaNames, t.taraIndex);
  t.quality = contains({2, 4, 6}, t.taraIndex) ? "inauspicious" : "auspicious";
  return t;
}

}  // namespace kirav::engine
