// The birth details form's save on any arguments text: the bridge refuses what its schema does
// not admit, and whatever it admits the workspace answers with an outcome and a snapshot that
// pass their schema, or a plain error text; it never crashes, and a refused form stores nothing.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "fuzz-input.hpp"
#include "kirav/app/bridge.hpp"
#include "kirav/jyotish/profile.hpp"
#include "kirav/runtime/executor.hpp"
#include "kirav/runtime/key-value-store.hpp"

namespace ka = kirav::app;
namespace kr = kirav::runtime;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto core = std::make_shared<kr::ManualExecutor>(1'736'107'200'000);
  auto calc = std::make_shared<kr::ManualCalculationPool>();
  auto store = std::make_shared<kr::MemoryKeyValueStore>();
  std::optional<ka::Outcome> answer;
  {
    ka::Bridge bridge([] { return std::int64_t{1'736'107'200'000}; }, {core, calc});
    bridge.setJyotishServices({store, [] { return std::int64_t{1'736'107'200'000}; }});
    const auto drain = [&] {
      while (core->runPending() + calc->runAll() > 0) {
      }
    };
    drain();
    bridge.invoke(ka::kJyotishOpen, kr::Json{{"topView", "you"}}, [](ka::Outcome) {});
    drain();
    bridge.invokeText(ka::kJyotishSave, text, [&](ka::Outcome o) { answer = std::move(o); });
    drain();
  }
  fuzz::check(answer.has_value());
  if (!answer->ok()) {
    fuzz::check(!answer->error().empty());
    return 0;
  }
  // A result that reached here passed the row's result schema inside the bridge.
  const auto& outcome = answer->result().at("outcome");
  const bool saved = outcome.at("ok").get<bool>();
  fuzz::check(saved == (store->get(kirav::jyotish::kProfileKey).has_value() ||
                        store->get(kirav::jyotish::kPartnerProfileKey).has_value()));
  return 0;
}
