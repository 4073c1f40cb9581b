// The chart sheet and the birth facts of the details view.

#include "kirav/jyotish/birth-facts.hpp"

#include <gtest/gtest.h>

#include "kirav/jyotish/foreground-run.hpp"
#include "kirav/jyotish/overview.hpp"
#include "kirav/jyotish/study-messages.hpp"

namespace kirav::jyotish {
namespace {

// The birth instant is in UTC: 04:30 plus the 330 minute offset is 10:00 local time, which is why
// the first test passes "10:00 am" as the birth time text.
JyotishProfile delhi() {
  JyotishProfile p;
  p.name = "Asha";
  p.birthDate = "1990-05-15T04:30:00.000Z";
  p.latitude = 28.6139;
  p.longitude = 77.209;
  p.timezone = "Asia/Kolkata";
  p.timezoneOffsetMinutes = 330;
  p.location = "New Delhi, Delhi, India";
  return p;
}

TEST(BirthFacts, EveryFactInOrderOrUnavailable) {
  const JyotishProfile profile = delhi();
  const auto foundation = calculatePersonalJyotishAsync(profile, {});
  ASSERT_TRUE(foundation);
  const JyotishBirthTexts birth{"15 May 1990", "10:00 am"};
  const auto facts = birthRecordFacts(&profile, &birth, &foundation->panchang, foundation->chart.get());
  const char* labels[] = {"Birth date", "Birth time",   "Birthplace",    "Timezone",      "Coordinates",
                          "Ayanamsa",   "Tithi",        "Vara",          "Nakshatra",     "Yoga",
                          "Karana",     "Chandra Masa", "Vikram Samvat", "Chandra Rashi", "Lagna"};
  // The count is asserted before the loop because labels is indexed by the fact's position; an
  // extra fact would otherwise read past the array.
  ASSERT_EQ(facts.size(), std::size(labels));
  for (std::size_t i = 0; i < facts.size(); ++i) EXPECT_EQ(facts[i].label, labels[i]);
  EXPECT_EQ(facts[4].value, "28.6139\u00B0, 77.2090\u00B0");
  EXPECT_EQ(facts[8].value,
            foundation->panchang.nakshatra.name + ", Pada " + std::to_string(foundation->panchang.nakshatra.pada));
  // Only the start is compared, since the name of the year follows the number. The year is 1990 +
  // 57 = 2047, as the birth falls after the spring new year.
  EXPECT_EQ(facts[12].value.substr(0, 8), "VS 2047 ");
  EXPECT_EQ(facts[14].value, "Karka");

  // With no inputs the list keeps its full set of rows; the ayanamsa is a fixed choice and so
  // still has a value.
  const auto none = birthRecordFacts(nullptr, nullptr, nullptr, nullptr);
  for (const auto& f : none) EXPECT_EQ(f.value, f.label == "Ayanamsa" ? "Lahiri" : "Unavailable") << f.label;
}

TEST(ChartSheet, ChoicesTitlesAndTheSelectedChart) {
  const auto choices = divisionalChartChoices();
  ASSERT_EQ(choices.size(), 16u);
  EXPECT_EQ(choices[5].label, "D9 Navamsa");
  EXPECT_EQ(chartSheetTitle("D9", "Vadhu"), "D9 Navamsa: Vadhu");
  EXPECT_EQ(chartSheetTitle("D1"), "D1 Rashi");

  const JyotishProfile profile = delhi();
  const auto foundation = calculatePersonalJyotishAsync(profile, {});
  const auto d1 = calculateSelectedChart(profile, foundation->chart, "D1");
  ASSERT_TRUE(d1);
  // This compares shared pointers, so it demands the same chart object and not merely an equal
  // one: D1 must be handed back without being calculated again.
  EXPECT_EQ(std::get<std::shared_ptr<const engine::RashiChart>>(*d1), foundation->chart);  // the very chart
  for (const auto& c : choices) EXPECT_TRUE(calculateSelectedChart(profile, foundation->chart, c.id)) << c.id;
  EXPECT_FALSE(calculateSelectedChart(profile, foundation->chart, "D8"));
  JyotishProfile early = profile;
  early.birthDate = "1850-01-01T00:00:00.000Z";
  EXPECT_FALSE(calculateSelectedChart(early, nullptr, "D9"));
}

// Both routes get the same profile, chart and fixed instant, so a difference can only come from
// the calculation and not from the clock.
TEST(AdvancedStudies, TheSynchronousCalculatorsAgreeWithTheOverview) {
  const JyotishProfile profile = delhi();
  const auto foundation = calculatePersonalJyotishAsync(profile, {});
  const engine::Instant at = engine::utcInstant(2024, 6, 1);
  const auto calc = createAdvancedStudyCalculators(birthRecordOf(profile), foundation->chart, at);
  const auto overview =
      calculateOverviewStudiesAsync(profile, foundation->chart, foundation->panchang.nakshatra.index, at, {});
  EXPECT_EQ(calc.annualReturns().annualAge, overview.annualReturns.data->annualAge);
  EXPECT_EQ(calc.dasha().pratyantarDasha, overview.dasha.data->pratyantarDasha);
  EXPECT_EQ(calc.sadeSati().state, overview.sadeSati.data->state);
  EXPECT_EQ(calc.transits().grahas[6].rashi, overview.transits.data->grahas[6].rashi);
  EXPECT_EQ(calc.jaiminiEight(), *overview.jaiminiEight.data);
  EXPECT_EQ(calc.chalit().boundaries, overview.chalit.data->boundaries);
}

}  // namespace
}  // namespace kirav::jyotish

namespace kirav::jyotish {
namespace {

TEST(StudyMessages, EveryTextHasItsIdAndBothLanguages) {
  // Building the catalogue is itself a check, before any lookup is made.
  const runtime::MessageCatalogue catalogue({studyMessages()});  // refuses malformed or repeated ids
  const auto en = runtime::Language::English;
  // Null inputs are enough here, because ids, labels and details do not depend on the birth.
  for (const auto& f : birthRecordFacts(nullptr, nullptr, nullptr, nullptr)) {
    EXPECT_EQ(catalogue.text("jyotish.fact." + f.id + ".label", en), f.label);
    EXPECT_EQ(catalogue.text("jyotish.fact." + f.id + ".detail", en), f.detail);
  }
  for (const auto& v : personalStudyViews) EXPECT_EQ(catalogue.text(studyViewMessageId(v.id), en), v.label);
  for (const auto& v : partnerStudyViews) EXPECT_EQ(catalogue.text(studyViewMessageId(v.id, true), en), v.label);
  // A round trip: each sentence is turned into its id and the id back into English, which catches
  // a constant and a table row that have drifted apart.
  for (std::string_view text : {kStudyUnavailable, kStudyNotRequested, kFirstAnnualReturnPending, kTimeoutErrorMessage})
    EXPECT_EQ(catalogue.text(studyTextId(text), en), text);
  for (const runtime::Message& m : studyMessages()) EXPECT_FALSE(m.hi.empty()) << m.id;
  EXPECT_TRUE(studyTextId("Birth Nakshatra unavailable").empty());
}

}  // namespace
}  // namespace kirav::jyotish
