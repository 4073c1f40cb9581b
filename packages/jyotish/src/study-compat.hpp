#pragma once
// The study-layer forms of engine operations that the calculators call, in one place.

#include "kirav/engine/compatibility.hpp"
#include "kirav/engine/panchang.hpp"
#include "kirav/engine/time-zones.hpp"
#include "kirav/jyotish/foundation.hpp"

namespace kirav::jyotish {

inline DailyPanchangFunction engineDailyPanchangInZone() {
  return [](engine::Instant t, const engine::GeoLocation& location, const engine::PanchangOptions& options) {
    engine::PanchangOptions fixed = options;
    if (options.timezone.isNamed()) fixed.timezone = engine::Timezone(engine::resolveUtcOffset(options.timezone, t));
    return engine::getDailyPanchang(t, location, fixed);
  };
}

inline engine::RelationshipMatching studyRelationshipMatching(const engine::RashiChart& vara,
                                                              const engine::RashiChart& vadhu) {
  return engine::application::computeRelationshipMatching(vara, vadhu);
}

}  // namespace kirav::jyotish

#include "kirav/engine/sade-sati.hpp"
#include "kirav/engine/varshaphala.hpp"

namespace kirav::jyotish {

inline engine::VarshaphalaResult studyVarshaphala(engine::Instant birth, int cycle, const engine::GeoLocation& location,
                                                  const engine::ChartOptions& options) {
  return engine::application::computeVarshaphala(birth, cycle, location, options);
}

inline engine::SadeSatiStudy studySadeSatiStudyAsync(int natalMoonRashi, engine::Instant at,
                                                     const std::function<void()>& yieldBetween) {
  return engine::application::calculateSadeSatiStudyAsync(natalMoonRashi, at, yieldBetween);
}

inline void clearStudySaturnCache() { engine::application::clearSaturnSignCache(); }

}  // namespace kirav::jyotish
