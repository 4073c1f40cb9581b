#pragma once
// The study layer's Sade Sati search: it keeps a Saturn sign cache, tolerates longer
// retrograde gaps than the engine's, splits the arc into phase intervals and runs as
// resumable steps so that it can yield every few ms.

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

#include "kirav/engine/sade-sati.hpp"

namespace kirav::jyotish {

// Resumable study search: each step() does work until `deadline` (at least one unit) and
// returns true once the result is ready. The synchronous forms run it to the end.
class SadeSatiTask {
 public:
  enum class Goal { State, Study };
  SadeSatiTask(double natalMoonRashi, engine::Instant at, Goal goal);
  // The phase timeframes of a state already known.
  SadeSatiTask(double natalMoonRashi, const engine::SadeSatiState& known);
  ~SadeSatiTask();
  SadeSatiTask(SadeSatiTask&&) noexcept;
  bool step(std::chrono::steady_clock::time_point deadline);
  bool done() const;
  const engine::SadeSatiStudy& result() const;  // only once done

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

engine::SadeSatiState calculateSadeSati(double natalMoonRashi, engine::Instant at);
std::vector<engine::SadeSatiPhaseTimeframe> calculateSadeSatiPhaseTimeframes(double natalMoonRashi,
                                                                             const engine::SadeSatiState& state);
engine::SadeSatiStudy calculateSadeSatiStudy(double natalMoonRashi, engine::Instant at);
// Slices of at most about 4 ms with `yieldBetween` called between them (it may throw to
// cancel).
engine::SadeSatiStudy calculateSadeSatiStudyAsync(double natalMoonRashi, engine::Instant at,
                                                  const std::function<void()>& yieldBetween);

// Saturn's sidereal sign as the study layer reads it, through its bounded cache.
int cachedSaturnSign(engine::Instant t);
void clearSaturnSignCache();
std::size_t saturnSignCacheSize();

}  // namespace kirav::jyotish
