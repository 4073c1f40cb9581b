#include "kirav/engine/locale.hpp"

namespace kirav::engine {
namespace {

LocaleTable english() {
  LocaleTable t;
  t.language = "en";
  t.tithiNames = {"Pratipada", "Dwitiya", "Tritiya", "Chaturthi", "Panchami", "Shashthi",   "Saptami",
                  "Ashtami",   "Navami",  "Dashami", "Ekadashi",  "Dwadashi", "Trayodashi", "Chaturdashi"};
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
  t.yogaNames = {"Vishkambha", "Priti",  "Ayushmana", "Saubhagya", "Shobhana", "Atiganda", "Sukarma",
                 "Dhriti",     "Shula",  "Ganda",     "Vriddhi",   "Dhruva",   "Vyaghata", "Harshana",
                 "Vajra",      "Siddhi", "Vyatipata", "Variyan",   "Parigha",  "Shiva",    "Siddha",
                 "Sadhya",     "Shubha", "Shukla",    "Brahma",    "Indra",    "Vaidhriti"};
  t.karanaNames.movable = {"Bava", "Balava", "Kaulava", "Taitila", "Gara", "Vanija", "Vishti"};
  t.karanaNames.fixed = {"Kimstughna", "Shakuni", "Chatushpada", "Naga"};
  t.varaNames.name = {"Raviwara", "Somawara", "Mangalawara", "Budhawara", "Guruwara", "Shukrawara", "Shaniwara"};
  t.varaNames.short_ = {"Ravi", "Soma", "Mangal", "Budh", "Guru", "Shukra", "Shani"};
  t.pakshaNames = {"Shukla", "Krishna"};
  t.masaNames = {"Mesha", "Vrishabha", "Mithuna", "Karka",  "Simha",  "Kanya",
                 "Tula",  "Vrischika", "Dhanus",  "Makara", "Kumbha", "Meena"};
  t.chandraMasaNames = {"Chaitra", "Vaishakha", "Jyeshtha",     "Ashadha", "Shravana", "Bhadrapada",
                        "Ashwina", "Kartika",   "Margashirsha", "Pausha",  "Magha",    "Phalguna"};
  t.choghadiyaNames = {"Udveg", "Char", "Labh", "Amrit", "Kaal", "Shubh", "Rog"};
  t.gowriNames = {"Udyog", "Amrit", "Roga", "Laabh", "Shubh", "Kaal", "Dhan", "Chal"};
  t.doGhatiNames = {"Rudra",      "Uraga",       "Mitra",    "Pitara",  "Vasu",    "Ambu",    "Vishwedeva", "Vidhi",
                    "Brahma",     "Indra",       "Indragni", "Daitya",  "Varuna",  "Aryama",  "Bhaga",      "Ishwara",
                    "Ajaikapada", "Ahirbudhnya", "Pusha",    "Ashwini", "Yama",    "Agni",    "Brahma",     "Chandra",
                    "Aditi",      "Brihaspati",  "Vishnu",   "Surya",   "Tvashta", "Samirana"};
  t.grahaNames = {"Sun", "Venus", "Mercury", "Moon", "Saturn", "Jupiter", "Mars"};
  t.qualityNames = {{"auspicious", "Auspicious"}, {"inauspicious", "Inauspicious"}, {"neutral", "Neutral"}};
  t.bhadraLocationNames = {{"heaven", "Heaven"}, {"earth", "Earth"}, {"paatal", "Paatal"}};
  t.panchakaTypeNames = {{"roga", "Roga Panchaka"},   {"raja", "Raja Panchaka"},     {"agni", "Agni Panchaka"},
                         {"chora", "Chora Panchaka"}, {"mrityu", "Mrityu Panchaka"}, {"samanya", "Samanya Panchaka"}};
  t.specialYogaNames = {{"amrit_siddhi", "Amrit Siddhi Yoga"},
                        {"sarvartha_siddhi", "Sarvartha Siddhi Yoga"},
                        {"ravi_pushya", "Ravi Pushya Yoga"},
                        {"guru_pushya", "Guru Pushya Yoga"},
                        {"dwipushkar", "Dwipushkar Yoga"},
                        {"tripushkar", "Tripushkar Yoga"},
                        {"jwalamukhi", "Jwalamukhi Yoga"},
                        {"aadal", "Aadal Yoga"},
                        {"vidaal", "Vidaal Yoga"},
                        {"ravi", "Ravi Yoga"}};
  t.anandadiYogaNames = {"Ananda",    "Kaladanda", "Dhumra",  "Prajapati", "Saumya", "Dhwanksha", "Dhwaja",
                         "Shrivatsa", "Vajra",     "Mudgara", "Chhatra",   "Maitra", "Manasa",    "Padma",
                         "Lumba",     "Utpaata",   "Mrityu",  "Kana",      "Siddhi", "Shubha",    "Amrita",
                         "Musala",    "Gada",      "Matanga", "Raksha",    "Charma", "Sthira",    "Vardhamana"};
  t.chandraBalamNames = {"Shubha", "Ashubha"};  // shubha, ashubha
  t.tarabalaNames = {"Janma", "Sampat", "Vipat", "Kshema", "Pratyari", "Sadhaka", "Vadha", "Mitra", "Ati-Mitra"};
  t.misc = {{"purnima", "Purnima"},   {"amavasya", "Amavasya"},       {"adhika", "Adhika"},
            {"ekadashi", "Ekadashi"}, {"pradosha", "Pradosha Vrata"}, {"sankranti", "Sankranti"}};
  return t;
}

LocaleTable hindi() {
  LocaleTable t;
  t.language = "hi";
  t.tithiNames = {"प्रतिपदा", "द्वितीया", "तृतीया", "चतुर्थी",  "पंचमी",   "षष्ठी",    "सप्तमी",
                  "अष्टमी",   "नवमी",    "दशमी",  "एकादशी", "द्वादशी", "त्रयोदशी", "चतुर्दशी"};
  t.nakshatraNames = {"अश्विनी", "भरणी",   "कृत्तिका", "रोहिणी",      "मृगशिरा",       "आर्द्रा",    "पुनर्वसु",
                      "पुष्य",    "आश्लेषा",  "मघा",    "पूर्वा फाल्गुनी", "उत्तरा फाल्गुनी", "हस्त",      "चित्रा",
                      "स्वाति",  "विशाखा", "अनुराधा", "ज्येष्ठा",       "मूल",           "पूर्वाषाढ़ा", "उत्तराषाढ़ा",
                      "श्रवण",   "धनिष्ठा", "शतभिषा", "पूर्वा भाद्रपद", "उत्तरा भाद्रपद", "रेवती"};
  t.yogaNames = {"विष्कम्भ", "प्रीति", "आयुष्मान", "सौभाग्य", "शोभन", "अतिगंड", "सुकर्मा", "धृति",     "शूल",
                 "गंड",     "वृद्धि",  "ध्रुव",    "व्याघात", "हर्षण", "वज्र",   "सिद्धि", "व्यतीपात", "वरीयान",
                 "परिघ",   "शिव",   "सिद्ध",   "साध्य",   "शुभ",   "शुक्ल",   "ब्रह्म",  "इंद्र",     "वैधृति"};
  t.karanaNames.movable = {"बव", "बालव", "कौलव", "तैतिल", "गर", "वणिज", "विष्टि"};
  t.karanaNames.fixed = {"किंस्तुघ्न", "शकुनि", "चतुष्पद", "नाग"};
  t.varaNames.name = {"रविवार", "सोमवार", "मंगलवार", "बुधवार", "गुरुवार", "शुक्रवार", "शनिवार"};
  t.varaNames.short_ = {"रवि", "सोम", "मंगल", "बुध", "गुरु", "शुक्र", "शनि"};
  t.pakshaNames = {"शुक्ल", "कृष्ण"};
  t.masaNames = {"मेष", "वृषभ", "मिथुन", "कर्क", "सिंह", "कन्या", "तुला", "वृश्चिक", "धनु", "मकर", "कुंभ", "मीन"};
  t.chandraMasaNames = {"चैत्र",   "वैशाख",   "ज्येष्ठ",     "आषाढ़", "श्रावण", "भाद्रपद",
                        "आश्विन", "कार्तिक", "मार्गशीर्ष", "पौष",  "माघ",   "फाल्गुन"};
  t.choghadiyaNames = {"उद्वेग", "चर", "लाभ", "अमृत", "काल", "शुभ", "रोग"};
  t.gowriNames = {"उद्योग", "अमृत", "रोग", "लाभ", "शुभ", "काल", "धन", "चल"};
  t.doGhatiNames = {"रुद्र",      "उरग",  "मित्र", "पितर",  "वसु",    "अम्बु",    "विश्वेदेव", "विधि",     "ब्रह्म",  "इन्द्र",
                    "इन्द्राग्नि", "दैत्य",  "वरुण",  "अर्यमा", "भग",    "ईश्वर",   "अजैकपाद", "अहिर्बुध्न्य", "पूषा",   "अश्विनी",
                    "यम",       "अग्नि", "ब्रह्म", "चन्द्र",  "अदिति", "बृहस्पति", "विष्णु",   "सूर्य",      "त्वष्टा", "समीरण"};
  t.grahaNames = {"सूर्य", "शुक्र", "बुध", "चंद्र", "शनि", "गुरु", "मंगल"};
  t.qualityNames = {{"auspicious", "शुभ"}, {"inauspicious", "अशुभ"}, {"neutral", "सामान्य"}};
  t.bhadraLocationNames = {{"heaven", "स्वर्ग"}, {"earth", "पृथ्वी"}, {"paatal", "पाताल"}};
  t.panchakaTypeNames = {{"roga", "रोग पंचक"},  {"raja", "राज पंचक"},   {"agni", "अग्नि पंचक"},
                         {"chora", "चोर पंचक"}, {"mrityu", "मृत्यु पंचक"}, {"samanya", "सामान्य पंचक"}};
  t.specialYogaNames = {{"amrit_siddhi", "अमृत सिद्धि योग"},
                        {"sarvartha_siddhi", "सर्वार्थ सिद्धि योग"},
                        {"ravi_pushya", "रवि पुष्य योग"},
                        {"guru_pushya", "गुरु पुष्य योग"},
                        {"dwipushkar", "द्विपुष्कर योग"},
                        {"tripushkar", "त्रिपुष्कर योग"},
                        {"jwalamukhi", "ज्वालामुखी योग"},
                        {"aadal", "आदल योग"},
                        {"vidaal", "विदल योग"},
                        {"ravi", "रवि योग"}};
  t.anandadiYogaNames = {"आनन्द", "कालदण्ड", "धूम्र",  "प्रजापति", "सौम्य", "ध्वांक्ष", "ध्वज",  "श्रीवत्स", "वज्र",   "मुद्गर",
                         "छत्र",  "मैत्र",    "मानस", "पद्म",     "लुम्बक", "उत्पात", "मृत्यु",  "काण",    "सिद्धि", "शुभ",
                         "अमृत",  "मूसल",    "गद",   "मातंग",    "रक्ष",  "चर्म",   "स्थिर", "वर्धमान"};
  t.chandraBalamNames = {"शुभ", "अशुभ"};  // shubha, ashubha
  t.tarabalaNames = {"जन्म", "सम्पत्", "विपत्", "क्षेम", "प्रत्यरि", "साधक", "वध", "मित्र", "अति-मित्र"};
  t.misc = {{"purnima", "पूर्णिमा"},  {"amavasya", "अमावस्या"},   {"adhika", "अधिक"},
            {"ekadashi", "एकादशी"}, {"pradosha", "प्रदोष व्रत"}, {"sankranti", "संक्रांति"}};
  return t;
}

}  // namespace

const LocaleTable& localeTable(std::string_view language) {
  // Built once, read-only afterwards: safe from any thread.
  static const LocaleTable en = english();
  static const LocaleTable hi = hindi();
  return language == "hi" ? hi : en;
}

}  // namespace kirav::engine
