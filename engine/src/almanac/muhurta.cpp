/*
 * Computes the auspicious and inauspicious time windows of a day, as instants in milliseconds. One
 * group cuts the daytime or the night into equal parts with equalDivision and picks parts by
 * weekday from constant tables. The other follows the Moon: it finds when an index such as
 * nakshatra, karana or rashi changes, using settleChange or secantRefine, and places windows
 * relative to those changes. Longitudes, names and weekdays come in through callbacks, and nothing
 * is kept between calls.
 */
#include "kirav/engine/muhurta.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include "kirav/engine/errors.hpp"
#include "kirav/engine/validation.hpp"
#include "kirav/runtime/number-text.hpp"

namespace kirav::engine {
namespace {

// The Moon takes roughly a day to cross a nakshatra, so 30 hours normally reaches past either
// edge. If it does not, the edge is reported as not found.
constexpr int64_t kNakshatraBoundMs = 108'000'000;  // 30 h either side
constexpr int64_t kBracketMs = 120'000;             // 2 minutes
constexpr int64_t kWeekMs = 604'800'000;
// A karana lasts about half a day, so 18 hours from any instant inside one normally lies beyond
// its edge.
constexpr int64_t kBhadraReachMs = 64'800'000;  // 18 h

// NaN, infinities, fractions and values outside 0 to 6 all throw. The cast comes after the test,
// so the result can index the seven-entry tables directly.
int checkVara(double vara) {
  if (!(std::isfinite(vara) && std::trunc(vara) == vara && vara >= 0 && vara <= 6))
    throw PanchangError(PanchangErrorCode::InvalidInput,
                        "varaIndex must be integer in [0, 6], got " + runtime::numberToString(vara));
  return static_cast<int>(vara);
}

void checkInstants(std::initializer_list<Instant> ts) {
  for (Instant t : ts) validateDate(t, DateMode::Any);
}

Window span(Instant start, Instant end) { return Window{start, end, std::nullopt, std::nullopt}; }

// Bisection to a 2-minute bracket [lo, hi] with stillOld(lo) and !stillOld(hi) (at most 30
// halvings), then the secant refinement towards `target`; the bracket's far end without one.
Instant settleChange(Instant lo, Instant hi, double target, const LongitudeAt& angle,
                     const std::function<bool(Instant)>& stillOld) {
  // A 30-hour search needs ten halvings: 108,000,000 ms becomes about 105,469 ms, which is below
  // the bracket limit.
  for (int i = 0; i < 30 && hi - lo > kBracketMs; ++i) {
    const Instant mid = lo + (hi - lo) / 2;
    if (stillOld(mid))
      lo = mid;
    else
      hi = mid;
  }
  return secantRefine(lo, hi, target, angle, stillOld).value_or(hi);
}

// The second angle is 0 because a nakshatra is read from the Moon's longitude alone.
int nakshatraOf(const LongitudeAt& moon, Instant t) { return limbIndex(Limb::Nakshatra, moon(t), 0); }

// Start of the nakshatra holding at t, searched back 30 h; nullopt when it already held then.
std::optional<Instant> nakshatraStart(Instant t, const LongitudeAt& moon) {
  const int k = nakshatraOf(moon, t);
  const Instant lo = t - kNakshatraBoundMs;
  if (nakshatraOf(moon, lo) == k) return std::nullopt;
  // Searching backwards, the old state is any nakshatra other than k, and the target is the
  // longitude where k begins, for example 240 degrees for k = 18.
  return settleChange(lo, t, k * NAKSHATRA_SPAN, moon, [&](Instant x) { return nakshatraOf(moon, x) != k; });
}

std::optional<Instant> nakshatraEnd(Instant t, const LongitudeAt& moon) {
  const int k = nakshatraOf(moon, t);
  const Instant hi = t + kNakshatraBoundMs;
  if (nakshatraOf(moon, hi) == k) return std::nullopt;
  // For the last nakshatra, k = 26, the target would be 360 degrees; fmod turns it into 0, where
  // longitudes start again.
  return settleChange(t, hi, std::fmod((k + 1) * NAKSHATRA_SPAN, 360.0), moon,
                      [&](Instant x) { return nakshatraOf(moon, x) == k; });
}

// Start of the window in sixtieths of the nakshatra's actual length, indexed by nakshatra. Entry
// 18 is not read from here, since ghatiWindows supplies both of its starts.
constexpr std::array<int, 27> kVarjyamGhati = {50, 24, 30, 40, 14, 21, 30, 20, 32, 30, 20, 18, 21, 20,
                                               14, 14, 10, 14, 56, 24, 20, 10, 10, 18, 16, 24, 30};
constexpr std::array<int, 27> kAmritGhati = {42, 48, 54, 52, 38, 35, 54, 44, 56, 54, 44, 42, 45, 44,
                                             38, 38, 34, 38, 44, 48, 44, 34, 34, 42, 40, 48, 54};

std::vector<Window> ghatiWindows(int nakshatra, Instant start, Instant end, bool varjyam) {
  std::vector<int> ghatis;
  if (varjyam && nakshatra == 18)
    ghatis = {20, 56};  // Mula has two, in time order
  else
    ghatis = {varjyam ? kVarjyamGhati[static_cast<std::size_t>(nakshatra)]
                      : kAmritGhati[static_cast<std::size_t>(nakshatra)]};
  // A ghati here is a sixtieth of this nakshatra and not a fixed 24 minutes. For one lasting
  // exactly 24 hours at index 0, varjyam starts 50 × 24 minutes = 20 hours in and lasts 4 ghatis,
  // or 96 minutes. At 25 hours each ghati would be 25 minutes.
  const double ghati = static_cast<double>(end - start) / 60.0;
  std::vector<Window> out;
  for (int g : ghatis) {
    const Instant s = start + std::llround(g * ghati);
    out.push_back(span(s, s + std::llround(4 * ghati)));
  }
  return out;
}

// Walks at most three successive nakshatras from `from` and collects the windows of each. Only the
// first start needs a search backwards; later ones reuse the end just found. If the first start is
// out of reach its windows are skipped, but a missing end stops the walk.
std::vector<Window> sweepWindows(Instant from, Instant to, const LongitudeAt& moon, bool varjyam) {
  checkInstants({from, to});
  std::vector<Window> out;
  Instant cursor = from;
  std::optional<Instant> previousEnd;
  for (int n = 0; n < 3; ++n) {
    const int k = nakshatraOf(moon, cursor);
    const std::optional<Instant> start = previousEnd ? previousEnd : nakshatraStart(cursor, moon);
    const std::optional<Instant> end = nakshatraEnd(cursor, moon);
    if (start && end)
      for (const Window& w : ghatiWindows(k, *start, *end, varjyam))
        if (w.start >= from && w.start < to) out.push_back(w);
    if (!end) break;
    previousEnd = end;
    // The end is a numerical estimate, so the next reading is taken a minute later, clear of the
    // boundary.
    cursor = *end + kMinuteMs;
    if (cursor >= to) break;
  }
  std::sort(out.begin(), out.end(), [](const Window& a, const Window& b) { return a.start < b.start; });
  return out;
}

PeriodEntry period(const Window& w, int index, std::string name, std::string quality,
                   const QualityNameOf& qualityNameOf) {
  PeriodEntry e;
  e.start = w.start;
  e.end = w.end;
  e.index = index;
  e.name = std::move(name);
  // Has to run before the next line moves `quality` away.
  e.qualityName = qualityNameOf(quality);
  e.quality = std::move(quality);
  return e;
}

// First index of the day sequence for each weekday. It advances by 3 modulo 7 per day, because 24
// horas leave a remainder of 3 when divided by 7.
constexpr std::array<int, 7> kDayLordStart = {0, 3, 6, 2, 5, 1, 4};

}  // namespace

// Returns part i, counted from 0, of n equal parts. Both edges are computed from `start`, so
// rounding does not build up and neighbours share an edge: length 100 in 8 parts gives 0 to 13,
// then 13 to 25. The last part ends at start + length exactly.
Window equalDivision(Instant start, Instant length, int n, int i) {
  const double part = static_cast<double>(length) / n;
  const Instant s = start + std::llround(i * part);
  const Instant e = i + 1 >= n ? start + length : start + std::llround((i + 1) * part);
  return span(s, e);
}

Window computeRahuKalam(Instant sunrise, Instant sunset, double vara) {
  // Zero-based eighth of the daytime for each weekday, Sunday first. With sunrise at 6:00 and
  // sunset at 18:00 each part is 90 minutes, so Sunday's 7 is 16:30 to 18:00 and Monday's 1 is
  // 7:30 to 9:00.
  static constexpr std::array<int, 7> k = {7, 1, 6, 4, 5, 3, 2};
  checkInstants({sunrise, sunset});
  return equalDivision(sunrise, sunset - sunrise, 8, k[static_cast<std::size_t>(checkVara(vara))]);
}

Window computeGulikaKalam(Instant sunrise, Instant sunset, double vara) {
  // Equals 6 minus the weekday, so the last eighth is never used. On a day from 6:00 to 18:00,
  // Sunday gives 15:00 to 16:30.
  static constexpr std::array<int, 7> k = {6, 5, 4, 3, 2, 1, 0};
  checkInstants({sunrise, sunset});
  return equalDivision(sunrise, sunset - sunrise, 8, k[static_cast<std::size_t>(checkVara(vara))]);
}

Window computeYamaganda(Instant sunrise, Instant sunset, double vara) {
  // Counts down from 4 and wraps from 0 to 6, again leaving out the last eighth. Sunday on a day
  // from 6:00 to 18:00 gives 12:00 to 13:30.
  static constexpr std::array<int, 7> k = {4, 3, 2, 1, 0, 6, 5};
  checkInstants({sunrise, sunset});
  return equalDivision(sunrise, sunset - sunrise, 8, k[static_cast<std::size_t>(checkVara(vara))]);
}

std::optional<Window> computeAbhijitMuhurta(Instant sunrise, Instant sunset, double vara) {
  checkInstants({sunrise, sunset});
  // Wednesday has no such window, so an empty result is a normal answer and not an error.
  if (checkVara(vara) == 3) return std::nullopt;
  // Part 7 is the middle one of fifteen and therefore centred on midday: 11:36 to 12:24 for a day
  // from 6:00 to 18:00.
  return equalDivision(sunrise, sunset - sunrise, 15, 7);
}

Window computeBrahmaMuhurta(Instant sunrise, Instant sunset) {
  checkInstants({sunrise, sunset});
  // The next sunrise is not available here, so the night is taken as 24 hours minus the daytime.
  // The window is the last but one fifteenth before sunrise: with a 12-hour day, 96 to 48 minutes
  // before it.
  const double n = static_cast<double>(kDayMs - (sunset - sunrise)) / 15.0;
  return span(sunrise - std::llround(2 * n), sunrise - std::llround(n));
}

Window brahmaMuhurtaWithNight(Instant sunrise, Instant sunset, Instant nextSunrise) {
  checkInstants({sunrise, sunset, nextSunrise});
  // Uses the measured night that follows to size a window placed before this sunrise. A 13-hour
  // night gives fifteenths of 52 minutes, so the window runs from 104 to 52 minutes before
  // sunrise.
  const double n = static_cast<double>(nextSunrise - sunset) / 15.0;
  return span(sunrise - std::llround(2 * n), sunrise - std::llround(n));
}

Window computeVijayaMuhurta(Instant sunrise, Instant sunset) {
  checkInstants({sunrise, sunset});
  // The eleventh of fifteen parts, 14:00 to 14:48 on a day from 6:00 to 18:00.
  return equalDivision(sunrise, sunset - sunrise, 15, 10);
}

Window computeGodhuliMuhurta(Instant sunset) {
  checkInstants({sunset});
  // A fixed 48 minutes centred on sunset, which does not scale with the length of day or night.
  return span(sunset - 24 * kMinuteMs, sunset + 24 * kMinuteMs);
}

Window computeNishitaMuhurta(Instant sunset, Instant nextSunrise) {
  checkInstants({sunset, nextSunrise});
  // The middle fifteenth of the night, 23:36 to 0:24 when the night runs from 18:00 to 6:00.
  return equalDivision(sunset, nextSunrise - sunset, 15, 7);
}

Window computeMadhyahna(Instant sunrise, Instant sunset) {
  checkInstants({sunrise, sunset});
  // The width is fixed at 48 minutes, so this matches the Abhijit window only when the daytime is
  // exactly 12 hours; on other days both share a centre but differ in length.
  const Instant mid = sunrise + (sunset - sunrise) / 2;
  return span(mid - 24 * kMinuteMs, mid + 24 * kMinuteMs);
}

Window computePratahSandhya(Instant sunrise, Instant sunset, Instant nextSunrise) {
  checkInstants({sunrise, sunset, nextSunrise});
  // A tenth of the night ending at sunrise, 72 minutes for a 12-hour night. The length comes from
  // the night after this day, not the one before it.
  return span(sunrise - std::llround(static_cast<double>(nextSunrise - sunset) / 10.0), sunrise);
}

Window computeSayahnaSandhya(Instant sunset, Instant nextSunrise) {
  checkInstants({sunset, nextSunrise});
  return span(sunset, sunset + std::llround(static_cast<double>(nextSunrise - sunset) / 10.0));
}

std::vector<DurMuhurtaWindow> durMuhurtaWindows(Instant sunrise, Instant sunset, Instant nextSunrise, double vara) {
  struct Slot {
    // Chooses which span is cut into fifteen parts, the night or the daytime; the ordinal then
    // counts from 0 within that span.
    bool night;
    int ordinal;
  };
  // One row per weekday, Sunday first, with one or two slots each. Tuesday mixes a day slot and a
  // night slot, so callers need `segment` to tell them apart. Saturday takes the first two day
  // parts, 6:00 to 7:36 on a day from 6:00 to 18:00.
  static const std::array<std::vector<Slot>, 7> kSlots = {
      std::vector<Slot>{{false, 13}}, {{false, 8}, {false, 11}}, {{false, 3}, {true, 6}}, {{false, 7}},
      {{false, 5}, {false, 11}},      {{false, 3}, {false, 8}},  {{false, 0}, {false, 1}}};
  checkInstants({sunrise, sunset, nextSunrise});
  std::vector<DurMuhurtaWindow> out;
  for (const Slot& s : kSlots[static_cast<std::size_t>(checkVara(vara))]) {
    const Window w = s.night ? equalDivision(sunset, nextSunrise - sunset, 15, s.ordinal)
                             : equalDivision(sunrise, sunset - sunrise, 15, s.ordinal);
    DurMuhurtaWindow d;
    d.start = w.start;
    d.end = w.end;
    d.segment = s.night ? "night" : "day";
    out.push_back(std::move(d));
  }
  return out;
}

DayNight<PeriodEntry> choghadiyaPeriods(Instant sunrise, Instant sunset, Instant nextSunrise, double vara,
                                        const IndexNameOf& nameOf, const QualityNameOf& qualityNameOf) {
  // Indexed by the period's own number, not by its place in the day.
  static constexpr std::array<const char*, 7> kQuality = {"inauspicious", "neutral",    "auspicious",  "auspicious",
                                                          "inauspicious", "auspicious", "inauspicious"};
  // The order of the night periods, each 5 further than the last modulo 7. The table `t` below
  // gives the place in this order where each weekday's night begins.
  static constexpr std::array<int, 7> c = {0, 5, 3, 1, 6, 4, 2};
  static constexpr std::array<int, 7> t = {1, 3, 5, 0, 2, 4, 6};
  checkInstants({sunrise, sunset, nextSunrise});
  const auto v = static_cast<std::size_t>(checkVara(vara));
  DayNight<PeriodEntry> out;
  for (int i = 0; i < 8; ++i) {
    // Eight periods share seven numbers, so the eighth repeats the first. Monday runs 3, 4, 5, 6,
    // 0, 1, 2, 3.
    const int d = (kDayLordStart[v] + i) % 7;
    out.day.push_back(period(equalDivision(sunrise, sunset - sunrise, 8, i), d, nameOf(d),
                             kQuality[static_cast<std::size_t>(d)], qualityNameOf));
    // Sunday night starts at place 1 of the order and gives 5, 3, 1, 6, 4, 2, 0, 5.
    const int n = c[static_cast<std::size_t>((t[v] + i) % 7)];
    out.night.push_back(period(equalDivision(sunset, nextSunrise - sunset, 8, i), n, nameOf(n),
                               kQuality[static_cast<std::size_t>(n)], qualityNameOf));
  }
  return out;
}

DayNight<HoraEntry> horaPeriods(Instant sunrise, Instant sunset, Instant nextSunrise, double vara,
                                const IndexNameOf& planetOf) {
  checkInstants({sunrise, sunset, nextSunrise});
  const int s = kDayLordStart[static_cast<std::size_t>(checkVara(vara))];
  DayNight<HoraEntry> out;
  const auto entry = [&](const Window& w, int planet) {
    HoraEntry h;
    h.start = w.start;
    h.end = w.end;
    h.planetIndex = planet;
    h.planet = planetOf(planet);
    return h;
  };
  for (int i = 0; i < 12; ++i) {
    out.day.push_back(entry(equalDivision(sunrise, sunset - sunrise, 12, i), (s + i) % 7));
    // The night carries on where the twelve day horas stopped. From Sunday's 0 the day ends on 4
    // and the night begins on 5; after all 24 the next number is 3, which is Monday's start in
    // kDayLordStart.
    out.night.push_back(entry(equalDivision(sunset, nextSunrise - sunset, 12, i), ((s + 12) % 7 + i) % 7));
  }
  return out;
}

// Indices into gowriNames: 0 Udyog, 1 Amrit, 2 Roga, 3 Laabh, 4 Shubh, 5 Kaal, 6 Dhan, 7 Chal.
const int GOWRI_DAY[7][8] = {{0, 1, 2, 3, 6, 4, 7, 5}, {1, 5, 2, 3, 6, 4, 7, 0}, {2, 3, 6, 4, 7, 0, 5, 1},
                             {3, 6, 4, 7, 5, 0, 1, 2}, {6, 4, 7, 0, 1, 5, 2, 3}, {4, 7, 0, 5, 1, 2, 3, 6},
                             {7, 0, 5, 1, 2, 3, 6, 4}};
// Saturday night is Friday night moved on by one period, so that Roga closes it and every
// name occurs once, as in every other row.
const int GOWRI_NIGHT[7][8] = {{6, 4, 7, 5, 0, 1, 2, 3}, {4, 7, 0, 1, 5, 2, 3, 6}, {7, 0, 5, 1, 2, 3, 6, 4},
                               {0, 1, 2, 3, 6, 4, 7, 5}, {1, 5, 2, 3, 6, 4, 7, 0}, {2, 3, 6, 4, 7, 0, 5, 1},
                               {3, 6, 4, 7, 0, 5, 1, 2}};

// Every row lists all eight names once, so unlike in choghadiyaPeriods no name repeats within a
// day or a night. The tables are read by weekday and then by eighth: Sunday's daytime opens with
// 0, Udyog, and its night with 6, Dhan.
DayNight<PeriodEntry> computeGowriPanchangam(Instant sunrise, Instant sunset, Instant nextSunrise, double vara,
                                             const IndexNameOf& nameOf, const QualityNameOf& qualityNameOf) {
  static constexpr std::array<const char*, 8> kQuality = {"auspicious", "auspicious",   "inauspicious", "auspicious",
                                                          "auspicious", "inauspicious", "auspicious",   "inauspicious"};
  checkInstants({sunrise, sunset, nextSunrise});
  const auto v = static_cast<std::size_t>(checkVara(vara));
  DayNight<PeriodEntry> out;
  for (int i = 0; i < 8; ++i) {
    const int d = GOWRI_DAY[v][i], n = GOWRI_NIGHT[v][i];
    out.day.push_back(period(equalDivision(sunrise, sunset - sunrise, 8, i), d, nameOf(d),
                             kQuality[static_cast<std::size_t>(d)], qualityNameOf));
    out.night.push_back(period(equalDivision(sunset, nextSunrise - sunset, 8, i), n, nameOf(n),
                               kQuality[static_cast<std::size_t>(n)], qualityNameOf));
  }
  return out;
}

DayNight<PeriodEntry> computeDoGhati(Instant sunrise, Instant sunset, Instant nextSunrise, const IndexNameOf& nameOf,
                                     const QualityNameOf& qualityNameOf) {
  // 1 = auspicious, by index 0..29.
  static constexpr std::array<bool, 30> kGood = {false, false, true, false, true,  true,  true,  true, true, true,
                                                 false, false, true, true,  false, false, false, true, true, true,
                                                 false, false, true, true,  true,  true,  true,  true, true, true};
  checkInstants({sunrise, sunset, nextSunrise});
  DayNight<PeriodEntry> out;
  for (int i = 0; i < 15; ++i) {
    // The first fifteen indices belong to the day and the next fifteen to the night. No weekday
    // enters the calculation, so the order of names and qualities is the same on every day.
    const int n = 15 + i;
    out.day.push_back(period(equalDivision(sunrise, sunset - sunrise, 15, i), i, nameOf(i),
                             kGood[static_cast<std::size_t>(i)] ? "auspicious" : "inauspicious", qualityNameOf));
    out.night.push_back(period(equalDivision(sunset, nextSunrise - sunset, 15, i), n, nameOf(n),
                               kGood[static_cast<std::size_t>(n)] ? "auspicious" : "inauspicious", qualityNameOf));
  }
  return out;
}

std::optional<Window> computeVarjyam(double currentNakshatraIndex, Instant from, Instant to, const LongitudeAt& moon) {
  const int index = checkNakshatraIndex(currentNakshatraIndex, "currentNakshatraIndex");
  checkInstants({from, to});
  // The caller's index must agree with the Moon at `from`; otherwise the result is empty, since
  // the ghati table would be read for the wrong nakshatra.
  if (nakshatraOf(moon, from) != index) return std::nullopt;
  const auto start = nakshatraStart(from, moon);
  const auto end = nakshatraEnd(from, moon);
  if (!start || !end) return std::nullopt;
  for (const Window& w : ghatiWindows(index, *start, *end, true))
    if (w.start < to && w.end > from) return w;
  return std::nullopt;
}

std::vector<Window> computeVarjyamWindows(Instant from, Instant to, const LongitudeAt& moon) {
  return sweepWindows(from, to, moon, true);
}

std::vector<Window> computeAmritKalaWindows(Instant from, Instant to, const LongitudeAt& moon) {
  return sweepWindows(from, to, moon, false);
}

// Expects a longitude from 0 up to but not including 360. The state therefore begins at 300 and
// ends when the longitude wraps to 0, with no upper test needed.
bool computePanchaka(double moonLongitude) { return moonLongitude >= 300.0; }

std::string classifyPanchaka(double onsetVaraIndex) {
  // Indexed by the weekday on which the panchaka began; Wednesday and Thursday share "samanya",
  // the one type that isPanchakaDosha lets through.
  static constexpr std::array<const char*, 7> kTypes = {"roga",    "raja",  "agni",  "samanya",
                                                        "samanya", "chora", "mrityu"};
  return kTypes[static_cast<std::size_t>(checkVaraIndex(onsetVaraIndex, "onsetVaraIndex"))];
}

// Any text other than "samanya" counts as a dosha, including one that classifyPanchaka does not
// produce.
bool isPanchakaDosha(std::string_view type) { return type != "samanya"; }

std::optional<Instant> findPanchakaOnset(Instant t, const LongitudeAt& moon) {
  checkInstants({t});
  if (!computePanchaka(moon(t))) return std::nullopt;
  // The Moon crosses the last 60 degrees in about five days, so a week before an active instant
  // lies ahead of the current onset and well after the previous panchaka. If that instant is
  // active too, no onset is reported.
  const Instant lo = t - kWeekMs;
  if (computePanchaka(moon(lo))) return std::nullopt;
  return secantRefine(lo, t, 300.0, moon, [&](Instant x) { return !computePanchaka(moon(x)); });
}

std::vector<Window> computePanchakaRahita(Instant from, Instant to, const LongitudeAt& moon) {
  checkInstants({from, to});
  const bool atFrom = computePanchaka(moon(from));
  const bool atTo = computePanchaka(moon(to));
  // Only the two ends are tested, so the range has to be shorter than a panchaka, or one lying
  // wholly inside it would go unnoticed. Equal ends give no window when both are active and the
  // full range when neither is.
  if (atFrom == atTo) return atFrom ? std::vector<Window>{} : std::vector<Window>{span(from, to)};
  const Instant change =
      settleChange(from, to, atFrom ? 0.0 : 300.0, moon, [&](Instant x) { return computePanchaka(moon(x)) == atFrom; });
  // When the range starts in panchaka, the free part follows the change at 0 degrees; otherwise it
  // is the part before the change at 300.
  return {atFrom ? span(change, to) : span(from, change)};
}

PanchakaInfo panchakaInfo(Instant t, double moonLongitude, const LongitudeAt& moon,
                          const std::function<int(Instant)>& varaOf, const LocaleTable& names) {
  PanchakaInfo info;
  if (!computePanchaka(moonLongitude)) return info;
  const auto onset = findPanchakaOnset(t, moon);
  // Without an onset the type cannot be decided, so the untouched default is returned even though
  // the Moon is past 300 degrees.
  if (!onset) return info;
  info.active = true;
  // The weekday is that of the onset and not of t, so a panchaka begun on a Sunday stays "roga"
  // for all its days.
  info.onsetVara = varaOf(*onset);
  info.type = classifyPanchaka(info.onsetVara);
  // A type missing from the locale table falls back to its internal key, so the name is not left
  // blank.
  auto it = names.panchakaTypeNames.find(info.type);
  info.name = it == names.panchakaTypeNames.end() ? info.type : it->second;
  info.isDosha = isPanchakaDosha(info.type);
  return info;
}

namespace {

// The repeating karanas fill slots 1 to 56 in rounds of seven, and Vishti is the seventh of each:
// slots 7, 14 and so on to 56. Slot 0 and slots 57 to 59 lie outside the rounds.
bool isVishti(int slot) { return slot >= 1 && slot <= 56 && (slot - 1) % 7 == 6; }

const char* vasaOf(int rashi) {
  static constexpr std::array<const char*, 12> kVasa = {"heaven", "heaven", "heaven", "earth",  "earth", "paatal",
                                                        "paatal", "heaven", "paatal", "paatal", "earth", "earth"};
  return kVasa[static_cast<std::size_t>(rashi)];
}

}  // namespace

// Finds the Vishti karana touching the day from one sunrise to the next, then splits it by the
// Moon's rashi. The window is not cut to the day, so it may start before sunrise or end after the
// next one. An empty result means that no Vishti was found.
std::optional<Bhadra> bhadraWindow(Instant sunrise, Instant nextSunrise, const SkyFunctions& sky,
                                   const LocaleTable& names) {
  const auto karanaOf = [&](Instant t) { return limbIndex(Limb::Karana, sky.moon(t), sky.sun(t)); };
  const int atSunrise = karanaOf(sunrise);
  const bool active = isVishti(atSunrise);
  if (!active) {
    const int last = karanaOf(nextSunrise);
    bool any = false;
    // Walks the slots between the two sunrises to settle most days without sampling. From slot 8
    // to slot 10 it sees 9 and 10 and finds none; from 5 to 7 it finds 7. The Vishti test precedes
    // the stop test, so one holding at the next sunrise counts. The limit of 62 steps exceeds a
    // full circle of 60.
    for (int step = 1, slot = (atSunrise + 1) % 60; step <= 62; ++step, slot = (slot + 1) % 60) {
      if (isVishti(slot)) {
        any = true;
        break;
      }
      if (slot == last) break;
    }
    if (!any) return std::nullopt;
  }
  std::optional<Instant> sample;
  if (active) {
    sample = sunrise;
  } else {
    // Samples roughly every hour, and the 24th falls on the next sunrise itself. A karana lasts
    // far longer than one step, so one that begins during the day is met.
    const double step = static_cast<double>(nextSunrise - sunrise) / 24.0;
    for (int k = 1; k <= 24 && !sample; ++k) {
      const Instant t = sunrise + std::llround(k * step);
      if (isVishti(karanaOf(t))) sample = t;
    }
  }
  if (!sample) return std::nullopt;
  const int slot = karanaOf(*sample);
  const AngleSpec karana = angleSpec(Limb::Karana, sky);
  const auto holds = [&](Instant t) { return karanaOf(t) == slot; };

  // If the same karana still holds 18 hours away, that limit serves as the edge, whereas
  // nakshatraStart would report nothing. The target angle for the start is the slot times its
  // span, so slot 7 begins at 42 degrees and ends at 48.
  const Instant earliest = *sample - kBhadraReachMs;
  const Instant start = holds(earliest) ? earliest
                                        : settleChange(earliest, *sample, slot * KARANA_SPAN, karana.angle,
                                                       [&](Instant t) { return !holds(t); });
  const Instant latest = *sample + kBhadraReachMs;
  const Instant end =
      holds(latest) ? latest
                    : settleChange(*sample, latest, std::fmod((slot + 1) * KARANA_SPAN, 360.0), karana.angle, holds);

  const auto rashiOf = [&](Instant t) { return rashiIndex(sky.moon(t)); };
  const auto locationName = [&](const std::string& key) {
    auto it = names.bhadraLocationNames.find(key);
    return it == names.bhadraLocationNames.end() ? key : it->second;
  };
  Bhadra b;
  b.start = start;
  b.end = end;
  b.isActive = active;
  Instant cursor = start;
  // The Moon crosses at most two rashi boundaries in 36 h; the bound only guards the loop.
  for (int i = 0; i < 4 && cursor < end; ++i) {
    const int r = rashiOf(cursor);
    Instant segmentEnd = end;
    // If the Moon is in the same rashi at the end, the segment takes all the remaining time.
    // Otherwise it stops at the next multiple of 30 degrees, with 360 wrapped to 0 for the last
    // rashi.
    if (rashiOf(end) != r)
      segmentEnd = settleChange(cursor, end, std::fmod((r + 1) * 30.0, 360.0), sky.moon,
                                [&](Instant t) { return rashiOf(t) == r; });
    BhadraSegment s;
    s.start = cursor;
    s.end = segmentEnd;
    s.location = vasaOf(r);
    s.locationName = locationName(s.location);
    b.vasa.push_back(std::move(s));
    // The next segment starts exactly where this one ended, so the pieces cover the window without
    // gaps or overlaps.
    cursor = segmentEnd;
  }
  if (!b.vasa.empty()) {
    // The overall location is that of the first segment, the place at the start of Bhadra, which
    // may differ from the one at sunrise.
    b.location = b.vasa.front().location;
    b.locationName = b.vasa.front().locationName;
  }
  return b;
}

}  // namespace kirav::engine
