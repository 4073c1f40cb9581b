/*
 * Finds the Sade Sati state for a natal Moon sign at an instant, and the dated intervals of its
 * three phases. SadeSatiTask runs the search as a state machine in small units, so a caller can
 * stop at a deadline and go on later. From an instant outside an arc it scans for the next entry;
 * from one inside it looks for both ends, and then walks the arc to collect the phases. Sign
 * lookups go through a cache shared by all tasks, and the plain functions at the end run a task to
 * completion.
 */
#include "kirav/jyotish/sade-sati.hpp"

#include <cmath>
#include <deque>
#include <mutex>

#include "kirav/engine/ayanamsa.hpp"
#include "kirav/engine/errors.hpp"
#include "kirav/engine/validation.hpp"

namespace kirav::jyotish {

using namespace engine;

namespace {

// Coarse step of the scans; a change seen between two weekly samples is then narrowed down.
constexpr int64_t kWeek = 7 * kDayMs;

}  // namespace

namespace {

// Instants of 1900-01-01 and 2101-01-01.
constexpr Instant kCacheStart = -2'208'988'800'000;
constexpr Instant kCacheEnd = 4'133'980'800'000;

// Each entry holds for a span around its instant: within radiusMs on either side, Saturn is taken
// to be in the same sign. The mutex guards the entries, since the one cache serves all threads.
struct SignCache {
  struct Entry {
    Instant t;
    int sign;
    double radiusMs;
  };
  std::mutex mutex;
  std::deque<Entry> entries;
};
SignCache& signCache() {
  static SignCache c;
  return c;
}

// The end instant itself is outside. The range decides both what is cached and when the task
// leaves the state to the engine.
bool inStudyRange(Instant t) { return t >= kCacheStart && t < kCacheEnd; }

}  // namespace

int cachedSaturnSign(Instant t) {
  const bool cacheable = inStudyRange(t);
  SignCache& c = signCache();
  if (cacheable) {
    std::lock_guard lock(c.mutex);
    for (const auto& e : c.entries)
      if (std::fabs(static_cast<double>(t - e.t)) <= e.radiusMs) return e.sign;
  }
  // The lock is not held during this calculation, so other threads can use the cache meanwhile.
  // Two threads may both miss and add entries for the same time, which does no harm.
  const double l = saturnSiderealLongitude(t, "lahiri");
  const int sign = rashiIndex(l);
  if (cacheable) {
    const double deg = degreeInRashi(l);
    // Distance to the nearer sign edge, less a small margin, divided by a speed of 0.2 degrees a
    // day. At 10 degrees into a sign the entry holds for about 10 / 0.2 = 50 days each way; at 29
    // degrees, about 5. The reuse is right only while Saturn moves no faster than that.
    const double radiusDays = std::max(0.0, std::min(deg, 30 - deg) - 0.0000001) / 0.2;
    std::lock_guard lock(c.mutex);
    // At 256 entries the oldest one makes room, whether or not it was used lately.
    if (c.entries.size() >= 256) c.entries.pop_front();
    c.entries.push_back({t, sign, radiusDays * kDayMs});
  }
  return sign;
}

void clearSaturnSignCache() {
  std::lock_guard lock(signCache().mutex);
  signCache().entries.clear();
}

std::size_t saturnSignCacheSize() {
  std::lock_guard lock(signCache().mutex);
  return signCache().entries.size();
}

// The work as an explicit machine: every unit computes at most one Saturn sign.
struct SadeSatiTask::Impl {
  // Outside an arc the path is Entry, then EntryBisect. Inside one it is Back, BackRefine,
  // Forward, ForwardRefine. The Walk stages then alternate with WalkBisect until the arc is
  // covered.
  enum class Stage {
    Start,
    Entry,
    EntryBisect,
    Back,
    BackRefine,
    Forward,
    ForwardRefine,
    WalkStart,
    Walk,
    WalkBisect,
    Done
  };
  int moon = 0;
  Instant at = 0;
  Goal goal;
  Stage stage = Stage::Start;
  SadeSatiStudy out;

