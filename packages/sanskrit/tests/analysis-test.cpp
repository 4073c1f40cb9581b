// The metres, sandhi splits and noun forms against the fixtures from public-domain editions and
// grammars, and the engine layer: its result records, errors, bounds and the runner's
// cancellation. Figures (accuracy, candidates per word) are printed.

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include <nlohmann/json.hpp>

#include "kirav/sanskrit/analysis.hpp"
#include "kirav/sanskrit/chandas.hpp"
#include "kirav/sanskrit/sandhi.hpp"
#include "kirav/sanskrit/text.hpp"

namespace fs = std::filesystem;
using namespace kirav::sanskrit;
using kirav::runtime::AbortError;

namespace {

// The root comes from the build as a macro, so the tests find their data from any working
// directory.
const fs::path kFixtures = fs::path(KIRAV_SOURCE_ROOT) / "packages/sanskrit/tests/fixtures";

// Skips blank lines and those with # in the first column. A file that cannot be opened gives an
// empty list and no error, which is why the tests also assert a minimum number of entries.
std::vector<std::string> fixtureLines(const std::string& name) {
  std::ifstream in(kFixtures / name);
  std::vector<std::string> out;
  for (std::string line; std::getline(in, line);)
    if (!line.empty() && line[0] != '#') out.push_back(line);
  return out;
}

// An empty part between two separators is kept, but one after the last separator is not: "a|b|"
// gives two parts, and an empty string gives none.
std::vector<std::string> split(const std::string& s, char by) {
  std::vector<std::string> out;
  std::stringstream in(s);
  for (std::string part; std::getline(in, part, by);) out.push_back(part);
  return out;
}

// The file is opened for appending on each call, so figures from several tests collect in it.
void figure(const std::string& line) {
  std::cout << line << "\n";
  if (const char* f = std::getenv("KIRAV_FIGURES_FILE")) std::ofstream(f, std::ios::app) << line << "\n";
}

// The SLP1 letters of a text (what the syllables must join back to).
std::string letters(std::string_view slp1) {
  // Spaces, digits, dandas and the avagraha are not in the list and drop out, so only sounds are
  // compared.
  std::string out;
  for (char c : slp1)
    if (std::string_view("aAiIuUfFxXeEoOkKgGNcCjJYwWqQRtTdDnpPbBmyrlvSzshLMH~").find(c) != std::string_view::npos)
      out += c;
  return out;
}

// One character per syllable, G for heavy and L for light, so a whole scansion can be compared as
// a string.
std::string weights(std::string_view slp1) {
  std::string w;
  for (const auto& a : syllabify(slp1).aksharas) w += a.weight == Weight::Guru ? 'G' : 'L';
  return w;
}

}  // namespace

TEST(Syllables, WeightsFollowVowelLengthCodaAndConjuncts) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"rAma", "GL"},      // long vowel
      {"rAmaH", "GG"},     // visarga closes
      {"saMjaya", "GLL"},  // anusvara closes
      {"putra", "GL"},     // a conjunct after the vowel
      {"tat tvam", "GL"},  // across a word boundary as well
      {"kim api", "LLL"},  // a final consonant begins the next syllable
      {"kzetre", "GG"},   {"Darmakzetre", "GGGG"},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(weights(text), expected) << text;
  // Dandas and line ends are marks after the syllable they follow; other signs are skipped.
  Syllables s = syllabify("rAmo rAmaH |\nsItA 1 sItA\u0964 ra\u0965");
  // Four syllables in rAmo rAmaH, four in the two sItA and one in ra; the digit between them adds
  // none.
  EXPECT_EQ(s.aksharas.size(), 9u);
  // Each number counts the syllables before the mark. The bar and the line end after rAmaH share
  // the entry 4, and the mark after the last syllable is not listed.
  EXPECT_EQ(s.marks, (std::vector<std::size_t>{4, 8}));
}

