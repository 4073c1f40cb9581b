// Transliteration throughput beside npm sanscript under Node on the same text (its MB/s and our
// ratio to it are counters of each conversion), and detection of one verse.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "kirav/sanskrit/text.hpp"

namespace fs = std::filesystem;
using namespace kirav::sanskrit;

namespace {

const std::string& devanagariText() {
  static const std::string text = [] {
    std::ifstream in(fs::path(KIRAV_SOURCE_ROOT) / "packages/sanskrit/tests/fixtures/gita-verses.txt");
    std::stringstream s;
    s << in.rdbuf();
    std::string once = s.str(), all;
    while (all.size() < 256 * 1024) all += once;
    return all;
  }();
  return text;
}

// Sanscript's median MB/s for the same conversion, or 0 without Node.
double sanscriptMBps(const std::string& text, std::string_view from, std::string_view to) {
  if (std::string(KIRAV_NODE).empty() || !fs::exists(fs::path(KIRAV_GEN_TRANSLIT_DIR) / "node_modules")) return 0;
  fs::path file = fs::temp_directory_path() / ("kirav-sanscript-bench-" + std::to_string(::getpid()));
  std::ofstream(file, std::ios::binary) << text;
  std::string cmd = std::string("cd ") + KIRAV_GEN_TRANSLIT_DIR + " && " + KIRAV_NODE + " sanscript-oracle.mjs bench " +
                    file.string() + " " + std::string(from) + " " + std::string(to);
  std::string out;
  if (FILE* p = ::popen(cmd.c_str(), "r")) {
    char buf[256];
    while (std::fgets(buf, sizeof buf, p)) out += buf;
    ::pclose(p);
  }
  fs::remove(file);
  try {
    return std::stod(out);
  } catch (...) {
    return 0;
  }
}

void convert(benchmark::State& state, Scheme from, Scheme to) {
  auto engine = loadEngine();
  std::string text =
      from == Scheme::Devanagari ? devanagariText() : engine->transliterate(devanagariText(), Scheme::Devanagari, from);
  for (auto _ : state) benchmark::DoNotOptimize(engine->transliterate(text, from, to));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
  static std::map<std::pair<Scheme, Scheme>, double> node;
  auto key = std::make_pair(from, to);
  if (!node.contains(key)) node[key] = sanscriptMBps(text, schemeMap(from), schemeMap(to));
  state.counters["sanscript_MBps"] = node[key];
  // Our rate over sanscript's: a rate counter divides by the elapsed seconds.
  if (node[key] > 0)
    state.counters["x_sanscript"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * static_cast<double>(text.size()) / (node[key] * 1e6),
        benchmark::Counter::kIsRate);
  state.counters["bytes"] = static_cast<double>(text.size());
}

void BM_DevanagariToIast(benchmark::State& s) { convert(s, Scheme::Devanagari, Scheme::Iast); }
void BM_IastToDevanagari(benchmark::State& s) { convert(s, Scheme::Iast, Scheme::Devanagari); }
void BM_DevanagariToHarvardKyoto(benchmark::State& s) { convert(s, Scheme::Devanagari, Scheme::HarvardKyoto); }
void BM_HarvardKyotoToDevanagari(benchmark::State& s) { convert(s, Scheme::HarvardKyoto, Scheme::Devanagari); }
BENCHMARK(BM_DevanagariToIast)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_IastToDevanagari)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DevanagariToHarvardKyoto)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HarvardKyotoToDevanagari)->Unit(benchmark::kMicrosecond);

void BM_DetectVerse(benchmark::State& state) {
  auto engine = loadEngine();
  const std::string verses[] = {
      "धर्मक्षेत्रे कुरुक्षेत्रे समवेता युयुत्सवः । मामकाः पाण्डवाश्चैव किमकुर्वत सञ्जय ॥ १ ॥",
      "dharmakSetre kurukSetre samavetA yuyutsavaH | mAmakAH pANDavAzcaiva kimakurvata saJjaya || 1 ||",
      "Darmakzetre kurukzetre samavetA yuyutsavaH . mAmakAH pARqavASCEva kimakurvata saYjaya .. 1 ..",
  };
  std::size_t i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(engine->detect(verses[i++ % 3]));
}
BENCHMARK(BM_DetectVerse);

}  // namespace
