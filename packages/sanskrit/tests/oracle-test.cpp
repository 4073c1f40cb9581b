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

#include <unicode/normalizer2.h>
#include <unicode/unistr.h>
#include <nlohmann/json.hpp>

#include "kirav/sanskrit/text.hpp"
#include "scheme-data.hpp"

namespace fs = std::filesystem;
using namespace kirav::sanskrit;

namespace {

const fs::path kFixtures = fs::path(KIRAV_SOURCE_ROOT) / "packages/sanskrit/tests/fixtures";

// Blank lines are dropped, and a file that cannot be opened gives an empty list rather than an
// error.
std::vector<std::string> lines(const fs::path& file) {
  std::ifstream in(file);
  std::vector<std::string> out;
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) out.push_back(line);
  return out;
}

// Each call opens the figures file in append mode, so figures from several tests and runs gather
// there and older ones stay. With the variable unset, the line goes to standard output alone.
void figure(const std::string& line) {
  std::cout << line << "\n";
  if (const char* f = std::getenv("KIRAV_FIGURES_FILE")) std::ofstream(f, std::ios::app) << line << "\n";
}

// The texts every comparison reads: the verses, every consonant with every vowel sign and the
// virama, and common conjuncts.
std::vector<std::string> corpus() {
  // The fixture verses come first, followed by 34 consonant rows and the two hand-written lines,
  // so a corpus holds 36 texts more than the verse file has lines.
  std::vector<std::string> texts = lines(kFixtures / "gita-verses.txt");
  const char* consonants[] = {"क", "ख", "ग", "घ", "ङ", "च", "छ", "ज", "झ", "ञ", "ट", "ठ", "ड", "ढ", "ण", "त", "थ",
                              "द", "ध", "न", "प", "फ", "ब", "भ", "म", "य", "र", "ल", "व", "श", "ष", "स", "ह", "ळ"};
  const char* signs[] = {"", "ा", "ि", "ी", "ु", "ू", "ृ", "ॄ", "ॢ", "े", "ै", "ो", "ौ", "्", "ं", "ः"};
  for (const char* c : consonants) {
    std::string row;
    // Each form is followed by a space, which makes it a word of its own for the word-by-word
    // comparison: "क का कि" and so on, 16 words to a row. The empty first sign gives the bare
    // consonant. The space at the end of the row adds no empty word, since split gives nothing
    // after a final separator.
    for (const char* s : signs) row += std::string(c) + s + " ";
    texts.push_back(row);
  }
  texts.push_back("क्ष ज्ञ त्र श्र द्ध द्य द्व ह्म ह्न ङ्क ञ्च ण्ड न्त म्प स्त्र क्त्व र्य र्क श्च ष्ट ष्ठ त्त्व न्न ल्ल");
  texts.push_back("अ आ इ ई उ ऊ ऋ ॠ ऌ ॡ ए ऐ ओ औ अं अः ॐ ऽ");
  return texts;
}

// Runs a shell command with the input on its standard input and returns what it prints. popen
// opened for reading carries data one way, so the input travels through a temporary file. The exit
// status is not passed on: a command that cannot start or prints nothing gives an empty string,
// which callers notice by counting lines or by a failed parse.
std::string run(const std::string& command, const std::string& input) {
  // The process id keeps test processes running at the same time off each other's file. Calls
  // within one process reuse the name, so they must not overlap.
  fs::path in = fs::temp_directory_path() / ("kirav-sanskrit-in-" + std::to_string(::getpid()));
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // file before the command reads it.
  std::ofstream(in, std::ios::binary) << input;
  std::string out;
  // The redirection is appended at the end, so in a command such as "cd dir && node script" it
  // belongs to the last program and not to cd.
  if (FILE* p = ::popen((command + " < " + in.string()).c_str(), "r")) {
    char buf[65536];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
    ::pclose(p);
  }
  fs::remove(in);
  return out;
}

