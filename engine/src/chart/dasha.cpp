/*
 * Turns a birth instant plus either the Moon's sidereal longitude or the lagna sign into lists of
 * dated life periods, and reports which one holds a chosen instant. The Moon-based systems find
 * the nakshatra, derive the starting lord and the unspent balance of its period, then run through
 * mainPeriods and divide, which build periods and sub-periods for a given Cycle. The sign-based
 * systems go through signPeriods with a year count per sign. Later functions refine a Vimshottari
 * result into pratyantars, a study at one instant, pre-birth reference rows and progress figures.
 * Times are integer milliseconds and intervals are half-open, so neighbours share a boundary
 * without overlapping.
 */
#include "kirav/engine/dasha.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "kirav/engine/chart-tables.hpp"
#include "kirav/engine/errors.hpp"
#include "kirav/engine/lagna.hpp"
#include "kirav/engine/time-zones.hpp"
#include "kirav/engine/validation.hpp"
#include "kirav/runtime/number-text.hpp"

namespace kirav::engine {
namespace {

// Caps how much caller text is copied into an error message, so a huge lord name cannot produce a
// huge message.
constexpr std::size_t kMaxEchoedChars = 100;
constexpr std::size_t kMaxPeriods = 200;  // bounds a repeated cycle of very short periods
constexpr int64_t kCoverageMs = DASHA_COVERAGE_YEARS * DASHA_YEAR_MS;

// floor(L * num / den + 1/2) without overflow: the rounding rule applied to an exact share.
int64_t shareMs(int64_t length, int64_t num, int64_t den) {
  // C++ integer division truncates toward zero, so the quotient is lowered by one when the signs
  // differ and a remainder exists: -7 / 2 gives -3, corrected to -4. The generic lambda serves
  // both the 64-bit and the 128-bit path.
  const auto floorDiv = [](auto a, auto b) {
    auto q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return q;
  };
  // The share is computed as (2 * length * num + den) / (2 * den), which keeps the half inside the
  // integers. For length 10, num 1, den 4 that is 24 / 8 = 3, so 2.5 rounds up. The builtins
  // return true on overflow, and any overflow sends the work to the wide path.
  int64_t product = 0, twice = 0;
  // Periods of a lifetime fit in 64 bits; the 128-bit path is for outside intervals.
  if (!__builtin_mul_overflow(length, num, &product) && !__builtin_mul_overflow(product, int64_t{2}, &twice) &&
      !__builtin_add_overflow(twice, den, &twice))
    return floorDiv(twice, den * 2);
  return static_cast<int64_t>(floorDiv(static_cast<__int128>(length) * num * 2 + den, static_cast<__int128>(den) * 2));
}

// A missing instant means the current clock time. A supplied one is accepted up to and including
// kMaxDateMs on either side of the epoch and otherwise throws, so callers can compare the result
// with period bounds directly.
Instant checkAsOf(std::optional<Instant> asOf) {
  if (!asOf) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
  }
  if (*asOf < -kMaxDateMs || *asOf > kMaxDateMs)
    throw PanchangError(PanchangErrorCode::InvalidDate, "Invalid asOfDate: Invalid Date");
  return *asOf;
}

// NaN and infinities must be stopped here, because nakshatraPlace casts the floored quotient to
// int and that cast is undefined for them. Finite values outside one turn are accepted and
// wrapped.
double checkMoon(double moon) {
  if (!std::isfinite(moon))
    throw PanchangError(PanchangErrorCode::InvalidInput,
                        "moonSiderealLon must be a finite number, got " + runtime::numberToString(moon));
  return normalizeDegrees(moon);
}

struct NakshatraPlace {
  int index;
  double traversed;  // fraction of the nakshatra already passed, [0, 1)
};
NakshatraPlace nakshatraPlace(double moon) {
  // The clamp keeps the index usable for the 27-entry tables even if floating-point division at
  // the very top of the circle lands on 27. With a span of 360/27 degrees, a Moon at 20 gives
  // index 1 and a traversed part of 0.5.
  const int n = std::clamp(static_cast<int>(std::floor(moon / NAKSHATRA_SPAN)), 0, 26);
  const double r = std::clamp((moon - n * NAKSHATRA_SPAN) / NAKSHATRA_SPAN, 0.0, 1.0);
  return {n, r};
}

// A cycle of lords with whole-year allotments.
struct Cycle {
  // The sum of years(i) over the whole cycle has to equal total, since divide uses total as the
  // denominator of its shares. The accessor is a plain function pointer, so captureless lambdas
  // can hide whether a table holds structs or bare integers.
  int size;
  int total;
  int (*years)(int i);
};

const Cycle kVimshottari{9, 120, [](int i) { return vimshottariCycle[i].years; }};
const Cycle kAshtottari{8, 108, [](int i) { return ASHTOTTARI_YEARS[i]; }};
const Cycle kYogini{8, 36, [](int i) { return YOGINI_YEARS[i]; }};

struct Sub {
  int index;  // position in the cycle
  Instant start, end;
};

// The sub-periods of a parent [notionalStart, notionalStart + length) shared among the cycle
// from `first`, clipped to [clipStart, notionalStart + length). Boundaries are exact shares
// of the length; the last ends at the parent's end.
std::vector<Sub> divide(const Cycle& c, int first, Instant notionalStart, int64_t length, Instant clipStart) {
  // Each boundary comes from the running sum of years, not from adding rounded pieces, so rounding
  // errors do not build up. With length 120, total 120 and first years of 7 and 20, the first two
  // boundaries lie 7 and 27 after the notional start.
  std::vector<Sub> out;
  out.reserve(c.size);
  int64_t cum = 0;
  Instant start = notionalStart;
  for (int j = 0; j < c.size; ++j) {
    const int idx = (first + j) % c.size;
    cum += c.years(idx);
    // The last boundary is taken from the parent directly, which closes the parent exactly
    // whatever the rounding did before it.
    const Instant end = j == c.size - 1 ? notionalStart + length : notionalStart + shareMs(length, cum, c.total);
    // A part that ended at or before clipStart is dropped, and one that straddles it is shortened
    // to begin there. In the 7 and 20 example, a clip at 10 removes the first part and makes the
    // second run from 10 to 27.
    if (end > clipStart) out.push_back({idx, std::max(start, clipStart), end});
    start = end;
  }
  return out;
}

struct Main {
  int index;
  Instant start, end;
  int years;
  std::vector<Sub> subs;
};

// The mahadashas from birth: the first for its balance (sub-periods from its notional start,
// clipped at birth), then full periods until the cycle is done and, when `coverage`, until
// the list reaches DASHA_COVERAGE_YEARS after birth.
std::vector<Main> mainPeriods(const Cycle& c, int first, Instant birth, int64_t balance, bool coverage) {
  std::vector<Main> out;
  // Each period starts where the previous one ended, so the list has no gaps and stays in time
  // order. Callers rely on that order when they look for the next period.
  Instant start = birth;
  for (std::size_t j = 0; j < kMaxPeriods; ++j) {
    // At least one full cycle is produced, which also guarantees that callers can index the list.
    // Beyond that, the test looks at the start, so the last period may run past the coverage
    // limit.
    if (j >= static_cast<std::size_t>(c.size) && (!coverage || start >= birth + kCoverageMs)) break;
    const int idx = static_cast<int>((first + j) % c.size);
    const int64_t full = c.years(idx) * DASHA_YEAR_MS;
    // Only the first period is shortened. If its lord has 7 years and the balance is 3, it ends 3
    // years after birth and later lords get their whole allotment.
    const int64_t length = j == 0 ? balance : full;
    const Instant end = start + length;
    // Counting back a full length from the end gives the notional start, 4 years before birth in
    // the case of 3 years left out of 7. For later periods it equals start, so nothing is clipped.
    // A balance that rounds to zero leaves a first period of zero length with no sub-periods.
    out.push_back({idx, start, end, c.years(idx), divide(c, idx, end - full, full, start)});
    start = end;
  }
  return out;
}

template <class Period>
int currentIndexOf(const std::vector<Period>& periods, Instant at) {
  // The start is included and the end excluded, so an instant on a boundary belongs to the later
  // period and a zero-length period is never chosen. When nothing contains the instant, for
  // example before birth or after the last end, the result is 0, so index 0 alone does not prove
  // that the first period is running.
  for (std::size_t i = 0; i < periods.size(); ++i)
    if (periods[i].startDate <= at && at < periods[i].endDate) return static_cast<int>(i);
  return 0;
}

// The match is exact, including letter case. Lords supplied by a caller may yield -1 and must be
// tested before they index vimshottariCycle.
int vimshottariIndexOf(std::string_view lord) {
  for (int i = 0; i < 9; ++i)
    if (vimshottariCycle[i].lord == lord) return i;
  return -1;
}

// Turns cycle positions into names through the given lookup, which has to belong to the same Cycle
// that produced the periods. Yogini periods also carry a planet, so they are assembled separately.
std::vector<MahaDasha> lordPeriods(const std::vector<Main>& mains, std::string_view (*name)(int)) {
  std::vector<MahaDasha> out;
  out.reserve(mains.size());
  for (const auto& m : mains) {
    MahaDasha d{std::string(name(m.index)), m.start, m.end, m.years, {}};
    for (const auto& s : m.subs) d.antarDashas.push_back({std::string(name(s.index)), s.start, s.end});
    out.push_back(std::move(d));
  }
  return out;
}

void checkPeriodDates(const DashaPeriod& p) {
  validateDate(p.startDate, DateMode::Any);
  validateDate(p.endDate, DateMode::Any);
}

// The signs L, L +- 1, ... with years from `yearsOf`, repeated (same years) until the list
// covers DASHA_COVERAGE_YEARS; a cycle of zero years is not repeated.
std::vector<SignPeriod> signPeriods(Instant birth, int lagnaSign, int direction, const std::array<int, 12>& years) {
  std::vector<SignPeriod> out;
  int64_t cycleYears = 0;
  for (int y : years) cycleYears += y;
  Instant start = birth;
  for (std::size_t j = 0; j < kMaxPeriods; ++j) {
    // The first twelve periods are emitted even if some last zero years. Without the zero-sum
    // test, start would never advance and the loop would fill up to kMaxPeriods with empty
    // entries.
    if (j >= 12 && (cycleYears == 0 || start >= birth + kCoverageMs)) break;
    // The remainder of a negative number is negative in C++, hence the added 12 and second modulo.
    // Lagna 1 going backward reaches -2 at the fourth step, which becomes sign 10.
    const int sign = ((lagnaSign + direction * static_cast<int>(j % 12)) % 12 + 12) % 12;
    // Years are looked up by sign, not by position in the sequence, so the same table serves
    // either direction and any starting sign.
    const Instant end = start + years[sign] * DASHA_YEAR_MS;
    out.push_back({sign, std::string(GRAHA_NAMES[SIGN_LORDS[sign]]), start, end, years[sign]});
    start = end;
  }
  return out;
}

// Membership in this table decides both which way countYears counts and which way the Narayan
// sequence runs.
bool isVishama(int sign) {
  return std::find(VISHAMA_PADA_RASHIS.begin(), VISHAMA_PADA_RASHIS.end(), sign) != VISHAMA_PADA_RASHIS.end();
}

// Years are the steps from the sign to the sign its lord occupies, forward for table signs and
// backward for the rest. From sign 0 to a lord in sign 4, forward gives 4 years and backward gives
// 8. A lord in its own sign gives 12.
int countYears(int sign, int lord, const std::array<int, 9>& grahaSigns) {
  const int t = grahaSigns[lord];
  int years = 12;
  if (t != sign) {
    const int count = isVishama(sign) ? (t - sign + 12) % 12 + 1 : (sign - t + 12) % 12 + 1;
    years = count - 1;
  }
  // Exaltation adds a year and debilitation removes one. The clamp holds an exalted lord in its
  // own sign at 12, and a debilitated lord one step away ends at 0, so a zero-year period is a
  // legitimate result.
  if (t == NARAYAN_EXALTATION_SIGN[lord]) ++years;
  if (t == NARAYAN_DEBILITATION_SIGN[lord]) --years;
  return std::clamp(years, 0, 12);
}

}  // namespace

