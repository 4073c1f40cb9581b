/*
 * Decides which observances fall on one local day, judging a sunrise-to-sunrise day by the tithi,
 * nakshatra and solar sign at chosen moments. The range and year functions step through local
 * midnights, turn each daily almanac into a FestivalContext and hand it to DayRules, which runs
 * the rule table, then the Ekadashi logic, then the built-in observances, appending to one list.
 * DayGeometry supplies neighbouring days and tithi boundaries on demand and caches them, so the
 * rules can compare today with yesterday and tomorrow cheaply. A context without geometry
 * describes a single instant, and the rules then fall back to plain index comparisons.
 */
#include "kirav/engine/festivals.hpp"

#include <algorithm>
#include <cmath>

#include "kirav/engine/errors.hpp"
#include "kirav/engine/hindu-calendar.hpp"
#include "kirav/engine/rise-set.hpp"
#include "kirav/engine/validation.hpp"
#include "kirav/runtime/number-text.hpp"

namespace kirav::engine {
namespace {

// Bracket step of elongationReaches. The elongation moves about 3 degrees in 6 hours, so one step
// brackets a single crossing of the target.
constexpr int64_t kGridMs = 21'600'000;      // 6 h
constexpr int64_t kArunodayaMs = 5'760'000;  // 96 min
// Mean daily gain of the Moon on the Sun, 360 degrees over about 29.53 days. It seeds a first
// estimate that is then corrected by stepping along the grid.
constexpr double kElongationDegPerDay = 12.19;

// These two codes mean that a day has no sunrise or sunset at this place, which callers treat as a
// missing day. Other errors are passed on.
bool isPolar(const PanchangError& e) {
  return e.code() == PanchangErrorCode::NoSunrise || e.code() == PanchangErrorCode::NoSunset;
}

// The search for the next sunrise starts 1 ms after this one so that it moves forward instead of
// finding the same sunrise. A polar gap gives an empty result rather than an exception.
std::optional<HinduDay> dayFromSunrise(Instant sunrise, const GeoLocation& location) {
  try {
    const Instant set = getSunset(sunrise, location);
    const Instant next = getSunrise(sunrise + 1, location);
    return HinduDay{sunrise, set, next};
  } catch (const PanchangError& e) {
    if (isPolar(e)) return std::nullopt;
    throw;
  }
}

// Tithi indices run from 0 to 29, with 0 to 14 in the bright half and 15 to 29 in the dark half,
// so each of these tests accepts a pair 15 apart. The value -1, used for a missing day, matches
// none of them.
bool isEkadashi(int t) { return t == 10 || t == 25; }
bool isDashami(int t) { return t == 9 || t == 24; }
bool isDwadashi(int t) { return t == 11 || t == 26; }
bool isTrayodashi(int t) { return t == 12 || t == 27; }

// d = ((sunrise tithi - T + 45) mod 30) - 15: how far today's sunrise tithi lies from T.
int tithiDistance(int sunriseTithi, int target) { return ((sunriseTithi - target + 45) % 30 + 30) % 30 - 15; }

// Replaces the first occurrence of the marker; a text without it comes back unchanged.
std::string replaceMarker(std::string text, std::string_view marker, const std::string& value) {
  const auto at = text.find(marker);
  if (at != std::string::npos) text.replace(at, marker.size(), value);
  return text;
}

std::string twoDigits(int v) { return v < 10 ? "0" + std::to_string(v) : std::to_string(v); }

// The rules over one day.
class DayRules {
 public:
  // Keeps references to the context and both name callbacks, so they must outlive this object.
  DayRules(const FestivalContext& c, const FestivalNameOf& nameOf, const RashiNameOf& rashiNameOf)
      : c_(c), g_(c.geometry.get()), nameOf_(nameOf), rashiNameOf_(rashiNameOf) {}

  // Moves the result out, so an instance serves for one call. The order of the three steps is the
  // order of the returned entries.
  std::vector<FestivalEntry> run() {
    for (const FestivalRule& rule : festivalRules()) evaluate(rule);
    ekadashi();
    builtIns();
    return std::move(out_);
  }

 private:
  const FestivalContext& c_;
  // Null for an instant almanac. Not const, because asking for days or tithi boundaries fills its
  // caches.
  DayGeometry* g_;
  const FestivalNameOf& nameOf_;
  const RashiNameOf& rashiNameOf_;
  std::vector<FestivalEntry> out_;
  // The outer optional says whether the value has been worked out, the inner one whether an answer
  // exists. A negative answer is thus remembered too.
  std::optional<std::optional<int>> holikaDay_;
  std::optional<std::optional<ChandraMasa>> nextMonth_;

  // --- small facts of the day ---

  const std::optional<HinduDay>& day(int k) { return g_->day(k); }
  // Needs geometry: callers must have checked g_ first.
  int t(Instant x) const { return g_->tithiAt(x); }
  int n(Instant x) const { return g_->nakshatraAt(x); }
  // Empty when day k does not exist. An empty optional compares unequal to any index, so callers
  // can write sunriseTithi(-1) == 22 without a separate check.
  std::optional<int> sunriseTithi(int k) {
    const auto& d = day(k);
    if (!d) return std::nullopt;
    return t(d->sunrise);
  }

  void emit(std::string key, std::string type, std::optional<std::string> description = std::nullopt) {
    // The name must be looked up before the key is moved into the entry on the next line.
    std::string name = nameOf_(key);
    out_.push_back({std::move(key), std::move(name), std::move(type), std::move(description)});
  }

  // The amanta month at the next sunrise (for a day whose tithi belongs to the next month).
  std::optional<ChandraMasa> nextDayMonth() {
    if (nextMonth_) return *nextMonth_;
    nextMonth_.emplace(std::nullopt);
    if (!g_) return std::nullopt;
    const Instant r = g_->today().nextSunrise;
    const auto& sky = g_->sky();
    nextMonth_->emplace(lunarMonthAt(sky.sun(r), sky.moon(r), localeTable(c_.language), "amanta", r, sky.sun,
                                     [](Instant x) { return boundingNewMoons(x); }));
    return *nextMonth_;
  }

  // --- day tests over a tithi span ---

  bool sunriseIn(const TithiSpan& p, const std::optional<HinduDay>& d) const {
    // The span is half open: a sunrise exactly on a boundary belongs to the tithi that begins
    // there, which agrees with the rounding down in tithiAt.
    return d && p.start <= d->sunrise && d->sunrise < p.end;
  }
  bool startsIn(const TithiSpan& p, const std::optional<HinduDay>& d) const {
    // Together with sunriseIn this finds a skipped tithi: it starts after one sunrise and is over
    // before the next, so no sunrise falls inside it.
    return d && d->sunrise <= p.start && p.start < d->nextSunrise;
  }
  static Instant overlap(const TithiSpan& p, const Window& w) {
    // Disjoint or merely touching intervals give 0 instead of a negative length, so callers can
    // test for a positive overlap and compare sizes directly.
    return std::max<Instant>(0, std::min(w.end, p.end) - std::max(w.start, p.start));
  }
  Instant overlap(const TithiSpan& p, Kala k, const std::optional<HinduDay>& d) const {
    // A missing day counts as no overlap, so it can never beat an existing day.
    if (!d) return 0;
    return overlap(p, kalaWindow(k, d->sunrise, d->sunset, d->nextSunrise));
  }
  bool full(const TithiSpan& p, Kala k, const std::optional<HinduDay>& d) const {
    if (!d) return false;
    const Window w = kalaWindow(k, d->sunrise, d->sunset, d->nextSunrise);
    return p.start <= w.start && w.end <= p.end;
  }
  // True for the first day whose sunrise lies in the span, or, when the tithi begins during day k
  // and misses the following sunrise, for the day in which it begins.
  bool udayaDay(const TithiSpan& p, int k) {
    return (sunriseIn(p, day(k)) && !sunriseIn(p, day(k - 1))) || (startsIn(p, day(k)) && !sunriseIn(p, day(k + 1)));
  }

