#pragma once
// What a controller of the core is given to run on: the core thread that owns it (every
// method is called there, so it needs no lock), the calculation pool for work longer than
// about a millisecond, and where its snapshots go as events.

#include <cstdint>
#include <functional>

#include "kirav/runtime/executor.hpp"
#include "kirav/runtime/json-text.hpp"

namespace kirav::app {

struct CoreThreads {
  runtime::Executor* core = nullptr;
  runtime::CalculationPool* calc = nullptr;
  // Called on the core thread with each new snapshot; `revision` grows with every call, so the
  // page keeps the latest snapshot whatever order events and replies arrive in.
  std::function<void(const runtime::Json& snapshot, std::uint64_t revision)> publish;
};

}  // namespace kirav::app
