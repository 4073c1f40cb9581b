// The North and South Indian diagrams as view models, and their text drawing for terminals.

#include "kirav/jyotish/chart-diagram.hpp"

#include <algorithm>
#include <cmath>

namespace kirav::jyotish {
namespace {

// Builds a common view model for two chart styles and renders it as JSON or terminal text.
// diagramChartOf reduces an engine chart to a lagna sign and nine placements; northIndianDiagram
// or southIndianDiagram turns that into twelve cells and a centre panel, which toJson or
// renderDiagramText then reads. Signs count from 0 and houses from 1, with house 1 on the lagna
// sign. The style decides which layout fields a cell carries, so the output functions branch on
// it.
constexpr std::array<std::string_view, 12> kSignSymbols = {"\u2648", "\u2649", "\u264A", "\u264B", "\u264C", "\u264D",
                                                           "\u264E", "\u264F", "\u2650", "\u2651", "\u2652", "\u2653"};

// The remainder in C++ keeps the sign of its left operand, so -1 gives -1 and needs the extra 12
// to become 11.
int wrapSign(int sign) { return ((sign % 12) + 12) % 12; }

// The sign is wrapped here because grahasInSign and chartHouseList compare it for equality with
// values from 0 to 11.
DiagramPlacement placementOf(const engine::ChartPlanet& p) {
  return {p.planet, wrapSign(p.rashi.index), p.house, p.degreeInRashi, p.isRetrograde};
}

DiagramGraha grahaOf(const DiagramPlacement& p, const DiagramNames& names) {
  DiagramGraha g;
  g.planet = p.planet;
  g.name = names.graha(p.planet);
  const auto index = engine::grahaIndex(p.planet);
  // A planet the engine has no index for falls back to the first two bytes of its name and an
  // empty symbol.
  g.abbreviation = index ? std::string(engine::GRAHA_ABBR[*index]) : p.planet.substr(0, 2);
  g.symbol = index ? std::string(engine::grahaSymbols[*index]) : "";
  g.isRetrograde = p.isRetrograde;
  return g;
}

// Counts signs forward from the lagna, inclusive: sign 2 with lagna sign 10 gives -8, wrapped to
// 4, so house 5.
int houseOfSign(int sign, int lagnaSign) { return wrapSign(sign - lagnaSign) + 1; }

// Keeps the order of chart.placements, which therefore sets the order of grahas in cells, the
// centre panel and the text drawing.
std::vector<DiagramGraha> grahasInSign(const DiagramChart& chart, int sign, const DiagramNames& names) {
  std::vector<DiagramGraha> out;
  for (const auto& p : chart.placements)
    if (p.sign == sign) out.push_back(grahaOf(p, names));
  return out;
}

CentrePanel centreOf(const DiagramChart& chart, int house, const DiagramNames& names) {
  CentrePanel c;
  c.house = house;
  // Inverse of houseOfSign: house 5 with lagna sign 10 gives 14, wrapped to sign 2.
  c.sign = wrapSign(chart.lagnaSign + house - 1);
  c.signName = names.sign(c.sign);
  c.grahas = grahasInSign(chart, c.sign, names);
  const std::size_t n = c.grahas.size();
  // Up to three grahas stack in one column, four form a two by two block, and five or more use
  // three columns.
  c.columns = n <= 3 ? 1 : n == 4 ? 2 : 3;
  c.glyphAboveName = n >= 4;
  return c;
}

// An out-of-range selection moves to the nearest end, 0 to house 1 and 15 to house 12, so one cell
// always ends up selected.
int clampHouse(int house) { return std::clamp(house, 1, 12); }

// Fills the fields both styles share; the callers add the layout. The sign must already be within
// 0 to 11, since it indexes kSignSymbols unchecked.
void fillCell(DiagramCell& cell, const DiagramChart& chart, int sign, int selectedHouse, const DiagramNames& names) {
  cell.sign = sign;
  cell.house = houseOfSign(sign, chart.lagnaSign);
  cell.signName = names.sign(sign);
  cell.signSymbol = std::string(kSignSymbols[sign]);
  cell.grahas = grahasInSign(chart, sign, names);
  // House 1 keeps the lagna tint even when grahas stand in it, so occupancy shows in the tint of
  // the other houses only.
  cell.tint = cell.house == 1 ? CellTint::Lagna : cell.grahas.empty() ? CellTint::None : CellTint::Occupied;
  cell.selected = cell.house == selectedHouse;
}

// The outlines of the twelve North Indian cells on the 400 x 400 canvas, house 1 first: the
// frame, the diamond through the side midpoints and both diagonals.
const std::array<std::vector<Point>, 12>& northOutlines() {
  // Each outline lists its corners in order around the cell, with y growing downwards.
  // insidePolygon joins neighbouring points and closes the last to the first, so reordering the
  // corners would change the shape.
  static const std::array<std::vector<Point>, 12> outlines = {{
      {{200, 0}, {300, 100}, {200, 200}, {100, 100}},
      {{0, 0}, {200, 0}, {100, 100}},
      {{0, 0}, {100, 100}, {0, 200}},
      {{0, 200}, {100, 100}, {200, 200}, {100, 300}},
      {{0, 200}, {100, 300}, {0, 400}},
      {{0, 400}, {100, 300}, {200, 400}},
      {{200, 400}, {100, 300}, {200, 200}, {300, 300}},
      {{200, 400}, {300, 300}, {400, 400}},
      {{400, 400}, {300, 300}, {400, 200}},
      {{400, 200}, {300, 300}, {200, 200}, {300, 100}},
      {{400, 200}, {300, 100}, {400, 0}},
      {{400, 0}, {300, 100}, {200, 0}},
  }};
  return outlines;
}

}  // namespace

// Fractions of the canvas side, indexed by house minus one. They scale to any drawing size: house
// 1 lies at (200, 76) on the 400 canvas and at column 32, row 6 in the text drawing.
const std::array<Point, 12> NORTH_INDIAN_CELL_CENTRES = {{{0.50, 0.19},
                                                          {0.25, 0.10},
                                                          {0.14, 0.30},
                                                          {0.14, 0.50},
                                                          {0.14, 0.70},
                                                          {0.25, 0.90},
                                                          {0.50, 0.81},
                                                          {0.75, 0.90},
                                                          {0.86, 0.70},
                                                          {0.86, 0.50},
                                                          {0.86, 0.30},
                                                          {0.75, 0.10}}};

// Row and column, both counted from 1, indexed by sign. Signs run clockwise round the border of a
// four by four grid, from row 1, column 2 to the top left corner, leaving the middle four places
// for the centre panel.
const std::array<std::array<int, 2>, 12> SOUTH_INDIAN_SIGN_PLACES = {
    {{1, 2}, {1, 3}, {1, 4}, {2, 4}, {3, 4}, {4, 4}, {4, 3}, {4, 2}, {4, 1}, {3, 1}, {2, 1}, {1, 1}}};

DiagramChart diagramChartOf(const engine::RashiChart& chart) {
  DiagramChart out;
  out.id = chart.divisional;
  out.lagnaSign = wrapSign(chart.lagna.rashi.index);
  // Reads nine planets by index without checking the size, so the chart must hold at least that
  // many.
  for (std::size_t i = 0; i < 9; ++i) out.placements[i] = placementOf(chart.planets[i]);
  return out;
}

DiagramChart diagramChartOf(const engine::DivisionalChart& chart) {
  DiagramChart out;
  out.id = chart.divisional;
  // A divisional chart carries its lagna sign directly, unlike the overload above, which reads it
  // through the lagna point; the rest of the conversion is the same.
  out.lagnaSign = wrapSign(chart.lagnaRashi.index);
  for (std::size_t i = 0; i < 9; ++i) out.placements[i] = placementOf(chart.planets[i]);
  return out;
}

std::string DiagramNames::sign(int index) const {
  // With applicationNames set, the engine's own names are returned and the display settings are
  // ignored. Wrapping the index keeps the table access in range for any integer.
  if (applicationNames) return std::string(engine::rashiNames[wrapSign(index)]);
  return engine::getJyotishName(engine::nameQueryFor(display, engine::rashiNames[wrapSign(index)]));
}

std::string DiagramNames::graha(std::string_view planet) const {
  if (applicationNames) return std::string(planet);
  return engine::getJyotishName(engine::nameQueryFor(display, planet));
}

std::string_view cellTintName(CellTint tint) {
  switch (tint) {
    case CellTint::Lagna:
      return "lagna";
    case CellTint::Occupied:
      return "occupied";
    // Leaving the switch instead of returning lets the final return also cover a value outside the
    // enumerators.
    case CellTint::None:
      break;
  }
  return "none";
}

std::string_view glyphScaleName(GlyphScale scale) {
  switch (scale) {
    case GlyphScale::Small:
      return "small";
    case GlyphScale::Smaller:
      return "smaller";
    case GlyphScale::Normal:
      break;
  }
  return "normal";
}

std::string_view diagramStyleName(DiagramStyle style) { return style == DiagramStyle::North ? "north" : "south"; }

ChartDiagram northIndianDiagram(const DiagramChart& chart, int selectedHouse, const DiagramNames& names) {
  selectedHouse = clampHouse(selectedHouse);
  ChartDiagram d;
  d.style = DiagramStyle::North;
  d.chartId = chart.id;
  d.lagnaSign = chart.lagnaSign;
  for (int h = 1; h <= 12; ++h) {
    DiagramCell& cell = d.cells[h - 1];
    // Cells are ordered by house, so positions stay fixed while signs rotate: with lagna sign 3,
    // the first cell shows sign 3 and the last shows 14 wrapped to 2.
    fillCell(cell, chart, wrapSign(chart.lagnaSign + h - 1), selectedHouse, names);
    cell.centre = NORTH_INDIAN_CELL_CENTRES[h - 1];
    cell.outline = northOutlines()[h - 1];
  }
  d.centre = centreOf(chart, selectedHouse, names);
  return d;
}

ChartDiagram southIndianDiagram(const DiagramChart& chart, int selectedHouse, const DiagramNames& names) {
  selectedHouse = clampHouse(selectedHouse);
  ChartDiagram d;
  d.style = DiagramStyle::South;
  d.chartId = chart.id;
  d.lagnaSign = chart.lagnaSign;
  for (int s = 0; s < 12; ++s) {
    DiagramCell& cell = d.cells[s];
    // Cells are ordered by sign here, so signs keep their places and the house numbers move with
    // the lagna. Code that looks up a house must read cell.house rather than use the cell's index.
    fillCell(cell, chart, s, selectedHouse, names);
    cell.row = SOUTH_INDIAN_SIGN_PLACES[s][0];
    cell.column = SOUTH_INDIAN_SIGN_PLACES[s][1];
    const std::size_t n = cell.grahas.size();
    // Five or six grahas shrink the glyphs once and seven or more twice; the larger limit has to
    // be tested first.
    cell.glyphScale = n > 6 ? GlyphScale::Smaller : n > 4 ? GlyphScale::Small : GlyphScale::Normal;
  }
  d.centre = centreOf(chart, selectedHouse, names);
  return d;
}

// Lists the houses from the lagna onwards whatever the diagram style, and adds each graha's motion
// as a word.
std::array<HouseListEntry, 12> chartHouseList(const DiagramChart& chart, const DiagramNames& names) {
  std::array<HouseListEntry, 12> out;
  for (int h = 1; h <= 12; ++h) {
    HouseListEntry& e = out[h - 1];
    e.house = h;
    e.label = "H" + std::to_string(h);
    e.isLagna = h == 1;
    e.sign = wrapSign(chart.lagnaSign + h - 1);
    e.signName = names.sign(e.sign);
    for (const auto& p : chart.placements)
      if (p.sign == e.sign) e.grahas.push_back({grahaOf(p, names), p.isRetrograde ? "retrograde" : "direct"});
  }
  return out;
}

namespace {

runtime::Json grahaJson(const DiagramGraha& g) {
  return {{"planet", g.planet},
          {"name", g.name},
          {"abbreviation", g.abbreviation},
          {"symbol", g.symbol},
          {"isRetrograde", g.isRetrograde}};
}

runtime::Json grahaListJson(const std::vector<DiagramGraha>& grahas) {
  // Starting from an explicit array makes an empty house serialise as an empty list.
  runtime::Json out = runtime::Json::array();
  for (const auto& g : grahas) out.push_back(grahaJson(g));
  return out;
}

}  // namespace

runtime::Json toJson(const ChartDiagram& d) {
  runtime::Json cells = runtime::Json::array();
  for (const auto& c : d.cells) {
    runtime::Json cell = {{"house", c.house},
                          {"sign", c.sign},
                          {"signName", c.signName},
                          {"signSymbol", c.signSymbol},
                          {"tint", cellTintName(c.tint)},
                          {"selected", c.selected},
                          {"grahas", grahaListJson(c.grahas)}};
    // The layout fields depend on the style: North cells get a centre and an outline, South cells
    // a row, a column and a glyph scale. Readers should check style before using them.
    if (d.style == DiagramStyle::North) {
      cell["centre"] = {{"x", c.centre.x}, {"y", c.centre.y}};
      runtime::Json outline = runtime::Json::array();
      for (const auto& p : c.outline) outline.push_back({{"x", p.x}, {"y", p.y}});
      cell["outline"] = std::move(outline);
    } else {
      cell["row"] = c.row;
      cell["column"] = c.column;
      cell["glyphScale"] = glyphScaleName(c.glyphScale);
    }
    cells.push_back(std::move(cell));
  }
  // The centre panel limits apply to both styles; the rest of the geometry is a canvas size for
  // North and a grid size for South.
  runtime::Json geometry = {{"centrePanelWidth", kCentrePanelWidth}, {"centrePanelMaxHeight", kCentrePanelMaxHeight}};
  if (d.style == DiagramStyle::North) {
    geometry["canvas"] = kNorthIndianCanvas;
    geometry["cellLabelWidth"] = kCellLabelWidth;
  } else {
    geometry["rows"] = 4;
    geometry["columns"] = 4;
  }
  return {{"style", diagramStyleName(d.style)},
          {"chartId", d.chartId},
          {"lagnaSign", d.lagnaSign},
          {"geometry", std::move(geometry)},
          {"cells", std::move(cells)},
          {"centre",
           {{"house", d.centre.house},
            {"sign", d.centre.sign},
            {"signName", d.centre.signName},
            {"grahas", grahaListJson(d.centre.grahas)},
            {"columns", d.centre.columns},
            {"glyphAboveName", d.centre.glyphAboveName}}}};
}

runtime::Json toJson(const std::array<HouseListEntry, 12>& houses) {
  runtime::Json out = runtime::Json::array();
  for (const auto& h : houses) {
    runtime::Json grahas = runtime::Json::array();
    for (const auto& g : h.grahas) {
      // Reuses the graha object from the diagram JSON and adds motion to it, so a field added in
      // grahaJson appears in both outputs.
      runtime::Json j = grahaJson(g.graha);
      j["motion"] = g.motion;
      grahas.push_back(std::move(j));
    }
    out.push_back({{"house", h.house},
                   {"label", h.label},
                   {"isLagna", h.isLagna},
                   {"sign", h.sign},
                   {"signName", h.signName},
                   {"grahas", std::move(grahas)}});
  }
  return out;
}

// ---- Text drawing ---------------------------------------------------------------------------

namespace {

// Counts the bytes that do not continue a UTF-8 character, those not of the form 10xxxxxx. A
// two-byte letter therefore counts once.
std::size_t codePoints(std::string_view s) {
  std::size_t n = 0;
  for (unsigned char c : s)
    if ((c & 0xC0) != 0x80) ++n;
  return n;
}

// The first `width` code points.
std::string clip(std::string_view s, std::size_t width) {
  std::string out;
  std::size_t n = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const unsigned char c = s[i];
    if ((c & 0xC0) != 0x80) {
      // The limit is tested on lead bytes alone, so the continuation bytes of the last kept
      // character are still copied and no character is split.
      if (n == width) break;
      ++n;
    }
    out += s[i];
  }
  return out;
}

// Cuts or fills to exactly `width` code points. Measuring in bytes would add too few spaces after
// non-ASCII names and shift the borders.
std::string pad(std::string text, std::size_t width) {
  text = clip(text, width);
  const std::size_t n = codePoints(text);
  if (n < width) text.append(width - n, ' ');
  return text;
}

std::string abbreviationOf(const DiagramGraha& g) {
  // Rahu and Ketu get no star even when flagged retrograde. renderNorth looks for this star to
  // write its \"(R)\" mark, so the two must change together.
  const bool node = g.planet == "Rahu" || g.planet == "Ketu";
  return g.abbreviation + (g.isRetrograde && !node ? "*" : "");
}

// Abbreviations three to a line.
std::vector<std::string> grahaLines(const std::vector<DiagramGraha>& grahas, std::size_t perLine = 3) {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < grahas.size(); ++i) {
    // Opens a line at every multiple of perLine, including index 0, so back() below has an element
    // to work on. Five grahas give lines of three and two.
    if (i % perLine == 0) out.emplace_back();
    out.back() += (out.back().empty() ? "" : " ") + abbreviationOf(grahas[i]);
  }
  return out;
}