  // Judges day a, counted from today. With the target at sunrise, the neighbouring day must exist
  // and carry another tithi, which picks the first of a doubled pair, or the second when last is
  // set.
  bool sunriseRule(int target, int a, bool last) {
    const auto here = sunriseTithi(a);
    if (!here) return false;
    if (*here == target) {
      const auto other = sunriseTithi(last ? a + 1 : a - 1);
      return other && *other != target;
    }
    // Handles a skipped target: for target 3, sunrise tithi 2 followed by 4 gives the day to 2.
    // Adding 29 instead of subtracting 1 keeps the remainder non-negative, so target 0 looks for
    // 29 and then 1.
    const auto next = sunriseTithi(a + 1);
    return next && *here == (target + 29) % 30 && *next == (target + 1) % 30;
  }

  // Gives the festival to the day whose window the tithi overlaps most, with ties going to the
  // earlier day.
  bool kalaRule(const TithiSpan& p, Kala k, bool fallback) {
    const Instant o = overlap(p, k, day(0)), y = overlap(p, k, day(-1)), nx = overlap(p, k, day(1));
    if (o > 0) {
      const bool f0 = full(p, k, day(0));
      // Window lengths change slightly with the season, so two fully covered days need their own
      // clauses. If today's window is 144 minutes and tomorrow's 145, both covered, the plain
      // comparison would favour tomorrow; the full checks give it to today and make tomorrow
      // decline.
      return !(f0 && full(p, k, day(-1))) && o > y && ((f0 && full(p, k, day(1))) || o >= nx);
    }
    // Reached when the tithi misses today's window. With the fallback on, and yesterday and
    // tomorrow missed as well, the sunrise test decides.
    return fallback && y == 0 && nx == 0 && udayaDay(p, 0);
  }

  // Picks the last day whose window the tithi touches, however briefly: any overlap tomorrow takes
  // the festival from today. A tithi that misses the windows of yesterday, today and tomorrow
  // falls back to the sunrise test.
  bool lastKalaRule(const TithiSpan& p, Kala k) {
    if (overlap(p, k, day(0)) > 0) return overlap(p, k, day(1)) == 0;
    return overlap(p, k, day(-1)) == 0 && overlap(p, k, day(1)) == 0 && udayaDay(p, 0);
  }

  // Full window wins, a neighbour's full window loses, else the largest overlap.
  std::optional<bool> fullOrLargest(const TithiSpan& p, Kala k, int at) {
    const bool fk = full(p, k, day(at)), fy = full(p, k, day(at - 1)), fn = full(p, k, day(at + 1));
    // Two successive windows can both be covered. For Nishita the later day wins, for the other
    // windows the earlier one.
    if (fk) return k == Kala::Nishita ? !fn : !fy;
    if (fy || fn) return false;
    const Instant o = overlap(p, k, day(at)), y = overlap(p, k, day(at - 1)), nx = overlap(p, k, day(at + 1));
    // A tie goes to the earlier day, since today must exceed yesterday but may equal tomorrow.
    if (o > 0 || y > 0 || nx > 0) return o > y && o >= nx;
    // Empty means that the tithi touches none of the three windows, and the caller applies its own
    // fallback.
    return std::nullopt;
  }

  bool aparahnaDay(const TithiSpan& p, int at) {
    if (!day(at)) return false;
    const auto r = fullOrLargest(p, Kala::Aparahna, at);
    return r ? *r : udayaDay(p, at);
  }

  // Day `at` hands the festival on to the next day: the tithi holds the next sunrise, the
  // nakshatra rises with it and misses this day's aparahna but touches the next one's.
  bool nakshatraMoves(const TithiSpan& p, int at, int nak) {
    const auto& d = day(at);
    const auto& nx = day(at + 1);
    if (!d || !nx) return false;
    // Tomorrow's sunrise must have both the tithi and the nakshatra, otherwise there is nothing to
    // hand on.
    if (!(p.start <= d->nextSunrise && d->nextSunrise < p.end) || n(d->nextSunrise) != nak) return false;
    const Window w = kalaWindow(Kala::Aparahna, d->sunrise, d->sunset, d->nextSunrise);
    const Window wn = kalaWindow(Kala::Aparahna, nx->sunrise, nx->sunset, nx->nextSunrise);
    // Testing the two ends of the window is enough, because a nakshatra lasts about a day and the
    // window is a fifth of the daylight.
    return n(w.start) != nak && n(w.end) != nak && (n(wn.start) == nak || n(wn.end) == nak);
  }

  bool aparahnaRule(const TithiSpan& p, const std::optional<int>& nak) {
    if (!nak) return aparahnaDay(p, 0);
    // The two halves mirror each other: what yesterday gives away by nakshatraMoves is what today
    // picks up, so a moved festival still appears.
    return (aparahnaDay(p, 0) && !nakshatraMoves(p, 0, *nak)) || (aparahnaDay(p, -1) && nakshatraMoves(p, -1, *nak));
  }

  bool nishitaRule(const TithiSpan& p) {
    const auto r = fullOrLargest(p, Kala::Nishita, 0);
    if (r) return *r;
    // The tithi touches none of the three midnight windows, so it goes to the day whose local date
    // is the one on which it starts.
    return g_->localDay(p.start) == g_->localDay(g_->today().sunrise);
  }

  // Picks the first day whose window before sunrise holds part of the tithi. If the windows of
  // yesterday, today and tomorrow all miss it, it goes to the day in which it begins.
  bool arunodayaRule(const TithiSpan& p) {
    if (overlap(p, Kala::Arunodaya, day(0)) > 0) return overlap(p, Kala::Arunodaya, day(-1)) == 0;
    return overlap(p, Kala::Arunodaya, day(-1)) == 0 && overlap(p, Kala::Arunodaya, day(1)) == 0 && startsIn(p, day(0));
  }

  bool lasts(const TithiSpan& p, const std::optional<HinduDay>& d) const {
    // At least 3/15 of the daylight must remain in the tithi after sunrise, or 144 minutes of a
    // 12-hour day. Multiplying both sides avoids integer rounding.
    return d && (p.end - d->sunrise) * 15 >= (d->sunset - d->sunrise) * 3;
  }
  // A tithi that begins today normally waits for tomorrow's sunrise, but if it would end too soon
  // after it, today keeps the festival. With a 12-hour day, a tithi ending 60 minutes after
  // tomorrow's sunrise falls short of 144 and stays with today.
  bool trimuhurtaRule(const TithiSpan& p) {
    if (sunriseIn(p, day(0))) return !sunriseIn(p, day(-1)) && lasts(p, day(0));
    if (startsIn(p, day(0))) return !(sunriseIn(p, day(1)) && lasts(p, day(1)));
    return false;
  }

  // Picks the first day on which the tithi has begun before a given fraction of the daylight. From
  // 6:00 to 18:00, 2/5 is 10:48: a start at 10:00 chooses today, one at 11:00 tomorrow. The 13/15
  // point of the same day is 16:24.
  bool startsBeforeFraction(const TithiSpan& p, int num, int den) {
    const auto point = [&](const std::optional<HinduDay>& d) {
      return d->sunrise + (d->sunset - d->sunrise) * num / den;
    };
    if (p.start >= point(day(0))) return false;
    const auto& y = day(-1);
    return !y || p.start >= point(y);
  }

