// The personal study calculators over the engine's techniques.

#include "kirav/jyotish/natal-studies.hpp"

#include <chrono>
#include <stdexcept>

#include "kirav/engine/chart-tables.hpp"
#include "kirav/engine/locale.hpp"
#include "kirav/jyotish/sade-sati.hpp"
#include "study-compat.hpp"

namespace kirav::jyotish {

// Nothing is computed here: each lambda does its work when called, and does it again on the next
// call. They hold birth by value and share ownership of d1, so they stay callable after the
// caller's arguments are gone. d1 must not be null, because the lambdas that use it dereference it
// unchecked.
NatalStudyCalculators createNatalStudyCalculators(const engine::BirthMoment& birth,
                                                  std::shared_ptr<const engine::RashiChart> d1) {
  NatalStudyCalculators c;
  c.chalit = [birth, d1] { return calculateChalit(birth, *d1); };
  c.ashtakavarga = [d1] { return engine::computeAshtakavarga(*d1, {.reductions = true}); };
  c.jaiminiSeven = [d1] { return engine::computeJaiminiKarakas(*d1, {.variant = "7-parashara"}); };
  c.jaiminiEight = [d1] { return engine::computeJaiminiKarakas(*d1, {.variant = "8-jaimini"}); };
  // Needs no d1: the cusps are worked out from the birth instant and coordinates, with the
  // ayanamsa named here.
  c.kpCusps = [birth] {
    return engine::computeKpCuspalSubLords(birth.birthInstant, {birth.latitude, birth.longitude, std::nullopt},
                                           {.ayanamsa = "krishnamurti"});
  };
  return c;
}

AdvancedStudyCalculators createAdvancedStudyCalculators(const BirthRecord& birth,
                                                        std::shared_ptr<const engine::RashiChart> d1,
                                                        engine::Instant studyInstant) {
  AdvancedStudyCalculators c;
  // Assigning through the base reference fills the natal members and leaves those that
  // AdvancedStudyCalculators adds for the lines below.
  static_cast<NatalStudyCalculators&>(c) = createNatalStudyCalculators(birth.moment(), d1);
  c.annualReturns = [birth, studyInstant] {
    return calculateAnnualReturns(birth.birthInstant, birth.location(), studyInstant);
  };
  c.dasha = [birth, studyInstant] { return engine::calculateVimshottariStudy(birth.birthInstant, studyInstant); };
  c.sadeSati = [d1, studyInstant] {
    const engine::ChartPlanet* moon = d1->byPlanet("Moon");
    // Raised when the study is run, not when the calculators are built, so a chart without a Moon
    // still gets its other calculators.
    if (!moon) throw std::runtime_error("Natal Moon unavailable");
    return calculateSadeSatiStudy(moon->rashi.index, studyInstant);
  };
  c.transits = [studyInstant] { return calculateTransitPositions(studyInstant); };
  return c;
}

engine::SadeSatiStudy calculateLocalSadeSatiStudy(int natalMoonRashi, engine::Instant studyInstant,
                                                  const StudySignal& signal) {
  runtime::yieldMainTask(signal.stop, signal.yield);
  runtime::TaskCheckpoint checkpoint = signal.checkpoint();
  // Steps of about a millisecond, each followed by the checkpoint: a stop is heard within one
  // step, and the thread is given back every 4 ms.
  SadeSatiTask task(natalMoonRashi, studyInstant, SadeSatiTask::Goal::Study);
  while (!task.step(std::chrono::steady_clock::now() + std::chrono::milliseconds(1))) checkpoint();
  return task.result();
}

engine::PlanetaryPositions calculateTransitPositions(engine::Instant studyInstant) {
  const auto& nakshatras = engine::localeTable("en").nakshatraNames;
  // The two name callbacks treat a bad index differently: a nakshatra index outside the table
  // becomes its number as text, so -1 gives "-1", while a rashi index outside 0 to 11 throws.
  return engine::computePlanetaryPositions(
      studyInstant, "lahiri",
      [&](int i) { return i >= 0 && i < static_cast<int>(nakshatras.size()) ? nakshatras[i] : std::to_string(i); },
      [](int i) {
        if (i < 0 || i >= 12) throw std::out_of_range("Invalid transit Rashi index.");
        return std::string(engine::rashiNames[i]);
      });
}

engine::DailyPanchang calculateDailyMoonStudy(const DailyMoonStudyInput& input) {
  engine::PanchangOptions o;
  o.timezone = engine::Timezone(input.timezone);
  o.janmaRashi = input.janmaRashi;
  o.janmaNakshatra = input.janmaNakshatra;
  std::optional<engine::DailyPanchang> day =
      engineDailyPanchangInZone()(input.instant, {input.latitude, input.longitude, std::nullopt}, o);
  if (!day) throw std::runtime_error("Daily Moon study unavailable");
  // The optional's type differs from the return type, so without the move the value would be
  // copied.
  return std::move(*day);
}

// The signal serves one yield before the work; the calculation itself gets no signal and runs to
// its end once started.
engine::DailyPanchang calculateLocalDailyMoonStudy(const DailyMoonStudyInput& input, const StudySignal& signal) {
  runtime::yieldMainTask(signal.stop, signal.yield);
  return calculateDailyMoonStudy(input);
}

}  // namespace kirav::jyotish
