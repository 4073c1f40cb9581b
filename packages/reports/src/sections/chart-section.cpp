// The chart section of every divisional chart: heading with the varga's introduction, the
// lagna lord facts, the North and South Indian diagrams side by side, and the house list.

#include <cmath>

#include "kirav/engine/chart-tables.hpp"
#include "kirav/engine/vargas.hpp"
#include "kirav/jyotish/study-slot.hpp"
#include "kirav/runtime/number-text.hpp"
#include "section-support.hpp"

namespace kirav::reports {
namespace sections {
namespace {

// Both diagrams draw in a square view box with this side. The inner diamond and diagonals in
// northDiagram are written with literal 200 and 400, so they line up with the frame only while
// this constant is 400. At that size a diagram 250 points wide gives 400 / 250 = 1.6 view box
// units per point.
constexpr double kCanvas = jyotish::kNorthIndianCanvas;
constexpr double kDiagramWidth = 250;  // points; two fit the content width with their gap
// View box units per point of type: labels are set in points, placed in view box units.
constexpr double kUnitsPerPoint = kCanvas / kDiagramWidth;

// The size is in points, like other type sizes. The colour from bodyStyle is replaced, so a caller
// that gives none gets kInk.
TextStyle diagramText(double size, int weight = 400, BoxColor color = kInk) {
  TextStyle s = bodyStyle(size, weight);
  s.color = color;
  return s;
}

// Normal leaves the switch for the shared return, so a value outside the listed scales also gets
// the full 6.6 points instead of an undefined size.
double glyphSize(jyotish::GlyphScale scale) {
  switch (scale) {
    case jyotish::GlyphScale::Small:
      return 5.6;
    case jyotish::GlyphScale::Smaller:
      return 4.8;
    case jyotish::GlyphScale::Normal:
      break;
  }
  return 6.6;
}

// None falls through to plain white, so every cell gets an explicit fill and both diagrams can
// assign the result without a check.
BoxColor tintOf(jyotish::CellTint tint) {
  switch (tint) {
    case jyotish::CellTint::Lagna:
      return kLagnaTint;
    case jyotish::CellTint::Occupied:
      return kOccupiedTint;
    case jyotish::CellTint::None:
      break;
  }
  return {255, 255, 255, 1};
}

std::string grahaGlyph(const jyotish::DiagramGraha& g) {
  return g.symbol + g.abbreviation + (g.isRetrograde ? "(R)" : "");
}

// Graha glyphs in rows of `perRow`, centred on x from y downwards.
void placeGrahas(Drawing& d, const std::vector<jyotish::DiagramGraha>& grahas, double x, double y, double size,
                 std::size_t perRow, double lineStep) {
  // Each pass builds one row. Since i stays a multiple of perRow, i / perRow is the row number:
  // five grahas with perRow 3 give a row of three at y and a row of two at y + lineStep. An empty
  // list adds no text. perRow must be above zero, or i would not advance.
  for (std::size_t i = 0; i < grahas.size(); i += perRow) {
    std::string line;
    // The std::min call clips the last row when fewer than perRow grahas remain.
    for (std::size_t k = i; k < std::min(grahas.size(), i + perRow); ++k)
      line += (k > i ? " " : "") + grahaGlyph(grahas[k]);
    d.texts.push_back({x, y + lineStep * static_cast<double>(i / perRow), line, diagramText(size, 600)});
  }
}

// The selected house's panel in the box [x, y, w, h] of the view box.
void drawCentrePanel(Drawing& d, const jyotish::CentrePanel& panel, double x, double y, double w, double h) {
  // The callers add this filled frame after their cells and grid lines, so it stands last in the
  // shape list. In the North diagram the diagonals cross the middle of the square, and the white
  // fill has to come after them to cover them.
  DrawingShape frame;
  frame.d = rectPath(x, y, w, h);
  frame.fill = BoxColor{255, 255, 255, 1};
  frame.stroke = kLine;
  frame.strokeWidth = 1.5;
  d.shapes.push_back(frame);
  const double cx = x + w / 2;
  d.texts.push_back({cx, y + 16, panel.signName, diagramText(7.5, 600)});
  d.texts.push_back({cx, y + 32, "House " + std::to_string(panel.house), diagramText(6.5, 400, kMuted)});
  // At least one column, because the value is a divisor just below and in the row and column
  // arithmetic of the loop.
  const int columns = std::max(1, panel.columns);
  const double colWidth = w / columns;
  for (std::size_t i = 0; i < panel.grahas.size(); ++i) {
    const auto& g = panel.grahas[i];
    // Grahas fill the panel row by row. With three columns, the fourth graha (i = 3) gets column 0
    // and row 1.
    const int col = static_cast<int>(i % columns);
    const double row = static_cast<double>(i / columns);
    // Half a column is added to reach the column's middle. For a panel 180 wide with three
    // columns, the centres lie 30, 90 and 150 from its left edge.
    const double gx = x + colWidth * (col + 0.5);
    if (panel.glyphAboveName) {
      // In this layout a graha takes two lines, the symbol and then its name 7.5 points lower, so
      // the row step is 16 points converted to view box units. The one-line layout in the other
      // branch steps by 16 view box units directly.
      const double gy = y + 50 + row * 16 * kUnitsPerPoint;
      d.texts.push_back({gx, gy, g.symbol + (g.isRetrograde ? "(R)" : ""), diagramText(6.5, 600)});
      d.texts.push_back({gx, gy + 7.5 * kUnitsPerPoint, g.name, diagramText(5, 400, kMuted)});
    } else {
      d.texts.push_back(
          {gx, y + 50 + row * 16, g.symbol + " " + g.name + (g.isRetrograde ? " (R)" : ""), diagramText(6.5, 400)});
    }
  }
}

// Shapes are added in a fixed order: tinted cells, grid lines, then the centre panel's frame. The
// lines must follow the cells, whose fills would otherwise lie over them.
Box northDiagram(const jyotish::ChartDiagram& diagram) {
  Drawing d;
  d.width = d.height = kDiagramWidth;
  d.viewBox = {0, 0, kCanvas, kCanvas};
  for (const auto& cell : diagram.cells) {
    DrawingShape s;
    std::vector<std::array<double, 2>> points;
    for (const auto& p : cell.outline) points.push_back({p.x, p.y});
    s.d = polygonPath(points, true);
    s.fill = tintOf(cell.tint);
    d.shapes.push_back(s);
  }
  // The outer frame, the diamond through the middle of each side and the two diagonals cut the
  // square into twelve houses: four rhombi round the centre and eight triangles along the edges.
  for (const std::string& line :
       {rectPath(0, 0, kCanvas, kCanvas), polygonPath({{200, 0}, {400, 200}, {200, 400}, {0, 200}}, true),
        linePath(0, 0, 400, 400), linePath(400, 0, 0, 400)}) {
    DrawingShape s;
    s.d = line;
    s.stroke = kMuted;
    s.strokeWidth = 1.5;
    d.shapes.push_back(s);
  }
  // The shared panel constants are fractions of the canvas side, converted here to view box units.
  const double panelW = jyotish::kCentrePanelWidth * kCanvas, panelH = jyotish::kCentrePanelMaxHeight * kCanvas;
  for (const auto& cell : diagram.cells) {
    // The centre is a fraction of the canvas too. The labels stack round it: house and sign symbol
    // 14 units above, sign name 2 above, and the first graha row 11 below.
    const double x = cell.centre.x * kCanvas, y = cell.centre.y * kCanvas;
    // Cells beside the centre panel keep their labels short of it.
    d.texts.push_back({x, y - 14, houseLabel(cell.house) + " " + cell.signSymbol, diagramText(6.5, 600, kAccent)});
    d.texts.push_back({x, y - 2, cell.signName, diagramText(5.6, 400, kMuted)});
    const double size = glyphSize(cell.glyphScale);
    // Three glyphs to a row. The row step is the type size in view box units with 20 percent
    // leading: on a 400-unit canvas a size of 6.6 gives 6.6 * 1.6 * 1.2, about 12.7 units.
    placeGrahas(d, cell.grahas, x, y + 11, size, 3, size * kUnitsPerPoint * 1.2);
  }
  (void)panelH;
  // The panel sits in the middle of the square, inside the four central rhombi.
  const double ph = std::min(panelH, 44.0 + 26.0 * std::ceil(diagram.centre.grahas.size() /
                                                             static_cast<double>(std::max(1, diagram.centre.columns))));
  // Centred both ways. The height is 44 units plus 26 for each graha row, capped at panelH: four
  // grahas in three columns need two rows, so 96 units before the cap. Those 26 units match the
  // panel's row step of 16 points, which is 25.6 units on a 400-unit canvas.
  drawCentrePanel(d, diagram.centre, (kCanvas - panelW) / 2, (kCanvas - ph) / 2, panelW, ph);
  Box b;
  b.content = std::move(d);
  return b;
}

Box southDiagram(const jyotish::ChartDiagram& diagram) {
  Drawing d;
  d.width = d.height = kDiagramWidth;
  d.viewBox = {0, 0, kCanvas, kCanvas};
  // The South Indian chart is a four by four grid, with its middle two by two block left to the
  // centre panel.
  const double cell = kCanvas / 4;
  for (const auto& c : diagram.cells) {
    // Grid columns and rows count from 1. On a 400-unit canvas, column 3 in row 1 starts at x =
    // 200, y = 0.
    const double x = (c.column - 1) * cell, y = (c.row - 1) * cell;
    DrawingShape s;
    s.d = rectPath(x, y, cell, cell);
    s.fill = tintOf(c.tint);
    s.stroke = kMuted;
    s.strokeWidth = 1.5;
    d.shapes.push_back(s);
    d.texts.push_back({x + cell / 2, y + 14, c.signSymbol + " " + houseLabel(c.house), diagramText(6.5, 600, kAccent)});
    const double size = glyphSize(c.glyphScale);
    // Up to four grahas go two to a row. From five on they go three to a row, which keeps the
    // stack short enough to stay above the sign name at the foot of the cell: nine grahas take
    // three rows instead of five.
    placeGrahas(d, c.grahas, x + cell / 2, y + 38, size, c.grahas.size() > 4 ? 3 : 2, size * 2.2);
    d.texts.push_back({x + cell / 2, y + cell - 12, c.signName, diagramText(5.6, 400, kMuted)});
  }
  drawCentrePanel(d, diagram.centre, cell, cell, 2 * cell, 2 * cell);
  Box b;
  b.content = std::move(d);
  return b;
}

// The chart's signs and houses out of the prepared JSON: D1 keeps its lagna under "lagna",
// a varga under "lagnaRashi"; the house of each graha is counted from that lagna.
std::optional<jyotish::DiagramChart> diagramChartFromJson(std::string_view id, const Json& data) {
  // The result is all or nothing: a missing lagna, a list that does not hold nine grahas, or a
  // graha without sign or name gives nullopt, and the caller then decides what to show.
  jyotish::DiagramChart chart;
  chart.id = std::string(id);
  std::optional<int> lagna;
  // A lagnaRashi that is present but gives no sign leaves lagna empty, so the lookup under "lagna"
  // still gets its turn.
  if (const Json* l = at(data, "lagnaRashi")) lagna = signIndexOf(*l);
  if (!lagna)
    if (const Json* l = at(data, "lagna"))
      if (const Json* r = at(*l, "rashi")) lagna = signIndexOf(*r);
  const Json* planets = at(data, "planets");
  // Exactly nine, because the loop fills placements by index and chartSection later compares two
  // charts slot by slot.
  if (!lagna || !planets || !planets->is_array() || planets->size() != 9) return std::nullopt;
  chart.lagnaSign = *lagna;
  for (std::size_t i = 0; i < 9; ++i) {
    const Json& p = (*planets)[i];
    const Json* r = at(p, "rashi");
    const std::optional<int> sign = signAt(r);
    const auto planet = textAt(p, "planet");
    if (!sign || !planet) return std::nullopt;
    jyotish::DiagramPlacement& out = chart.placements[i];
    out.planet = *planet;
    out.sign = *sign;
    // Adding 12 before the remainder keeps it from going negative. With the lagna at index 10 and
    // the graha at index 1, (1 - 10 + 12) % 12 + 1 gives house 4. A graha in the lagna's own sign
    // gets house 1.
    out.house = (*sign - *lagna + 12) % 12 + 1;
    out.degreeInRashi = numberAt(p, "degreeInRashi").value_or(0);
    // The at() lookup comes first, so the key is read directly only when it exists. An absent or
    // non-boolean value counts as direct motion.
    out.isRetrograde = at(p, "isRetrograde") && p["isRetrograde"].is_boolean() && p["isRetrograde"].get<bool>();
  }
  return chart;
}

// The sign is used as an array index without a check, so it must be a valid index into rashiNames.
// A sign without a lord gives an empty string, which then matches no named placement in
// chartSection.
std::string lordOf(int sign) {
  const auto lord = engine::rashiLord(engine::rashiNames[static_cast<std::size_t>(sign)]);
  return lord ? std::string(*lord) : std::string();
}

}  // namespace
}  // namespace sections

using namespace sections;

Box chartSection(const ReportDocumentFacts& facts, std::size_t index, const SectionOptions& options) {
  const Json& entry = facts.charts.at(index);
  const std::string id = entry.value("id", std::string("D1"));
  // An id without a definition is allowed: the title is then the bare id and the introduction
  // stays empty.
  const engine::VargaDefinition* varga = engine::findVargaDefinition(id);
  std::string title = id + (varga ? " " + std::string(varga->name) : "");
  std::string intro = varga ? std::string(varga->introduction) : "";
  const Json* data = at(entry["result"], "data");
  const auto chart = data ? diagramChartFromJson(id, *data) : std::nullopt;
  // The D1 chart is rebuilt from the natal data so that a varga can be compared with it. If that
  // fails, only the "Same sign as D1" fact is dropped.
  const auto d1 = diagramChartFromJson("D1", facts.natal);

  std::vector<Box> body;
  if (!chart) {
    body.push_back(errorParagraph(jyotish::kStudyUnavailable));
  } else {
    const jyotish::DiagramNames names = diagramNames(options);
    // Facts: the lagna lord and its house here; for vargas the grahas that keep their D1 sign.
    std::vector<std::pair<std::string, std::string>> list;
    const std::string lord = lordOf(chart->lagnaSign);
    // Starts as the unavailable mark and is replaced only if a placement carries exactly the
    // lord's name.
    std::string lordHouse(kUnavailable);
    for (const auto& p : chart->placements)
      if (p.planet == lord) lordHouse = std::to_string(p.house);
    list.push_back({"Lagna Lord", names.graha(lord)});
    list.push_back({"House", lordHouse});
    // D1 itself is excluded because every graha would match. The comparison goes by slot, so both
    // planet lists must name the grahas in the same order. When no graha keeps its sign, the fact
    // is still listed with an empty value.
    if (id != "D1" && d1) {
      std::string same;
      for (std::size_t i = 0; i < 9; ++i)
        if (chart->placements[i].sign == d1->placements[i].sign)
          same += (same.empty() ? "" : ", ") + names.graha(chart->placements[i].planet);
      list.push_back({"Same sign as D1", same});
    }
    body.push_back(factGrid(list, 3));

    // Two diagrams of 250 points and this gap of 12 need 512 points of width.
    Columns diagrams;
    diagrams.gap = 12;
    const auto north = jyotish::northIndianDiagram(*chart, 1, names);
    const auto south = jyotish::southIndianDiagram(*chart, 1, names);
    diagrams.columns.push_back({1, {northDiagram(north), paragraph("North Indian", labelStyle(), TextAlign::center)}});
    diagrams.columns.push_back({1, {southDiagram(south), paragraph("South Indian", labelStyle(), TextAlign::center)}});
    Box pair;
    pair.content = std::move(diagrams);
    pair.keep = true;
    body.push_back(std::move(pair));

    // The house list, two houses to a row.
    Table houses;
    houses.columnWeights = {1, 1};
    const auto entries = jyotish::chartHouseList(*chart, names);
    // Each pass makes one row and reads entries i and i + 1 without a bounds check, so the list
    // must have an even length. A list of twelve houses gives six rows.
    for (std::size_t i = 0; i < entries.size(); i += 2) {
      TableRow row;
      for (std::size_t k = i; k < i + 2; ++k) {
        const auto& h = entries[k];
        std::vector<TextRun> runs{run(h.label, bodyStyle(kBody, 600))};
        if (h.isLagna) {
          TextStyle badge = bodyStyle(kSmall, 600);
          badge.color = kAccent;
          runs.push_back(run(" Lagna", badge));
        }
        runs.push_back(run("  " + signSymbol(h.sign) + " " + h.signName, bodyStyle()));
        TableCell cell;
        cell.children.push_back(paragraph(std::move(runs)));
        // The separator depends on whether a run was already added, so the first graha has no
        // comma before it. A house without grahas gets no second paragraph.
        std::vector<TextRun> grahas;
        for (const auto& g : h.grahas)
          grahas.push_back(run((grahas.empty() ? "" : ", ") + g.graha.symbol + " " + g.graha.name + " " + g.motion,
                               mutedStyle(kSmall + 0.5)));
        if (!grahas.empty()) cell.children.push_back(paragraph(std::move(grahas)));
        row.cells.push_back(std::move(cell));
      }
      houses.rows.push_back(std::move(row));
    }
    body.push_back(tableBox(std::move(houses), "Houses"));
  }
  // The section id is built from the chart id, such as "chart-D1". An unavailable chart still
  // reaches this point, so it keeps its heading and introduction above the error text.
  Box section = studySection("chart-" + id, {run(title, bodyStyle(kTitle, 600))}, "", intro, std::move(body));
  section.chapter = true;
  return section;
}

}  // namespace kirav::reports