// Each verse is stored in four schemes and must give the same first metre from all of them, so a
// fault in converting one script shows up apart from a fault in the metre itself. A failed scheme
// is reported and the loop goes on.
TEST(Metres, TheFixtureVersesInFourSchemesAreTheirStatedMetres) {
  auto engine = loadEngine();
  std::size_t verses = 0, firstFull = 0;
  for (const auto& line : fixtureLines("metre-verses.jsonl")) {
    auto v = nlohmann::json::parse(line);
    ++verses;
    const std::string metre = v["metre"];
    bool allSchemes = true;
    for (const char* scheme : {"Devanagari", "Iast", "HarvardKyoto", "Slp1"}) {
      const std::string text = v[scheme];
      auto metres = analyseVidyutChandas(*engine, *schemeFromName(scheme), text);
      const bool ok = !metres.empty() && metres[0].name == metre && metres[0].matchType == "full";
      allSchemes = allSchemes && ok;
      EXPECT_TRUE(ok) << v["source"] << " in " << scheme << ": "
                      << (metres.empty() ? "none" : metres[0].matchType + " " + metres[0].name);
      if (ok) {
        EXPECT_EQ(metres[0].nameDevanagari, engine->transliterate(metre, Scheme::Slp1, Scheme::Devanagari));
      }
    }
    // The flag adds 1 only when all four schemes agreed, so the printed figure counts verses and
    // not scheme runs.
    firstFull += allSchemes;
    // The padas' syllables join back to the verse's letters, in every scheme.
    const std::string slp1 = v["Slp1"];
    auto padas = classifyVidyutPadas(*engine, Scheme::Slp1, slp1);
    std::string joined;
    for (const auto& p : padas) joined += p;
    EXPECT_EQ(joined, letters(sanitizeTransliteration(slp1))) << v["source"];
    // Four padas are expected even from the matra metres, whose halves are split in two.
    EXPECT_EQ(padas.size(), 4u) << v["source"];
    auto devanagariPadas =
        classifyVidyutPadas(*engine, Scheme::Devanagari, v["Devanagari"].get<std::string>(), Scheme::Slp1);
    EXPECT_EQ(devanagariPadas, padas) << v["source"];
    // The first pada alone (for the matra metres, the first half) begins the metre.
    std::string part = padas[0];
    // A single pada of AryA is not a full half, so the second is joined on before looking for the
    // prefix match.
    if (metre == "AryA") part += padas[1];
    auto prefix = findMeters(part);
    EXPECT_TRUE(std::find(prefix.begin(), prefix.end(), MetreMatch{metre, MatchType::Prefix}) != prefix.end())
        << v["source"] << " pada " << part;
  }
  // Guards against a missing or shortened fixture, with which the loop would pass without checking
  // anything.
  EXPECT_GE(verses, 80u);
  figure("metres: " + std::to_string(firstFull) + " of " + std::to_string(verses) +
         " fixture verses give their stated metre as the first full match in all four schemes");
}

namespace {
// A verse of light "ka" and heavy "kA" syllables following the patterns (X as `anceps`).
std::string patternVerse(std::string_view odd, std::string_view even, char anceps = 'L') {
  std::string text;
  for (int pada = 0; pada < 4; ++pada) {
    // Padas 0 and 2 take the odd pattern, 1 and 3 the even one. With the default anceps, "GLX"
    // becomes kAkaka. The padas are separated by spaces only, so the metre has to be found without
    // marks.
    for (char c : pada % 2 == 0 ? odd : even) text += (c == 'G' || (c == 'X' && anceps == 'G')) ? "kA" : "ka";
    text += ' ';
  }
  return text;
}
}  // namespace

TEST(Metres, EveryTableMetreIsFoundInAVerseOfItsOwnPattern) {
  for (const Metre& m : metreTable()) {
    std::string text;
    if (m.kind == MetreKind::Sama || m.kind == MetreKind::Ardhasama) {
      // An empty even pattern means that all four padas are alike, so the odd one is used for
      // both.
      text = patternVerse(m.odd, m.even.empty() ? m.odd : m.even);
      // Upajati mixes its two padas; all of one kind is that metre, which comes first.
      if (m.name == "upajAti") text = patternVerse("GGLGGLLGLGG", "LGLGGLLGLGG");
    } else if (m.kind == MetreKind::Matra) {
      // Half A: five spondees, ja, a spondee and the final; half B: five spondees, a light, a
      // spondee and the final.
      const std::string a = "kAkA kAkA kAkA kAkA kAkA kakAka kAkA kA ", b = "kAkA kAkA kAkA kAkA kAkA ka kAkA kA ";
      // Counting kA as two and ka as one, half A has 5 * 4 + 4 + 4 + 2 = 30 matras and half B has
      // 20 + 1 + 4 + 2 = 27. The two letters of the table row choose which half stands where.
      text = (m.odd == "A" ? a : b) + (m.even == "A" ? a : b);
    } else {
      continue;  // anustubh: the fixture's slokas
    }
    auto found = findMeters(text);
    // Fatal on purpose: the next lines read found[0], which must not happen on an empty list.
    ASSERT_FALSE(found.empty()) << m.name;
    EXPECT_EQ(found[0].name, m.name);
    EXPECT_EQ(found[0].matchType, MatchType::Full) << m.name;
    // Two verses of the metre are still the metre (two of pramanika read as one pancacamara,
    // whose pada is two of its own).
    if (m.kind != MetreKind::Matra) {
      // Only the name is compared, because the doubled text has eight padas and the kind of match
      // is not the point here.
      const std::string twice = findMeters(text + text)[0].name;
      EXPECT_TRUE(twice == m.name || (m.name == "pramARikA" && twice == "paYcacAmara")) << m.name << ": " << twice;
    }
  }
}

