#pragma once
// Classical Shadbala: the six strengths of the seven visible grahas with every sub-strength of
// the classical method, in virupas (60 to a rupa), against each graha's required minimum.
// The engine's own Shadbala (shadbala.hpp) stays as it is; this is the "classical" choice.
//
// Sthana: uchcha (distance from the deep debilitation / 3); saptavargaja over D1, D2, D3,
// D7, D9, D12 and D30 (moolatrikona 45 in the rasi only, own 30, great friend 22.5, friend
// 15, neutral 7.5, enemy 3.75, great enemy 1.875, by the five-fold relationship with the
// rasi chart's temporal friendship); ojayugma (15 each in rasi and navamsa: odd signs for all
// but the Moon and Venus, even signs for those two); kendradi (60, 30, 15 by kendra,
// panapara, apoklima from the lagna's sign); drekkana (15 in the first decanate for the Sun,
// Mars and Jupiter, the second for Mercury and Saturn, the third for the Moon and Venus).
// Dig: (180 - distance from the powerless point) / 3, the powerless point opposite the
// strong one: the midheaven for the Sun and Mars, the ascendant for Mercury and Jupiter, the
// descendant for Saturn, the nadir for the Moon and Venus.
// Kala: nathonnatha (nathonnathaBala); paksha (pakshaBala; the Moon's doubled); tribhaga (60
// to the lord of the third of the day or night: Mercury, Sun, Saturn by day, Moon, Venus,
// Mars by night; Jupiter always); abda 15, masa 30, vara 45 and hora 60 to the lords of the
// 360-day year, the 30-day month (both counted from the Kali epoch, a Friday), the weekday
// (from sunrise) and the hour from sunrise; ayana ((24 + declination) / 48 x 60, the
// declination counted north for the Sun, Mars, Jupiter and Venus, south for the Moon and
// Saturn, either way for Mercury); yuddha (grahas from Mars to Saturn within a degree: the
// difference of their sthana + dig + kala over the difference of their disc diameters, to
// the one with more, from the other).
// Cheshta: for Mars to Saturn (seeghrochcha - (mean + true longitude) / 2) / 3, folded to
// 0..180 first, from the true geocentric longitude; the seeghrochcha is the mean Sun for
// Mars, Jupiter and Saturn, the planet's own mean heliocentric longitude for Mercury and
// Venus, whose mean longitude is the mean Sun's. The Sun's cheshta is its ayana bala, the
// Moon's its (single) paksha bala.
// Naisargika: NAISARGIKA_BALA.
// Drik: a quarter of the benefic less the malefic aspect values on the graha, by the
// classical curve of the angle aspected - aspecting (0 below 30 degrees, 60 at 180, 0 from
// 300), special aspects full (60) over their 30-degree band: Mars 90-120 and 210-240,
// Jupiter 120-150 and 240-270, Saturn 60-90 and 270-300. Benefics: Jupiter, Venus, Mercury
// and the waxing Moon.

#include <array>

#include "kirav/engine/chart.hpp"

namespace kirav::engine {

inline constexpr double VIRUPAS_PER_RUPA = 60;
// Required minimum totals in rupas, Sun..Saturn.
inline constexpr std::array<double, 7> CLASSICAL_REQUIRED_RUPAS = {6.5, 6, 5, 7, 6.5, 5.5, 5};
// Disc diameters in arcseconds for the planetary war, Sun..Saturn (0 for the luminaries).
inline constexpr std::array<double, 7> DISC_DIAMETER_ARCSEC = {0, 0, 9.4, 6.6, 190.4, 16.6, 158.0};

struct ClassicalSthanaBala {
  double uchcha = 0, saptavargaja = 0, ojayugma = 0, kendradi = 0, drekkana = 0, total = 0;
};
struct ClassicalKalaBala {
  double nathonnatha = 0, paksha = 0, tribhaga = 0, abda = 0, masa = 0, vara = 0, hora = 0, ayana = 0, yuddha = 0,
         total = 0;
};
struct ClassicalGrahaBala {
  ClassicalSthanaBala sthana;
  double dig = 0;
  ClassicalKalaBala kala;
  double cheshta = 0, naisargika = 0, drik = 0;
  double totalVirupas = 0, totalRupas = 0;
  double requiredRupas = 0;
  double ratio = 0;  // totalRupas / requiredRupas
};
using ClassicalShadbalaResult = std::array<ClassicalGrahaBala, 7>;  // Sun..Saturn

// Errors of the chart and NO_SUNRISE / NO_SUNSET where the day frame does not exist.
ClassicalShadbalaResult computeClassicalShadbala(Instant t, const GeoLocation& location,
                                                 const ChartOptions& options = {});
// From a chart base already built; the houses of `d1` are not read (kendradi counts signs).
ClassicalShadbalaResult classicalShadbalaOf(const ChartBase& base, const RashiChart& d1);

// The rules that need no sky, for the tests.
// Saptavargaja points of `graha` in `sign` of a varga; `moolatrikona` when it stands in its
// moolatrikona degrees of the rasi; `temporalFriend` by the rasi chart.
double saptavargajaPoints(int graha, int sign, bool moolatrikona, bool temporalFriend);
// The rasi chart's temporal friendship: the other graha in the 2nd, 3rd, 4th, 10th, 11th or
// 12th sign from this one.
bool temporalFriend(int fromSign, int toSign);
// Aspect value in virupas of `graha` on a point `angle` degrees on from it (0..360).
double drishtiValue(int graha, double angle);
// (seeghrochcha - (mean + true) / 2), folded to 0..180, / 3.
double cheshtaFromKendra(double seeghrochcha, double meanLongitude, double trueLongitude);
// Ayana bala of `graha` at declination `declinationDeg` (north positive).
double ayanaBala(int graha, double declinationDeg);
// Weekday (0 = Sunday) lord of the year, the month and the day containing Julian day number
// `jdn` (the civil day the birth's sunrise falls in).
int abdaLord(int64_t jdn);
int masaLord(int64_t jdn);
int varaLord(int64_t jdn);

}  // namespace kirav::engine