  // Returns the chosen day relative to today, so a caller compares it with an offset. The tithi
  // used is index 14, from 168 to 180 degrees of elongation.
  std::optional<int> holikaDay() {
    if (holikaDay_) return *holikaDay_;
    holikaDay_.emplace(std::nullopt);
    const TithiSpan p = g_->tithiSpan(14);
    std::optional<int> k;
    // Finds the day in which the tithi begins; the candidates are that day and the one after it.
    for (int i = -3; i <= 2 && !k; ++i) {
      if (startsIn(p, day(i))) k = i;
    }
    if (!k) return std::nullopt;
    // 174 degrees is the middle of the tithi, so Bhadra here fills its first half.
    const Instant bhadraEnd = g_->elongationReaches(174, g_->today().sunrise);
    const auto pradosha = [&](int i) {
      const auto& d = day(i);
      return kalaWindow(Kala::Pradosha, d->sunrise, d->sunset, d->nextSunrise);
    };
    const auto clear = [&](int i) {
      const Window w = pradosha(i);
      // True when some of the evening window lies inside the tithi and after Bhadra. The tithi's
      // start needs no check, because bhadraEnd comes later than it.
      return std::min(w.end, p.end) > std::max(w.start, bhadraEnd);
    };
    std::vector<int> candidates;
    for (int i : {*k, *k + 1}) {
      if (day(i) && overlap(p, pradosha(i)) > 0) candidates.push_back(i);
    }
    int chosen;
    if (candidates.size() == 2) {
      // With two possible evenings the first one clear of Bhadra wins, and the starting day is
      // taken if neither is.
      chosen = clear(candidates[0]) ? candidates[0] : clear(candidates[1]) ? candidates[1] : *k;
    } else if (candidates.size() == 1) {
      const int cd = candidates[0];
      chosen = cd;
      const auto& d = day(cd);
      const auto& next = day(cd + 1);
      const Instant midnight = d->sunset + (d->nextSunrise - d->sunset) / 2;
      // A single evening is given up only when Bhadra fills the usable part of its window and also
      // runs past the middle of the night.
      if (!clear(cd) && bhadraEnd > midnight && next) {
        const Instant dayLength = next->sunset - next->sunrise;
        const Instant covered = p.end - next->sunrise;
        const Instant pratipadaLength = g_->elongationReaches(192, g_->today().sunrise) - p.end;
        // The following day must also hold enough of the tithi: 7/8 of its daylight, or 3/4 if the
        // next tithi, from 180 to 192 degrees, is longer than this one. For a 12-hour day these
        // are 10.5 and 9 hours.
        if (8 * covered >= 7 * dayLength || (4 * covered >= 3 * dayLength && pratipadaLength > p.end - p.start)) {
          chosen = cd + 1;
        }
      }
    } else {
      // The tithi touches neither evening window: its starting day is used if it began before
      // sunset, otherwise the day after.
      chosen = (day(*k) && p.start < day(*k)->sunset) ? *k : *k + 1;
    }
    holikaDay_->emplace(chosen);
    return chosen;
  }

  // The day selection of a rule with day geometry.
  bool selection(const FestivalRule& rule, int target) {
    const std::string select = rule.select.value_or("");
    // Day on which the anchor tithi must fall, seen from today. A festival kept one day before its
    // anchor has offset -1, so a is 1 and tomorrow is tested.
    const int a = -rule.anchorOffset;
    const int d = tithiDistance(c_.tithiIndex, target);
    // This cheap filter must come before tithiSpan. The span search takes the crossings nearest to
    // today's sunrise, so it describes the wanted tithi only when that tithi is close by.
    const auto within = [&](int lo, int hi) { return lo <= d && d <= hi; };
    if (select.empty()) return within(-a - 2, 2 - a) && sunriseRule(target, a, false);
    if (select == "holika") return within(-1, 2) && holikaDay() == a;
    // The upper bound is 1 because this window lies before sunrise: the target may fill part of it
    // and be over by sunrise, leaving the next tithi in charge.
    if (select == "arunodaya") return within(-1, 1) && arunodayaRule(g_->tithiSpan(target));
    // The remaining rules look at the day after sunrise, so the target must be the sunrise tithi
    // or the one right after it.
    if (!within(-1, 0)) return false;
    if (select == "udaya-last") return sunriseRule(target, 0, true);
    const TithiSpan p = g_->tithiSpan(target);
    if (select == "trimuhurta") return trimuhurtaRule(p);
    if (select == "madhyahna") return kalaRule(p, Kala::Madhyahna, true);
    if (select == "pradosha") return kalaRule(p, Kala::Pradosha, true);
    if (select == "daytime") return kalaRule(p, Kala::Daytime, true);
    if (select == "madhyahna-last") return lastKalaRule(p, Kala::Madhyahna);
    if (select == "aparahna-last") return lastKalaRule(p, Kala::Aparahna);
    if (select == "aparahna") return aparahnaRule(p, rule.udayaNakshatra);
    if (select == "nishita") return nishitaRule(p);
    if (select == "sangava-start") return startsBeforeFraction(p, 2, 5);
    if (select == "navami-start") return startsBeforeFraction(p, 13, 15);
    return false;
  }

  // --- tithi at the parts of a day (the sunrise form of the rules) ---

  struct Points {
    // Two probes of a part of the day: the reference is the main test, the start an earlier
    // chance. The sunrise form has no start, and a day without moonrise can have neither.
    std::optional<Instant> reference, start;
  };
  static Points kalaPoints(std::string_view kala, const HinduDay& d, const std::optional<Instant>& moonrise) {
    const Instant len = d.sunset - d.sunrise, night = d.nextSunrise - d.sunset;
    // For a day from 6:00 to 18:00 this gives 12:00 with start 9:00, and the aparahna line gives
    // 15:36 with start 13:12. The madhyahna probes are not the ends of the window in kalaWindow.
    if (kala == "madhyahna") return {d.sunrise + len / 2, d.sunrise + len / 4};
    if (kala == "aparahna" || kala == "aparahna-full") return {d.sunrise + len * 8 / 10, d.sunrise + len * 3 / 5};
    if (kala == "pradosha") return {d.sunset + kHourMs, d.sunset};
    if (kala == "nishita") {
      return {d.sunset + night / 2, d.sunset + static_cast<Instant>(std::trunc(0.3 * static_cast<double>(night)))};
    }
    if (kala == "chandrodaya") return {moonrise, moonrise};
    return {d.sunrise, std::nullopt};
  }
  std::optional<Instant> moonriseOf(int k) {
    if (k == 0) return c_.moonrise;
    const auto& d = day(k);
    if (!d) return std::nullopt;
    const auto m = getMoonrise(d->sunrise, g_->location());
    // A moonrise at or after the next sunrise belongs to the following day.
    if (m && *m < d->nextSunrise) return m;
    return std::nullopt;
  }
  std::optional<int> tithiAtPoint(const std::optional<Instant>& x) {
    if (!x) return std::nullopt;
    return t(*x);
  }

  // Called when the sunrise tithi is 21 or 22. It weighs tithi 22 and nakshatra 3 around the
  // middle of the night and looks at a neighbouring day so that one of two possible nights gives
  // way.
  bool janmashtamiTest(int target) {
    const int t0 = c_.tithiIndex;
    const auto nishitaHas = [&](const std::optional<HinduDay>& d, bool rohiniCounts) {
      const Instant night = d->nextSunrise - d->sunset;
      const Instant mid = d->sunset + night / 2;
      // The middle of the night plus or minus 1/30 of it gives the same bounds as the Nishita
      // window: 24 minutes each way for a 12-hour night.
      for (Instant x : {mid - night / 30, mid + night / 30}) {
        if (t(x) == 22 || (rohiniCounts && n(x) == 3)) return true;
      }
      return false;
    };
    const auto& today = day(0);
    const bool ashtami = [&] {
      const Instant night = today->nextSunrise - today->sunset;
      const Instant mid = today->sunset + night / 2;
      return t(mid - night / 30) == 22 || t(mid + night / 30) == 22;
    }();
    const bool rohini = [&] {
      const Instant night = today->nextSunrise - today->sunset;
      const Instant mid = today->sunset + night / 2;
      return n(mid - night / 30) == 3 || n(mid + night / 30) == 3;
    }();
    if (t0 == target) {
      bool prevClaimed = false;
      // With 22 at yesterday's sunrise as well, yesterday keeps the festival if its own midnight
      // had the tithi or the nakshatra.
      if (sunriseTithi(-1) == 22 && day(-1)) prevClaimed = nishitaHas(day(-1), true);
      return (ashtami || rohini) && !prevClaimed;
    }
    bool nextClaims = false;
    // Here the tithi arrives after sunrise. Today gives way when tomorrow's sunrise holds it and
    // tomorrow's midnight has the tithi or nakshatra 3.
    if (t0 == 21 && ashtami && sunriseTithi(1) == 22 && day(1)) nextClaims = nishitaHas(day(1), true);
    return ashtami && !nextClaims;
  }

