// The report's sections built from prepared records: ids, titles, fixed texts and values of
// each section, the chart facts, the one-page birth facts with their computed values, and the
// research chapter's citations, anchors and fallbacks.

#include "kirav/reports/sections.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

#include "kirav/engine/sidereal-time.hpp"
#include "kirav/engine/time-zones.hpp"
#include "kirav/jyotish/research-record.hpp"
#include "kirav/reports/prepare-report.hpp"
#include "kirav/reports/research-text.hpp"

namespace kirav::reports {
namespace {

using runtime::Json;

// Fixing the study date keeps the date-bound expectations stable. It falls 17 days after the 36th
// birthday on 15 May 2026, which is why the annual returns are expected to start at cycle 36.
constexpr engine::Instant kStudyDate = 1780272000000;  // 2026-06-01T00:00:00.000Z

// The offset is in minutes: 330 is 5 h 30 min, so the 04:30 UTC birth reads as 10:00 local time in
// the tests below. Only the location can be varied by a caller.
ReportProfile delhi(std::string location = "New Delhi, Delhi, India") {
  const engine::Instant birth = 642745800000;  // 1990-05-15T04:30:00.000Z
  return {"Asha", "female", engine::toIsoString(birth), 28.6139, 77.209, "Asia/Kolkata", 330, std::move(location)};
}

const Json& guidebook() {
  // The static runs the costly preparation once, on first use, and later tests share the result.
  // It is const because a change made by one test would leak into the others.
  static const Json record = *prepareNativeReportContent(createNativeReportJob("guidebook", delhi(), kStudyDate));
  return record;
}
// Returns a fresh value on each call, so a test can overwrite fields of its own copy before
// building a section.
ReportDocumentFacts facts() { return readReportDocumentFacts(guidebook()); }

// Substring match: passes when any text holds the wanted words somewhere inside it. Use it where a
// title has a symbol in front or a value follows in the same text.
bool contains(const std::vector<std::string>& texts, std::string_view wanted) {
  return std::any_of(texts.begin(), texts.end(),
                     [&](const std::string& t) { return t.find(wanted) != std::string::npos; });
}
// Exact match of one whole text, stricter than contains(): "Sade Sati" would not match a title
// that goes on after those words.
bool has(const std::vector<std::string>& texts, std::string_view wanted) {
  return std::find(texts.begin(), texts.end(), wanted) != texts.end();
}

// Every link and id of a tree.
void walk(const Box& box, const std::function<void(const Box&)>& visit) {
  // The parent is visited before its children, so hrefs() and ids() return their results in
  // document order.
  visit(box);
  std::visit(
      [&](const auto& c) {
        using T = std::decay_t<decltype(c)>;
        // Only these four content kinds are descended into. Paragraphs, drawings and other kinds
        // end the walk, so a new kind that holds child boxes needs its own branch here, or its
        // links and ids would go unnoticed by the tests.
        if constexpr (std::is_same_v<T, Block>) {
          for (const Box& b : c.children) walk(b, visit);
        } else if constexpr (std::is_same_v<T, Columns>) {
          for (const Column& col : c.columns)
            for (const Box& b : col.children) walk(b, visit);
        } else if constexpr (std::is_same_v<T, Table>) {
          for (const TableRow& row : c.rows)
            for (const TableCell& cell : row.cells)
              for (const Box& b : cell.children) walk(b, visit);
        } else if constexpr (std::is_same_v<T, ListBox>) {
          for (const ListItem& item : c.items)
            for (const Box& b : item.children) walk(b, visit);
        }
      },
      box.content);
}
std::vector<std::string> hrefs(const Box& box) {
  std::vector<std::string> out;
  walk(box, [&](const Box& b) {
    // Links live on the runs of a paragraph, and a run with an empty href is plain text. Skipping
    // those also lets callers use front() on each result without a check.
    if (const auto* p = std::get_if<Paragraph>(&b.content))
      for (const TextRun& r : p->runs)
        if (!r.href.empty()) out.push_back(r.href);
  });
  return out;
}
// Repeated ids are kept, since the list is not reduced to distinct values.
std::vector<std::string> ids(const Box& box) {
  std::vector<std::string> out;
  walk(box, [&](const Box& b) {
    if (!b.id.empty()) out.push_back(b.id);
  });
  return out;
}

TEST(ReportSections, StudySectionsInOrderWithTheirFixedTexts) {
  const auto f = facts();
  // The order of the expected table below is also the index order that this test and the later
  // ones rely on, for example 5 for annual returns, 6 for Vimshottari and 8 for transits.
  const auto sections = studySections(f, {});
  const struct {
    const char* id;
    std::vector<std::string> texts;
  } expected[] = {
      {"mangal-dosha",
       {"Reference points", "Houses 1, 2, 4, 7, 8 and 12 are flagged.", "Calculation context", "Raw signal",
        "Traditional category", "Chart used", "D1 Rashi", "Cancellation applied", "Jupiter's 9th aspect on Mars"}},
      {"jaimini-karakas", {"7-Karaka Parashara", "8-Karaka Jaimini", "Atmakaraka", "Darakaraka"}},
      {"bhava-chalit",
       {"Chalit house boundaries", "House", "Beginning", "Centre", "Planet houses", "Bhava Chalit placements",
        "D1 house", "Chalit house", "H12"}},
      {"ashtakavarga", {"Ashtakavarga points by sign", "Sign", "Sun", "Saturn", "Aries", "Pisces"}},
      {"kp-cusps",
       {"KP cuspal sign, star and sub-lords", "House cusp", "Sign lord", "Star lord", "Sub-lord", "H1 cusp",
        "H12 cusp"}},
      {"annual-returns", {"Annual return cycles 36\u201344", "Cycle", "Varshaphala", "Tithi Pravesha"}},
      {"vimshottari",
       {"Vimshottari Dasha", "Mahadasha", "Antardasha", "Pratyantar", "Mahadasha sequence", "Antardasha sequence",
        "within Rahu Mahadasha", "Pratyantar sequence", "within Venus Antardasha", "Vimshottari Dasha: 120 years",
        "Lord", "Start", "End"}},
      {"sade-sati",
       {"Sade Sati: Outside the current arc", "Arc start", "Not active", "Next arc", "Phase 1",
        "Saturn before the natal Moon sign.", "Saturn with the natal Moon sign.", "Saturn after the natal Moon sign.",
        "Includes retrograde return."}},
      {"transits", {"Graha", "Sign", "House", "Degree", "Motion"}},
  };
  // Must be an assertion that stops the test: the loop indexes both lists together, and the fixed
  // indexes up to 8 further down need all nine sections.
  ASSERT_EQ(sections.size(), std::size(expected));
  for (std::size_t i = 0; i < sections.size(); ++i) {
    EXPECT_EQ(sections[i].id, expected[i].id);
    EXPECT_EQ(sections[i].role, BoxRole::section) << expected[i].id;
    const auto texts = boxTexts(sections[i]);
    for (const auto& t : expected[i].texts) EXPECT_TRUE(contains(texts, t)) << expected[i].id << ": " << t;
  }
  // Titles carrying their state.
  EXPECT_TRUE(contains(boxTexts(sections[5]), "Annual returns: cycle 36"));
  // The title takes the part of the location before the first comma, so "New Delhi, Delhi, India"
  // gives "New Delhi".
  EXPECT_TRUE(contains(boxTexts(sections[8]), "Current transits at New Delhi"));
  EXPECT_TRUE(contains(boxTexts(sections[6]), "As of 1 June 2026") || contains(boxTexts(sections[6]), "As of 1 Jun"));
  // Nine blocks of the cycle, each its own unit, in cycle order.
  std::vector<std::string> cycle;
  // Holds a reference into sections[6], so sections must stay alive and unchanged while body is
  // used. std::get throws if the section's content is not a Block.
  const auto& body = std::get<Block>(sections[6].content).children;
  for (const Box& b : body)
    if (b.role == BoxRole::unitStart && b.keep) cycle.push_back(boxTexts(b).front());
  // The years add up to the 120 of the section's text: 7 + 20 + 6 + 10 + 7 + 18 + 16 + 19 + 17.
  // The list starts at Ketu and not at the lord of birth. Sun is third of nine, so with these
  // blocks closing the section it is found at size - 7, just as Ketu is at size - 9.
  EXPECT_EQ(cycle,
            (std::vector<std::string>{"Ketu \u00B7 7 years", "Venus \u00B7 20 years", "Sun \u00B7 6 years",
                                      "Moon \u00B7 10 years", "Mars \u00B7 7 years", "Rahu \u00B7 18 years",
                                      "Jupiter \u00B7 16 years", "Saturn \u00B7 19 years", "Mercury \u00B7 17 years"}));
  // The birth fell in a Sun mahadasha: its block lists the antardashas before birth as such.
  EXPECT_TRUE(contains(boxTexts(body[body.size() - 7]), "Before birth"));
}

TEST(ReportSections, MangalVerdictFollowsSeverityAndChecks) {
  // The afflicted flag alone does not decide the verdict: it is false in both the first and third
  // case. Severity "none" gives "No relevant factor", while "anshik" with two cancellations gives
  // "Cancelled by checks" and the count "2". The Jupiter aspect is also reworded for print, while
  // "Mars in own sign" passes through unchanged.
  const struct {
    bool afflicted;
    const char* severity;
    std::vector<std::string> cancellations;
    std::vector<std::string> texts;
  } cases[] = {
      {false,
       "none",
       {},
       {"No relevant factor", "Mars is outside the flagged houses from Lagna, Moon and Venus.", "None",
        "Cancellations applied", "None recorded"}},
      {true,
       "purna",
       {},
       {"Recorded after checks", "Mars meets a Mangal Dosha rule that the cancellation checks do not clear.",
        "Purna, all three", "None recorded"}},
      {false,
       "anshik",
       {"Mars aspected by Jupiter (5th aspect)", "Mars in own sign"},
       {"Cancelled by checks", "Mars meets a Mangal Dosha rule, but the listed cancellation factors clear it.",
        "Anshik, partial", "Cancellations applied", "Jupiter's 5th aspect on Mars", "Mars in own sign", "2"}},
  };
  for (const auto& c : cases) {
    auto f = facts();
    // A reference into this case's own facts, so the three assignments reach the section builder
    // and are gone by the next case.
    Json& d = f.mangal["data"];
    d["afflicted"] = c.afflicted;
    d["severity"] = c.severity;
    d["cancellations"] = c.cancellations;
    // The Mangal section is the first of the studies, hence front().
    const auto texts = boxTexts(studySections(f, {}).front());
    for (const auto& t : c.texts) EXPECT_TRUE(has(texts, t)) << c.severity << ": " << t;
  }
}

TEST(ReportSections, TransitTitleTakesTheTownOrUnavailable) {
  // The cases pin the rules for the town: text before the first comma, outer spaces trimmed, and
  // at most 80 characters. A town of 80 letters is printed whole, while 81 letters or an empty
  // location give "Unavailable".
  const struct {
    std::string location;
    std::string title;
  } cases[] = {
      {"Pune, Maharashtra, India", "Current transits at Pune"},
      {"  Kochi  ", "Current transits at Kochi"},
      {"", "Current transits at Unavailable"},
      {std::string(81, 'x') + ", India", "Current transits at Unavailable"},
      {std::string(80, 'x'), "Current transits at " + std::string(80, 'x')},
  };
  for (const auto& c : cases) {
    auto f = facts();
    // The location is changed after the report was prepared, so this also shows that the title is
    // read from the profile when the section is built.
    f.job.profile.location = c.location;
    const auto texts = boxTexts(studySections(f, {}).back());
    // The comet symbol and space belong to the same text as the title, so an exact match has to
    // include them.
    EXPECT_TRUE(has(texts, "\u2604 " + c.title)) << c.location << " -> " << texts.front();
  }
}

TEST(ReportSections, FailedStudiesPrintTheirErrorInPlace) {
  auto f = facts();
  // Each study gets an error that names its own id, so a section that printed the error of a
  // different study would fail. The Mangal data sits in f.mangal, outside this map, which is why
  // index 0 is not among the cases.
  for (auto& [id, result] : f.advanced) result = Json{{"data", nullptr}, {"error", "Failed " + id}};
  const auto sections = studySections(f, {});
  const struct {
    std::size_t index;
    const char* text;
  } cases[] = {{1, "Failed jaiminiSeven"}, {2, "Failed chalit"}, {3, "Failed ashtakavarga"},
               {4, "Failed kpCusps"},      {6, "Failed dasha"},  {8, "Failed transits"}};
  for (const auto& c : cases) EXPECT_TRUE(has(boxTexts(sections[c.index]), c.text)) << c.text;
  EXPECT_TRUE(contains(boxTexts(sections[5]), "Annual returns"));
  // Without its data the title falls back to a neutral wording instead of a state such as "Outside
  // the current arc".
  EXPECT_TRUE(has(boxTexts(sections[7]), "\u2644 Sade Sati: Saturn's Moon arc"));
}

TEST(ReportSections, ChartSectionsShowFactsBothDiagramsAndHouses) {
  const auto f = facts();
  // The second argument is a position in the chart list and not the number of the division: 0 is
  // D1, while D9 is at position 5.
  const Box d1 = chartSection(f, 0, {});
  EXPECT_EQ(d1.id, "chart-D1");
  EXPECT_TRUE(d1.chapter);
  const auto t1 = boxTexts(d1);
  EXPECT_TRUE(has(t1, "D1 Rashi") || contains(t1, "D1 "));
  for (const char* text : {"Lagna Lord", "North Indian", "South Indian", "H1 Lagna"})
    EXPECT_TRUE(contains(t1, text)) << text;
  // The comparison with D1 belongs to the divisional charts only, since on D1 it would compare the
  // chart with itself.
  EXPECT_FALSE(contains(t1, "Same sign as D1"));
  const auto t9 = boxTexts(chartSection(f, 5, {}));
  EXPECT_TRUE(contains(t9, "D9 Navamsa"));
  EXPECT_TRUE(has(t9, "Same sign as D1"));

  // Names follow the display: English signs when asked.
  SectionOptions english;
  // Both name settings are set explicitly, so the comparison does not depend on what the default
  // is.
  english.names.sanskrit = false;
  SectionOptions sanskrit;
  sanskrit.names.sanskrit = true;
  EXPECT_NE(boxTexts(chartSection(f, 0, english)), boxTexts(chartSection(f, 0, sanskrit)));

  auto broken = f;
  // Unlike the studies, which print their own error, a failed chart shows one fixed sentence, and
  // the recorded "Chart unavailable" is not the text expected.
  broken.charts[3]["result"] = Json{{"data", nullptr}, {"error", "Chart unavailable"}};
  EXPECT_TRUE(has(boxTexts(chartSection(broken, 3, {})), "This calculation is unavailable for these birth details."));
}

TEST(ReportSections, BirthRecordCardHasFifteenFacts) {
  auto f = facts();
  const auto texts = boxTexts(birthRecordSection(f, {}));
  // Exact matches, so the formatting counts too: the longitude 77.209 must be padded to four
  // decimals as 77.2090.
  for (const char* text :
       {"Asha", "Female", "Birth date", "Tuesday, 15 May 1990", "10:00 am", "Birthplace", "New Delhi, Delhi, India",
        "28.6139\u00B0, 77.2090\u00B0", "Lahiri", "Krishna Panchami", "Uttara Ashadha, Pada 1", "Jyeshtha",
        "VS 2047 (Svabhanu)", "Lagna", "The Moon\u2019s zodiac sign at birth."})
    EXPECT_TRUE(has(texts, text)) << text;
  // Name and gender are optional. An empty name turns the heading into "Your birth record", and a
  // missing gender drops its value.
  f.job.profile.name.clear();
  f.job.profile.gender.reset();
  const auto unnamed = boxTexts(birthRecordSection(f, {}));
  EXPECT_EQ(unnamed.front(), "Your birth record");
  EXPECT_FALSE(has(unnamed, "Female"));
}

TEST(ReportSections, OnePageFactsComputeTheirValues) {
  const auto f = facts();
  const auto list = onePageBirthFacts(f, {});
  const char* labels[] = {"Birth date",       "Birth time",  "Birthplace",    "Weekday",       "Timezone",
                          "Coordinates",      "Lagna",       "Lagna lord",    "Moon sign",     "Moon lord",
                          "Nakshatra / pada", "Star lord",   "Tithi",         "Yoga",          "Karana",
                          "Sunrise",          "Sunset",      "Ayanamsa",      "Dasha balance", "Julian day (UTC)",
                          "Sidereal time",    "Lunar month", "Vikram Samvat", "Gender"};
  // Guards the indexing of labels in the loop below, where the order of the facts is checked along
  // with their wording.
  ASSERT_EQ(list.size(), std::size(labels));
  // Lookup by label for the value checks. Using [] on a label that is not there yields an empty
  // string, so an equality check fails with a readable difference.
  std::map<std::string, std::string> by;
  for (std::size_t i = 0; i < list.size(); ++i) {
    EXPECT_EQ(list[i].label, labels[i]);
    by[list[i].label] = list[i].value;
  }
  EXPECT_EQ(by["Birth date"], "15/05/1990");
  EXPECT_EQ(by["Birth time"], "10:00:00");
  EXPECT_EQ(by["Weekday"], "Tuesday");
  // The Unix epoch is Julian day 2440587.5. The birth is 642745800 s after it, and divided by
  // 86400 that is 7439.1875 days, giving 2448026.6875.
  EXPECT_EQ(by["Julian day (UTC)"], "2448026.68750");
  EXPECT_EQ(by["Nakshatra / pada"], "Uttara Ashadha / 1");
  EXPECT_EQ(by["Star lord"], "Sun");
  EXPECT_EQ(by["Dasha balance"].substr(0, 4), "Sun ");
  EXPECT_EQ(by["Dasha balance"].substr(by["Dasha balance"].size() - 6), " years");
  EXPECT_EQ(by["Gender"], "Female");
  // The length counts UTF-8 bytes: seven for "Lahiri " with its space, two for "23" and two for
  // the degree sign make 11.
  EXPECT_EQ(by["Ayanamsa"].substr(0, 11), "Lahiri 23\u00B0");
  EXPECT_EQ(by["Sunrise"].substr(0, 3), "05:");
  EXPECT_EQ(by["Sunset"].substr(0, 3), "19:");
  // Sidereal time read back from the midheaven agrees with the local apparent sidereal time.
  const double lst = std::fmod(engine::siderealTimeAt(f.job.birthInstant()) + 77.209 + 360, 360) / 15;
  // Expected as HH:MM:SS, eight characters, which the size assertion secures before the fixed
  // positions 0, 3 and 6 are cut out.
  const std::string& text = by["Sidereal time"];
  ASSERT_EQ(text.size(), 8u);
  const double hours =
      std::stoi(text.substr(0, 2)) + std::stoi(text.substr(3, 2)) / 60.0 + std::stoi(text.substr(6, 2)) / 3600.0;
  // The difference in hours times 3600 is in seconds, so the two may differ by less than two
  // seconds. It does not wrap at 24 hours, so a different birth should not have a sidereal time
  // close to zero.
  EXPECT_LT(std::fabs(hours - lst) * 3600, 2.0) << text << " vs " << lst;
}

TEST(ReportSections, ShortSignLabels) {
  // Sanskrit names take four letters and English names three. Vrishabha and Vrischika would both
  // shorten to "Vris", so they drop the i and become "Vrsh" and "Vrsc". Devanagari stays whole, as
  // each of its code points takes three bytes and a cut by bytes could split one.
  const struct {
    const char* name;
    const char* label;
  } cases[] = {{"Mesha", "Mesh"},
               {"Vrishabha", "Vrsh"},
               {"Vrischika", "Vrsc"},
               {"Aries", "Ari"},
               {"Sagittarius", "Sag"},
               {"Simha", "Simh"},
               {"\u092E\u0947\u0937", "\u092E\u0947\u0937"}};
  for (const auto& c : cases) EXPECT_EQ(shortSignLabel(c.name), c.label) << c.name;
  const auto texts = boxTexts(transposedAshtakavargaTable(facts(), {}));
  for (const char* t : {"Ari", "Tau", "Pis", "Total", "After Sodhana", "Saturn"}) EXPECT_TRUE(has(texts, t)) << t;
}

// A completed research for the Delhi chart: Sun has a house and a sign verse, the rest nothing.
Json fixtureResearch(const Json& natal) {
  Json results = Json::array();
  std::string sunSign;
  // One result per planet in the order of the natal chart. The tests below address them by that
  // position: 0 Sun, 1 Moon, 6 Saturn, 7 Rahu.
  for (const Json& p : natal["planets"]) {
    const std::string planet = p["planet"].get<std::string>();
    const std::string sign = jyotish::jyotishSignSearchTerm(p["rashi"]["name"].get<std::string>());
    Json position = {{"planet", planet}, {"sign", sign}, {"house", p["house"]}, {"retrograde", p["isRetrograde"]}};
    Json evidence = Json::array();
    if (planet == "Sun") {
      sunSign = sign;
      // The spacing and punctuation are untidy on purpose for the tests: "The Sun ,in the 1 st
      // house gives fame.." has to be printed as "The Sun, in the 1st house gives fame".
      auto verse = [](std::string loc) {
        return Json{{"loc", loc},
                    {"literature_name", "brihat-parashara-hora-shastra"},
                    {"name_original", "\u0938\u0942\u0930\u094D\u092F\u0903 || 1.2"},
                    {"name_translation", "The Sun ,in the 1 st house gives fame.."},
                    {"name_transliteration", "suryah"},
                    {"name_original_language", "Sanskrit"}};
      };
      // The id is built as planet, facet and verse location. The reading repeats it in brackets,
      // and the printed text must drop it and close the gap, leaving "Gains come through
      // authority."
      evidence.push_back({{"id", "Sun:house:/brihat-parashara-hora-shastra/24/1"},
                          {"facet", "house"},
                          {"applicability", "direct"},
                          {"verse", verse("/brihat-parashara-hora-shastra/24/1")},
                          {"quote", "The Sun in the eleventh house"},
                          {"reading", "Gains come through authority (Sun:house:/brihat-parashara-hora-shastra/24/1) ."},
                          {"qualifications", Json::array({"Only when  the Sun is strong ."})}});
      // The conditional verse is the counterpart to the direct one: its citation in the coverage
      // table must carry "(conditional)".
      evidence.push_back({{"id", "Sun:sign:/brihat-parashara-hora-shastra/3/4"},
                          {"facet", "sign"},
                          {"applicability", "conditional"},
                          {"verse", verse("/brihat-parashara-hora-shastra/3/4")},
                          {"quote", "The Sun in Taurus is steady"},
                          {"reading", "Steady resolve."},
                          {"qualifications", Json::array()}});
    }
    // With no evidence and a null error a planet gets no article of its own. Tests that need one
    // set an error or add evidence.
    results.push_back({{"position", position},
                       {"evidence", evidence},
                       {"gaps", Json::array()},
                       {"queries", Json::array()},
                       {"partial", false},
                       {"error", nullptr}});
  }
  // The house verse is listed twice among the evidence ids, so three ids must come out as two
  // citations.
  Json summary = {
      {"sections", Json::array({{{"title", "Career"},
                                 {"text", "Authority suits you (Sun:house:/brihat-parashara-hora-shastra/24/1) ."},
                                 {"evidenceIds", Json::array({"Sun:house:/brihat-parashara-hora-shastra/24/1",
                                                              "Sun:sign:/brihat-parashara-hora-shastra/3/4",
                                                              "Sun:house:/brihat-parashara-hora-shastra/24/1"})}}})},
      {"limitations", Json::array()}};
  return Json{{"results", results}, {"summary", summary}};
}

ReportDocumentFacts phaladeshFacts() {
  const auto job = createNativeReportJob("d1-phaladesh", delhi(), kStudyDate);
  // Preparation comes first because the research fixture takes its planets, signs and houses from
  // the natal chart of the prepared record. Only then can the research be attached and the whole
  // read as facts.
  const auto prepared = prepareNativeReportContent(job);
  const Json research = fixtureResearch((*prepared)["natal"]);
  return readReportDocumentFacts(*attachNativeReportResearch(prepared, research["results"], research["summary"]));
}

TEST(ReportSections, ResearchReadingCitesEachVerseOnce) {
  const auto f = phaladeshFacts();
  const auto reading = researchReadingSection(f, {});
  // The section is optional, so the test must stop here before reading through an empty one.
  ASSERT_TRUE(reading);
  EXPECT_EQ(reading->id, "d1-research");
  const auto texts = boxTexts(*reading);
  for (const char* t : {"D1 Reading", "Career", "Authority suits you.",
                        "Brihat Parashara Hora Shastra 24.1;  Brihat Parashara Hora Shastra 3.4"})
    EXPECT_TRUE(has(texts, t)) << t;
  EXPECT_TRUE(contains(texts, "Research and analysis by kirav.sh/duzezIRI"));
  const auto links = hrefs(*reading);
  // The anchor is the evidence id with "verse-" in front and each colon and slash turned into a
  // hyphen. That is why ":/" after "house" becomes a double hyphen.
  EXPECT_TRUE(has(links, "#verse-Sun-house--brihat-parashara-hora-shastra-24-1"));
  EXPECT_EQ(std::count(links.begin(), links.end(), "#verse-Sun-house--brihat-parashara-hora-shastra-24-1"), 1);

  auto none = f;
  // With no summary sections there is nothing to read out, and the chapter is left out instead of
  // printed empty.
  none.research["summary"]["sections"] = Json::array();
  EXPECT_FALSE(researchReadingSection(none, {}));
}

TEST(ReportSections, PositionsChapterCoverageArticlesAndVerseCards) {
  const auto f = phaladeshFacts();
  const Box positions = researchPositionsSection(f, {});
  EXPECT_EQ(positions.id, "d1-positions");
  const auto texts = boxTexts(positions);
  // Several of these are the cleaned forms of the fixture's raw text: the double bar becomes a
  // danda sign, "1.2" becomes "1-2", and the loose spaces around the qualification go.
  for (const char* t : {"D1 Positions", "Graha", "Rashi", "House", "Motion", "Verse not established",
                        "Brihat Parashara Hora Shastra 3.4 (conditional)", "House placement", "Rashi placement",
                        "Gains come through authority.", "english translation", "The Sun, in the 1st house gives fame",
                        "\u0938\u0942\u0930\u094D\u092F\u0903 \u0965 1-2  sa", "Only when the Sun is strong."})
    EXPECT_TRUE(contains(texts, t)) << t;
  // Only the Sun has results, so only it has an article; every in-report citation lands on a card.
  const auto all = ids(positions);
  EXPECT_TRUE(has(all, "d1-position-sun"));
  EXPECT_FALSE(has(all, "d1-position-moon"));
  for (const std::string& href : hrefs(positions))
    if (href.front() == '#') {
      EXPECT_TRUE(has(all, href.substr(1))) << href;
    }
  // The verse also links to its page on the website, built from its location. Such links do not
  // start with # and are skipped by the anchor check above.
  EXPECT_TRUE(
      has(hrefs(positions), std::string(runtime::kWebsiteBaseUrl) + "/literature/brihat-parashara-hora-shastra/24/1"));

  // A graha with an error but no evidence gets an article saying so, with the house sentence.
  auto failed = f;
  // Position 1 is the Moon, whose evidence is empty, so the error alone brings about the article.
  failed.research["results"][1]["error"] = "Research for the Moon did not finish.";
  const Box again = researchPositionsSection(failed, {});
  EXPECT_TRUE(has(ids(again), "d1-position-moon"));
  const auto moreTexts = boxTexts(again);
  EXPECT_TRUE(has(moreTexts, "Research for the Moon did not finish."));
  EXPECT_TRUE(has(moreTexts, "No verified verse for this house yet."));

  // Saturn and Rahu share Capricorn in this chart: the conjunction is Saturn's block alone.
  auto pair = f;
  // Both need an error here, since otherwise neither would have an article and there would be no
  // block to hold the conjunction.
  pair.research["results"][6]["error"] = "Saturn stopped.";
  pair.research["results"][7]["error"] = "Rahu stopped.";
  const auto pairTexts = boxTexts(researchPositionsSection(pair, {}));
  EXPECT_EQ(std::count(pairTexts.begin(), pairTexts.end(), "Saturn\u2013Rahu conjunction"), 1);
  EXPECT_FALSE(has(pairTexts, "Rahu\u2013Saturn conjunction"));
  EXPECT_TRUE(has(pairTexts, "No verified verse for this conjunction yet."));

  // A conjunction cited from the later graha's side: drawn in the first graha's block when that
  // has an article, and never a link to a card that is not drawn.
  auto fromRahu = f;
  // A copy of the Sun's first evidence, with id, facet and partner rewritten. The id is what
  // matters below, because the card's anchor is derived from it.
  Json evidence = f.research["results"][0]["evidence"][0];
  evidence["id"] = "Rahu:conjunction:/saravali/30/1";
  evidence["facet"] = "conjunction";
  evidence["withPlanet"] = "Saturn";
  fromRahu.research["results"][7]["evidence"] = Json::array({evidence});
  // In the first round Saturn has neither evidence nor error, so it has no article, and the card
  // and links to it must both be absent. In the second the error gives Saturn an article and the
  // card appears there.
  for (bool saturnArticle : {false, true}) {
    auto g = fromRahu;
    if (saturnArticle) g.research["results"][6]["error"] = "Saturn stopped.";
    const Box box = researchPositionsSection(g, {});
    const auto anchors = ids(box);
    for (const std::string& href : hrefs(box))
      if (href.front() == '#') {
        EXPECT_TRUE(has(anchors, href.substr(1))) << href;
      }
    EXPECT_EQ(has(anchors, "verse-Rahu-conjunction--saravali-30-1"), saturnArticle);
  }
}

}  // namespace
}  // namespace kirav::reports