// Unlike lines, this keeps empty lines, because callers match results to inputs by position:
// "a\n\nb\n" gives "a", "" and "b", with nothing after the final newline.
std::vector<std::string> split(const std::string& s) {
  std::vector<std::string> out;
  std::istringstream in(s);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

// The search resumes after the inserted text, so a replacement that contains the searched text is
// not replaced again. The searched text must not be empty: an empty one is found at every position
// and the loop would not end.
std::string replaceAll(std::string s, std::string_view from, std::string_view to) {
  for (std::size_t at = 0; (at = s.find(from, at)) != std::string::npos; at += to.size())
    s.replace(at, from.size(), to);
  return s;
}

// A Devanagari letter, sign or virama (dandas and digits are shared punctuation).
bool hasDevanagariLetter(std::string_view s) {
  // The bound is written as i + 2 < size because size - 2 would wrap round for strings shorter
  // than two bytes. Stepping by single bytes is enough, since 0xE0 cannot occur as a UTF-8
  // continuation byte.
  for (std::size_t i = 0; i + 2 < s.size(); ++i) {
    if (static_cast<unsigned char>(s[i]) != 0xE0) continue;
    // Joins the payload bits of a three-byte sequence: क is E0 A4 95, which gives 0 | 0x24 << 6 |
    // 0x15 = 0x915, inside the Devanagari block. The whole block shares the lead byte 0xE0, so
    // other lead bytes can be skipped.
    unsigned cp = ((s[i] & 0x0F) << 12) | ((s[i + 1] & 0x3F) << 6) | (s[i + 2] & 0x3F);
    if (cp >= 0x900 && cp <= 0x97F && cp != 0x964 && cp != 0x965 && !(cp >= 0x966 && cp <= 0x96F) && cp != 0x970)
      return true;
  }
  return false;
}

}  // namespace

namespace {

// Brings canonically equivalent spellings to one form, so that comparing two results ignores how a
// letter is encoded. For example, Bengali U+09DC and the pair U+09A1 U+09BC both come out as the
// pair.
std::string nfc(const std::string& s) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* n = icu::Normalizer2::getNFCInstance(status);
  icu::UnicodeString u = icu::UnicodeString::fromUTF8(s);
  std::string out;
  n->normalize(u, status).toUTF8String(out);
  return U_SUCCESS(status) ? out : s;
}

std::string withoutAny(std::string s, std::initializer_list<std::string_view> parts) {
  for (std::string_view p : parts) s = replaceAll(s, p, "");
  return s;
}

bool hasAny(std::string_view s, std::initializer_list<std::string_view> parts) {
  for (std::string_view p : parts)
    if (s.find(p) != std::string_view::npos) return true;
  return false;
}

// Why our word differs from ICU's, or "" when no listed reason explains it.
std::string icuReason(std::string_view script, const std::string& source, const std::string& ours,
                      const std::string& icu) {
  // The checks run in order and the first that fits names the reason, which the caller uses as the
  // key of its tally. The texts must therefore stay fixed strings, or one cause would be spread
  // over several counts.
  if (icu == "." && (ours == "\u0964" || ours == "\u0965")) return "ICU writes both dandas as \".\"";
  if (nfc(ours) == nfc(icu)) return "the same letters in another normal form (nukta letters)";
  // This test and the om, U+0933 and vocalic r tests look at the source word alone. A word
  // containing one of these letters is taken as explained however the two outputs differ, so
  // adding a letter to such a list also loosens the comparison for every word that contains it.
  if (hasAny(source, {"\u0962", "\u0963", "\u0944", "\u090C", "\u0961", "\u0960"}))
    return "vocalic l and long vocalic r, which ICU approximates or drops";
  if (source == "\u0950") return "om, which the maps spell with candrabindu and ICU with anusvara";
  if (hasAny(source, {"\u0933"})) return "\u0933, which the script lacks (the maps approximate it otherwise)";
  if ((script == "Tamil" || script == "Gurmukhi") && hasAny(source, {"\u0943", "\u090B", "\u0937"}))
    return "vocalic r (and in Gurmukhi \u0937), which the script lacks: the maps spell them otherwise than ICU";
  // Avagraha: ICU drops it or writes a combining comma; ISO 15919 ICU also marks n'y, r'h.
  std::string o = withoutAny(ours, {"\u093D", "\u0D3D", "\u0C3D", "\u0CBD", "\u09BD", "\u0ABD", "\u0B3D", "'"});
  // From here on both sides are reduced step by step: o and i lose their avagraha signs and
  // apostrophes, then o2 and i2 are built from them with the anusvara and visarga differences
  // evened out. A later check therefore tolerates the earlier differences as well.
  std::string i = withoutAny(icu, {"\u0315", "'"});
  if (hasAny(source, {"\u093D"}) && nfc(o) == nfc(i)) return "avagraha, which ICU drops or writes as U+0315";
  // Anusvara: ICU writes Gurmukhi tippi, the Tamil sign U+0B82 and, in ISO 15919, the nasal of
  // the next consonant's class; the maps write bindi, ம் and ṁ. Gurmukhi visarga ICU drops.
  std::string o2 = replaceAll(replaceAll(o, "\u0A02", "\u0A70"), "\u0BAE\u0BCD", "\u0B82");
  o2 = withoutAny(o2, {"\u0A03"});
  std::string i2 = withoutAny(i, {"\u0A03"});
  if (nfc(o2) == nfc(i2)) return "anusvara (and Gurmukhi visarga) spelt otherwise";
  // Tries one nasal at a time in place of ṁ: our saṁga becomes saṅga with the first and then
  // matches. The same nasal replaces each ṁ in the word, so a word whose anusvaras stand before
  // consonants of different classes finds no match here.
  for (std::string_view nasal : {"\u1E45", "\u00F1", "\u1E47", "n", "m"})
    if (nfc(replaceAll(o2, "\u1E41", nasal)) == nfc(i2)) return "anusvara spelt otherwise";
  if (nfc(o) == nfc(i)) return "ICU's apostrophe between letters that could run together (n'y, r'h)";
  return "";
}

}  // namespace