TEST(Metres, IrregularEpicTristubhsArePartialElevenSyllableMetres) {
  const char* verses[] = {
      // Bhagavadgita 2.20 and 2.5.
      "na jAyate mriyate vA kadAcin nAyaM BUtvA BavitA vA na BUyaH ajo nityaH SASvato'yaM purARo na hanyate "
      "hanyamAne SarIre",
      "gurUnahatvA hi mahAnuBAvAn Sreyo BoktuM BEkzyamapIha loke hatvArTakAmAMstu gurUnihEva BuYjIya "
      "BogAnruDirapradigDAn",
  };
  for (const char* v : verses) {
    auto m = findMeters(v);
    ASSERT_FALSE(m.empty()) << v;
    // These verses depart from the strict pattern, so the nearest metre must be reported, but not
    // as a full match.
    EXPECT_EQ(m[0].matchType, MatchType::Partial) << v;
    auto it =
        std::find_if(metreTable().begin(), metreTable().end(), [&](const Metre& t) { return t.name == m[0].name; });
    // The result holds only a name, so the metre is looked up again in the table to learn its
    // length. The search must succeed before the iterator is read.
    ASSERT_NE(it, metreTable().end());
    EXPECT_EQ(it->odd.size(), 11u) << m[0].name;
  }
}

TEST(Metres, ShortTextsMarksAndOrder) {
  auto engine = loadEngine();
  // Two syllables are too few for either call, and both answer with an empty list, not an error.
  EXPECT_TRUE(analyseVidyutChandas(*engine, Scheme::Devanagari, "रामः").empty());
  EXPECT_TRUE(classifyVidyutPadas(*engine, Scheme::Devanagari, "रामः").empty());
  // Vedic accents do not count as letters or break syllables.
  EXPECT_EQ(analyseVidyutChandas(*engine, Scheme::Devanagari,
                                 "वा॒गर्था॑विव सम्पृक्तौ वागर्थप्रतिपत्तये जगतः पितरौ वन्दे पार्वतीपरमेश्वरौ")[0]
                .name,
            "anuzwuB");
  // A mark inside a pada rules the metre out; marks at pada ends are followed.
  const std::string sloka = "vAgarTAviva saMpfktO vAgarTapratipattaye jagataH pitarO vande pArvatIparameSvarO";
  // The plain text sets the expected answer; the next two checks add marks to the same verse, so
  // any difference comes from the marks alone.
  EXPECT_EQ(findMeters(sloka)[0], (MetreMatch{"anuzwuB", MatchType::Full}));
  EXPECT_EQ(findMeters("vAgarTAviva saMpfktO |\nvAgarTapratipattaye | jagataH pitarO vande\npArvatIparameSvarO")[0],
            (MetreMatch{"anuzwuB", MatchType::Full}));
  // The first mark falls after three syllables, inside the first pada. Finding nothing and finding
  // another metre are both accepted.
  auto marked = findMeters("vAgarTA | viva saMpfktO vAgarTapratipattaye jagataH pitarO vande pArvatIparameSvarO");
  EXPECT_TRUE(marked.empty() || marked[0].name != "anuzwuB");
  // Full before partial before prefix; within a kind, table order.
  auto all = findMeters("mAtA rAmo matpitA rAmacandraH");
  // Compares neighbours by the value of the enumerators, so this relies on MatchType declaring
  // full, partial and prefix in that order.
  for (std::size_t i = 1; i < all.size(); ++i) EXPECT_LE(all[i - 1].matchType, all[i].matchType);
  // Without any metre the padas follow the marks.
  Classified c = classify("kakaka | kakaka");
  EXPECT_FALSE(c.metre);
  // The two entries are the groups on either side of the mark, not the six syllables.
  EXPECT_EQ(c.aksharas.size(), 2u);
}

