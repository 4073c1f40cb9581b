/*
 * Supplies the English and Hindi name lists for nakshatras, solar signs and grahas. Each language
 * has a builder that fills a LocaleTable, and localeTable runs both on its first call and then
 * hands out references to the stored tables. Callers pick names by position, so both builders must
 * keep the same order.
 */
#include "kirav/engine/locale.hpp"

namespace kirav::engine {
namespace {

LocaleTable english() {
  LocaleTable t;
  t.language = "en";
  // Position is the nakshatra index, 0 for Ashwini to 26 for Revati; a name out of place would
  // mislabel every lookup after it.
  t.nakshatraNames = {"Ashwini",
                      "Bharani",
                      "Krittika",
                      "Rohini",
                      "Mrigashira",
                      "Ardra",
                      "Punarvasu",
                      "Pushya",
                      "Ashlesha",
                      "Magha",
                      "Purva Phalguni",
                      "Uttara Phalguni",
                      "Hasta",
                      "Chitra",
                      "Swati",
                      "Vishakha",
                      "Anuradha",
                      "Jyeshtha",
                      "Mula",
                      "Purva Ashadha",
                      "Uttara Ashadha",
                      "Shravana",
                      "Dhanishtha",
                      "Shatabhisha",
                      "Purva Bhadrapada",
                      "Uttara Bhadrapada",
                      "Revati"};
  // These are sign names, indexed by the sun's sign: 0 is Mesha and 9 is Makara.
  t.masaNames = {"Mesha", "Vrishabha", "Mithuna", "Karka",  "Simha",  "Kanya",
                 "Tula",  "Vrischika", "Dhanus",  "Makara", "Kumbha", "Meena"};
  // This order differs from the weekday order, so a weekday number cannot be used as an index
  // here.
  t.grahaNames = {"Sun", "Venus", "Mercury", "Moon", "Saturn", "Jupiter", "Mars"};
  return t;
}

LocaleTable hindi() {
  LocaleTable t;
  t.language = "hi";
  t.nakshatraNames = {"अश्विनी", "भरणी",   "कृत्तिका", "रोहिणी",      "मृगशिरा",       "आर्द्रा",    "पुनर्वसु",
                      "पुष्य",    "आश्लेषा",  "मघा",    "पूर्वा फाल्गुनी", "उत्तरा फाल्गुनी", "हस्त",      "चित्रा",
                      "स्वाति",  "विशाखा", "अनुराधा", "ज्येष्ठा",       "मूल",           "पूर्वाषाढ़ा", "उत्तराषाढ़ा",
                      "श्रवण",   "धनिष्ठा", "शतभिषा", "पूर्वा भाद्रपद", "उत्तरा भाद्रपद", "रेवती"};
  t.masaNames = {"मेष", "वृषभ", "मिथुन", "कर्क", "सिंह", "कन्या", "तुला", "वृश्चिक", "धनु", "मकर", "कुंभ", "मीन"};
  t.grahaNames = {"सूर्य", "शुक्र", "बुध", "चंद्र", "शनि", "गुरु", "मंगल"};
  return t;
}

}  // namespace

const LocaleTable& localeTable(std::string_view language) {
  // Built once, read-only afterwards: safe from any thread.
  static const LocaleTable en = english();
  static const LocaleTable hi = hindi();
  // The match is exact: "HI" or "hi-IN" gets the English table, as does any unknown code.
  return language == "hi" ? hi : en;
}

}  // namespace kirav::engine
