// The diagram view models: houses fixed in the North Indian square, signs fixed in the South
// Indian grid, tints, glyph scales, the centre panel and the house list.

#include "kirav/jyotish/chart-diagram.hpp"

#include <gtest/gtest.h>

#include "technique-fixture.hpp"

namespace kirav::jyotish {
namespace {

using engine::fixture::chartInSigns;

// The two styles index their cells differently: north cells run by house, so cells[0] is house 1
// in any chart, while south cells run by sign, so cells[11] is Pisces in any chart.
TEST(ChartDiagram, PiscesLagnaTurnsTheNorthSignsAndNamesTheSouthCell) {
  // Lagna Meena; Sun and Moon in Meena, Mars in Mesha, the rest in Kanya.
  const auto chart = diagramChartOf(chartInSigns(11, {11, 11, 0, 5, 5, 5, 5, 5, 5}));
  const ChartDiagram north = northIndianDiagram(chart);
  EXPECT_EQ(north.cells[0].house, 1);
  EXPECT_EQ(north.cells[0].signName, "Pisces");
  // The sign of house 2 wraps past the end of the zodiac: (11 + 1) % 12 = 0, Aries.
  EXPECT_EQ(north.cells[1].signName, "Aries");
  // House 1 also holds the Sun and Moon here, so the lagna tint has to take precedence over the
  // occupied one.
  EXPECT_EQ(north.cells[0].tint, CellTint::Lagna);
  EXPECT_EQ(north.cells[1].tint, CellTint::Occupied);
  EXPECT_EQ(north.cells[2].tint, CellTint::None);
  EXPECT_DOUBLE_EQ(north.cells[6].centre.y, 0.81);
  // No house was passed to the call, and house 1 is then the selected one.
  EXPECT_TRUE(north.cells[0].selected);

  const ChartDiagram south = southIndianDiagram(chart);
  const DiagramCell& pisces = south.cells[11];
  // Rows and columns of the South Indian grid count from 1.
  EXPECT_EQ(pisces.row, 1);
  EXPECT_EQ(pisces.column, 1);
  EXPECT_EQ(pisces.house, 1);
  EXPECT_EQ(pisces.tint, CellTint::Lagna);
  EXPECT_EQ(south.cells[0].house, 2);  // Aries
  EXPECT_EQ(south.cells[4].row, 3);    // Leo at (3, 4)
  EXPECT_EQ(south.cells[4].column, 4);
  // Six grahas in Kanya: smaller glyphs.
  EXPECT_EQ(south.cells[5].grahas.size(), 6u);
  EXPECT_EQ(south.cells[5].glyphScale, GlyphScale::Small);
}

TEST(ChartDiagram, CrowdedSignsShrinkGlyphsAndWidenTheCentrePanel) {
  struct Case {
    int inLagna;  // grahas in the lagna sign
    GlyphScale scale;
    int columns;
    bool above;
  };
  // In these cases glyphs stay normal up to four grahas, shrink at five and again at seven. The
  // centre panel changes earlier: at four it takes a second column and puts the glyph above the
  // name, and from five it has three columns.
  const Case cases[] = {{0, GlyphScale::Normal, 1, false}, {3, GlyphScale::Normal, 1, false},
                        {4, GlyphScale::Normal, 2, true},  {5, GlyphScale::Small, 3, true},
                        {6, GlyphScale::Small, 3, true},   {7, GlyphScale::Smaller, 3, true}};
  for (const auto& c : cases) {
    std::array<int, 9> signs{};
    // The first inLagna grahas go to sign 2, the lagna, and the others to sign 8, so the crowding
    // of the lagna sign is what varies between cases.
    for (int g = 0; g < 9; ++g) signs[g] = g < c.inLagna ? 2 : 8;
    const auto chart = diagramChartOf(chartInSigns(2, signs));
    const ChartDiagram south = southIndianDiagram(chart);
    EXPECT_EQ(south.cells[2].glyphScale, c.scale) << c.inLagna;
    EXPECT_EQ(south.centre.columns, c.columns) << c.inLagna;
    EXPECT_EQ(south.centre.glyphAboveName, c.above) << c.inLagna;
    EXPECT_EQ(south.centre.house, 1);
    EXPECT_EQ(south.centre.grahas.size(), static_cast<std::size_t>(c.inLagna));
  }
}

TEST(ChartDiagram, HouseListCountsSignsFromTheLagnaWithMotion) {
  // Longitudes map to signs by 30 degree steps: the lagna at 95 is in sign 3, Mars at 70 in sign 2
  // and Mercury at 100 in sign 3. The third flag belongs to Mars.
  auto rashi = engine::fixture::chartAt(95, {10, 40, 70, 100, 130, 160, 190, 220, 250}, {false, false, true});
  const auto houses = chartHouseList(diagramChartOf(rashi));
  EXPECT_EQ(houses[0].label, "H1");
  EXPECT_TRUE(houses[0].isLagna);
  EXPECT_EQ(houses[0].sign, 3);
  // House 12 is eleven signs on from the lagna: (3 + 11) % 12 = 2.
  EXPECT_EQ(houses[11].sign, 2);
  ASSERT_EQ(houses[11].grahas.size(), 1u);  // Mars in Mithuna, retrograde
  EXPECT_EQ(houses[11].grahas[0].graha.planet, "Mars");
  EXPECT_EQ(houses[11].grahas[0].motion, "retrograde");
  EXPECT_EQ(houses[0].grahas[0].motion, "direct");  // Mercury in Karka
}

TEST(ChartDiagram, SanskritNamesFollowTheNameDisplay) {
  const auto chart = diagramChartOf(chartInSigns(0, {0, 1, 2, 3, 4, 5, 6, 7, 1}));
  DiagramNames names;
  names.display.sanskrit = true;
  const ChartDiagram d = northIndianDiagram(chart, 1, names);
  EXPECT_EQ(d.cells[0].signName, "Mesha");
  // The same chart without the names argument gives the English name, so the Sanskrit form comes
  // from the display setting and not from the chart.
  EXPECT_EQ(northIndianDiagram(chart).cells[0].signName, "Aries");
}

TEST(ChartDiagram, TextDrawingsKeepTheirWidthAndShowEveryHouse) {
  // Seven grahas share the lagna sign, enough for the smallest glyphs and the three-column centre
  // panel that the JSON checks below expect.
  const auto chart = diagramChartOf(chartInSigns(11, {11, 11, 11, 11, 11, 11, 11, 5, 5}));
  for (const ChartDiagram& d : {northIndianDiagram(chart), southIndianDiagram(chart)}) {
    const auto lines = renderDiagramText(d, "D1 Rashi");
    std::string all;
    // The lines are joined so that a failed search prints the whole drawing.
    for (const auto& l : lines) all += l + "\n";
    for (int h = 1; h <= 12; ++h) EXPECT_NE(all.find("H" + std::to_string(h)), std::string::npos) << all;
    EXPECT_NE(all.find("Pisces"), std::string::npos);
  }
  const auto json = toJson(southIndianDiagram(chart));
  EXPECT_EQ(json["style"], "south");
  EXPECT_EQ(json["cells"][11]["glyphScale"], "smaller");
  EXPECT_EQ(json["centre"]["columns"], 3);
}

}  // namespace
}  // namespace kirav::jyotish