// Converts the whole corpus with uconv once per target script and compares it with our output word
// by word. Differences are sorted into explained and unexplained by icuReason, and the unexplained
// share decides the result.
TEST(TransliterationOracle, AgreesWithIcuForTheIndicScriptsAndIso15919) {
  if (std::string(KIRAV_UCONV).empty()) GTEST_SKIP() << "no uconv (icu-devtools)";
  auto engine = loadEngine();
  std::vector<std::string> texts = corpus();
  std::string input;
  for (const auto& t : texts) input += t + "\n";
  // The first member is ICU's name for the target, used to build the transliterator id and handed
  // to icuReason as the script, which tests it for "Tamil" and "Gurmukhi". Renaming an entry would
  // affect both uses.
  const std::pair<const char*, Scheme> targets[] = {
      {"Bengali", Scheme::Bengali}, {"Gujarati", Scheme::Gujarati},   {"Gurmukhi", Scheme::Gurmukhi},
      {"Kannada", Scheme::Kannada}, {"Malayalam", Scheme::Malayalam}, {"Oriya", Scheme::Odia},
      {"Tamil", Scheme::Tamil},     {"Telugu", Scheme::Telugu},       {"Latin", Scheme::Iso15919}};
  for (const auto& [icuName, scheme] : targets) {
    auto icu = split(run(std::string(KIRAV_UCONV) + " -x Devanagari-" + icuName, input));
    // The loop below indexes ICU's lines by text number, so the counts must match before it
    // starts. This also stops the test when uconv fails and prints nothing.
    ASSERT_EQ(icu.size(), texts.size()) << icuName;
    std::size_t words = 0, same = 0, unexplained = 0;
    std::map<std::string, std::size_t> reasons;
    std::vector<std::string> shown;
    for (std::size_t i = 0; i < texts.size(); ++i) {
      std::string ours = engine->transliterate(texts[i], Scheme::Devanagari, scheme);
      EXPECT_FALSE(hasDevanagariLetter(ours)) << icuName << ": " << ours;
      // Words are paired by position, which works because split keeps empty words: a word that
      // vanished between two spaces still holds its place and those after it stay aligned.
      auto sw = split(replaceAll(texts[i], " ", "\n")), ow = split(replaceAll(ours, " ", "\n")),
           iw = split(replaceAll(icu[i], " ", "\n"));
      // ICU drops a word it has no letter for (a lone avagraha): compare word by word all the same.
      ow.resize(std::max(ow.size(), sw.size()));
      // Giving all lists enough entries makes a missing word compare as an empty string instead of
      // being read out of bounds.
      iw.resize(ow.size());
      for (std::size_t w = 0; w < ow.size() && w < sw.size(); ++w) {
        ++words;
        if (ow[w] == iw[w]) {
          ++same;
          continue;
        }
        std::string why = icuReason(icuName, sw[w], ow[w], iw[w]);
        if (why.empty()) {
          ++unexplained;
          if (shown.size() < 3) shown.push_back(sw[w] + ": ours " + ow[w] + ", ICU " + iw[w]);
        } else {
          ++reasons[why];
        }
      }
    }
    figure("sanskrit vs ICU Devanagari-" + std::string(icuName) + ": " + std::to_string(same) + " of " +
           std::to_string(words) + " words equal; " + std::to_string(unexplained) + " unexplained");
    for (const auto& [why, n] : reasons) figure("  " + std::to_string(n) + " " + why);
    for (const auto& s : shown) figure("  unexplained: " + s);
    // At most 2 % of the words may be unexplained, worked out in whole numbers: of 600 words, 12
    // pass (1200 <= 1200) and 13 fail.
    EXPECT_LE(unexplained * 100, words * 2) << icuName;
  }
}

