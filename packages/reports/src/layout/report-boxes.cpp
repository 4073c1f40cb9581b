/*
 * Small factories turn text, styles and geometry into the boxes, table rows and path strings that
 * the layout draws. The box factories fill one content type and hand it to boxOf, leaving id,
 * chapter flag and similar fields for the caller to set afterwards. The path helpers write
 * absolute commands, so their coordinates are in the drawing's own space.
 */
#include "kirav/reports/report-boxes.hpp"

#include "kirav/runtime/number-text.hpp"

namespace kirav::reports {

namespace {
std::string num(double x) { return runtime::numberToString(x); }

// Content is taken by value and moved into the box, so callers pass it with std::move to avoid
// copying child boxes or runs.
template <typename Content>
Box boxOf(Content content) {
  Box box;
  box.content = std::move(content);
  return box;
}
}  // namespace

BoxStyle cardStyle(BoxColor background, BoxBorder border, double radius, double padding) {
  BoxStyle style;
  style.background = background;
  style.border = {border, border, border, border};
  style.radius = radius;
  style.padding = {padding, padding, padding, padding};
  return style;
}

TextRun run(std::string text, TextStyle style) { return TextRun{std::move(text), style, {}}; }

Box paragraph(std::string text, TextStyle style, TextAlign align) {
  Paragraph p;
  p.runs.push_back(run(std::move(text), style));
  p.align = align;
  return boxOf(std::move(p));
}

Box paragraph(std::vector<TextRun> runs, TextAlign align) {
  Paragraph p;
  p.runs = std::move(runs);
  p.align = align;
  return boxOf(std::move(p));
}

Box heading(int level, std::string text, TextStyle style) {
  Heading h;
  h.level = level;
  h.runs.push_back(run(std::move(text), style));
  return boxOf(std::move(h));
}

Box block(std::vector<Box> children, BoxStyle style, double gap) {
  return boxOf(Block{style, std::move(children), gap});
}

Box spacer(double height) { return boxOf(Spacer{height}); }

// An empty text still yields a cell, so the cells stay lined up with the columns. The header flag
// only marks the row; any header look has to come from the style.
TableRow textRow(const std::vector<std::string>& texts, TextStyle style, bool header) {
  TableRow row;
  row.header = header;
  for (const auto& text : texts) {
    TableCell cell;
    cell.children.push_back(paragraph(text, style));
    row.cells.push_back(std::move(cell));
  }
  return row;
}

std::string linePath(double x1, double y1, double x2, double y2) {
  return "M" + num(x1) + " " + num(y1) + "L" + num(x2) + " " + num(y2);
}

// For x 10, y 20, width 30 and height 5 this gives "M10 20H40V25H10Z".
std::string rectPath(double x, double y, double width, double height) {
  return "M" + num(x) + " " + num(y) + "H" + num(x + width) + "V" + num(y + height) + "H" + num(x) + "Z";
}

std::string ellipsePath(double cx, double cy, double rx, double ry) {
  // Two half arcs: a single arc between equal end points draws nothing.
  return "M" + num(cx - rx) + " " + num(cy) + "A" + num(rx) + " " + num(ry) + " 0 1 0 " + num(cx + rx) + " " + num(cy) +
         "A" + num(rx) + " " + num(ry) + " 0 1 0 " + num(cx - rx) + " " + num(cy) + "Z";
}

std::string circlePath(double cx, double cy, double r) { return ellipsePath(cx, cy, r, r); }

// Points (0,0), (4,0), (4,3) closed give "M0 0L4 0L4 3Z". No points give an empty string even when
// closed, as a lone "Z" has no start point.
std::string polygonPath(const std::vector<std::array<double, 2>>& points, bool closed) {
  std::string d;
  for (std::size_t i = 0; i < points.size(); ++i) {
    d += (i == 0 ? "M" : "L") + num(points[i][0]) + " " + num(points[i][1]);
  }
  if (closed && !points.empty()) d += "Z";
  return d;
}

std::vector<TextRun> wordmarkRuns(double size, std::string_view suffix) {
  TextStyle mono;
  mono.size = size;
  mono.mono = true;
  mono.numbers = NumberStyle::none;
  TextStyle dot = mono;
  dot.color = {200, 32, 40, 1};
  TextStyle italic = mono;
  italic.mono = false;
  italic.italic = true;
  std::vector<TextRun> runs{run("kirav", mono), run(".", dot), run("sh", italic)};
  if (!suffix.empty()) runs.push_back(run(std::string(suffix), mono));
  return runs;
}

}  // namespace kirav::reports
