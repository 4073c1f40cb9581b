#include "kirav/engine/locale.hpp"

#include <gtest/gtest.h>

namespace kirav::engine {
namespace {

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
    ASSERT_EQ(t.nakshatraNames.size(), 27u) << c.code;
    ASSERT_EQ(t.masaNames.size(), 12u) << c.code;
    ASSERT_EQ(t.grahaNames.size(), 7u) << c.code;
    EXPECT_EQ(t.nakshatraNames[0], c.firstNakshatra);
    EXPECT_EQ(t.nakshatraNames[19], c.nakshatra19);
    EXPECT_EQ(t.nakshatraNames[26], c.lastNakshatra);
    EXPECT_EQ(t.masaNames[0], c.firstSign);
    EXPECT_EQ(t.masaNames[11], c.lastSign);
    EXPECT_EQ(t.grahaNames[1], c.secondHoraGraha);
  }
}

}  // namespace
}  // namespace kirav::engine
