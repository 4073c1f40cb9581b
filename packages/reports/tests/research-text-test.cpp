// The research chapter's texts: clean-up of readings, translations and verse text, citations,
// the source-language table and the evidence anchors.

#include "kirav/reports/research-text.hpp"

#include <gtest/gtest.h>

#include <set>

namespace kirav::reports {
namespace {

// A bracketed group goes only if every entry in it is an evidence key. One foreign entry, like
// `later` in the mixed row, keeps the whole group, and so does a missing closing bracket. Blanks
// before punctuation go in either case, which is why the row about chapter 4 changes although its
// group stays.
TEST(ResearchText, ReadingsLoseOnlyEvidenceKeyGroups) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"The Sun gives authority (Sun:house:/bphs/24/1, Moon:sign:/saravali/3-4) .", "The Sun gives authority."},
      {"Strong [MARS+venus:conjunction:/phaladeepika/6/2] here", "Strong here"},
      {"Kept (see chapter 4) here .", "Kept (see chapter 4) here."},
      {"Mixed (Sun:house:/bphs/1, later) stays", "Mixed (Sun:house:/bphs/1, later) stays"},
      {"Wrong facet (Sun:aspect:/bphs/1)", "Wrong facet (Sun:aspect:/bphs/1)"},
      {"No path (Sun:house:bphs)", "No path (Sun:house:bphs)"},
      {"Unknown graha (Pluto:house:/x/1)", "Unknown graha (Pluto:house:/x/1)"},
      {"Unclosed (Sun:house:/x/1", "Unclosed (Sun:house:/x/1"},
      {"  two \t; gaps\t, here  ", "two; gaps, here"},
      {"Inner ( Sun:sign:/a-b/1 ,Ketu:house:/c/2 )!", "Inner!"},
  };
  for (const auto& c : cases) EXPECT_EQ(cleanResearchReading(c.in), c.out) << c.in;
}

// An ordinal ending joins its number only as a whole word and keeps its case: `2 ND` becomes
// `2ND`, but `4 stone` keeps its blank. A colon between letters gets a blank after it, one between
// digits doesn't. A text of nothing but blanks, the no-break space included, comes out empty.
TEST(ResearchText, TranslationsAreTidied) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"In the 1 st house ,the native\n\tis  wise", "In the 1st house, the native is wise"},
      {"the 2 ND and 3 rd lords", "the 2ND and 3rd lords"},
      {"a 4 stone", "a 4 stone"},  // "st" only as a whole suffix
      {"5 th. then", "5th. then"},
      {"( wealth ) and [ fame ]", "(wealth) and [fame]"},
      {"yes:no;maybe!Go?Now", "yes: no; maybe! Go? Now"},
      {"ratio 1:2, 3.5", "ratio 1:2, 3.5"},
      {" \u00A0", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(cleanResearchTranslation(c.in), c.out) << c.in;
}

TEST(ResearchText, VerseTextAndCardTranslations) {
  // The single bar becomes one danda, the double bar and the pair of dandas each become the double
  // danda U+0965, and the dot in the verse number 1.2 turns into a hyphen.
  EXPECT_EQ(cleanVerseText("\u0930\u093E\u092E\u0903 | \u0938\u0940\u0924\u093E || 1.2 \u0964\u0964", "sa"),
            "\u0930\u093E\u092E\u0903 \u0964 \u0938\u0940\u0924\u093E \u0965 1-2 \u0965");
  // Under another language code the bar and the dot come back unchanged.
  EXPECT_EQ(cleanVerseText("a | b. c", "hi"), "a | b. c");
  // Doubled marks such as `,.`, `..` and `-:` are dropped whole, not cut down to one mark, while
  // the closing bars still become a double danda.
  EXPECT_EQ(cleanCardTranslation("He is rich,. and wise.. -: yes : - no ||"), "He is rich and wise yes no \u0965");
}

TEST(ResearchText, CitationsNameTheTextAndItsVerse) {
  // The path repeats the text's slug, which must not show up in the number: only the parts behind
  // it are joined by dots, so /1/2 gives 1.2. A hyphen within a part stays, as in 24.10-12.
  EXPECT_EQ(verseCitation("brihat-parashara-hora-shastra", "/brihat-parashara-hora-shastra/1/2"),
            "Brihat Parashara Hora Shastra 1.2");
  EXPECT_EQ(verseCitation("saravali", "/saravali/24/10-12"), "Saravali 24.10-12");
  EXPECT_EQ(verseCitation("phaladeepika", "/phaladeepika"), "Phaladeepika");
}

// Labels match with outer blanks and case ignored. A script's name, like `devanagari`, settles the
// script but leaves the code at `und`; a label that matches nothing, the empty one included, gives
// `und` and `Unknown`.
TEST(ResearchText, SourceLanguagesResolveByCodeNameOrAlias) {
  const struct {
    const char* label;
    const char* code;
    const char* script;
  } cases[] = {
      {"sa", "sa", "Devanagari"},
      {" Sanskrit ", "sa", "Devanagari"},
      {"\u0938\u0902\u0938\u094D\u0915\u0943\u0924", "sa", "Devanagari"},
      {"ENG", "en", "HarvardKyoto"},
      {"oriya", "or", "Odia"},
      {"tam", "ta", "Tamil"},
      {"devanagari", "und", "Devanagari"},
      {"pali", "und", "Unknown"},
      {"", "und", "Unknown"},
  };
  for (const auto& c : cases) {
    const SourceLanguage l = resolveSourceLanguage(c.label);
    EXPECT_EQ(l.code, c.code) << c.label;
    EXPECT_EQ(l.script, c.script) << c.label;
  }
  EXPECT_EQ(resolveSourceLanguage("xx").name, "original text");
}

TEST(ResearchText, AnchorsStayShortAndDistinct) {
  EXPECT_EQ(verseAnchorBase("Sun:house:/bphs/24/1"), "verse-Sun-house--bphs-24-1");
  // Hyphens count UTF-16 units, not bytes: behind the prefix `verse-`, the three-byte U+0930 gives
  // one hyphen and U+1F600, a surrogate pair, gives two.
  EXPECT_EQ(verseAnchorBase("\u0930a\U0001F600"), "verse--a--");
  VerseAnchors anchors;
  // Two ids that map to one base, and two long ids that share their first 300 characters.
  const std::string longA = std::string(300, 'a') + "1", longB = std::string(300, 'a') + "2";
  // The third id also reduces to `verse-Sun-house--x-1`, through its blanks, so it must get past
  // both the plain base and the form ending in -2.
  const std::string ids[] = {"Sun:house:/x/1", "Sun-house--x-1", "Sun house /x/1", longA, longB};
  std::set<std::string> seen;
  for (const auto& id : ids) {
    const std::string anchor = anchors.add(id);
    // The limit has to hold with the distinguishing ending included, which is what the two long
    // ids try.
    EXPECT_LE(anchor.size(), kMaxAnchorLength) << id;
    EXPECT_TRUE(seen.insert(anchor).second) << anchor;
    EXPECT_EQ(anchors.find(id), anchor);
    EXPECT_EQ(anchors.add(id), anchor);  // stable for the same id
  }
  EXPECT_EQ(anchors.find("Sun:house:/x/1"), "verse-Sun-house--x-1");
  // The first id added keeps the plain base and the next one with that base gets -2, so anchors
  // depend on the order of adding.
  EXPECT_EQ(anchors.find("Sun-house--x-1"), "verse-Sun-house--x-1-2");
  EXPECT_EQ(anchors.find("missing"), "");
}

}  // namespace
}  // namespace kirav::reports