// Each fixture row holds a joined word and its two parts, separated by tabs. A row whose split is
// not among the candidates does not fail the test by itself; it is collected and printed, and the
// share found is judged at the end.
TEST(Sandhi, TextbookSplitsAreAmongTheCandidates) {
  auto engine = loadEngine();
  std::size_t cases = 0, found = 0;
  std::vector<std::string> missed;
  for (const auto& line : fixtureLines("sandhi-splits.tsv")) {
    auto f = split(line, '\t');
    ASSERT_GE(f.size(), 3u) << line;
    ++cases;
    auto words = analyseVidyutSandhi(*engine, Scheme::Slp1, f[0]);
    // A fixture word must stay one word after cleaning, since only words[0] is examined.
    ASSERT_EQ(words.size(), 1u);
    bool hit = false;
    for (const auto& s : words[0].splits) {
      EXPECT_FALSE(s.first.empty() || s.second.empty()) << f[0];
      // A split that gives the word back as one of its parts would not be a split.
      EXPECT_NE(s.first, f[0]);
      EXPECT_NE(s.second, f[0]);
      hit = hit || (s.first == f[1] && s.second == f[2]);
    }
    found += hit;
    if (!hit) missed.push_back(f[0] + " = " + f[1] + " + " + f[2]);
  }
  EXPECT_GE(cases, 120u);
  // At least 95 in 100, written with integers to avoid rounding: of 120 cases, 114 must be found.
  EXPECT_GE(found * 100, cases * 95);
  figure("sandhi: " + std::to_string(found) + " of " + std::to_string(cases) + " textbook splits found");
  for (const auto& m : missed) figure("  missed: " + m);
}

// Checks the bound on candidates for running text and prints their average. The average itself is
// not asserted, so a change in it shows only in the figures.
TEST(Sandhi, CandidatesOverTheGitaFixture) {
  auto engine = loadEngine();
  std::size_t words = 0, candidates = 0;
  for (const auto& line : fixtureLines("gita-verses.txt")) {
    for (const auto& w : analyseVidyutSandhi(*engine, Scheme::Devanagari, line)) {
      ++words;
      candidates += w.splits.size();
      EXPECT_LE(w.splits.size(), kMaxSplits);
    }
  }
  // Stops the test before the division below when the fixture gave no words.
  ASSERT_GT(words, 0u);
  char mean[32];
  std::snprintf(mean, sizeof mean, "%.1f", double(candidates) / double(words));
  figure(std::string("sandhi: ") + mean + " candidates a word on average over " + std::to_string(words) +
         " words of the Gita fixture");
}

TEST(Sandhi, RulesSitesAndValidity) {
  // Known words first.
  auto s = splitAll("tavEva");
  ASSERT_FALSE(s.empty());
  // The last field marks the parts as known words, which puts this split ahead of the other ways
  // to cut tavEva.
  EXPECT_EQ(s[0], (SandhiSplit{"tava", "eva", true}));
  // Parts must have a vowel, end and begin words as Sanskrit words do.
  const std::tuple<std::string_view, std::string_view, bool> validity[] = {
      {"rAmaH", "calati", true}, {"rAmaS", "calati", false}, {"rAma", "Nati", false}, {"k", "ati", false},
      {"tat", "tvam", true},     {"tat", "rtvam", false},    {"sa", "u'ham", false},  {"vAk", "ISa", true},
  };
  // Each false row goes wrong on one side only: rAmaS and k as first parts, Nati, rtvam and u'ham
  // as second parts.
  for (const auto& [a, b, ok] : validity) EXPECT_EQ(isValidSplit(a, b), ok) << a << " + " << b;
  // Bounded, and never a part equal to the word or empty.
  std::string longWord(400, 'a');
  // Puts a k at every third letter, so the word reads kaakaa and so on: 400 letters with many
  // vowel pairs at which a split could be tried.
  for (std::size_t i = 0; i < longWord.size(); i += 3) longWord[i] = 'k';
  auto many = splitAll(longWord);
  EXPECT_LE(many.size(), kMaxSplits);
  for (const auto& c : many) EXPECT_FALSE(c.first.empty() || c.second.empty());
  EXPECT_TRUE(splitAll("").empty());
  EXPECT_TRUE(splitAll("a").empty());
}

