// Transliteration, detection, the sanitisers and the reader's text operations.

#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <stop_token>
#include <thread>

#include "kirav/runtime/cancellation.hpp"
#include "kirav/sanskrit/text.hpp"

using namespace kirav::sanskrit;

namespace {

// One conversion: `text` written in `from` must come out as exactly `expected` in `to`. The rows
// below fill the members by position, so their order matters.
struct Case {
  Scheme from, to;
  std::string text, expected;
};

}  // namespace

// One engine serves all the rows, in both directions. A consonant with no vowel after it gets a
// virama in an Indic script: "karmaN" ends in ण्, while the inner "rm" becomes the conjunct र्म.
// Going out of Devanagari, the unwritten vowel is spelled, so सञ्जय needs its "a" sounds written
// in a romanisation.
TEST(Transliteration, ConvertsBetweenScriptsAndRomanisations) {
  auto e = loadEngine();
  const Case cases[] = {
      {Scheme::Devanagari, Scheme::Iast, "धर्मक्षेत्रे कुरुक्षेत्रे", "dharmakṣetre kurukṣetre"},
      {Scheme::Devanagari, Scheme::HarvardKyoto, "कृष्णः", "kRSNaH"},
      {Scheme::Devanagari, Scheme::Slp1, "ज्ञानं", "jYAnaM"},
      {Scheme::HarvardKyoto, Scheme::Devanagari, "rAmaH", "रामः"},
      {Scheme::HarvardKyoto, Scheme::Devanagari, "karmaN", "कर्मण्"},  // a final dead consonant
      {Scheme::Iast, Scheme::Devanagari, "saṅgo'stvakarmaṇi", "सङ्गोऽस्त्वकर्मणि"},
      {Scheme::Slp1, Scheme::Devanagari, "kfzRaH", "कृष्णः"},
      {Scheme::Itrans, Scheme::Devanagari, "kRRiShNa", "कृष्ण"},
      {Scheme::Devanagari, Scheme::Telugu, "सञ्जय", "సఞ్జయ"},
      {Scheme::Telugu, Scheme::Devanagari, "సఞ్జయ", "सञ्जय"},
      {Scheme::Devanagari, Scheme::Kannada, "आइ", "ಆಇ"},
      {Scheme::Devanagari, Scheme::Iast, "अ१२ Om!", "a12 Om!"},  // unmatched text passes through
      {Scheme::Devanagari, Scheme::Devanagari, "कैक", "कैक"},
      {Scheme::Devanagari, Scheme::Iast, "", ""},
  };
  // The message names both schemes and the input, because a plain string mismatch would not tell
  // which row failed.
  for (const Case& c : cases)
    EXPECT_EQ(e->transliterate(c.text, c.from, c.to), c.expected)
        << schemeName(c.from) << " -> " << schemeName(c.to) << ": " << c.text;
}

// This overload takes map names instead of enum values, so a name may be unknown. The engine then
// returns no value, while transliterateAuthored hands the input back unchanged.
TEST(Transliteration, ReadingScriptsConvertByTheirMapNames) {
  auto e = loadEngine();
  for (std::string_view script : readingScripts()) EXPECT_TRUE(e->hasMap(script)) << script;
  EXPECT_EQ(e->transliterate("rAma", "hk", "devanagari"), "राम");
  EXPECT_EQ(e->transliterate("rAma", "hk", "klingon"), std::nullopt);
  EXPECT_EQ(transliterateAuthored("rAma", "hk", "iast"), "rāma");
  EXPECT_EQ(transliterateAuthored("rAma", "hk", "klingon"), "rAma");  // shown as written
}

