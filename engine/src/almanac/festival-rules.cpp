/*
 * Supplies the data behind a Hindu calendar's festivals: lunar and weekday rules, festivals tied
 * to a sankranti, and English and Hindi texts. String keys join them, since a rule or sankranti
 * entry carries a key that festivalText turns into a display name, and ekadashiKey produces keys
 * for the same text table. A region should pass through normaliseRegion before regionMatches,
 * because the match compares exact current names. The rule and text tables are built on first use
 * and stay constant; what changes at run time is the warning sink, guarded by a mutex, an atomic
 * warning count and the once-flags for old region names.
 */
#include "kirav/engine/festival-rules.hpp"

#include <algorithm>
#include <atomic>
#include <iostream>
#include <map>
#include <mutex>

namespace kirav::engine {
namespace {

// The order matters: these values are stored as plain ints counted from 0, and ekadashiKey uses
// the same numbering to pick a row of kEkadashiNames. Months follow the amanta reckoning, ending
// at Amavasya, so Diwali is Ashwina tithi 29 and Govardhan Puja, on the next tithi, is Kartika
// tithi 0.
enum Masa {
  Chaitra,
  Vaishakha,
  Jyeshtha,
  Ashadha,
  Shravana,
  Bhadrapada,
  Ashwina,
  Kartika,
  Margashirsha,
  Pausha,
  Magha,
  Phalguna
};

// A rule under construction.
struct R {
  // Left public so that buildRules can set the rarer fields that have no setter, as in
  // r.r.bhadraExclude.
  FestivalRule r;
  // Key and type are the only fields set up front; whatever no setter touches keeps the default
  // that FestivalRule gives it.
  R(const char* key, const char* type) {
    r.key = key;
    r.type = type;
  }
  // In these setters the assignment binds tighter than the comma, so the field is stored first and
  // the expression then yields *this, which lets calls be chained in any order.
  R& masa(int m) { return r.masa = m, *this; }
  // Tithis count from 0 through the whole lunar month: 0 to 14 are the bright half, with Purnima
  // at 14, and 15 to 29 the dark half, with Amavasya at 29. The dark eighth is therefore 15 + 7 =
  // 22, as used for Krishna Janmashtami.
  R& tithi(int t) { return r.tithi = t, *this; }
  R& nakshatra(int n) { return r.nakshatra = n, *this; }
  // Weekdays count from 0 for Sunday, so the Somvar rules pass 1 and the Shanivar rule passes 6.
  R& vara(int v) { return r.vara = v, *this; }
  // Rule names here and in select are free strings that nothing in the builder checks, so a
  // misspelt one still compiles and is stored as given.
  R& dateRule(const char* d) { return r.dateRule = d, *this; }
  R& select(const char* s) { return r.select = s, *this; }
  R& anchor(int tithi, int offset) { return r.anchorTithi = tithi, r.anchorOffset = offset, *this; }
  // Writes the same field as the second argument of anchor but leaves anchorTithi alone; if both
  // are called on one rule, the later call decides the offset.
  R& offset(int o) { return r.anchorOffset = o, *this; }
  // Shares one field with both(), so a rule can hold only one of the two behaviours and the last
  // call wins. A rule that calls neither keeps the default.
  R& nija() { return r.adhikaBehaviour = "shift-to-nija", *this; }
  R& both() { return r.adhikaBehaviour = "observe-in-both", *this; }
  R& purnimanta() { return r.purnimantaNaming = true, *this; }
  // Takes the list by value: a temporary is moved into the rule, while a named list, such as the
  // Durga Puja one, is copied and can be used again.
  R& regions(std::vector<std::string> list) { return r.regions = std::move(list), *this; }
  // Lets a finished chain be passed straight to add, which expects a FestivalRule. It returns a
  // copy, so the builder itself is left unchanged.
  operator FestivalRule() const { return r; }
};

// Builds the whole table in source order; festivalRules calls it once and keeps the result.
// Several rows share a masa and tithi on purpose, for example Ugadi and Gudi Padwa on Chaitra 0,
// because each key has its own text and regions. A new rule also needs a row in textTable, or
// festivalText finds no name for its key.
std::vector<FestivalRule> buildRules() {
  std::vector<FestivalRule> v;
  const auto add = [&](FestivalRule r) { v.push_back(std::move(r)); };
  add(R("ugadi", "major").masa(Chaitra).tithi(0));
  add(R("rama_navami", "major").masa(Chaitra).tithi(8).dateRule("madhyahna").select("madhyahna-last").nija());
  add(R("hanuman_jayanti", "major").masa(Chaitra).tithi(14));
  add(R("akshaya_tritiya", "major").masa(Vaishakha).tithi(2).dateRule("madhyahna").select("trimuhurta"));
  add(R("parashurama_jayanti", "major").masa(Vaishakha).tithi(2).dateRule("madhyahna").select("pradosha"));
  add(R("guru_purnima", "major").masa(Ashadha).tithi(14));
  add(R("nag_panchami", "minor").masa(Shravana).tithi(4).select("trimuhurta"));
  {
    // Rules needing a field without a setter use a named builder in its own block: the chain
    // modifies r in place, the extra field is set directly, and add receives a copy. The braces
    // let each block reuse the name r.
    R r("raksha_bandhan", "major");
    r.masa(Shravana).tithi(14).select("trimuhurta");
    r.r.bhadraExclude = true;
    add(r);
  }
  add(R("krishna_janmashtami", "major").masa(Shravana).tithi(22).dateRule("janmashtami-nishita").nija());
  add(R("ganesh_chaturthi", "major").masa(Bhadrapada).tithi(3).dateRule("madhyahna").select("madhyahna"));
  add(R("anant_chaturdashi", "major").masa(Bhadrapada).tithi(13));
  add(R("navaratri", "major").masa(Ashwina).tithi(0));
  add(R("durga_ashtami", "major").masa(Ashwina).tithi(7));
  add(R("maha_navami", "major").masa(Ashwina).tithi(8).select("navami-start"));
  {
    R r("dussehra", "major");
    r.masa(Ashwina).tithi(9).dateRule("aparahna-full").select("aparahna");
    // Stored apart from the nakshatra field, which stays unset here because this festival is
    // defined by its tithi.
    r.r.udayaNakshatra = 21;
    add(r);
  }
  // Sharad Purnima is kept on the night the Purnima holds at nishita (the Moon's night), not
  // on the day it holds at sunrise.
  add(R("sharad_purnima", "major").masa(Ashwina).tithi(14).dateRule("nishita").select("nishita"));
  // This rule and the three after it fall in the dark half of amanta Ashwina, a fortnight that the
  // purnimanta reckoning counts as Kartika. The flag records that naming; the stored masa must
  // stay Ashwina.
  add(R("karva_chauth", "major").masa(Ashwina).tithi(18).dateRule("chandrodaya").purnimanta());
  add(R("dhanteras", "major").masa(Ashwina).tithi(27).dateRule("pradosha").select("pradosha").purnimanta());
  add(R("narak_chaturdashi", "major").masa(Ashwina).tithi(28).select("arunodaya").purnimanta());
  add(R("diwali", "major").masa(Ashwina).tithi(29).dateRule("pradosha").select("pradosha").purnimanta());
  add(R("kartika_purnima", "minor").masa(Kartika).tithi(14));
  add(R("vasant_panchami", "major").masa(Magha).tithi(4).dateRule("madhyahna").select("sangava-start"));
  add(R("maha_shivaratri", "major").masa(Magha).tithi(28).dateRule("nishita").select("nishita"));
  add(R("holika_dahan", "major").masa(Phalguna).tithi(14).select("holika"));
  // Repeats the masa, tithi and select of Holika Dahan and adds an offset of 1. Change the two
  // rows together, or Holi no longer counts from the same day.
  add(R("holi", "major").masa(Phalguna).tithi(14).select("holika").offset(1));
  add(R("mahalaya_amavasya", "major").masa(Bhadrapada).tithi(29));
  // The Chhath days are tied to tithi 5, the Sandhya Arghya row below, which needs no anchor
  // itself. Each offset equals the row's own tithi minus 5: 3 gives -2, 4 gives -1 and 6 gives 1.
  // Keep tithi and offset in step when editing.
  add(R("chhath_nahay_khay", "major").masa(Kartika).tithi(3).anchor(5, -2));
  add(R("chhath_kharna", "major").masa(Kartika).tithi(4).anchor(5, -1));
  add(R("chhath_sandhya_arghya", "major").masa(Kartika).tithi(5));
  add(R("chhath_usha_arghya", "major").masa(Kartika).tithi(6).anchor(5, 1));
  {
    R r("vat_savitri_amavasya", "major");
    r.masa(Vaishakha).tithi(29).dateRule("aparahna").select("aparahna-last");
    r.r.kalaPrefersLast = true;
    add(r);
  }
  add(R("vat_savitri_purnima", "major").masa(Jyeshtha).tithi(14));
  add(R("yajur_upakarma", "major").masa(Shravana).tithi(14).select("trimuhurta"));
  // Weekday observances set no tithi, so they are not limited to one day of the month. The tuples
  // must all deduce to the same type (const char*, Masa, int), since a braced list in a range-for
  // needs a single element type.
  for (auto [key, masa, vara] : {std::tuple{"shravan_somvar", Shravana, 1}, std::tuple{"mangala_gauri", Shravana, 2},
                                 std::tuple{"kartik_somvar", Kartika, 1}, std::tuple{"magha_shanivar", Magha, 6}}) {
    R r(key, "minor");
    r.masa(masa).vara(vara).both();
    r.r.followsMasaSystem = true;
    add(r);
  }
  {
    R r("onam", "major");
    // The one rule with no lunar masa: a nakshatra and the solar month below place it instead.
    r.nakshatra(21).both();
    r.r.solarMasa = 4;
    add(r);
  }
  {
    R r("rig_upakarma", "major");
    r.masa(Shravana).nakshatra(21);
    // Without a tithi, the nakshatra alone could fall in either half of the month, so the paksha
    // narrows it to the bright fortnight. The Sama Upakarma rule does the same.
    r.r.paksha = "shukla";
    // A second nakshatra kept beside the main one, 21; it is the same index that Sama Upakarma
    // uses as its main nakshatra.
    r.r.fallbackNakshatra = 12;
    add(r);
  }
  {
    R r("sama_upakarma", "major");
    r.masa(Bhadrapada).nakshatra(12);
    r.r.paksha = "shukla";
    r.r.nakshatraDateRule = "aparahna";
    add(r);
  }
  add(R("gudi_padwa", "major").masa(Chaitra).tithi(0).regions({"maharashtra", "goa"}));
  add(R("gangaur", "major").masa(Chaitra).tithi(2).select("udaya-last").regions({"rajasthan"}));
  add(R("karaga", "major").masa(Chaitra).tithi(14).regions({"karnataka"}));
  add(R("bonalu", "minor").masa(Ashadha).vara(0).both().regions({"telangana"}));
  add(R("hariyali_teej", "major")
          .masa(Shravana)
          .tithi(2)
          .select("udaya-last")
          .regions({"rajasthan", "uttar-pradesh", "bihar", "haryana", "madhya-pradesh"}));
  add(R("kajari_teej", "major")
          .masa(Shravana)
          .tithi(17)
          .select("udaya-last")
          .regions({"rajasthan", "uttar-pradesh", "madhya-pradesh"}));
  add(R("hartalika_teej", "major")
          .masa(Bhadrapada)
          .tithi(2)
          .select("udaya-last")
          .regions({"rajasthan", "uttar-pradesh", "bihar", "maharashtra", "madhya-pradesh"}));
  add(R("govardhan_puja", "major")
          .masa(Kartika)
          .tithi(0)
          .select("daytime")
          .regions(
              {"uttar-pradesh", "bihar", "haryana", "rajasthan", "gujarat", "madhya-pradesh", "punjab", "jharkhand"}));
  add(R("bhai_dooj", "major")
          .masa(Kartika)
          .tithi(1)
          .select("aparahna-last")
          .regions({"uttar-pradesh", "bihar", "haryana", "maharashtra", "gujarat", "rajasthan", "madhya-pradesh",
                    "west-bengal", "jharkhand", "nepal"}));
  {
    R r("phagli", "minor");
    r.masa(Phalguna).tithi(14).select("udaya-each").regions({"himachal-pradesh"});
    // No other rule in the table sets this field; the rest keep the default treatment of a skipped
    // tithi.
    r.r.kshayaRule = "exclude";
    add(r);
  }
  add(R("jagannath_rath_yatra", "major").masa(Ashadha).tithi(1).select("udaya-last"));
  {
    R r("varamahalakshmi", "major");
    r.masa(Shravana).vara(5).regions({"karnataka", "andhra-pradesh", "telangana", "tamil-nadu"});
    // There is no fixed tithi here: the Friday is bounded by this pair and by varaBeforeTithi. The
    // upper bound 13 sits just below 14, Purnima, so adjust the two fields together.
    r.r.tithiRange = std::pair{7, 13};
    r.r.varaBeforeTithi = 14;
    add(r);
  }
  add(R("bathukamma_start", "major").masa(Bhadrapada).tithi(29).regions({"telangana"}));
  add(R("bathukamma_saddula", "major").masa(Ashwina).tithi(7).regions({"telangana"}));
  // Bengal's Durga Puja, Shashthi to Vijaya Dashami, by the tithi at sunrise, and Kali Puja on
  // the Amavasya night.
  const std::vector<std::string> durgaPuja = {"west-bengal", "assam", "odisha", "jharkhand"};
  // The five rows through Vijaya Dashami run over consecutive tithis 5 to 9 and share one region
  // list, so a region added to that list reaches the whole sequence.
  add(R("durga_puja_shashthi", "major").masa(Ashwina).tithi(5).regions(durgaPuja));
  add(R("durga_puja_saptami", "major").masa(Ashwina).tithi(6).regions(durgaPuja));
  add(R("durga_puja_maha_ashtami", "major").masa(Ashwina).tithi(7).regions(durgaPuja));
  add(R("durga_puja_maha_navami", "major").masa(Ashwina).tithi(8).select("navami-start").regions(durgaPuja));
  add(R("vijaya_dashami", "major").masa(Ashwina).tithi(9).regions(durgaPuja));
  add(R("kali_puja", "major")
          .masa(Ashwina)
          .tithi(29)
          .dateRule("nishita")
          .select("nishita")
          .regions({"west-bengal", "assam", "odisha"}));
  return v;
}

using Texts = std::pair<const char*, const char*>;  // English, Hindi
// Maps a key to its English and Hindi texts. Besides festival names it holds ekadashi and pradosha
// names, puja labels and desc_ sentences, some with {masa} or {time} markers that festivalText
// returns unfilled; both languages of a row must keep the same marker. The transparent comparator
// std::less<> allows lookup by string_view without building a std::string. If a key is listed
// twice, the map keeps one entry and drops the other without an error.
const std::map<std::string, Texts, std::less<>>& textTable() {
  static const std::map<std::string, Texts, std::less<>> table = {
      {"ugadi", {"Ugadi", "उगादी"}},
      {"rama_navami", {"Rama Navami", "राम नवमी"}},
      {"hanuman_jayanti", {"Hanuman Jayanti", "हनुमान जयंती"}},
      {"akshaya_tritiya", {"Akshaya Tritiya", "अक्षय तृतीया"}},
      {"parashurama_jayanti", {"Parashurama Jayanti", "परशुराम जयंती"}},
      {"guru_purnima", {"Guru Purnima", "गुरु पूर्णिमा"}},
      {"nag_panchami", {"Nag Panchami", "नाग पंचमी"}},
      {"raksha_bandhan", {"Raksha Bandhan", "रक्षा बंधन"}},
      {"krishna_janmashtami", {"Krishna Janmashtami", "कृष्ण जन्माष्टमी"}},
      {"ganesh_chaturthi", {"Ganesh Chaturthi", "गणेश चतुर्थी"}},
      {"anant_chaturdashi", {"Anant Chaturdashi", "अनंत चतुर्दशी"}},
      {"navaratri", {"Sharad Navaratri", "शरद नवरात्रि"}},
      {"durga_ashtami", {"Durga Ashtami", "दुर्गा अष्टमी"}},
      {"maha_navami", {"Maha Navami", "महा नवमी"}},
      {"dussehra", {"Dussehra", "दशहरा"}},
      {"sharad_purnima", {"Sharad Purnima", "शरद पूर्णिमा"}},
      {"karva_chauth", {"Karva Chauth", "करवा चौथ"}},
      {"dhanteras", {"Dhanteras", "धनतेरस"}},
      {"narak_chaturdashi", {"Narak Chaturdashi", "नरक चतुर्दशी"}},
      {"diwali", {"Diwali", "दिवाली"}},
      {"kartika_purnima", {"Kartika Purnima", "कार्तिक पूर्णिमा"}},
      {"vasant_panchami", {"Vasant Panchami", "वसंत पंचमी"}},
      {"maha_shivaratri", {"Maha Shivaratri", "महा शिवरात्रि"}},
      {"holika_dahan", {"Holika Dahan", "होलिका दहन"}},
      {"holi", {"Holi", "होली"}},
      {"mahalaya_amavasya", {"Mahalaya Amavasya", "महालय अमावस्या"}},
      {"chhath_nahay_khay", {"Chhath: Nahay Khay", "छठ: नहाय खाय"}},
      {"chhath_kharna", {"Chhath: Kharna", "छठ: खरना"}},
      {"chhath_sandhya_arghya", {"Chhath: Sandhya Arghya", "छठ: संध्या अर्घ्य"}},
      {"chhath_usha_arghya", {"Chhath: Usha Arghya", "छठ: उषा अर्घ्य"}},
      {"vat_savitri_amavasya", {"Vat Savitri (Amavasya)", "वट सावित्री (अमावस्या)"}},
      {"vat_savitri_purnima", {"Vat Savitri (Purnima)", "वट सावित्री (पूर्णिमा)"}},
      {"yajur_upakarma", {"Yajur Upakarma (Avani Avittam)", "यजुर् उपाकर्म (आवणि अवित्तम्)"}},
      {"shravan_somvar", {"Shravan Somvar", "श्रावण सोमवार"}},
      {"mangala_gauri", {"Mangala Gauri Vrat", "मंगला गौरी व्रत"}},
      {"kartik_somvar", {"Kartik Somvar", "कार्तिक सोमवार"}},
      {"magha_shanivar", {"Magha Shanivar", "माघ शनिवार"}},
      {"onam", {"Thiru Onam", "ओणम"}},
      {"rig_upakarma", {"Rig Upakarma", "ऋग् उपाकर्म"}},
      {"sama_upakarma", {"Sama Upakarma", "साम उपाकर्म"}},
      {"gudi_padwa", {"Gudi Padwa", "गुड़ी पड़वा"}},
      {"gangaur", {"Gangaur", "गणगौर"}},
      {"karaga", {"Karaga", "करगा"}},
      {"bonalu", {"Bonalu", "बोनालु"}},
      {"hariyali_teej", {"Hariyali Teej", "हरियाली तीज"}},
      {"kajari_teej", {"Kajari Teej", "कजरी तीज"}},
      {"hartalika_teej", {"Hartalika Teej", "हरतालिका तीज"}},
      {"govardhan_puja", {"Govardhan Puja", "गोवर्धन पूजा"}},
      {"bhai_dooj", {"Bhai Dooj", "भाई दूज"}},
      {"phagli", {"Phagli", "फाग्ली"}},
      {"jagannath_rath_yatra", {"Jagannath Rath Yatra", "जगन्नाथ रथ यात्रा"}},
      {"varamahalakshmi", {"Varamahalakshmi Vratam", "वरमहालक्ष्मी व्रत"}},
      {"bathukamma_start", {"Bathukamma: Engili Pula", "बतुकम्मा: एंगिली पुला"}},
      {"bathukamma_saddula", {"Bathukamma: Saddula", "बतुकम्मा: सद्दुला"}},
      {"puthandu", {"Puthandu", "पुथांडु"}},
      {"bohag_bihu", {"Bohag Bihu", "बोहाग बिहू"}},
      {"dakshinayana", {"Dakshinayana", "दक्षिणायन"}},
      {"raja_sankranti", {"Raja Sankranti", "राजा संक्रांति"}},
      {"harela", {"Harela", "हरेला"}},
      {"singh_sankranti", {"Singh Sankranti", "सिंह संक्रांति"}},
      {"sair", {"Sair", "सैर"}},
      {"kati_bihu", {"Kati Bihu", "काती बिहू"}},
      {"makar_sankranti", {"Makar Sankranti", "मकर संक्रांति"}},
      {"pongal", {"Pongal", "पोंगल"}},
      {"uttarayan", {"Uttarayan", "उत्तरायण"}},
      {"magh_bihu", {"Magh Bihu", "माघ बिहू"}},
      {"ayyappa_makara_jyothi", {"Ayyappa Makara Jyothi", "अय्यप्पा मकर ज्योति"}},
      {"smarta_ekadashi", {"Smarta Ekadashi", "स्मार्त एकादशी"}},
      {"vaishnava_ekadashi", {"Vaishnava Ekadashi", "वैष्णव एकादशी"}},
      {"ekadashi", {"Ekadashi", "एकादशी"}},
      {"pradosha", {"Pradosha Vrata", "प्रदोष व्रत"}},
      {"sankranti", {"Sankranti", "संक्रांति"}},
      {"sankashti_chaturthi", {"Sankashti Chaturthi", "संकष्टी चतुर्थी"}},
      {"masik_shivaratri", {"Masik Shivaratri", "मासिक शिवरात्रि"}},
      {"vinayaka_chaturthi", {"Vinayaka Chaturthi", "विनायक चतुर्थी"}},
      {"masik_karthigai", {"Masik Karthigai", "मासिक कार्तिकै"}},
      {"karthigai_deepam", {"Karthigai Deepam", "कार्तिकै दीपम्"}},
      {"ravi_pushya", {"Ravi Pushya", "रवि पुष्य"}},
      {"guru_pushya", {"Guru Pushya", "गुरु पुष्य"}},
      {"baisakhi", {"Baisakhi", "बैसाखी"}},
      {"vishu", {"Vishu", "विषु"}},
      {"pohela_boishakh", {"Pohela Boishakh", "पोहेला बोइशाख"}},
      {"lohri", {"Lohri", "लोहड़ी"}},
      {"raja_pahili", {"Pahili Raja", "पहिली राजा"}},
      {"raja_basi", {"Basi Raja", "बासी राजा"}},
      {"durga_puja_shashthi", {"Durga Puja: Shashthi", "दुर्गा पूजा: षष्ठी"}},
      {"durga_puja_saptami", {"Durga Puja: Maha Saptami", "दुर्गा पूजा: महा सप्तमी"}},
      {"durga_puja_maha_ashtami", {"Durga Puja: Maha Ashtami", "दुर्गा पूजा: महा अष्टमी"}},
      {"durga_puja_maha_navami", {"Durga Puja: Maha Navami", "दुर्गा पूजा: महा नवमी"}},
      {"vijaya_dashami", {"Vijaya Dashami (Bijoya)", "विजया दशमी (बिजोया)"}},
      {"kali_puja", {"Kali Puja", "काली पूजा"}},
      {"purnima", {"Purnima", "पूर्णिमा"}},
      {"amavasya", {"Amavasya", "अमावस्या"}},
      {"lakshmi_puja", {"Lakshmi Puja", "लक्ष्मी पूजा"}},
      {"nishita_puja", {"Nishita Puja", "निशिता पूजा"}},
      {"madhyahna_puja", {"Madhyahna Puja", "मध्याह्न पूजा"}},
      {"pradosha_puja", {"Pradosha Puja", "प्रदोष पूजा"}},
      {"moonrise", {"Moonrise", "चंद्रोदय"}},
      {"surya_grahan", {"Surya Grahan (Solar Eclipse)", "सूर्य ग्रहण"}},
      {"chandra_grahan", {"Chandra Grahan (Lunar Eclipse)", "चंद्र ग्रहण"}},
      {"ekadashi_kamada", {"Kamada Ekadashi", "कामदा एकादशी"}},
      {"ekadashi_papamochani", {"Papamochani Ekadashi", "पापमोचिनी एकादशी"}},
      {"ekadashi_mohini", {"Mohini Ekadashi", "मोहिनी एकादशी"}},
      {"ekadashi_varuthini", {"Varuthini Ekadashi", "वरुथिनी एकादशी"}},
      {"ekadashi_nirjala", {"Nirjala Ekadashi", "निर्जला एकादशी"}},
      {"ekadashi_apara", {"Apara Ekadashi", "अपरा एकादशी"}},
      {"ekadashi_devshayani", {"Devshayani Ekadashi", "देवशयनी एकादशी"}},
      {"ekadashi_yogini", {"Yogini Ekadashi", "योगिनी एकादशी"}},
      {"ekadashi_putrada", {"Putrada (Pavitra) Ekadashi", "पुत्रदा (पवित्रा) एकादशी"}},
      {"ekadashi_kamika", {"Kamika Ekadashi", "कामिका एकादशी"}},
      {"ekadashi_parivartini", {"Parivartini Ekadashi", "परिवर्तिनी एकादशी"}},
      {"ekadashi_aja", {"Aja Ekadashi", "अजा एकादशी"}},
      {"ekadashi_pashankusha", {"Pashankusha Ekadashi", "पाशांकुशा एकादशी"}},
      {"ekadashi_indira", {"Indira Ekadashi", "इंदिरा एकादशी"}},
      {"ekadashi_prabodhini", {"Prabodhini (Devutthana) Ekadashi", "प्रबोधिनी (देवउठनी) एकादशी"}},
      {"ekadashi_rama", {"Rama Ekadashi", "रमा एकादशी"}},
      {"ekadashi_mokshada", {"Mokshada Ekadashi", "मोक्षदा एकादशी"}},
      {"ekadashi_utpanna", {"Utpanna Ekadashi", "उत्पन्ना एकादशी"}},
      {"ekadashi_pausha_putrada", {"Pausha Putrada Ekadashi", "पौष पुत्रदा एकादशी"}},
      {"ekadashi_saphala", {"Saphala Ekadashi", "सफला एकादशी"}},
      {"ekadashi_jaya", {"Jaya Ekadashi", "जया एकादशी"}},
      {"ekadashi_shattila", {"Shattila Ekadashi", "षट्तिला एकादशी"}},
      {"ekadashi_amalaki", {"Amalaki Ekadashi", "आमलकी एकादशी"}},
      {"ekadashi_vijaya", {"Vijaya Ekadashi", "विजया एकादशी"}},
      {"ekadashi_padmini", {"Padmini Ekadashi", "पद्मिनी एकादशी"}},
      {"ekadashi_parama", {"Parama Ekadashi", "परमा एकादशी"}},
      {"ravi_pradosha", {"Ravi Pradosha", "रवि प्रदोष"}},
      {"som_pradosha", {"Som Pradosha", "सोम प्रदोष"}},
      {"bhauma_pradosha", {"Bhauma Pradosha", "भौम प्रदोष"}},
      {"saumya_pradosha", {"Saumya Pradosha", "सौम्य प्रदोष"}},
      {"guru_pradosha", {"Guru Pradosha", "गुरु प्रदोष"}},
      {"bhrigu_pradosha", {"Bhrigu Pradosha", "भृगु प्रदोष"}},
      {"shani_pradosha", {"Shani Pradosha", "शनि प्रदोष"}},
      {"desc_ekadashi_viddha_vaishnava_next",
       {"Dashami-viddha: Smarta fast observed today; Vaishnava fast next day (Dwadashi).",
        "दशमी-विद्धा: स्मार्त व्रत आज; वैष्णव व्रत अगले दिन (द्वादशी)।"}},
      {"desc_ekadashi_viddha_vaishnava_today",
       {"Dashami-viddha Ekadashi: Vaishnava fast observed today (Dwadashi).",
        "दशमी-विद्धा एकादशी: वैष्णव व्रत आज (द्वादशी)।"}},
      {"desc_ekadashi_vriddha_dwadashi_next",
       {"Vriddha Dwadashi: Smarta fast observed today; Vaishnava fast next day (Dwadashi).",
        "वृद्धा द्वादशी: स्मार्त व्रत आज; वैष्णव व्रत अगले दिन (द्वादशी)।"}},
      {"desc_ekadashi_vriddha_dwadashi_vaishnava",
       {"Vriddha Dwadashi: Vaishnava fast observed today; the Smarta fast was yesterday.",
        "वृद्धा द्वादशी: वैष्णव व्रत आज; स्मार्त व्रत कल था।"}},
      {"desc_purnimanta_krishna_paksha", {"Purnimanta: {masa} Krishna Paksha", "पूर्णिमांत: {masa} कृष्ण पक्ष"}},
      {"desc_bhadra_observe_after", {"Observe after Bhadra ends at {time}", "भद्रा समाप्ति के बाद ({time})"}},
  };
  return table;
}

// Shukla and Krishna names, in table order from Chaitra; the Krishna name is the purnimanta
// month's (the fortnight that ends that month).
const char* const kEkadashiNames[12][2] = {
    {"kamada", "papamochani"}, {"mohini", "varuthini"},       {"nirjala", "apara"},      {"devshayani", "yogini"},
    {"putrada", "kamika"},     {"parivartini", "aja"},        {"pashankusha", "indira"}, {"prabodhini", "rama"},
    {"mokshada", "utpanna"},   {"pausha_putrada", "saphala"}, {"jaya", "shattila"},      {"amalaki", "vijaya"},
};

// A function-local static is created on first use, in a thread-safe way, so the lock is ready even
// if a warning is raised during static initialisation elsewhere.
std::mutex& sinkMutex() {
  static std::mutex m;
  return m;
}
// Hands out a reference to the shared sink, so sinkMutex must be held while reading or replacing
// it, as both callers do. Until one is installed, warnings go to std::cerr.
WarningSink& sink() {
  static WarningSink s = [](std::string_view text) { std::cerr << text << '\n'; };
  return s;
}
// Atomic because the increment in normaliseRegion happens outside sinkMutex, and different old
// names can warn from different threads at once.
std::atomic<std::size_t> warningCount{0};

}  // namespace

// The table is built on the first call, and concurrent first callers wait for it. The reference
// stays valid until program exit, so callers need not copy the vector.
const std::vector<FestivalRule>& festivalRules() {
  static const std::vector<FestivalRule> rules = buildRules();
  return rules;
}

// Each entry starts with the index of the sign the Sun enters, counted from 0 at Mesha, which
// makes Mithuna 2 and Makara 9. One sankranti can carry several festivals: index 9 has five, told
// apart by region. Entries kept everywhere say "all" explicitly, which regionMatches treats like
// an empty list.
const std::vector<SankrantiFestival>& regionalSankrantiFestivals() {
  // Raja Parba is kept on the Mithuna sankranti (the onset of the monsoon in Odisha).
  static const std::vector<SankrantiFestival> list = {
      {0, "puthandu", {"tamil-nadu"}, "major"},
      {0, "bohag_bihu", {"assam"}, "major"},
      {2, "raja_sankranti", {"odisha"}, "major"},
      {3, "dakshinayana", {"all"}, "minor"},
      {3, "harela", {"uttarakhand"}, "major"},
      {4, "singh_sankranti", {"odisha", "bihar", "jharkhand", "nepal"}, "minor"},
      {5, "sair", {"himachal-pradesh"}, "minor"},
      {6, "kati_bihu", {"assam"}, "minor"},
      {9, "makar_sankranti", {"all"}, "major"},
      {9, "pongal", {"tamil-nadu"}, "major"},
      {9, "uttarayan", {"gujarat"}, "major"},
      {9, "magh_bihu", {"assam"}, "major"},
      {9, "ayyappa_makara_jyothi", {"kerala"}, "major"},
  };
  return list;
}

// Current region names, covering every region used in the rules and the sankranti list; the old
// spellings that normaliseRegion accepts are left out. A region added to a rule belongs here too.
// The views point at string literals, so they stay valid, but the vector is filled during static
// initialisation and should not be read by another source's static initialisers.
const std::vector<std::string_view> FESTIVAL_REGIONS = {"all",
                                                        "maharashtra",
                                                        "goa",
                                                        "rajasthan",
                                                        "karnataka",
                                                        "telangana",
                                                        "uttar-pradesh",
                                                        "bihar",
                                                        "haryana",
                                                        "madhya-pradesh",
                                                        "gujarat",
                                                        "punjab",
                                                        "jharkhand",
                                                        "west-bengal",
                                                        "nepal",
                                                        "himachal-pradesh",
                                                        "andhra-pradesh",
                                                        "tamil-nadu",
                                                        "assam",
                                                        "odisha",
                                                        "uttarakhand",
                                                        "kerala"};

// Translates an old region name to its current one, warning at the first use of each old name. The
// comparison is exact and case-sensitive, and other input, unknown names included, comes back
// unchanged. For example, "bengal" gives "west-bengal", while "Bengal" stays "Bengal".
std::string normaliseRegion(std::string_view region) {
  struct Legacy {
    std::string_view from, to;
    // Held by pointer because a once_flag can be neither copied nor moved, and because call_once
    // must modify it while the table entry is const.
    std::once_flag* once;
  };
  // One flag per old name, so a warning about "tamil" does not use up the one for "bengal". They
  // are static in order to last across calls.
  static std::once_flag tamil, bengal, north;
  static const Legacy legacy[] = {
      {"tamil", "tamil-nadu", &tamil}, {"bengal", "west-bengal", &bengal}, {"north-india", "all", &north}};
  for (const Legacy& l : legacy) {
    if (region != l.from) continue;
    // Threads arriving with the same old name wait until the first has finished warning. If the
    // sink throws, the exception reaches the caller and the flag stays unset, so the next use
    // warns and counts again.
    std::call_once(*l.once, [&] {
      const std::string text = "FestivalRegion '" + std::string(l.from) + "' is deprecated; use '" + std::string(l.to) +
                               "'. Legacy value will be removed in v3.";
      WarningSink s;
      {
        // The lock covers just the copy. Calling the sink while holding this non-recursive mutex
        // would deadlock a sink that itself calls setFestivalWarningSink.
        std::lock_guard lock(sinkMutex());
        s = sink();
      }
      // Counted before the sink runs, so the total includes warnings that an empty sink discards.
      ++warningCount;
      if (s) s(text);
    });
    return std::string(l.to);
  }
  return std::string(region);
}

// Swaps the new sink with the stored one and returns the old one, so a caller can restore it
// later. An empty sink silences the output. A warning already under way in another thread may
// still reach the old sink, because normaliseRegion works on its own copy.
WarningSink setFestivalWarningSink(WarningSink s) {
  std::lock_guard lock(sinkMutex());
  std::swap(sink(), s);
  return s;
}

std::size_t festivalWarningCount() { return warningCount.load(); }

// An empty list means the festival is kept everywhere, and asking for "all" accepts every
// festival. With regions {"maharashtra", "goa"}, "goa" and "all" match but "kerala" does not. Old
// names are not translated here, so "tamil" fails against "tamil-nadu".
bool regionMatches(const std::vector<std::string>& regions, std::string_view region) {
  if (regions.empty() || region == "all") return true;
  return std::any_of(regions.begin(), regions.end(), [&](const std::string& r) { return r == "all" || r == region; });
}

// Returns a copy of the text, or nullopt for an unknown key. Only the exact code "hi" selects
// Hindi; any other language, even "hi-IN" or an empty string, gives English.
std::optional<std::string> festivalText(std::string_view key, std::string_view language) {
  const auto& table = textTable();
  auto it = table.find(key);
  if (it == table.end()) return std::nullopt;
  return std::string(language == "hi" ? it->second.second : it->second.first);
}

std::string ekadashiKey(int amantaMonth, bool shukla, bool adhika) {
  // An intercalary month has just one pair of names, whichever month it is, so amantaMonth is
  // ignored here.
  if (adhika) return shukla ? "ekadashi_padmini" : "ekadashi_parama";
  // The dark half belongs to the next month in the purnimanta naming that the table uses.
  // Chaitra's dark ekadashi (0) reads row 1, "varuthini", and Phalguna's (11) wraps round to row
  // 0, "papamochani".
  const int month = shukla ? amantaMonth : (amantaMonth + 1) % 12;
  // The double modulo keeps the row within 0 to 11 even for negative months, since % in C++ keeps
  // the sign of the left operand: a bright-half month of -1 gives -1 + 12 = 11, "amalaki".
  return std::string("ekadashi_") + kEkadashiNames[((month % 12) + 12) % 12][shukla ? 0 : 1];
}

}  // namespace kirav::engine
