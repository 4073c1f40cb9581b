// The fixed texts of the almanac's cards in Hindi. Names of limbs, months and periods come
// from the engine in the chosen language; these are the screen's own words around them.

#include <map>
#include <string>

#include "kirav/app/panchang-screen.hpp"

namespace kirav::app {

namespace {

using runtime::Json;

// Replaces the English words in the almanac's header and card JSON with Hindi ones, in place.
// localizePanchangView walks the header, then the cards with their sections, rows and horizon
// bars, and passes the texts to translated, mostly through translateField. That function looks
// them up in this table, whose keys must equal the English text character for character. A text
// without a match stays as it is, so a reworded English text needs its key changed here too. The
// table is built on the first call and only read afterwards.
const std::map<std::string, std::string, std::less<>>& hindi() {
  static const std::map<std::string, std::string, std::less<>> table{
      {"Daily Panchang", "दैनिक पंचांग"},
      {"local sunrise basis", "स्थानीय सूर्योदय आधार"},
      {"Daily transitions", "दैनिक परिवर्तन"},
      {"Changes within this day", "इस दिन के भीतर परिवर्तन"},
      {"Sunrise to sunrise divisions", "सूर्योदय से सूर्योदय तक के विभाग"},
      {"Choghadiya, Hora, and Gowri Panchangam divide the locally calculated day and night into named intervals.",
       "चौघड़िया, होरा और गौरी पंचांगम स्थानीय गणना के दिन और रात को नामित अंतरालों में बाँटते हैं।"},
      {"Panchang at local sunrise", "स्थानीय सूर्योदय पर पंचांग"},
      {"End times are local", "समाप्ति समय स्थानीय हैं"},
      {"Muhurta and customary caution periods", "मुहूर्त और पारंपरिक सावधानी काल"},
      {"Customary use varies by school.", "पारंपरिक उपयोग परंपरा के अनुसार बदलता है।"},
      {"Traditional cautions", "पारंपरिक सावधानियाँ"},
      {"Conditions to read in context", "संदर्भ में पढ़ने योग्य स्थितियाँ"},
      {"Observances", "व्रत और पर्व"},
      {"Calendar notes for the selected day", "चुने गए दिन की पंचांग टिप्पणियाँ"},
      {"Hindu calendar", "हिन्दू पंचांग"},
      {"Moon and season", "चंद्रमा और ऋतु"},
      {"Additional traditional periods", "अन्य पारंपरिक काल"},
      {"Choghadiya · Day", "चौघड़िया · दिन"},
      {"Choghadiya · Night", "चौघड़िया · रात्रि"},
      {"Hora · Day", "होरा · दिन"},
      {"Hora · Night", "होरा · रात्रि"},
      {"Gowri Panchangam · Day", "गौरी पंचांगम · दिन"},
      {"Gowri Panchangam · Night", "गौरी पंचांगम · रात्रि"},
      {"Sunrise", "सूर्योदय"},
      {"Sunset", "सूर्यास्त"},
      {"Moonrise", "चंद्रोदय"},
      {"Moonset", "चंद्रास्त"},
      {"Dinamana", "दिनमान"},
      {"Ratrimana", "रात्रिमान"},
      {"Chandra Masa", "चंद्र मास"},
      {"Chandra Rashi", "चंद्र राशि"},
      {"Tithi", "तिथि"},
      {"Nakshatra", "नक्षत्र"},
      {"Yoga", "योग"},
      {"Karana", "करण"},
      {"Vara", "वार"},
      {"Season", "ऋतु"},
      {"Illumination", "प्रकाशित भाग"},
      {"Festivals", "पर्व"},
      {"Special yogas", "विशेष योग"},
      {"Waxing Moon", "शुक्ल पक्ष का चंद्रमा"},
      {"Waning Moon", "कृष्ण पक्ष का चंद्रमा"},
      {"Tithi: lunar day", "तिथि: चंद्र दिवस"},
      {"Nakshatra: Moon star division", "नक्षत्र: चंद्र नक्षत्र विभाग"},
      {"Yoga: Sun and Moon relation", "योग: सूर्य और चंद्र का संबंध"},
      {"Karana: half lunar day", "करण: आधा चंद्र दिवस"},
      {"Vara: weekday", "वार: सप्ताह का दिन"},
      {"At local sunrise", "स्थानीय सूर्योदय पर"},
      {"Abhijit Muhurta", "अभिजित मुहूर्त"},
      {"Rahu Kalam", "राहु काल"},
      {"Yamaganda", "यमगण्ड"},
      {"Gulika Kalam", "गुलिक काल"},
      {"Brahma Muhurta", "ब्रह्म मुहूर्त"},
      {"Godhuli Muhurta", "गोधूलि मुहूर्त"},
      {"Nishita Muhurta", "निशीथ मुहूर्त"},
      {"Vijaya Muhurta", "विजय मुहूर्त"},
      {"Amrit Kala", "अमृत काल"},
      {"Pratah Sandhya", "प्रातः संध्या"},
      {"Sayahna Sandhya", "सायाह्न संध्या"},
      {"Dur Muhurta", "दुर्मुहूर्त"},
      {"Varjyam", "वर्ज्यम्"},
      {"No interval is calculated for this Hindu day.", "इस हिन्दू दिन के लिए कोई अंतराल नहीं निकला।"},
      {"No Ganda Mula, Panchaka, or active Bhadra condition is reported at local sunrise.",
       "स्थानीय सूर्योदय पर गण्ड मूल, पंचक या सक्रिय भद्रा की कोई स्थिति नहीं है।"},
      {"No festival or named observance is listed for this Hindu day.",
       "इस हिन्दू दिन के लिए कोई पर्व या व्रत सूचीबद्ध नहीं है।"},
  };
  return table;
}

// The text in Hindi when it is one of ours: whole, numbered ("Varjyam 2"), or a label before
// a name ("Tithi: ...").
std::string translated(const std::string& text) {
  const auto& t = hindi();
  // The whole text goes first because some labels have entries of their own: "Tithi: lunar day" is
  // translated complete, while the label rule below would leave "lunar day" in English.
  if (const auto it = t.find(text); it != t.end()) return it->second;
  const auto space = text.rfind(' ');
  // Only digits may follow the last space. The length test refuses a text ending in a space, where
  // the digit search would find nothing to object to and so pass.
  if (space != std::string::npos && space + 1 < text.size() &&
      text.find_first_not_of("0123456789", space + 1) == std::string::npos) {
    // The tail is copied from the space onward, so "Varjyam 2" keeps " 2" behind the Hindi word.
    if (const auto it = t.find(text.substr(0, space)); it != t.end()) return it->second + text.substr(space);
  }
  const auto colon = text.find(": ");
  if (colon != std::string::npos) {
    // Only the label before the first ": " changes; the name after it is kept, as it already comes
    // in the chosen language.
    if (const auto it = t.find(text.substr(0, colon)); it != t.end()) return it->second + text.substr(colon);
  }
  return text;
}

// A missing key or a value that is not a string is left alone, so callers can name optional fields
// without testing for them.
void translateField(Json& object, const char* key) {
  const auto it = object.find(key);
  if (it != object.end() && it->is_string()) *it = translated(it->get<std::string>());
}

}  // namespace

void localizePanchangView(Json& header, Json& cards, std::string_view language) {
  // For any language but "hi" the JSON stays untouched.
  if (language != "hi") return;
  if (header.is_object()) {
    translateField(header, "title");
    translateField(header, "basis");
  }
  // The loops take references, so the changes land in the caller's JSON; a copy would lose them.
  for (auto& card : cards) {
    translateField(card, "title");
    translateField(card, "description");
    // Tested first because the [] operator on a mutable JSON object adds a null member for a
    // missing key. The entries must be strings: get throws on another type, where translateField
    // would skip it.
    if (card.contains("subtitles"))
      for (auto& s : card["subtitles"]) s = translated(s.get<std::string>());
    // Read without a test, unlike subtitles and horizon, so cards are expected to carry sections,
    // and sections to carry rows.
    for (auto& section : card["sections"]) {
      translateField(section, "heading");
      for (auto& row : section["rows"]) {
        translateField(row, "label");
        // Values take the same lookup as labels: one that equals a table key is replaced, while a
        // clock time such as "6:40 AM" passes through.
        translateField(row, "value");
      }
    }
    // Only the bars' labels are translated; other members of the horizon keep their content.
    if (card.contains("horizon"))
      for (auto& bar : card["horizon"]["bars"]) translateField(bar, "label");
  }
}

}  // namespace kirav::app