// Halves go up, toward positive infinity, matching shareMs: 2.5 becomes 3 and -2.5 becomes -2,
// where std::round would give -3.
Instant roundMs(double ms) { return static_cast<Instant>(std::floor(ms + 0.5)); }

// Signs fall into three classes by index modulo 3: class 2 aspects class 2, and classes 0 and 1
// aspect each other unless adjacent. Sign 0 therefore aspects 4, 7 and 10 but not its neighbour 1.
// The relation is symmetric, and a sign does not aspect itself.
bool signAspects(int x, int y) {
  if (x == y) return false;
  const int gap = ((y - x) % 12 + 12) % 12;
  if (gap == 1 || gap == 11) return false;
  const int qx = x % 3, qy = y % 3;
  return (qx == 2 && qy == 2) || (qx == 0 && qy == 1) || (qx == 1 && qy == 0);
}

// Signs 7 and 10 have two lords, so one must be chosen before counting; the other signs go
// straight to countYears. The order of tests matters: both at home gives 12, both together
// elsewhere uses the primary, and if just one is at home the other is counted. Only then are
// strengths compared. The array must be indexed by the graha constants.
int narayanYears(int sign, const std::array<int, 9>& grahaSigns) {
  int secondLord = -1;
  if (sign == 7) secondLord = graha::Ketu;
  if (sign == 10) secondLord = graha::Rahu;
  const int primary = SIGN_LORDS[sign];
  if (secondLord < 0) return countYears(sign, primary, grahaSigns);
  const int tp = grahaSigns[primary], ts = grahaSigns[secondLord];
  if (tp == sign && ts == sign) return 12;
  if (tp == ts) return countYears(sign, primary, grahaSigns);
  if (tp == sign) return countYears(sign, secondLord, grahaSigns);
  if (ts == sign) return countYears(sign, primary, grahaSigns);
  auto occupants = [&](int s) { return std::count(grahaSigns.begin(), grahaSigns.end(), s); };
  auto aspectsOn = [&](int s) {
    // If the lord of s is itself Mercury or Jupiter, its sign appears twice here and its aspect
    // counts twice. A source standing in s adds nothing, because signAspects is false for equal
    // signs.
    const int sources[] = {grahaSigns[graha::Mercury], grahaSigns[graha::Jupiter], grahaSigns[SIGN_LORDS[s]]};
    return std::count_if(std::begin(sources), std::end(sources), [&](int x) { return signAspects(x, s); });
  };
  int winner = primary;
  // More grahas sharing a lord's sign wins, and aspects break a tie. If those are equal too, the
  // primary lord stays the winner.
  const auto op = occupants(tp), os = occupants(ts);
  if (os > op) {
    winner = secondLord;
  } else if (os == op && aspectsOn(ts) > aspectsOn(tp)) {
    winner = secondLord;
  }
  return countYears(sign, winner, grahaSigns);
}

