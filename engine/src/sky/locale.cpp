/*
 * Holds the calendar's names in English and Hindi as one flat message list and derives the lookup
 * tables from it. An id such as "tithi.navami" gives the list before the dot and the key after it.
 * names gathers a list in row order for access by index, and keyed gathers one as a map for access
 * by key. tableOf combines these into a LocaleTable for one language, and localeTable keeps the
 * two finished tables for the life of the program. Reordering rows therefore changes what an index
 * means, and renaming an id changes a map key.
 */
#include "kirav/engine/locale.hpp"

#include <array>

namespace kirav::engine {
namespace {

using runtime::Language;
using runtime::Message;

// Each list in the engine's index order; a list's ids share the part before the dot.
constexpr std::array<Message, 300> kNames{{
    {"tithi.pratipada", "Pratipada", "प्रतिपदा"},
    {"tithi.dwitiya", "Dwitiya", "द्वितीया"},
    {"tithi.tritiya", "Tritiya", "तृतीया"},
    {"tithi.chaturthi", "Chaturthi", "चतुर्थी"},
    {"tithi.panchami", "Panchami", "पंचमी"},
    {"tithi.shashthi", "Shashthi", "षष्ठी"},
    {"tithi.saptami", "Saptami", "सप्तमी"},
    {"tithi.ashtami", "Ashtami", "अष्टमी"},
    {"tithi.navami", "Navami", "नवमी"},
    {"tithi.dashami", "Dashami", "दशमी"},
    {"tithi.ekadashi", "Ekadashi", "एकादशी"},
    {"tithi.dwadashi", "Dwadashi", "द्वादशी"},
    {"tithi.trayodashi", "Trayodashi", "त्रयोदशी"},
    {"tithi.chaturdashi", "Chaturdashi", "चतुर्दशी"},
    {"nakshatra.ashwini", "Ashwini", "अश्विनी"},
    {"nakshatra.bharani", "Bharani", "भरणी"},
    {"nakshatra.krittika", "Krittika", "कृत्तिका"},
    {"nakshatra.rohini", "Rohini", "रोहिणी"},
    {"nakshatra.mrigashira", "Mrigashira", "मृगशिरा"},
    {"nakshatra.ardra", "Ardra", "आर्द्रा"},
    {"nakshatra.punarvasu", "Punarvasu", "पुनर्वसु"},
    {"nakshatra.pushya", "Pushya", "पुष्य"},
    {"nakshatra.ashlesha", "Ashlesha", "आश्लेषा"},
    {"nakshatra.magha", "Magha", "मघा"},
    {"nakshatra.purva-phalguni", "Purva Phalguni", "पूर्वा फाल्गुनी"},
    {"nakshatra.uttara-phalguni", "Uttara Phalguni", "उत्तरा फाल्गुनी"},
    {"nakshatra.hasta", "Hasta", "हस्त"},
    {"nakshatra.chitra", "Chitra", "चित्रा"},
    {"nakshatra.swati", "Swati", "स्वाति"},
    {"nakshatra.vishakha", "Vishakha", "विशाखा"},
    {"nakshatra.anuradha", "Anuradha", "अनुराधा"},
    {"nakshatra.jyeshtha", "Jyeshtha", "ज्येष्ठा"},
    {"nakshatra.mula", "Mula", "मूल"},
    {"nakshatra.purva-ashadha", "Purva Ashadha", "पूर्वाषाढ़ा"},
    {"nakshatra.uttara-ashadha", "Uttara Ashadha", "उत्तराषाढ़ा"},
    {"nakshatra.shravana", "Shravana", "श्रवण"},
    {"nakshatra.dhanishtha", "Dhanishtha", "धनिष्ठा"},
    {"nakshatra.shatabhisha", "Shatabhisha", "शतभिषा"},
    {"nakshatra.purva-bhadrapada", "Purva Bhadrapada", "पूर्वा भाद्रपद"},
    {"nakshatra.uttara-bhadrapada", "Uttara Bhadrapada", "उत्तरा भाद्रपद"},
    {"nakshatra.revati", "Revati", "रेवती"},
    {"yoga.vishkambha", "Vishkambha", "विष्कम्भ"},
    {"yoga.priti", "Priti", "प्रीति"},
    {"yoga.ayushmana", "Ayushmana", "आयुष्मान"},
    {"yoga.saubhagya", "Saubhagya", "सौभाग्य"},
    {"yoga.shobhana", "Shobhana", "शोभन"},
    {"yoga.atiganda", "Atiganda", "अतिगंड"},
    {"yoga.sukarma", "Sukarma", "सुकर्मा"},
    {"yoga.dhriti", "Dhriti", "धृति"},
    {"yoga.shula", "Shula", "शूल"},
    {"yoga.ganda", "Ganda", "गंड"},
    {"yoga.vriddhi", "Vriddhi", "वृद्धि"},
    {"yoga.dhruva", "Dhruva", "ध्रुव"},
    {"yoga.vyaghata", "Vyaghata", "व्याघात"},
    {"yoga.harshana", "Harshana", "हर्षण"},
    {"yoga.vajra", "Vajra", "वज्र"},
    {"yoga.siddhi", "Siddhi", "सिद्धि"},
    {"yoga.vyatipata", "Vyatipata", "व्यतीपात"},
    {"yoga.variyan", "Variyan", "वरीयान"},
    {"yoga.parigha", "Parigha", "परिघ"},
    {"yoga.shiva", "Shiva", "शिव"},
    {"yoga.siddha", "Siddha", "सिद्ध"},
    {"yoga.sadhya", "Sadhya", "साध्य"},
    {"yoga.shubha", "Shubha", "शुभ"},
    {"yoga.shukla", "Shukla", "शुक्ल"},
    {"yoga.brahma", "Brahma", "ब्रह्म"},
    {"yoga.indra", "Indra", "इंद्र"},
    {"yoga.vaidhriti", "Vaidhriti", "वैधृति"},
    {"karana.bava", "Bava", "बव"},
    {"karana.balava", "Balava", "बालव"},
    {"karana.kaulava", "Kaulava", "कौलव"},
    {"karana.taitila", "Taitila", "तैतिल"},
    {"karana.gara", "Gara", "गर"},
    {"karana.vanija", "Vanija", "वणिज"},
    {"karana.vishti", "Vishti", "विष्टि"},
    {"karana.kimstughna", "Kimstughna", "किंस्तुघ्न"},
    {"karana.shakuni", "Shakuni", "शकुनि"},
    {"karana.chatushpada", "Chatushpada", "चतुष्पद"},
    {"karana.naga", "Naga", "नाग"},
    {"vara.raviwara", "Raviwara", "रविवार"},
    {"vara.somawara", "Somawara", "सोमवार"},
    {"vara.mangalawara", "Mangalawara", "मंगलवार"},
    {"vara.budhawara", "Budhawara", "बुधवार"},
    {"vara.guruwara", "Guruwara", "गुरुवार"},
    {"vara.shukrawara", "Shukrawara", "शुक्रवार"},
    {"vara.shaniwara", "Shaniwara", "शनिवार"},
    {"vara-short.ravi", "Ravi", "रवि"},
    {"vara-short.soma", "Soma", "सोम"},
    {"vara-short.mangal", "Mangal", "मंगल"},
    {"vara-short.budh", "Budh", "बुध"},
    {"vara-short.guru", "Guru", "गुरु"},
    {"vara-short.shukra", "Shukra", "शुक्र"},
    {"vara-short.shani", "Shani", "शनि"},
    {"paksha.shukla", "Shukla", "शुक्ल"},
    {"paksha.krishna", "Krishna", "कृष्ण"},
    {"rashi.mesha", "Mesha", "मेष"},
    {"rashi.vrishabha", "Vrishabha", "वृषभ"},
    {"rashi.mithuna", "Mithuna", "मिथुन"},
    {"rashi.karka", "Karka", "कर्क"},
    {"rashi.simha", "Simha", "सिंह"},
    {"rashi.kanya", "Kanya", "कन्या"},
    {"rashi.tula", "Tula", "तुला"},
    {"rashi.vrischika", "Vrischika", "वृश्चिक"},
    {"rashi.dhanus", "Dhanus", "धनु"},
    {"rashi.makara", "Makara", "मकर"},
    {"rashi.kumbha", "Kumbha", "कुंभ"},
    {"rashi.meena", "Meena", "मीन"},
    {"masa.chaitra", "Chaitra", "चैत्र"},
    {"masa.vaishakha", "Vaishakha", "वैशाख"},
    {"masa.jyeshtha", "Jyeshtha", "ज्येष्ठ"},
    {"masa.ashadha", "Ashadha", "आषाढ़"},
    {"masa.shravana", "Shravana", "श्रावण"},
    {"masa.bhadrapada", "Bhadrapada", "भाद्रपद"},
    {"masa.ashwina", "Ashwina", "आश्विन"},
    {"masa.kartika", "Kartika", "कार्तिक"},
    {"masa.margashirsha", "Margashirsha", "मार्गशीर्ष"},
    {"masa.pausha", "Pausha", "पौष"},
    {"masa.magha", "Magha", "माघ"},
    {"masa.phalguna", "Phalguna", "फाल्गुन"},
    {"choghadiya.udveg", "Udveg", "उद्वेग"},
    {"choghadiya.char", "Char", "चर"},
    {"choghadiya.labh", "Labh", "लाभ"},
    {"choghadiya.amrit", "Amrit", "अमृत"},
    {"choghadiya.kaal", "Kaal", "काल"},
    {"choghadiya.shubh", "Shubh", "शुभ"},
    {"choghadiya.rog", "Rog", "रोग"},
    {"gowri.udyog", "Udyog", "उद्योग"},
    {"gowri.amrit", "Amrit", "अमृत"},
    {"gowri.roga", "Roga", "रोग"},
    {"gowri.laabh", "Laabh", "लाभ"},
    {"gowri.shubh", "Shubh", "शुभ"},
    {"gowri.kaal", "Kaal", "काल"},
    {"gowri.dhan", "Dhan", "धन"},
    {"gowri.chal", "Chal", "चल"},
    {"doghati-day.rudra", "Rudra", "रुद्र"},
    {"doghati-day.uraga", "Uraga", "उरग"},
    {"doghati-day.mitra", "Mitra", "मित्र"},
    {"doghati-day.pitara", "Pitara", "पितर"},
    {"doghati-day.vasu", "Vasu", "वसु"},
    {"doghati-day.ambu", "Ambu", "अम्बु"},
    {"doghati-day.vishwedeva", "Vishwedeva", "विश्वेदेव"},
    {"doghati-day.vidhi", "Vidhi", "विधि"},
    {"doghati-day.brahma", "Brahma", "ब्रह्म"},
    {"doghati-day.indra", "Indra", "इन्द्र"},
    {"doghati-day.indragni", "Indragni", "इन्द्राग्नि"},
    {"doghati-day.daitya", "Daitya", "दैत्य"},
    {"doghati-day.varuna", "Varuna", "वरुण"},
    {"doghati-day.aryama", "Aryama", "अर्यमा"},
    {"doghati-day.bhaga", "Bhaga", "भग"},
    {"doghati-night.ishwara", "Ishwara", "ईश्वर"},
    {"doghati-night.ajaikapada", "Ajaikapada", "अजैकपाद"},
    {"doghati-night.ahirbudhnya", "Ahirbudhnya", "अहिर्बुध्न्य"},
    {"doghati-night.pusha", "Pusha", "पूषा"},
    {"doghati-night.ashwini", "Ashwini", "अश्विनी"},
    {"doghati-night.yama", "Yama", "यम"},
    {"doghati-night.agni", "Agni", "अग्नि"},
    {"doghati-night.brahma", "Brahma", "ब्रह्म"},
    {"doghati-night.chandra", "Chandra", "चन्द्र"},
    {"doghati-night.aditi", "Aditi", "अदिति"},
    {"doghati-night.brihaspati", "Brihaspati", "बृहस्पति"},
    {"doghati-night.vishnu", "Vishnu", "विष्णु"},
    {"doghati-night.surya", "Surya", "सूर्य"},
    {"doghati-night.tvashta", "Tvashta", "त्वष्टा"},
    {"doghati-night.samirana", "Samirana", "समीरण"},
    {"graha.sun", "Sun", "सूर्य"},
    {"graha.venus", "Venus", "शुक्र"},
    {"graha.mercury", "Mercury", "बुध"},
    {"graha.moon", "Moon", "चंद्र"},
    {"graha.saturn", "Saturn", "शनि"},
    {"graha.jupiter", "Jupiter", "गुरु"},
    {"graha.mars", "Mars", "मंगल"},
    {"anandadi.ananda", "Ananda", "आनन्द"},
    {"anandadi.kaladanda", "Kaladanda", "कालदण्ड"},
    {"anandadi.dhumra", "Dhumra", "धूम्र"},
    {"anandadi.prajapati", "Prajapati", "प्रजापति"},
    {"anandadi.saumya", "Saumya", "सौम्य"},
    {"anandadi.dhwanksha", "Dhwanksha", "ध्वांक्ष"},
    {"anandadi.dhwaja", "Dhwaja", "ध्वज"},
    {"anandadi.shrivatsa", "Shrivatsa", "श्रीवत्स"},
    {"anandadi.vajra", "Vajra", "वज्र"},
    {"anandadi.mudgara", "Mudgara", "मुद्गर"},
    {"anandadi.chhatra", "Chhatra", "छत्र"},
    {"anandadi.maitra", "Maitra", "मैत्र"},
    {"anandadi.manasa", "Manasa", "मानस"},
    {"anandadi.padma", "Padma", "पद्म"},
    {"anandadi.lumba", "Lumba", "लुम्बक"},
    {"anandadi.utpaata", "Utpaata", "उत्पात"},
    {"anandadi.mrityu", "Mrityu", "मृत्यु"},
    {"anandadi.kana", "Kana", "काण"},
    {"anandadi.siddhi", "Siddhi", "सिद्धि"},
    {"anandadi.shubha", "Shubha", "शुभ"},
    {"anandadi.amrita", "Amrita", "अमृत"},
    {"anandadi.musala", "Musala", "मूसल"},
    {"anandadi.gada", "Gada", "गद"},
    {"anandadi.matanga", "Matanga", "मातंग"},
    {"anandadi.raksha", "Raksha", "रक्ष"},
    {"anandadi.charma", "Charma", "चर्म"},
    {"anandadi.sthira", "Sthira", "स्थिर"},
    {"anandadi.vardhamana", "Vardhamana", "वर्धमान"},
    {"chandra-balam.shubha", "Shubha", "शुभ"},
    {"chandra-balam.ashubha", "Ashubha", "अशुभ"},
    {"tara.janma", "Janma", "जन्म"},
    {"tara.sampat", "Sampat", "सम्पत्"},
    {"tara.vipat", "Vipat", "विपत्"},
    {"tara.kshema", "Kshema", "क्षेम"},
    {"tara.pratyari", "Pratyari", "प्रत्यरि"},
    {"tara.sadhaka", "Sadhaka", "साधक"},
    {"tara.vadha", "Vadha", "वध"},
    {"tara.mitra", "Mitra", "मित्र"},
    {"tara.ati-mitra", "Ati-Mitra", "अति-मित्र"},
    {"quality.auspicious", "Auspicious", "शुभ"},
    {"quality.inauspicious", "Inauspicious", "अशुभ"},
    {"quality.neutral", "Neutral", "सामान्य"},
    {"bhadra.heaven", "Heaven", "स्वर्ग"},
    {"bhadra.earth", "Earth", "पृथ्वी"},
    {"bhadra.paatal", "Paatal", "पाताल"},
    {"panchaka.roga", "Roga Panchaka", "रोग पंचक"},
    {"panchaka.raja", "Raja Panchaka", "राज पंचक"},
    {"panchaka.agni", "Agni Panchaka", "अग्नि पंचक"},
    {"panchaka.chora", "Chora Panchaka", "चोर पंचक"},
    {"panchaka.mrityu", "Mrityu Panchaka", "मृत्यु पंचक"},
    {"panchaka.samanya", "Samanya Panchaka", "सामान्य पंचक"},
    {"special-yoga.amrit_siddhi", "Amrit Siddhi Yoga", "अमृत सिद्धि योग"},
    {"special-yoga.sarvartha_siddhi", "Sarvartha Siddhi Yoga", "सर्वार्थ सिद्धि योग"},
    {"special-yoga.ravi_pushya", "Ravi Pushya Yoga", "रवि पुष्य योग"},
    {"special-yoga.guru_pushya", "Guru Pushya Yoga", "गुरु पुष्य योग"},
    {"special-yoga.dwipushkar", "Dwipushkar Yoga", "द्विपुष्कर योग"},
    {"special-yoga.tripushkar", "Tripushkar Yoga", "त्रिपुष्कर योग"},
    {"special-yoga.jwalamukhi", "Jwalamukhi Yoga", "ज्वालामुखी योग"},
    {"special-yoga.aadal", "Aadal Yoga", "आदल योग"},
    {"special-yoga.vidaal", "Vidaal Yoga", "विदल योग"},
    {"special-yoga.ravi", "Ravi Yoga", "रवि योग"},
    {"misc.purnima", "Purnima", "पूर्णिमा"},
    {"misc.amavasya", "Amavasya", "अमावस्या"},
    {"misc.adhika", "Adhika", "अधिक"},
    {"misc.ekadashi", "Ekadashi", "एकादशी"},
    {"misc.pradosha", "Pradosha Vrata", "प्रदोष व्रत"},
    {"misc.sankranti", "Sankranti", "संक्रांति"},
    // The almanac names a day's eclipse with these.
    {"festival.surya_grahan", "Surya Grahan", "सूर्य ग्रहण"},
    {"festival.chandra_grahan", "Chandra Grahan", "चंद्र ग्रहण"},
    {"samvatsara.prabhava", "Prabhava", "प्रभव"},
    {"samvatsara.vibhava", "Vibhava", "विभव"},
    {"samvatsara.shukla", "Shukla", "शुक्ल"},
    {"samvatsara.pramoda", "Pramoda", "प्रमोद"},
    {"samvatsara.prajapati", "Prajapati", "प्रजापति"},
    {"samvatsara.angirasa", "Angirasa", "अंगिरा"},
    {"samvatsara.shrimukha", "Shrimukha", "श्रीमुख"},
    {"samvatsara.bhava", "Bhava", "भाव"},
    {"samvatsara.yuva", "Yuva", "युवा"},
    {"samvatsara.dhata", "Dhata", "धाता"},
    {"samvatsara.ishvara", "Ishvara", "ईश्वर"},
    {"samvatsara.bahudhanya", "Bahudhanya", "बहुधान्य"},
    {"samvatsara.pramathi", "Pramathi", "प्रमाथी"},
    {"samvatsara.vikrama", "Vikrama", "विक्रम"},
    {"samvatsara.vrisha", "Vrisha", "वृष"},
    {"samvatsara.chitrabhanu", "Chitrabhanu", "चित्रभानु"},
    {"samvatsara.svabhanu", "Svabhanu", "स्वभानु"},
    {"samvatsara.tarana", "Tarana", "तारण"},
    {"samvatsara.parthiva", "Parthiva", "पार्थिव"},
    {"samvatsara.vyaya", "Vyaya", "व्यय"},
    {"samvatsara.sarvajit", "Sarvajit", "सर्वजित्"},
    {"samvatsara.sarvadhari", "Sarvadhari", "सर्वधारी"},
    {"samvatsara.virodhi", "Virodhi", "विरोधी"},
    {"samvatsara.vikriti", "Vikriti", "विकृति"},
    {"samvatsara.khara", "Khara", "खर"},
    {"samvatsara.nandana", "Nandana", "नंदन"},
    {"samvatsara.vijaya", "Vijaya", "विजय"},
    {"samvatsara.jaya", "Jaya", "जय"},
    {"samvatsara.manmatha", "Manmatha", "मन्मथ"},
    {"samvatsara.durmukhi", "Durmukhi", "दुर्मुख"},
    {"samvatsara.hevilambi", "Hevilambi", "हेमलंबी"},
    {"samvatsara.vilambi", "Vilambi", "विलंबी"},
    {"samvatsara.vikari", "Vikari", "विकारी"},
    {"samvatsara.sharvari", "Sharvari", "शार्वरी"},
    {"samvatsara.plava", "Plava", "प्लव"},
    {"samvatsara.shubhakrit", "Shubhakrit", "शुभकृत्"},
    {"samvatsara.shobhakrit", "Shobhakrit", "शोभकृत्"},
    {"samvatsara.krodhi", "Krodhi", "क्रोधी"},
    {"samvatsara.vishvavasu", "Vishvavasu", "विश्वावसु"},
    {"samvatsara.parabhava", "Parabhava", "पराभव"},
    {"samvatsara.plavanga", "Plavanga", "प्लवंग"},
    {"samvatsara.kilaka", "Kilaka", "कीलक"},
    {"samvatsara.saumya", "Saumya", "सौम्य"},
    {"samvatsara.sadharana", "Sadharana", "साधारण"},
    {"samvatsara.virodhakrit", "Virodhakrit", "विरोधकृत्"},
    {"samvatsara.paridhavi", "Paridhavi", "परिधावी"},
    {"samvatsara.pramadi", "Pramadi", "प्रमादी"},
    {"samvatsara.ananda", "Ananda", "आनंद"},
    {"samvatsara.rakshasa", "Rakshasa", "राक्षस"},
    {"samvatsara.nala", "Nala", "नल"},
    {"samvatsara.pingala", "Pingala", "पिंगल"},
    {"samvatsara.kalayukta", "Kalayukta", "कालयुक्त"},
    {"samvatsara.siddharthi", "Siddharthi", "सिद्धार्थी"},
    {"samvatsara.raudra", "Raudra", "रौद्र"},
    {"samvatsara.durmati", "Durmati", "दुर्मति"},
    {"samvatsara.dundubhi", "Dundubhi", "दुंदुभि"},
    {"samvatsara.rudhirodgari", "Rudhirodgari", "रुधिरोद्गारी"},
    {"samvatsara.raktakshi", "Raktakshi", "रक्ताक्षी"},
    {"samvatsara.krodhana", "Krodhana", "क्रोधन"},
    {"samvatsara.akshaya", "Akshaya", "अक्षय"},
}};

// The texts of every id that starts with `prefix`, in table order.
NameList names(std::string_view prefix, Language language) {
  // A prefix that matches no row gives an empty list, not an error, so a misspelt list name shows
  // up only where the names are used.
  NameList out;
  // The dot test separates lists whose names begin alike: "vara-short.ravi" also starts with
  // "vara", but its next character is a hyphen, so it stays out of the weekday list. The prefix
  // must therefore be a whole list name, given without its dot.
  for (const Message& m : kNames)
    if (m.id.starts_with(prefix) && m.id[prefix.size()] == '.') out.emplace_back(m.text(language));
  return out;
}

// Key (the id after the prefix) to text.
NameMap keyed(std::string_view prefix, Language language) {
  // Used for lists whose entries are looked up by a word, so their row order does not matter to
  // callers, but the spelling of their ids does.
  NameMap out;
  // The key starts one character past the prefix to skip the dot: with "misc", the id
  // "misc.purnima" is cut at position 5 and leaves "purnima".
  for (const Message& m : kNames)
    if (m.id.starts_with(prefix) && m.id[prefix.size()] == '.')
      out.emplace(std::string(m.id.substr(prefix.size() + 1)), std::string(m.text(language)));
  return out;
}

// The first seven karanas recur through the lunar month and the other four occur once in it: 8
// rounds of 7 plus 4 fill its 60 half-tithis. The rows must keep the recurring ones first.
constexpr std::size_t kMovableKaranas = 7;

// Fills a whole table for one language. Both languages read the same rows, so an index or key
// means the same thing in either table.
LocaleTable tableOf(Language language) {
  LocaleTable t;
  // The code comes from the enum, not from the caller's text, so a request that falls back to
  // English gets a table marked as English.
  t.language = std::string(runtime::languageCode(language));
  // The list has 14 names, not 15 or 30. Both halves of the month share them, so tithi index 25 is
  // read as 25 - 15 = 10, Ekadashi. The last day of each half, index 14 or 29, has its name in
  // misc as purnima or amavasya.
  t.tithiNames = names("tithi", language);
  // nakshatraInfo reads this list by index, 0 for Ashwini to 26 for Revati, so its rows must stay
  // in zodiac order.
  t.nakshatraNames = names("nakshatra", language);
  // There are 27 yogas, as many as nakshatras, but the two lists are unrelated and an index into
  // one says nothing about the other.
  t.yogaNames = names("yoga", language);
  const NameList karanas = names("karana", language);
  // Takes rows 0 to 6, Bava to Vishti. The iterator arithmetic is unchecked, so the karana list
  // must never hold fewer than seven rows.
  t.karanaNames.movable.assign(karanas.begin(), karanas.begin() + kMovableKaranas);
  // The remaining rows restart at 0: Kimstughna is row 7 of the list but entry 0 here, followed by
  // Shakuni, Chatushpada and Naga.
  t.karanaNames.fixed.assign(karanas.begin() + kMovableKaranas, karanas.end());
  // Weekdays start with Sunday at 0, so Saturday is 6.
  t.varaNames.name = names("vara", language);
  // Follows the same weekday order, so one index fetches both the long and the short form.
  t.varaNames.short_ = names("vara-short", language);
  const NameList paksha = names("paksha", language);
  // Shukla, the waxing half, comes first and Krishna second. The checked at() throws if either row
  // is removed, where plain indexing would read past the end.
  t.pakshaNames = {paksha.at(0), paksha.at(1)};
  // Filled from the "rashi" rows, not the "masa" ones: these are solar months, named after the
  // sun's sign. computeSankrantisForYear indexes the field with a sign number, so Mesha has to be
  // entry 0.
  t.masaNames = names("rashi", language);
  // The lunar months, counted from Chaitra at 0, are a separate list; index 0 means Mesha in
  // masaNames but Chaitra here.
  t.chandraMasaNames = names("masa", language);
  // The seven names follow the daytime sequence of a Sunday, beginning with Udveg. Their order
  // also matches the rulers in grahaNames, Udveg with the Sun, Char with Venus and so on.
  t.choghadiyaNames = names("choghadiya", language);
  // Eight names against the seven of choghadiya, and in another order: Amrit is entry 1 here but
  // entry 3 there, so the indices cannot be exchanged.
  t.gowriNames = names("gowri", language);
  // The 15 daytime names take entries 0 to 14, and the night names are added behind them.
  t.doGhatiNames = names("doghati-day", language);
  const NameList night = names("doghati-night", language);
  // Night name n ends up at 15 + n, so Surya, the thirteenth of the night, is entry 27 of 30.
  // Brahma occurs in both halves, as entries 8 and 22, so a name alone does not identify the
  // period.
  t.doGhatiNames.insert(t.doGhatiNames.end(), night.begin(), night.end());
  // This is the order in which planetary hours follow each other. A day has 24 hours and 24 mod 7
  // is 3, so three entries on is the ruler of the next weekday: Sun at 0, Moon at 3, Mars at 6.
  t.grahaNames = names("graha", language);
  // Keyed by "auspicious", "inauspicious" and "neutral"; the keys stay English in the Hindi table
  // too, and only the texts change.
  t.qualityNames = keyed("quality", language);
  t.bhadraLocationNames = keyed("bhadra", language);
  // The texts already contain the word Panchaka, so a caller that appends it would show it twice.
  t.panchakaTypeNames = keyed("panchaka", language);
  // Keys here join words with underscores, such as "amrit_siddhi", whereas ids in other lists use
  // hyphens, as in "purva-phalguni". A lookup must use the exact spelling.
  t.specialYogaNames = keyed("special-yoga", language);
  // This list has 28 names, one more than the 27 nakshatras, so its index has to wrap at 28.
  t.anandadiYogaNames = names("anandadi", language);
  // Entry 0 is the favourable result and entry 1 the unfavourable one.
  t.chandraBalamNames = names("chandra-balam", language);
  // The nine taras repeat along the nakshatras counted from the birth star: a distance of 20 gives
  // 20 mod 9 = 2, Vipat.
  t.tarabalaNames = names("tara", language);
  // Holds just the two eclipse names, under "surya_grahan" and "chandra_grahan".
  t.festivalNames = keyed("festival", language);
  // Gathers single names that belong to no indexed list, among them purnima and amavasya, which
  // complete the 14 tithi names.
  t.misc = keyed("misc", language);
  return t;
}

}  // namespace

// Exposes the rows themselves, including the 60 samvatsara names that tableOf does not copy. The
// span points to constant static data and so stays valid throughout the program. The array's
// length is written out as 300, so adding a row means raising that number or the code will not
// compile.
std::span<const runtime::Message> localeMessages() { return kNames; }

// The reference returned stays valid for the rest of the program, so callers may keep it without
// copying the table.
const LocaleTable& localeTable(std::string_view language) {
  // Built once, read-only afterwards: safe from any thread.
  static const LocaleTable en = tableOf(Language::English);
  // Both tables are built on the first call, whichever language was asked for, and the language
  // initialises each static once even if several threads arrive together.
  static const LocaleTable hi = tableOf(Language::Hindi);
  // Whatever languageOrEnglish does not resolve to Hindi receives the English table, so a caller
  // always gets a filled table and needs no check for failure.
  return runtime::languageOrEnglish(language) == Language::Hindi ? hi : en;
}

}  // namespace kirav::engine