namespace {

// Sanscript's conversion of each case, by one Node run.
std::vector<nlohmann::json> sanscript(const std::vector<std::array<std::string, 3>>& cases) {
  std::string input;
  for (const auto& c : cases) input += nlohmann::json{{"text", c[0]}, {"from", c[1]}, {"to", c[2]}}.dump() + "\n";
  std::string cmd =
      std::string("cd ") + KIRAV_GEN_TRANSLIT_DIR + " && " + KIRAV_NODE + " sanscript-oracle.mjs 2>/dev/null";
  std::vector<nlohmann::json> out;
  // Parsing is set not to throw: a malformed line becomes a discarded value, which is not a string
  // and so counts as a mismatch while the later lines keep their index.
  for (const auto& line : split(run(cmd, input))) out.push_back(nlohmann::json::parse(line, nullptr, false));
  return out;
}

}  // namespace

namespace {

// Both the interpreter and the installed modules are needed. Tests that call sanscript or
// bundledMapDifferences check this first and skip themselves otherwise.
bool haveNode() {
  return !std::string(KIRAV_NODE).empty() && fs::exists(fs::path(KIRAV_GEN_TRANSLIT_DIR) / "node_modules");
}

// The entries in which sanscript's bundled maps differ from the locked maps we compile in, by
// scheme: "section key: theirs -> ours" (ours "-" when the locked map has none).
std::map<std::string, std::vector<std::string>> bundledMapDifferences() {
  using kirav::sanskrit::detail::Category;
  // Translates section names in sanscript's maps to our categories. Consonants and extra
  // consonants share one category, so either is looked up among all our consonants. Sections not
  // named here are left out of the comparison.
  const std::map<std::string, Category> sections = {{"vowels", Category::Vowel},
                                                    {"vowel_marks", Category::Mark},
                                                    {"yogavaahas", Category::Yogavaha},
                                                    {"virama", Category::Virama},
                                                    {"consonants", Category::Consonant},
                                                    {"extra_consonants", Category::Consonant},
                                                    {"symbols", Category::Symbol},
                                                    {"accents", Category::Accent},
                                                    {"candra", Category::Candra},
                                                    {"zwj", Category::Zwj},
                                                    {"zwnj", Category::Zwnj},
                                                    {"skip", Category::Skip}};
  std::string cmd = std::string("cd ") + KIRAV_GEN_TRANSLIT_DIR + " && " + KIRAV_NODE + " sanscript-oracle.mjs maps";
  // If the output is not valid JSON the value is discarded and contains returns false for each
  // scheme, so the result is an empty map, which the count check in the map test rejects.
  auto theirs = nlohmann::json::parse(run(cmd, ""), nullptr, false);
  std::map<std::string, std::vector<std::string>> out;
  for (std::size_t i = 0; i < kirav::sanskrit::detail::kSchemeSourceCount; ++i) {
    const auto& src = kirav::sanskrit::detail::kSchemeSources[i];
    if (!theirs.contains(src.name)) continue;
    // Creates the scheme's list even if nothing is added to it. Callers rely on the distinction:
    // an empty list means no compared entry differs, while an absent scheme is one that sanscript
    // does not bundle.
    auto& list = out[src.name];
    // Only their entries are walked, so an entry found in our map alone is not reported.
    for (const auto& [section, entries] : theirs[src.name].items()) {
      auto cat = sections.find(section);
      if (cat == sections.end() || !entries.is_object()) continue;
      for (const auto& [key, value] : entries.items()) {
        // Sanscript derives a romanisation's vowel signs from its vowels, and names an absent
        // skip entry "undefined": neither is a map entry.
        if (!value.is_string() || key == "undefined" || (src.roman && section == "vowel_marks")) continue;
        // Alternate spellings are passed over, because they are not what we compare as the map's
        // own spelling. If several entries fit, the last one wins. With none, the value stays
        // empty, compares unequal to any string and is printed as "-".
        std::optional<std::string> ours;
        for (std::size_t k = 0; k < src.count; ++k)
          if (src.entries[k].category == cat->second && src.entries[k].devanagari == key &&
              src.entries[k].use != kirav::sanskrit::detail::Use::Alternate)
            ours = src.entries[k].text;
        if (ours != value.get<std::string>())
          list.push_back(section + " " + key + ": " + value.get<std::string>() + " -> " + ours.value_or("-"));
      }
    }
  }
  return out;
}

}  // namespace