DashaResult computeVimshottariDasha(Instant birth, double moonSiderealLongitude, std::optional<Instant> asOf) {
  validateDate(birth);
  const double moon = checkMoon(moonSiderealLongitude);
  const Instant at = checkAsOf(asOf);
  const NakshatraPlace place = nakshatraPlace(moon);
  // The index is used without a test for -1, so the lord names reached through NAKSHATRA_LORDS
  // must be spelled as in vimshottariCycle.
  const int first = vimshottariIndexOf(GRAHA_NAMES[NAKSHATRA_LORDS[place.index]]);
  // The unspent part of the nakshatra scales the lord's years: a quarter traversed under a 20-year
  // lord leaves 15 years. Coverage is off below, so the list is one cycle of nine, ending 120
  // years after the first lord's notional start.
  const int64_t balance = roundMs((1 - place.traversed) * vimshottariCycle[first].years * DASHA_YEAR_MS);
  DashaResult r;
  r.mahaDashas = lordPeriods(mainPeriods(kVimshottari, first, birth, balance, false),
                             [](int i) { return vimshottariCycle[i].lord; });
  r.currentIndex = currentIndexOf(r.mahaDashas, at);
  r.currentMahaDashaLord = r.mahaDashas[r.currentIndex].lord;
  return r;
}

