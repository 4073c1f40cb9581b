#pragma once
// What the bridge's tests share: a bridge on manual threads, and a way to keep faults
// instead of failing on them.

#include <memory>
#include <vector>

#include "kirav/app/bridge.hpp"
#include "kirav/runtime/diagnostics.hpp"
#include "kirav/runtime/executor.hpp"

namespace kirav::app::testing {

// Keeps the faults recorded while it lives, instead of failing the test (the release path).
struct FaultsKept {
  std::vector<runtime::Fault> faults;
  runtime::FaultObserver previous;
  FaultsKept() {
    previous = runtime::setFaultObserver([this](const runtime::Fault& f) { faults.push_back(f); });
  }
  ~FaultsKept() { runtime::setFaultObserver(previous); }
};

// Work runs only when drained, so no test waits on a clock.
struct ManualThreads {
  std::shared_ptr<runtime::ManualExecutor> core = std::make_shared<runtime::ManualExecutor>();
  std::shared_ptr<runtime::ManualCalculationPool> calc = std::make_shared<runtime::ManualCalculationPool>();
  BridgeThreads threads() const { return {core, calc}; }
  void drain() const {
    while (core->runPending() + calc->runAll() > 0) {
    }
  }
};

struct TestBridge : ManualThreads {
  Bridge bridge;
  explicit TestBridge(Bridge::Clock clock = {}) : bridge(std::move(clock), threads()) { drain(); }
};

}  // namespace kirav::app::testing
