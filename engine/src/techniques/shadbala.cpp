/*
 * Scores the strength of seven grahas and then of the twelve houses for one birth chart. For each
 * graha it adds placement, direction, time, motion, natural and aspect parts, taking signs and
 * houses from the rashi chart, more signs from six divisional charts, and the day or night split
 * from the sunrise before birth. House scores are built on the finished graha totals, so the graha
 * pass has to run first. The aspect weights and the benefic test are shared by both passes.
 */
#include "kirav/engine/shadbala.hpp"

#include <cmath>
#include <string_view>

#include "kirav/engine/chart-tables.hpp"
#include "kirav/engine/lagna.hpp"
#include "kirav/engine/rise-set.hpp"
#include "kirav/engine/vargas.hpp"

namespace kirav::engine {

namespace {

// Gives the shorter way round the circle, from 0 to 180. For 350 and 10 the raw difference is 340,
// which folds to 20.
double angularDistance(double a, double b) {
  double d = std::fabs(normalizeDegrees(a) - normalizeDegrees(b));
  return d > 180 ? 360 - d : d;
}

double dignityPoints(std::string_view dignity) {
  if (dignity == "exalted" || dignity == "moolatrikona") return 45;
  if (dignity == "own") return 30;
  if (dignity == "friend") return 15;
  if (dignity == "neutral") return 7.5;
  if (dignity == "enemy") return 3.75;
  return 1.875;  // debilitated
}

// These two tables are indexed by graha number. The first holds the zero-based third of a sign
// that earns points, the second a house number counted from 1.
constexpr int kStrengthDrekkana[7] = {0, 2, 0, 1, 0, 2, 1};
constexpr int kDigBalaHouse[7] = {10, 4, 10, 1, 1, 4, 7};
constexpr double kBhavaDikBala[12] = {60, 40, 20, 0, 5, 10, 15, 20, 25, 30, 40, 50};

bool benefic(int g) { return g == graha::Moon || g == graha::Mercury || g == graha::Jupiter || g == graha::Venus; }
bool dayStrong(int g) { return g == graha::Sun || g == graha::Jupiter || g == graha::Venus; }

struct DayFrame {
  Instant sunrise, sunset;
};

DayFrame dayFrame(Instant t, const GeoLocation& location) {
  const Instant r = findPrecedingSunrise(t, location);
  const Instant s = getSunset(r, location);
  (void)getSunrise(s, location);  // the next sunrise must exist too
  return {r, s};
}

ShadbalaResult strengths(const ChartBase& base, const RashiChart& d1, const DayFrame& day) {
  static constexpr std::string_view kVargas[6] = {"D2", "D3", "D7", "D9", "D12", "D30"};
  std::array<DivisionalChart, 6> vargas;
  for (int v = 0; v < 6; ++v) vargas[v] = divisionalChartOf(base, kVargas[v]);
  // Index of D9 in kVargas, so it must move if that list is reordered.
  const int navamsa = 3;
  const int lagnaSign = d1.lagna.rashi.index;
  const double sun = d1.planets[graha::Sun].longitude, moon = d1.planets[graha::Moon].longitude;
  ShadbalaResult out;
  for (int g = 0; g < 7; ++g) {
    const ChartPlanet& p = d1.planets[g];
    const std::string_view name = GRAHA_NAMES[g];
    GrahaStrength& s = out[g];

    // The rashi chart counts as the first of seven dignity scores, so this sum can reach 7 * 45 =
    // 315.
    double saptavargaja = dignityPoints(computeDignity(name, p.rashi.index));
    for (const DivisionalChart& v : vargas)
      saptavargaja += dignityPoints(computeDignity(name, v.planets[g].rashi.index));
    const bool oddLover = g != graha::Moon && g != graha::Venus;
    const auto ojha = [&](int sign) { return (sign % 2 == 0) == oddLover ? 15.0 : 0.0; };  // index 0 is odd Mesha
    const double ojhayugma = ojha(p.rashi.index) + ojha(vargas[navamsa].planets[g].rashi.index);
    const double drekkana = static_cast<int>(std::floor(p.degreeInRashi / 10)) == kStrengthDrekkana[g] ? 15 : 0;
    s.sthana = uchchaBala(g, p.longitude) + saptavargaja + ojhayugma + drekkana;

    // Start of the sign that many houses from the lagna sign, ignoring the lagna degree. Lagna
    // sign 3 with house 10 gives (3 + 10 - 1) % 12 = 0, so the point is 0 degrees.
    const double digPoint = 30.0 * ((lagnaSign + kDigBalaHouse[g] - 1) % 12);
    s.dig = (180 - angularDistance(p.longitude, digPoint)) / 180 * 60;

    s.kala = nathonnathaBala(g, base.birthDate, day.sunrise, day.sunset) + pakshaBala(g, moon, sun);

    // The Sun has to be taken out first, because its distance from itself is 0 and would score 15.
    // Retrogression is tested before closeness to the Sun, so a retrograde planet within 10
    // degrees still gets 60.
    if (g == graha::Sun || g == graha::Moon)
      s.chesta = 30;
    else if (p.isRetrograde)
      s.chesta = 60;
    else
      s.chesta = angularDistance(p.longitude, sun) <= 10 ? 15 : 30;

    s.naisargika = NAISARGIKA_BALA[g];

    for (int a = 0; a < 7; ++a) {
      if (a == g) continue;
      // Houses counted from the aspecting planet to this one. From house 11 to house 2 the
      // difference is -9, which wraps to 3.
      const double w = aspectWeight(a, ((p.house - d1.planets[a].house) % 12 + 12) % 12);
      if (w > 0) s.drik += (benefic(a) ? 1 : -1) * w * 60;
    }
    // The drik field keeps its sign, but a negative value counts as 0 in the total.
    s.total = s.sthana + s.dig + s.kala + s.chesta + s.naisargika + std::max(0.0, s.drik);
  }
  return out;
}

}  // namespace

// Falls in a straight line from 60 at the deep exaltation degree to 0 at the opposite point.
double uchchaBala(int g, double longitude) {
  return (180 - angularDistance(longitude, DEEP_EXALTATION_LONGITUDE[g])) / 180 * 60;
}

// u is 60 at the midpoint of the day and loses 5 per hour; at night it is 5 per hour of distance
// from the point 12 hours after that midpoint. Three hours from noon, the Sun gets 45 and the Moon
// 15. Both branches give the same value at sunset, so there is no jump.
double nathonnathaBala(int g, Instant birth, Instant sunrise, Instant sunset) {
  if (g == graha::Mercury) return 60;
  const double noon = (static_cast<double>(sunrise) + static_cast<double>(sunset)) / 2;
  double u;
  if (sunrise <= birth && birth < sunset)
    u = 60 - std::fabs(birth - noon) / kHourMs * 5;
  else
    u = std::fabs(birth - (noon + 12 * kHourMs)) / kHourMs * 5;
  u = std::clamp(u, 0.0, 60.0);
  return dayStrong(g) ? u : 60 - u;
}

// Uses the Moon's distance from the Sun whether waxing or waning. At 90 degrees both groups get
// 30; at 180 benefics get 60 and the others 0.
double pakshaBala(int g, double moonLongitude, double sunLongitude) {
  double e = normalizeDegrees(moonLongitude - sunLongitude);
  if (e > 180) e = 360 - e;
  const double p = e / 180 * 60;
  return benefic(g) ? p : 60 - p;
}

// Offset is zero-based, so 6 means the seventh house. Callers must wrap it to 0..11 first.
double aspectWeight(int g, int offset) {
  if (offset == 6) return 1;
  if (g == graha::Mars && (offset == 3 || offset == 7)) return 0.5;
  if (g == graha::Jupiter && (offset == 4 || offset == 8)) return 0.75;
  if (g == graha::Saturn && (offset == 2 || offset == 9)) return 0.25;
  return 0;
}

ShadbalaResult shadbalaOf(const ChartBase& base, const RashiChart& d1) {
  return strengths(base, d1, dayFrame(base.birthDate, base.location));
}

ShadbalaResult computeShadbala(Instant t, const GeoLocation& location, const ChartOptions& options) {
  const ChartBase base = computeChartBase(t, location, options);
  return shadbalaOf(base, assembleRashiChart(base, options.houseSystem));
}

// The shadbala passed in must come from the same chart, since each house takes over the total of
// its sign lord.
BhavaBalaResult bhavaBalaOf(const RashiChart& d1, const ShadbalaResult& shadbala) {
  BhavaBalaResult out;
  for (int h = 1; h <= 12; ++h) {
    BhavaStrength& b = out.houses[h - 1];
    const int lord = SIGN_LORDS[((d1.bhava.houses[h - 1].rashi.index % 12) + 12) % 12];
    b.bhavadhipati = shadbala[lord].total;
    b.dik = kBhavaDikBala[h - 1];
    double drik = 0;
    for (int g = 0; g < 7; ++g) {
      const int offset = ((h - d1.planets[g].house) % 12 + 12) % 12;
      if (offset == 0) continue;
      const double w = aspectWeight(g, offset);
      if (w > 0) drik += (benefic(g) ? 1 : -1) * w * 60;
    }
    // Unlike the graha version, the floored value is what gets stored.
    b.drik = std::max(0.0, drik);
    // Occupants count here rather than as aspects. A house full of non-benefics can make this part
    // negative, and the total takes it as it is.
    for (int g = 0; g < 7; ++g)
      if (d1.planets[g].house == h) b.sthana += (benefic(g) ? 1 : -1) * NAISARGIKA_BALA[g];
    b.total = b.bhavadhipati + b.dik + b.drik + b.sthana;
  }
  return out;
}

BhavaBalaResult computeBhavaBala(Instant t, const GeoLocation& location, const ChartOptions& options) {
  const ChartBase base = computeChartBase(t, location, options);
  const RashiChart d1 = assembleRashiChart(base, options.houseSystem);
  return bhavaBalaOf(d1, shadbalaOf(base, d1));
}

}  // namespace kirav::engine