// A fixture line has nine parts separated by bars: stem and gender, then eight cases. Each case
// holds three cells, and a cell may give alternatives separated by slashes. The stem is run
// through deriveSubantas 24 times, once for each cell.
TEST(NounForms, EveryCellOfTheGrammarTables) {
  std::size_t stems = 0, cells = 0, right = 0;
  for (const auto& line : fixtureLines("noun-paradigms.txt")) {
    auto parts = split(line, '|');
    ASSERT_EQ(parts.size(), 9u) << line;
    std::istringstream head(parts[0]);
    std::string stem, gender;
    head >> stem >> gender;
    ++stems;
    for (int v = 0; v < 8; ++v) {
      std::istringstream row(parts[static_cast<std::size_t>(v) + 1]);
      std::vector<std::string> expected;
      for (std::string cell; row >> cell;) expected.push_back(cell);
      ASSERT_EQ(expected.size(), 3u) << stem << " case " << v;
      for (int n = 0; n < 3; ++n) {
        auto alternatives = split(expected[static_cast<std::size_t>(n)], '/');
        // The gender must be a name that lingaFromName knows, since its result is read without a
        // test.
        auto forms = deriveSubantas({stem, *lingaFromName(gender), static_cast<Vibhakti>(v), static_cast<Vacana>(n)});
        ++cells;
        // The first alternative must also be the first derived form, so this fixes the order of
        // the forms in the tables of subanta.cpp.
        const bool ok = !forms.empty() && forms[0] == alternatives[0];
        right += ok;
        EXPECT_TRUE(ok) << stem << " " << vibhaktiLabel(static_cast<Vibhakti>(v)) << " "
                        << vacanaLabel(static_cast<Vacana>(n)) << ": " << (forms.empty() ? "none" : forms[0]);
        // The other alternatives may stand anywhere in the list, and further derived forms are
        // accepted.
        for (const auto& alt : alternatives)
          EXPECT_NE(std::find(forms.begin(), forms.end(), alt), forms.end()) << stem << ": " << alt;
      }
    }
  }
  EXPECT_GE(stems, 20u);
  figure("noun forms: " + std::to_string(right) + " of " + std::to_string(cells) + " cells of " +
         std::to_string(stems) + " stems right (first forms)");
}

TEST(NounForms, TheNAndSRules) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"rAmena", "rAmeRa"},     {"gurUnAm", "gurURAm"},   {"pitFnAm", "pitFRAm"},
      {"brahmanA", "brahmaRA"}, {"arcanA", "arcanA"},  // a palatal between
      {"rAmAn", "rAmAn"},                              // final n stays
      {"kzIreRa", "kzIreRa"},   {"darSanam", "darSanam"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(applyNatva(std::string(in)), out) << in;
  EXPECT_TRUE(deriveSubantas({"", Linga::Pum}).empty());
  // One letter over the longest stem that is taken; the answer is an empty list and not an
  // exception.
  EXPECT_TRUE(deriveSubantas({std::string(201, 'a'), Linga::Pum}).empty());
  EXPECT_TRUE(deriveSubantas({"senA", Linga::Pum}).empty());  // no masculine A paradigm
}

// Signs count as well as letters: the three words of the second row have six letters and three
// vowel signs, nine in all, and pass. The nine digits and the dandas count for nothing, and
// exactly eight letters are enough.
TEST(EngineLayer, ChandasInputNeedsEightLettersAndMarks) {
  const std::pair<std::string_view, bool> cases[] = {
      {"रामः", false},         {"राम राम राम", true}, {"rAmaH", false},   {"rAmaH rAmaH", true},
      {"१२३४५६७८९ ।।", false}, {"", false},           {"kakakaka", true},
  };
  for (const auto& [text, ok] : cases) EXPECT_EQ(hasVidyutChandasInput(text), ok) << text;
}