std::string houseLabel(const DiagramCell& c) { return "H" + std::to_string(c.house) + (c.house == 1 ? " Lagna" : ""); }

// A grid of single-byte cells with UTF-8 overlays per cell (so clipped names keep whole
// characters).
struct Canvas {
  int width, height;
  // Indexed by row, then column. Each string holds one character of any byte length, so columns
  // stay aligned where a flat byte buffer would not.
  std::vector<std::vector<std::string>> cells;
  Canvas(int w, int h) : width(w), height(h), cells(h, std::vector<std::string>(w, " ")) {}
  // Positions off the canvas are ignored, so callers can draw without checking the edges.
  void put(int col, int row, std::string_view glyph) {
    if (row >= 0 && row < height && col >= 0 && col < width) cells[row][col] = std::string(glyph);
  }
  // Writes a text starting at col, one code point per cell.
  void text(int col, int row, std::string_view s) {
    std::size_t i = 0;
    while (i < s.size()) {
      std::size_t len = 1;
      // The lead byte tells the length of the character: 0xE0 to 0xEF, for example, means three
      // bytes. If the text ends early, substr returns what is left.
      const unsigned char c = s[i];
      if (c >= 0xF0)
        len = 4;
      else if (c >= 0xE0)
        len = 3;
      else if (c >= 0xC0)
        len = 2;
      put(col++, row, s.substr(i, len));
      i += len;
    }
  }
  std::vector<std::string> lines() const {
    std::vector<std::string> out;
    for (const auto& r : cells) {
      std::string line;
      for (const auto& c : r) line += c;
      out.push_back(std::move(line));
    }
    return out;
  }
};

