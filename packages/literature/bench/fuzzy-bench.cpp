// The library search: one fuzzy query over 1,000 titles (the page's matcher, step for step).

#include <benchmark/benchmark.h>

#include <random>

#include "kirav/literature/library.hpp"

namespace kl = kirav::literature;

namespace {

// Builds n items from six base titles. One draw picks the same work in all three spellings, and
// the index appended to each keeps repeated titles distinct.
std::vector<kl::LibraryItem> titles(std::size_t n) {
  static const char* kOriginal[] = {"श्रीमद्भगवद्गीता", "योगसूत्रम्", "रामायणम्", "अग्निसूक्तम्", "उपनिषद्", "महाभारतम्"};
  static const char* kTranslit[] = {"zrImadbhagavadgItA", "yogasUtram", "rAmAyaNam",
                                    "agnisUktam",         "upaniSad",   "mahAbhAratam"};
  static const char* kEnglish[] = {"The Bhagavad Gita", "The Yoga Sutras of Patanjali", "The Ramayana of Valmiki",
                                   "Hymn to Agni",      "The Principal Upanishads",     "The Mahabharata"};
  // The fixed seed gives the same titles on every run, so timings can be compared.
  std::mt19937 rng(7);
  std::vector<kl::LibraryItem> items;
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t k = rng() % 6;
    kl::LibraryItem item;
    item.name = "item-" + std::to_string(i);
    item.original = std::string(kOriginal[k]) + " " + std::to_string(i);
    item.transliteration = std::string(kTranslit[k]) + " " + std::to_string(i);
    item.translation = std::string(kEnglish[k]) + ", volume " + std::to_string(i);
    item.number = std::to_string(i + 1);
    items.push_back(item);
  }
  return items;
}

void BM_FuzzyQueryOver1000Items(benchmark::State& state) {
  const auto items = titles(1000);
  // Built before the timed loop, so the figure covers searching and not indexing.
  const kl::FuzzyLibraryIndex index(items);
  const char* queries[] = {"bhagvad gita", "yoga sutra", "रामायण", "upanisad", "agni"};
  std::size_t q = 0;
  for (auto _ : state) {
    // The queries take turns, so the reported time is a mean over the five, which mix scripts and
    // include inexact spellings such as "bhagvad gita".
    auto hits = index.search(queries[q++ % 5]);
    benchmark::DoNotOptimize(hits.data());
  }
}
BENCHMARK(BM_FuzzyQueryOver1000Items)->Unit(benchmark::kMicrosecond);

}  // namespace