TEST(EngineLayer, GrammarFormsInCaseThenNumberOrder) {
  auto engine = loadEngine();
  auto forms = deriveVidyutGrammarForms(*engine, Linga::Pum, Scheme::Devanagari, "राम");
  // The list has one entry for each of 8 cases times 3 numbers, so index 6 is the first number of
  // the third case and index 23 the last cell.
  ASSERT_EQ(forms.size(), 24u);
  EXPECT_EQ(forms[0], (VidyutGrammarForm{"nominative singular", "रामः"}));
  EXPECT_EQ(forms[6], (VidyutGrammarForm{"instrumental singular", "रामेण"}));
  EXPECT_EQ(forms[23], (VidyutGrammarForm{"vocative plural", "रामाः"}));
  // A blank stem and a stem without a paradigm for its gender both give no forms at all, not 24
  // empty ones.
  EXPECT_TRUE(deriveVidyutGrammarForms(*engine, Linga::Pum, Scheme::Iast, "  ").empty());
  EXPECT_TRUE(deriveVidyutGrammarForms(*engine, Linga::Stri, Scheme::Iast, "rāma").empty());
  // Here an overlong stem throws, while deriveSubantas answers the same length with an empty list.
  EXPECT_THROW(deriveVidyutGrammarForms(*engine, Linga::Pum, Scheme::Iast, std::string(201, 'a')),
               AnalysisInputTooLong);
}

TEST(EngineLayer, SandhiKeepsEveryWordAndReusesRepeats) {
  auto engine = loadEngine();
  auto words = analyseVidyutSandhi(*engine, Scheme::Iast, "rāmeti devālayaḥ rāmeti");
  ASSERT_EQ(words.size(), 3u);
  // The repeated word must have an entry of its own at its own place, equal to the first, so
  // positions still match the text.
  EXPECT_EQ(words[0], words[2]);
  EXPECT_EQ(words[1].word, "devālayaḥ");
  EXPECT_NE(std::find(words[0].splits.begin(), words[0].splits.end(), VidyutSplit{"rāma", "iti"}),
            words[0].splits.end());
  // The fourth argument sets the output scheme; without it, as above, words come back in the
  // scheme of the input.
  auto hk = analyseVidyutSandhi(*engine, Scheme::Iast, "rāmeti", Scheme::HarvardKyoto);
  EXPECT_EQ(hk[0].word, "rAmeti");
  EXPECT_THROW(analyseVidyutSandhi(*engine, Scheme::Slp1, std::string(16001, 'a')), AnalysisInputTooLong);
  std::string manyWords;
  // Three characters a word make 6,003 in all, well short of the length tried just before, so this
  // exercises the bound on the number of words.
  for (int i = 0; i < 2001; ++i) manyWords += "ka ";
  EXPECT_THROW(analyseVidyutSandhi(*engine, Scheme::Slp1, manyWords), AnalysisInputTooLong);
}

namespace {
// Drives an operation to its end in one go. The result is read only after done() is true.
nlohmann::ordered_json runAll(VidyutRequest r) {
  auto steps = vidyutOperationSteps(loadEngine(), std::move(r));
  while (!steps.done()) steps.step();
  return steps.result();
}
// ordered_json keeps its keys in the order they were added, so comparing these lists checks the
// order of the fields as well as their names.
std::vector<std::string> keys(const nlohmann::ordered_json& j) {
  std::vector<std::string> k;
  for (auto it = j.begin(); it != j.end(); ++it) k.push_back(it.key());
  return k;
}
}  // namespace