TEST(Transliteration, AnyBytesGiveAResultAndLongTextIsRefused) {
  auto e = loadEngine();
  // Malformed input is replaced byte by byte, and the text around it still converts: two stray
  // bytes give two U+FFFD between "ka" and "kha".
  EXPECT_EQ(e->transliterate("क\xff\xfeख", Scheme::Devanagari, Scheme::Iast), "ka\uFFFD\uFFFDkha");
  // The first two bytes of a three-byte character also count as two bad bytes, not as one cut-off
  // character.
  EXPECT_EQ(e->transliterate("\xe0\xa4", Scheme::Devanagari, Scheme::Iast), "\uFFFD\uFFFD");
  // The fixed seed gives the same strings on each run, so a failure can be repeated. Lengths run
  // from 0 to 39 bytes and NUL may occur. The results are dropped: the loop fails by a crash or an
  // exception.
  std::mt19937 rng(7);
  for (int i = 0; i < 2000; ++i) {
    std::string s(rng() % 40, '\0');
    for (char& c : s) c = static_cast<char>(rng());
    for (Scheme from : {Scheme::Devanagari, Scheme::Itrans, Scheme::TaiTham}) e->transliterate(s, from, Scheme::Tamil);
  }
  // One byte over the limit is enough to be refused. Detection accepts the same length without
  // throwing.
  EXPECT_THROW(e->transliterate(std::string(kMaxTextBytes + 1, 'a'), Scheme::Iast, Scheme::Slp1), TextTooLong);
  EXPECT_NO_THROW(e->detect(std::string(kMaxTextBytes + 1, 'a')));
}

// The four romanised rows spell the same words and differ in telling letters: क्ष is kṣ in IAST,
// kS in Harvard-Kyoto, kz in SLP1 and kSh in ITRANS. Text without letters, such as digits and
// punctuation, names no scheme.
TEST(Detection, NamesTheSchemeOfAText) {
  auto e = loadEngine();
  const std::pair<std::string, std::optional<Scheme>> cases[] = {
      {"धर्मक्षेत्रे कुरुक्षेत्रे", Scheme::Devanagari},
      {"dharmakṣetre kurukṣetre", Scheme::Iast},
      {"dharmakSetre kurukSetre", Scheme::HarvardKyoto},
      {"Darmakzetre kurukzetre", Scheme::Slp1},
      {"dharmakShetre kurukShetre", Scheme::Itrans},
      {"ధర్మక్షేత్రే", Scheme::Telugu},
      {"ধর্মক্ষেত্রে", Scheme::Bengali},
      {"", std::nullopt},
      {" 12 ,. ", std::nullopt},
  };
  for (const auto& [text, scheme] : cases) EXPECT_EQ(e->detect(text), scheme) << text;
  // Only the analysis schemes are adopted.
  EXPECT_EQ(detectVidyutInputScheme(*e, "ధర్మక్షేత్రే"), std::nullopt);
  EXPECT_EQ(detectVidyutInputScheme(*e, "रामः"), Scheme::Devanagari);
}

TEST(Sanitisers, ReplacePunctuationAndCollapseSpace) {
  // Digits stay here, but dandas, brackets, bars, the hyphen and the standalone "II" turn into
  // spaces; runs of spaces then shrink to one and the ends are trimmed.
  EXPECT_EQ(sanitize("  धर्म-क्षेत्रे॥१॥ (a)[b] c|d\\e.f II g।  "), "धर्म क्षेत्रे १ a b c d e f g");
  // Verse marks are kept and unified: two single dandas or "||" become ॥, and "|" becomes ।. A
  // full stop between letters becomes a hyphen.
  EXPECT_EQ(sanitizeSanskrit(" a।। b || c | d.e \n"), "a॥ b ॥ c । d-e");
  // Commas, stops, colons and hyphens go, while bars still become dandas, even without spaces
  // around them as in "f|g".
  EXPECT_EQ(sanitizeTranslation("a,. b.. c-: d: - e || f|g"), "a b c d e ॥ f।g");
  // Numbers are dropped in Devanagari and ASCII digits alike, together with the danda.
  EXPECT_EQ(sanitizeTransliteration("रामः १२ rama 34॥"), "रामः rama");
  // No-break and ideographic spaces count as white space, so a text made of them ends up empty.
  EXPECT_EQ(sanitize("\u00a0\u3000"), "");
}

