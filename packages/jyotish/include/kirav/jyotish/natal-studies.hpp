#pragma once
// The personal studies of a birth: the five natal calculators read from the D1 chart (Bhava
// Chalit, Ashtakavarga, the two Jaimini karaka schemes, KP cusps) and the timing studies read
// at a study instant (annual returns, Vimshottari, Sade Sati, transits, the daily Moon).

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "kirav/engine/ashtakavarga.hpp"
#include "kirav/engine/chart.hpp"
#include "kirav/engine/dasha.hpp"
#include "kirav/engine/doshas.hpp"
#include "kirav/engine/jaimini.hpp"
#include "kirav/engine/kp.hpp"
#include "kirav/engine/panchang.hpp"
#include "kirav/engine/sade-sati.hpp"
#include "kirav/jyotish/annual-returns.hpp"
#include "kirav/jyotish/chalit.hpp"
#include "kirav/jyotish/foundation.hpp"
#include "kirav/jyotish/study-slot.hpp"

namespace kirav::jyotish {

using KpCusps = std::array<engine::KpPoint, 12>;

// Deferred: nothing is computed until a calculator is called.
struct NatalStudyCalculators {
  std::function<ChalitResult()> chalit;
  std::function<engine::AshtakavargaResult()> ashtakavarga;  // with reductions
  std::function<engine::KarakaAssignment()> jaiminiSeven;    // "7-parashara"
  std::function<engine::KarakaAssignment()> jaiminiEight;    // "8-jaimini"
  std::function<KpCusps()> kpCusps;                          // Krishnamurti, Placidus (KP)
};
NatalStudyCalculators createNatalStudyCalculators(const engine::BirthMoment& birth,
                                                  std::shared_ptr<const engine::RashiChart> d1);

// The five above and the four synchronous timing studies at the study instant.
struct AdvancedStudyCalculators : NatalStudyCalculators {
  std::function<AnnualReturnsResult()> annualReturns;
  std::function<engine::VimshottariStudy()> dasha;
  std::function<engine::SadeSatiStudy()> sadeSati;
  std::function<engine::PlanetaryPositions()> transits;
};
AdvancedStudyCalculators createAdvancedStudyCalculators(const BirthRecord& birth,
                                                        std::shared_ptr<const engine::RashiChart> d1,
                                                        engine::Instant studyInstant);

// The Sade Sati study of a natal Moon sign at an instant, searched in 4 ms slices under the
// signal (AbortError when stopped).
engine::SadeSatiStudy calculateLocalSadeSatiStudy(int natalMoonRashi, engine::Instant studyInstant,
                                                  const StudySignal& signal);

// The Lahiri positions at the instant with the application's sign names (rashiNames);
// std::out_of_range "Invalid transit Rashi index." for a sign without a name.
engine::PlanetaryPositions calculateTransitPositions(engine::Instant studyInstant);

struct DailyMoonStudyInput {
  engine::Instant instant = 0;
  double latitude = 0;
  double longitude = 0;
  std::string timezone;
  int janmaRashi = 0;      // natal Moon sign 0..11
  int janmaNakshatra = 0;  // birth nakshatra 0..26
};
// The daily panchang of the instant's day at the place with Chandra Balam and Tarabala for
// the birth Moon; std::runtime_error "Daily Moon study unavailable" when the day has none
// (no sunrise).
engine::DailyPanchang calculateDailyMoonStudy(const DailyMoonStudyInput& input);
engine::DailyPanchang calculateLocalDailyMoonStudy(const DailyMoonStudyInput& input, const StudySignal& signal);

}  // namespace kirav::jyotish