bool insidePolygon(double x, double y, const std::vector<Point>& poly) {
  bool in = false;
  for (std::size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
    const Point& a = poly[i];
    const Point& b = poly[j];
    // Even-odd test: each edge crossed to the right of the point flips the result. Comparing y
    // with > on both ends counts a shared corner once and skips horizontal edges, so the division
    // cannot be by zero.
    if ((a.y > y) != (b.y > y) && x < (b.x - a.x) * (y - a.y) / (b.y - a.y) + a.x) in = !in;
  }
  return in;
}

std::vector<std::string> renderNorth(const ChartDiagram& d, std::string_view title) {
  // Two columns per row keep the diagonals at 45 degrees on a terminal's tall cells.
  constexpr int kRows = 33, kCols = 2 * (kRows - 1) + 1;
  // Columns and rows per canvas unit: 64 / 400 = 0.16 and 32 / 400 = 0.08. Dividing by them takes
  // column 32, row 16 back to the canvas centre (200, 200).
  constexpr double sx = (kCols - 1) / kNorthIndianCanvas, sy = (kRows - 1) / kNorthIndianCanvas;
  Canvas canvas(kCols, kRows);
  for (int r = 0; r < kRows; ++r) {
    canvas.put(0, r, "|");
    canvas.put(kCols - 1, r, "|");
  }
  for (int c = 0; c < kCols; ++c) {
    canvas.put(c, 0, "-");
    canvas.put(c, kRows - 1, "-");
  }
  const int half = (kRows - 1) / 2;
  for (int r = 1; r < kRows - 1; ++r) {
    canvas.put(2 * r, r, "\\");
    canvas.put(kCols - 1 - 2 * r, r, "/");
    // The diamond: from the top middle to the side middles and on to the bottom middle.
    const int k = r <= half ? r : kRows - 1 - r;
    // k is the distance from the nearer of the top and bottom rows, and the diamond widens by two
    // columns per step. Row 20 gives k = 12, so its sides stand at columns 8 and 56.
    canvas.put(kCols / 2 - 2 * k, r, r <= half ? "/" : "\\");
    canvas.put(kCols / 2 + 2 * k, r, r <= half ? "\\" : "/");
  }
  // Junctions come last because they overwrite the frame and diagonal characters already placed
  // there.
  for (int corner : {0, kCols - 1}) {
    canvas.put(corner, 0, "+");
    canvas.put(corner, kRows - 1, "+");
  }
  canvas.put(0, half, "+");
  canvas.put(kCols - 1, half, "+");
  canvas.put(kCols / 2, 0, "+");
  canvas.put(kCols / 2, kRows - 1, "+");

  for (const auto& cell : d.cells) {
    std::vector<std::string> text = {houseLabel(cell), cell.signName};
    for (auto& l : grahaLines(cell.grahas)) text.push_back(std::move(l));
    const int centreRow = static_cast<int>(std::lround(cell.centre.y * (kRows - 1)));
    const int centreCol = static_cast<int>(std::lround(cell.centre.x * (kCols - 1)));
    // Centres the block on the cell: four lines start one row above the centre row.
    int row = centreRow - static_cast<int>(text.size() - 1) / 2;
    for (const auto& line : text) {
      // The span of the row inside the cell, one column clear of its lines.
      int lo = kCols, hi = -1;
      for (int c = 1; c < kCols - 1; ++c) {
        // Finds the free columns of this row by mapping each back to canvas units. Requiring a
        // blank excludes the drawn lines. The polygon test goes first because it rejects a
        // negative row before the row is used as an index.
        if (insidePolygon((c + 0.5) / sx - 0.5 / sx, (row + 0.5) / sy - 0.5 / sy, cell.outline) &&
            canvas.cells[row][c] == " ") {
          lo = std::min(lo, c);
          hi = std::max(hi, c);
        }
      }
      // Taking one column off each side needs at least three to leave any room. A row without free
      // columns keeps hi below lo and is skipped too.
      if (hi - lo >= 2) {
        lo += 1, hi -= 1;
        const std::string s = clip(line, hi - lo + 1);
        const int w = static_cast<int>(codePoints(s));
        // Centres the text on the cell, then pushes it inside the free span. The clip above keeps
        // w within that span, so the upper bound never falls below lo, as std::clamp requires.
        const int start = std::clamp(centreCol - w / 2, lo, hi - w + 1);
        canvas.text(start, row, s);
      }
      ++row;
      // Stops before the bottom frame, which also keeps the row index inside the canvas.
      if (row >= kRows - 1) break;
    }
  }
  std::vector<std::string> out = {std::string(title)};
  for (auto& l : canvas.lines()) out.push_back(std::move(l));
  std::string centre = "Selected: House " + std::to_string(d.centre.house) + ", " + d.centre.signName +
                       (d.centre.grahas.empty() ? "" : ": ");
  for (std::size_t i = 0; i < d.centre.grahas.size(); ++i)
    centre +=
        (i ? ", " : "") + d.centre.grahas[i].name + (abbreviationOf(d.centre.grahas[i]).ends_with('*') ? " (R)" : "");
  out.push_back(centre);
  const std::size_t width = kCols;
  // Fills short lines to the drawing's 65 columns; a longer title or summary keeps its full
  // length, since its own size becomes the width.
  for (auto& l : out) l = pad(l, std::max(width, codePoints(l)));
  return out;
}

