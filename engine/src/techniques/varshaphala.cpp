/*
 * Casts annual charts for a birth: one for the moment the Sun returns to its natal sidereal
 * longitude, and one for the nearby moment when the Moon's distance from the Sun matches that at
 * birth. Both moments are found by repeated correction at mean speeds. The solar return path
 * gathers its chart, day flag and muntha in a ReturnFrame, from which resultOf builds the result
 * with its sahams; computeVarshaphala then adds the year lord. Year age and resulting date are
 * checked before this work begins. A separate score rates a single planet from its sign,
 * exaltation, term, drekkana and navamsa.
 */
#include "kirav/engine/varshaphala.hpp"

#include <algorithm>
#include <cmath>
#include <map>
#include <stdexcept>

#include "kirav/engine/chart-tables.hpp"
#include "kirav/engine/errors.hpp"
#include "kirav/engine/locale.hpp"
#include "kirav/engine/rise-set.hpp"
#include "kirav/engine/shadbala.hpp"
#include "kirav/engine/time-zones.hpp"
#include "kirav/engine/validation.hpp"
#include "kirav/runtime/number-text.hpp"

namespace kirav::engine {

namespace {

constexpr double kSiderealYearDays = 365.25636;
constexpr double kSunDegreesPerDay = 0.9856091212210515;  // 360 / 365.25636
// Degrees a day that the Moon gains on the Sun, close to 360 / 29.53.
constexpr double kMoonGainDegreesPerDay = 12.190744515858126;
constexpr double kSynodicMonthMs = 2'551'442'889.6;

// Wrapped into [-180, 180).
double wrap(double d) {
  // fmod keeps the sign of its first operand, hence the correction below: -190 gives -10, then
  // 350, and the result is 170.
  d = std::fmod(d + 180, 360);
  if (d < 0) d += 360;
  return d - 180;
}

int checkYearAge(double v, const char* what, const char* note) {
  if (!(std::isfinite(v) && std::trunc(v) == v && v >= 1 && v <= 9007199254740991.0))
    throw PanchangError(PanchangErrorCode::InvalidInput, std::string(what) + " yearAge must be a positive integer (" +
                                                             note + "); got " + runtime::numberToString(v));
  // The cap keeps the conversion to int in range, since ages up to 2^53 - 1 pass the check.
  // Callers give the uncapped age to checkReturnDate.
  return static_cast<int>(std::min(v, 1e6));
}

// The return must fall where charts can be cast: INVALID_DATE otherwise, before any search.
void checkReturnDate(Instant birth, double yearAge) {
  // Worked out in double because a huge age times the milliseconds in a year would overflow a
  // 64-bit integer.
  validateTimeValue(static_cast<double>(birth) + yearAge * kSiderealYearDays * kDayMs);
}

// The double remainder also accepts negative signs: -1 becomes 11.
int lordOf(int sign) { return SIGN_LORDS[((sign % 12) + 12) % 12]; }

// Keeps the ChartBase next to the chart assembled from it, because shadbalaOf needs both.
struct ReturnFrame {
  Instant at;
  ChartBase base;
  RashiChart chart;
  bool day;
  Muntha muntha;
};

ReturnFrame returnFrame(Instant birth, int n, const GeoLocation& location, const ChartOptions& options) {
  const ChartBase natal = computeChartBase(birth, location, options);
  const Instant at = solarReturnInstant(birth, n, options.ayanamsa);
  ChartBase base = computeChartBase(at, location, options);
  RashiChart chart = assembleRashiChart(base, options.houseSystem);
  const bool day = isSunUp(at, location);
  const int vl = chart.lagna.rashi.index;
  // The muntha moves one sign a year from the natal lagna. With natal lagna 3, n = 30 and return
  // lagna 5 it is in sign 33 % 12 = 9, house (9 - 5 + 12) % 12 + 1 = 5.
  const int m = (natal.lagna.rashi.index + n) % 12;
  Muntha muntha{m, std::string(GRAHA_NAMES[lordOf(m)]), (m - vl + 12) % 12 + 1};
  return {at, std::move(base), std::move(chart), day, std::move(muntha)};
}

// Leaves yearLord at its default; computeVarshaphala sets it afterwards.
VarshaphalaResult resultOf(const ReturnFrame& f, std::string_view language) {
  VarshaphalaResult v;
  v.solarReturnInstant = f.at;
  v.varshaLagna = f.chart.lagna;
  v.muntha = f.muntha;
  v.sahams = computeSahams(f.chart, f.day, language);
  v.isDayBirth = f.day;
  v.planets = f.chart.planets;
  v.bhava = f.chart.bhava;
  return v;
}

// Indexed by graha number. Grahas with equal values belong to the same group, which
// panchavargeeyaBala rates at half weight and the other group at a quarter.
constexpr int kTajikaGroup[7] = {0, 0, 0, 1, 0, 1, 1};
// Term (hadda) bounds and lords per sign.
constexpr std::array<std::array<std::pair<int, int>, 5>, 12> kTerms = {{
    {{{6, graha::Jupiter}, {12, graha::Venus}, {20, graha::Mercury}, {25, graha::Mars}, {30, graha::Saturn}}},
    {{{8, graha::Venus}, {14, graha::Mercury}, {22, graha::Jupiter}, {27, graha::Saturn}, {30, graha::Mars}}},
    {{{6, graha::Mercury}, {12, graha::Venus}, {17, graha::Jupiter}, {24, graha::Mars}, {30, graha::Saturn}}},
    {{{7, graha::Mars}, {13, graha::Venus}, {19, graha::Mercury}, {26, graha::Jupiter}, {30, graha::Saturn}}},
    {{{6, graha::Jupiter}, {11, graha::Venus}, {18, graha::Saturn}, {24, graha::Mercury}, {30, graha::Mars}}},
    {{{7, graha::Mercury}, {17, graha::Venus}, {21, graha::Jupiter}, {28, graha::Mars}, {30, graha::Saturn}}},
    {{{6, graha::Saturn}, {14, graha::Mercury}, {21, graha::Jupiter}, {28, graha::Venus}, {30, graha::Mars}}},
    {{{7, graha::Mars}, {11, graha::Venus}, {19, graha::Mercury}, {24, graha::Jupiter}, {30, graha::Saturn}}},
    {{{12, graha::Jupiter}, {17, graha::Venus}, {21, graha::Mercury}, {26, graha::Mars}, {30, graha::Saturn}}},
    {{{7, graha::Mercury}, {14, graha::Jupiter}, {22, graha::Venus}, {26, graha::Saturn}, {30, graha::Mars}}},
    {{{7, graha::Mercury}, {13, graha::Venus}, {20, graha::Jupiter}, {25, graha::Mars}, {30, graha::Saturn}}},
    {{{12, graha::Venus}, {16, graha::Jupiter}, {19, graha::Mercury}, {28, graha::Mars}, {30, graha::Saturn}}},
}};
// Tri-rashi lords (day, night) by Varsha lagna sign.
constexpr std::pair<int, int> kTriRashi[12] = {
    {graha::Sun, graha::Jupiter},    {graha::Venus, graha::Moon},      {graha::Saturn, graha::Mercury},
    {graha::Venus, graha::Mars},     {graha::Jupiter, graha::Sun},     {graha::Moon, graha::Venus},
    {graha::Mercury, graha::Saturn}, {graha::Mars, graha::Venus},      {graha::Saturn, graha::Saturn},
    {graha::Mars, graha::Mars},      {graha::Jupiter, graha::Jupiter}, {graha::Moon, graha::Moon}};

}  // namespace

// Starts from the mean date and divides the remaining longitude error by the Sun's mean speed, so
// 1 degree too far moves t back about 24.4 hours. It stops below 0.0001 degrees, roughly 9 seconds
// of solar motion. After 25 rounds the last estimate is returned without an error.
Instant solarReturnInstant(Instant birth, int yearAge, std::string_view ayanamsa) {
  const double s0 = getSiderealSunLongitude(birth, ayanamsa);
  double t = static_cast<double>(birth) + yearAge * kSiderealYearDays * kDayMs;
  for (int i = 0; i < 25; ++i) {
    const double d = wrap(getSiderealSunLongitude(static_cast<Instant>(std::llround(t)), ayanamsa) - s0);
    if (std::fabs(d) < 0.0001) break;
    t -= d / kSunDegreesPerDay * kDayMs;
  }
  return static_cast<Instant>(std::llround(t));
}

std::vector<std::pair<std::string, SahamPoint>> computeSahams(const RashiChart& chart, bool dayReturn,
                                                              std::string_view language) {
  // A point is x - y + z. With swap set, x and y change places for a night return.
  struct Row {
    const char *x, *y, *z;
    bool swap;
  };
  // Row i belongs to ALL_SAHAM_NAMES[i], so the two tables must be reordered together. Row 0 is
  // the one stored as Punya and must stay first.
  static constexpr Row kRows[27] = {
      {"Moon", "Sun", "Asc", true},
      {"Sun", "Moon", "Asc", true},
      {"Jupiter", "Punya", "Asc", true},
      {"Jupiter", "Punya", "Venus", true},
      {"Mars", "Mercury", "Asc", true},
      {"Venus", "Saturn", "Asc", false},
      {"Jupiter", "Moon", "Asc", false},
      {"Saturn", "Moon", "Asc", true},
      {"Saturn", "Moon", "Asc", false},
      {"Saturn", "Sun", "Asc", true},
      {"Sun", "Mars", "Asc", false},
      {"Mercury", "Moon", "Asc", true},
      {"Sun", "Jupiter", "Asc", false},
      {"Mars", "Moon", "Asc", true},
      {"Mars", "Saturn", "Asc", false},
      {"Jupiter", "Saturn", "Asc", false},
      {"Moon", "Venus", "Asc", true},
      {"Saturn", "Sun", "Asc", true},
      {"Sun", "Saturn", "Asc", false},
      {"Saturn", "Mars", "Mercury", false},
      {"Saturn", "Sun", "AscLord", false},
      {"Mars", "Saturn", "AscLord", false},
      {"Jupiter", "Saturn", "Mercury", false},
      {"Mercury", "Saturn", "Asc", false},
      {"House11Cusp", "AscLord", "Asc", false},
      {"Saturn", "Punya", "Asc", true},
      {"Sun", "Saturn", "Mercury", false},
  };
  const LocaleTable& names = localeTable(language);
  const int vl = chart.lagna.rashi.index;
  std::optional<double> punya;
  const auto operand = [&](std::string_view name) -> double {
    if (name == "Asc") return chart.lagna.siderealLongitude;
    if (name == "AscLord") return chart.planets[lordOf(vl)].longitude;
    // The start of the eleventh sign counted from the lagna sign, not a cusp from the chart's
    // house system: lagna sign 3 gives 30 degrees.
    if (name == "House11Cusp") return 30.0 * ((vl + 10) % 12);
    if (name == "Punya") {
      // Still empty while row 0 is being worked out, so that row must not name Punya itself.
      if (!punya)
        throw PanchangError(PanchangErrorCode::SahamDependencyError,
                            "Saham operand Punya referenced before Punya was computed");
      return *punya;
    }
    // The index is used without a test, so names in kRows not handled above must be graha names.
    return chart.planets[*grahaIndex(name)].longitude;
  };
  std::vector<std::pair<std::string, SahamPoint>> out;
  for (int i = 0; i < 27; ++i) {
    const Row& r = kRows[i];
    const bool swap = r.swap && !dayReturn;
    const double x = operand(swap ? r.y : r.x), y = operand(swap ? r.x : r.y), z = operand(r.z);
    // Tests whether z lies on the forward arc from y to x; if not, a sign is added. For x = 100
    // and y = 40, z = 70 gives 130, while z = 10 gives 70 + 30 = 100.
    const bool between = normalizeDegrees(z - y) <= normalizeDegrees(x - y);
    const double l = normalizeDegrees(x - y + z + (between ? 0 : 30));
    if (i == 0) punya = l;
    const int s = rashiIndex(l);
    out.push_back({std::string(ALL_SAHAM_NAMES[i]), {l, s, names.masaNames[s], (s - vl + 12) % 12 + 1}});
  }
  return out;
}

VarshaphalaResult computeVarshaphala(Instant birth, double yearAge, const GeoLocation& location,
                                     const ChartOptions& options) {
  const int n = checkYearAge(yearAge, "Varshaphala", "1 = first solar return");
  checkReturnDate(birth, yearAge);
  const ReturnFrame f = returnFrame(birth, n, location, options);
  VarshaphalaResult v = resultOf(f, options.language);
  const int vl = f.chart.lagna.rashi.index;
  static constexpr int kDayGroup[4] = {graha::Sun, graha::Venus, graha::Saturn, graha::Venus};
  static constexpr int kNightGroup[4] = {graha::Jupiter, graha::Moon, graha::Mercury, graha::Mars};
  std::vector<int> candidates;
  // The order counts, because a tie in strength goes to the earlier candidate. One planet may hold
  // several of the four offices but is entered once.
  for (int c : {lordOf(vl), lordOf(f.muntha.rashi), lordOf(f.chart.planets[graha::Sun].rashi.index),
                (f.day ? kDayGroup : kNightGroup)[vl % 4]})
    if (std::find(candidates.begin(), candidates.end(), c) == candidates.end()) candidates.push_back(c);
  // Candidates are compared by shadbala total, not by panchavargeeyaBala.
  const ShadbalaResult strength = shadbalaOf(f.base, f.chart);
  int best = candidates.front();
  for (int c : candidates)
    if (strength[c].total > strength[best].total) best = c;
  v.yearLord = std::string(GRAHA_NAMES[best]);
  return v;
}

double panchavargeeyaBala(const ChartPlanet& p) {
  const auto g = grahaIndex(p.planet);
  // The weight and exaltation lookups below are for grahas 0 to 6, so higher indices are refused
  // first.
  if (!g || *g >= 7) throw RangeError("Nodes are not year-lord candidates");
  if (!std::isfinite(p.longitude))
    throw RangeError("longitude must be a finite number, got " + runtime::numberToString(p.longitude));
  const double l = normalizeDegrees(p.longitude);
  const int s = rashiIndex(l);
  const double d = l - 30.0 * s;
  const auto rel = [&](int x) { return x == *g ? 1.0 : kTajikaGroup[x] == kTajikaGroup[*g] ? 0.5 : 0.25; };
  // Falls back to the last term in case rounding puts d at 30. Bounds are exclusive: exactly 6
  // degrees in sign 0 belongs to the second term, Venus.
  int termLord = kTerms[s][4].second;
  for (const auto& [bound, lord] : kTerms[s])
    if (bound > d) {
      termLord = lord;
      break;
    }
  // Distance from the point opposite deep exaltation, 0 to 180. At deep exaltation u / 9 is 20, so
  // the parts add up to at most 30 + 20 + 15 + 10 + 5 = 80, and the score to 20.
  const double u = std::fabs(std::fmod(l - DEEP_EXALTATION_LONGITUDE[*g] + 360, 360) - 180);
  // Each 10 degrees moves on four signs: d = 25 in sign 10 gives 10 + 8 = 18, sign 6.
  const int drekkanaSign = (s + 4 * static_cast<int>(std::floor(d / 10))) % 12;
  // Navamsas are 10/3 degrees wide and run on through the zodiac: longitude 100 is number 30, sign
  // 6.
  const int navamsaSign = static_cast<int>(std::floor(3 * l / 10)) % 12;
  return (30 * rel(lordOf(s)) + u / 9 + 15 * rel(termLord) + 10 * rel(lordOf(drekkanaSign)) +
          5 * rel(lordOf(navamsaSign))) /
         4;
}

VarshaphalaResult computeVarshaphalaReturn(Instant birth, double yearAge, const GeoLocation& location,
                                           const ChartOptions& options) {
  const int n = checkYearAge(yearAge, "Varshaphala", "1 = first solar return");
  checkReturnDate(birth, yearAge);
  // Same result as computeVarshaphala but without choosing a year lord, which saves the shadbala
  // calculation.
  return resultOf(returnFrame(birth, n, location, options), options.language);
}

std::pair<int, int> triRashiLords(int varshaLagnaSign) { return kTriRashi[((varshaLagnaSign % 12) + 12) % 12]; }

TithiPraveshaResult computeTithiPravesha(Instant birth, double yearAge, const GeoLocation& location,
                                         const ChartOptions& options) {
  const int n = checkYearAge(yearAge, "Tithi-Pravesha", "1 = first cycle");
  checkReturnDate(birth, yearAge);
  const ChartBase natal = computeChartBase(birth, location, options);
  const auto elongation = [&](Instant t) {
    return normalizeDegrees(getSiderealMoonLongitude(t, options.ayanamsa) -
                            getSiderealSunLongitude(t, options.ayanamsa));
  };
  const double e = elongation(birth);
  const int natalSunSign = natal.positions[graha::Sun].rashi.index;
  // Finds the matching elongation nearest to the starting time, since wrap picks the shorter way
  // round. Elongation grows with time, so the correction is added: 10 degrees short moves t on by
  // about 0.82 days.
  const auto search = [&](double from) {
    double t = from;
    for (int i = 0; i < 25; ++i) {
      const double d = wrap(e - elongation(static_cast<Instant>(std::llround(t))));
      if (std::fabs(d) < 0.0001) break;
      t += d / kMoonGainDegreesPerDay * kDayMs;
    }
    return static_cast<Instant>(std::llround(t));
  };
  const auto sunSign = [&](Instant t) { return rashiIndex(getSiderealSunLongitude(t, options.ayanamsa)); };
  const Instant t0 = solarReturnInstant(birth, n, options.ayanamsa);
  Instant found = search(static_cast<double>(t0));
  // The match nearest the solar return can be about half a month away, with the Sun already in a
  // neighbouring sign. The match on the other side of the return is then tried. It wins if it has
  // the natal Sun sign or, failing that, if it is closer to the return.
  if (sunSign(found) != natalSunSign) {
    const Instant other = search(static_cast<double>(found) + (found < t0 ? kSynodicMonthMs : -kSynodicMonthMs));
    if (sunSign(other) == natalSunSign)
      found = other;
    else if (std::llabs(other - t0) < std::llabs(found - t0))
      found = other;
  }
  const RashiChart chart = computeRashiChart(found, location, options);
  TithiPraveshaResult r;
  r.praveshInstant = found;
  // Counts from 0 in steps of 12 degrees, so an elongation of 95 gives 7. The cap covers a value
  // that reaches 360.
  r.natalTithi = std::min(29, static_cast<int>(std::floor(e / 12)));
  // Measured anew at the found instant. The search has a tolerance, so a natal elongation right at
  // a multiple of 12 may give a neighbouring number.
  r.praveshTithi = std::min(29, static_cast<int>(std::floor(elongation(found) / 12)));
  r.varshaLagna = chart.lagna;
  r.planets = chart.planets;
  r.bhava = chart.bhava;
  return r;
}

}  // namespace kirav::engine
