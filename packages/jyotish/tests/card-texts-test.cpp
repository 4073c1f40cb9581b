// The card texts: goldens of every card for two fixed births with a partner (byte for byte),
// the quoted constants, and the cases of the text and research rules.
// KIRAV_UPDATE_GOLDENS=1 rewrites the golden files.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "card-fixtures.hpp"
#include "kirav/jyotish/card-readers.hpp"
#include "kirav/jyotish/card-texts.hpp"
#include "kirav/jyotish/catalog.hpp"
#include "kirav/jyotish/mangal.hpp"
#include "kirav/jyotish/research-plan.hpp"
#include "kirav/jyotish/study-contexts.hpp"
#include "kirav/runtime/card-context.hpp"

namespace kirav::jyotish {
namespace {

using runtime::Json;
namespace fx = testing;

// KIRAV_SOURCE_ROOT comes from the build, so the goldens are read and rewritten in the source
// tree, whatever folder the test is started from.
const std::filesystem::path kGoldens = std::filesystem::path(KIRAV_SOURCE_ROOT) / "packages/jyotish/tests/golden/cards";

// Compares the whole serialized text, so a change in key order, spacing or number format fails
// just like a change in wording.
void compareGolden(const std::string& name, const Json& context) {
  const std::string text = runtime::writeJson(context, true) + "\n";
  const auto path = kGoldens / (name + ".json");
  // Any value of the variable counts, even "0", because only its presence is tested. Such a run
  // writes the file and returns without comparing, so it says nothing about whether the cards are
  // right.
  if (std::getenv("KIRAV_UPDATE_GOLDENS")) {
    // Binary mode here and in the read below keeps line ends as they are on every platform. The
    // stream does not create folders, so the golden folder has to exist.
    std::ofstream(path, std::ios::binary) << text;
    return;
  }
  std::ifstream in(path, std::ios::binary);
  // An ASSERT leaves only this function, so the caller goes on and one run names every golden that
  // is missing.
  ASSERT_TRUE(in) << "missing golden " << path << " (KIRAV_UPDATE_GOLDENS=1 writes it)";
  std::stringstream s;
  s << in.rdbuf();
  EXPECT_EQ(s.str(), text) << name;
}

// Every personal view, the birth record and two charts of one birth, and the pair views.
void goldensOf(const std::string& who, const JyotishProfile& self, const JyotishProfile& partner, PairingOrder order) {
  const fx::FixtureStudies f = fx::fixtureStudies(self);
  const auto personal = overviewChatContexts(f.studies, *f.foundation.chart, self);
  // Fixes the number of personal views: a new view needs its golden files and a new count here.
  ASSERT_EQ(personal.contexts.size(), 11u);
  for (const auto& [view, context] : personal.contexts) {
    // Leaves goldensOf when a context is absent, since the next lines dereference it. The calling
    // test still goes on to the other birth.
    ASSERT_TRUE(context) << who << " " << view;
    EXPECT_FALSE(runtime::cardContextFault(*context)) << view;
    // The birth and the view make up the file name, as in "asha-annual", so both births keep their
    // goldens in one folder.
    compareGolden(who + "-" + view, *context);
  }
  compareGolden(who + "-birth-record", *birthRecordStudyContext(self, f.foundation, fx::kStudyAt));
  // These two charts cover both forms of the research plan: D1 queries carry no label, while D9
  // queries begin with "D9 Navamsa".
  for (const char* chart : {"D1", "D9"})
    compareGolden(who + "-chart-" + chart, *divisionalChartStudyContext(self, f.foundation, chart, fx::kStudyAt));
  // The partner needs only the foundation, because the comparison works on two foundations and not
  // on the overview studies.
  const BirthFoundation other = *calculatePersonalJyotishAsync(partner, {});
  const auto comparison = compareJyotishStudies(f.foundation, other, order);
  ASSERT_TRUE(comparison);
  // Takes the order given to compareJyotishStudies; with any other order the contexts would be
  // empty and the loop below would stop.
  const auto pair = partnerStudyData(&*comparison, order, self, fx::kStudyAt);
  ASSERT_EQ(pair.contexts.size(), 5u);
  for (const auto& [view, context] : pair.contexts) {
    ASSERT_TRUE(context) << who << " pair " << view;
    compareGolden(who + "-pair-" + view, *context);
  }
}

TEST(CardGoldens, EveryCardOfTwoBirthsWithAPartnerIsByteExact) {
  const JyotishProfile asha = fx::fixtureProfile(fx::kAshaProfile), ravi = fx::fixtureProfile(fx::kRaviProfile);
  // Both calls make Ravi the Vara: here he is the partner under PartnerVara, in the next call he
  // is the person under SelfVara. The two sets of pair goldens therefore differ in who reads the
  // card, not in the roles.
  goldensOf("asha", asha, ravi, PairingOrder::PartnerVara);
  goldensOf("ravi", ravi, asha, PairingOrder::SelfVara);
}

TEST(CardGoldens, AdvancedNatalCardsAreThoseOfTheViews) {
  const JyotishProfile asha = fx::fixtureProfile(fx::kAshaProfile);
  const fx::FixtureStudies f = fx::fixtureStudies(asha);
  // Built directly from the studies, without a profile, and so without the facts about the person
  // that the views carry.
  const auto cards = advancedNatalStudyCards(f.studies, asha.timezone);
  const auto views = overviewChatContexts(f.studies, *f.foundation.chart, asha);
  // The views add only the display facts.
  for (const auto& [id, view] :
       {std::pair{"annual-returns", "annual"}, {"jaimini-karakas", "jaimini"}, {"kp-cusps", "kp"}})
    EXPECT_EQ(withLocalJyotishProfileContext(*cards.at(id), &asha, fx::kStudyAt), *views.contexts.at(view)) << id;
  // A copy, so that one study can be made to fail while the others keep their results.
  OverviewStudies none = f.studies;
  none.kpCusps = StudySlot<KpCusps>::failure(kStudyUnavailable);
  // The entry stays in the result and is empty. A missing entry would make at() throw instead.
  EXPECT_FALSE(advancedNatalStudyCards(none, asha.timezone).at("kp-cusps"));
}

TEST(CardGoldens, PairContextsNeedTheComparisonInTheAskedOrder) {
  const JyotishProfile asha = fx::fixtureProfile(fx::kAshaProfile), ravi = fx::fixtureProfile(fx::kRaviProfile);
  const auto a = *calculatePersonalJyotishAsync(asha, {});
  const auto b = *calculatePersonalJyotishAsync(ravi, {});
  const auto comparison = compareJyotishStudies(a, b, PairingOrder::SelfVara);
  // The comparison was made with SelfVara and is asked for with PartnerVara, so no context may be
  // built from it, as its roles would be the wrong way round.
  const auto other = partnerStudyData(&*comparison, PairingOrder::PartnerVara, asha, fx::kStudyAt);
  for (const auto& [view, context] : other.contexts) EXPECT_FALSE(context) << view;
  // The facts do not depend on the asked order: they are still there, and personalMoon is the Moon
  // sign of the first foundation given to the comparison.
  ASSERT_TRUE(other.facts);
  EXPECT_EQ(other.facts->personalMoon, a.chart->byPlanet("Moon")->rashi.name);  // personal first
  // A view name as last argument limits the result to that view, so the map holds one entry and
  // not five.
  const auto one = partnerStudyData(&*comparison, PairingOrder::SelfVara, asha, fx::kStudyAt, "ashtakoot");
  EXPECT_EQ(one.contexts.size(), 1u);
  EXPECT_TRUE(one.contexts.at("ashtakoot"));
  // Without a comparison there is nothing to take the facts from, so they are absent too.
  const auto none = partnerStudyData(nullptr, PairingOrder::SelfVara, asha, fx::kStudyAt);
  EXPECT_FALSE(none.facts);
}

TEST(CardConstants, QuotedTextsAreExact) {
  // Besides the fixed texts, the table holds fallbacks: an unknown factor gets a general scope,
  // house 13 stays in digits, and an unknown sign name is returned unchanged. Sign names match in
  // any letter case. The last row joins the suffixes of 1, 2, 3, 11, 12, 22 and 113, where 11, 12
  // and 113 take "th" despite their last digit.
  const std::pair<std::string, std::string_view> cases[] = {
      {std::string(vimshottariStudyBasis),
       "Lahiri; birth-Moon Nakshatra; 365.25-day year. Intervals include their start and exclude their end. The birth "
       "interval may show only its remaining balance."},
      {std::string(sadeSatiStudyBasis),
       "Lahiri Saturn arc from the natal Moon sign; exact crossings can change with retrograde motion."},
      {std::string(kpCuspsStudyBasis), "Krishnamurti ayanamsa with Placidus KP cusps."},
      {std::string(transitStudyBasis), "Lahiri positions by whole sign from natal Lagna."},
      {std::string(annualReturnStudyBasis), "Calculated locally from the saved birth profile."},
      {pairingOrderText(PairingOrder::SelfVara), "You as Vara"},
      {pairingOrderText(PairingOrder::PartnerVara), "Partner as Vara"},
      {ashtakootFactorScope("Graha Maitri"), "friendship between the Moon-sign lords"},
      {ashtakootFactorScope("Bhakoot"), "Moon-sign relationship and its traditional household/prosperity themes"},
      {ashtakootFactorScope("Dina"), "a traditional matching factor"},
      {pathuPoruthamFactorScope("SthreeDeergha"), "endurance and support in the traditional pairing"},
      {pathuPoruthamFactorScope("Vedha"), "Nakshatra obstruction pairing"},
      {pathuPoruthamFactorScope("Nadi"), "a traditional matching factor"},
      {severityLabel("purna"), "Purna, all three"},
      {severityLabel("anshik"), "Anshik, partial"},
      {severityLabel("none"), "None"},
      {formatMangalCancellation("Mars aspected by Jupiter (5th aspect)"), "Jupiter's 5th aspect on Mars"},
      {formatMangalCancellation("Mars aspected by Jupiter (7th aspect)"), "Jupiter's 7th aspect on Mars"},
      {formatMangalCancellation("Mars aspected by Jupiter (9th aspect)"), "Jupiter's 9th aspect on Mars"},
      {formatMangalCancellation("Mars in own sign"), "Mars in own sign"},
      {jyotishHelpfulTool("kp-cusps"), "Use studyKpCusps only when An explicit KP or cuspal-sub-lord question."},
      {jyotishHelpfulTool("relationship-facts"),
       "Use one named method—studyAshtakoot, studyPathuPorutham, or studyMangalCompatibility—only when the reader "
       "asks for that calculation."},
      {jyotishStudyDescription("daily-moon-study"),
       "The day’s Moon is compared with your birth Moon to assess Chandra Balam and Tarabala for personal timing."},
      {std::string(birthRecordBasis), "Calculated on this device from the person's locally stored birth profile."},
      {sadeSatiTitle(nullptr), "Sade Sati: Saturn's Moon arc"},
      {houseWord(7), "seventh"},
      {houseWord(13), "13"},
      {jyotishSignSearchTerm("vrischika"), "Scorpio"},
      {jyotishSignSearchTerm("sAGITTARIUS"), "Sagittarius"},
      {jyotishSignSearchTerm("Ophiuchus"), "Ophiuchus"},
      {ordinalSuffix(1) + ordinalSuffix(2) + ordinalSuffix(3) + ordinalSuffix(11) + ordinalSuffix(12) +
           ordinalSuffix(22) + ordinalSuffix(113),
       "stndrdththndth"},
  };
  for (const auto& [got, want] : cases) EXPECT_EQ(got, want);
  EXPECT_EQ(jyotishCards().size(), 18u);
  // The first and last ids pin down both ends of the catalog, so a card added there shows up as
  // well as a change in the count.
  EXPECT_EQ(jyotishCards().front().id, "divisional-chart");
  EXPECT_EQ(jyotishCards().back().id, "annual-returns");
  // An unknown id gives an empty list and does not throw.
  EXPECT_TRUE(jyotishStudyGuideContext("no-such-card").empty());
  // The method reference has to be the last entry of the guide.
  EXPECT_EQ(jyotishStudyGuideContext("sade-sati").back(),
            "Method reference: Declared Saturn-from-Moon transit convention; not a direct verse claim from the indexed "
            "corpus.");
  EXPECT_EQ(runtime::kCardContextOverBudget, "duzezIRI card context exceeds its delivery budget.");
  EXPECT_EQ(runtime::duzezIRICardContextLimits.characters, 24000u);
}

TEST(CardTexts, MangalStatusAndPairDescriptions) {
  // The first stays as constructed and stands for a chart in which no reference is flagged.
  engine::MangalDosha none, cancelled, recorded;
  cancelled.severity = "anshik";
  // Flags only the reference from the Lagna, with Mars in house 7. The Moon and Venus references
  // keep their default house 1, which is why that number appears in the texts below.
  cancelled.fromLagna = {true, 7};
  cancelled.cancellations = {"Mars aspected by Jupiter (5th aspect)", "Mars in own sign"};
  // Copied before its own changes, so both share the flagged house 7 and differ in the afflicted
  // flag and the cancellations, the two values that separate "Recorded" from "Cancelled".
  recorded = cancelled;
  recorded.afflicted = true;
  recorded.cancellations = {};
  EXPECT_EQ(statusLabel(none), "No relevant factor");
  EXPECT_EQ(statusLabel(cancelled), "Cancelled by checks");
  EXPECT_EQ(statusLabel(recorded), "Recorded after checks");
  // The first chart is described as the Vara and the second as the Vadhu, so swapping them would
  // swap the texts below.
  engine::PairMangal pair{recorded, cancelled, true, {}, ""};
  // With no pair cancellation each chart is described in turn. Cancellations follow a dash, so the
  // first chart, which has none, ends at its bracket.
  EXPECT_EQ(describeMangalPair(pair),
            "Vara: Recorded after checks (Lagna house 7, Moon house 1, Venus house 1). Vadhu: Cancelled by checks "
            "(Lagna house 7, Moon house 1, Venus house 1) — Jupiter's 5th aspect on Mars; Mars in own sign");
  pair.cancellations = {"Both charts flagged"};
  // A cancellation for the pair replaces both single descriptions; it is not added to them.
  EXPECT_EQ(describeMangalPair(pair), "Pair cancellation: Both charts flagged");
  const Json card = mangalDoshaStudyCard(cancelled);
  EXPECT_EQ(card["details"]["fromLagna"], "Mars in house 7: flagged");
  // One of the three references is flagged, so the count is 1 although the card reports on all of
  // them.
  EXPECT_EQ(card["details"]["flaggedReferenceCount"], 1);
  EXPECT_EQ(card["searchQuery"], "Mars seventh house");
}

TEST(CardTexts, SignalsAndFactorsFollowTheirRules) {
  std::vector<RelationshipSignal> four = {{"Varna", "Ashtakoot", "supportive"},
                                          {"Tara", "Ashtakoot", "nuanced"},
                                          {"Dina", "Pathu Porutham", "supportive"},
                                          {"Mangal pair check", "Mangal", "nuanced"}};
  // Three signals are named in their given order and the rest are only counted: of four, the last
  // becomes "and 1 more".
  EXPECT_EQ(describeRelationshipSignals(four), "Ashtakoot: Varna, Ashtakoot: Tara, Pathu Porutham: Dina, and 1 more.");
  EXPECT_EQ(describeRelationshipSignals({}), "None recorded in the available calculations.");
  // A full score leaves the calculation out: 1 of 1 ends after the numbers although a reason was
  // given.
  EXPECT_EQ(ashtakootFactorSummary({"Varna", 1, 1, "Brahmin and Kshatriya"}),
            "Varna (a traditional temperament/status grouping): 1 / 1");
  // Below the maximum the reason is added, as for 5 of 6 here.
  EXPECT_EQ(ashtakootFactorSummary({"Gana", 5, 6, "Deva and Manushya"}),
            "Gana (temperament grouping): 5 / 6 — calculation: Deva and Manushya");
  // A low score with an empty reason ends after the numbers, without a dangling "calculation".
  EXPECT_EQ(ashtakootFactorSummary({"Nadi", 0, 8, ""}),
            "Nadi (a traditional constitutional/progeny consideration): 0 / 8");
}

TEST(CardTexts, TransitDegreesRoundToOneDecimal) {
  engine::PlanetaryPositions p;
  // All nine grahas start in sign index 0, so that each change below affects one row only.
  for (int i = 0; i < 9; ++i) p.grahas[i] = {std::string(grahaOrder[i]), 0, {0, "Mesha"}, 0, {}, false};
  p.grahas[0].rashi = {4, "Simha"};
  // Rounds up to a full sign. The label then reads 30.0° while the graha stays in Simha; rounding
  // does not carry it into the next sign.
  p.grahas[0].degreeInRashi = 29.96;
  p.grahas[6].isRetrograde = true;
  const auto rows = transitDisplayData(p, 3);
  EXPECT_EQ(rows[0].degreeLabel, "30.0°");
  // Houses count from the Lagna sign, here index 3: sign 4 is house 2, and sign 0 is (0 - 3 + 12)
  // % 12 + 1 = 10 for the next row.
  EXPECT_EQ(rows[0].house, 2);
  EXPECT_EQ(rows[1].house, 10);
  // Sign indexes run from 0 to 11. The value 12 has to throw and must not wrap around to Mesha.
  p.grahas[2].rashi.index = 12;
  EXPECT_THROW(transitDisplayData(p, 0), std::out_of_range);
}

TEST(CardResearch, QueryFilterKeepsWholeWordsOnly) {
  // Three of the nine inputs remain. Trimming comes before the check for duplicates, so the padded
  // and the plain "Mars seventh house" become one. "Terror" and "errors" survive because they
  // contain "error" only as part of a longer word.
  EXPECT_EQ(filterResearchQueries({" Mars seventh house ", "Unavailable dasha", "Mars error house", "planetary house",
                                   "", "Mars seventh house", "Saturn not active", "Terror sign", "errors of Venus"}),
            (std::vector<std::string>{"Mars seventh house", "Terror sign", "errors of Venus"}));
}

// Fills the fields that the plan tests do not vary with short filler texts. The chart label, the
// Lagna and the placements are what the tests change.
Json divisional(std::string chart, std::string lagna, std::vector<std::string> placements) {
  Json r{{"chart", chart},           {"focus", "f"},    {"introduction", "i"}, {"lagna", lagna}, {"moonRashi", "Mesha"},
         {"placements", placements}, {"reference", "r"}};
  return jyotishKnowledgeCard(*getJyotishCard("divisional-chart"), r);
}

TEST(CardResearch, DivisionalPlansFollowTheChartLabel) {
  // Chosen so that exaltation, debilitation, own sign, conjunction and the special aspects all
  // occur in one chart with Mesha rising, where house and sign numbers agree.
  const std::vector<std::string> placements = {
      "Sun: Mesha, house 1, direct",          "Moon: Mesha, house 1, direct",     "Mars: Makara, house 10, direct",
      "Mercury: Meena, house 12, retrograde", "Jupiter: Dhanus, house 9, direct", "Venus: Tula, house 7, direct",
      "Saturn: Mesha, house 1, direct",       "Rahu: Kanya, house 6, retrograde", "Ketu: Meena, house 12, retrograde"};
  const Json d1 = divisional("D1 Rashi", "Mesha", placements);
  const Json d9 = divisional("D9 Navamsa", "Mesha", placements);
  const auto q1 = d1["searchQueries"].get<std::vector<std::string>>();
  const auto q9 = d9["searchQueries"].get<std::vector<std::string>>();
  // The single searchQuery is the first entry of the plan, and it takes the chart label in the
  // same way as the others.
  EXPECT_EQ(d1["searchQuery"], "Sun first house");
  EXPECT_EQ(d9["searchQuery"], "D9 Navamsa Sun first house");
  // The sizes must agree before the loop below uses one index for both lists.
  ASSERT_EQ(q1.size(), q9.size());
  for (std::size_t i = 0; i < q1.size(); ++i) EXPECT_EQ(q9[i], "D9 Navamsa " + q1[i]);
  auto has = [&](const std::string& q) { return std::find(q1.begin(), q1.end(), q) != q1.end(); };
  // Exaltation first: the Sun in Mesha is exalted, Saturn there debilitated, Jupiter in Dhanus in its own sign.
  EXPECT_TRUE(has("Sun exalted"));
  EXPECT_TRUE(has("Saturn debilitated"));
  EXPECT_TRUE(has("Jupiter own sign"));
  // Makara is the sign of Mars's exaltation and belongs to Saturn, so only the first of these two
  // queries may appear.
  EXPECT_TRUE(has("Mars exalted"));
  EXPECT_FALSE(has("Mars own sign"));
  EXPECT_TRUE(has("Mercury debilitated"));
  EXPECT_TRUE(has("Venus own sign"));
  // With Mesha rising the first lord is Mars, which stands in house 10; the seventh sign is Tula,
  // whose lord Venus is in house 7.
  EXPECT_TRUE(has("first lord Mars tenth house"));
  EXPECT_TRUE(has("seventh lord Venus seventh house"));
  EXPECT_TRUE(has("Sun Venus aspect"));    // 7th from the first house
  EXPECT_TRUE(has("Mars Sun aspect"));     // 4th from the tenth
  EXPECT_TRUE(has("Jupiter Sun aspect"));  // 5th from the ninth
  EXPECT_TRUE(has("Saturn Mars aspect"));  // 10th from the first
  EXPECT_TRUE(has("Sun Moon conjunction"));
  // From house 6 the seventh is house 12, so Rahu does not reach the Sun in house 1.
  EXPECT_FALSE(has("Rahu Sun aspect"));
  // The detail text gives signs by their English names, although the placements were passed in
  // with Mesha.
  EXPECT_EQ(d1["details"]["conjunctions"][0], "Sun + Moon: Sun in Aries, house 1; Moon in Aries, house 1");
  EXPECT_LE(q1.size(), 64u);
  const auto overview = d1["searchOverviewQueries"].get<std::vector<std::string>>();
  // The overview list holds one query for each graha in the order of the placements, so index 3 is
  // Mercury.
  EXPECT_EQ(overview.size(), 9u);
  EXPECT_EQ(overview[3], "Mercury twelfth house");
  // A label "D10" begins with "D1" but is not D1.
  EXPECT_EQ(divisional("D10 Dasamsa", "Mesha", placements)["searchQuery"], "D10 Dasamsa Sun first house");
  // Placements that do not parse leave the plan empty: the fallback query is filtered away.
  const Json empty = divisional("D9 Navamsa", "Mesha", {"Sun in Mesha"});
  // The member is left out altogether and not set to an empty text.
  EXPECT_FALSE(empty.contains("searchQuery"));
}

TEST(CardResearch, QueriesStopAtSixtyFour) {
  // Nine grahas in one sign: 18 base queries and 36 conjunctions, then dignities, lords and aspects past the cap.
  std::vector<std::string> placements;
  // Nine grahas in one house make 9 × 8 / 2 = 36 pairs. With the 18 base queries that is 54, which
  // leaves ten places before the cap.
  for (auto g : grahaOrder) placements.push_back(std::string(g) + ": Mesha, house 1, direct");
  const Json c = divisional("D1", "Mesha", placements);
  // Checks for exactly 64 and not for at most 64, so the list must be filled up to the cap and
  // then cut.
  EXPECT_EQ(c["searchQueries"].size(), 64u);
}

TEST(CardResearch, SmallPlansOfTheOtherCards) {
  // Three shapes of row: the first number after the colon counts and the Sodhana value is ignored,
  // the space after the colon is optional, and a row without a number gives no query.
  Json bindus = Json::array({"Mesha: 28, Sodhana 9", "Vrishabha:31", "Mithuna: x"});
  const Json a = jyotishKnowledgeCard(*getJyotishCard("ashtakavarga"), Json{{"basis", "b"}, {"bindus", bindus}});
  EXPECT_EQ(a["searchQueries"], Json::array({"Sarvashtakavarga 28 bindus", "Sarvashtakavarga 31 bindus"}));
  EXPECT_EQ(a["details"]["planetBindus"], Json::array());  // list default
  const Json chalit = jyotishKnowledgeCard(
      *getJyotishCard("bhava-chalit"),
      Json{{"basis", "b"}, {"houses", Json::array()}, {"placements", {"Mars: Mesha; D1 house 1; Chalit house 12"}}});
  // The row names two houses, and the query follows the Chalit house 12, not the D1 house 1.
  EXPECT_EQ(chalit["searchQueries"], Json::array({"Mars twelfth house"}));
  EXPECT_FALSE(chalit.contains("searchQuery"));  // the plan gives queries only
  // A record that does not fit its card is refused with an exception; no partial card is returned.
  EXPECT_THROW(jyotishKnowledgeCard(*getJyotishCard("kp-cusps"), Json{{"basis", "b"}, {"cusps", {}}, {"x", 1}}),
               std::invalid_argument);
}

TEST(CardContexts, PrepareStudyContextIsNullOnAnyFailure) {
  const JyotishProfile asha = fx::fixtureProfile(fx::kAshaProfile);
  // A builder that has nothing to give is an ordinary case and leads to the same empty result as
  // the failures below.
  EXPECT_FALSE(prepareStudyContext([] { return std::optional<Json>(); }, &asha, fx::kStudyAt));
  EXPECT_FALSE(
      prepareStudyContext([]() -> std::optional<Json> { throw std::runtime_error("x"); }, &asha, fx::kStudyAt));
  // Over the delivery budget: a context of 64 texts of 500 characters.
  Json big{{"details", Json::object()}, {"kind", "jyotish"}, {"title", "t"}};
  // The texts alone make 60 × 500 = 30,000 characters, past the limit of 24,000 before keys and
  // quotes are counted.
  for (int i = 0; i < 60; ++i) big["details"]["k" + std::to_string(i)] = std::string(500, 'x');
  // Shows that the context fails on its size and not on its shape, so that the refusal in the next
  // line tests the budget.
  EXPECT_EQ(runtime::cardContextFault(big), std::string(runtime::kCardContextOverBudget));
  EXPECT_FALSE(prepareStudyContext([&] { return std::optional<Json>(big); }, &asha, fx::kStudyAt));
  // The same kind of context with empty details goes through, which shows that size was the only
  // obstacle above.
  const auto small = prepareStudyContext(
      [] {
        return std::optional<Json>(Json{{"details", Json::object()}, {"kind", "jyotish"}, {"title", "t"}});
      },
      &asha, fx::kStudyAt);
  ASSERT_TRUE(small);
  // The builder returned no details, so this value can only have come from the profile passed
  // beside it.
  EXPECT_EQ((*small)["details"]["location"], "Varanasi");
  EXPECT_EQ((*small)["presentation"]["primary"], Json::array({"approximateAge", "location"}));
}

}  // namespace
}  // namespace kirav::jyotish
