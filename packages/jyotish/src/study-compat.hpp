/*
 * Inline forwards that hand their arguments unchanged to an engine or jyotish calculation and
 * return its result, with no checks or state of their own. The daily Panchang one differs: it
 * computes nothing when called, but returns a callable that does the work when it is invoked.
 */
#pragma once
// The study-layer forms of engine operations that the calculators call, in one place.

#include <functional>

#include "kirav/engine/panchang.hpp"
#include "kirav/jyotish/compatibility.hpp"
#include "kirav/jyotish/foundation.hpp"
#include "kirav/jyotish/sade-sati.hpp"
#include "kirav/jyotish/varshaphala.hpp"

namespace kirav::jyotish {

// The returned lambda captures nothing, so it can be stored and called at any later time.
inline DailyPanchangFunction engineDailyPanchangInZone() {
  return [](engine::Instant t, const engine::GeoLocation& location, const engine::PanchangOptions& options) {
    return engine::getDailyPanchangInZone(t, location, options);
  };
}

inline engine::RelationshipMatching studyRelationshipMatching(const engine::RashiChart& vara,
                                                              const engine::RashiChart& vadhu) {
  return jyotish::computeRelationshipMatching(vara, vadhu);
}

inline engine::VarshaphalaResult studyVarshaphala(engine::Instant birth, int cycle, const engine::GeoLocation& location,
                                                  const engine::ChartOptions& options) {
  return jyotish::computeVarshaphala(birth, cycle, location, options);
}

// The study comes back by value rather than as a future, so the caller waits until the calculation
// has returned it.
inline engine::SadeSatiStudy studySadeSatiStudyAsync(int natalMoonRashi, engine::Instant at,
                                                     const std::function<void()>& yieldBetween) {
  return jyotish::calculateSadeSatiStudyAsync(natalMoonRashi, at, yieldBetween);
}

}  // namespace kirav::jyotish