  // The rule's date test from tithis at fixed points of today and its neighbours.
  bool legacyTithiTest(const FestivalRule& rule, int target) {
    const std::string kala = rule.dateRule.value_or("sunrise");
    if (!g_) {
      // An instant almanac: only the limbs of that instant are known.
      return c_.tithiIndex == target;
    }
    // Outside tithis 21 and 22 the special midnight rule is treated as plain nishita.
    if (kala == "janmashtami-nishita" && (c_.tithiIndex == 21 || c_.tithiIndex == 22)) return janmashtamiTest(target);
    const std::string_view k = kala == "janmashtami-nishita" ? std::string_view("nishita") : std::string_view(kala);
    // Day 0 is seeded by the DayGeometry constructor, so it can be dereferenced whenever geometry
    // exists.
    const HinduDay& today = *day(0);
    const Points here = kalaPoints(k, today, c_.moonrise);
    const std::optional<int> r = k == "sunrise" ? std::optional<int>(c_.tithiIndex) : tithiAtPoint(here.reference);
    const std::optional<int> u = tithiAtPoint(here.start);
    std::optional<int> p;
    if (const auto& y = day(-1)) {
      const bool needMoon = k == "chandrodaya";
      // Yesterday's moonrise needs its own search, so it is looked up only for the moonrise rule
      // and only when today's moonrise or sunrise tithi makes a match possible for tithi 18.
      const std::optional<Instant> ym =
          needMoon && (c_.moonrise || c_.tithiIndex == 18) ? moonriseOf(-1) : std::nullopt;
      p = k == "sunrise" ? sunriseTithi(-1) : tithiAtPoint(kalaPoints(k, *y, ym).reference);
    }
    // The day with the target at both ends of the window wins, the earlier one if two qualify. If
    // neither today nor yesterday does, today takes a target seen at sunrise, midday or the
    // window's start but gone by its end.
    if (k == "aparahna-full") {
      const bool bothToday = u == target && r == target;
      std::optional<int> yu, yr;
      if (const auto& y = day(-1)) {
        const Points yp = kalaPoints(k, *y, std::nullopt);
        yu = tithiAtPoint(yp.start);
        yr = tithiAtPoint(yp.reference);
      }
      const bool bothYesterday = yu == target && yr == target;
      if (bothToday) return !bothYesterday;
      if (bothYesterday) return false;
      const auto madhyahna = tithiAtPoint(kalaPoints("madhyahna", today, std::nullopt).reference);
      return (c_.tithiIndex == target || u == target || madhyahna == target) && r != target;
    }
    // The target may be present at moonrise or at sunrise, but yesterday's moonrise must not have
    // had it. A missing moonrise yesterday does not block today.
    if (k == "chandrodaya") return (r == target || c_.tithiIndex == target) && p != target;
    const bool notSunrise = k != "sunrise";
    // The tithi was still there at the start of the window but had ended by the reference point.
    const bool l = notSunrise && u == target && r != target;
    if (!(r == target || l)) return false;
    if (!rule.kalaPrefersLast) {
      if (notSunrise && u && *u != target && p == target) return false;
      // The tithi already held yesterday's reference point and does not reach today's, so today
      // gives way.
      if (l && p == target) return false;
      return true;
    }
    if (notSunrise) {
      if (const auto& nx = day(1)) {
        const Points np = kalaPoints(k, *nx, std::nullopt);
        // For a rule that prefers the last day, the target at either of tomorrow's probes
        // postpones the festival.
        if (tithiAtPoint(np.start) == target || tithiAtPoint(np.reference) == target) return false;
      }
    }
    return true;
  }

  // Lists the tithis strictly between this sunrise's tithi and the next one's, which see no
  // sunrise: 4 followed by 6 gives 5, and 28 followed by 0 gives 29. The cap stops the walk when
  // both sunrises share a tithi, and evaluateByDay accepts only a list holding exactly its own
  // tithi.
  std::vector<int> kshayaTithis() {
    if (!g_) return {};
    const auto& d = day(0);
    const int a = c_.tithiIndex, b = t(d->nextSunrise);
    std::vector<int> out;
    for (int x = (a + 1) % 30; x != b && out.size() < 3; x = (x + 1) % 30) out.push_back(x);
    return out;
  }

  // --- nakshatra rules ---

  bool nakshatraDay(int nak, std::string_view dateRule) {
    // Chooses the last day with the nakshatra at either end of the afternoon window. The sunrise
    // form below it instead chooses the first of consecutive sunrises that have it.
    if (dateRule == "aparahna") {
      if (!g_) return c_.nakshatraIndex == nak;
      const HinduDay& d = *day(0);
      const Window w = kalaWindow(Kala::Aparahna, d.sunrise, d.sunset, d.nextSunrise);
      if (n(w.start) != nak && n(w.end) != nak) return false;
      const auto& nx = day(1);
      if (!nx) return true;
      const Window wn = kalaWindow(Kala::Aparahna, nx->sunrise, nx->sunset, nx->nextSunrise);
      return n(wn.start) != nak && n(wn.end) != nak;
    }
    if (c_.nakshatraIndex != nak) return false;
    if (!g_) return true;
    const auto& y = day(-1);
    return !y || n(y->sunrise) != nak;
  }

  // Tells whether the preferred nakshatra still comes at a sunrise of this half month, today
  // included, so that the fallback nakshatra is held back. Seventeen sunrises are enough to reach
  // the change of paksha, and a missing day ends the search early.
  bool nakshatraRemainsInPaksha(int nak) {
    if (!g_) return c_.nakshatraIndex == nak;
    const bool shukla = c_.tithiIndex < 15;
    for (int k = 0; k <= 16; ++k) {
      const auto& d = day(k);
      if (!d) break;
      const int tk = t(d->sunrise);
      if ((tk < 15) != shukla) break;
      if (n(d->sunrise) == nak) return true;
    }
    return false;
  }

  // A nakshatra returns after about 27.3 days, so a solar month of up to about 31 days can contain
  // it twice. A true result makes the earlier occurrence give way to the later.
  bool nakshatraLaterInSolarMonth(int nak) {
    const HinduDay& today = *day(0);
    const int rashi = c_.solarMasaIndex;
    try {
      // Scanning starts 20 days ahead, well before the return. Going back 2 hours places the
      // search shortly before that day's sunrise, even if sunrise times have shifted.
      Instant r = getSunrise(today.sunrise + 20 * kDayMs - 2 * kHourMs, g_->location());
      int prevNak = -1;
      for (int i = 0; i < 16 && g_->sunRashiAt(r) == rashi; ++i) {
        const int here = n(r);
        // The second half catches a nakshatra skipped between two sunrises: for index 3, sunrises
        // with 2 and then 4. The initial prevNak of -1 matches no index, so the first sunrise
        // cannot trigger it.
        if (here == nak || (prevNak == (nak + 26) % 27 && here == (nak + 1) % 27)) return true;
        prevNak = here;
        r = getSunrise(r + 22 * kHourMs, g_->location());
      }
    } catch (const PanchangError& e) {
      if (!isPolar(e)) throw;
    }
    return false;
  }

  // --- the table ---