TEST(AnalysisText, WordsAndConversionsThroughSlp1) {
  auto e = loadEngine();
  // Numbers, dandas and a lone hyphen yield no words, and neither do the doubled spaces, so three
  // words remain.
  EXPECT_EQ(vidyutInputWords(" रामः  १ वनं॥ - गच्छति "), (std::vector<std::string>{"रामः", "वनं", "गच्छति"}));
  // The verse number and its dandas are removed as well as converted around, leaving one space
  // between the words.
  EXPECT_EQ(transliterateVidyut(*e, Scheme::Devanagari, Scheme::Iast, "रामः॥१॥ वनं"), "rāmaḥ vanaṃ");
  // Another script reaches the analysis schemes through Devanagari; the result is sanitised.
  EXPECT_EQ(transliterateVidyutReader(*e, "సఞ్జయ", Scheme::Telugu, Scheme::HarvardKyoto), "saJjaya");
  EXPECT_EQ(transliterateVidyutReader(*e, "रामः", Scheme::Devanagari, Scheme::Telugu), "రామః");
}

TEST(AnalysisText, SchemesAndLabels) {
  EXPECT_EQ(allSchemes().size(), 50u);
  // Labels are for display and differ from the enum names; an unknown name is returned as its own
  // label.
  EXPECT_EQ(vidyutSchemeLabel("HarvardKyoto"), "Harvard\u2013Kyoto");
  EXPECT_EQ(vidyutSchemeLabel("Iast"), "IAST");
  EXPECT_EQ(vidyutSchemeLabel("Klingon"), "Klingon");
  EXPECT_EQ(schemeFromName("ZanabazarSquare"), Scheme::ZanabazarSquare);
  // The lookup is case-sensitive, so a lower-case option label cannot be passed back as a scheme
  // name.
  EXPECT_EQ(schemeFromName("zanabazarsquare"), std::nullopt);
  EXPECT_EQ(schemeOptionLabel(Scheme::HarvardKyoto), "harvardkyoto");
  auto options = transliterationOptions();
  ASSERT_EQ(options.size(), 50u);
  // An option's value is the enum name with its capitals, while its label is lower case. The list
  // is ordered by label, and index 8 relies on that order.
  EXPECT_EQ(options.front().value, "Assamese");
  EXPECT_EQ(options[8].label, "devanagari");
  EXPECT_TRUE(
      std::is_sorted(options.begin(), options.end(), [](const auto& a, const auto& b) { return a.label < b.label; }));
  EXPECT_EQ(readingScripts().size(), 80u);
  EXPECT_TRUE(std::is_sorted(readingScripts().begin(), readingScripts().end()));
}

