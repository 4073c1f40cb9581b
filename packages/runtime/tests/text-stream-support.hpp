#pragma once
// Splitting one stream into chunks in every way the split tests try: at each byte boundary,
// and at random points.

#include <cstddef>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace kirav::runtime::testing {

// Two chunks around each boundary 0..size, then `randomSplits` random splits into 1 to 12
// chunks (empty chunks included).
inline std::vector<std::vector<std::string>> splitsOf(std::string_view text, std::size_t randomSplits,
                                                      unsigned seed = 20270104) {
  std::vector<std::vector<std::string>> out;
  for (std::size_t at = 0; at <= text.size(); ++at) {
    out.push_back({std::string(text.substr(0, at)), std::string(text.substr(at))});
  }
  std::mt19937 rng(seed);
  for (std::size_t n = 0; n < randomSplits; ++n) {
    const std::size_t pieces = std::uniform_int_distribution<std::size_t>(1, 12)(rng);
    std::vector<std::size_t> cuts;
    for (std::size_t k = 1; k < pieces; ++k)
      cuts.push_back(std::uniform_int_distribution<std::size_t>(0, text.size())(rng));
    std::sort(cuts.begin(), cuts.end());
    std::vector<std::string> chunks;
    std::size_t from = 0;
    for (std::size_t cut : cuts) {
      chunks.emplace_back(text.substr(from, cut - from));
      from = cut;
    }
    chunks.emplace_back(text.substr(from));
    out.push_back(std::move(chunks));
  }
  return out;
}

}  // namespace kirav::runtime::testing
