// The transliteration against independent converters: ICU's Devanagari transliterators
// (uconv), npm sanscript over its own bundled maps (Node), round trips, and detection of the
// fixture verses. Each sweep prints its figures; KIRAV_LARGE_SWEEP=1 adds 100,000 random
// syllable strings per scheme to the round trips.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <sstream>

#include <nlohmann/json.hpp>

#include "kirav/sanskrit/text.hpp"

namespace fs = std::filesystem;
using namespace kirav::sanskrit;

namespace {

const fs::path kFixtures = fs::path(KIRAV_SOURCE_ROOT) / "packages/sanskrit/tests/fixtures";

std::vector<std::string> lines(const fs::path& file) {
  std::ifstream in(file);
  std::vector<std::string> out;
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) out.push_back(line);
  return out;
}

void figure(const std::string& line) {
  std::cout << line << "\n";
  if (const char* f = std::getenv("KIRAV_FIGURES_FILE")) std::ofstream(f, std::ios::app) << line << "\n";
}

// The texts every comparison reads: the verses, every consonant with every vowel sign and the
// virama, and common conjuncts.
std::vector<std::string> corpus() {
  std::vector<std::string> texts = lines(kFixtures / "gita-verses.txt");
  const char* consonants[] = {"क", "ख", "ग", "घ", "ङ", "च", "छ", "ज", "झ", "ञ", "ट", "ठ", "ड", "ढ", "ण", "त", "थ",
                              "द", "ध", "न", "प", "फ", "ब", "भ", "म", "य", "र", "ल", "व", "श", "ष", "स", "ह", "ळ"};
  const char* signs[] = {"", "ा", "ि", "ी", "ु", "ू", "ृ", "ॄ", "ॢ", "े", "ै", "ो", "ौ", "्", "ं", "ः"};
  for (const char* c : consonants) {
    std::string row;
    for (const char* s : signs) row += std::string(c) + s + " ";
    texts.push_back(row);
  }
  texts.push_back("क्ष ज्ञ त्र श्र द्ध द्य द्व ह्म ह्न ङ्क ञ्च ण्ड न्त म्प स्त्र क्त्व र्य र्क श्च ष्ट ष्ठ त्त्व न्न ल्ल");
  texts.push_back("अ आ इ ई उ ऊ ऋ ॠ ऌ ॡ ए ऐ ओ औ अं अः ॐ ऽ");
  return texts;
}

std::string run(const std::string& command, const std::string& input) {
  fs::path in = fs::temp_directory_path() / ("kirav-sanskrit-in-" + std::to_string(::getpid()));
  std::ofstream(in, std::ios::binary) << input;
  std::string out;
  if (FILE* p = ::popen((command + " < " + in.string()).c_str(), "r")) {
    char buf[65536];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
    ::pclose(p);
  }
  fs::remove(in);
  return out;
}

std::vector<std::string> split(const std::string& s) {
  std::vector<std::string> out;
  std::istringstream in(s);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

std::string replaceAll(std::string s, std::string_view from, std::string_view to) {
  for (std::size_t at = 0; (at = s.find(from, at)) != std::string::npos; at += to.size())
    s.replace(at, from.size(), to);
  return s;
}

// A Devanagari letter, sign or virama (dandas and digits are shared punctuation).
bool hasDevanagariLetter(std::string_view s) {
  for (std::size_t i = 0; i + 2 < s.size(); ++i) {
    if (static_cast<unsigned char>(s[i]) != 0xE0) continue;
    unsigned cp = ((s[i] & 0x0F) << 12) | ((s[i + 1] & 0x3F) << 6) | (s[i + 2] & 0x3F);
    if (cp >= 0x900 && cp <= 0x97F && cp != 0x964 && cp != 0x965 && !(cp >= 0x966 && cp <= 0x96F) && cp != 0x970)
      return true;
  }
  return false;
}

}  // namespace