TEST(OperationSteps, EveryResultShape) {
  using K = std::vector<std::string>;
  // Dandas and digits are removed by the cleaning, so nothing is left to analyse. The record then
  // holds an error and the input but no operation.
  auto blank = runAll({"  ।। १ ", Scheme::Devanagari, Scheme::Iast, VidyutOperation::Chandas, Linga::Pum});
  EXPECT_EQ(keys(blank), (K{"error", "input"}));
  EXPECT_EQ(blank["error"], "Enter Sanskrit text after normalization.");
  EXPECT_EQ(blank["input"]["text"], "");

  // Two words are refused with a message inside the record, not an exception. Unlike the blank
  // case, this record does name the operation.
  auto sentence = runAll({"rāmaḥ vanam", Scheme::Iast, Scheme::Iast, VidyutOperation::Vyakarana, Linga::Pum});
  EXPECT_EQ(keys(sentence), (K{"error", "input", "operation"}));
  EXPECT_EQ(sentence["error"], "Vyakarana derives forms from one selected stem at a time, as in Reader and Labs.");

  auto tr = runAll({"रामः॥१॥", Scheme::Devanagari, Scheme::HarvardKyoto, VidyutOperation::Transliterate, Linga::Pum});
  EXPECT_EQ(keys(tr), (K{"input", "operation", "text", "transliteration"}));
  // The text follows the output scheme, while the transliteration field is IAST whatever scheme
  // was asked for.
  EXPECT_EQ(tr["text"], "rAmaH");
  EXPECT_EQ(tr["transliteration"], "rāmaḥ");
  EXPECT_EQ(tr["input"], (nlohmann::ordered_json{{"text", "रामः"},
                                                 {"inputScheme", "Devanagari"},
                                                 {"outputScheme", "HarvardKyoto"},
                                                 {"operation", "transliterate"},
                                                 {"linga", "Pum"}}));

  auto ch = runAll({"vAgarTAviva saMpfktO vAgarTapratipattaye jagataH pitarO vande pArvatIparameSvarO", Scheme::Slp1,
                    Scheme::Slp1, VidyutOperation::Chandas, Linga::Pum});
  EXPECT_EQ(keys(ch), (K{"input", "operation", "metres", "transliteration"}));
  EXPECT_EQ(ch["metres"][0],
            (nlohmann::ordered_json{{"matchType", "full"}, {"name", "anuzwuB"}, {"nameDevanagari", "अनुष्टुभ्"}}));

  auto sa = runAll({"rAmeti tavEva rAmeti", Scheme::Slp1, Scheme::Iast, VidyutOperation::Sandhi, Linga::Pum});
  EXPECT_EQ(keys(sa), (K{"input", "operation", "splits", "transliteration", "wordSplits"}));
  ASSERT_EQ(sa["wordSplits"].size(), 3u);
  // The top-level splits repeat those of the first word, and wordSplits holds all three words, the
  // repeated one included.
  EXPECT_EQ(sa["splits"], sa["wordSplits"][0]["splits"]);
  EXPECT_EQ(sa["wordSplits"][2], sa["wordSplits"][0]);
  // The input is SLP1 and the output IAST, so the word itself is converted too: tavEva comes back
  // as tavaiva.
  EXPECT_EQ(sa["wordSplits"][1]["word"], "tavaiva");

  auto vy = runAll({"guru", Scheme::Slp1, Scheme::Devanagari, VidyutOperation::Vyakarana, Linga::Pum});
  EXPECT_EQ(keys(vy), (K{"input", "operation", "forms", "basis", "transliteration"}));
  // A braced list with one string is an array of one element in this library, so this expects a
  // single form, the nominative singular, and not a bare string.
  EXPECT_EQ(vy["forms"], (nlohmann::ordered_json{"गुरुः"}));
  EXPECT_EQ(vy["basis"], "nominative singular; provide a stem rather than a full sentence");
}

TEST(OperationSteps, TextsAndTheirConversionsAreBounded) {
  // 9,000 Devanagari letters become 18,000 characters of IAST.
  std::string devanagari;
  for (int i = 0; i < 9000; ++i) devanagari += "\u0915";
  EXPECT_THROW(runAll({devanagari, Scheme::Devanagari, Scheme::Devanagari, VidyutOperation::Transliterate}),
               AnalysisInputTooLong);
  EXPECT_THROW(runAll({std::string(16001, 'k'), Scheme::Slp1, Scheme::Slp1, VidyutOperation::Chandas}),
               AnalysisInputTooLong);
  // One word of 4,001 letters is within the bounds, so a long word alone is not a reason to throw.
  EXPECT_NO_THROW(runAll({std::string(4000, 'k') + "a", Scheme::Slp1, Scheme::Slp1, VidyutOperation::Sandhi}));
}

TEST(OperationSteps, SandhiTakesOneStepAWord) {
  auto steps = vidyutOperationSteps(loadEngine(), {"a b c d", Scheme::Slp1, Scheme::Slp1, VidyutOperation::Sandhi});
  while (!steps.done()) steps.step();
  // One step to prepare the text, then one for each of the four words. The cancellation test below
  // counts on the same arithmetic.
  EXPECT_EQ(steps.stepsTaken(), 1u + 4u);
}

