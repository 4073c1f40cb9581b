/*
 * Turns finished study calculations into JSON that describes a view: a title, a phase, an error
 * text and a list of sections holding notes, facts, items, a table and a toggle. The calculate
 * functions gather the data first, reusing the shared StudyCache for personal studies; the display
 * functions then pick a section builder by the view's text id. A builder fills a local section and
 * copies it into out["sections"], so the order of those pushes is the order on the page and a
 * section must be complete before its push. Wording comes from a bilingual message table by id,
 * while planet and sign names pass through the reader's naming preference. Absent results and
 * exceptions in a personal view's builders become an "error" display instead of a half-filled
 * page.
 */
#include "kirav/app/jyotish-study-views.hpp"

#include <array>

#include "kirav/jyotish/mangal.hpp"
#include "kirav/jyotish/profile.hpp"
#include "kirav/jyotish/study-date.hpp"
#include "kirav/runtime/cancellation.hpp"
#include "kirav/runtime/number-text.hpp"

namespace kirav::app {

namespace {

using runtime::Json;
using runtime::Message;

// The workspace's own headings and fixed texts of the study views; card texts are not here.
constexpr Message kStudyTexts[] = {
    {"study.view.report", "Jyotish Report", "ज्योतिष रिपोर्ट"},
    {"study.view.mangal", "Mangal Dosha", "मंगल दोष"},
    {"study.view.chalit", "Bhava Chalit", "भाव चलित"},
    {"study.view.ashtakavarga", "Ashtakavarga", "अष्टकवर्ग"},
    {"study.view.jaimini", "Jaimini Karakas", "जैमिनी कारक"},
    {"study.view.kp", "KP cuspal sub-lords", "केपी भाव-संधि उप-स्वामी"},
    {"study.view.annual", "Annual returns", "वार्षिक आवृत्तियाँ"},
    {"study.view.dasha", "Vimshottari Dasha", "विंशोत्तरी दशा"},
    {"study.view.dasha-reference", "Vimshottari Dasha: 120 years", "विंशोत्तरी दशा: 120 वर्ष"},
    {"study.view.sade-sati", "Sade Sati", "साढ़े साती"},
    {"study.view.transits", "Current transits", "वर्तमान गोचर"},
    {"study.view.daily-moon", "Daily Moon study", "दैनिक चंद्र अध्ययन"},
    {"study.view.comparison", "Vara\u2013Vadhu comparison", "वर–वधू तुलना"},
    {"study.view.signals", "Relationship signals", "संबंध संकेत"},
    {"study.view.pair-mangal", "Mangal Dosha", "मंगल दोष"},
    {"study.view.ashtakoot", "Ashtakoot comparison", "अष्टकूट तुलना"},
    {"study.view.pathu", "Pathu Porutham", "पत्तु पोरुत्तम"},
    {"study.view.facts", "Relationship study", "संबंध अध्ययन"},
    {"study.report-absent", "Jyotish reports are not in this build yet.", "ज्योतिष रिपोर्ट इस संस्करण में अभी नहीं हैं।"},
    {"study.unavailable", "This calculation is unavailable for these birth details.",
     "इन जन्म विवरणों के लिए यह गणना उपलब्ध नहीं है।"},
    {"study.calculating", "Calculating\u2026", "गणना हो रही है…"},
    // Mangal Dosha.
    {"study.mangal.unavailable", "Mangal Dosha is unavailable for this birth record.",
     "इस जन्म विवरण के लिए मंगल दोष उपलब्ध नहीं है।"},
    {"study.mangal.references", "Reference points", "संदर्भ बिंदु"},
    {"study.mangal.from", "From {point}", "{point} से"},
    {"study.mangal.flagged", "Flagged", "चिह्नित"},
    {"study.mangal.outside", "Outside rule", "नियम से बाहर"},
    {"study.mangal.house", "Mars in house {house}", "मंगल भाव {house} में"},
    {"study.mangal.count", "{n} of 3", "3 में से {n}"},
    {"study.mangal.houses-note", "Houses 1, 2, 4, 7, 8 and 12 are flagged.", "भाव 1, 2, 4, 7, 8 और 12 चिह्नित हैं।"},
    {"study.mangal.cancellations", "Cancellations applied", "लागू निरसन"},
    {"study.mangal.cancellation", "Cancellation applied", "लागू निरसन"},
    {"study.none-recorded", "None recorded", "कुछ दर्ज नहीं"},
    {"study.mangal.chart-used", "Chart used", "प्रयुक्त कुंडली"},
    {"study.mangal.severity", "Category", "श्रेणी"},
    {"study.point.lagna", "Lagna", "लग्न"},
    {"study.point.moon", "Moon", "चंद्र"},
    {"study.point.venus", "Venus", "शुक्र"},
    // Bhava Chalit.
    {"study.chalit.boundaries", "Chalit house boundaries", "चलित भाव सीमाएँ"},
    {"study.chalit.beginning", "Beginning", "आरंभ"},
    {"study.chalit.centre", "Centre", "मध्य"},
    {"study.chalit.compare", "Compare planet houses", "ग्रहों के भाव मिलाएँ"},
    {"study.chalit.placements", "Bhava Chalit placements", "भाव चलित स्थितियाँ"},
    {"study.chalit.d1-house", "D1 house", "D1 भाव"},
    {"study.chalit.chalit-house", "Chalit house", "चलित भाव"},
    {"study.house", "House", "भाव"},
    {"study.graha", "Graha", "ग्रह"},
    {"study.rashi", "Rashi", "राशि"},
    // Ashtakavarga, Jaimini, KP.
    {"study.ashtakavarga.bindus", "Rashi totals", "राशि योग"},
    {"study.ashtakavarga.planet-bindus", "Planetary bindus before reduction", "शोधन से पहले ग्रहों के बिंदु"},
    {"study.jaimini.seven", "7-Karaka Parashara", "7-कारक पाराशर"},
    {"study.jaimini.eight", "8-Karaka Jaimini", "8-कारक जैमिनी"},
    {"study.kp.lords", "KP cusp lords", "केपी भाव-संधि स्वामी"},
    {"study.kp.cusp", "House cusp", "भाव संधि"},
    {"study.kp.sign-lord", "Sign lord", "राशि स्वामी"},
    {"study.kp.star-lord", "Star lord", "नक्षत्र स्वामी"},
    {"study.kp.sub-lord", "Sub-lord", "उप-स्वामी"},
    {"study.kp.hint", "Scroll sideways to compare all three lords.", "तीनों स्वामी मिलाने के लिए बगल में स्क्रॉल करें।"},
    // Annual returns.
    {"study.annual.cycle", "Annual cycle", "वार्षिक चक्र"},
    {"study.annual.as-of", "As of", "तक"},
    {"study.annual.progress", "Progress", "प्रगति"},
    {"study.annual.remaining", "Days remaining", "शेष दिन"},
    {"study.annual.varshaphala", "Varshaphala", "वर्षफल"},
    {"study.annual.tithi-pravesha", "Tithi Pravesha", "तिथि प्रवेश"},
    {"study.annual.cycles", "Cycles", "चक्र"},
    {"study.annual.year", "Year", "वर्ष"},
    {"study.annual.solar-return", "Solar return", "सौर आवृत्ति"},
    {"study.annual.year-lord", "Year lord", "वर्षेश"},
    {"study.annual.varsha-lagna", "Varsha Lagna", "वर्ष लग्न"},
    {"study.annual.tithi", "Tithi", "तिथि"},
    {"study.annual.lagna", "Lagna", "लग्न"},
    // Vimshottari.
    {"study.dasha.maha", "Mahadasha", "महादशा"},
    {"study.dasha.antar", "Antardasha", "अंतर्दशा"},
    {"study.dasha.pratyantar", "Pratyantar", "प्रत्यंतर"},
    {"study.dasha.next-antar", "Next Antardasha", "अगली अंतर्दशा"},
    {"study.dasha.next-maha", "Next Mahadasha", "अगली महादशा"},
    {"study.dasha.maha-sequence", "Mahadasha sequence", "महादशा क्रम"},
    {"study.dasha.antar-sequence", "Antardasha sequence", "अंतर्दशा क्रम"},
    {"study.dasha.pratyantar-sequence", "Pratyantar sequence", "प्रत्यंतर क्रम"},
    {"study.dasha.placements", "D1 placements of active lords", "सक्रिय स्वामियों की D1 स्थितियाँ"},
    {"study.dasha.lord", "Lord", "स्वामी"},
    {"study.dasha.dates", "Dates", "तिथियाँ"},
    {"study.dasha.status", "Status", "स्थिति"},
    {"study.dasha.active", "Active", "सक्रिय"},
    {"study.dasha.upcoming", "Upcoming", "आगामी"},
    {"study.dasha.completed", "Completed", "पूर्ण"},
    {"study.dasha.before-birth", "Before birth", "जन्म से पहले"},
    {"study.dasha.unavailable-dates", "Dates unavailable", "तिथियाँ उपलब्ध नहीं"},
    {"study.dasha.hint", "Scroll sideways for dates and progress.", "तिथियों और प्रगति के लिए बगल में स्क्रॉल करें।"},
    {"study.dasha.birth-balance", ", remaining birth balance", ", जन्म का शेष भाग"},
    {"study.dasha.range", "{start} to {end}", "{start} से {end}"},
    {"study.dasha.group", "{lord} Mahadasha ({years} years)", "{lord} महादशा ({years} वर्ष)"},
    // Sade Sati.
    {"study.sade-sati.arc-start", "Arc start", "चाप आरंभ"},
    {"study.sade-sati.arc-end", "Arc end", "चाप अंत"},
    {"study.sade-sati.next-arc", "Next arc", "अगला चाप"},
    {"study.sade-sati.phase", "Phase {n}", "चरण {n}"},
    {"study.sade-sati.retrograde", "Includes retrograde return.", "वक्री वापसी सहित।"},
    // Transits.
    {"study.transits.as-of", "As of {date}", "{date} तक"},
    {"study.transits.row", "{graha}, {sign}, natal house {house}, {degree}, {motion}",
     "{graha}, {sign}, जन्म भाव {house}, {degree}, {motion}"},
    {"study.retrograde", "retrograde", "वक्री"},
    {"study.direct", "direct", "मार्गी"},
    // Daily Moon.
    {"study.daily-moon.title", "Daily Moon study at {city}", "{city} में दैनिक चंद्र अध्ययन"},
    {"study.daily-moon.for", "For {label}.", "{label} के लिए।"},
    {"study.daily-moon.tithi", "Tithi: lunar day", "तिथि: चंद्र दिवस"},
    {"study.daily-moon.vara", "Vara: weekday", "वार: सप्ताह का दिन"},
    {"study.daily-moon.nakshatra", "Nakshatra: Moon star division", "नक्षत्र: चंद्र का तारा विभाग"},
    {"study.daily-moon.yoga", "Yoga: Sun and Moon relation", "योग: सूर्य और चंद्र का संबंध"},
    {"study.daily-moon.karana", "Karana: half lunar day", "करण: आधा चंद्र दिवस"},
    {"study.daily-moon.masa", "Chandra Masa: lunar month", "चंद्र मास: चंद्र महीना"},
    {"study.daily-moon.rashi", "Chandra Rashi", "चंद्र राशि"},
    {"study.daily-moon.balam", "Chandra Balam", "चंद्र बल"},
    {"study.daily-moon.balam-value", "{n}{ordinal} from natal Moon", "जन्म चंद्र से {n}{ordinal}"},
    {"study.daily-moon.tarabala", "Tarabala", "ताराबल"},
    {"study.daily-moon.anandadi", "Anandadi Yoga", "आनंदादि योग"},
    {"study.daily-moon.markers", "Markers", "चिह्न"},
    {"study.daily-moon.caution", "Caution periods", "सावधानी काल"},
    {"study.daily-moon.muhurta", "Muhurta windows", "मुहूर्त काल"},
    // Vara-Vadhu comparison.
    {"study.comparison.simple", "Simple comparison", "सरल तुलना"},
    {"study.comparison.detailed", "Detailed factors", "विस्तृत कारक"},
    {"study.comparison.detailed-table", "Detailed comparison factors", "विस्तृत तुलना कारक"},
    {"study.comparison.show", "Show factors", "कारक दिखाएँ"},
    {"study.comparison.hide", "Hide factors", "कारक छिपाएँ"},
    {"study.comparison.weights", "Weighting rationale", "भार का आधार"},
    {"study.comparison.weights-note", "The weights reflect each method's scope and resolution.",
     "भार हर पद्धति के दायरे और सूक्ष्मता को दर्शाते हैं।"},
    {"study.comparison.note",
     "This is a non-classical product index of the calculated factors, not a rating of either person or a "
     "relationship verdict.",
     "यह गणना किए गए कारकों का एक गैर-शास्त्रीय सूचकांक है, किसी व्यक्ति की रेटिंग या संबंध का निर्णय नहीं।"},
    {"study.comparison.method", "Method", "पद्धति"},
    {"study.comparison.factor", "Factor", "कारक"},
    {"study.comparison.weight", "Weight", "भार"},
    {"study.comparison.pending", "Calculating the reverse comparison\u2026", "उलटी तुलना की गणना हो रही है…"},
    // Pair Mangal.
    {"study.pair-mangal.present", "Present after checks", "जाँच के बाद मौजूद"},
    {"study.pair-mangal.absent", "Not present", "मौजूद नहीं"},
    {"study.pair-mangal.details", "Pair details", "जोड़ी का विवरण"},
    {"study.pair-mangal.cancellation", "Pair cancellation", "जोड़ी निरसन"},
    {"study.pair-mangal.individual", "Individual records", "व्यक्तिगत विवरण"},
    {"study.pair-mangal.you-vara", "You as Vara", "आप वर"},
    {"study.pair-mangal.partner-vadhu", "Partner as Vadhu", "साथी वधू"},
    {"study.pair-mangal.partner-vara", "Partner as Vara", "साथी वर"},
    {"study.pair-mangal.you-vadhu", "You as Vadhu", "आप वधू"},
    {"study.pair-mangal.raw", "Raw signal", "मूल संकेत"},
    {"study.pair-mangal.checks", "Reference checks", "संदर्भ जाँच"},
    {"study.pair-mangal.houses", "Lagna house {lagna}, Moon house {moon}, Venus house {venus}",
     "लग्न से भाव {lagna}, चंद्र से भाव {moon}, शुक्र से भाव {venus}"},
    // Ashtakoot and Pathu Porutham.
    {"study.ashtakoot.note",
     "Eight Moon- and Nakshatra-based factors are shown separately. Their points describe this traditional "
     "comparison method, not a judgement of either person or the relationship.",
     "चंद्र और नक्षत्र पर आधारित आठ कारक अलग-अलग दिखाए गए हैं। उनके अंक इस पारंपरिक तुलना पद्धति का वर्णन करते हैं, किसी "
     "व्यक्ति या संबंध का मूल्यांकन नहीं।"},
    {"study.ashtakoot.factor", "{name}, {score} / {max}", "{name}, {score} / {max}"},
    {"study.pathu.note",
     "This South Indian matching lens records ten distinct traditional factors. Each pass or non-match is a scoped "
     "convention, not an overall relationship verdict.",
     "यह दक्षिण भारतीय मिलान दस अलग पारंपरिक कारक दर्ज करता है। हर सफलता या असफलता एक सीमित परंपरा है, संबंध का समग्र निर्णय "
     "नहीं।"},
    {"study.pathu.pass", "Pass", "सफल"},
    {"study.pathu.not-met", "Not met", "पूरा नहीं"},
    {"study.total", "Total", "कुल"},
    // Relationship study and signals.
    {"study.facts.your-moon", "Your Chandra Rashi", "आपकी चंद्र राशि"},
    {"study.facts.partner-moon", "Partner Chandra Rashi", "साथी की चंद्र राशि"},
    {"study.facts.distance", "Moon-sign distance from you", "आपसे चंद्र राशि की दूरी"},
    {"study.facts.nakshatras", "Birth Nakshatras", "जन्म नक्षत्र"},
    {"study.facts.lagnas", "Lagnas", "लग्न"},
    {"study.signals.supportive", "Supportive signals", "सहायक संकेत"},
    {"study.signals.nuanced", "Nuanced signals", "मिश्रित संकेत"},
    {"study.signals.cautionary", "Cautionary signals", "सावधानी संकेत"},
    {"study.signals.count", "{n} factors", "{n} कारक"},
    {"study.signals.show", "Show all factors", "सभी कारक दिखाएँ"},
    {"study.signals.hide", "Hide factors", "कारक छिपाएँ"},
};

// Bounds of the display, matched by the snapshot schema.
constexpr std::size_t kMaxItems = 64;

// Short form of msg for the builders below. The id has to match an entry in the message table, so
// renaming an id there means changing its callers here too, including those that assemble the id
// from parts.
std::string t(std::string_view id, Language language) { return msg(id, language); }
// Variant for texts with placeholders in braces. Argument names must match the placeholders of
// both languages: "{n} of 3" with n = "2" reads "2 of 3".
std::string t(std::string_view id, Language language, std::initializer_list<runtime::MessageArg> args) {
  return msg(id, language, args);
}

// Changes a stored planet or sign name into the form the reader prefers. The result is for
// showing; section ids and status comparisons below use the stored text, because the shown form
// depends on a preference.
std::string displayName(std::string_view name, const engine::NameDisplayPreference& names) {
  return engine::getJyotishName(engine::nameQueryFor(names, name));
}

// A card text of the form "Name: rest" with the leading sign or graha name in the display form;
// the card itself keeps its text.
std::string leadName(const std::string& text, const engine::NameDisplayPreference& names) {
  // The name ends at the first ": ", and a text without one is returned unchanged. The limit of 40
  // bytes keeps a long sentence that happens to contain a colon from being looked up as a name.
  const auto colon = text.find(": ");
  if (colon == std::string::npos || colon > 40) return text;
  // substr(colon) still includes the ": ", so the separator need not be added again. For "Aries:
  // 28" the colon is at 5, "Aries" is converted and ": 28" is appended as it was.
  return displayName(text.substr(0, colon), names) + text.substr(colon);
}

// Copies the strings of an array found under key. A missing key or a value of another type gives
// an empty array, so callers need no check of their own. Entries that are not strings are skipped
// and do not count towards kMaxItems; strings past the 64th are dropped.
Json textList(const Json& details, std::string_view key) {
  Json out = Json::array();
  // The iterator is tested against end() before is_array() dereferences it, so the order of these
  // two conditions matters.
  if (const auto it = details.find(std::string(key)); it != details.end() && it->is_array())
    for (const auto& v : *it)
      if (v.is_string() && out.size() < kMaxItems) out.push_back(v);
  return out;
}
// Reads a scalar as text. Strings come back as they are and integers in decimal; a fractional
// number, a boolean, null or a missing key all give empty text. Callers can therefore treat empty
// as "no value", as annualSections does for its progress fact.
std::string textOf(const Json& details, std::string_view key) {
  const auto it = details.find(std::string(key));
  if (it == details.end()) return "";
  if (it->is_string()) return it->get<std::string>();
  if (it->is_number_integer()) return std::to_string(it->get<long long>());
  return "";
}

// Gives a section its full set of keys from the start: arrays begin empty, while heading, table
// and toggle begin as null. Builders can push to notes, facts or items without creating them, and
// a reader of the JSON meets the same shape whichever builder ran. No heading is stored as null,
// not as empty text.
Json section(std::string_view id, std::optional<std::string> heading = std::nullopt) {
  return Json{{"id", std::string(id)},  {"heading", heading ? Json(*heading) : Json(nullptr)},
              {"notes", Json::array()}, {"facts", Json::array()},
              {"items", Json::array()}, {"table", nullptr},
              {"toggle", nullptr}};
}
// Appends a labelled value. A missing detail is stored as empty text, so the key is present in
// each fact. The strings are taken by value and moved, which lets callers pass temporaries without
// a further copy.
void fact(Json& s, std::string label, std::string value, std::string detail = "") {
  s["facts"].push_back({{"label", std::move(label)}, {"value", std::move(value)}, {"detail", std::move(detail)}});
}
// Makes a table with its column headings and no rows. The number of columns is set here, and row
// does not compare its cells with it, so a builder has to keep both lists the same length and in
// the same order.
Json table(std::initializer_list<std::string> columns) {
  Json cols = Json::array();
  for (const auto& c : columns) cols.push_back(c);
  return Json{{"columns", cols}, {"rows", Json::array()}};
}
// Adds one line to a table made by table(). The section's "table" is null until then, so assign it
// before the first call; otherwise the rows would stand without columns. The optional status is
// kept apart from the cells as a plain value, and null means the row has none.
void row(Json& table, std::vector<std::string> cells, std::optional<std::string> status = std::nullopt) {
  Json c = Json::array();
  for (auto& x : cells) c.push_back(std::move(x));
  table["rows"].push_back({{"cells", c}, {"status", status ? Json(*status) : Json(nullptr)}});
}
// Describes a control that opens and closes a section. The stored flag is true for the chalit
// placements, whose open state is handed in by the caller; the comparison factors and the signals
// pass false for both flags and so begin closed.
Json toggle(std::string show, std::string hide, bool open, bool stored) {
  return Json{{"show", std::move(show)}, {"hide", std::move(hide)}, {"open", open}, {"stored", stored}};
}

// Common frame of the displays. The phases used here are "loading", "ready" and "error"; error
// stays null unless failedStudyDisplay fills it in.
Json display(std::string_view view, std::string_view phase, std::string title) {
  return Json{{"view", std::string(view)},
              {"phase", std::string(phase)},
              {"title", std::move(title)},
              {"error", nullptr},
              {"sections", Json::array()}};
}

// A view or status as a message id: lower case, words joined by "-".
std::string idPart(std::string_view text) {
  // Builds the id in one pass. "sadeSati" becomes "sade-sati", "Before birth" becomes
  // "before-birth", and characters other than capital ASCII letters and spaces are copied
  // unchanged.
  std::string out;
  for (char c : text) {
    if (c >= 'A' && c <= 'Z') {
      // A capital starts a new word, but no dash is added at the very start or straight after
      // another dash. So "Lagna" gives "lagna" and "Next Antar" gives "next-antar" with a single
      // dash. A run of capitals is split letter by letter, "KP" giving "k-p", so such names need
      // lower-case view ids.
      if (!out.empty() && out.back() != '-') out += '-';
      out += static_cast<char>(c - 'A' + 'a');
    } else if (c == ' ') {
      out += '-';
    } else {
      out += c;
    }
  }
  return out;
}

// Derives the title's message id from the view id: "dailyMoon" leads to "study.view.daily-moon". A
// new personal view therefore needs a table entry under its converted name.
std::string personalTitle(std::string_view view, Language language) {
  return t("study.view." + idPart(view), language);
}

// Scores may be fractional. std::to_string would write 4.5 as "4.500000", so they go through the
// runtime's number text instead.
std::string num(double x) { return runtime::numberToString(x); }

// --- personal views ---

void mangalSections(Json& out, const engine::MangalDosha& record, const DisplayInputs& in) {
  // Adds four sections in order: the overall status, the three reference points, the cancellations
  // and the chart used. The status texts come from the jyotish helpers, whereas the per-point
  // texts are chosen here from the afflicted flags.
  const Language l = in.language;
  Json head = section("summary", t("study.view.mangal", l));
  head["notes"].push_back(jyotish::statusLabel(record));
  head["notes"].push_back(jyotish::describeStatus(record));
  fact(head, t("study.mangal.severity", l), jyotish::severityLabel(record.severity));
  out["sections"].push_back(head);
  Json refs = section("references", t("study.mangal.references", l));
  // Counts the flagged points while their facts are written, so the note built from it has to come
  // after the loop.
  int flagged = 0;
  // Pairs each point's name with a pointer to its result, which avoids copying the results. The
  // name is not shown itself: idPart turns "Moon" into "moon" to find "study.point.moon".
  for (const auto& [point, ref] : {std::pair{"Lagna", &record.fromLagna}, std::pair{"Moon", &record.fromMoon},
                                   std::pair{"Venus", &record.fromVenus}}) {
    flagged += ref->afflicted ? 1 : 0;
    fact(refs, t("study.mangal.from", l, {{"point", t("study.point." + idPart(point), l)}}),
         t(ref->afflicted ? "study.mangal.flagged" : "study.mangal.outside", l),
         t("study.mangal.house", l, {{"house", std::to_string(ref->house)}}));
  }
  // With Lagna and Venus afflicted and Moon not, flagged is 2 and the note reads "2 of 3". The 3
  // is part of the message text, so it must agree with the number of points in the loop above.
  refs["notes"].push_back(t("study.mangal.count", l, {{"n", std::to_string(flagged)}}));
  refs["notes"].push_back(t("study.mangal.houses-note", l));
  out["sections"].push_back(refs);
  // The singular heading is used for exactly one cancellation. An empty list takes the plural
  // heading and gets a "None recorded" note, so the section is shown in that case as well.
  Json canc =
      section("cancellations",
              t(record.cancellations.size() == 1 ? "study.mangal.cancellation" : "study.mangal.cancellations", l));
  for (const auto& c : record.cancellations) canc["items"].push_back(jyotish::formatMangalCancellation(c));
  if (record.cancellations.empty()) canc["notes"].push_back(t("study.none-recorded", l));
  out["sections"].push_back(canc);
  Json chart = section("chart");
  fact(chart, t("study.mangal.chart-used", l), "D1 Rashi");
  out["sections"].push_back(chart);
}

// Writes two tables: where each chalit house begins and has its centre, then the planets with
// their D1 house beside their chalit house. The open argument affects nothing but the toggle on
// the second table; its rows are written in either state.
void chalitSections(Json& out, const jyotish::ChalitResult& chalit, bool open, const DisplayInputs& in) {
  const Language l = in.language;
  Json houses = section("boundaries", t("study.chalit.boundaries", l));
  houses["table"] = table({t("study.house", l), t("study.chalit.beginning", l), t("study.chalit.centre", l)});
  // The arrays count from 0 and the houses from 1, so index 0 is printed as house 1. Six decimals
  // are kept for both angles: 15.5 is written as 15.500000 followed by the degree sign.
  for (int i = 0; i < 12; ++i)
    row(houses["table"], {std::to_string(i + 1), runtime::toFixed(chalit.boundaries[i], 6) + "\u00B0",
                          runtime::toFixed(chalit.centres[i], 6) + "\u00B0"});
  out["sections"].push_back(houses);
  Json places = section("placements", t("study.chalit.placements", l));
  // Show and hide share one text, so the label does not change when the table is opened.
  places["toggle"] = toggle(t("study.chalit.compare", l), t("study.chalit.compare", l), open, true);
  places["table"] = table(
      {t("study.graha", l), t("study.rashi", l), t("study.chalit.d1-house", l), t("study.chalit.chalit-house", l)});
  for (const auto& p : chalit.planets)
    row(places["table"], {displayName(p.placement.planet, in.names), displayName(p.placement.rashi.name, in.names),
                          std::to_string(p.placement.house), std::to_string(p.chalitHouse)});
  out["sections"].push_back(places);
}

// Builds a section from a list of card texts. Missing details lead to a section with no items,
// because textList returns an empty array for them.
void listSection(Json& out, std::string_view id, std::string heading, const Json& details, std::string_view key,
                 const DisplayInputs& in) {
  Json s = section(id, std::move(heading));
  // get<std::string>() meets no other type here, since textList has already dropped entries that
  // are not strings. Just the part before the colon is converted; the figures after it stay as the
  // card has them.
  for (const auto& v : textList(details, key)) s["items"].push_back(leadName(v.get<std::string>(), in.names));
  out["sections"].push_back(s);
}

// Combines two sources: the basis note is read from the card's details, and the lords come from
// the typed cusp result. The caller checks that both exist before calling.
void kpSections(Json& out, const jyotish::KpCusps& cusps, const Json& details, const DisplayInputs& in) {
  const Language l = in.language;
  Json basis = section("basis");
  basis["notes"].push_back(textOf(details, "basis"));
  out["sections"].push_back(basis);
  Json s = section("cusps", t("study.kp.lords", l));
  s["table"] =
      table({t("study.kp.cusp", l), t("study.kp.sign-lord", l), t("study.kp.star-lord", l), t("study.kp.sub-lord", l)});
  // Cusp numbers are derived from the position in the result, index 0 being cusp 1, so the cusps
  // must stay in house order.
  for (std::size_t i = 0; i < cusps.size(); ++i)
    row(s["table"], {std::to_string(i + 1), displayName(cusps[i].signLord, in.names),
                     displayName(cusps[i].starLord, in.names), displayName(cusps[i].subLord, in.names)});
  s["notes"].push_back(t("study.kp.hint", l));
  out["sections"].push_back(s);
}

// Called once per scheme with its own id and heading, so both assignments are laid out alike.
// Facts follow the iteration order of the assignment. The karaka label is shown as stored, and the
// graha is put in the reader's form.
void jaiminiSection(Json& out, std::string_view id, std::string heading, const engine::KarakaAssignment& karakas,
                    const DisplayInputs& in) {
  Json s = section(id, std::move(heading));
  for (const auto& [karaka, graha] : karakas) fact(s, karaka, displayName(graha, in.names));
  out["sections"].push_back(s);
}

// Puts the current cycle's facts above a table of cycles. Cycle, date and table rows come from the
// typed result, while progress, remaining days, return dates and basis are read from the card's
// details.
void annualSections(Json& out, const jyotish::AnnualReturnDisplay& annual, const Json& details,
                    const DisplayInputs& in) {
  const Language l = in.language;
  Json head = section("summary");
  fact(head, t("study.annual.cycle", l), std::to_string(annual.cycle));
  fact(head, t("study.annual.as-of", l), annual.asOf);
  // Progress and remaining days are left out when the details hold no string or integer for them,
  // so no bare "%" appears. An integer 42 becomes "42%".
  if (const auto p = textOf(details, "progressPercent"); !p.empty()) fact(head, t("study.annual.progress", l), p + "%");
  if (const auto d = textOf(details, "remainingDays"); !d.empty()) fact(head, t("study.annual.remaining", l), d);
  // Unlike the two facts before it, this one and the next are added even if their text is empty.
  fact(head, t("study.annual.varshaphala", l), textOf(details, "varshaphala"));
  fact(head, t("study.annual.tithi-pravesha", l), textOf(details, "tithiPravesha"));
  head["notes"].push_back(textOf(details, "basis"));
  out["sections"].push_back(head);
  Json s = section("cycles", t("study.annual.cycles", l));
  // Eight headings, matched by position with the eight cells written for each cycle below. A
  // change to one list needs the same change in the other.
  s["table"] = table({t("study.annual.cycle", l), t("study.annual.year", l), t("study.annual.solar-return", l),
                      t("study.annual.year-lord", l), t("study.annual.varsha-lagna", l),
                      t("study.annual.tithi-pravesha", l), t("study.annual.tithi", l), t("study.annual.lagna", l)});
  for (const auto& c : annual.cycles)
    row(s["table"], {std::to_string(c.cycle), c.year, c.solarReturn, displayName(c.yearLord, in.names),
                     displayName(c.solarLagna, in.names), c.tithiReturn, std::to_string(c.tithi),
                     displayName(c.tithiLagna, in.names)});
  out["sections"].push_back(s);
}

// A period that is absent gives "Dates unavailable" in place of a range. Callers that hold a plain
// period can pass it too, because it converts to the optional.
std::string rangeText(const std::optional<jyotish::DashaSnapshotPeriod>& p, Language l) {
  if (!p) return t("study.dasha.unavailable-dates", l);
  return t("study.dasha.range", l, {{"start", p->start}, {"end", p->end}});
}

// Shows the lord's name followed by its range. Without a period there is no lord to name either,
// so the unavailable text stands alone and the function returns before reading p.
std::string periodText(const std::optional<jyotish::DashaSnapshotPeriod>& p, const DisplayInputs& in) {
  if (!p) return t("study.dasha.unavailable-dates", in.language);
  return displayName(p->lord, in.names) + ", " + rangeText(p, in.language);
}

// The English status doubles as a key: "Before birth" is turned into "study.dasha.before-birth". A
// status outside the four listed is returned as it came, which avoids asking for a message id that
// has no entry.
std::string statusText(std::string_view status, Language l) {
  for (std::string_view known : {"Active", "Upcoming", "Completed", "Before birth"})
    if (status == known) return t("study.dasha." + idPart(status), l);
  return std::string(status);
}

// Starts with the active periods and what comes next, then the placements if there are some, then
// one sequence table for each of the three levels.
void dashaSections(Json& out, const jyotish::DashaSnapshot& snap, const DisplayInputs& in) {
  const Language l = in.language;
  Json head = section("active");
  // A level without a progress text passes an empty detail, and a level without an active period
  // still gets its fact, worded as unavailable by periodText.
  fact(head, t("study.dasha.maha", l), periodText(snap.maha.active, in), snap.maha.progress.value_or(""));
  fact(head, t("study.dasha.antar", l), periodText(snap.antar.active, in), snap.antar.progress.value_or(""));
  fact(head, t("study.dasha.pratyantar", l), periodText(snap.pratyantar.active, in),
       snap.pratyantar.progress.value_or(""));
  // The heading is compared with one exact English text. Anything other than "Next Antardasha" is
  // labelled as the next Mahadasha, so a further kind of upcoming period would need its own case
  // here.
  for (const auto& u : snap.upcoming)
    fact(head, t(u.heading == "Next Antardasha" ? "study.dasha.next-antar" : "study.dasha.next-maha", l),
         periodText(u.period, in));
  head["notes"].push_back(snap.status);
  head["notes"].push_back(snap.basis);
  out["sections"].push_back(head);
  // With no placements the section is omitted altogether, unlike the sequence tables below, which
  // are added even when they have no rows.
  if (!snap.placements.empty()) {
    Json p = section("placements", t("study.dasha.placements", l));
    for (const auto& x : snap.placements)
      p["items"].push_back(displayName(x.planet, in.names) + ": " + displayName(x.sign, in.names) + ", " +
                           t("study.house", l) + " " + std::to_string(x.house));
    out["sections"].push_back(p);
  }
  // Pairs each level with the word its ids are made from: "maha" yields both the section id
  // "maha-sequence" and the message id "study.dasha.maha-sequence". The pointers refer to the
  // caller's snapshot, which outlives the loop. Mahadasha must stay first, because the first flag
  // stands for that level.
  const std::array<std::pair<const char*, const jyotish::DashaSnapshotLevel*>, 3> levels = {
      std::pair{"maha", &snap.maha}, std::pair{"antar", &snap.antar}, std::pair{"pratyantar", &snap.pratyantar}};
  bool first = true;
  for (const auto& [id, level] : levels) {
    Json s = section(std::string(id) + "-sequence", t(std::string("study.dasha.") + id + "-sequence", l));
    s["table"] = table({t("study.dasha.lord", l), t("study.dasha.dates", l), t("study.dasha.status", l)});
    for (std::size_t i = 0; i < level->sequence.size(); ++i) {
      const auto& e = level->sequence[i];
      // The first Mahadasha begins at birth and shows only what remains of it.
      const bool birth = first && i == 0;
      // The visible status is translated and may carry the birth-balance text, while the row's own
      // status keeps the stored English value. Code that reads the row can thus test it without
      // regard to language.
      row(s["table"],
          {displayName(e.period.lord, in.names), rangeText(e.period, l),
           statusText(e.status, l) + (birth ? t("study.dasha.birth-balance", l) : "")},
          e.status);
    }
    // The scrolling hint goes on the first table alone, so it is not repeated under the other two.
    if (first) s["notes"].push_back(t("study.dasha.hint", l));
    // Cleared after the first level, which keeps the birth-balance text away from the first row of
    // the Antardasha and Pratyantar tables.
    first = false;
    out["sections"].push_back(s);
  }
}

// Lays out the long reference as one section per Mahadasha group, each with its Antardasha rows,
// after an opening section that gives the basis and the date it was made for.
void referenceSections(Json& out, const jyotish::DashaSnapshot& snap, const DisplayInputs& in) {
  const Language l = in.language;
  Json head = section("basis");
  head["notes"].push_back(snap.basis);
  fact(head, t("study.annual.as-of", l), snap.asOf);
  out["sections"].push_back(head);
  for (const auto& g : snap.groups) {
    // The section id uses the stored lord, not the display form, so it does not change with the
    // reader's naming preference or language. The heading uses the display form.
    Json s = section(
        "group-" + g.lord,
        t("study.dasha.group", l, {{"lord", displayName(g.lord, in.names)}, {"years", std::to_string(g.years)}}));
    // Range and status share one note, in the form "start to end; Active". The progress text
    // follows as a second note if the group has one.
    s["notes"].push_back(t("study.dasha.range", l, {{"start", g.start}, {"end", g.end}}) + "; " +
                         statusText(g.status, l));
    if (g.progress) s["notes"].push_back(*g.progress);
    s["table"] = table({t("study.dasha.antar", l), t("study.dasha.dates", l), t("study.dasha.status", l)});
    // Here the data marks the birth balance itself through fromBirth, so it may fall on any row;
    // dashaSections decides it by position instead.
    for (const auto& r : g.rows)
      row(s["table"],
          {displayName(r.period.lord, in.names), rangeText(r.period, l),
           statusText(r.state, l) + (r.fromBirth ? t("study.dasha.birth-balance", l) : "")},
          r.state);
    out["sections"].push_back(s);
  }
}

// Gives the start and end of the arc and the next arc, then one section per phase. The values
// arrive as ready texts from the display data, so no dates are worked out here.
void sadeSatiSections(Json& out, const jyotish::SadeSatiDisplay& d, const DisplayInputs& in) {
  const Language l = in.language;
  Json head = section("arc");
  fact(head, t("study.sade-sati.arc-start", l), d.arcStart);
  fact(head, t("study.sade-sati.arc-end", l), d.arcEnd);
  fact(head, t("study.sade-sati.next-arc", l), d.nextArc);
  out["sections"].push_back(head);
  for (const auto& p : d.phases) {
    // The phase number comes from the data, not from the loop position, and serves both the id and
    // the heading: phase 2 gives "phase-2" and "Phase 2".
    Json s =
        section("phase-" + std::to_string(p.phase), t("study.sade-sati.phase", l, {{"n", std::to_string(p.phase)}}));
    s["notes"].push_back(p.range);
    if (p.retrogradeReturn) s["notes"].push_back(t("study.sade-sati.retrograde", l));
    // Intervals are listed from two upwards. A phase with a single interval has just its range
    // note, to which a one-item list would add little.
    if (p.intervals.size() > 1)
      for (const auto& i : p.intervals) s["items"].push_back(i);
    out["sections"].push_back(s);
  }
}

// The local clock time of a window's ISO time (the reader has checked its form); the card keeps
// the full text.
std::string clockOf(const std::string& iso) {
  // In the form YYYY-MM-DDTHH:MM the date fills positions 0 to 9, the T is at 10 and the clock
  // time takes 11 to 15, hence the minimum of 16 characters. The length is tested first, so that
  // iso[10] exists. Text of another form is shown whole.
  if (iso.size() < 16 || iso[10] != 'T') return iso;
  return iso.substr(11, 5);
}

// Writes one item per time window. With an end, it reads like "label: 07:30 to 09:00", reusing the
// dasha range message; without one, the start time stands alone and w.end is not dereferenced.
void windowsSection(Json& out, std::string_view id, std::string heading,
                    const std::vector<jyotish::DailyMoonWindow>& windows, Language l) {
  Json s = section(id, std::move(heading));
  for (const auto& w : windows)
    s["items"].push_back(w.label + ": " +
                         (w.end ? t("study.dasha.range", l, {{"start", clockOf(w.start)}, {"end", clockOf(*w.end)}})
                                : clockOf(w.start)));
  out["sections"].push_back(s);
}

// Builds the day's facts first, then markers, caution periods and muhurta windows. These last
// three sections are added even when empty, so the page keeps the same order of headings from day
// to day.
void dailyMoonSections(Json& out, const jyotish::DailyMoonDisplay& d, const DisplayInputs& in) {
  const Language l = in.language;
  Json head = section("for");
  head["notes"].push_back(t("study.daily-moon.for", l, {{"label", d.calendarLabel}}));
  // The third argument is the fact's detail, here a qualifier for the tithi; the same pattern is
  // used for vara, karana and Chandra Balam.
  fact(head, t("study.daily-moon.tithi", l), d.tithi, d.tithiPaksha);
  fact(head, t("study.daily-moon.vara", l), d.vara, d.varaEnglishName);
  fact(head, t("study.daily-moon.nakshatra", l), d.nakshatra + ", Pada " + std::to_string(d.nakshatraPada));
  fact(head, t("study.daily-moon.yoga", l), d.yoga);
  fact(head, t("study.daily-moon.karana", l), d.karana, d.karanaType);
  fact(head, t("study.daily-moon.masa", l), d.chandraMasa);
  fact(head, t("study.daily-moon.rashi", l), displayName(d.dayMoonRashi, in.names));
  // The number and its ordinal ending are separate arguments because the message places them side
  // by side: 3 with "rd" gives "3rd from natal Moon". Both come from the same house count, so they
  // must be changed together.
  fact(head, t("study.daily-moon.balam", l),
       t("study.daily-moon.balam-value", l,
         {{"n", std::to_string(d.houseFromNatalMoon)}, {"ordinal", jyotish::ordinalSuffix(d.houseFromNatalMoon)}}),
       d.chandraBalam);
  fact(head, t("study.daily-moon.tarabala", l), d.nakshatra + ", " + d.tarabalaEnglishName);
  fact(head, t("study.daily-moon.anandadi", l), d.anandadiYoga);
  out["sections"].push_back(head);
  Json markers = section("markers", t("study.daily-moon.markers", l));
  for (const auto& m : d.markers) markers["items"].push_back(m);
  out["sections"].push_back(markers);
  windowsSection(out, "caution", t("study.daily-moon.caution", l), d.cautionWindows, l);
  windowsSection(out, "muhurta", t("study.daily-moon.muhurta", l), d.muhurtaWindows, l);
}

// Writes one sentence per planet through a message with five arguments, which lets each language
// choose its own word order. The natal houses depend on lagnaSign, the sign index of the birth
// chart's lagna.
void transitSections(Json& out, const engine::PlanetaryPositions& positions, int lagnaSign, const Json& details,
                     const DisplayInputs& in) {
  const Language l = in.language;
  Json s = section("positions");
  s["notes"].push_back(t("study.transits.as-of", l, {{"date", textOf(details, "asOf")}}));
  // This conversion can fail when a position has a sign without a name. The exception is not
  // handled here; personalStudyDisplay catches it and shows the view as unavailable.
  for (const auto& r : jyotish::transitDisplayData(positions, lagnaSign))
    s["items"].push_back(t("study.transits.row", l,
                           {{"graha", displayName(r.planet, in.names)},
                            {"sign", displayName(r.rashi, in.names)},
                            {"house", std::to_string(r.house)},
                            {"degree", r.degreeLabel},
                            {"motion", t(r.isRetrograde ? "study.retrograde" : "study.direct", l)}}));
  // Pushed last so that the basis follows the "As of" date among the notes.
  s["notes"].push_back(textOf(details, "basis"));
  out["sections"].push_back(s);
}

// Finds the details of a view's card, or returns null when the view has no context, the context is
// empty or it lacks a "details" entry. The pointer leads into the study itself, so it must not be
// used after the study is changed or destroyed.
const Json* detailsOf(const PersonalStudy& study, std::string_view view) {
  const auto it = study.contexts.contexts.find(view);
  if (it == study.contexts.contexts.end() || !it->second) return nullptr;
  const auto d = it->second->find("details");
  // Takes the address of the stored value, not of the iterator, so the details are read in place
  // without a copy.
  return d == it->second->end() ? nullptr : &*d;
}

}  // namespace

// Just the exact text "true" opens the comparison. No stored value, "True", "1" or text longer
// than 16 characters all mean closed, so an unreadable setting falls back to the closed state.
bool readChalitComparison(const std::optional<std::string>& stored) {
  if (!stored || stored->size() > 16) return false;
  return *stored == "true";
}

// The span points at a constant with static lifetime, so callers may keep it without copying the
// messages.
std::span<const runtime::Message> jyotishStudyMessages() { return kStudyTexts; }

// Compares with the jyotish list of personal views, with case taken into account. An id added to
// that list is accepted here at once, but it also needs a title message and a branch in
// personalStudyDisplay, or it ends as unavailable.
bool isPersonalStudyView(std::string_view view) {
  for (const auto& v : jyotish::personalStudyViews)
    if (v.id == view) return true;
  return false;
}
// The same test for views of a pair. A new id in that list needs a matching branch in
// partnerStudyDisplay.
bool isPartnerStudyView(std::string_view view) {
  for (const auto& v : jyotish::partnerStudyViews)
    if (v.id == view) return true;
  return false;
}

// Handles two ids before the general rule. The label for "details" lives under a different id
// prefix, and "mangal" names both a personal and a partner view, so the partner flag selects its
// separate message.
std::string studyViewLabel(std::string_view view, bool partner, Language language) {
  if (view == "details") return msg("jyotish.study.details", language);
  if (partner && view == "mangal") return t("study.view.pair-mangal", language);
  return t("study.view." + idPart(view), language);
}

PersonalStudy calculatePersonalStudy(const jyotish::JyotishProfile& profile, const jyotish::BirthFoundation& foundation,
                                     std::string_view view, engine::Instant now, StudyCache& cache,
                                     const jyotish::StudySignal& signal) {
  // Tries the cache, calculates on a miss, then builds the contexts in either case.
  // foundation.chart must be set, as it is dereferenced for the contexts.
  PersonalStudy out;
  out.view = std::string(view);
  // Declared outside the block so that the result survives the guard. The lock is released as soon
  // as the read ends.
  std::optional<jyotish::OverviewStudies> hit;
  {
    std::lock_guard guard(cache.lock);
    hit = cache.cache->read(view, now);
  }
  if (hit) {
    out.studies = std::move(*hit);
    out.cached = true;
  } else {
    // Runs without holding the cache lock, so a long calculation does not keep other views
    // waiting. Two callers may therefore miss at the same moment and calculate the same view
    // twice. The signal lets the work be cancelled on the way.
    out.studies = jyotish::calculateOverviewStudiesAsync(profile, foundation.chart, foundation.panchang.nakshatra.index,
                                                         now, signal, view);
    // Stored before the cancellation check below, so that a calculation which did finish can serve
    // a later request even if this one has been given up.
    std::lock_guard guard(cache.lock);
    cache.cache->write(view, out.studies);
  }
  // On a cache hit no calculation has looked at the signal, so this is where a cancelled request
  // is noticed before the contexts are built.
  runtime::checkCancellation(signal.stop);
  // Contexts are derived again after a cache hit too, because the cache holds the studies alone.
  out.contexts = jyotish::overviewChatContexts(out.studies, *foundation.chart, profile, view);
  return out;
}

PairStudy calculatePairStudy(const jyotish::JyotishProfile& personal,
                             const jyotish::BirthFoundation& personalFoundation,
                             const jyotish::BirthFoundation& partnerFoundation, jyotish::PairingOrder order,
                             engine::Instant now) {
  // A pair that cannot be compared leaves comparison empty and data in its default state;
  // partnerStudyDisplay turns that into an error display.
  PairStudy out;
  out.comparison = jyotish::compareJyotishStudies(personalFoundation, partnerFoundation, order);
  // The pointer refers to the comparison already stored in out, so the assignment before it has to
  // come first.
  if (out.comparison) out.data = jyotish::partnerStudyData(&*out.comparison, order, personal, now);
  return out;
}

// Placeholder for a view still being worked out. It has no sections, and the title is supplied by
// the caller because no result exists yet to derive one from.
Json loadingStudyDisplay(std::string_view view, std::string_view title) {
  return display(view, "loading", std::string(title));
}

// Starts from a fresh display, so sections already built for the view are not carried into the
// error.
Json failedStudyDisplay(std::string_view view, std::string_view title, std::string_view error) {
  Json out = display(view, "error", std::string(title));
  out["error"] = std::string(error);
  return out;
}

// The missing report is shown as a normal "ready" view with one note, not as an error.
Json reportStudyDisplay(const DisplayInputs& in) {
  Json out = display("report", "ready", personalTitle("report", in.language));
  Json s = section("absent");
  s["notes"].push_back(t("study.report-absent", in.language));
  out["sections"].push_back(s);
  return out;
}

Json personalStudyDisplay(const PersonalStudy& study, const jyotish::JyotishProfile& profile,
                          const jyotish::BirthFoundation& foundation, bool chalitOpen, const DisplayInputs& in) {
  // A view into study.view, so it stays valid for the length of this call as long as the study is
  // not changed.
  const std::string_view view = study.view;
  const Language l = in.language;
  const std::string title = personalTitle(view, l);
  // The first failing task of the view speaks for it.
  for (const auto task : jyotish::overviewStudyKeys(view))
    if (const auto error = study.studies.error(task)) {
      // Mangal replaces the task's own message with a fixed text in the reader's language; other
      // views pass the task's message on as it is.
      if (view == "mangal") return failedStudyDisplay(view, title, t("study.mangal.unavailable", l));
      return failedStudyDisplay(view, title, *error);
    }
  // May be null. The branches that read the details test the pointer in their condition, so a view
  // with results but no card falls through to the unavailable text.
  const Json* details = detailsOf(study, view);
  const auto& s = study.studies;
  Json out = display(view, "ready", title);
  // Covers the builders as well as the helpers they call. Sections pushed before an exception are
  // lost with out, since the catch returns a new display.
  try {
    // Each branch asks for both the view id and the data it dereferences. If the data is absent,
    // the remaining ids do not match either, and control reaches the final else.
    if (view == "mangal" && s.mangal.data) {
      mangalSections(out, *s.mangal.data, in);
    } else if (view == "chalit" && s.chalit.data) {
      chalitSections(out, *s.chalit.data, chalitOpen, in);
    } else if (view == "ashtakavarga" && details) {
      Json basis = section("basis");
      basis["notes"].push_back(textOf(*details, "basis"));
      out["sections"].push_back(basis);
      listSection(out, "bindus", t("study.ashtakavarga.bindus", l), *details, "bindus", in);
      listSection(out, "planet-bindus", t("study.ashtakavarga.planet-bindus", l), *details, "planetBindus", in);
    } else if (view == "jaimini" && s.jaiminiSeven.data && s.jaiminiEight.data) {
      // Both schemes are required by the condition, so the two assignments appear together or the
      // view is unavailable.
      jaiminiSection(out, "seven", t("study.jaimini.seven", l), *s.jaiminiSeven.data, in);
      jaiminiSection(out, "eight", t("study.jaimini.eight", l), *s.jaiminiEight.data, in);
    } else if (view == "kp" && s.kpCusps.data && details) {
      kpSections(out, *s.kpCusps.data, *details, in);
    } else if (view == "annual" && study.contexts.annual && details) {
      annualSections(out, *study.contexts.annual, *details, in);
    } else if (view == "dasha" && study.contexts.dashaSnapshot) {
      dashaSections(out, *study.contexts.dashaSnapshot, in);
    } else if (view == "dashaReference" && study.contexts.referenceSnapshot) {
      referenceSections(out, *study.contexts.referenceSnapshot, in);
    } else if (view == "sadeSati" && s.sadeSati.data) {
      // Replaces the fixed title with one that depends on the result. Error displays keep the
      // fixed title, since title itself is not changed.
      out["title"] = jyotish::sadeSatiTitle(&*s.sadeSati.data);
      sadeSatiSections(out, jyotish::sadeSatiDisplayData(*s.sadeSati.data, profile.timezone), in);
    } else if (view == "transits" && s.transits.data && details) {
      transitSections(out, *s.transits.data, foundation.chart->lagna.rashi.index, *details, in);
    } else if (view == "dailyMoon" && study.contexts.dailyMoon) {
      out["title"] = t("study.daily-moon.title", l, {{"city", jyotish::jyotishProfileCity(profile.location)}});
      dailyMoonSections(out, study.contexts.dailyMoon->display, in);
    } else {
      return failedStudyDisplay(view, title, t("study.unavailable", l));
    }
  } catch (const std::exception&) {
    // An internally inconsistent study (a transit sign without a name) ends as unavailable.
    return failedStudyDisplay(view, title, t("study.unavailable", l));
  }
  return out;
}

namespace {

// Shows the index for both directions of the pair. The vara side is required once index is set,
// while the vadhu side may be missing and is then marked by a dash.
void comparisonSections(Json& out, const jyotish::PartnerComparison* index, bool pending, const DisplayInputs& in) {
  const Language l = in.language;
  // Without an index the page is a single note: still calculating if pending is set, otherwise
  // unavailable. Returning here keeps the rest of the function from dereferencing null.
  if (!index) {
    Json s = section("pending");
    s["notes"].push_back(t(pending ? "study.comparison.pending" : "study.unavailable", l));
    out["sections"].push_back(s);
    return;
  }
  // Turns the optional into a pointer, so that null can be tested the same way in the headline,
  // the axes and the factor rows.
  const auto* vadhu = index->vadhu ? &*index->vadhu : nullptr;
  Json head = section("headline");
  head["notes"].push_back(
      engine::comparisonHeadline(index->vara.score, vadhu ? std::optional<int>(vadhu->score) : std::nullopt));
  out["sections"].push_back(head);
  const std::string vara(engine::kVaraViewLabel), back(engine::kVadhuViewLabel);
  Json simple = section("simple", t("study.comparison.simple", l));
  simple["table"] = table({t("study.comparison.method", l), vara, back});
  // Formats one line's two scores. A missing second score becomes a long dash rather than 0, which
  // could be taken for a real result: 72 and no value give "72" and the dash.
  const auto axis = [&](int v, std::optional<int> w) {
    return std::pair{std::to_string(v), w ? std::to_string(*w) : std::string("\u2014")};
  };
  // The three methods are listed in display order with both scores. The optional second value
  // carries the absence of the vadhu side as far as axis.
  for (const auto& [label, a, b] : {std::tuple{"Ashtakoot", index->vara.axes.ashtakoot,
                                               vadhu ? std::optional(vadhu->axes.ashtakoot) : std::nullopt},
                                    std::tuple{"Pathu Porutham", index->vara.axes.pathuPorutham,
                                               vadhu ? std::optional(vadhu->axes.pathuPorutham) : std::nullopt},
                                    std::tuple{"Mangal Dosha", index->vara.axes.mangal,
                                               vadhu ? std::optional(vadhu->axes.mangal) : std::nullopt}}) {
    const auto [x, y] = axis(a, b);
    row(simple["table"], {label, x, y});
  }
  out["sections"].push_back(simple);
  Json factors = section("factors", t("study.comparison.detailed", l));
  // Begins closed and is not stored, so the factors are folded away each time the display is
  // built.
  factors["toggle"] = toggle(t("study.comparison.show", l), t("study.comparison.hide", l), false, false);
  factors["notes"].push_back(t("study.comparison.detailed-table", l));
  factors["table"] = table({t("study.comparison.factor", l), vara, back});
  // The factor function needs two indexes, so a default one fills in for a missing vadhu side. Its
  // numbers do not reach the page, because the row below writes a dash when vadhu is null.
  const engine::ComparisonIndex empty;
  for (const auto& f : engine::relationshipComparisonFactors(index->vara, vadhu ? *vadhu : empty))
    row(factors["table"], {f.label, std::to_string(f.vara), vadhu ? std::to_string(f.vadhu) : "\u2014"});
  out["sections"].push_back(factors);
  Json weights = section("weights", t("study.comparison.weights", l));
  weights["notes"].push_back(t("study.comparison.weights-note", l));
  for (const auto& w : engine::relationshipComparisonWeightLabels)
    fact(weights, std::string(w.label), std::string(w.weight), std::string(w.rationale));
  out["sections"].push_back(weights);
  Json note = section("note");
  note["notes"].push_back(t("study.comparison.note", l));
  out["sections"].push_back(note);
}

// Joins the three house numbers into one line, for example "Lagna house 7, Moon house 2, Venus
// house 12". It reports positions alone and says nothing about which of them are flagged.
std::string mangalChecks(const engine::MangalDosha& r, Language l) {
  return t("study.pair-mangal.houses", l,
           {{"lagna", std::to_string(r.fromLagna.house)},
            {"moon", std::to_string(r.fromMoon.house)},
            {"venus", std::to_string(r.fromVenus.house)}});
}

void pairMangalSections(Json& out, const engine::PairMangal& pair, jyotish::PairingOrder order,
                        const DisplayInputs& in) {
  // Shows the pair's result and its cancellations first, then the separate record of each person.
  // The pair's list and the personal lists of cancellations are different data and are kept in
  // different sections.
  const Language l = in.language;
  Json head = section("pair", t("study.pair-mangal.details", l));
  fact(head, t("study.view.pair-mangal", l),
       t(pair.afflicted ? "study.pair-mangal.present" : "study.pair-mangal.absent", l),
       jyotish::describeMangalPair(pair));
  out["sections"].push_back(head);
  Json canc = section("pair-cancellation", t("study.pair-mangal.cancellation", l));
  for (const auto& c : pair.cancellations) canc["items"].push_back(jyotish::formatMangalCancellation(c));
  if (pair.cancellations.empty()) canc["notes"].push_back(t("study.none-recorded", l));
  out["sections"].push_back(canc);
  // Pairing order changes the wording alone. The boy record stays under vara and the girl record
  // under vadhu; with SelfVara the labels read "You as Vara" and "Partner as Vadhu", otherwise
  // "Partner as Vara" and "You as Vadhu".
  const bool self = order == jyotish::PairingOrder::SelfVara;
  // A section with a heading and no content, which introduces the two records that follow as
  // sections of their own.
  out["sections"].push_back(section("individual", t("study.pair-mangal.individual", l)));
  for (const auto& [id, label, record] :
       {std::tuple{"vara", self ? "study.pair-mangal.you-vara" : "study.pair-mangal.partner-vara", &pair.boy},
        std::tuple{"vadhu", self ? "study.pair-mangal.partner-vadhu" : "study.pair-mangal.you-vadhu", &pair.girl}}) {
    Json s = section(id, t(label, l));
    // Counts flagged reference points without looking at cancellations, so it can be above zero
    // beside a list of cancellations. Moon and Venus flagged give "2 of 3".
    const int n = (record->fromLagna.afflicted ? 1 : 0) + (record->fromMoon.afflicted ? 1 : 0) +
                  (record->fromVenus.afflicted ? 1 : 0);
    fact(s, t("study.pair-mangal.raw", l), t("study.mangal.count", l, {{"n", std::to_string(n)}}));
    fact(s, t("study.mangal.severity", l), jyotish::severityLabel(record->severity));
    // A fact holds a single value, so several cancellations are joined with "; ". The separator is
    // left out before the first one: two texts A and B give "A; B". If the string stays empty, the
    // fact says "None recorded".
    std::string cancellations;
    for (const auto& c : record->cancellations)
      cancellations += (cancellations.empty() ? "" : "; ") + jyotish::formatMangalCancellation(c);
    fact(s, t("study.mangal.cancellations", l), cancellations.empty() ? t("study.none-recorded", l) : cancellations);
    fact(s, t("study.pair-mangal.checks", l), mangalChecks(*record, l));
    out["sections"].push_back(s);
  }
}

}  // namespace

Json partnerStudyDisplay(std::string_view view, const PairStudy& pair, jyotish::PairingOrder order,
                         const jyotish::PartnerComparison* index, bool indexPending, const DisplayInputs& in) {
  // The index and its pending flag matter for the "comparison" view alone; the other views are
  // drawn from the pair study.
  const Language l = in.language;
  const std::string title = studyViewLabel(view, true, l);
  // Tested before the view is chosen, so without a comparison even the "comparison" view is
  // unavailable, whatever the index holds.
  if (!pair.comparison) return failedStudyDisplay(view, title, t("study.unavailable", l));
  const auto& c = *pair.comparison;
  Json out = display(view, "ready", title);
  if (view == "comparison") {
    comparisonSections(out, index, indexPending, in);
  } else if (view == "mangal") {
    pairMangalSections(out, c.mangal, order, in);
  } else if (view == "ashtakoot") {
    Json s = section("factors");
    s["notes"].push_back(t("study.ashtakoot.note", l));
    // One fact per koot, with the score in the label and the scope text as the value, for example
    // "name, 1.5 / 3". Fractional scores are the reason for num here.
    for (const auto& k : c.ashtakoot.koots)
      fact(s, t("study.ashtakoot.factor", l, {{"name", k.name}, {"score", num(k.score)}, {"max", num(k.maxScore)}}),
           jyotish::ashtakootFactorScope(k.name));
    // The total is taken from the result, not added up from the facts above, and 36 is written as
    // fixed text.
    fact(s, t("study.total", l), num(c.ashtakoot.totalScore) + " / 36");
    out["sections"].push_back(s);
  } else if (view == "pathu") {
    Json s = section("factors");
    s["notes"].push_back(t("study.pathu.note", l));
    for (const auto& p : c.pathuPorutham.poruthams)
      fact(s, p.name, t(p.passes ? "study.pathu.pass" : "study.pathu.not-met", l),
           jyotish::pathuPoruthamFactorScope(p.name));
    // Passes are whole numbers, so std::to_string is enough here, unlike the koot scores.
    fact(s, t("study.total", l), std::to_string(c.pathuPorutham.totalPasses) + " / 10");
    out["sections"].push_back(s);
  } else if (view == "facts") {
    // Facts are optional even when the comparison exists, so this view has a check of its own
    // before dereferencing them.
    if (!pair.data.facts) return failedStudyDisplay(view, title, t("study.unavailable", l));
    const auto& f = *pair.data.facts;
    Json s = section("facts");
    fact(s, t("study.facts.your-moon", l), displayName(f.personalMoon, in.names));
    fact(s, t("study.facts.partner-moon", l), displayName(f.partnerMoon, in.names));
    fact(s, t("study.facts.distance", l), f.moonSignDistance);
    // Signs and lagnas go through displayName one by one, but the birth nakshatras arrive as one
    // finished text and are shown unchanged.
    fact(s, t("study.facts.nakshatras", l), f.birthNakshatras);
    fact(s, t("study.facts.lagnas", l),
         displayName(f.personalLagna, in.names) + "; " + displayName(f.partnerLagna, in.names));
    out["sections"].push_back(s);
  } else if (view == "signals") {
    // The tones are fixed and in display order, so each gets a section even without matching
    // signals, then reading "0 factors". A signal with another tone is not shown.
    for (const char* tone : {"supportive", "nuanced", "cautionary"}) {
      Json s = section(tone, t(std::string("study.signals.") + tone, l));
      for (const auto& sig : pair.data.signals)
        if (sig.tone == tone && s["items"].size() < kMaxItems) s["items"].push_back(sig.method + ": " + sig.label);
      // Taken from the items just added, so it has to follow the loop; the number agrees with the
      // list, which stops at kMaxItems.
      s["notes"].push_back(t("study.signals.count", l, {{"n", std::to_string(s["items"].size())}}));
      s["toggle"] = toggle(t("study.signals.show", l), t("study.signals.hide", l), false, false);
      out["sections"].push_back(s);
    }
  } else {
    // Reached by an id with no branch here, which drops the empty "ready" display instead of
    // returning a page without sections.
    return failedStudyDisplay(view, title, t("study.unavailable", l));
  }
  return out;
}

}  // namespace kirav::app