DashaResult computeVimshottariDashaFromBirth(Instant birth, std::string_view ayanamsa, std::optional<Instant> asOf) {
  validateDate(birth);
  return computeVimshottariDasha(birth, getSiderealMoonLongitude(birth, ayanamsa), asOf);
}

// Divides the interval exactly as given, beginning with the antardasha's own lord. An antardasha
// cut short at birth must therefore be passed with its notional start, or handled by
// computeVimshottariPratyantarIn. An interval of zero length is accepted and yields nine empty
// periods.
std::vector<DashaPeriod> computeVimshottariPratyantar(const DashaPeriod& antardasha) {
  const int first = vimshottariIndexOf(antardasha.lord);
  if (first < 0)
    throw PanchangError(PanchangErrorCode::InvalidInput,
                        "Invalid antardasha lord: " + antardasha.lord.substr(0, kMaxEchoedChars));
  checkPeriodDates(antardasha);
  if (antardasha.endDate < antardasha.startDate)
    throw PanchangError(PanchangErrorCode::InvalidInput, "Invalid antardasha interval: it ends before it starts");
  std::vector<DashaPeriod> out;
  // No clipping: every one of the nine is kept, even one that rounds to zero length.
  for (const auto& s : divide(kVimshottari, first, antardasha.startDate, antardasha.endDate - antardasha.startDate,
                              std::numeric_limits<Instant>::min()))
    out.push_back({std::string(vimshottariCycle[s.index].lord), s.start, s.end});
  return out;
}