  void evaluate(const FestivalRule& rule) {
    bool hit = false;
    // Rules with month and tithi use the window-based selection if they name one, or if they name
    // no date rule either. The remaining rules, and everything without geometry, go through
    // evaluateByDay.
    if (g_ && rule.masa && rule.tithi && rule.select != "udaya-each" && (rule.select || !rule.dateRule)) {
      const int target = rule.anchorTithi.value_or(*rule.tithi);
      if (!selection(rule, target)) return;
      int month = c_.chandraMasaIndex;
      bool adhika = c_.isAdhika;
      // True when the target lies ahead of the sunrise tithi, so the month is read at the next
      // sunrise. It matters at the new moon: with 29 at sunrise and target 0, the festival belongs
      // to the month that has not yet begun at sunrise.
      if (((c_.tithiIndex - target + 30) % 30) > 15) {
        const auto next = nextDayMonth();
        if (!next) return;
        month = next->amantaIndex;
        adhika = next->isAdhika;
      }
      if ((adhika && rule.adhikaBehaviour != "observe-in-both") || month != *rule.masa) return;
      hit = true;
    } else {
      hit = evaluateByDay(rule);
    }
    if (!hit || !regionMatches(rule.regions, c_.region)) return;
    std::optional<std::string> description;
    if (rule.purnimantaNaming && !c_.amantaMasaName.empty() && !c_.purnimantaMasaName.empty()) {
      description = replaceMarker(nameOf_("desc_purnimanta_krishna_paksha"), "{masa}", c_.purnimantaMasaName);
    }
    if (rule.bhadraExclude && c_.bhadraEnd && g_) {
      // toWallClock applies the offset first, so the UTC fields read as local hour and minute.
      const UtcFields f = utcFields(toWallClock(*c_.bhadraEnd, g_->offsetMinutes()));
      // Overwrites the month note above, so a rule with both flags shows this one.
      description =
          replaceMarker(nameOf_("desc_bhadra_observe_after"), "{time}", twoDigits(f.hour) + ":" + twoDigits(f.minute));
    }
    emit(rule.key, rule.type, std::move(description));
  }

  bool evaluateByDay(const FestivalRule& rule) {
    // True when the rule's tithi is skipped between today's sunrise and the next, and the rule
    // lets the day containing it take the festival.
    const bool s = rule.masa && rule.tithi && !rule.nakshatra && !rule.vara &&
                   rule.dateRule.value_or("sunrise") == "sunrise" && rule.kshayaRule == "contain" &&
                   kshayaTithis() == std::vector<int>{*rule.tithi};
    int month = c_.chandraMasaIndex;
    bool adhika = c_.isAdhika;
    // A skipped tithi 0 begins a new lunar month after today's sunrise, so month and intercalary
    // flag must come from the next one.
    if (s && *rule.tithi == 0) {
      const auto next = nextDayMonth();
      if (!next) return false;
      month = next->amantaIndex;
      adhika = next->isAdhika;
    }
    if (adhika && rule.adhikaBehaviour != "observe-in-both") return false;

    // A nakshatra within a solar month is kept at its last return in that month. Of two
    // consecutive sunrises with it the first counts, unless yesterday's still belonged to the
    // previous solar month.
    if (rule.solarMasa && rule.nakshatra) {
      if (c_.solarMasaIndex != *rule.solarMasa) return false;
      const int nak = *rule.nakshatra;
      bool holds = false;
      if (c_.nakshatraIndex == nak) {
        holds = true;
        if (g_) {
          const auto& y = day(-1);
          if (y && n(y->sunrise) == nak && g_->sunRashiAt(y->sunrise) == c_.solarMasaIndex) holds = false;
        }
      } else if (g_) {
        const int next = n(day(0)->nextSunrise);
        // Skipped nakshatra: for index 21, today's sunrise has 20 and the next has 22.
        holds = c_.nakshatraIndex == (nak + 26) % 27 && next == (nak + 1) % 27;
      }
      return holds && !(g_ && nakshatraLaterInSolarMonth(nak));
    }
    if (rule.masa && rule.nakshatra) {
      if (month != *rule.masa) return false;
      if (rule.paksha && (*rule.paksha == "shukla") != (c_.tithiIndex < 15)) return false;
      if (nakshatraDay(*rule.nakshatra, rule.nakshatraDateRule)) return true;
      // The fallback applies when the preferred nakshatra is not today's and no longer comes at a
      // sunrise in this half month.
      return rule.fallbackNakshatra && !nakshatraRemainsInPaksha(*rule.nakshatra) &&
             nakshatraDay(*rule.fallbackNakshatra, rule.nakshatraDateRule);
    }
    if (rule.masa && rule.vara) {
      // Rules that follow the regional month system use varaMasaIndex, which festivalContextOf can
      // set differently from the lunar month.
      const int m = rule.followsMasaSystem ? c_.varaMasaIndex : month;
      if (m != *rule.masa || c_.varaIndex != *rule.vara) return false;
      // Finds the last given weekday on or before the target tithi: the target's day must be today
      // or one of the next six, a span that contains each weekday once. The distance check spares
      // the neighbour lookups on days too far away.
      if (rule.varaBeforeTithi && g_) {
        const int target = *rule.varaBeforeTithi;
        const int d = tithiDistance(c_.tithiIndex, target);
        if (d < -9 || d > 0) return false;
        for (int a = 0; a <= 6; ++a) {
          if (sunriseRule(target, a, false)) return true;
        }
        return false;
      }
      // Without geometry the distance to the tithi's day cannot be measured, so an inclusive tithi
      // range stands in for it.
      if (rule.tithiRange && !g_) {
        return rule.tithiRange->first <= c_.tithiIndex && c_.tithiIndex <= rule.tithiRange->second;
      }
      return true;
    }
    if (rule.masa && rule.tithi) {
      if (month != *rule.masa) return false;
      // A skipped tithi is accepted here directly, since it is not the tithi of any sunrise.
      return s || legacyTithiTest(rule, *rule.tithi);
    }
    return false;
  }

  // --- built-in observances ---

  void ekadashi() {
    // The cases below compare sunrise tithis of yesterday, today and the next two days. When the
    // two traditions fast on different days, each day must recognise its own half of the same
    // pattern, so the conditions come in matching pairs.
    const int t0 = c_.tithiIndex;
    // -1 stands for a neighbouring day that does not exist.
    const int tm = g_ ? sunriseTithi(-1).value_or(-1) : -1;
    const int t1 = g_ ? sunriseTithi(1).value_or(-1) : -1;
    const int t2 = g_ ? sunriseTithi(2).value_or(-1) : -1;
    const auto is = [](int x, bool (*f)(int)) { return f(x); };
    bool dashamiViddha = false, vaishnavaDwadashi = false;
    if (g_) {
      const Instant r = day(0)->sunrise;
      // Dashami still running 96 minutes before sunrise spoils the day for the Vaishnava fast. The
      // block below makes the same test on yesterday, so the fast withheld there is emitted today.
      dashamiViddha = isEkadashi(t0) && isDashami(t(r - kArunodayaMs));
      if (const auto& y = day(-1)) {
        vaishnavaDwadashi = isDwadashi(t0) && is(tm, isEkadashi) && isDashami(t(y->sunrise - kArunodayaMs));
      }
    }
    // Ekadashi skipped, for example sunrises 9 and 11. This is the view from the first day; gauna
    // is the same pattern seen from the second.
    const bool kshaya = isDashami(t0) && is(t1, isDwadashi);
    const bool gauna = isDwadashi(t0) && is(tm, isDashami);
    const bool vriddhaDwadashiToday = isDwadashi(t0) && is(t1, isDwadashi) && is(tm, isEkadashi);
    // Doubled Ekadashi, sunrises 10 and 10. If 12 follows, vriddhaTrisprisha also holds.
    const bool vriddhaFirst = isEkadashi(t0) && is(t1, isEkadashi);
    const bool vriddhaTrisprisha = vriddhaFirst && is(t2, isTrayodashi);
    const bool vriddhaDwadashiTomorrow = isEkadashi(t0) && is(t1, isDwadashi) && is(t2, isDwadashi);
    // Sunrises 9, 10, 12: the skipped Dwadashi pulls the Smarta fast to the day before Ekadashi.
    // On the next day trisprishaYesterday sees 10 then 12 and emits the Vaishnava fast alone.
    const bool trisprishaToday = isDashami(t0) && is(t1, isEkadashi) && is(t2, isTrayodashi);
    const bool trisprishaYesterday = isEkadashi(t0) && is(t1, isTrayodashi);

    const auto nameFor = [&](bool shukla) { return nameOf_(ekadashiKey(c_.chandraMasaIndex, shukla, c_.isAdhika)); };
    if (isEkadashi(t0)) {
      const std::string name = nameFor(t0 == 10);
      // Must be tested before vriddhaFirst, which is also true here. For sunrises 10, 10, 12 the
      // Smarta fast is today and the Vaishnava one tomorrow; for 10, 10, 11 today emits nothing.
      if (vriddhaTrisprisha) {
        emit("smarta_ekadashi", "smarta_ekadashi", name);
        emit("ekadashi", "ekadashi", name);
      } else if (vriddhaFirst) {
        // The second sunrise of a doubled Ekadashi holds the fast.
      } else if (trisprishaYesterday) {
        emit("vaishnava_ekadashi", "vaishnava_ekadashi", name);
      } else {
        // When the Vaishnava fast is put off, the Smarta one stays today and the general entry's
        // description says why the two differ.
        if (!dashamiViddha && !vriddhaDwadashiTomorrow) emit("vaishnava_ekadashi", "vaishnava_ekadashi", name);
        emit("smarta_ekadashi", "smarta_ekadashi", name);
        const std::string description = dashamiViddha             ? nameOf_("desc_ekadashi_viddha_vaishnava_next")
                                        : vriddhaDwadashiTomorrow ? nameOf_("desc_ekadashi_vriddha_dwadashi_next")
                                                                  : name;
        emit("ekadashi", "ekadashi", description);
      }
      // What follows deals with days whose sunrise tithi is not Ekadashi itself.
      return;
    }
    if (trisprishaToday || kshaya) {
      const std::string name = nameFor(t0 == 9);
      emit("smarta_ekadashi", "smarta_ekadashi", name);
      emit("ekadashi", "ekadashi", name);
    } else if (gauna) {
      // For the day after a skipped Ekadashi the paksha comes from Dwadashi: 11 is bright, 26
      // dark.
      emit("vaishnava_ekadashi", "vaishnava_ekadashi", nameFor(t0 == 11));
    } else if (vaishnavaDwadashi) {
      emit("vaishnava_ekadashi", "vaishnava_ekadashi", nameOf_("desc_ekadashi_viddha_vaishnava_today"));
    } else if (vriddhaDwadashiToday) {
      emit("vaishnava_ekadashi", "vaishnava_ekadashi", nameOf_("desc_ekadashi_vriddha_dwadashi_vaishnava"));
    }
  }

