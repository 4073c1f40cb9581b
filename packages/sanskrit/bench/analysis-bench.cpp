// The analyses' costs: the metres of a four-pada verse, sandhi of a ten-word verse and of a
// 2,000-character input, the 24 forms of a stem, and the assistant runner's longest step on a
// 2,000-character input (counter max_step_ms, over every operation).

#include <benchmark/benchmark.h>

#include <algorithm>

#include "kirav/runtime/js-string.hpp"
#include "kirav/sanskrit/analysis.hpp"
#include "kirav/sanskrit/chandas.hpp"

using namespace kirav::sanskrit;

namespace {

const std::string kVerse =
    "kaScitkAntAvirahaguruRA svADikArapramattaH SApenAstaMgamitamahimA varzaBogyeRa BartuH yakzaScakre "
    "janakatanayAsnAnapuRyodakezu snigDacCAyAtaruzu vasatiM rAmagiryASramezu";
const std::string kSloka = "Darmakzetre kurukzetre samavetA yuyutsavaH mAmakAH pARqavAScEva kimakurvata saMjaya";
const std::string kTenWords = "dehino'sminyaTA dehe kOmAraM yOvanaM jarA taTA dehAntaraprAptirDIrastatra na muhyati";

// About 2,000 characters of verse text in Devanagari.
const std::string& longInput() {
  static const std::string text = [] {
    auto engine = loadEngine();
    const std::string piece = engine->transliterate(kTenWords + " " + kSloka, Scheme::Slp1, Scheme::Devanagari);
    std::string out;
    while (kirav::runtime::utf16Length(out) + kirav::runtime::utf16Length(piece) + 1 <= 2000) out += piece + " ";
    for (std::size_t at = 0; at < piece.size(); at = piece.find(' ', at + 1)) {
      std::size_t end = piece.find(' ', at + 1);
      std::string word = piece.substr(at, end == std::string::npos ? std::string::npos : end - at);
      if (kirav::runtime::utf16Length(out) + kirav::runtime::utf16Length(word) > 2000) break;
      out += word;
      if (end == std::string::npos) break;
    }
    return out;
  }();
  return text;
}

void BM_MetresOfAFourPadaVerse(benchmark::State& state) {
  auto engine = loadEngine();
  for (auto _ : state) benchmark::DoNotOptimize(analyseVidyutChandas(*engine, Scheme::Slp1, kVerse));
}
BENCHMARK(BM_MetresOfAFourPadaVerse);

void BM_FindMetersOfASloka(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(findMeters(kSloka));
}
BENCHMARK(BM_FindMetersOfASloka);

void BM_SandhiOfATenWordVerse(benchmark::State& state) {
  auto engine = loadEngine();
  for (auto _ : state) benchmark::DoNotOptimize(analyseVidyutSandhi(*engine, Scheme::Slp1, kTenWords));
}
BENCHMARK(BM_SandhiOfATenWordVerse)->Unit(benchmark::kMicrosecond);

void BM_SandhiOf2000Characters(benchmark::State& state) {
  auto engine = loadEngine();
  const std::string& text = longInput();
  for (auto _ : state) benchmark::DoNotOptimize(analyseVidyutSandhi(*engine, Scheme::Devanagari, text));
  state.counters["chars"] = static_cast<double>(kirav::runtime::utf16Length(text));
}
BENCHMARK(BM_SandhiOf2000Characters)->Unit(benchmark::kMillisecond);

void BM_TwentyFourFormsOfAStem(benchmark::State& state) {
  auto engine = loadEngine();
  for (auto _ : state) benchmark::DoNotOptimize(deriveVidyutGrammarForms(*engine, Linga::Pum, Scheme::Slp1, "rAma"));
}
BENCHMARK(BM_TwentyFourFormsOfAStem);

void BM_RunnerLongestStep(benchmark::State& state) {
  auto engine = loadEngine();
  const auto op = static_cast<VidyutOperation>(state.range(0));
  double longest = 0;
  VidyutToolOptions options;
  options.onStep = [&](double ms) { longest = std::max(longest, ms); };
  auto tools = createVidyutTools([engine] { return engine; }, options);
  for (auto _ : state)
    benchmark::DoNotOptimize(tools.runVidyutTool({longInput(), Scheme::Devanagari, Scheme::Iast, op, Linga::Pum}, {}));
  state.counters["max_step_ms"] = longest;
  state.SetLabel(std::string(operationName(op)));
}
BENCHMARK(BM_RunnerLongestStep)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

// The worst words for a sandhi step: seven of 256 letters (the longest searched), 1,800
// characters.
void BM_RunnerLongestStepLongWords(benchmark::State& state) {
  auto engine = loadEngine();
  std::string word;
  while (word.size() < 256) word += "rAmeti";
  word.resize(256);
  std::string text;
  for (int i = 0; i < 7; ++i) text += word.substr(0, 255) + std::string(1, "aiueoAI"[i]) + " ";
  double longest = 0;
  VidyutToolOptions options;
  options.onStep = [&](double ms) { longest = std::max(longest, ms); };
  auto tools = createVidyutTools([engine] { return engine; }, options);
  for (auto _ : state)
    benchmark::DoNotOptimize(
        tools.runVidyutTool({text, Scheme::Slp1, Scheme::Slp1, VidyutOperation::Sandhi, Linga::Pum}, {}));
  state.counters["max_step_ms"] = longest;
}
BENCHMARK(BM_RunnerLongestStepLongWords)->Unit(benchmark::kMillisecond);

}  // namespace