// The mahadasha supplies only its lord, which fixes how long the antardasha would be if uncut.
// That lets a shortened one be recognised and its already elapsed pratyantars be left out.
std::vector<DashaPeriod> computeVimshottariPratyantarIn(const MahaDasha& mahadasha, const DashaPeriod& antardasha) {
  const int antar = vimshottariIndexOf(antardasha.lord);
  if (antar < 0)
    throw PanchangError(PanchangErrorCode::InvalidInput,
                        "Invalid antardasha lord: " + antardasha.lord.substr(0, kMaxEchoedChars));
  const int maha = vimshottariIndexOf(mahadasha.lord);
  if (maha < 0)
    throw PanchangError(PanchangErrorCode::InvalidInput,
                        "Invalid mahadasha lord: " + mahadasha.lord.substr(0, kMaxEchoedChars));
  checkPeriodDates(antardasha);
  if (antardasha.endDate < antardasha.startDate)
    throw PanchangError(PanchangErrorCode::InvalidInput, "Invalid antardasha interval: it ends before it starts");
  // Full length: maha years * antar years / 120 of a year, a whole number of ms.
  const int64_t full = shareMs(vimshottariCycle[maha].years * DASHA_YEAR_MS, vimshottariCycle[antar].years, 120);
  const int64_t actual = antardasha.endDate - antardasha.startDate;
  // A shortfall above 1 ms is treated as a cut at birth; a difference of 1 ms is tolerated as
  // rounding. For lords of 20 and 6 years the full length is 1 year, so a remaining quarter year
  // is divided from three quarters of a year before startDate, then clipped to startDate.
  const int64_t length = full - actual > 1 ? full : actual;
  std::vector<DashaPeriod> out;
  for (const auto& s : divide(kVimshottari, antar, antardasha.endDate - length, length, antardasha.startDate))
    out.push_back({std::string(vimshottariCycle[s.index].lord), s.start, s.end});
  return out;
}

