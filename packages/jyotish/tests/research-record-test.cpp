// Completed research records: the positions of a chart, and the refusals of a record that does
// not belong to it or cites what it does not hold.

#include "kirav/jyotish/research-record.hpp"

#include <gtest/gtest.h>

#include "kirav/engine/time-scales.hpp"
#include "kirav/jyotish/foundation.hpp"

namespace kirav::jyotish {
namespace {

using runtime::Json;

// The chart is calculated once and its positions are shared by every test here. The records are
// built from these same values, so a mismatch can come only from a deliberate change.
const std::vector<ResearchPosition>& positions() {
  static const auto p = [] {
    const auto chart = calculateLocalNatalChart(engine::utcInstant(1990, 5, 15, 4, 30), 28.6139, 77.209, StudySignal{});
    return kundaliResearchPositions(chart);
  }();
  return p;
}

// Both quotes used in the valid record are taken word for word from this translation. Change the
// sentence and the quotes together.
Json verse(std::string loc) {
  return {{"loc", std::move(loc)},
          {"literature_name", "Brihat Parashara Hora Shastra"},
          {"name_original", ""},
          {"name_translation", "When the Sun is in the first house the native is brave."},
          {"name_transliteration", ""}};
}

// Nine results, the Sun's with one house citation and the Moon's with a conjunction, and a
// summary citing the Sun's.
Json validRecord() {
  // Results follow the order of the positions, so index 0 is the Sun and index 1 the Moon. The
  // refusal cases below address them by those numbers.
  Json results = Json::array();
  for (const auto& p : positions()) {
    Json evidence = Json::array();
    // Only the Sun and the Moon get evidence. The other seven keep empty lists, which a valid
    // record may have.
    if (p.planet == "Sun")
      evidence.push_back({{"id", "Sun:house:/bphs/3/1"},
                          {"facet", "house"},
                          {"applicability", "direct"},
                          {"verse", verse("/bphs/3/1")},
                          {"quote", "the native is brave"},
                          {"reading", "Courage."},
                          {"qualifications", Json::array()}});
    // A conjunction names its second graha in withPlanet, and a house citation must not have that
    // key; two of the refusals below test each side of this rule.
    if (p.planet == "Moon")
      evidence.push_back({{"id", "Moon+Mars:conjunction:/bphs/4/2-3"},
                          {"facet", "conjunction"},
                          {"withPlanet", "Mars"},
                          {"applicability", "conditional"},
                          {"verse", verse("/bphs/4/2-3")},
                          {"quote", "the native is brave"},
                          {"reading", "Drive."},
                          {"qualifications", {"When strong."}}});
    // The position is written by the library's own conversion, so it agrees with the chart in
    // every field the parser compares.
    results.push_back({{"position", toJson(p)},
                       {"evidence", std::move(evidence)},
                       {"gaps", Json::array()},
                       {"queries", {p.planet + " first house"}},
                       {"partial", false},
                       {"error", nullptr}});
  }
  // Within these braces a list of name and value pairs becomes an object and other lists become
  // arrays. The extra pair around the section therefore makes an array of one object. The cited id
  // must be spelled exactly like the Sun's evidence id above.
  Json summary = {{"sections", {{{"title", "Sun"}, {"text", "Brave."}, {"evidenceIds", {"Sun:house:/bphs/3/1"}}}}},
                  {"limitations", Json::array()}};
  return {{"results", std::move(results)}, {"summary", std::move(summary)}};
}

TEST(ResearchRecord, PositionsOfAChartAreItsGrahasInEnglishSigns) {
  ASSERT_EQ(positions().size(), 9u);
  for (std::size_t i = 0; i < 9; ++i) {
    // The positions come in the fixed graha order, which the numeric indexes in this file rely on.
    EXPECT_EQ(positions()[i].planet, grahaOrder[i]);
    EXPECT_TRUE(std::find(indexedSignNames.begin(), indexedSignNames.end(), positions()[i].sign) !=
                indexedSignNames.end());
  }
}

TEST(ResearchRecord, AValidRecordIsReadAsItIs) {
  const Json record = validRecord();
  // Full equality: the parser returns the content unchanged, with no field added, dropped or
  // rewritten.
  EXPECT_EQ(parseCompletedResearch(record, positions()), record);
}

TEST(ResearchRecord, RecordsThatDoNotFitTheChartAreRefused) {
  struct Case {
    std::string_view what;
    std::function<void(Json&)> change;
    std::string_view message;  // the start of the refusal
  };
  // The return type must be a reference. With a plain auto result the lambda would return a copy,
  // and the changes would not reach the record.
  auto sun = [](Json& r) -> Json& { return r["results"][0]; };
  // Each change breaks one rule on a valid record, and the expected text shows which check reports
  // it. The house is moved by h % 12 + 1, so 5 becomes 6 and 12 becomes 1: still a possible house,
  // hence a mismatch with the chart and not a malformed record. Copying the Sun over the Moon also
  // repeats an evidence id, but the repeated graha is what gets reported.
  const std::vector<Case> cases = {
      {"eight results", [](Json& r) { r["results"].erase(8); }, "Invalid saved research"},
      {"unknown key", [](Json& r) { r["extra"] = 1; }, "Invalid saved research"},
      {"graha twice", [](Json& r) { r["results"][1] = r["results"][0]; }, "Every graha must occur once"},
      {"other house", [&](Json& r) { sun(r)["position"]["house"] = sun(r)["position"]["house"].get<int>() % 12 + 1; },
       "Calculation mismatch"},
      {"retrograde flipped",
       [&](Json& r) { sun(r)["position"]["retrograde"] = !sun(r)["position"]["retrograde"].get<bool>(); },
       "Calculation mismatch"},
      {"Sanskrit sign", [&](Json& r) { sun(r)["position"]["sign"] = "Mesha"; }, "Invalid saved research"},
      {"evidence id twice", [&](Json& r) { r["results"][1]["evidence"][0]["id"] = "Sun:house:/bphs/3/1"; },
       "Invalid research citation"},
      {"conjunction without its graha", [&](Json& r) { r["results"][1]["evidence"][0].erase("withPlanet"); },
       "Invalid research citation"},
      {"house facet with a graha", [&](Json& r) { sun(r)["evidence"][0]["withPlanet"] = "Moon"; },
       "Invalid research citation"},
      {"summary cites absent evidence",
       [](Json& r) { r["summary"]["sections"][0]["evidenceIds"].push_back("Venus:sign:/bphs/9/9"); },
       "Summary cited an unverified source"},
      {"summary without sections", [](Json& r) { r["summary"]["sections"] = Json::array(); }, "Invalid saved research"},
      {"short quote", [&](Json& r) { sun(r)["evidence"][0]["quote"] = "brave"; }, "Invalid saved research"},
      {"location without a verse", [&](Json& r) { sun(r)["evidence"][0]["verse"]["loc"] = "/bphs/intro"; },
       "Invalid saved research"},
      {"upper-case location", [&](Json& r) { sun(r)["evidence"][0]["verse"]["loc"] = "/BPHS/3/1"; },
       "Invalid saved research"},
      {"document id with a slash", [&](Json& r) { sun(r)["evidence"][0]["verse"]["document_id"] = "a/b"; },
       "Invalid saved research"},
      {"eleven queries", [&](Json& r) { sun(r)["queries"] = Json(std::vector<std::string>(11, "q")); },
       "Invalid saved research"},
  };
  for (const Case& c : cases) {
    // A fresh record for each case, because the change edits it in place and would otherwise carry
    // over into the next one.
    Json r = validRecord();
    c.change(r);
    try {
      (void)parseCompletedResearch(r, positions());
      // Reached only when the record was accepted. It marks the test as failed but lets the
      // remaining cases run.
      ADD_FAILURE() << c.what;
    } catch (const ResearchRecordError& e) {
      // Compares only the beginning, since a message may go on with details. An exception of
      // another type is not caught here and fails the test.
      EXPECT_TRUE(std::string_view(e.what()).starts_with(c.message)) << c.what << ": " << e.what();
    }
  }
}

}  // namespace
}  // namespace kirav::jyotish