  bool prefilter(int target, int lo, int hi) const {
    const int d = tithiDistance(c_.tithiIndex, target);
    return lo <= d && d <= hi;
  }

  void builtIns() {
    FestivalRule legacy;
    // Sankashti: the Krishna Chaturthi of moonrise.
    legacy.dateRule = "chandrodaya";
    // With an otherwise default rule, only the date test runs here; no month or region filter
    // applies.
    if (legacyTithiTest(legacy, 18)) emit("sankashti_chaturthi", "major");

    // The monthly entry is dropped in this one month but kept when the month is intercalary.
    const bool nijaMagha = c_.chandraMasaIndex == 10 && !c_.isAdhika;
    if (!nijaMagha) {
      bool hit;
      if (g_) {
        hit = prefilter(28, -1, 0) && nishitaRule(g_->tithiSpan(28));
      } else {
        legacy.dateRule = "nishita";
        hit = legacyTithiTest(legacy, 28);
      }
      if (hit) emit("masik_shivaratri", "minor");
    }
    const bool nijaBhadrapada = c_.chandraMasaIndex == 5 && !c_.isAdhika;
    if (!nijaBhadrapada) {
      bool hit;
      if (g_) {
        hit = prefilter(3, -1, 0) && kalaRule(g_->tithiSpan(3), Kala::Madhyahna, true);
      } else {
        legacy.dateRule = "madhyahna";
        hit = legacyTithiTest(legacy, 3);
      }
      if (hit) emit("vinayaka_chaturthi", "minor");
    }
    if (c_.nakshatraIndex == 7 && c_.varaIndex == 0) emit("ravi_pushya", "minor");
    if (c_.nakshatraIndex == 7 && c_.varaIndex == 4) emit("guru_pushya", "minor");

    if (g_ ? masikKarthigaiToday() : c_.nakshatraIndex == 2) {
      if ((c_.region == "all" || c_.region == "tamil-nadu") && g_ && karthigaiDeepamToday()) {
        emit("karthigai_deepam", "major");
      } else {
        emit("masik_karthigai", "minor");
      }
    }

    bool pradosha = false;
    if (g_) {
      for (int target : {12, 27}) {
        // No fallback here: if the tithi misses the evening windows, no day is named for it. The
        // filter keeps tithiSpan on the nearby occurrence.
        if (prefilter(target, -1, 0) && kalaRule(g_->tithiSpan(target), Kala::Pradosha, false)) pradosha = true;
      }
    }
    if (pradosha) {
      static const char* const kPradoshaKeys[7] = {"ravi_pradosha",   "som_pradosha",  "bhauma_pradosha",
                                                   "saumya_pradosha", "guru_pradosha", "bhrigu_pradosha",
                                                   "shani_pradosha"};
      // varaIndex selects the weekday's text and must lie between 0 and 6.
      emit("pradosha", "pradosha", nameOf_(kPradoshaKeys[c_.varaIndex]));
    }
    // The solar observances below need sunset and midnight positions, which an instant almanac
    // does not have.
    if (!g_) return;

    const auto rashiAtSunset = [&](int k) -> std::optional<int> {
      const auto& d = day(k);
      if (!d) return std::nullopt;
      return g_->sunRashiAt(d->sunset);
    };
    // A day owns a sign change that happened between yesterday's sunset and its own. A change at
    // 20:00 therefore belongs to the following day. If either sunset is missing there is no
    // answer.
    const auto sankrantiOf = [&](int k) -> std::optional<int> {
      const auto here = rashiAtSunset(k), before = rashiAtSunset(k - 1);
      if (here && before && *here != *before) return here;
      return std::nullopt;
    };
    if (const auto rashi = sankrantiOf(0)) {
      const std::string rashiName = rashiNameOf_(*rashi);
      emit("sankranti", "sankranti", rashiName);
      for (const SankrantiFestival& f : regionalSankrantiFestivals()) {
        if (f.rashi == *rashi && regionMatches(f.regions, c_.region)) emit(f.key, "sankranti", rashiName);
      }
    }
    meshaNewYears();
    const auto next = sankrantiOf(1);
    const auto prev = sankrantiOf(-1);
    const bool northern =
        c_.region == "all" || c_.region == "punjab" || c_.region == "haryana" || c_.region == "himachal-pradesh";
    const bool odisha = c_.region == "all" || c_.region == "odisha";
    // The eve is found by asking whether tomorrow is the sankranti day of rashi 9.
    if (next == 9 && northern) emit("lohri", "major");
    // Raja Parba spans the day before, the day of and the day after the Mithuna sankranti.
    if (next == 2 && odisha) emit("raja_pahili", "major");
    if (prev == 2 && odisha) emit("raja_basi", "major");
  }

  // The Sun's one entry into rashi 0 gives three dates by three conventions: during today's civil
  // day, during yesterday's civil day, or between yesterday's sunrise and today's.
  void meshaNewYears() {
    const HinduDay& today = *day(0);
    // localDay returns midnight as a wall-clock value; subtracting the offset turns it into a real
    // instant. With an offset of 330 minutes this is 18:30 UTC of the previous date.
    const Instant midnight = g_->localDay(today.sunrise) - static_cast<Instant>(g_->offsetMinutes()) * kMinuteMs;
    const int atMidnight = g_->sunRashiAt(midnight);
    const int atNextMidnight = g_->sunRashiAt(midnight + kDayMs);
    const int atPrevMidnight = g_->sunRashiAt(midnight - kDayMs);
    // Each test below needs the Sun in rashi 0 at one of these moments, so most of the year ends
    // here.
    if (atMidnight != 0 && atNextMidnight != 0 && atPrevMidnight != 0 && g_->sunRashiAt(today.sunrise) != 0) return;
    const bool vaisakhi = atMidnight != 0 && atNextMidnight == 0;
    const bool pohela = atPrevMidnight != 0 && atMidnight == 0;
    bool vishu = false;
    if (const auto& y = day(-1)) vishu = g_->sunRashiAt(today.sunrise) == 0 && g_->sunRashiAt(y->sunrise) != 0;
    const std::string mesha = rashiNameOf_(0);
    const auto listed = [&](std::initializer_list<const char*> regions) {
      if (c_.region == "all") return true;
      for (const char* r : regions)
        if (c_.region == r) return true;
      return false;
    };
    if (vaisakhi && listed({"punjab", "haryana"})) emit("baisakhi", "sankranti", mesha);
    if (vishu && listed({"kerala"})) emit("vishu", "sankranti", mesha);
    if (pohela && listed({"west-bengal"})) emit("pohela_boishakh", "sankranti", mesha);
  }