std::vector<std::string> renderSouth(const ChartDiagram& d, std::string_view title) {
  constexpr std::size_t kCell = 15;
  constexpr int kLines = 5;
  std::array<std::array<const DiagramCell*, 4>, 4> grid{};
  // Places cells by their 1-based row and column, so the diagram must come from
  // southIndianDiagram. The four middle entries stay null and mark the centre panel.
  for (const auto& c : d.cells) grid[c.row - 1][c.column - 1] = &c;
  const std::string rule = [&] {
    std::string b = "+";
    for (int c = 0; c < 4; ++c) b += std::string(kCell, '-') + "+";
    return b;
  }();
  // The blank stretch is 31 wide: two cells of 15 plus the border that would stand between them.
  const std::string innerRule =
      "+" + std::string(kCell, '-') + "+" + std::string(2 * kCell + 1, ' ') + "+" + std::string(kCell, '-') + "+";
  // The centre panel's lines: the title, the selected house and its grahas.
  std::vector<std::string> panel = {std::string(title), "",
                                    "House " + std::to_string(d.centre.house) + ": " + d.centre.signName};
  for (auto& l : grahaLines(d.centre.grahas, 4)) panel.push_back(l);
  std::vector<std::string> out;
  // Carried across rows 1 and 2 and the rule between them, so the panel text flows through 5 + 1 +
  // 5 = 11 lines without a break.
  int panelLine = 0;
  for (int row = 0; row < 4; ++row) {
    if (row == 0 || row == 3)
      out.push_back(rule);
    else if (row == 1)
      out.push_back(innerRule);
    else
      out.push_back("+" + std::string(kCell, '-') + "+" +
                    pad(panelLine < static_cast<int>(panel.size()) ? "  " + panel[panelLine++] : "", 2 * kCell + 1) +
                    "+" + std::string(kCell, '-') + "+");
    for (int line = 0; line < kLines; ++line) {
      std::string text = "|";
      for (int col = 0; col < 4; ++col) {
        const DiagramCell* cell = grid[row][col];
        if (!cell) {
          // The first empty column draws the panel across both middle cells; the second adds
          // nothing, or the line would come out too wide.
          if (col == 1) {
            const std::string p =
                panelLine < static_cast<int>(panel.size()) ? "  " + panel[panelLine++] : std::string();
            text += pad(p, 2 * kCell + 1) + "|";
          }
          continue;
        }
        std::string s;
        if (line == 0) {
          s = cell->signName;
        } else if (line == 1) {
          s = houseLabel(*cell);
        } else {
          const auto lines = grahaLines(cell->grahas);
          if (static_cast<std::size_t>(line - 2) < lines.size()) s = lines[line - 2];
        }
        // pad also clips, so a long sign name cannot push the border out of line.
        text += pad(" " + s, kCell) + "|";
      }
      out.push_back(text);
    }
  }
  out.push_back(rule);
  return out;
}

}  // namespace

std::vector<std::string> renderDiagramText(const ChartDiagram& diagram, std::string_view title) {
  // The title becomes a line above the North drawing but goes inside the centre panel of the South
  // one, where it is clipped to the panel's width.
  return diagram.style == DiagramStyle::North ? renderNorth(diagram, title) : renderSouth(diagram, title);
}

}  // namespace kirav::jyotish
