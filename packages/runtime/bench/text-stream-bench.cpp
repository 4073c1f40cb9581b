// The streamed readers on streams of their full size: an explanation of 256,000 bytes of
// NDJSON delta lines, and the same size of server-sent events, each in 4 KiB chunks.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "kirav/runtime/ndjson.hpp"
#include "kirav/runtime/sse.hpp"

namespace kr = kirav::runtime;

namespace {

// Upper bound for both generated streams and the first limit given to each reader, so raising it
// grows the input and its allowance together.
constexpr std::size_t kStreamBytes = 256'000;

// Cuts at fixed byte offsets, so a chunk may end inside a line or a multi-byte UTF-8 character;
// the last chunk is whatever remains.
std::vector<std::string> chunked(const std::string& text) {
  std::vector<std::string> out;
  for (std::size_t at = 0; at < text.size(); at += 4096) out.push_back(text.substr(at, 4096));
  return out;
}

std::string ndjsonStream() {
  std::string s = R"({"type":"start","provider":"dharmamitra"})"
                  "\n";
  const std::string line =
      R"({"type":"delta","text":"dharmakṣetre kurukṣetre samavetā yuyutsavaḥ \u0927\u0930\u094d\u092e "})"
      "\n";
  while (s.size() + line.size() + 20 < kStreamBytes) s += line;
  // These 20 bytes, newline included, are what the loop above reserves, which keeps the total
  // under kStreamBytes.
  s += R"({"type":"complete"})"
       "\n";
  return s;
}

std::string sseStream() {
  std::string s;
  const std::string event = "data: {\"type\":\"text-delta\",\"delta\":\"dharmakṣetre kurukṣetre samavetā\"}\n\n";
  while (s.size() + event.size() < kStreamBytes) s += event;
  return s;
}

void BM_Ndjson256k(benchmark::State& state) {
  // Built before the loop, so generating and cutting the text is not timed.
  const auto chunks = chunked(ndjsonStream());
  kr::NdjsonLimits limits{kStreamBytes, 96'000, 1'000'000, 32};
  std::vector<kr::Json> values;
  for (auto _ : state) {
    kr::NdjsonReader reader(limits);
    // clear() keeps the capacity, so later iterations need not regrow the vector.
    values.clear();
    for (const auto& c : chunks) reader.push(c, values);
    reader.finish(values);
    benchmark::DoNotOptimize(values.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kStreamBytes));
}
BENCHMARK(BM_Ndjson256k)->Unit(benchmark::kMillisecond);

void BM_Sse256k(benchmark::State& state) {
  const auto chunks = chunked(sseStream());
  kr::SseLimits limits{kStreamBytes, 96'000, 96'000, 1'000'000};
  std::vector<kr::SseEvent> events;
  for (auto _ : state) {
    kr::SseReader reader(limits);
    events.clear();
    for (const auto& c : chunks) reader.push(c, events);
    reader.finish();
    benchmark::DoNotOptimize(events.data());
  }
  // Counts the nominal size; the real stream is shorter by at most one event.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kStreamBytes));
}
BENCHMARK(BM_Sse256k)->Unit(benchmark::kMillisecond);

}  // namespace