TEST(TransliterationOracle, SanscriptsBundledMapsDifferInListedEntries) {
  if (!haveNode()) GTEST_SKIP() << "no Node or no tools/gen-translit/node_modules";
  auto diffs = bundledMapDifferences();
  std::size_t entries = 0, schemes = 0;
  for (const auto& [scheme, list] : diffs) {
    entries += list.size();
    // Adds one for a scheme with at least one difference, so schemes with an empty list count only
    // in the total.
    schemes += !list.empty();
  }
  figure("sanscript's bundled maps differ from the locked maps in " + std::to_string(entries) + " entries of " +
         std::to_string(schemes) + " of " + std::to_string(diffs.size()) + " schemes (theirs -> ours):");
  for (const auto& [scheme, list] : diffs) {
    if (list.empty()) continue;
    std::string line = "  " + scheme + " (" + std::to_string(list.size()) + "):";
    for (std::size_t i = 0; i < list.size() && i < 4; ++i) line += " [" + list[i] + "]";
    figure(line);
  }
  EXPECT_GT(diffs.size(), 70u);  // sanscript knows most of our maps
}

// Compares both directions for every map but Devanagari itself. Sanscript writes each text in the
// scheme, then both converters read that same spelling back, so a difference in writing does not
// carry over into the reading figures. Each difference is then put down to a known cause or left
// among the others.
TEST(TransliterationOracle, AgreesWithSanscriptBothWaysForItsSchemes) {
  if (!haveNode()) GTEST_SKIP() << "no Node or no tools/gen-translit/node_modules";
  auto engine = loadEngine();
  auto bundled = bundledMapDifferences();
  std::vector<std::string> texts = corpus();
  std::vector<std::string_view> maps = engine->maps();
  // cases, forward, back and backward are parallel lists: index i means the same text and scheme
  // in all four, and the checks of their sizes guard this.
  std::vector<std::array<std::string, 3>> cases;
  for (std::string_view m : maps) {
    if (m == "devanagari") continue;
    for (const auto& t : texts) cases.push_back({t, "devanagari", std::string(m)});
  }
  auto forward = sanscript(cases);
  ASSERT_EQ(forward.size(), cases.size());
  // Back: sanscript's own spelling of each text in the scheme, read by both.
  std::vector<std::array<std::string, 3>> back;
  // A result that is not a string is passed on as an empty text instead of being left out, which
  // would shift the indices of all later cases.
  for (std::size_t i = 0; i < cases.size(); ++i)
    back.push_back({forward[i].is_string() ? forward[i].get<std::string>() : "", cases[i][2], "devanagari"});
  auto backward = sanscript(back);
  ASSERT_EQ(backward.size(), back.size());
  std::map<std::string, std::pair<std::size_t, std::size_t>> agree;  // scheme -> (to, from) equal lines
  std::size_t total = 0, equal = 0, leftDevanagari = 0, unread = 0, equivalent = 0, ambiguous = 0;
  std::vector<std::string> shownOther;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const std::string& scheme = cases[i][2];
    auto ours = engine->transliterate(cases[i][0], "devanagari", scheme);
    auto oursBack = engine->transliterate(back[i][0], scheme, "devanagari");
    // The two directions are judged separately, and a result that is not a string counts as
    // unequal. In each direction the causes form an else-if chain, so a conversion is counted at
    // most once; the subtraction that yields the remaining others relies on this to stay above
    // zero.
    bool to = forward[i].is_string() && ours == forward[i].get<std::string>();
    bool from = backward[i].is_string() && oursBack == backward[i].get<std::string>();
    // Known causes, counted apart: sanscript leaves letters its map lacks in Devanagari (we
    // spell them in ISO 15919), and it cannot read the scripts beyond the Basic Multilingual
    // Plane (it returns their text unchanged).
    if (!to && forward[i].is_string() && scheme != "ranjana" && hasDevanagariLetter(forward[i].get<std::string>()))
      ++leftDevanagari;
    else if (!to && forward[i].is_string() &&
             engine->transliterate(forward[i].get<std::string>(), scheme, "devanagari") ==
                 engine->transliterate(*ours, scheme, "devanagari"))
      ++equivalent;  // another spelling of the same letters (a conjunct written whole or in parts)
    // Counts a text as unread if it comes back unchanged and starts with a byte of 0xF0 or more,
    // the lead byte of a four-byte UTF-8 sequence and thus a code point from U+10000 up. The empty
    // check must come before the first byte is examined.
    if (!from && backward[i].is_string() && backward[i].get<std::string>() == back[i][0] && !back[i][0].empty() &&
        static_cast<unsigned char>(back[i][0][0]) >= 0xF0)
      ++unread;
    else if (!from && backward[i].is_string() &&
             engine->transliterate(backward[i].get<std::string>(), "devanagari", scheme) ==
                 engine->transliterate(*oursBack, "devanagari", scheme))
      ++ambiguous;  // a script that spells several letters alike (Tamil த for त थ द ध): read otherwise
    else if (!from && shownOther.size() < 12)
      shownOther.push_back(scheme + " read: " + back[i][0].substr(0, 60) + " sanscript " +
                           (backward[i].is_string() ? backward[i].get<std::string>().substr(0, 60) : "null") +
                           " ours " + oursBack->substr(0, 60));
    // Picks writing examples by the same rule as the tallies: no Devanagari left over, and the two
    // spellings read back differently. They share the limit of 12 with the reading examples.
    if (!to && shownOther.size() < 12 && forward[i].is_string() &&
        !hasDevanagariLetter(forward[i].get<std::string>()) &&
        engine->transliterate(forward[i].get<std::string>(), scheme, "devanagari") !=
            engine->transliterate(*ours, scheme, "devanagari"))
      shownOther.push_back(scheme + " write: " + cases[i][0].substr(0, 40) + " sanscript " +
                           forward[i].get<std::string>().substr(0, 60) + " ours " + ours->substr(0, 60));
    agree[scheme].first += to;
    agree[scheme].second += from;
    // Each case stands for two conversions, one written and one read, and the two flags add 0, 1
    // or 2 to the equal ones.
    total += 2;
    equal += to + from;
  }
  // Where sanscript's bundled map is the locked one, the two must agree; elsewhere the listed
  // entries (and sanscript's lack of astral-plane scripts and maps it does not bundle) explain
  // the difference.
  std::string full, partial, unknown;
  std::size_t sameMapLines = 0, sameMapEqual = 0;
  for (const auto& [scheme, n] : agree) {
    // An absent scheme is one sanscript does not bundle, so it is only named. A scheme with an
    // empty difference list also enters the same-map figures, with two conversions per text.
    auto it = bundled.find(scheme);
    if (it == bundled.end()) {
      unknown += " " + scheme;
      continue;
    }
    if (it->second.empty()) {
      sameMapLines += 2 * texts.size();
      sameMapEqual += n.first + n.second;
    }
    if (n.first == texts.size() && n.second == texts.size())
      full += " " + scheme;
    else
      partial += " " + scheme + " " + std::to_string(n.first) + "/" + std::to_string(n.second) +
                 (it->second.empty() ? "" : "*");
  }
  figure("sanskrit vs sanscript: " + std::to_string(equal) + " of " + std::to_string(total) + " conversions equal (" +
         std::to_string(texts.size()) + " lines per scheme and direction); " + std::to_string(sameMapEqual) + " of " +
         std::to_string(sameMapLines) + " where its bundled map is ours");
  figure("  schemes equal both ways:" + full);
  figure("  schemes with differences (lines equal Devanagari->scheme/scheme->Devanagari of " +
         std::to_string(texts.size()) + "; * its bundled map differs, listed above):" + partial);
  figure("  schemes sanscript does not bundle:" + unknown);
  figure("  of the differences: " + std::to_string(leftDevanagari) + " where sanscript leaves Devanagari letters, " +
         std::to_string(unread) + " where it cannot read a script beyond the BMP, " + std::to_string(equivalent) +
         " other spellings of the same letters, " + std::to_string(ambiguous) +
         " letters a script spells alike read otherwise, " +
         std::to_string(total - equal - leftDevanagari - unread - equivalent - ambiguous) + " others, e.g.:");
  for (const auto& s : shownOther) figure("    " + s);
  // Passes when at least 90 % of the conversions are equal or have a counted cause: of 1000, at
  // least 900. The remaining others may fill the rest.
  EXPECT_GE((equal + leftDevanagari + unread + equivalent + ambiguous) * 100, total * 90);
}