TEST(ReaderText, SourceLanguagesAndLayers) {
  // Surrounding spaces and letter case do not matter in a language name.
  EXPECT_EQ(sourceLanguage(" SANSKRIT ").code, "sa");
  EXPECT_EQ(sourceLanguage("संस्कृत").scheme, Scheme::Devanagari);
  EXPECT_EQ(sourceLanguage("oriya").scheme, Scheme::Odia);
  EXPECT_EQ(sourceLanguage("eng").scheme, Scheme::HarvardKyoto);
  // A script name can settle the scheme without settling the language: the code is then "und" but
  // the text can still be converted.
  EXPECT_EQ(sourceLanguage("devnagari").code, "und");
  EXPECT_EQ(sourceLanguage("devnagari").scheme, Scheme::Devanagari);
  EXPECT_EQ(sourceLanguage("klingon").scheme, std::nullopt);

  ReaderVerse verse{"  धर्मक्षेत्रे॥१॥ ", "sa"};
  EXPECT_EQ(readerTransliterationSource(verse).original, "धर्मक्षेत्रे॥१॥");
  // The layer keeps the verse marks and number, converted to "||1||", while the display form drops
  // them.
  EXPECT_EQ(transliterateReaderLayer(verse, "Iast"), "dharmakṣetre||1||");
  EXPECT_EQ(transliterateReaderDisplay(verse, "Iast"), "dharmakṣetre");
  EXPECT_EQ(transliterateReaderLayer({"  ", "sa"}, "Iast"), "");
  EXPECT_EQ(transliterateReaderDisplay({"॥१॥", "sa"}, "Iast"), "॥१॥");  // nothing left to convert
  // An unknown target scheme and an unknown source language fail with the same exception type.
  EXPECT_THROW(transliterateReaderLayer(verse, "Klingon"), ReaderTransliterationError);
  EXPECT_THROW(transliterateReaderLayer({"x", "klingon"}, "Iast"), ReaderTransliterationError);
  std::stop_source stop;
  // The stop is requested before the call, so the cancelled path is taken without depending on
  // timing.
  stop.request_stop();
  try {
    transliterateReaderLayer(verse, "Iast", stop.get_token());
    FAIL();
  } catch (const ReaderTransliterationError& e) {
    EXPECT_STREQ(e.what(), "Transliteration canceled.");
  }
  // The script-level call reports a stop as AbortError; the reader call above turns it into its
  // own exception type with a message.
  EXPECT_THROW(transliterateScript("a", Scheme::Iast, Scheme::Slp1, stop.get_token()), kirav::runtime::AbortError);
  // The last argument chooses whether punctuation is cleaned away: with true the danda disappears,
  // with false it is converted to "|".
  EXPECT_EQ(transliterateResearchText("रामः।", Scheme::Devanagari, Scheme::Iast, true), "rāmaḥ");
  EXPECT_EQ(transliterateResearchText("रामः।", Scheme::Devanagari, Scheme::Iast, false), "rāmaḥ|");
  EXPECT_EQ(detectInputScheme("rAmaH"), Scheme::HarvardKyoto);
}

TEST(ReaderText, PhoneticChapterNames) {
  // The chapter number is written in the script's own digits, so 12 becomes १२. The `english`
  // member keeps the name as given, with ASCII digits.
  EXPECT_EQ(getPhoneticText("adhyAya", "sanskrit", 12).text, "अध्याय १२");
  EXPECT_EQ(getPhoneticText("adhyAya", "sanskrit", 12).english, "adhyAya 12");
  EXPECT_EQ(getPhoneticText("adhyAya", "telugu", 3).text, "అధ్యాయ ౩");
  EXPECT_EQ(getPhoneticText("adhyAya", "odia", 3).text, "ଅଧ୍ଯାଯ ୩");
  EXPECT_EQ(getPhoneticText("adhyAya", "english", 3).text, "adhyAya 3");
  EXPECT_EQ(getPhoneticText("adhyAya", "japanese", 3).text, "adhyAya 3");  // no map: as written
}

TEST(EngineLoading, AFailedSetUpIsForgottenAndTriedAgain) {
  std::atomic<int> calls = 0;
  EngineLoader loader([&] {
    // The first set-up throws and the second builds a real engine, which separates a remembered
    // failure from a fresh attempt.
    if (++calls == 1) throw EngineUnavailable("damaged");
    return buildEngine();
  });
  EXPECT_THROW(loader.load(), EngineUnavailable);
  EXPECT_FALSE(loader.loaded());
  auto first = loader.load();
  EXPECT_EQ(loader.load(), first);  // shared once set up
  // Three loads make two set-ups: the failed one and the good one. The last load reuses the stored
  // engine.
  EXPECT_EQ(calls, 2);
  // Concurrent first uses share one set-up.
  EngineLoader shared;
  std::vector<std::thread> threads;
  std::vector<std::shared_ptr<const Engine>> got(4);
  // `i` is captured by value because the loop goes on changing it. Each thread writes its own slot
  // of a vector sized beforehand, so no lock is needed, and the joins come before the slots are
  // read.
  for (int i = 0; i < 4; ++i) threads.emplace_back([&, i] { got[i] = shared.load(); });
  for (auto& t : threads) t.join();
  for (const auto& g : got) EXPECT_EQ(g, got[0]);
}
