// Annual returns over the study form of the Varshaphala (Tajika year lord).

#include "kirav/jyotish/annual-returns.hpp"

#include <map>

#include "kirav/engine/time-scales.hpp"
#include "study-compat.hpp"

namespace kirav::jyotish {
namespace {

constexpr engine::ChartOptions kAnnualOptions{"lahiri", "en", "mean", "whole-sign"};

int utcYear(engine::Instant t) { return static_cast<int>(engine::utcFields(t).year); }

}  // namespace

AnnualReturnsResult calculateAnnualReturns(engine::Instant birth, const engine::GeoLocation& location,
                                           engine::Instant studyInstant, const std::function<void()>& checkpoint) {
  std::map<int, engine::VarshaphalaResult> memo;
  auto varshaphala = [&](int cycle) -> const engine::VarshaphalaResult& {
    auto it = memo.find(cycle);
    if (it == memo.end()) {
      if (checkpoint) checkpoint();
      it = memo.emplace(cycle, studyVarshaphala(birth, cycle, location, kAnnualOptions)).first;
    }
    return it->second;
  };
  // The difference of the UTC years is off by one either way; a birth near the turn of the
  // year whose return drifts across 1 January needs a second step down, so both corrections
  // repeat until the cycle holds the study instant.
  int y = std::max(1, utcYear(studyInstant) - utcYear(birth));
  while (y >= 1 && varshaphala(y).solarReturnInstant > studyInstant) --y;
  if (y < 1) throw AnnualReturnUnavailableError();
  while (varshaphala(y + 1).solarReturnInstant <= studyInstant) ++y;

  AnnualReturnsResult out;
  out.annualAge = y;
  for (int cycle = y; cycle <= y + annualReturnYearsAhead; ++cycle) {
    AnnualCycle c;
    c.annualAge = cycle;
    c.varshaphala = varshaphala(cycle);
    if (checkpoint) checkpoint();
    c.tithiPravesha = engine::computeTithiPravesha(birth, cycle, location, kAnnualOptions);
    out.cycles.push_back(std::move(c));
  }
  out.varshaphala = out.cycles.front().varshaphala;
  out.tithiPravesha = out.cycles.front().tithiPravesha;
  return out;
}

AnnualReturnsResult calculateLocalAnnualStudy(engine::Instant birth, const engine::GeoLocation& location,
                                              engine::Instant studyInstant, const StudySignal& signal) {
  runtime::yieldMainTask(signal.stop, signal.yield);
  runtime::TaskCheckpoint checkpoint = signal.checkpoint();
  return calculateAnnualReturns(birth, location, studyInstant, [&] { checkpoint(); });
}

}  // namespace kirav::jyotish
