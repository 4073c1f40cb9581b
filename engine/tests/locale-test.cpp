/*
 * Pins down the name tables for English and Hindi and the message catalogue that carries the same
 * names. One group of checks covers which table a language code selects, and others cover list
 * lengths and the names found at given indices and keys. Callers index these lists by number, so a
 * missing or misplaced entry would shift the names after it; length and position are therefore
 * checked separately. The last test looks names up by message id instead of through a table.
 */
#include "kirav/engine/locale.hpp"

#include <gtest/gtest.h>

namespace kirav::engine {
namespace {

// The language field tells which table was served, not which code was asked for. Codes are matched
// by exact case, so "HI" gets the English table just as the unsupported "fr" does.
TEST(LocaleTable, ServesEnglishAndHindiAndFallsBackToEnglish) {
  struct Case {
    const char* code;
    const char* language;
  };
  for (const Case c : {Case{"en", "en"}, Case{"hi", "hi"}, Case{"fr", "en"}, Case{"", "en"}, Case{"HI", "en"}})
    EXPECT_EQ(localeTable(c.code).language, c.language) << c.code;
}

TEST(LocaleTable, ChartNameListsHaveTheirFullLengthsAndOrder) {
  struct Case {
    const char* code;
    const char* firstNakshatra;
    const char* nakshatra19;
    const char* lastNakshatra;
    // Sign names are read from masaNames, which runs from Mesha to Meena; the lunar months have
    // their own list, chandraMasaNames.
    const char* firstSign;
    const char* lastSign;
    const char* secondHoraGraha;
  };
  const Case cases[] = {
      {"en", "Ashwini", "Purva Ashadha", "Revati", "Mesha", "Meena", "Venus"},
      {"hi", "अश्विनी", "पूर्वाषाढ़ा", "रेवती", "मेष", "मीन", "शुक्र"},
  };
  for (const Case& c : cases) {
    const LocaleTable& t = localeTable(c.code);
    // These are ASSERTs because the lines below index the lists directly, and reading past the end
    // of a short list would be undefined.
    ASSERT_EQ(t.nakshatraNames.size(), 27u) << c.code;
    ASSERT_EQ(t.masaNames.size(), 12u) << c.code;
    ASSERT_EQ(t.grahaNames.size(), 7u) << c.code;
    EXPECT_EQ(t.nakshatraNames[0], c.firstNakshatra);
    // Indices count from 0, so 19 is the twentieth nakshatra. A check in the middle catches two
    // entries swapped or shifted inside a list whose ends are still right.
    EXPECT_EQ(t.nakshatraNames[19], c.nakshatra19);
    EXPECT_EQ(t.nakshatraNames[26], c.lastNakshatra);
    EXPECT_EQ(t.masaNames[0], c.firstSign);
    EXPECT_EQ(t.masaNames[11], c.lastSign);
    // The grahas follow the hora sequence, where Venus comes after the Sun; in weekday order index
    // 1 would be the Moon.
    EXPECT_EQ(t.grahaNames[1], c.secondHoraGraha);
  }
}

TEST(LocaleTable, AlmanacListsHaveTheirLengthsInBothLanguages) {
  struct Case {
    const char* key;
    // Some lists are read by index and others by key, so each row brings its own small function
    // for the size. The lambdas capture nothing, which lets them convert to this plain function
    // pointer.
    std::size_t (*size)(const LocaleTable&);
    std::size_t expected;
  };
  // Fourteen tithi names serve both fortnights, since the fifteenth day differs between them:
  // purnima and amavasya are held in misc. The karanas are split into 7 movable and 4 fixed, 11
  // names in all.
  const Case cases[] = {
      {"tithiNames", [](const LocaleTable& t) { return t.tithiNames.size(); }, 14},
      {"yogaNames", [](const LocaleTable& t) { return t.yogaNames.size(); }, 27},
      {"karanaNames.movable", [](const LocaleTable& t) { return t.karanaNames.movable.size(); }, 7},
      {"karanaNames.fixed", [](const LocaleTable& t) { return t.karanaNames.fixed.size(); }, 4},
      {"varaNames.name", [](const LocaleTable& t) { return t.varaNames.name.size(); }, 7},
      {"varaNames.short", [](const LocaleTable& t) { return t.varaNames.short_.size(); }, 7},
      {"chandraMasaNames", [](const LocaleTable& t) { return t.chandraMasaNames.size(); }, 12},
      {"choghadiyaNames", [](const LocaleTable& t) { return t.choghadiyaNames.size(); }, 7},
      {"gowriNames", [](const LocaleTable& t) { return t.gowriNames.size(); }, 8},
      {"doGhatiNames", [](const LocaleTable& t) { return t.doGhatiNames.size(); }, 30},
      {"anandadiYogaNames", [](const LocaleTable& t) { return t.anandadiYogaNames.size(); }, 28},
      {"chandraBalamNames", [](const LocaleTable& t) { return t.chandraBalamNames.size(); }, 2},
      {"tarabalaNames", [](const LocaleTable& t) { return t.tarabalaNames.size(); }, 9},
      {"qualityNames", [](const LocaleTable& t) { return t.qualityNames.size(); }, 3},
      {"bhadraLocationNames", [](const LocaleTable& t) { return t.bhadraLocationNames.size(); }, 3},
      {"panchakaTypeNames", [](const LocaleTable& t) { return t.panchakaTypeNames.size(); }, 6},
      {"specialYogaNames", [](const LocaleTable& t) { return t.specialYogaNames.size(); }, 10},
  };
  for (const char* code : {"en", "hi"})
    for (const Case& c : cases) EXPECT_EQ(c.size(localeTable(code)), c.expected) << code << " " << c.key;
}

TEST(LocaleTable, NamesSitAtTheirIndicesAndKeys) {
  const LocaleTable& en = localeTable("en");
  const LocaleTable& hi = localeTable("hi");
  EXPECT_EQ(en.tithiNames[13], "Chaturdashi");
  EXPECT_EQ(hi.tithiNames[0], "प्रतिपदा");
  EXPECT_EQ(en.yogaNames[26], "Vaidhriti");
  EXPECT_EQ(hi.yogaNames[16], "व्यतीपात");
  EXPECT_EQ(en.karanaNames.movable[6], "Vishti");
  EXPECT_EQ(hi.karanaNames.fixed[0], "किंस्तुघ्न");
  EXPECT_EQ(en.varaNames.name[0], "Raviwara");
  // Weekdays run from Sunday at 0 to Saturday at 6. The member ends in an underscore because short
  // is a C++ keyword.
  EXPECT_EQ(hi.varaNames.short_[6], "शनि");
  EXPECT_EQ(en.pakshaNames.krishna, "Krishna");
  EXPECT_EQ(hi.pakshaNames.shukla, "शुक्ल");
  EXPECT_EQ(en.chandraMasaNames[11], "Phalguna");
  EXPECT_EQ(en.doGhatiNames[29], "Samirana");
  EXPECT_EQ(hi.doGhatiNames[15], "ईश्वर");
  EXPECT_EQ(en.anandadiYogaNames[27], "Vardhamana");
  EXPECT_EQ(en.gowriNames[7], "Chal");
  EXPECT_EQ(hi.choghadiyaNames[0], "उद्वेग");
  EXPECT_EQ(en.tarabalaNames[8], "Ati-Mitra");
  EXPECT_EQ(hi.chandraBalamNames[1], "अशुभ");
  // Keyed lists use the same keys in both languages; only the text behind a key is translated.
  EXPECT_EQ(en.qualityNames.at("neutral"), "Neutral");
  EXPECT_EQ(hi.qualityNames.at("inauspicious"), "अशुभ");
  EXPECT_EQ(en.bhadraLocationNames.at("paatal"), "Paatal");
  EXPECT_EQ(hi.panchakaTypeNames.at("mrityu"), "मृत्यु पंचक");
  EXPECT_EQ(en.specialYogaNames.at("ravi"), "Ravi Yoga");
  EXPECT_EQ(hi.specialYogaNames.at("amrit_siddhi"), "अमृत सिद्धि योग");
  for (const char* key : {"purnima", "amavasya", "adhika", "ekadashi", "pradosha", "sankranti"}) {
    EXPECT_TRUE(en.misc.contains(key)) << key;
    EXPECT_TRUE(hi.misc.contains(key)) << key;
  }
  EXPECT_EQ(hi.misc.at("purnima"), "पूर्णिमा");
}

TEST(LocaleTable, NamesAreCatalogueMessagesWithStableIds) {
  const runtime::MessageCatalogue catalogue({localeMessages()});  // throws on a repeated id
  struct Case {
    // An id is a group, a dot and a name within the group. Renaming one breaks lookups by id even
    // when the text is unchanged.
    const char* id;
    const char* en;
    const char* hi;
  };
  for (const Case& c : {Case{"nakshatra.purva-ashadha", "Purva Ashadha", "पूर्वाषाढ़ा"},
                        Case{"graha.venus", "Venus", "शुक्र"}, Case{"choghadiya.amrit", "Amrit", "अमृत"},
                        Case{"doghati-night.brahma", "Brahma", "ब्रह्म"}, Case{"quality.neutral", "Neutral", "सामान्य"},
                        Case{"special-yoga.amrit_siddhi", "Amrit Siddhi Yoga", "अमृत सिद्धि योग"},
                        Case{"samvatsara.kalayukta", "Kalayukta", "कालयुक्त"}}) {
    // The expected text is the same as the table gives, for example "Purva Ashadha" at nakshatra
    // index 19, so both routes must stay in step.
    EXPECT_EQ(catalogue.text(c.id, runtime::Language::English), c.en) << c.id;
    EXPECT_EQ(catalogue.text(c.id, runtime::Language::Hindi), c.hi) << c.id;
  }
}

}  // namespace
}  // namespace kirav::engine