  // Accepts nakshatra 2 at sunrise or sunset, or its passing unseen between two sunrises, shown by
  // 1 today and 3 at the next.
  bool isKrittikaDay(const HinduDay& d) {
    return n(d.sunrise) == 2 || n(d.sunset) == 2 || (n(d.sunrise) == 1 && n(d.nextSunrise) == 3);
  }

  bool masikKarthigaiToday() {
    const HinduDay& d = *day(0);
    const auto& y = day(-1);
    // If yesterday's sunset already had the nakshatra, yesterday was the day, and this stops a
    // second entry.
    const bool notYesterdayEvening = !y || n(y->sunset) != 2;
    if ((n(d.sunrise) == 2 || n(d.sunset) == 2) && notYesterdayEvening) return true;
    return n(d.sunrise) == 1 && n(d.sunset) != 2 && n(d.nextSunrise) == 3;
  }

  // Rank of a Krittika day: (0 when the full moon near it has the Sun in Vrischika, else 1;
  // distance to that full moon).
  std::optional<std::pair<int, Instant>> karthigaiRank(const HinduDay& d) {
    const auto full = findElongation(180, d.sunrise - 5 * kDayMs, 10);
    if (!full) return std::nullopt;
    // Pairs compare by first element and then by distance, so the smaller pair is the better day
    // and the solar sign outweighs nearness.
    return std::pair{g_->sunRashiAt(*full) == 7 ? 0 : 1, std::llabs(*full - d.sunrise)};
  }

