/*
 * Finds the instants when the Moon-Sun elongation reaches a given angle, and derives lunar
 * quarters, bounding new moons and year tables from that one search. findElongation looks in a
 * shared memo first and otherwise runs a secant iteration that settles on a single millisecond.
 * nextLunarQuarter aims it at the next multiple of 90 degrees, boundingNewMoons aims it at 0 on
 * either side of an instant, and the range functions hop from one quarter to the next. Elongations
 * are degrees, instants are milliseconds, windows are days.
 */
#include "kirav/engine/lunar-phases.hpp"

#include <algorithm>
#include <bit>
#include <cmath>

#include "kirav/engine/ayanamsa.hpp"
#include "kirav/engine/errors.hpp"
#include "kirav/engine/moon.hpp"
#include "kirav/engine/sun.hpp"
#include "kirav/engine/time-zones.hpp"
#include "kirav/engine/validation.hpp"
#include "kirav/runtime/number-text.hpp"
#include "lunar-phases-memo.hpp"

namespace kirav::engine {
namespace {

constexpr double kSecantOffsetMs = 21'600'000;  // second point of the secant: 6 h earlier
constexpr double kMaxSecantStepMs = 172'800'000;
constexpr int kMaxSecantIterations = 40;
constexpr int64_t kQuarterGapMs = 518'400'000;  // 6 days: safely past one quarter, short of the next

// Into (-180, 180].
double wrap180(double x) {
  double r = std::fmod(x, kFullTurnDeg);
  if (r > 180.0) r -= kFullTurnDeg;
  if (r <= -180.0) r += kFullTurnDeg;
  return r;
}

ElongationSearchTable& searchTable() {
  static ElongationSearchTable table;
  return table;
}

// The first guess is the forward distance to the target at the mean rate. With target 90 and
// elongation 350 at start, wrap180(-260) is 100, about 8.2 days ahead; a target just passed gives
// nearly 360, the following month.
std::optional<Instant> secantSearch(double target, Instant start, double windowDays) {
  auto residual = [&](double t) { return wrap180(elongationAt(static_cast<Instant>(std::llround(t))) - target); };
  double ahead = wrap180(target - elongationAt(start));
  if (ahead < 0) ahead += 360.0;
  double s = static_cast<double>(start) + ahead / kMeanElongationDegPerDay * kDayMs;
  double o = s - kSecantOffsetMs;
  double ro = residual(o);
  for (int i = 0; i < kMaxSecantIterations; ++i) {
    const double rs = residual(s);
    if (std::fabs(rs) < 1e-9) break;
    const double slope = (rs - ro) / (s - o);
    double step = (slope != 0 && std::isfinite(slope)) ? -rs / slope : -rs / kMeanElongationDegPerMs;
    step = std::clamp(step, -kMaxSecantStepMs, kMaxSecantStepMs);
    o = s;
    ro = rs;
    s += step;
    if (std::fabs(step) < 1.0) break;
  }
  // This must come before llround, which has no meaningful result for NaN or a huge value; below
  // 9e15 whole milliseconds are also exact in a double.
  if (!std::isfinite(s) || std::fabs(s) > 9e15) return std::nullopt;
  // The secant stops within a millisecond of the root, on a side that depends on where it
  // started; settling on the millisecond whose residual is smallest makes every search for
  // the same root return the same instant.
  Instant best = std::llround(s);
  double bestResidual = std::fabs(residual(static_cast<double>(best)));
  // Both neighbours are fixed before the loop starts, so changing best does not shift them, and a
  // tie keeps the earlier choice.
  for (Instant c : {best - 1, best + 1}) {
    const double r = std::fabs(residual(static_cast<double>(c)));
    if (r < bestResidual) {
      best = c;
      bestResidual = r;
    }
  }
  const auto found = static_cast<double>(best);
  // A root rounded to 1 ms before start still counts, and the return below lifts it to start, so
  // no result precedes the request.
  if (found < static_cast<double>(start) - 1.0 || found > static_cast<double>(start) + windowDays * kDayMs)
    return std::nullopt;
  return std::max(start, best);
}

// A new moon found within 2 ms after t is t's own new moon (the root's rounding).
Instant snapToReference(Instant found, Instant t) { return (found > t && found - t <= 2) ? t : found; }

}  // namespace

std::size_t ElongationSearchKeyHash::operator()(const ElongationSearchKey& k) const {
  std::size_t h = std::hash<int64_t>{}(k.start);
  h = memoHashCombine(h, std::hash<uint64_t>{}(k.targetBits));
  return memoHashCombine(h, std::hash<uint64_t>{}(k.windowBits));
}

double elongationAt(Instant t, const LongitudeFunctions* fns) {
  if (fns && fns->moon && fns->sun) return normalizeDegrees(fns->moon(t) - fns->sun(t));
  return lunarElongation(t);
}

std::optional<Instant> findElongation(double targetDegrees, Instant start, double windowDays) {
  const ElongationSearchKey key{std::bit_cast<uint64_t>(targetDegrees), start, std::bit_cast<uint64_t>(windowDays)};
  // A failed search is stored as well, so a hit means only that the key is known; *hit may be an
  // empty optional.
  if (auto hit = searchTable().get(key)) return *hit;
  auto result = secantSearch(targetDegrees, start, windowDays);
  searchTable().put(key, result);
  return result;
}

void clearElongationMemo() { searchTable().clear(); }

const char* lunarQuarterName(int quarter) {
  static constexpr const char* kNames[] = {"new", "first_quarter", "full", "last_quarter"};
  return kNames[((quarter % 4) + 4) % 4];
}

LunarQuarterTime nextLunarQuarter(Instant t) {
  // An elongation of 200 gives floor 2 and target 270, while 300 gives 4, which wraps to 0, the
  // new moon. Exactly 90 already aims at 180.
  const int q = (static_cast<int>(std::floor(elongationAt(t) / 90.0)) + 1) % 4;
  auto time = findElongation(90.0 * q, t, 12);
  if (!time)
    throw PanchangError(PanchangErrorCode::SearchDiverged,
                        "no lunar quarter found within 12 days of " + toIsoString(t));
  return {q, *time};
}

BoundingNewMoons boundingNewMoons(Instant t) {
  constexpr double kLeadMs = 216'000'000;  // 2.5 days
  // Steps back at the mean rate: elongation 90 puts the estimate a quarter month before t. The
  // search then covers 2.5 days on each side, room for the true month's departure from the mean.
  const double estimate = static_cast<double>(t) - elongationAt(t) / 360.0 * kSynodicMonthMs;
  if (auto first = findElongation(0, static_cast<Instant>(std::llround(estimate - kLeadMs)), 5)) {
    const Instant prev = snapToReference(*first, t);
    if (prev <= t) {
      const auto from = static_cast<Instant>(std::llround(static_cast<double>(prev) + kSynodicMonthMs - kLeadMs));
      // Returning *next unsnapped is equivalent, since snapping could only have turned it into t,
      // which fails the test.
      if (auto next = findElongation(0, from, 5); next && snapToReference(*next, t) > t) return {prev, *next};
    }
  }
  // Fallback: walk new moons forward from 40 days back.
  auto found = findElongation(0, t - 40 * kDayMs, 45);
  if (!found)
    throw PanchangError(PanchangErrorCode::SearchDiverged,
                        "boundingNewMoons: no new moon found preceding reference instant");
  Instant prev = snapToReference(*found, t);
  for (int guard = 0; guard < 8; ++guard) {
    auto next = findElongation(0, prev + kDayMs, 45);
    if (!next) throw PanchangError(PanchangErrorCode::SearchDiverged, "boundingNewMoons: no subsequent new moon found");
    const Instant n = snapToReference(*next, t);
    if (n > t) return {prev, *next};
    prev = n;
  }
  throw PanchangError(PanchangErrorCode::SearchDiverged, "boundingNewMoons: no subsequent new moon found");
}

BoundingNewMoons NewMoonCache::bounding(Instant t) {
  for (const auto& e : entries_) {
    // Within 2 ms of either end snapping can change which new moon belongs to t, so those instants
    // are computed afresh.
    if (e.prev <= t && t < e.next && t - e.prev > 2 && e.next - t > 2) {
      ++hits_;
      return e;
    }
  }
  ++misses_;
  BoundingNewMoons pair = boundingNewMoons(t);
  entries_.push_back(pair);
  if (entries_.size() > 4) entries_.erase(entries_.begin());
  return pair;
}

std::vector<LunarQuarterEntry> computeMoonPhasesInRange(Instant start, Instant end) {
  validateDate(start, DateMode::Supported);
  validateDate(end, DateMode::Supported);
  if (start > end) throw RangeError("start (" + toIsoString(start) + ") must be ≤ end (" + toIsoString(end) + ")");
  const double spanDays = static_cast<double>(end - start) / kDayMs;
  // Each pass advances at least 6 days, so a 365-day span gets 61 + 60 steps; the extra ones cover
  // the 31-day lead-in.
  const auto maxSteps = static_cast<int64_t>(std::ceil(spanDays / 6.0)) + 60;
  std::vector<LunarQuarterEntry> out;
  LunarQuarterTime q = nextLunarQuarter(start - 31 * kDayMs);
  for (int64_t i = 0; i < maxSteps; ++i) {
    if (q.time > end) break;
    if (q.time >= start) out.push_back({lunarQuarterName(q.quarter), q.time});
    q = nextLunarQuarter(q.time + kQuarterGapMs);
  }
  return out;
}

InstantSpan yearTableSpan(double year, const Timezone& zone) {
  if (!(std::isfinite(year) && year == std::floor(year)))
    throw RangeError("year must be integer, got " + runtime::numberToString(year));
  const auto y = static_cast<int64_t>(std::clamp(year, -1e6, 1e6));  // beyond, an invalid date anyway
  const InstantSpan bounds = yearBoundsInZone(y, zone);
  // Checked on the raw bounds, since clamping would hide a year lying outside the supported range.
  validateYearSpan(y, bounds.start, bounds.end);
  return {clampToSupportedRange(bounds.start), clampToSupportedRange(bounds.end)};
}

std::vector<LunarQuarterEntry> computeMoonPhasesForYear(double year, const YearTableOptions& options) {
  const InstantSpan span = yearTableSpan(year, options.timezone);
  return computeMoonPhasesInRange(span.start, span.end);
}

}  // namespace kirav::engine