// Repeats one run and stops it after 0, 1, 2 and so on up to 8 steps, so that each point where a
// stop can be noticed is tried in turn.
TEST(Runner, ACancelAtAnyStepEndsTheRunWithinThatStep) {
  auto engine = loadEngine();
  const std::string text = "rAmeti devAlayaH so'ham ityuktvA harirgacCati rAmaScalati tacCrutvA jagannATaH";
  // One step to prepare and one for each of the eight words of the text.
  const std::size_t totalSteps = 1 + 8;
  for (std::size_t stopAfter = 0; stopAfter < totalSteps; ++stopAfter) {
    std::stop_source source;
    std::atomic<std::size_t> steps = 0;
    VidyutToolOptions options;
    options.onStep = [&](double) {
      // The counter is raised before the comparison, so it is at least 1 here and can never equal
      // a stopAfter of 0. That case needs the stop to be requested before the run begins, as is
      // done below.
      if (++steps == stopAfter) source.request_stop();
    };
    auto tools = createVidyutTools([engine] { return engine; }, options);
    if (stopAfter == 0) source.request_stop();
    // Taken after the tools hold their own copy of the engine, so a higher count later means that
    // a run is still using it. The wait below, at most 5,000 pauses of a millisecond, watches for
    // the count to fall back. It also keeps steps and source alive while the callback may still
    // refer to them.
    const long before = engine.use_count();
    try {
      tools.runVidyutTool({text, Scheme::Slp1, Scheme::Slp1, VidyutOperation::Sandhi}, source.get_token());
      ADD_FAILURE() << "not cancelled after " << stopAfter;
    } catch (const AbortError& e) {
      EXPECT_EQ(std::string(e.what()), "The operation was cancelled.");
    }
    // The racing run stops at its next checkpoint: no step runs after the one that stopped it.
    for (int i = 0; i < 5000 && engine.use_count() > before; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(steps.load(), stopAfter) << stopAfter;
  }
  // Without a stop the run completes; runVidyutAnalysis is sandhi in the input scheme with Pum.
  auto tools = createVidyutTools([engine] { return engine; });
  // The request asks for another operation, output scheme and gender, and the record must show
  // that all three were replaced.
  auto r =
      tools.runVidyutAnalysis({"rAmeti", Scheme::Slp1, Scheme::Devanagari, VidyutOperation::Chandas, Linga::Stri}, {});
  EXPECT_EQ(r["operation"], "sandhi");
  EXPECT_EQ(r["input"]["outputScheme"], "Slp1");
  EXPECT_EQ(r["input"]["linga"], "Pum");
}

TEST(Wrappers, StoppedStudiesAndReaderAnalyses) {
  std::stop_source stopped;
  stopped.request_stop();
  // The text is too short for a metre, yet a requested stop still throws, so the stop is noticed
  // before the short text can give an empty answer.
  EXPECT_THROW(studyChandas({"rAma", Scheme::Slp1}, stopped.get_token()), AbortError);
  EXPECT_THROW(runVidyutStudy({"rAma", Scheme::Slp1}, stopped.get_token()), AbortError);
  // The calls from here on report a stop as VidyutCanceled with a message of its own, where the
  // study calls above let AbortError through. Code that catches one type must not expect the
  // other.
  try {
    analyseChandas("vAgarthAviva saMpRktau", stopped.get_token());
    ADD_FAILURE();
  } catch (const VidyutCanceled& e) {
    EXPECT_STREQ(e.what(), "Sanskrit analysis canceled.");
  }
  EXPECT_THROW(analyseSandhi("rAmeti", stopped.get_token()), VidyutCanceled);
  EXPECT_THROW(deriveGrammarForms(Linga::Pum, "rAma", stopped.get_token()), VidyutCanceled);
  // Too short or empty texts give nothing.
  EXPECT_TRUE(analyseChandas("rAmaH").empty());
  // The bars are cleaned away and no word remains, so the list is empty.
  EXPECT_TRUE(analyseSandhi(" || ").empty());
  EXPECT_EQ(deriveGrammarForms(Linga::Pum, "rAma")[0].text, "rAmaH");
  EXPECT_EQ(studyGrammar("राम", Scheme::Devanagari, Linga::Pum)[0].text, "रामः");
  // Half a line of eight syllables comes back as one pada, with the space between its words gone
  // and the text in the output scheme.
  EXPECT_EQ(studyPadas({"vAgarTAviva saMpfktO", Scheme::Slp1, Scheme::Iast}),
            (std::vector<std::string>{"vāgarthāvivasaṃpṛktau"}));
}