namespace kirav::reports {
namespace {

// The whole document laid out with these sections: every index anchor exists and every
// in-report link lands on an anchor, for each kind.
TEST(ReportSections, DocumentsLayOutWithEveryLinkLanding) {
  const struct {
    const char* kind;
    std::vector<std::string> anchors;
  } cases[] = {
      {"guidebook",
       {"birth-record", "chart-D1", "chart-D60", "mangal-dosha", "jaimini-karakas", "bhava-chalit", "ashtakavarga",
        "kp-cusps", "annual-returns", "vimshottari", "sade-sati", "transits"}},
      {"d1-phaladesh",
       {"birth-record", "d1-research", "d1-positions", "d1-position-sun", "chart-D1", "transits",
        "verse-Sun-house--brihat-parashara-hora-shastra-24-1"}},
  };
  for (const auto& c : cases) {
    // The kind is a plain character pointer, so it is wrapped in a string_view to compare the text
    // and not the address.
    const ReportDocumentFacts f = std::string_view(c.kind) == "guidebook" ? facts() : phaladeshFacts();
    const LaidOutReport report = kiravPrepareReportDocument(f, ReportDisplay{});
    for (const auto& id : c.anchors) EXPECT_TRUE(report.anchors.contains(id)) << c.kind << ": " << id;
    int links = 0;
    for (const auto& op : report.operations)
      if (const auto* link = std::get_if<LinkOperation>(&op); link && link->href.front() == '#') {
        ++links;
        EXPECT_TRUE(report.anchors.contains(link->href.substr(1))) << c.kind << ": " << link->href;
      }
    // Keeps the link check from passing on a document that has hardly any links to check.
    EXPECT_GT(links, 10) << c.kind;
    // Sections follow the index order, the research positions before the closing page.
    double previous = -1;
    // Index entries that this kind of report does not contain are skipped. The rest must have
    // strictly rising positions, and starting from -1 lets the first one sit at 0.
    for (const auto& entry : reportIndex()) {
      auto it = report.anchors.find(entry.id);
      if (it == report.anchors.end()) continue;
      EXPECT_GT(it->second, previous) << c.kind << ": " << entry.id;
      previous = it->second;
    }
    if (report.anchors.contains("continue-your-study")) {
      EXPECT_GT(report.anchors.at("continue-your-study"), previous) << c.kind;
    }
  }
  const auto onePage =
      readReportDocumentFacts(*prepareNativeReportContent(createNativeReportJob("one-page", delhi(), kStudyDate)));
  // The one-page report is only required to lay out without an exception.
  EXPECT_NO_THROW((void)kiravPrepareReportDocument(onePage, ReportDisplay{}));
}

}  // namespace
}  // namespace kirav::reports