  // The arc being searched (the state at `origin`).
  Instant origin = 0;
  SadeSatiState state;
  bool second = false;  // the state recomputed at nextArcStart for the timeframes
  // Scan bookkeeping.
  int64_t i = 0;
  // lastIn is the last sample inside the arc during Back and Forward, but the last one outside
  // during Entry. lo and hi bracket a change during the bisect stages.
  Instant lastIn = 0, lo = 0, hi = 0;
  int64_t outsideDays = 0;
  int k = 0;
  // Walk bookkeeping.
  Instant arcStart = 0, arcEnd = 0, t = 0, next = 0;
  int phase = 0, nextPhase = 0;
  // Phase and start of each stretch; a stretch ends where the next begins.
  std::vector<std::pair<int, Instant>> runs;

  // Zero means outside the arc; 1 to 3 are its phases.
  int phaseAt(Instant x) const { return engine::sadeSatiPhase(cachedSaturnSign(x), moon); }

  void beginState(Instant from) {
    origin = from;
    state = {};
    const int p = phaseAt(from);
    i = 0;
    if (p == 0) {
      lastIn = from;  // here: the last instant outside
      stage = Stage::Entry;
    } else {
      state.active = true;
      state.phase = p;
      lastIn = from;
      outsideDays = 0;
      stage = Stage::Back;
    }
  }

  void stateDone() {
    // The first pass supplies the reported state. A second pass, started at nextArcStart, is there
    // to find the bounds of that arc and must not overwrite out.state.
    if (!second) {
      out.state = state;
      if (goal == Goal::State) {
        stage = Stage::Done;
        return;
      }
      if (state.active) {
        startWalk(state);
      } else if (state.nextArcStart) {
        second = true;
        beginState(*state.nextArcStart);
      } else {
        finishEmpty();
      }
      return;
    }
    startWalk(state);
  }

  void startWalk(const SadeSatiState& s) {
    // Without both ends there is no arc to walk, so the three phases are reported without
    // intervals.
    if (!s.currentArcStart || !s.currentArcEnd) return finishEmpty();
    arcStart = *s.currentArcStart;
    arcEnd = *s.currentArcEnd;
    stage = Stage::WalkStart;
  }

  void finishEmpty() {
    out.phaseTimeframes.clear();
    for (int p = 1; p <= 3; ++p) out.phaseTimeframes.push_back({std::nullopt, false, {}, p, std::nullopt});
    stage = Stage::Done;
  }

  void finishWalk() {
    out.phaseTimeframes.clear();
    for (int p = 1; p <= 3; ++p) {
      SadeSatiPhaseTimeframe f{std::nullopt, false, {}, p, std::nullopt};
      for (std::size_t r = 0; r < runs.size(); ++r) {
        if (runs[r].first != p) continue;
        // With runs (1, A), (2, B), (1, C), (2, D), phase 1 gets A to B and C to D, and its two
        // intervals set hasRetrogradeReturn. The last run ends at arcEnd. Runs of phase 0, where
        // Saturn is briefly outside, are skipped but still end the run before them.
        const Instant end = r + 1 < runs.size() ? runs[r + 1].second : arcEnd;
        f.intervals.push_back({runs[r].second, end});
      }
      if (!f.intervals.empty()) {
        f.startDate = f.intervals.front().startDate;
        f.endDate = f.intervals.back().endDate;
        f.hasRetrogradeReturn = f.intervals.size() > 1;
      }
      out.phaseTimeframes.push_back(std::move(f));
    }
    stage = Stage::Done;
  }