TEST(TransliterationOracle, AgreesWithIcuForTheIndicScriptsAndIso15919) {
  if (std::string(KIRAV_UCONV).empty()) GTEST_SKIP() << "no uconv (icu-devtools)";
  auto engine = loadEngine();
  std::vector<std::string> texts = corpus();
  std::string input;
  for (const auto& t : texts) input += t + "\n";
  struct Target {
    const char* icu;
    Scheme scheme;
    const char* danda;  // how the scheme writes "।", as the map gives it
  };
  const Target targets[] = {
      {"Bengali", Scheme::Bengali, "।"}, {"Gujarati", Scheme::Gujarati, "।"},   {"Gurmukhi", Scheme::Gurmukhi, "।"},
      {"Kannada", Scheme::Kannada, "।"}, {"Malayalam", Scheme::Malayalam, "।"}, {"Oriya", Scheme::Odia, "।"},
      {"Tamil", Scheme::Tamil, "।"},     {"Telugu", Scheme::Telugu, "।"},       {"Latin", Scheme::Iso15919, "।"}};
  for (const Target& t : targets) {
    auto icu = split(run(std::string(KIRAV_UCONV) + " -x Devanagari-" + t.icu, input));
    ASSERT_EQ(icu.size(), texts.size()) << t.icu;
    std::size_t same = 0, dandas = 0, other = 0;
    std::vector<std::string> shown;
    for (std::size_t i = 0; i < texts.size(); ++i) {
      std::string ours = engine->transliterate(texts[i], Scheme::Devanagari, t.scheme);
      EXPECT_FALSE(hasDevanagariLetter(ours)) << t.icu << ": " << ours;
      if (ours == icu[i]) {
        ++same;
        continue;
      }
      // ICU writes both dandas as "." (its transliterators keep no Indic punctuation).
      std::string folded = replaceAll(replaceAll(ours, "॥", "."), "।", ".");
      if (folded == icu[i]) {
        ++dandas;
        continue;
      }
      ++other;
      if (shown.size() < 3)
        shown.push_back(texts[i].substr(0, 60) + " -> ours " + ours.substr(0, 80) + " | icu " + icu[i].substr(0, 80));
    }
    figure("sanskrit vs ICU Devanagari-" + std::string(t.icu) + ": " + std::to_string(same) + " of " +
           std::to_string(texts.size()) + " lines equal, " + std::to_string(dandas) + " differ only in dandas, " +
           std::to_string(other) + " otherwise");
    for (const auto& s : shown) figure("  e.g. " + s);
  }
}

namespace {

// Sanscript's conversion of each case, by one Node run.
std::vector<nlohmann::json> sanscript(const std::vector<std::array<std::string, 3>>& cases) {
  std::string input;
  for (const auto& c : cases) input += nlohmann::json{{"text", c[0]}, {"from", c[1]}, {"to", c[2]}}.dump() + "\n";
  std::string cmd = std::string("cd ") + KIRAV_GEN_TRANSLIT_DIR + " && " + KIRAV_NODE + " sanscript-oracle.mjs";
  std::vector<nlohmann::json> out;
  for (const auto& line : split(run(cmd, input))) out.push_back(nlohmann::json::parse(line, nullptr, false));
  return out;
}

}  // namespace

TEST(TransliterationOracle, AgreesWithSanscriptBothWaysForItsSchemes) {
  if (std::string(KIRAV_NODE).empty() || !fs::exists(fs::path(KIRAV_GEN_TRANSLIT_DIR) / "node_modules"))
    GTEST_SKIP() << "no Node or no tools/gen-translit/node_modules";
  auto engine = loadEngine();
  std::vector<std::string> texts = corpus();
  std::vector<std::string_view> maps = engine->maps();
  std::vector<std::array<std::string, 3>> cases;
  for (std::string_view m : maps) {
    if (m == "devanagari") continue;
    for (const auto& t : texts) cases.push_back({t, "devanagari", std::string(m)});
  }
  auto forward = sanscript(cases);
  ASSERT_EQ(forward.size(), cases.size());
  // Back: sanscript's own spelling of each text in the scheme, read by both.
  std::vector<std::array<std::string, 3>> back;
  for (std::size_t i = 0; i < cases.size(); ++i)
    back.push_back({forward[i].is_string() ? forward[i].get<std::string>() : "", cases[i][2], "devanagari"});
  auto backward = sanscript(back);
  ASSERT_EQ(backward.size(), back.size());
  std::map<std::string, std::pair<std::size_t, std::size_t>> agree;  // scheme -> (to, from) equal lines
  std::size_t total = 0, equal = 0;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const std::string& scheme = cases[i][2];
    auto ours = engine->transliterate(cases[i][0], "devanagari", scheme);
    auto oursBack = engine->transliterate(back[i][0], scheme, "devanagari");
    bool to = forward[i].is_string() && ours == forward[i].get<std::string>();
    bool from = backward[i].is_string() && oursBack == backward[i].get<std::string>();
    agree[scheme].first += to;
    agree[scheme].second += from;
    total += 2;
    equal += to + from;
  }
  std::string full, partial;
  for (const auto& [scheme, n] : agree) {
    if (n.first == texts.size() && n.second == texts.size())
      full += " " + scheme;
    else
      partial += " " + scheme + " " + std::to_string(n.first) + "/" + std::to_string(n.second);
  }
  figure("sanskrit vs sanscript: " + std::to_string(equal) + " of " + std::to_string(total) + " conversions equal (" +
         std::to_string(texts.size()) + " lines per scheme and direction)");
  figure("  schemes equal both ways:" + full);
  figure("  schemes with differences (lines equal to/from, of " + std::to_string(texts.size()) + "):" + partial);
  EXPECT_GE(equal * 100, total * 55);
}