DashaResult computeAshtottariDasha(Instant birth, double moonSiderealLongitude, std::optional<Instant> asOf) {
  validateDate(birth);
  const double moon = checkMoon(moonSiderealLongitude);
  const Instant at = checkAsOf(asOf);
  // Row g lists the nakshatras of cycle position g, with -1 padding the rows of three. Together
  // the rows hold each index from 0 to 26 once, so the search below finds exactly one place. The
  // seventh row wraps past 26 to 0, which is why position is looked up and not computed by
  // subtraction.
  static constexpr std::array<std::array<int, 4>, 8> kGroups = {{{5, 6, 7, 8},
                                                                 {9, 10, 11, -1},
                                                                 {12, 13, 14, 15},
                                                                 {16, 17, 18, -1},
                                                                 {19, 20, 21, -1},
                                                                 {22, 23, 24, -1},
                                                                 {25, 26, 0, 1},
                                                                 {2, 3, 4, -1}}};
  const NakshatraPlace place = nakshatraPlace(moon);
  int first = 0, position = 0, size = 1;
  for (int g = 0; g < 8; ++g) {
    const auto& group = kGroups[g];
    const int n = group[3] < 0 ? 3 : 4;
    for (int p = 0; p < n; ++p)
      if (group[p] == place.index) first = g, position = p, size = n;
  }
  // The lord's years spread over its whole group, not one nakshatra. Index 7 half traversed is
  // position 2 of 4, so (2 + 0.5) / 4 = 0.625 is spent and 0.375 of the years remain.
  const int64_t balance = roundMs((1 - (position + place.traversed) / size) * ASHTOTTARI_YEARS[first] * DASHA_YEAR_MS);
  DashaResult r;
  r.mahaDashas =
      lordPeriods(mainPeriods(kAshtottari, first, birth, balance, true), [](int i) { return ASHTOTTARI_ORDER[i]; });
  r.currentIndex = currentIndexOf(r.mahaDashas, at);
  r.currentMahaDashaLord = r.mahaDashas[r.currentIndex].lord;
  return r;
}

YoginiResult computeYoginiDasha(Instant birth, double moonSiderealLongitude, std::optional<Instant> asOf) {
  validateDate(birth);
  const double moon = checkMoon(moonSiderealLongitude);
  const Instant at = checkAsOf(asOf);
  const NakshatraPlace place = nakshatraPlace(moon);
  // Eight starting positions repeat along the 27 nakshatras: index 0 starts at position 3, and
  // index 5 at position 0.
  const int first = (place.index + 3) % 8;
  const int64_t balance = roundMs((1 - place.traversed) * YOGINI_YEARS[first] * DASHA_YEAR_MS);
  YoginiResult r;
  // Coverage is requested because one cycle is only 36 years; the cycle repeats with the same
  // allotments as long as the coverage span is not reached.
  for (const auto& m : mainPeriods(kYogini, first, birth, balance, true)) {
    YoginiMahaDasha d{
        std::string(YOGINI_ORDER[m.index]), std::string(YOGINI_PLANET[m.index]), m.start, m.end, m.years, {}};
    for (const auto& s : m.subs)
      d.antarDashas.push_back(
          {std::string(YOGINI_ORDER[s.index]), std::string(YOGINI_PLANET[s.index]), s.start, s.end});
    r.mahaDashas.push_back(std::move(d));
  }
  r.currentIndex = currentIndexOf(r.mahaDashas, at);
  r.currentYogini = r.mahaDashas[r.currentIndex].yogini;
  return r;
}

