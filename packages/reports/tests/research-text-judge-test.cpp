// The research text scanners against the same rules written as JavaScript regular expressions
// and run by Node: texts put together from the pieces the rules care about (evidence keys,
// brackets, blanks, punctuation, ordinals, dandas) must clean the same on both sides
// (KIRAV_LARGE_SWEEP=1 runs ten times as many). Skips without node.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>

#include "kirav/reports/research-text.hpp"
#include "kirav/runtime/json-text.hpp"

namespace kirav::reports {
namespace {

const std::filesystem::path kJudge =
    std::filesystem::path(KIRAV_SOURCE_ROOT) / "packages/reports/tests/node/judge-research-text.mjs";

// Looks in two fixed places and not along PATH, so a node installed anywhere else counts as absent
// and the test skips.
std::optional<std::string> node() {
  for (const char* candidate : {"/usr/bin/node", "/usr/local/bin/node"})
    if (::access(candidate, X_OK) == 0) return std::string(candidate);
  return std::nullopt;
}

// Joined without separators, the pieces make near misses as well as matches: valid keys stand
// beside ones with another graha, another facet or a path without its slash, and "1" can be
// followed by "standard" as well as by "st". The no-break space, the em space, the dandas and the
// Devanagari word take several bytes each in UTF-8, which catches a scanner that steps by bytes.
const char* const kPieces[] = {
    "Sun:house:/bphs/24/1",
    "moon:SIGN:/saravali/3-4",
    "Mars+Venus:conjunction:/x/1",
    "Ketu:house:/",
    "Pluto:house:/x/1",
    "Sun:aspect:/x",
    "Sun:house:x",
    "(",
    ")",
    "[",
    "]",
    "{",
    "}",
    " ",
    "  ",
    "\t",
    "\n",
    "\u00A0",
    "\u2003",
    ",",
    ".",
    ";",
    ":",
    "!",
    "?",
    "..",
    ",.",
    "-:",
    ": -",
    "-",
    "1",
    "22",
    "st",
    "ND",
    "rd",
    "th",
    "standard",
    "a",
    "Z",
    "the Sun",
    "|",
    "||",
    "\u0964",
    "\u0964\u0964",
    "\u0938\u0942\u0930\u094D\u092F",
    "_",
    "\u00E9",
    "+",
};

TEST(ResearchTextJudge, ScannersMatchTheRegularExpressions) {
  if (!node()) GTEST_SKIP() << "node not found";
  const char* large = std::getenv("KIRAV_LARGE_SWEEP");
  const int count = large && std::string_view(large) == "1" ? 200000 : 20000;
  const char* kinds[] = {"reading", "translation", "sanskrit", "card"};
  // The fixed seed lets a reported mismatch come up again in the next run, and the first 20000
  // texts of a large sweep are those of a small one. A length of 0 is drawn too, so empty texts
  // are judged.
  std::mt19937 rng(20270104);
  std::uniform_int_distribution<std::size_t> piece(0, std::size(kPieces) - 1), length(0, 14);
  std::vector<std::pair<int, std::string>> cases;
  for (int i = 0; i < count; ++i) {
    std::string text;
    for (std::size_t n = length(rng); n > 0; --n) text += kPieces[piece(rng)];
    // The kinds take turns, so each cleaner gets 5000 of the 20000 texts. The switch further down
    // has to keep the order of `kinds`.
    cases.push_back({i % 4, std::move(text)});
  }
  const auto dir = std::filesystem::temp_directory_path() / ("kirav-research-judge-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  {
    // The inner block closes the stream, so the whole file is written before node opens it.
    std::ofstream in(dir / "in.jsonl", std::ios::binary);
    for (const auto& [k, t] : cases) in << runtime::writeJson(runtime::Json{{"k", kinds[k]}, {"t", t}}) << "\n";
  }
  const std::string command =
      *node() + " " + kJudge.string() + " " + (dir / "in.jsonl").string() + " > " + (dir / "out.txt").string();
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  std::ifstream out(dir / "out.txt");
  std::vector<std::string> lines;
  for (std::string line; std::getline(out, line);) lines.push_back(line);
  std::filesystem::remove_all(dir);
  // Only its position ties an answer to its text, so one lost or extra line would shift the pairs
  // after it; the counts must agree first.
  ASSERT_EQ(lines.size(), cases.size());
  int mismatches = 0;
  // Ends after ten mismatches so that one broken rule doesn't flood the log; the printed number of
  // differences is therefore never above 10.
  for (std::size_t i = 0; i < cases.size() && mismatches < 10; ++i) {
    const auto& [k, t] = cases[i];
    const std::string expected = runtime::parseJson(lines[i]).value().get<std::string>();
    std::string actual;
    switch (k) {
      case 0:
        actual = cleanResearchReading(t);
        break;
      case 1:
        actual = cleanResearchTranslation(t);
        break;
      case 2:
        actual = cleanVerseText(t, "sa");
        break;
      default:
        actual = cleanCardTranslation(t);
    }
    if (actual != expected) {
      ++mismatches;
      ADD_FAILURE() << kinds[k] << " of " << runtime::writeJson(runtime::Json(t)) << ": "
                    << runtime::writeJson(runtime::Json(actual)) << " vs " << lines[i];
    }
  }
  std::printf("research text: %zu texts judged, %d differ\n", cases.size(), mismatches);
}

}  // namespace
}  // namespace kirav::reports