  // One unit of work.
  void advance() {
    switch (stage) {
      case Stage::Start:
        return beginState(at);
      case Stage::Entry: {
        ++i;
        // 10950 days are 30 years of 365 days: week 1564 (10948 days) is still tested, week 1565
        // is not.
        if (i * 7 > 10950) {
          // Nothing within the study's range: the engine's answer stands.
          state = computeSadeSati(moon, origin);
          return stateDone();
        }
        const Instant x = origin + i * kWeek;
        if (phaseAt(x) != 0) {
          lo = lastIn, hi = x;
          stage = Stage::EntryBisect;
        } else {
          lastIn = x;
        }
        return;
      }
      case Stage::EntryBisect: {
        // lo stays outside and hi inside, so the reported start lies within the arc, at most a day
        // after the entry. A week takes three halvings: 3.5, 1.75, 0.875 days.
        if (hi - lo <= kDayMs) {
          state.nextArcStart = hi;
          return stateDone();
        }
        const Instant mid = lo + (hi - lo) / 2;
        (phaseAt(mid) != 0 ? hi : lo) = mid;
        return;
      }
      case Stage::Back:
      case Stage::Forward: {
        const int dir = stage == Stage::Back ? -1 : 1;
        // Looks back at most 12 years and ahead at most 30; a boundary not found in that range is
        // left empty.
        const int64_t range = dir < 0 ? 365 * 12 : 365 * 30;
        ++i;
        if (i * 7 > range) {
          (dir < 0 ? state.currentArcStart : state.currentArcEnd) = std::nullopt;
          return nextBoundary(dir);
        }
        const Instant x = origin + dir * i * kWeek;
        // A spell outside counts as part of the arc until it reaches 400 days, so a retrograde dip
        // does not end it. 57 weekly samples outside make 399 days and the scan goes on; the 58th
        // makes 406 and ends it.
        if (phaseAt(x) != 0) {
          lastIn = x;
          outsideDays = 0;
        } else if ((outsideDays += 7) >= 400) {
          k = 0;
          stage = dir < 0 ? Stage::BackRefine : Stage::ForwardRefine;
        }
        return;
      }
      case Stage::BackRefine:
      case Stage::ForwardRefine: {
        const int dir = stage == Stage::BackRefine ? -1 : 1;
        ++k;
        if (k > 14) {
          (dir < 0 ? state.currentArcStart : state.currentArcEnd) = std::nullopt;
          return nextBoundary(dir);
        }
        // Steps by days from the last inside sample. The weekly sample after it was outside, so
        // the edge normally turns up by k = 7.
        const Instant x = lastIn + dir * k * kDayMs;
        // Going back, x is outside, so the start is one day later, on the last tested instant
        // inside. Going forward, the end is x itself, the first tested instant outside.
        if (phaseAt(x) == 0) {
          (dir < 0 ? state.currentArcStart : state.currentArcEnd) = dir < 0 ? x + kDayMs : x;
          return nextBoundary(dir);
        }
        return;
      }
      case Stage::WalkStart:
        t = arcStart;
        phase = phaseAt(t);
        runs.assign(1, {phase, arcStart});
        stage = Stage::Walk;
        return;
      case Stage::Walk: {
        // The last step is cut at arcEnd, where the walk finishes without sampling the phase.
        next = std::min(t + kWeek, arcEnd);
        if (next >= arcEnd) return finishWalk();
        nextPhase = phaseAt(next);
        if (nextPhase == phase) {
          t = next;
          return;
        }
        lo = t, hi = next;
        stage = Stage::WalkBisect;
        return;
      }
      case Stage::WalkBisect: {
        if (hi - lo <= kMinuteMs) {
          // The phase is read again at hi because the bisect moves hi to any phase other than the
          // old one, which need not be nextPhase. The walk goes on from hi, so a further change in
          // the same week is still looked for.
          const int p = phaseAt(hi);
          runs.push_back({p, hi});
          phase = p;
          t = hi;
          stage = Stage::Walk;
          return;
        }
        const Instant mid = lo + (hi - lo) / 2;
        (phaseAt(mid) == phase ? lo : hi) = mid;
        return;
      }
      case Stage::Done:
        return;
    }
  }

  void nextBoundary(int dir) {
    if (dir < 0) {
      // The forward scan starts afresh from the origin, not from where the backward one ended.
      i = 0;
      lastIn = origin;
      outsideDays = 0;
      stage = Stage::Forward;
      return;
    }
    stateDone();
  }