CharaResult computeCharaDasha(Instant birth, const GeoLocation& location, std::string_view ayanamsa,
                              std::optional<Instant> asOf) {
  // computeLagna validates the birth and the location before anything is derived from them, so no
  // separate check is made here.
  const int lagna = computeLagna(birth, location, ayanamsa).rashi.index;
  const Instant at = checkAsOf(asOf);
  CharaResult r;
  r.mahaDashas = signPeriods(birth, lagna, +1, CHARA_RASHI_YEARS);
  r.currentIndex = currentIndexOf(r.mahaDashas, at);
  r.currentRashi = r.mahaDashas[r.currentIndex].rashi;
  return r;
}

NarayanResult computeNarayanDasha(Instant birth, const GeoLocation& location, std::string_view ayanamsa,
                                  const NarayanOptions& options) {
  const int lagna = computeLagna(birth, location, ayanamsa).rashi.index;
  const Instant at = checkAsOf(options.asOfDate);
  std::array<int, 12> years = CHARA_RASHI_YEARS;
  // Any duration other than "variable" keeps the fixed table, without an error. Longitudes are
  // fetched only in the variable case, and their order in the array has to follow the graha
  // constants used by narayanYears.
  if (options.duration == "variable") {
    const GrahaLongitudes g = siderealGrahaLongitudes(birth, ayanamsa, NodeMode::Mean);
    const std::array<int, 9> signs = {rashiIndex(g.Sun),     rashiIndex(g.Moon),    rashiIndex(g.Mars),
                                      rashiIndex(g.Mercury), rashiIndex(g.Jupiter), rashiIndex(g.Venus),
                                      rashiIndex(g.Saturn),  rashiIndex(g.Rahu),    rashiIndex(g.Ketu)};
    for (int s = 0; s < 12; ++s) years[s] = narayanYears(s, signs);
  }
  NarayanResult r;
  const bool forward = isVishama(lagna);
  r.direction = forward ? "forward" : "backward";
  r.startingRashi = lagna;
  r.mahaDashas = signPeriods(birth, lagna, forward ? +1 : -1, years);
  r.currentIndex = currentIndexOf(r.mahaDashas, at);
  r.currentRashi = r.mahaDashas[r.currentIndex].rashi;
  return r;
}

// Active periods are found with activePeriod, not with currentIndex, because the latter falls back
// to 0. When the instant lies in no period, the active fields stay unset, but the next periods may
// still be filled in, as for an instant before birth.
VimshottariStudy calculateVimshottariStudy(Instant birth, Instant studyInstant) {
  if (studyInstant < -kMaxDateMs || studyInstant > kMaxDateMs)
    throw PanchangError(PanchangErrorCode::InvalidDate, "Invalid study date");
  const DashaResult dasha = computeVimshottariDashaFromBirth(birth, "lahiri", studyInstant);
  VimshottariStudy s;
  s.asOf = studyInstant;
  s.mahadashas = dasha.mahaDashas;
  if (const MahaDasha* maha = activePeriod(s.mahadashas, studyInstant)) {
    s.mahaDasha = *maha;
    s.antardashas = maha->antarDashas;
    if (const DashaPeriod* antar = activePeriod(maha->antarDashas, studyInstant)) {
      s.antarDasha = *antar;
      // divide makes a clipped antardasha begin exactly at birth, so this equality identifies it.
      // Rebuilding its full length keeps the pratyantar proportions right, and the result can
      // include pratyantars that ended before birth.
      if (antar->startDate == birth) {
        // The antardasha running at birth: its pratyantars from its notional start.
        const int m = vimshottariIndexOf(maha->lord), a = vimshottariIndexOf(antar->lord);
        const int64_t full = shareMs(vimshottariCycle[m].years * DASHA_YEAR_MS, vimshottariCycle[a].years, 120);
        s.pratyantars = computeVimshottariPratyantar({antar->lord, antar->endDate - full, antar->endDate});
      } else {
        s.pratyantars = computeVimshottariPratyantar(*antar);
      }
      if (const DashaPeriod* p = activePeriod(s.pratyantars, studyInstant)) s.pratyantarDasha = *p;
    }
  }
  // The list is in time order, so the first later start is the nearest one. The strict comparison
  // leaves out a period beginning at the study instant, which is already running.
  for (const auto& m : s.mahadashas)
    if (m.startDate > studyInstant) {
      s.nextMahaDasha = m;
      break;
    }
  // The search crosses mahadasha borders, since the last antardasha of one mahadasha is followed
  // by the first of the next.
  for (const auto& m : s.mahadashas) {
    for (const auto& a : m.antarDashas)
      if (a.startDate > studyInstant) {
        s.nextAntardasha = a;
        break;
      }
    if (s.nextAntardasha) break;
  }
  return s;
}