  bool karthigaiDeepamToday() {
    const HinduDay& today = *day(0);
    if (g_->sunRashiAt(today.sunset) != 7) return false;
    const auto mine = karthigaiRank(today);
    if (!mine) return false;
    // The neighbouring return lies about 27.3 days away. Ten sunrises from 31 days back or 24 days
    // ahead cover it in either direction.
    for (int64_t offsetDays : {-31, 24}) {
      try {
        Instant r = getSunrise(today.sunrise + offsetDays * kDayMs - 2 * kHourMs, g_->location());
        for (int i = 0; i < 10; ++i) {
          const auto d = dayFromSunrise(r, g_->location());
          if (!d) break;
          if (isKrittikaDay(*d)) {
            if (g_->sunRashiAt(d->sunset) == 7) {
              const auto theirs = karthigaiRank(*d);
              // Today loses to a better-ranked day, and on an equal rank to the earlier one, so
              // two candidates in the same solar month cannot both win.
              if (theirs && (*theirs < *mine || (*theirs == *mine && d->sunrise < today.sunrise))) return false;
            }
            // The first matching day found in each direction is the only one compared.
            break;
          }
          r = d->nextSunrise;
        }
      } catch (const PanchangError& e) {
        if (!isPolar(e)) throw;
      }
    }
    return true;
  }
};

}  // namespace

// Expects sunrise, sunset and next sunrise in rising order. For 6:00, 18:00 and 6:00 it gives
// Madhyahna 10:48 to 13:12, Aparahna 13:12 to 15:36, Pradosha 18:00 to 20:24, Nishita 23:36 to
// 0:24 and Arunodaya 4:24 to 6:00.
Window kalaWindow(Kala kala, Instant r, Instant s, Instant rNext) {
  const Instant d = s - r, n = rNext - s;
  const auto window = [](Instant a, Instant b) {
    Window w;
    w.start = a;
    w.end = b;
    return w;
  };
  switch (kala) {
    case Kala::Madhyahna:
      return window(r + 2 * d / 5, r + 3 * d / 5);
    case Kala::Aparahna:
      return window(r + 3 * d / 5, r + 4 * d / 5);
    case Kala::Pradosha:
      return window(s, s + n / 5);
    case Kala::Nishita:
      return window(s + 7 * n / 15, s + 8 * n / 15);
    case Kala::Daytime:
      return window(r, s);
    case Kala::Arunodaya:
      return window(r - kArunodayaMs, r);
  }
  return window(r, s);
}

DayGeometry::DayGeometry(HinduDay today, GeoLocation location, int offsetMinutes, SkyFunctions sky)
    : today_(today), location_(location), offsetMinutes_(offsetMinutes), sky_(std::move(sky)) {
  // Seeds the recursion of day(), which works outwards from day 0 in both directions.
  days_.emplace(0, today_);
}

// Builds day k from its neighbour nearer to today. The returned reference points into days_, and
// callers hold several at once, so the container must keep references valid when more days are
// added.
const std::optional<HinduDay>& DayGeometry::day(int k) {
  if (auto it = days_.find(k); it != days_.end()) return it->second;
  std::optional<HinduDay> built;
  if (k > 0) {
    if (const auto& prev = day(k - 1)) built = dayFromSunrise(prev->nextSunrise, location_);
  } else {
    if (const auto& next = day(k + 1)) {
      try {
        // Starting 26 hours back leaves room for the previous sunrise to be a little over a day
        // earlier.
        const Instant r = getSunrise(next->sunrise - 26 * kHourMs, location_);
        if (r <= next->sunrise - 12 * kHourMs) {
          auto d = dayFromSunrise(r, location_);
          // The found day must end exactly at the known sunrise. This keeps the days joined
          // without gap or overlap.
          if (d && d->nextSunrise == next->sunrise) built = d;
        }
      } catch (const PanchangError& e) {
        if (!isPolar(e)) throw;
      }
    }
  }
  // A missing day is stored as well, so it is not searched again, and days beyond it on the same
  // side come out missing too.
  return days_.emplace(k, built).first->second;
}

// Each tithi is 12 degrees of the Moon's lead over the Sun, so a lead of 100 degrees gives index
// 8. The cap keeps the index in range should rounding yield a full circle.
int DayGeometry::tithiAt(Instant t) const {
  const int i = static_cast<int>(std::floor(normalizeDegrees(sky_.moon(t) - sky_.sun(t)) / 12.0));
  return std::min(i, 29);
}
int DayGeometry::nakshatraAt(Instant t) const {
  const int i = static_cast<int>(std::floor(normalizeDegrees(sky_.moon(t)) / NAKSHATRA_SPAN));
  return std::min(i, 26);
}
int DayGeometry::sunRashiAt(Instant t) const { return rashiIndex(sky_.sun(t)); }

// Finds when the lead of the Moon over the Sun reaches the target, at the crossing nearest the
// reference. The cache is keyed by target alone, so callers must keep using the same reference;
// here they pass today's sunrise.
Instant DayGeometry::elongationReaches(double target, Instant reference) {
  target = normalizeDegrees(target);
  if (auto it = reaches_.find(target); it != reaches_.end()) return it->second;
  const auto elong = [&](Instant t) { return normalizeDegrees(sky_.moon(t) - sky_.sun(t)); };
  // Before the target: still short of it by less than 180 degrees.
  const auto before = [&](Instant t) { return normalizeDegrees(elong(t) - target) > 180.0; };
  double ahead = normalizeDegrees(target - elong(reference));
  // Turns the gap into a signed one, so the nearer crossing is chosen: a lead of 168 and target
  // 174 give 6 degrees, or about 11.8 hours ahead, while a target just passed gives a small
  // negative step.
  if (ahead > 180) ahead -= 360;
  const auto estimate = reference + static_cast<Instant>(ahead / kElongationDegPerDay * kDayMs);
  // Rounds down to the fixed grid, also for negative instants, where the plain remainder would be
  // negative.
  Instant g = estimate - ((estimate % kGridMs) + kGridMs) % kGridMs;
  // The two loops slide the bracket until the target lies inside it. Each is limited to 64 steps,
  // or 16 days.
  for (int i = 0; i < 64 && !before(g); ++i) g -= kGridMs;
  for (int i = 0; i < 64 && before(g + kGridMs); ++i) g += kGridMs;
  Instant lo = g, hi = g + kGridMs;
  // The lower end stays before the target and the upper end at or past it. Fifteen halvings shrink
  // 6 hours to under a second, and returning the upper end means the new tithi has already begun
  // at that instant.
  while (hi - lo > 1000) {
    const Instant mid = lo + (hi - lo) / 2;
    (before(mid) ? lo : hi) = mid;
  }
  reaches_.emplace(target, hi);
  return hi;
}

TithiSpan DayGeometry::tithiSpan(int tithi) {
  const Instant r = today_.sunrise;
  // The remainder makes tithi 29 end at 0 degrees, the start of the next cycle. Both ends are
  // sought around today's sunrise, so callers first check that the tithi is near.
  return {elongationReaches(12.0 * tithi, r), elongationReaches(12.0 * ((tithi + 1) % 30), r)};
}

// The result is a wall-clock value, good for comparing dates; turning it into an instant needs the
// offset subtracted.
Instant DayGeometry::localDay(Instant t) const { return utcDayStart(toWallClock(t, offsetMinutes_)); }

FestivalContext festivalContextOf(const FestivalDayContext& day) {
  FestivalContext c;
  c.tithiIndex = day.tithi.index;
  c.nakshatraIndex = day.nakshatra.index;
  c.varaIndex = day.vara;
  c.chandraMasaIndex = day.chandramasa.amantaIndex;
  c.isAdhika = day.chandramasa.isAdhika;
  c.amantaMasaName = day.chandramasa.amantaName;
  c.purnimantaMasaName = day.chandramasa.purnimantaName;
  c.varaMasaIndex = day.chandramasa.index;
  c.solarMasaIndex = day.solarMasa;
  c.region = normaliseRegion(day.region);
  // Languages other than Hindi use English texts.
  c.language = day.language == "hi" ? "hi" : "en";
  if (day.bhadra) c.bhadraEnd = day.bhadra->end;
  if (!day.hasDayGeometry) {
    // Without geometry the month for weekday rules can be supplied by the caller, as it cannot be
    // derived from the Sun here.
    if (day.varaMasa) c.varaMasaIndex = *day.varaMasa;
    return c;
  }
  c.geometry = std::make_shared<DayGeometry>(HinduDay{day.sunrise, day.sunset, day.nextSunrise}, day.location,
                                             day.offsetMinutes, day.sky);
  const auto moonrise = getMoonrise(day.sunrise, day.location);
  // A moonrise at or after the next sunrise belongs to tomorrow, and today is then left without
  // one.
  if (moonrise && *moonrise < day.nextSunrise) c.moonrise = moonrise;
  if (c.region == "nepal") {
    // Months by the Sun: the rashi at the next local midnight, one on.
    const Instant nextMidnight =
        c.geometry->localDay(day.sunrise) + kDayMs - static_cast<Instant>(day.offsetMinutes) * kMinuteMs;
    // The remainder wraps rashi 11 round to month 0.
    c.varaMasaIndex = (c.geometry->sunRashiAt(nextMidnight) + 1) % 12;
  }
  return c;
}

std::vector<FestivalEntry> festivalsOfDay(const FestivalContext& context, const FestivalNameOf& nameOf,
                                          const RashiNameOf& rashiNameOf) {
  // A context without geometry is still evaluated; only geometry lacking its own day yields
  // nothing.
  if (context.geometry && !context.geometry->day(0)) return {};
  return DayRules(context, nameOf, rashiNameOf).run();
}

std::vector<FestivalEntry> festivalsOfDay(const FestivalContext& context) {
  const std::string language = context.language;
  const LocaleTable& names = localeTable(language);
  const FestivalNameOf nameOf = [&](std::string_view key) {
    // Texts are sought first among the festival names, then in the locale's general table; failing
    // both, the key itself is shown, so a missing translation stays visible.
    if (auto text = festivalText(key, language)) return *text;
    if (auto it = names.misc.find(key); it != names.misc.end()) return it->second;
    return std::string(key);
  };
  const RashiNameOf rashiNameOf = [&](int rashi) {
    if (rashi >= 0 && rashi < static_cast<int>(names.masaNames.size())) return names.masaNames[rashi];
    return "Rashi " + std::to_string(rashi);
  };
  return festivalsOfDay(context, nameOf, rashiNameOf);
}

std::vector<DatedFestival> computeFestivalsInRange(Instant start, Instant end, const GeoLocation& location,
                                                   const PanchangOptions& options) {
  // All arguments are checked before the first almanac is computed.
  validateDate(start);
  validateDate(end);
  validateLocation(location);
  if (start > end) {
    throw RangeError("start (" + toIsoString(start) + ") must be \xE2\x89\xA4 end (" + toIsoString(end) + ")");
  }
  PanchangOptions po = options;
  po.computeEndTimes = false;
  // The almanac's own festival section is filled through its hook; the rules run here on
  // the day it hands back, so the result does not depend on how the hook is wired.
  po.sections = std::vector<std::string>{"eclipse", "lunarWindows"};
  std::vector<DatedFestival> out;
  auto seq = localMidnightSequence(start, po.timezone);
  // The end is inclusive: a local midnight equal to it is still processed.
  for (Instant t = seq.next(); t <= end; t = seq.next()) {
    const Instant probe = clampToSupportedRange(t);
    const auto day = getDailyPanchang(probe, location, po);
    // A day for which no almanac can be made is left out without ending the range.
    if (!day) continue;
    FestivalDayContext hook;
    hook.hasDayGeometry = true;
    hook.sunrise = day->sun.rise;
    hook.sunset = day->sun.set;
    hook.nextSunrise = day->sun.nextRise;
    hook.location = location;
    hook.offsetMinutes = day->offsetMinutes;
    // The first tithi and nakshatra of the day serve as those in force at sunrise, which is how
    // DayRules reads these indices.
    hook.tithi = day->tithis.front().element;
    hook.nakshatra = day->nakshatras.front().element;
    hook.vara = day->vara.index;
    hook.chandramasa = day->chandramasa;
    hook.solarMasa = day->masa.index;
    hook.bhadra = day->inauspicious.bhadra;
    hook.region = po.region;
    hook.language = po.language;
    // Copied into both lambdas, because the sky functions are stored in the geometry and must not
    // depend on a local of this loop.
    const std::string ayanamsa = po.ayanamsa;
    hook.sky = {[ayanamsa](Instant x) { return getSiderealMoonLongitude(x, ayanamsa); },
                [ayanamsa](Instant x) { return getSiderealSunLongitude(x, ayanamsa); }};
    for (FestivalEntry& f : festivalsOfDay(festivalContextOf(hook))) out.push_back({probe, std::move(f)});
    for (const FestivalEntry& f : day->festivals) {
      // Eclipses are the only entries taken from the almanac's own list, placed after the rule
      // results of the same day.
      if (f.type == "eclipse") out.push_back({probe, f});
    }
  }
  return out;
}

std::vector<DatedFestival> computeFestivalsForYear(double year, const GeoLocation& location,
                                                   const PanchangOptions& options) {
  // Rejects NaN, infinities and fractions before the value becomes an integer.
  if (!std::isfinite(year) || std::floor(year) != year) {
    throw RangeError("year must be integer, got " + runtime::numberToString(year));
  }
  const int64_t y = boundedYear(year);
  const InstantSpan span = yearBoundsInZone(y, options.timezone);
  validateYearSpan(y, span.start, span.end);
  validateLocation(location);
  // Years at the edge of the supported range are cut to it instead of failing on their outer days.
  return computeFestivalsInRange(clampToSupportedRange(span.start), clampToSupportedRange(span.end), location, options);
}

}  // namespace kirav::engine
