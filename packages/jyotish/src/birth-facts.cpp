// The chosen chart of the sheet and the facts of a birth record.

#include "kirav/jyotish/birth-facts.hpp"

#include "kirav/engine/chart-tables.hpp"
#include "kirav/runtime/number-text.hpp"

namespace kirav::jyotish {
namespace {

// Turns a profile, its birth texts, panchang and chart into what the birth sheet shows: a chosen
// chart, the list of chart choices, a title and a table of facts. The chart choices and the title
// both read the engine's varga definitions, so their ids and names agree. A chart that cannot be
// computed comes back empty, and a fact whose source pointer is null keeps its row and shows this
// text instead.
constexpr std::string_view kUnavailable = "Unavailable";

}  // namespace

// The try block covers reading the birth record and its moment as well as the chart computation,
// so a standard exception from either ends as nullopt.
std::optional<engine::SelectedChart> calculateSelectedChart(const JyotishProfile& profile,
                                                            std::shared_ptr<const engine::RashiChart> d1,
                                                            std::string_view chartId) {
  try {
    return engine::computeSelectedJyotishChart(birthRecordOf(profile).moment(), chartId, std::move(d1));
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

std::vector<ChartChoice> divisionalChartChoices() {
  std::vector<ChartChoice> out;
  for (const auto& d : engine::jyotishVargaDefinitions)
    out.push_back({std::string(d.id), std::string(d.id) + " " + std::string(d.name)});
  return out;
}

// An id with no definition is shown as it stands. The role is appended after a colon whenever it
// is present, so "D9" with role "Partner" ends in ": Partner".
std::string chartSheetTitle(std::string_view chartId, std::optional<std::string_view> partnerRole) {
  const engine::VargaDefinition* d = engine::findVargaDefinition(chartId);
  std::string title = d ? std::string(d->id) + " " + std::string(d->name) : std::string(chartId);
  if (partnerRole) title += ": " + std::string(*partnerRole);
  return title;
}

// The result has the same fifteen rows in the same order whichever arguments are null, because
// missing data changes a row's value and not its presence.
std::vector<BirthFact> birthRecordFacts(const JyotishProfile* profile, const JyotishBirthTexts* birth,
                                        const BirthPanchang* p, const engine::RashiChart* chart) {
  // The text is built by a callable that runs only when the source is present. Passing a finished
  // string instead would dereference the null pointer before the test.
  auto value = [](bool present, auto&& make) { return present ? std::string(make()) : std::string(kUnavailable); };
  std::vector<BirthFact> out;
  out.push_back({"birth-date", "Birth date", value(birth, [&] { return birth->date; }),
                 "The date of birth in the Gregorian calendar."});
  out.push_back({"birth-time", "Birth time", value(birth, [&] { return birth->time; }),
                 "Sets the rising sign and house positions."});
  out.push_back({"birthplace", "Birthplace", value(profile, [&] { return profile->location; }),
                 "The location used to calculate the birth chart."});
  out.push_back({"timezone", "Timezone", value(profile, [&] { return profile->timezone; }),
                 "Converts local birth time to universal time."});
  // Four decimals with the sign kept: latitude 28.61394 and longitude -77.20902 read "28.6139°,
  // -77.2090°".
  out.push_back({"coordinates", "Coordinates",
                 value(profile,
                       [&] {
                         return runtime::toFixed(profile->latitude, 4) + "\u00B0, " +
                                runtime::toFixed(profile->longitude, 4) + "\u00B0";
                       }),
                 "Latitude and longitude of the birthplace."});
  // This value is fixed text, so it is shown even when the other arguments are null.
  out.push_back({"ayanamsa", "Ayanamsa", "Lahiri", "The correction that aligns zodiac positions with the stars."});
  out.push_back({"tithi", "Tithi", value(p, [&] { return p->tithi.name; }),
                 "The lunar day, measured by the Moon\u2019s angle from the Sun."});
  out.push_back({"vara", "Vara", value(p, [&] { return p->vara.name; }),
                 "The weekday counted from the preceding local sunrise."});
  out.push_back({"nakshatra", "Nakshatra",
                 value(p, [&] { return p->nakshatra.name + ", Pada " + std::to_string(p->nakshatra.pada); }),
                 "The Moon\u2019s star division; Pada identifies one of its four quarters."});
  out.push_back({"yoga", "Yoga", value(p, [&] { return p->yoga.name; }),
                 "One of 27 divisions of the Sun and Moon\u2019s combined zodiac positions."});
  out.push_back({"karana", "Karana", value(p, [&] { return p->karana.name; }), "Half of a Tithi, or lunar day."});
  out.push_back({"chandra-masa", "Chandra Masa",
                 value(p, [&] { return p->chandramasa.name + (p->chandramasa.isAdhika ? " (Adhika)" : ""); }),
                 "The lunar month in the Purnimanta calendar, where months end at full Moon."});
  out.push_back(
      {"vikram-samvat", "Vikram Samvat",
       value(p,
             [&] { return "VS " + std::to_string(p->samvat.vikramSamvat) + " (" + p->samvat.vikramSamvatsara + ")"; }),
       "The calendar year and its name in a repeating 60 year cycle."});
  // A missing chart and a chart without a Moon both give null here, so the row below needs one
  // test for the two cases.
  const engine::ChartPlanet* moon = chart ? chart->byPlanet("Moon") : nullptr;
  out.push_back({"chandra-rashi", "Chandra Rashi", value(moon, [&] { return moon->rashi.name; }),
                 "The Moon\u2019s zodiac sign at birth."});
  out.push_back({"lagna", "Lagna", value(chart, [&] { return chart->lagna.rashi.name; }),
                 "The zodiac sign rising on the eastern horizon at birth."});
  return out;
}

}  // namespace kirav::jyotish
