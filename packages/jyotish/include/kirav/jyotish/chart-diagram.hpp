#pragma once
// The two chart diagrams every chart is drawn as, as view models: the North Indian square
// (houses fixed to cells, signs turning with the lagna) and the South Indian grid (signs fixed,
// houses counted from the lagna), each with its centre panel for the selected house, and the
// whole-sign house list. The page, `kirav chart` and the report diagrams all draw from these.

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "kirav/engine/chart-tables.hpp"
#include "kirav/engine/chart.hpp"
#include "kirav/engine/vargas.hpp"
#include "kirav/runtime/json-text.hpp"

namespace kirav::jyotish {

// The signs, houses and motion a diagram needs from a chart (D1 or any varga).
struct DiagramPlacement {
  std::string planet;  // "Sun" .. "Ketu"
  int sign = 0;        // 0 = Mesha
  int house = 1;       // whole signs from the chart's lagna
  double degreeInRashi = 0;
  bool isRetrograde = false;
};
struct DiagramChart {
  std::string id;  // "D1" .. "D60"
  int lagnaSign = 0;
  std::array<DiagramPlacement, 9> placements;  // chart order
};
DiagramChart diagramChartOf(const engine::RashiChart& chart);
DiagramChart diagramChartOf(const engine::DivisionalChart& chart);

// One graha as a diagram shows it.
struct DiagramGraha {
  std::string planet;        // "Sun"
  std::string name;          // the display name ("Sun" or "Surya")
  std::string abbreviation;  // "Su"
  std::string symbol;        // U+2609 ...
  bool isRetrograde = false;
};

// Lagna cell warm (amber), cells holding grahas green, the rest the background.
enum class CellTint { None, Lagna, Occupied };
std::string_view cellTintName(CellTint tint);  // "none", "lagna", "occupied"

// South Indian cells shrink their glyphs above 4 grahas and again above 6.
enum class GlyphScale { Normal, Small, Smaller };
std::string_view glyphScaleName(GlyphScale scale);  // "normal", "small", "smaller"

struct Point {
  double x = 0, y = 0;
};

struct DiagramCell {
  int house = 1;
  int sign = 0;
  std::string signName;
  std::string signSymbol;  // U+2648 Aries ... U+2653 Pisces
  CellTint tint = CellTint::None;
  bool selected = false;
  std::vector<DiagramGraha> grahas;
  GlyphScale glyphScale = GlyphScale::Normal;
  // North Indian: the label centre as fractions of the square, and the cell's outline on the
  // 400 x 400 canvas. South Indian: row and column 1..4 from the top left.
  Point centre;
  std::vector<Point> outline;
  int row = 0, column = 0;
};

// The selected house's sign, number and grahas, in one column for up to 3 grahas, two for 4
// and three above; from 4 on each glyph sits above its name in smaller type.
struct CentrePanel {
  int house = 1;
  int sign = 0;
  std::string signName;
  std::vector<DiagramGraha> grahas;
  int columns = 1;
  bool glyphAboveName = false;
};

enum class DiagramStyle { North, South };
std::string_view diagramStyleName(DiagramStyle style);  // "north", "south"

struct ChartDiagram {
  DiagramStyle style = DiagramStyle::North;
  std::string chartId;
  int lagnaSign = 0;
  // North: houses 1..12 in order. South: signs Mesha..Meena in order.
  std::array<DiagramCell, 12> cells;
  CentrePanel centre;
};

// The names a diagram shows: the stored name display (English by default), or the
// application's own names (rashiNames, "Sun" .. "Ketu") as the terminal prints them.
struct DiagramNames {
  engine::NameDisplayPreference display;
  bool applicationNames = false;
  std::string sign(int index) const;
  std::string graha(std::string_view planet) const;
};

// North Indian cell centres (fractions of the width and height), house 1 first.
extern const std::array<Point, 12> NORTH_INDIAN_CELL_CENTRES;
// South Indian places (row, column from 1 at the top left) of the signs, Mesha first.
extern const std::array<std::array<int, 2>, 12> SOUTH_INDIAN_SIGN_PLACES;
inline constexpr double kNorthIndianCanvas = 400;
// Proportions of the square: a cell label's width, the centre panel's width and its greatest
// height (the panel is centred).
inline constexpr double kCellLabelWidth = 0.24;
inline constexpr double kCentrePanelWidth = 0.42;
inline constexpr double kCentrePanelMaxHeight = 0.44;

// selectedHouse 1..12 (clamped). RangeError-free: a chart's signs are always 0..11.
ChartDiagram northIndianDiagram(const DiagramChart& chart, int selectedHouse = 1, const DiagramNames& names = {});
ChartDiagram southIndianDiagram(const DiagramChart& chart, int selectedHouse = 1, const DiagramNames& names = {});

// The whole-sign house list: house h holds sign (lagna + h - 1) mod 12.
struct HouseListGraha {
  DiagramGraha graha;
  std::string motion;  // "retrograde" or "direct"
};
struct HouseListEntry {
  int house = 1;
  std::string label;  // "H1"
  bool isLagna = false;
  int sign = 0;
  std::string signName;
  std::vector<HouseListGraha> grahas;
};
std::array<HouseListEntry, 12> chartHouseList(const DiagramChart& chart, const DiagramNames& names = {});

// The diagrams and the house list as the page and the reports read them.
runtime::Json toJson(const ChartDiagram& diagram);
runtime::Json toJson(const std::array<HouseListEntry, 12>& houses);

// A text drawing for a terminal: the North Indian square or the South Indian grid, each
// cell with "H" and its house, the sign and the graha abbreviations ("*" marks retrograde),
// the centre panel naming the selected house. Lines of equal width (code points).
std::vector<std::string> renderDiagramText(const ChartDiagram& diagram, std::string_view title);

}  // namespace kirav::jyotish