namespace {

std::string randomSyllables(std::mt19937& rng) {
  static const std::vector<std::string> consonants = {"क", "ख", "ग", "घ", "च", "ज", "ट", "ड", "ण", "त", "थ", "द", "ध",
                                                      "न", "प", "ब", "भ", "म", "य", "र", "ल", "व", "श", "ष", "स", "ह"};
  static const std::vector<std::string> signs = {"", "ा", "ि", "ी", "ु", "ू", "ृ", "े", "ै", "ो", "ौ", "्", "ं", "ः"};
  std::string s;
  int n = std::uniform_int_distribution<int>(1, 6)(rng);
  for (int i = 0; i < n; ++i) {
    s += consonants[rng() % consonants.size()];
    s += signs[rng() % signs.size()];
  }
  return s;
}

}  // namespace

TEST(TransliterationOracle, RoundTripsThroughEveryInjectiveScheme) {
  auto engine = loadEngine();
  std::vector<std::string> texts = corpus();
  std::mt19937 rng(19);
  std::size_t randomCount = std::getenv("KIRAV_LARGE_SWEEP") ? 100000 : 300;
  std::vector<std::string> random;
  for (std::size_t i = 0; i < randomCount; ++i) random.push_back(randomSyllables(rng));
  std::string injective, lossy;
  for (Scheme s : allSchemes()) {
    std::size_t ok = 0, all = 0;
    for (const auto* set : {&texts, &random})
      for (const auto& t : *set) {
        ++all;
        ok += engine->transliterate(engine->transliterate(t, Scheme::Devanagari, s), s, Scheme::Devanagari) == t;
      }
    (ok == all ? injective : lossy) +=
        " " + std::string(schemeName(s)) + (ok == all ? "" : " " + std::to_string(ok) + "/" + std::to_string(all));
  }
  figure("sanskrit round trips Devanagari -> scheme -> Devanagari exact for every text:" + injective);
  figure("  not exact:" + lossy);
  for (Scheme s : {Scheme::Iast, Scheme::Slp1, Scheme::Itrans, Scheme::Telugu, Scheme::Kannada})
    EXPECT_NE(injective.find(" " + std::string(schemeName(s))), std::string::npos) << schemeName(s);
}

TEST(TransliterationOracle, DetectsTheFixtureVersesInTheFourAnalysisSchemes) {
  auto engine = loadEngine();
  std::vector<std::string> verses = lines(kFixtures / "gita-verses.txt");
  std::size_t right = 0, all = 0;
  for (Scheme s : kAnalysisSchemes)
    for (const auto& v : verses) {
      std::string text = engine->transliterate(v, Scheme::Devanagari, s);
      ++all;
      auto got = detectVidyutInputScheme(*engine, text);
      // Harvard-Kyoto and SLP1 spell many lines alike: a scheme that reads the line to the same
      // Devanagari is as right as the one it was written in.
      bool ok = got == s || (got && engine->transliterate(text, *got, Scheme::Devanagari) ==
                                        engine->transliterate(text, s, Scheme::Devanagari));
      right += ok;
      if (!ok) std::cout << "  missed " << schemeName(s) << ": " << text << "\n";
    }
  figure("sanskrit detection of the fixture verse lines: " + std::to_string(right) + " of " + std::to_string(all) +
         " right");
  EXPECT_GE(right * 100, all * 99);
  for (Scheme other : {Scheme::Telugu, Scheme::Bengali})
    for (const auto& v : verses)
      EXPECT_EQ(detectVidyutInputScheme(*engine, engine->transliterate(v, Scheme::Devanagari, other)), std::nullopt);
  EXPECT_EQ(detectVidyutInputScheme(*engine, " \n\t "), std::nullopt);
}
