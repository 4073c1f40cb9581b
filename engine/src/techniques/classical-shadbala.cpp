/*
 * Computes the classical six-fold strength of the seven planets Sun to Saturn, in virupas and
 * rupas. The entry points build the chart and the sunrise-to-sunrise day around the birth, then
 * hand both to compute. That works in three passes whose order matters: the separate strengths of
 * each planet, the planetary war that shifts points between close pairs, and the totals that
 * include the war's result. The scoring rules are small functions without shared state.
 */
#include "kirav/engine/classical-shadbala.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string_view>

#include "kirav/engine/chart-tables.hpp"
#include "kirav/engine/lagna.hpp"
#include "kirav/engine/rise-set.hpp"
#include "kirav/engine/shadbala.hpp"
#include "kirav/engine/time-scales.hpp"
#include "kirav/engine/vargas.hpp"

namespace kirav::engine {
namespace {

constexpr double kDeg = std::numbers::pi / 180;
constexpr int64_t kKaliEpochJdn = 588'466;  // 3102 BCE February 18 (Julian), a Friday
constexpr int64_t kUnixEpochJdn = 2'440'588;

// The shorter way round, 0 to 180: 350 and 10 are 340 apart by subtraction, so 20.
double angularDistance(double a, double b) {
  const double d = std::fabs(normalizeDegrees(a) - normalizeDegrees(b));
  return d > 180 ? 360 - d : d;
}
int mod12(int x) { return (x % 12 + 12) % 12; }

// Moolatrikona degrees of the rasi, Sun..Saturn: [from, to) within MOOLATRIKONA_SIGN.
constexpr double kMoolatrikonaFrom[7] = {0, 3, 0, 15, 0, 0, 0};
constexpr double kMoolatrikonaTo[7] = {20, 30, 12, 20, 10, 15, 20};
// The third of a sign (0, 1 or 2, ten degrees each) in which each planet scores, Sun..Saturn.
constexpr int kStrengthDrekkana[7] = {0, 2, 0, 1, 0, 2, 1};
// The hora lords run in the Chaldean order, slowest first.
constexpr int kChaldean[7] = {graha::Saturn, graha::Jupiter, graha::Mars, graha::Sun,
                              graha::Venus,  graha::Mercury, graha::Moon};

// Mean longitudes of the mean equinox of date, degrees, at TT centuries T from J2000 (Meeus,
// Astronomical Algorithms, table 31.A; the Sun's from chapter 25).
double meanSun(double T) { return normalizeDegrees(280.46646 + T * (36000.76983 + T * 0.0003032)); }
// Meant for Mercury to Saturn: any other number gets Saturn's formula, so compute handles the Sun
// and Moon before calling it.
double meanPlanet(int g, double T) {
  switch (g) {
    case graha::Mercury:
      return normalizeDegrees(252.250906 + T * (149474.0722491 + T * 0.00030350));
    case graha::Venus:
      return normalizeDegrees(181.979801 + T * (58519.2130302 + T * 0.00031014));
    case graha::Mars:
      return normalizeDegrees(355.433000 + T * (19141.6964471 + T * 0.00031052));
    case graha::Jupiter:
      return normalizeDegrees(34.351519 + T * (3036.3027748 + T * 0.00022330));
    default:
      return normalizeDegrees(50.077444 + T * (1223.5110686 + T * 0.00051908));  // Saturn
  }
}

// The Moon counts as benefic while waxing, less than 180 degrees ahead of the Sun; Mercury does so
// whatever its company.
bool beneficForDrik(int g, double moonSunElongation) {
  if (g == graha::Moon) return moonSunElongation < 180;
  return g == graha::Mercury || g == graha::Jupiter || g == graha::Venus;
}

int64_t jdnOfLocalDay(Instant t, double longitudeDeg) {
  // Local mean time: four minutes of clock per degree of longitude.
  const auto shift = static_cast<int64_t>(std::llround(longitudeDeg * 240'000));
  // At 75 degrees east the shift is 5 hours, so 23:00 UTC falls on the next local day. Flooring
  // keeps instants before 1970 on the right day.
  return floorDiv(t + shift, kDayMs) + kUnixEpochJdn;
}

// 0 is Sunday. The results are compared with planet numbers, so weekday n must be ruled by planet
// n.
int weekdayOf(int64_t jdn) { return static_cast<int>(floorMod(jdn + 1, 7)); }

struct Frame {
  Instant sunrise, sunset, nextSunrise;
};

// Each event is sought from the one before, not from the birth, so a birth at night gets the
// sunset that began that night.
Frame dayFrame(Instant t, const GeoLocation& location) {
  const Instant r = findPrecedingSunrise(t, location);
  const Instant s = getSunset(r, location);
  return {r, s, getSunrise(s, location)};
}

ClassicalShadbalaResult compute(const ChartBase& base, const RashiChart& d1, const Frame& day) {
  // kNavamsa below is the position of D9 in this list; the two must change together.
  static constexpr std::string_view kVargas[6] = {"D2", "D3", "D7", "D9", "D12", "D30"};
  std::array<DivisionalChart, 6> vargas;
  for (int v = 0; v < 6; ++v) vargas[v] = divisionalChartOf(base, kVargas[v]);
  constexpr int kNavamsa = 3;
  const Instant t = base.birthDate;
  const double T = julianCenturiesTT(t);
  const double ayanamsa = base.frame.ayanamsaDeg, obliquity = base.frame.obliquityDeg;
  const double sun = d1.planets[graha::Sun].longitude, moon = d1.planets[graha::Moon].longitude;
  const double elongation = normalizeDegrees(moon - sun);
  const int lagnaSign = d1.lagna.rashi.index;
  const double asc = base.frame.siderealAscendantDeg, mc = base.frame.siderealMidheavenDeg;
  // Powerless points: opposite the strong ones.
  const double powerless[7] = {mc + 180, mc, mc + 180, asc + 180, asc + 180, mc, asc};

  const bool isDay = day.sunrise <= t && t < day.sunset;
  // The date is that of the sunrise: a birth after midnight but before dawn keeps the previous
  // day's lords.
  const int64_t jdn = jdnOfLocalDay(day.sunrise, base.location.longitude);
  const int abda = abdaLord(jdn), masa = masaLord(jdn), vara = varaLord(jdn);
  // Equal clock hours from sunrise, not twelfths of the daylight.
  const auto hour = static_cast<int>(std::clamp<int64_t>((t - day.sunrise) / kHourMs, 0, 47));
  int chaldeanVara = 0;
  while (kChaldean[chaldeanVara] != vara) ++chaldeanVara;
  // Sunday starts at the Sun, place 3; 24 hours later (3 + 24) % 7 = 6 gives the Moon, Monday's
  // lord.
  const int hora = kChaldean[(chaldeanVara + hour) % 7];
  const double part = isDay ? static_cast<double>(t - day.sunrise) / static_cast<double>(day.sunset - day.sunrise)
                            : static_cast<double>(t - day.sunset) / static_cast<double>(day.nextSunrise - day.sunset);
  // The clamp keeps a part of exactly 1 in the last third.
  const int third = std::clamp(static_cast<int>(part * 3), 0, 2);
  const int tribhagaLord = isDay ? std::array{graha::Mercury, graha::Sun, graha::Saturn}[third]
                                 : std::array{graha::Moon, graha::Venus, graha::Mars}[third];

  ClassicalShadbalaResult out;
  for (int g = 0; g < 7; ++g) {
    const ChartPlanet& p = d1.planets[g];
    ClassicalGrahaBala& b = out[g];
    ClassicalSthanaBala& st = b.sthana;
    st.uchcha = uchchaBala(g, p.longitude);
    const bool inMoolatrikona = p.rashi.index == MOOLATRIKONA_SIGN[g] && p.degreeInRashi >= kMoolatrikonaFrom[g] &&
                                p.degreeInRashi < kMoolatrikonaTo[g];
    // Friendship is judged from the rasi positions even for the divisional charts. The false for a
    // planet's own sign has no effect, as saptavargajaPoints returns before using it.
    const auto friendOf = [&](int sign) {
      const int lord = SIGN_LORDS[mod12(sign)];
      return lord == g ? false : temporalFriend(p.rashi.index, d1.planets[lord].rashi.index);
    };
    st.saptavargaja = saptavargajaPoints(g, p.rashi.index, inMoolatrikona, friendOf(p.rashi.index));
    for (const DivisionalChart& v : vargas) {
      const int s = v.planets[g].rashi.index;
      st.saptavargaja += saptavargajaPoints(g, s, false, friendOf(s));
    }
    // The Moon and Venus gain in even signs, the others in odd ones, once for the rasi and once
    // for the navamsa: 0, 15 or 30.
    const bool evenLover = g == graha::Moon || g == graha::Venus;
    const auto oja = [&](int sign) { return (sign % 2 == 1) == evenLover ? 15.0 : 0.0; };  // index 0 is odd Mesha
    st.ojayugma = oja(p.rashi.index) + oja(vargas[kNavamsa].planets[g].rashi.index);
    const int fromLagna = mod12(p.rashi.index - lagnaSign) % 3;  // 0 kendra, 1 panapara, 2 apoklima
    st.kendradi = fromLagna == 0 ? 60 : fromLagna == 1 ? 30 : 15;
    st.drekkana = static_cast<int>(std::floor(p.degreeInRashi / 10)) == kStrengthDrekkana[g] ? 15 : 0;
    st.total = st.uchcha + st.saptavargaja + st.ojayugma + st.kendradi + st.drekkana;

    // 180 degrees from the powerless point gives the full 60.
    b.dig = angularDistance(p.longitude, powerless[g]) / 3;

    ClassicalKalaBala& k = b.kala;
    k.nathonnatha = nathonnathaBala(g, t, day.sunrise, day.sunset);
    k.paksha = pakshaBala(g, moon, sun) * (g == graha::Moon ? 2 : 1);
    k.tribhaga = g == graha::Jupiter || g == tribhagaLord ? 60 : 0;
    k.abda = g == abda ? 15 : 0;
    k.masa = g == masa ? 30 : 0;
    k.vara = g == vara ? 45 : 0;
    k.hora = g == hora ? 60 : 0;
    // Declination depends on the tropical longitude, so the ayanamsa is added back. The planet is
    // treated as lying on the ecliptic.
    const double tropical = normalizeDegrees(p.longitude + ayanamsa);
    const double declination = std::asin(std::sin(obliquity * kDeg) * std::sin(tropical * kDeg)) / kDeg;
    k.ayana = ayanaBala(g, declination);

    if (g == graha::Sun) {
      b.cheshta = k.ayana;
    } else if (g == graha::Moon) {
      // Without the doubling that the Moon's paksha gets above.
      b.cheshta = pakshaBala(g, moon, sun);
    } else {
      const bool inner = g == graha::Mercury || g == graha::Venus;
      const double planetMean = meanPlanet(g, T), solarMean = meanSun(T);
      // Mercury and Venus swap the roles: their own mean is the seeghrochcha and the mean Sun the
      // mean longitude. All three arguments are tropical.
      b.cheshta = cheshtaFromKendra(inner ? planetMean : solarMean, inner ? solarMean : planetMean, tropical);
    }
    b.naisargika = NAISARGIKA_BALA[g];

    double drik = 0;
    for (int a = 0; a < 7; ++a) {
      if (a == g) continue;
      // The angle runs from the aspecting planet to the aspected one; the order matters, as
      // aspects are not symmetric.
      const double v = drishtiValue(a, normalizeDegrees(p.longitude - d1.planets[a].longitude));
      drik += beneficForDrik(a, elongation) ? v : -v;
    }
    b.drik = drik / 4;
  }

  // The planetary war: among Mars..Saturn, each pair within a degree.
  for (int a = graha::Mars; a <= graha::Saturn; ++a)
    for (int c = a + 1; c <= graha::Saturn; ++c) {
      if (angularDistance(d1.planets[a].longitude, d1.planets[c].longitude) >= 1) continue;
      // Leaves out yuddha, so a planet in two wars enters both with the same strength and the
      // order of pairs is irrelevant.
      const auto before = [&](int g) {
        const ClassicalKalaBala& k = out[g].kala;
        return out[g].sthana.total + out[g].dig + k.nathonnatha + k.paksha + k.tribhaga + k.abda + k.masa + k.vara +
               k.hora + k.ayana;
      };
      const double diameters = std::fabs(DISC_DIAMETER_ARCSEC[a] - DISC_DIAMETER_ARCSEC[c]);
      // Strengths 300 and 270 with discs 5 apart give 30 / 5 = 6, added to the stronger and taken
      // from the weaker. The divisor requires that no two discs be equal.
      const double share = std::fabs(before(a) - before(c)) / diameters;
      const int winner = before(a) >= before(c) ? a : c, loser = winner == a ? c : a;
      out[winner].kala.yuddha += share;
      out[loser].kala.yuddha -= share;
    }

  // Runs after all wars, since yuddha is part of the kala total.
  for (int g = 0; g < 7; ++g) {
    ClassicalGrahaBala& b = out[g];
    ClassicalKalaBala& k = b.kala;
    k.total = k.nathonnatha + k.paksha + k.tribhaga + k.abda + k.masa + k.vara + k.hora + k.ayana + k.yuddha;
    b.totalVirupas = b.sthana.total + b.dig + k.total + b.cheshta + b.naisargika + b.drik;
    b.totalRupas = b.totalVirupas / VIRUPAS_PER_RUPA;
    b.requiredRupas = CLASSICAL_REQUIRED_RUPAS[g];
    b.ratio = b.totalRupas / b.requiredRupas;
  }
  return out;
}

}  // namespace

// Mutual: house 2 one way is 12 the other, 3 is 11 and 4 is 10. Planets in the same sign are
// temporal enemies.
bool temporalFriend(int fromSign, int toSign) {
  const int o = mod12(toSign - fromSign) + 1;  // the house of `toSign` counted from `fromSign`
  return o == 2 || o == 3 || o == 4 || o == 10 || o == 11 || o == 12;
}

double saptavargajaPoints(int g, int sign, bool moolatrikona, bool temporal) {
  // Tested before the lord, because a moolatrikona sign may also be the planet's own and would
  // then yield 30.
  if (moolatrikona) return 45;
  const int lord = SIGN_LORDS[mod12(sign)];
  if (lord == g) return 30;
  // Five-fold: natural (1, 0, -1) plus temporal (+1 friend, -1 enemy).
  const int five = NATURAL_RELATIONSHIP[g][lord] + (temporal ? 1 : -1);
  static constexpr double kPoints[5] = {1.875, 3.75, 7.5, 15, 22.5};  // great enemy .. great friend
  // The sum runs from -2 to 2: a natural enemy who is a temporal friend gives 0, index 2, so 7.5.
  return kPoints[five + 2];
}

double drishtiValue(int g, double angle) {
  const double d = normalizeDegrees(angle);
  const auto within = [&](double from, double to) { return d >= from && d < to; };
  // The special full aspects must come before the general curve, which would give Mars at 100
  // degrees just 40.
  if ((g == graha::Mars && (within(90, 120) || within(210, 240))) ||
      (g == graha::Jupiter && (within(120, 150) || within(240, 270))) ||
      (g == graha::Saturn && (within(60, 90) || within(270, 300))))
    return 60;
  // The pieces join without jumps: 0 at 30, 15 at 60, 45 at 90, 30 at 120, 0 at 150, 60 at 180 and
  // 0 at 300.
  if (d < 30 || d >= 300) return 0;
  if (d < 60) return (d - 30) / 2;
  if (d < 90) return d - 60 + 15;
  if (d < 120) return (120 - d) / 2 + 30;
  if (d < 150) return 150 - d;
  if (d < 180) return (d - 150) * 2;
  return (300 - d) / 2;
}

double cheshtaFromKendra(double seeghrochcha, double meanLongitude, double trueLongitude) {
  // The mid-point of mean and true taken along the shorter arc between them.
  double half = normalizeDegrees(trueLongitude - meanLongitude);
  // Mean 350 and true 10 differ by 20, so the middle is 0; a plain average would give 180.
  if (half > 180) half -= 360;
  const double middle = normalizeDegrees(meanLongitude + half / 2);
  return angularDistance(seeghrochcha, middle) / 3;
}

double ayanaBala(int g, double declinationDeg) {
  double k = declinationDeg;
  if (g == graha::Moon || g == graha::Saturn) k = -declinationDeg;
  if (g == graha::Mercury) k = std::fabs(declinationDeg);
  // Declination 0 gives 30, and 24 degrees to the favoured side 60. The clamp holds anything
  // beyond 24 within the scale.
  return std::clamp((24 + k) / 48 * 60, 0.0, 60.0);
}

// The weekday of the first day of the running 360-day year. As 360 % 7 = 3, the lord moves three
// weekdays on each year, and in masaLord two each month.
int abdaLord(int64_t jdn) { return weekdayOf(kKaliEpochJdn + 360 * floorDiv(jdn - kKaliEpochJdn, 360)); }
int masaLord(int64_t jdn) { return weekdayOf(kKaliEpochJdn + 30 * floorDiv(jdn - kKaliEpochJdn, 30)); }
int varaLord(int64_t jdn) { return weekdayOf(jdn); }

// For callers that already hold a chart; d1 must be built from the same base.
ClassicalShadbalaResult classicalShadbalaOf(const ChartBase& base, const RashiChart& d1) {
  return compute(base, d1, dayFrame(base.birthDate, base.location));
}

ClassicalShadbalaResult computeClassicalShadbala(Instant t, const GeoLocation& location, const ChartOptions& options) {
  const ChartBase base = computeChartBase(t, location, options);
  return classicalShadbalaOf(base, assembleRashiChart(base, options.houseSystem));
}

}  // namespace kirav::engine