  // Timeframes of a known state: its own arc, or the arc that starts at nextArcStart.
  void walkKnown(const SadeSatiState& known) {
    out.state = known;
    if (known.active) return startWalk(known);
    if (!known.nextArcStart) return finishEmpty();
    // Makes stateDone go straight to the walk and leave the known state in the result.
    second = true;
    beginState(*known.nextArcStart);
  }
};

SadeSatiTask::SadeSatiTask(double natalMoonRashi, Instant at, Goal goal) : impl_(std::make_unique<Impl>()) {
  impl_->goal = goal;
  impl_->at = at;
  // Requires a whole number from 0 to 11; a fraction such as 3.5 goes to the engine instead.
  const bool valid = std::isfinite(natalMoonRashi) && std::trunc(natalMoonRashi) == natalMoonRashi &&
                     natalMoonRashi >= 0 && natalMoonRashi <= 11;
  if (!valid || !inStudyRange(at)) {
    // Outside the study's range the engine answers, errors included.
    const SadeSatiState engineState = computeSadeSati(natalMoonRashi, at);
    impl_->moon = static_cast<int>(natalMoonRashi);
    impl_->out.state = engineState;
    if (goal == Goal::State)
      impl_->stage = Impl::Stage::Done;
    else
      impl_->walkKnown(engineState);
    return;
  }
  impl_->moon = static_cast<int>(natalMoonRashi);
}

SadeSatiTask::SadeSatiTask(double natalMoonRashi, const SadeSatiState& known) : impl_(std::make_unique<Impl>()) {
  impl_->goal = Goal::Study;
  impl_->moon = engine::checkNatalMoonRashi(natalMoonRashi);
  impl_->walkKnown(known);
}

SadeSatiTask::~SadeSatiTask() = default;
// A moved-from task has no Impl, so it must not be stepped or asked for a result.
SadeSatiTask::SadeSatiTask(SadeSatiTask&&) noexcept = default;

bool SadeSatiTask::step(std::chrono::steady_clock::time_point deadline) {
  // Runs at least one unit even if the deadline has passed, so repeated calls still make progress.
  // The clock is read after each unit, so a call can overrun by one unit.
  do {
    if (impl_->stage == Impl::Stage::Done) return true;
    impl_->advance();
  } while (std::chrono::steady_clock::now() < deadline);
  return impl_->stage == Impl::Stage::Done;
}

bool SadeSatiTask::done() const { return impl_->stage == Impl::Stage::Done; }
const SadeSatiStudy& SadeSatiTask::result() const { return impl_->out; }

namespace {
SadeSatiStudy runToEnd(SadeSatiTask task) {
  // With the latest possible deadline a single call normally reaches Done.
  while (!task.step(std::chrono::steady_clock::time_point::max())) {
  }
  return task.result();
}
}  // namespace

SadeSatiState calculateSadeSati(double natalMoonRashi, Instant at) {
  return runToEnd(SadeSatiTask(natalMoonRashi, at, SadeSatiTask::Goal::State)).state;
}

std::vector<SadeSatiPhaseTimeframe> calculateSadeSatiPhaseTimeframes(double natalMoonRashi,
                                                                     const SadeSatiState& state) {
  return runToEnd(SadeSatiTask(natalMoonRashi, state)).phaseTimeframes;
}

SadeSatiStudy calculateSadeSatiStudy(double natalMoonRashi, Instant at) {
  return runToEnd(SadeSatiTask(natalMoonRashi, at, SadeSatiTask::Goal::Study));
}

SadeSatiStudy calculateSadeSatiStudyAsync(double natalMoonRashi, Instant at,
                                          const std::function<void()>& yieldBetween) {
  SadeSatiTask task(natalMoonRashi, at, SadeSatiTask::Goal::Study);
  // Works in slices of about 4 ms on the caller's thread and returns when the study is complete.
  // yieldBetween may be empty; it runs between slices, not after the last.
  while (!task.step(std::chrono::steady_clock::now() + std::chrono::milliseconds(4))) {
    if (yieldBetween) yieldBetween();
  }
  return task.result();
}

}  // namespace kirav::jyotish
