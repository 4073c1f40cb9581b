// The eighteen study cards: result schemas, presentations, research plans and tools; the
// card context assembly shared by the workspace, the assistant's tools and the reports.

#include "kirav/jyotish/catalog.hpp"

#include <algorithm>
#include <stdexcept>

#include "kirav/engine/time-zones.hpp"
#include "kirav/jyotish/research-plan.hpp"
#include "kirav/runtime/card-context.hpp"
#include "kirav/runtime/js-string.hpp"
#include "kirav/runtime/number-text.hpp"

namespace kirav::jyotish {

namespace {

namespace s = runtime::schema;
using Members = std::vector<s::Member>;

constexpr std::size_t kText = runtime::duzezIRICardContextLimits.stringCharacters;
constexpr std::size_t kItems = runtime::duzezIRICardContextLimits.detailItems;
// Equals 2^53 - 1, the largest integer up to which a double holds each whole number exactly, so
// counters survive a trip through JavaScript numbers.
constexpr int64_t kMaxSafe = 9'007'199'254'740'991;

s::Schema text() { return s::text({.max = kText}); }
// With the defaults a list may be empty, so a required list must be present but needs no entries.
s::Schema texts(std::size_t min = 0, std::size_t max = kItems) { return s::list(text(), {.min = min, .max = max}); }
s::Member req(std::string key) { return s::required(std::move(key), text()); }
s::Member opt(std::string key) { return s::optional(std::move(key), text()); }
s::Member reqList(std::string key) { return s::required(std::move(key), texts()); }
s::Member optList(std::string key) { return s::optional(std::move(key), texts()); }
// The list falls back to an empty array when the key is left out, so results without it still pass
// the check.
s::Member defList(std::string key) { return s::withDefault(std::move(key), texts(), Json::array()); }

// --- small scanners for the research plans -------------------------------------------------

// Digits at `at` (at most 6), advancing; nothing without one.
std::optional<int> readNumber(std::string_view t, std::size_t& at) {
  // The six-digit limit keeps the value at or below 999999, so the int cannot overflow. A seventh
  // digit stays unread: "1234567" gives 123456 with `at` on the 7, and callers that demand the end
  // of the text then reject it.
  const std::size_t start = at;
  int v = 0;
  while (at < t.size() && t[at] >= '0' && t[at] <= '9' && at - start < 6) v = v * 10 + (t[at++] - '0');
  // Nothing was consumed here, so `at` is still where the caller left it.
  if (at == start) return std::nullopt;
  return v;
}
// Steps past `word` only on a full match; otherwise `at` stays put and the caller can try another
// form. `at` must not exceed the text's size, because substr throws beyond it; being equal to the
// size is fine.
bool eat(std::string_view t, std::size_t& at, std::string_view word) {
  if (t.substr(at, word.size()) != word) return false;
  at += word.size();
  return true;
}
// Anything but an array gives an empty list, and entries that are not strings are skipped, so the
// research functions need no type checks of their own.
std::vector<std::string> stringsOf(const Json& list) {
  std::vector<std::string> out;
  if (list.is_array())
    for (const auto& v : list)
      if (v.is_string()) out.push_back(v.get<std::string>());
  return out;
}
// A missing key and a value of another type both read as an empty string, which callers treat as
// "not given".
std::string textOf(const Json& result, std::string_view key) {
  const auto it = result.find(std::string(key));
  return it != result.end() && it->is_string() ? it->get<std::string>() : std::string();
}
// Keeps the order of first appearance, which matters because the first query of a list can become
// the overview query.
void addOnce(std::vector<std::string>& out, std::string q) {
  if (std::find(out.begin(), out.end(), q) == out.end()) out.push_back(std::move(q));
}

// "${planet}: ${sign}, [natal ]house ${n}" with the builder's ", direct" or ", retrograde"
// after it (or nothing), read into a position; nothing when the text has another form.
std::optional<ResearchPosition> parsePlacement(std::string_view t) {
  // Traced on "Mars: Aries, natal house 7, retrograde": the colon is at 4 and the comma at 11, so
  // the planet is "Mars", the sign is the 5 characters from 6, and scanning goes on at 13. A colon
  // at 0 would mean an empty planet name and is refused.
  const std::size_t colon = t.find(": ");
  if (colon == std::string_view::npos || colon == 0) return std::nullopt;
  const std::size_t comma = t.find(", ", colon + 2);
  if (comma == std::string_view::npos) return std::nullopt;
  ResearchPosition p{std::string(t.substr(0, colon)), std::string(t.substr(colon + 2, comma - colon - 2)), 1, false};
  std::size_t at = comma + 2;
  // The result is ignored on purpose: "natal " is optional, and without it the scan simply
  // continues at "house ".
  eat(t, at, "natal ");
  if (!eat(t, at, "house ")) return std::nullopt;
  const auto house = readNumber(t, at);
  // Houses outside 1 to 12 are refused, since the aspect arithmetic in divisionalResearch wraps
  // around twelve houses.
  if (!house || *house < 1 || *house > 12) return std::nullopt;
  p.house = *house;
  // With no motion given, the position keeps the `false` for retrograde it was built with.
  if (at == t.size()) return p;
  if (eat(t, at, ", retrograde"))
    p.retrograde = true;
  else if (!eat(t, at, ", direct"))
    return std::nullopt;
  // The whole text must be used up; anything after the motion word makes it another form.
  return at == t.size() ? std::optional(p) : std::nullopt;
}

// Exaltation, debilitation and own signs (rashi indexes) of the seven grahas.
struct Dignity {
  std::string_view planet;
  // Signs count from 0 for Aries, and in each row the two values lie six signs apart, as with 9
  // and 3 for Mars.
  int exalted, debilitated;
  std::vector<int> own;
};
const std::array<Dignity, 7>& dignities() {
  // Built once on the first call and shared by reference afterwards. Mercury has sign 5 both as
  // exaltation and as own sign, so the order in which a reader tests the columns decides what it
  // reports.
  static const std::array<Dignity, 7> table = {{{"Sun", 0, 6, {4}},
                                                {"Moon", 1, 7, {3}},
                                                {"Mars", 9, 3, {0, 7}},
                                                {"Mercury", 5, 11, {2, 5}},
                                                {"Jupiter", 3, 9, {8, 11}},
                                                {"Venus", 11, 5, {1, 6}},
                                                {"Saturn", 6, 0, {9, 10}}}};
  return table;
}
// The houses each graha aspects beyond its own.
std::vector<int> aspectDistances(std::string_view planet) {
  // Distances count the planet's own house as 1, so 7 is the house opposite. A name outside these
  // seven falls through to an empty list and casts no aspects.
  if (planet == "Mars") return {4, 7, 8};
  if (planet == "Jupiter") return {5, 7, 9};
  if (planet == "Saturn") return {3, 7, 10};
  if (planet == "Sun" || planet == "Moon" || planet == "Mercury" || planet == "Venus") return {7};
  return {};
}

// Bounds the dignity, house-lord and aspect queries that divisionalResearch appends. The plan's
// own queries are pushed first without this test, but they do count towards the limit.
constexpr std::size_t kQueryCap = 64;

// Parses the placements, lets chartResearchPlan supply the base queries, then appends dignities,
// house lords and aspects in that order. Because the cap refuses whatever comes late, aspects are
// the first to be lost and the plan's queries are kept.
CardResearch divisionalResearch(const Json& r) {
  const std::string chart = textOf(r, "chart");
  // Placements that parsePlacement cannot read are left out silently; the rest of the chart is
  // still researched.
  std::vector<ResearchPosition> positions;
  for (const auto& t : stringsOf(r.value("placements", Json::array())))
    if (auto p = parsePlacement(t)) positions.push_back(std::move(*p));
  const ChartResearchPlan plan = chartResearchPlan(positions, chart);
  CardResearch out;
  // "planetary house" is a placeholder for an empty plan. filterResearchQueries removes it, so
  // such a card ends up without a main query instead of searching for a generic phrase.
  out.query = plan.queries.empty() ? std::string("planetary house") : plan.queries.front().query;
  std::vector<std::string> overview, queries;
  for (const auto& q : plan.queries) {
    if (q.facet == "house") overview.push_back(q.query);
    queries.push_back(q.query);
  }
  // Only queries added through `add` get the chart name in front; those from the plan are taken as
  // they come.
  const std::string prefix = chartLabelPrefixes(chart) ? chart + " " : "";
  auto add = [&](const std::string& q) {
    if (queries.size() < kQueryCap) queries.push_back(prefix + q);
  };
  for (const auto& p : plan.positions) {
    // The result is dereferenced untested, so plan.positions must hold only signs that signIndexOf
    // recognises.
    const int sign = *signIndexOf(p.sign);
    for (const auto& d : dignities()) {
      if (d.planet != p.planet) continue;
      // Exaltation is tested before own sign, so Mercury in sign 5, which is both, yields "Mercury
      // exalted" alone.
      if (sign == d.exalted)
        add(p.planet + " exalted");
      else if (sign == d.debilitated)
        add(p.planet + " debilitated");
      else if (std::find(d.own.begin(), d.own.end(), sign) != d.own.end())
        add(p.planet + " own sign");
    }
  }
  // An unrecognised or empty Lagna skips the house lords altogether, because no house can be tied
  // to a sign without it.
  if (const auto lagna = signIndexOf(textOf(r, "lagna"))) {
    // Indexed by sign from Aries; each value is a position in grahaOrder, so the two must change
    // together.
    static constexpr std::array<int, 12> kLords = {2, 5, 3, 1, 0, 3, 5, 2, 4, 6, 6, 4};
    for (int h = 1; h <= 12; ++h) {
      // The sign of house h is the Lagna sign moved on by h - 1. With Lagna 3 and h = 10, (3 + 9)
      // % 12 = 0, so house 10 falls in sign 0 and its lord is grahaOrder[2].
      const std::string_view lord = grahaOrder[kLords[(*lagna + h - 1) % 12]];
      // A lord without a parsed position produces no query for that house.
      for (const auto& p : plan.positions)
        if (p.planet == lord) add(houseWord(h) + " lord " + p.planet + " " + houseWord(p.house) + " house");
    }
  }
  // The inclusive distance from p to o is compared with the planet's aspects. Mars in house 10 and
  // a planet in house 1 give (1 - 10 + 12) % 12 + 1 = 4, one of Mars's distances; the + 12 keeps
  // the remainder from going negative. Direction counts, so two planets in opposite houses yield a
  // query each way.
  for (const auto& p : plan.positions)
    for (int d : aspectDistances(p.planet))
      for (const auto& o : plan.positions)
        if (o.planet != p.planet && (o.house - p.house + 12) % 12 + 1 == d) add(p.planet + " " + o.planet + " aspect");
  out.queries = std::move(queries);
  out.overviewQueries = std::move(overview);
  // The conjunctions and the search scope travel in `context`, which jyotishKnowledgeCard copies
  // into the card's details next to the result's own fields.
  Json conjunctions = Json::array();
  for (const auto& c : plan.conjunctions)
    conjunctions.push_back(c.planet.planet + " + " + c.withPlanet.planet + ": " + c.planet.planet + " in " +
                           c.planet.sign + ", house " + std::to_string(c.planet.house) + "; " + c.withPlanet.planet +
                           " in " + c.withPlanet.sign + ", house " + std::to_string(c.withPlanet.house));
  out.context["searchScope"] =
      chart +
      ". Houses are counted from this chart's Lagna. Apply only source rules whose chart and conditions match; D1 "
      "effects do not automatically transfer to another varga. Same-Rashi placement alone does not establish "
      "degree-dependent conditions or a named Yoga.";
  out.context["conjunctions"] = std::move(conjunctions);
  return out;
}

CardResearch dailyMoonResearch(const Json& r) {
  CardResearch out;
  out.query = "Moon " + jyotishSignSearchTerm(textOf(r, "dayMoonRashi"));
  // Reads back the query just set, so the assignment above must come first. No overview is given,
  // which makes jyotishKnowledgeCard use the main query for it.
  out.queries = std::vector<std::string>{*out.query, "Nakshatra " + textOf(r, "nakshatra")};
  return out;
}

// The number after "house " in a text, or nothing.
std::optional<int> houseIn(std::string_view t) {
  const std::size_t at = t.find("house ");
  if (at == std::string_view::npos) return std::nullopt;
  // Six is the length of "house ", which puts the scan on the first character after it.
  std::size_t pos = at + 6;
  return readNumber(t, pos);
}

// Builds one query for each of the three reference points, and addOnce folds those that land on
// the same house. The main query is the first whose text contains "flagged", so the order Lagna,
// Moon, Venus sets the priority.
CardResearch mangalResearch(const Json& r) {
  CardResearch out;
  std::vector<std::string> queries;
  std::optional<std::string> chosen;
  for (const char* key : {"fromLagna", "fromMoon", "fromVenus"}) {
    const std::string t = textOf(r, key);
    const auto h = houseIn(t);
    // Without a readable house number the query is just "Mars house", so an incomplete result
    // still gives something to search for.
    const std::string q = h ? "Mars " + houseWord(*h) + " house" : "Mars house";
    if (!chosen && t.find("flagged") != std::string::npos) chosen = q;
    addOnce(queries, q);
  }
  // When no reference is flagged, the house counted from the Lagna supplies the main query.
  if (!chosen) {
    const auto h = houseIn(textOf(r, "fromLagna"));
    chosen = h ? "Mars " + houseWord(*h) + " house" : "Mars house";
  }
  if (queries.size() > 3) queries.resize(3);
  out.query = chosen;
  out.queries = queries;
  return out;
}

// The lord is whatever stands before the first colon; a text without a colon names no lord and
// gives an empty string.
std::string lordOf(const std::string& period) {
  const std::size_t colon = period.find(':');
  return colon == std::string::npos ? std::string() : period.substr(0, colon);
}

// Queries run from the active period lords to the pairing of the first two, then to the house and
// sign of each active placement. Repeats are dropped, as when the same planet rules two levels.
CardResearch dashaResearch(const Json& r) {
  CardResearch out;
  std::vector<std::string> overview;
  const std::string maha = lordOf(textOf(r, "mahadasa")), antar = lordOf(textOf(r, "antardasha"));
  // Levels without a lord are skipped. The overview may hold a lord twice here;
  // filterResearchQueries removes the repeat later.
  for (const char* key : {"mahadasa", "antardasha", "pratyantar"})
    if (const std::string lord = lordOf(textOf(r, key)); !lord.empty()) overview.push_back(lord + " dasha");
  // Without a major period lord the query becomes "Vimshottari dasha", so it always names a
  // subject.
  out.query = (maha.empty() ? std::string("Vimshottari") : maha) + " dasha";
  std::vector<std::string> queries;
  for (const auto& q : overview) addOnce(queries, q);
  addOnce(queries, maha + " mahadasha " + antar + " antardasha");
  // Each readable placement adds two queries, one for the house and one for the sign; unreadable
  // ones are passed over.
  for (const auto& t : stringsOf(r.value("activePlacements", Json::array())))
    if (const auto p = parsePlacement(t)) {
      addOnce(queries, p->planet + " " + houseWord(p->house) + " house");
      addOnce(queries, p->planet + " " + jyotishSignSearchTerm(p->sign));
    }
  out.queries = queries;
  out.overviewQueries = overview;
  return out;
}

// The label before the first colon of each period is used as a query word for word, and the first
// one alone serves as the overview. No main query is set, so the card carries no searchQuery.
CardResearch referenceResearch(const Json& r) {
  CardResearch out;
  std::vector<std::string> queries;
  for (const auto& t : stringsOf(r.value("periods", Json::array())))
    if (const std::size_t colon = t.find(':'); colon != std::string::npos) queries.push_back(t.substr(0, colon));
  if (!queries.empty()) out.overviewQueries = std::vector<std::string>{queries.front()};
  out.queries = queries;
  return out;
}

// Does its own scanning because these texts carry degrees after the house, a form parsePlacement
// refuses.
CardResearch transitResearch(const Json& r) {
  CardResearch out;
  std::vector<std::string> queries, overview;
  for (const auto& t : stringsOf(r.value("positions", Json::array()))) {
    // "${planet}: ${sign}, natal house ${n}, ${degrees}°[, retrograde]"
    const std::size_t colon = t.find(": ");
    // When there is no colon, `comma` takes over npos, so the single test below covers both
    // missing parts.
    const std::size_t comma = colon == std::string::npos ? colon : t.find(", natal house ", colon);
    if (comma == std::string::npos) continue;
    // Fourteen is the length of ", natal house ", so the scan starts at the house number. Degrees
    // and motion after it are not read.
    std::size_t at = comma + 14;
    const auto house = readNumber(t, at);
    if (!house) continue;
    const std::string planet = t.substr(0, colon), sign = t.substr(colon + 2, comma - colon - 2);
    const std::string hq = planet + " transit " + houseWord(*house) + " house from natal Lagna";
    // The house query goes into both lists, while the sign query is for the full search only and
    // stays out of the overview.
    queries.push_back(hq);
    overview.push_back(hq);
    queries.push_back(planet + " transit " + jyotishSignSearchTerm(sign));
  }
  out.queries = queries;
  out.overviewQueries = overview;
  return out;
}

// Turns each sign total into a query about the count alone: "Aries: 28, Sodhana 20" gives
// "Sarvashtakavarga 28 bindus".
CardResearch ashtakavargaResearch(const Json& r) {
  CardResearch out;
  std::vector<std::string> queries;
  for (const auto& t : stringsOf(r.value("bindus", Json::array()))) {
    // "${sign}:${n}" as written, or with the space the builder writes, and ", Sodhana ${n}".
    const std::size_t colon = t.find(':');
    // The label must be a known sign, so lines about anything else are passed over.
    if (colon == std::string::npos || colon == 0 || !signIndexOf(t.substr(0, colon))) continue;
    std::size_t at = colon + 1;
    eat(t, at, " ");
    const auto n = readNumber(t, at);
    if (!n) continue;
    if (at != t.size()) {
      // The number after Sodhana is read only to confirm the form; its value is not used. Any
      // other ending drops the whole entry.
      if (!eat(t, at, ", Sodhana ") || !readNumber(t, at) || at != t.size()) continue;
    }
    // The sign is left out, so signs with equal totals give the same text and
    // filterResearchQueries later reduces them to one.
    queries.push_back("Sarvashtakavarga " + std::to_string(*n) + " bindus");
  }
  out.queries = queries;
  return out;
}

// Expects "planet: …; D1 house n; Chalit house m" and searches by the Chalit house. The D1 number
// must be there but does not enter the query.
CardResearch chalitResearch(const Json& r) {
  CardResearch out;
  std::vector<std::string> queries;
  for (const auto& t : stringsOf(r.value("placements", Json::array()))) {
    const std::size_t colon = t.find(": ");
    const std::size_t d1 = t.find("; D1 house ");
    if (colon == std::string::npos || d1 == std::string::npos || d1 < colon) continue;
    // Eleven is the length of "; D1 house ".
    std::size_t at = d1 + 11;
    if (!readNumber(t, at) || !eat(t, at, "; Chalit house ")) continue;
    const auto chalit = readNumber(t, at);
    if (!chalit || at != t.size()) continue;
    queries.push_back(t.substr(0, colon) + " " + houseWord(*chalit) + " house");
  }
  out.queries = queries;
  return out;
}

// The propositions already are search texts, so they pass through unchanged and the first becomes
// the main query. With none, the main query stays unset and the card gets no search keys.
CardResearch partnerResearch(const Json& r) {
  CardResearch out;
  const auto props = stringsOf(r.value("sourcePropositions", Json::array()));
  if (!props.empty()) out.query = props.front();
  out.queries = props;
  return out;
}

// The returned function owns its copy of the title, so it stays valid as long as the card that
// holds it.
std::function<std::string(const Json&)> fixed(std::string title) {
  return [title = std::move(title)](const Json&) { return title; };
}
CardPresentation present(std::vector<std::string> primary, std::vector<CardCollection> collections = {},
                         std::optional<std::string> contextLabel = std::nullopt) {
  return {std::move(primary), std::move(collections), std::move(contextLabel)};
}

// Shared by the catalogue and annualReturnsCardResult so that both accept the same shape. Here the
// returns are flat display texts, while annualReturnsToolResult describes them as objects; the
// `basis` sentence must match in both.
s::Schema annualCardSchema() {
  return s::object({
      opt("asOf"),
      s::optional("progressPercent", s::number({.min = 0, .max = 100})),
      s::required("basis", s::literal("Calculated locally from the saved birth profile.")),
      s::required("cycle", s::integer(0, kMaxSafe)),
      s::optional("cycles", texts(0, 11)),
      s::optional("remainingDays", s::integer(0, kMaxSafe)),
      req("tithiPravesha"),
      req("varshaphala"),
  });
}

// Each entry gives the id, title function, result schema, presentation, research function and
// tool, in that order. Presentation keys name schema fields by plain string, so renaming a field
// means changing both. The order of the entries is also the order jyotishCardTools reports.
std::vector<JyotishCardDefinition> buildCatalogue() {
  std::vector<JyotishCardDefinition> c;
  // The title is the chart name itself. `lagnaLord` and `sameSignAsD1` are shown as primary fields
  // although a result may omit them.
  c.push_back({"divisional-chart",
               [](const Json& r) { return textOf(r, "chart"); },
               s::object({req("chart"), req("focus"), req("introduction"), req("lagna"), opt("lagnaLord"),
                          opt("sameSignAsD1"), req("moonRashi"), reqList("placements"), req("reference")}),
               present({"chart", "lagnaLord", "sameSignAsD1", "focus"}, {{"placements", "Placements"}},
                       "Chart purpose and reference"),
               divisionalResearch,
               {"studyDivisionalChart", "A directly named D-chart or varga study."}});
  // The two fields dailyMoonResearch reads, `dayMoonRashi` and `nakshatra`, are required, so both
  // queries have their subject.
  c.push_back(
      {"daily-moon-study",
       fixed("Daily Moon study"),
       s::object({req("calendarDate"),
                  opt("calendarLabel"),
                  opt("tithiPaksha"),
                  opt("karanaType"),
                  opt("varaEnglishName"),
                  opt("anandadiYoga"),
                  opt("tarabalaEnglishName"),
                  reqList("cautionWindows"),
                  req("chandraBalam"),
                  req("chandraMasa"),
                  req("dayMoonRashi"),
                  s::required("houseFromNatalMoon", s::integer(1, 12)),
                  req("karana"),
                  reqList("markers"),
                  reqList("muhurtaWindows"),
                  req("nakshatra"),
                  s::required("nakshatraPada", s::integer(1, 4)),
                  req("tarabala"),
                  req("tithi"),
                  req("vara"),
                  req("yoga")}),
       present({"calendarDate", "chandraBalam", "tarabala", "dayMoonRashi", "nakshatra"},
               {{"markers", "Markers"}, {"cautionWindows", "Caution periods"}, {"muhurtaWindows", "Muhurta windows"}},
               "Daily Moon calculation"),
       dailyMoonResearch,
       {"studyDailyMoon", "A personal daily Moon, Chandra Balam, or Tarabala question."}});
  // The count runs to 3 because there are three reference points: Lagna, Moon and Venus.
  c.push_back(
      {"mangal-dosha",
       fixed("Mangal Dosha"),
       s::object({req("afflicted"), req("assessment"), reqList("cancellations"),
                  s::required("chart", s::literal("D1 Rashi")), s::required("flaggedReferenceCount", s::integer(0, 3)),
                  req("fromLagna"), req("fromMoon"), req("fromVenus"), req("severity")}),
       present({"assessment", "severity", "flaggedReferenceCount"}, {{"cancellations", "Cancellations"}}),
       mangalResearch,
       {"studyMangalDosha", "An explicit natal D1 Mangal Dosha or Manglik check."}});
  // Of the lists only `activePlacements` is required; the sequences, progress, next periods and
  // cycle default to empty.
  c.push_back({"vimshottari-dasha",
               fixed("Vimshottari Dasha"),
               s::object({reqList("activePlacements"), opt("asOf"), defList("periodProgress"),
                          defList("mahadashaSequence"), defList("antardashaSequence"), defList("pratyantarSequence"),
                          defList("upcomingPeriods"), defList("cycle"), req("antardasha"), req("basis"),
                          req("mahadasa"), req("pratyantar"), req("status")}),
               present({"mahadasa", "antardasha", "pratyantar"}, {{"activePlacements", "D1 placements of active lords"},
                                                                  {"periodProgress", "Time remaining"},
                                                                  {"upcomingPeriods", "Next periods"},
                                                                  {"mahadashaSequence", "Mahadasha sequence"},
                                                                  {"antardashaSequence", "Antardasha sequence"},
                                                                  {"pratyantarSequence", "Pratyantar sequence"},
                                                                  {"cycle", "120-year reference cycle"}}),
               dashaResearch,
               {"studyVimshottariDasha",
                "A Vimshottari hierarchy, period dates, time remaining, or next-period question at the requested study "
                "date."}});
  // `periodProgress` is accepted and reaches the details, but has no entry among the collections.
  c.push_back({"vimshottari-reference",
               fixed("Vimshottari Dasha: 120 years"),
               s::object({req("asOf"), req("basis"), reqList("cycle"), optList("periodProgress"), reqList("periods")}),
               present({"asOf", "basis"}, {{"periods", "Full reference periods"}, {"cycle", "Planetary years"}}),
               referenceResearch,
               {"studyVimshottariReference",
                "An explicit 120-year cycle, complete Mahadasha and Antardasha calendar, or gray pre-birth period "
                "question."}});
  // `phase` may be a phrase or a number from 1 to 3, and `active` is the text "yes" or "no", not a
  // boolean. A null research function means the card carries no search keys.
  c.push_back({"sade-sati",
               fixed("Sade Sati"),
               s::object({s::required("active", s::oneOf({"yes", "no"})), req("arcEnd"), req("arcStart"), req("asOf"),
                          req("basis"), req("nextArc"), s::required("phase", s::anyOf({text(), s::integer(1, 3)})),
                          optList("phaseTimeframes")}),
               present({"active", "phase", "arcStart", "arcEnd"}, {{"phaseTimeframes", "Phase intervals"}}),
               nullptr,
               {"studySadeSati", "An explicit Sade Sati or Saturn-from-natal-Moon question."}});
  // The location is part of the title and also a primary field, so withJyotishDisplayFacts does
  // not list it a second time.
  c.push_back({"current-transits",
               [](const Json& r) { return "Current transits at " + textOf(r, "location"); },
               s::object({req("asOf"), req("basis"), req("location"), reqList("positions"), req("status")}),
               present({"location", "asOf", "basis", "status"}, {{"positions", "Current positions"}}),
               transitResearch,
               {"studyCurrentTransits", "An explicit present-transit question."}});
  c.push_back({"ashtakavarga",
               fixed("Ashtakavarga"),
               s::object({req("basis"), reqList("bindus"), defList("planetBindus")}),
               present({"basis"}, {{"bindus", "Rashi totals"}, {"planetBindus", "Planetary bindus before reduction"}}),
               ashtakavargaResearch,
               {"studyAshtakavarga", "An explicit Sarvashtakavarga, bindu, or Sodhana question."}});
  // There are no primary fields here; the two karaka orders appear as collections only.
  c.push_back({"jaimini-karakas",
               fixed("Jaimini Karakas"),
               s::object({reqList("jaiminiEight"), reqList("parasharaSeven")}),
               present({}, {{"parasharaSeven", "Seven-karaka Parashara order"},
                            {"jaiminiEight", "Eight-karaka Jaimini order"}}),
               nullptr,
               {"studyJaiminiKarakas", "An explicit Jaimini or Karaka-role question."}});
  c.push_back({"kp-cusps",
               fixed("KP cuspal sub-lords"),
               s::object({req("basis"), reqList("cusps")}),
               present({"basis"}, {{"cusps", "Cuspal sub-lords"}}),
               nullptr,
               {"studyKpCusps", "An explicit KP or cuspal-sub-lord question."}});
  // `housePositions` may be supplied and stays in the details, though no collection shows it.
  c.push_back(
      {"bhava-chalit",
       fixed("Bhava Chalit"),
       s::object({req("basis"), reqList("houses"), optList("housePositions"), reqList("placements")}),
       present({"basis"}, {{"houses", "House boundaries"}, {"placements", "D1 and Chalit houses"}}),
       chalitResearch,
       {"studyBhavaChalit", "A Bhava Chalit, Sripati house-boundary, or D1 versus Chalit house-placement question."}});
  c.push_back({"ashtakoot",
               fixed("Ashtakoot comparison"),
               s::object({reqList("factors"), req("method"), req("order"), req("totalScore")}),
               present({"totalScore", "order"}, {{"factors", "Eight factors"}}),
               nullptr,
               {"studyAshtakoot", "An explicit Ashtakoot relationship comparison request."}});
  c.push_back({"pathu-porutham",
               fixed("Pathu Porutham"),
               s::object({reqList("factors"), req("method"), req("order"), req("totalPasses")}),
               present({"totalPasses", "order"}, {{"factors", "Ten factors"}}),
               nullptr,
               {"studyPathuPorutham", "An explicit Pathu Porutham relationship comparison request."}});
  // Only the pair's own cancellations form a collection; the two separate lists are optional and
  // remain plain details.
  c.push_back(
      {"mangal-compatibility",
       fixed("Mangal Dosha pair check"),
       s::object({req("boy"), optList("boyCancellations"), optList("vadhuCancellations"), reqList("cancellations"),
                  req("method"), req("pairCondition"), req("roleOrder"), req("vadhu")}),
       present({"pairCondition", "roleOrder", "boy", "vadhu"}, {{"cancellations", "Pair cancellations"}}),
       nullptr,
       {"studyMangalCompatibility", "An explicit pair Mangal Dosha question."}});
  c.push_back({"relationship-facts",
               fixed("Shared relationship calculation facts"),
               s::object({req("birthNakshatras"), req("lagnaPair"), req("method"), req("moonSignDistance"),
                          req("moonSignPair")}),
               present({"moonSignPair", "moonSignDistance", "birthNakshatras", "lagnaPair"}),
               nullptr,
               {"studyRelationshipFacts", "An explicit request for shared relationship calculation facts."}});
  // The placement lists are optional, but when given must have exactly nine entries.
  // `sourcePropositions` is not presented; it feeds partnerResearch.
  c.push_back({"partner-chart-foundation",
               [](const Json& r) { return "Vara–Vadhu " + textOf(r, "comparisonChart") + " comparison"; },
               s::object({req("againstVadhu"), req("againstVara"), req("comparisonChart"), req("comparisonPurpose"),
                          req("method"), req("order"), req("pairSummary"), s::optional("varaPlacements", texts(9, 9)),
                          s::optional("vadhuPlacements", texts(9, 9)), reqList("sourcePropositions"), req("vadhuAge"),
                          req("vadhuCity"), req("varaAge"), req("varaCity"), req("viewedAlone")}),
               present({"order", "comparisonChart", "comparisonPurpose", "varaAge", "varaCity", "vadhuAge", "vadhuCity",
                        "pairSummary", "viewedAlone", "againstVara", "againstVadhu"}),
               partnerResearch,
               {"studyPartnerChartFoundation",
                "One explicit, consented Vara–Vadhu D1, D9, or D7 comparison after direction is established; never a "
                "multi-chart comparison bundle."}});
  c.push_back({"relationship-signals",
               fixed("Traditional relationship signals"),
               s::object({reqList("cautionary"), req("method"), reqList("nuanced"), reqList("supportive")}),
               present({"method"}, {{"supportive", "Supporting signals"},
                                    {"nuanced", "Nuanced signals"},
                                    {"cautionary", "Cautionary signals"}}),
               nullptr,
               {"studyRelationshipSignals", "An explicit request to review the separate relationship signals."}});
  // `cycles` is listed among the primary fields instead of the collections.
  c.push_back({"annual-returns",
               fixed("Annual returns"),
               annualCardSchema(),
               present({"asOf", "progressPercent", "cycle", "remainingDays", "varshaphala", "tithiPravesha", "cycles"}),
               nullptr,
               {"studyAnnualReturns",
                "An annual return, Varshaphala, Tithi Pravesha, birthday-cycle request, or annual returns for the next "
                "eight years."}});
  return c;
}

// Whole-word search for an ASCII word, any case.
bool hasWord(std::string_view text, std::string_view word) {
  // Only the text is lowered, so `word` must be passed in lower case.
  auto lower = [](char ch) { return ch >= 'A' && ch <= 'Z' ? char(ch - 'A' + 'a') : ch; };
  // Letters, digits and the underscore extend a word, so "error" is found in "error: none" but not
  // in "terror" or "errors". Bytes of non-ASCII characters count as boundaries.
  auto wordChar = [](char ch) {
    return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') || ch == '_';
  };
  // Adding to `i` instead of subtracting from the text's size avoids unsigned wrap-around when the
  // text is shorter than the word.
  for (std::size_t i = 0; i + word.size() <= text.size(); ++i) {
    bool match = true;
    for (std::size_t k = 0; k < word.size() && match; ++k) match = lower(text[i + k]) == word[k];
    if (!match) continue;
    if (i > 0 && wordChar(text[i - 1])) continue;
    if (i + word.size() < text.size() && wordChar(text[i + word.size()])) continue;
    return true;
  }
  return false;
}

Json presentationJson(const CardPresentation& p) {
  Json out = Json::object();
  out["primary"] = p.primary;
  Json collections = Json::array();
  for (const auto& c : p.collections) collections.push_back(Json{{"key", c.key}, {"label", c.label}});
  out["collections"] = std::move(collections);
  // The key is left out when there is no label, so a reader sees absence, not an empty text.
  if (p.contextLabel) out["contextLabel"] = *p.contextLabel;
  return out;
}

}  // namespace

const std::vector<JyotishCardDefinition>& jyotishCards() {
  // Built on the first call and kept until the program ends, which is what lets getJyotishCard
  // hand out plain pointers into it.
  static const std::vector<JyotishCardDefinition> cards = buildCatalogue();
  return cards;
}

// Returns null for an unknown id, so callers must test the result. The catalogue keeps ownership
// of the card.
const JyotishCardDefinition* getJyotishCard(std::string_view id) {
  for (const auto& c : jyotishCards())
    if (c.id == id) return &c;
  return nullptr;
}

std::vector<JyotishCardToolEntry> jyotishCardTools() {
  std::vector<JyotishCardToolEntry> out;
  for (const auto& c : jyotishCards()) out.push_back({c.id, c.tool.name, c.tool.useWhen});
  return out;
}

// Gives back the very reference it received without storing anything, so the result lives only as
// long as the argument.
const JyotishCardDefinition& defineJyotishCard(const JyotishCardDefinition& definition) { return definition; }

const s::Schema& jyotishChartToolInput() {
  static const s::Schema schema =
      s::object({s::required("chartId", s::oneOf({"D1", "D2", "D3", "D4", "D7", "D9", "D10", "D12", "D16", "D20", "D24",
                                                  "D27", "D30", "D40", "D45", "D60"}))});
  return schema;
}
const s::Schema& annualReturnsToolInput() {
  // An omitted `asOf` is allowed. The refinement reads the value as a string reference, so it
  // depends on the text schema it is attached to.
  static const s::Schema schema = s::object({s::optional(
      "asOf", s::text({.max = 64})
                  .refine([](const Json& v) { return runtime::isIsoDateTime(v.get_ref<const std::string&>()); },
                          "invalid ISO date-time"))});
  return schema;
}
const s::Schema& annualReturnsToolResult() {
  // The inner schemas are made once in the lambda and used both for the current cycle and for each
  // entry of `cycles`, so the two cannot drift apart.
  static const s::Schema schema = [] {
    const s::Schema counter = s::integer(0, kMaxSafe);
    const s::Schema tithi = s::object({req("lagna"), req("moment"), s::required("tithi", counter)});
    const s::Schema varsha = s::object({req("lagna"), req("solarReturnMoment"), req("yearLord")});
    return s::object({
        s::required("cycle", counter),
        s::required("tithiPravesha", tithi),
        s::required("varshaphala", varsha),
        s::required("basis", s::literal("Calculated locally from the saved birth profile.")),
        s::optional("remainingDays", counter),
        s::optional("cycles", s::list(s::object({s::required("cycle", counter), s::required("tithiPravesha", tithi),
                                                 s::required("varshaphala", varsha)}),
                                      {.max = 11})),
    });
  }();
  return schema;
}
const s::Schema& annualReturnsCardResult() {
  static const s::Schema schema = annualCardSchema();
  return schema;
}

// Last step for all queries before they reach a card: trims them, drops unusable ones and removes
// repeats. Comparison happens after trimming, so texts that differ only in outer spaces count as
// one.
std::vector<std::string> filterResearchQueries(const std::vector<std::string>& queries) {
  std::vector<std::string> out;
  for (const auto& raw : queries) {
    std::string q = runtime::trimText(raw);
    // The second test removes the placeholder divisionalResearch uses when its plan is empty.
    if (q.empty() || q == "planetary house") continue;
    // Queries are assembled from result texts, so a missing value can end up inside one: a
    // `nakshatra` of "unavailable" gives "Nakshatra unavailable", which is dropped here.
    if (hasWord(q, "unavailable") || hasWord(q, "not active") || hasWord(q, "error")) continue;
    addOnce(out, std::move(q));
  }
  return out;
}

// Checks the result, runs the card's research on it and assembles the context object. A result
// that fails its schema throws std::invalid_argument, which prepareStudyContext turns into an
// empty answer when this runs inside its `build`.
Json jyotishKnowledgeCard(const JyotishCardDefinition& card, const Json& result, std::optional<CardReplay> replay) {
  const runtime::JsonResult checked = card.result.check(result);
  if (!checked) throw std::invalid_argument(checked.error().text());
  // Everything below uses the checked value, not the raw argument, so list defaults are already in
  // place.
  const Json& validated = checked.value();
  CardResearch research;
  if (card.research) research = card.research(validated);
  // The main query passes the same filter as the lists and may vanish; it then supplies no
  // fallback either.
  std::optional<std::string> query;
  if (research.query)
    if (auto f = filterResearchQueries({*research.query}); !f.empty()) query = f.front();
  std::vector<std::string> queries =
      research.queries ? filterResearchQueries(*research.queries) : std::vector<std::string>{};
  // Only a card that gave no list falls back to the main query. A list that was given but filtered
  // down to nothing stays empty.
  if (!research.queries && query) queries = {*query};
  std::vector<std::string> overview;
  // The overview comes from the card's own list, else the main query, else the first search query.
  // As above, a given list wins even if filtering empties it.
  if (research.overviewQueries)
    overview = filterResearchQueries(*research.overviewQueries);
  else if (query)
    overview = {*query};
  else if (!queries.empty())
    overview = {queries.front()};

  Json details = validated;
  // Research entries replace result fields of the same name, and the two keys set after this loop
  // replace either, so these names are best kept out of the schemas.
  for (const auto& [key, value] : research.context.items()) details[key] = value;
  details["readingGuide"] = jyotishStudyGuideContext(card.id);
  details["helpfulTools"] = Json::array({jyotishHelpfulTool(card.id)});

  Json context = Json::object();
  context["cardId"] = card.id;
  context["details"] = std::move(details);
  context["kind"] = "jyotish";
  context["presentation"] = presentationJson(card.presentation);
  if (replay) context["replay"] = Json{{"asOf", engine::toIsoString(replay->asOf)}};
  context["title"] = card.title(validated);
  // The search keys are added only when they have content, so a reader can test for their
  // presence.
  if (query) context["searchQuery"] = *query;
  if (!queries.empty()) context["searchQueries"] = queries;
  if (!overview.empty()) context["searchOverviewQueries"] = overview;
  return context;
}

// Works on its own copy of the context and returns it. Applying it twice refreshes the values
// without listing a field twice.
Json withJyotishDisplayFacts(Json context, const DisplayFacts& facts) {
  Json& details = context["details"];
  // An unknown age leaves the key alone, and the field is then not added to the primary list
  // either.
  if (facts.approximateAge) details["approximateAge"] = *facts.approximateAge;
  details["location"] = facts.location;
  // `details` is last used above this line, so that reference need not survive the insertion of a
  // new key. The empty list gives `append` something to work on.
  if (!context.contains("presentation")) context["presentation"] = Json{{"primary", Json::array()}};
  Json& primary = context["presentation"]["primary"];
  // Adds a key only if it is missing, because a card such as current-transits already names
  // `location` itself.
  auto append = [&](const char* key) {
    if (std::find(primary.begin(), primary.end(), Json(key)) == primary.end()) primary.push_back(key);
  };
  if (facts.approximateAge) append("approximateAge");
  append("location");
  return context;
}

Json withLocalJyotishProfileContext(Json context, const JyotishProfile* profile, engine::Instant now) {
  // Without a profile, or for a context of another kind, the context comes back unchanged.
  if (!profile || context.value("kind", "") != "jyotish") return context;
  return withJyotishDisplayFacts(
      std::move(context), {approximateJyotishAge(profile->birthDate, now), jyotishProfileCity(profile->location)});
}

// Returns nothing in three cases: `build` has no context, the finished context has a fault, or a
// standard exception is thrown along the way. Callers cannot tell these apart.
std::optional<Json> prepareStudyContext(const std::function<std::optional<Json>()>& build,
                                        const JyotishProfile* profile, engine::Instant now) {
  try {
    std::optional<Json> built = build();
    if (!built) return std::nullopt;
    Json context = withLocalJyotishProfileContext(std::move(*built), profile, now);
    // The check comes after the profile facts are added, so it covers the context in the form that
    // is returned.
    if (runtime::cardContextFault(context)) return std::nullopt;
    return context;
  } catch (const std::exception&) {
    // The message is dropped. Exceptions not derived from std::exception still pass through to the
    // caller.
    return std::nullopt;
  }
}

}  // namespace kirav::jyotish
