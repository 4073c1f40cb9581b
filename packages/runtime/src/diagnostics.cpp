/*
 * Keeps the latest faults of the process in one bounded ring, with the fields cut to fixed
 * lengths, and passes each new fault to an optional observer. One mutex guards both the ring and
 * the observer.
 */
#include "kirav/runtime/diagnostics.hpp"

#include <deque>
#include <mutex>

#include "kirav/runtime/js-string.hpp"

namespace kirav::runtime {
namespace {

struct Ring {
  std::mutex mutex;
  std::deque<Fault> faults;
  FaultObserver observer;
};

Ring& ring() {
  static Ring r;
  return r;
}

}  // namespace

void recordFault(std::string_view code, std::string_view where, std::string_view message) {
  Fault fault{truncateUtf16(code, kMaxFaultFieldUnits), truncateUtf16(where, kMaxFaultFieldUnits),
              truncateUtf16(message, kMaxFaultMessageUnits)};
  FaultObserver observer;
  {
    std::lock_guard lock(ring().mutex);
    // A full ring loses its oldest fault.
    if (ring().faults.size() == kMaxFaults) ring().faults.pop_front();
    ring().faults.push_back(fault);
    observer = ring().observer;
  }
  // Outside the lock: an observer may read the ring.
  if (observer) observer(fault);
}

std::vector<Fault> recentFaults() {
  std::lock_guard lock(ring().mutex);
  return {ring().faults.begin(), ring().faults.end()};
}

void clearFaults() {
  std::lock_guard lock(ring().mutex);
  ring().faults.clear();
}

// Returns the previous observer, so a caller can put it back. A recordFault running on another
// thread may have copied the old one already and can still call it after this returns.
FaultObserver setFaultObserver(FaultObserver observer) {
  std::lock_guard lock(ring().mutex);
  std::swap(ring().observer, observer);
  return observer;
}

}  // namespace kirav::runtime