Instant referenceMahadashaStart(const MahaDasha& m) { return m.endDate - m.years * DASHA_YEAR_MS; }

// Puts back the antardashas that had passed before a mahadasha shortened by birth. The first flag
// marks such rebuilt rows and the second marks the first stored row, whose own beginning may be
// cut.
std::vector<ReferenceAntardasha> referenceAntardashas(const MahaDasha& m) {
  std::vector<ReferenceAntardasha> out;
  const int64_t full = m.years * DASHA_YEAR_MS;
  const int first = vimshottariIndexOf(m.lord);
  // An uncut mahadasha, an empty list or an unknown lord is returned as stored with both flags
  // false, since there is nothing to rebuild or no place in the cycle to start from.
  if (m.endDate - m.startDate >= full || m.antarDashas.empty() || first < 0) {
    for (const auto& a : m.antarDashas) out.push_back({a, false, false});
    return out;
  }
  const Instant start = referenceMahadashaStart(m);
  for (const auto& s : divide(kVimshottari, first, start, full, start)) {
    // Each lord occurs once per cycle, so meeting the first stored lord means the rebuilt rows
    // have caught up with the stored ones. Continuing would duplicate them.
    if (vimshottariCycle[s.index].lord == m.antarDashas.front().lord) break;
    out.push_back({{std::string(vimshottariCycle[s.index].lord), s.start, s.end}, true, false});
  }
  for (std::size_t i = 0; i < m.antarDashas.size(); ++i) out.push_back({m.antarDashas[i], false, i == 0});
  return out;
}

PeriodProgress periodProgress(Instant start, Instant end, Instant at) {
  const int64_t length = end - start;
  // Elapsed time is held between 0 and the length, so the percentage stays within 0 to 100. The
  // inner max keeps the clamp bounds ordered when end precedes start.
  const int64_t elapsed = std::clamp<int64_t>(at - start, 0, std::max<int64_t>(length, 0));
  PeriodProgress p;
  // Scaling by 1000 before rounding and dividing by 10 after it keeps one decimal: 1 of 3 gives
  // 333, then 33.3. An empty or reversed period reports 0.
  p.percent =
      length > 0 ? runtime::mathRound(static_cast<double>(elapsed) / static_cast<double>(length) * 1000) / 10 : 0;
  const int64_t left = end - at;
  // Days are rounded up, so a single remaining millisecond still counts as one day. The count runs
  // from `at` to the end, so before the start it includes the wait.
  p.remainingDays = left <= 0 ? 0 : (left + kDayMs - 1) / kDayMs;
  return p;
}

// Rows follow the order of chart.planets, not the dasha levels, and a planet ruling several levels
// at once gets one row per chart entry. Unset levels match nothing.
std::vector<std::string> dashaLordPlacements(const VimshottariStudy& study, const RashiChart& chart) {
  std::vector<std::string> out;
  auto active = [&](std::string_view planet) {
    return (study.mahaDasha && study.mahaDasha->lord == planet) ||
           (study.antarDasha && study.antarDasha->lord == planet) ||
           (study.pratyantarDasha && study.pratyantarDasha->lord == planet);
  };
  for (const auto& p : chart.planets)
    if (active(p.planet)) out.push_back(p.planet + ": " + p.rashi.name + ", house " + runtime::numberToString(p.house));
  return out;
}

}  // namespace kirav::engine