namespace kirav::reports {
namespace {

// The North Indian labels as laid out fit the cell-centre table by one scale and a shift, and
// the South Indian "H1" sits in the lagna sign's fixed cell whatever the lagna.
TEST(ReportSections, DiagramLabelsSitWhereTheCellsAre) {
  const LaidOutReport report = kiravPrepareReportDocument(facts(), ReportDisplay{});
  // The D1 section comes first among the charts: take the first label of each house.
  std::array<std::optional<std::array<double, 2>>, 13> centres;
  // Labels are recognised by their text, "H", a number, a space and a sign symbol, because the
  // finished operations are a flat list with no houses attached.
  for (const auto& op : report.operations) {
    const auto* t = std::get_if<TextOperation>(&op);
    if (!t || t->text.size() < 3 || t->text[0] != 'H') continue;
    std::size_t end = 1;
    while (end < t->text.size() && std::isdigit(static_cast<unsigned char>(t->text[end]))) ++end;
    if (end == 1 || end >= t->text.size() || t->text[end] != ' ' || end + 1 == t->text.size()) continue;
    // 0xE2 is the first byte of the zodiac symbols in UTF-8. The check turns away texts such as
    // "H1 Lagna", which have the same beginning but are not diagram labels.
    if (static_cast<unsigned char>(t->text[end + 1]) != 0xE2) continue;  // a sign symbol follows
    const int house = std::stoi(t->text.substr(1, end - 1));
    // Only the first label of a house is kept, since later charts repeat them. The array has 13
    // places so that the house number is the index, with place 0 left empty.
    if (house >= 1 && house <= 12 && !centres[house]) centres[house] = {{t->x + t->width / 2, t->y + t->height / 2}};
  }
  // Cell centres as fractions of the square's side, with y growing downwards: house 1 is at the
  // top middle, 4 at the left, 7 at the bottom and 10 at the right.
  static constexpr double kTable[12][2] = {{0.50, 0.19}, {0.25, 0.10}, {0.14, 0.30}, {0.14, 0.50},
                                           {0.14, 0.70}, {0.25, 0.90}, {0.50, 0.81}, {0.75, 0.90},
                                           {0.86, 0.70}, {0.86, 0.50}, {0.86, 0.30}, {0.75, 0.10}};
  // Least squares for x' = s x + a, y' = s y + b.
  double sx = 0, sy = 0, px = 0, py = 0, sxx = 0, sxp = 0;
  for (int h = 1; h <= 12; ++h) {
    ASSERT_TRUE(centres[h]) << "H" << h;
    sx += kTable[h - 1][0];
    sy += kTable[h - 1][1];
    px += (*centres[h])[0];
    py += (*centres[h])[1];
  }
  // Taking the mean from both point sets removes the unknown shift, so only the scale is left to
  // solve for.
  const double mx = sx / 12, my = sy / 12, mpx = px / 12, mpy = py / 12;
  for (int h = 1; h <= 12; ++h) {
    const double dx = kTable[h - 1][0] - mx, dy = kTable[h - 1][1] - my;
    sxx += dx * dx + dy * dy;
    sxp += dx * ((*centres[h])[0] - mpx) + dy * ((*centres[h])[1] - mpy);
  }
  // One scale serves both axes, so a diagram stretched in one direction would not fit. As the
  // table is in fractions of the side, the scale is the side in points.
  const double scale = sxp / sxx;
  double worst = 0;
  for (int h = 1; h <= 12; ++h) {
    const double ex = scale * (kTable[h - 1][0] - mx) + mpx - (*centres[h])[0];
    const double ey = scale * (kTable[h - 1][1] - my) + mpy - (*centres[h])[1];
    // Dividing by the scale turns the miss from points into a fraction of the side. The limit of
    // 0.015 would allow 3 points on a square of 200.
    worst = std::max(worst, std::hypot(ex, ey) / scale);
  }
  std::printf("north indian labels: square %.1f pt, largest miss %.3f %% of the square\n", scale, worst * 100);
  EXPECT_LT(worst, 0.015);

  // Row and column, counted from 1, of each sign's cell by sign index. They run clockwise round
  // the edge of a 4 by 4 grid, from row 1, column 2 to the corner at row 1, column 1.
  static constexpr int kPlaces[12][2] = {{1, 2}, {1, 3}, {1, 4}, {2, 4}, {3, 4}, {4, 4},
                                         {4, 3}, {4, 2}, {4, 1}, {3, 1}, {2, 1}, {1, 1}};
  for (int lagna = 0; lagna < 12; ++lagna) {
    auto f = facts();
    f.charts[0]["result"]["data"]["lagna"]["rashi"]["index"] = lagna;
    const Box section = chartSection(f, 0, {});
    // Points into section, which is why that box is kept in a named variable for the rest of the
    // loop body.
    const Drawing* south = nullptr;
    walk(section, [&](const Box& b) {
      // The diagrams stand side by side in a two-column box, and the South Indian one is the
      // drawing in the second column.
      if (const auto* c = std::get_if<Columns>(&b.content); c && c->columns.size() == 2)
        if (const auto* d = std::get_if<Drawing>(&c->columns[1].children.front().content)) south = d;
    });
    ASSERT_TRUE(south);
    int found = 0;
    // Testing the last three characters for " H1" keeps out H10, H11 and H12. The size check comes
    // first because the subtraction would wrap on a shorter text.
    for (const DrawingText& t : south->texts)
      if (t.text.size() > 3 && t.text.substr(t.text.size() - 3) == " H1") {
        ++found;
        // Cells are 100 units wide, so the division gives the cell number: x = 150 gives 1, plus 1
        // is column 2, as expected for lagna 0.
        EXPECT_EQ(static_cast<int>(t.x / 100) + 1, kPlaces[lagna][1]) << lagna;
        EXPECT_EQ(static_cast<int>(t.y / 100) + 1, kPlaces[lagna][0]) << lagna;
      }
    // Without this count a diagram with no H1 label would pass, as the position checks above would
    // not run.
    EXPECT_EQ(found, 1) << lagna;
  }
}

}  // namespace
}  // namespace kirav::reports
