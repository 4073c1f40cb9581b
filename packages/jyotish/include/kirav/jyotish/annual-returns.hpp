#pragma once
// Annual returns: the current Varshaphala cycle at a study instant (Lahiri, whole signs) with
// its Tithi Pravesha, and the cycles of the next eight years.

#include <functional>
#include <stdexcept>
#include <vector>

#include "kirav/engine/varshaphala.hpp"
#include "kirav/jyotish/study-slot.hpp"

namespace kirav::jyotish {

inline constexpr int annualReturnYearsAhead = 8;
inline constexpr std::string_view kFirstAnnualReturnPending = "The first annual return has not occurred yet.";

// The study instant lies before the first solar return.
class AnnualReturnUnavailableError : public std::runtime_error {
 public:
  AnnualReturnUnavailableError() : std::runtime_error(std::string(kFirstAnnualReturnPending)) {}
};

struct AnnualCycle {
  int annualAge = 1;  // the cycle number: 1 = the first solar return
  engine::VarshaphalaResult varshaphala;
  engine::TithiPraveshaResult tithiPravesha;
};

struct AnnualReturnsResult {
  int annualAge = 1;
  engine::VarshaphalaResult varshaphala;
  engine::TithiPraveshaResult tithiPravesha;
  std::vector<AnnualCycle> cycles;  // the current cycle first, then the next eight
};

// The cycle y whose solar return is at or before the study instant and whose next return is
// after it, found from the difference of the UTC years; each cycle's Varshaphala is computed
// once per call. AnnualReturnUnavailableError before the first return; chart errors pass
// through. `checkpoint` (when given) runs between cycles, so a long call can yield and stop.
AnnualReturnsResult calculateAnnualReturns(engine::Instant birth, const engine::GeoLocation& location,
                                           engine::Instant studyInstant, const std::function<void()>& checkpoint = {});
// The same after one yield, with the signal's 4 ms checkpoints between cycles.
AnnualReturnsResult calculateLocalAnnualStudy(engine::Instant birth, const engine::GeoLocation& location,
                                              engine::Instant studyInstant, const StudySignal& signal);

}  // namespace kirav::jyotish
