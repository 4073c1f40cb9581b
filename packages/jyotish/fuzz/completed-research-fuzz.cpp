// parseCompletedResearch over any JSON text, against the positions of a fixed chart: the record,
// or a ResearchRecordError, never another exception or a crash.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz-input.hpp"
#include "kirav/jyotish/research-record.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kirav;
  static const std::vector<jyotish::ResearchPosition> positions = [] {
    std::vector<jyotish::ResearchPosition> p;
    for (std::size_t i = 0; i < 9; ++i)
      p.push_back({std::string(jyotish::grahaOrder[i]), std::string(jyotish::indexedSignNames[i]), int(i) + 1, i > 6});
    return p;
  }();
  const auto parsed = runtime::parseJson(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!parsed) return 0;
  try {
    const runtime::Json record = jyotish::parseCompletedResearch(parsed.value(), positions);
    fuzz::check(record["results"].size() == 9);
  } catch (const jyotish::ResearchRecordError&) {
  }
  return 0;
}
