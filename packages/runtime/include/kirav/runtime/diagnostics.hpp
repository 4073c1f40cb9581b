#pragma once
// Faults of the core that the user cannot name (a result that fails its own schema, a handler
// that threw something we did not expect), kept in a small ring so that a later report (the
// account feature) can say what went wrong without a log file. Safe from any thread.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace kirav::runtime {

struct Fault {
  std::string code;     // what kind of fault: "invalid_result", "invalid_event", "unexpected_error"
  std::string where;    // the command or event topic
  std::string message;  // at most kMaxFaultMessageUnits UTF-16 units
};

inline constexpr std::size_t kMaxFaults = 64;
inline constexpr std::size_t kMaxFaultMessageUnits = 200;
inline constexpr std::size_t kMaxFaultFieldUnits = 64;  // code and where

// Keeps the fault (texts cut to their bounds), dropping the oldest when kMaxFaults are kept,
// and tells the observer, if one is set.
void recordFault(std::string_view code, std::string_view where, std::string_view message);
// Oldest first.
std::vector<Fault> recentFaults();
void clearFaults();

// Called with every recorded fault, on the recording thread (tests fail on a fault this way).
// Returns the observer it replaces.
using FaultObserver = std::function<void(const Fault&)>;
FaultObserver setFaultObserver(FaultObserver observer);

}  // namespace kirav::runtime