namespace {

// Builds one to six syllables, each a consonant with at most one sign, so a sign never stands
// without its consonant. Drawing the virama joins the consonant to the next one, which is how
// conjuncts arise. The generator is taken by reference, so successive calls continue its sequence.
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

// Writes each text in a scheme and reads it back with our own engine, for all schemes. A single
// text that does not return byte for byte moves the scheme from the exact list to the other one.
// Only the few schemes named at the end are required to be exact; the rest are just reported.
TEST(TransliterationOracle, RoundTripsThroughEveryInjectiveScheme) {
  auto engine = loadEngine();
  std::vector<std::string> texts = corpus();
  // The fixed seed repeats the same random texts from run to run, so a failure can be reproduced.
  std::mt19937 rng(19);
  // Only the presence of the variable counts, not its value: setting it to 0 also selects the
  // large sweep.
  std::size_t randomCount = std::getenv("KIRAV_LARGE_SWEEP") ? 100000 : 300;
  std::vector<std::string> random;
  for (std::size_t i = 0; i < randomCount; ++i) random.push_back(randomSyllables(rng));
  // The sequences a romanisation may run together: a dead stop before h, a vowel after a vowel.
  for (const char* s : {"क्ह", "ग्ह", "च्ह", "ट्ह", "त्ह", "द्ह", "प्ह", "ब्ह", "कइ", "कउ", "अइ"}) random.push_back(s);
  // Each name is added with a space before it, and the final checks search for the name together
  // with that space.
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
  // These spell every letter and sign apart (IAST and ITRANS read k+h as kh, so they are not).
  for (Scheme s : {Scheme::Slp1, Scheme::Wx, Scheme::Telugu, Scheme::Kannada, Scheme::Malayalam})
    EXPECT_NE(injective.find(" " + std::string(schemeName(s))), std::string::npos) << schemeName(s);
}

// Writes the verses in each analysis scheme and asks the detector which one it sees. Text in other
// scripts and blank text must give no scheme at all.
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
  // Here no tolerance applies: a single verse in Telugu or Bengali script taken for an analysis
  // scheme fails the test.
  for (Scheme other : {Scheme::Telugu, Scheme::Bengali})
    for (const auto& v : verses)
      EXPECT_EQ(detectVidyutInputScheme(*engine, engine->transliterate(v, Scheme::Devanagari, other)), std::nullopt);
  EXPECT_EQ(detectVidyutInputScheme(*engine, " \n\t "), std::nullopt);
}
