#pragma once
// The report's box model: what a section builder returns and what the native layout measures,
// breaks into lines and turns into the laid-out record. Sizes are in points (1 CSS pixel = 0.75
// point); a box is laid out at the width its parent gives it, its height follows from its content.
//
// A box tree is plain data: builders fill the structs (or use the small helpers at the end), the
// layout never changes them. Texts are UTF-8.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace kirav::reports {

struct Box;

// A colour as a style sheet gives it: 0-255 parts and an alpha of 0 to 1. The layout flattens it
// onto white; an alpha of 0 draws nothing.
struct BoxColor {
  double red = 0, green = 0, blue = 0;
  double alpha = 1;
  bool operator==(const BoxColor&) const = default;
};
inline constexpr BoxColor kBlack{0, 0, 0, 1};
inline constexpr BoxColor kTransparent{0, 0, 0, 0};

// How digits in a run are set: monospaced ASCII digits (the default), Devanagari digits in the
// Sanskrit face (verse cards, the cover's verse), or left as they are.
enum class NumberStyle { mono, sanskrit, none };

enum class TextAlign { start, center, end };

// The style of a run of text.
struct TextStyle {
  double size = 8.25;  // points (11 px)
  int weight = 400;    // 500 or more sets the bold (or mono bold) face
  bool italic = false;
  bool mono = false;      // the monospaced face (the wordmark's "kirav", codes)
  bool sanskrit = false;  // a Sanskrit-language element: the Devanagari face, shaped
  BoxColor color = kBlack;
  NumberStyle numbers = NumberStyle::mono;
  bool label = false;  // a label or table header: lower-cased in the one-page layout
};

// A piece of a paragraph in one style, optionally a link ("#id" or a URL under the website).
struct TextRun {
  std::string text;
  TextStyle style;
  std::string href;
};

// Lines of styled runs, broken at the width by the line iterator. Each line is kept whole and the
// paragraph as a whole is a keep range.
struct Paragraph {
  std::vector<TextRun> runs;
  TextAlign align = TextAlign::start;
  double lineHeight = 1.35;  // times the largest size on the line
};

// A section heading (level 1 to 4): kept with the first 24 points of what follows.
struct Heading {
  int level = 2;
  std::vector<TextRun> runs;
  TextAlign align = TextAlign::start;
};

// Background, border and corner radius of a block (a card when it has any of them).
struct BoxBorder {
  double width = 0;  // points; 0 for no border on that side
  BoxColor color = kTransparent;
};
struct BoxStyle {
  BoxColor background = kTransparent;
  std::array<BoxBorder, 4> border{};  // top, right, bottom, left
  double radius = 0;                  // points, at most half the width or height
  std::array<double, 4> padding{};    // top, right, bottom, left
  std::array<double, 4> margin{};     // top, right, bottom, left; vertical margins do not collapse
};
BoxStyle cardStyle(BoxColor background, BoxBorder border, double radius, double padding);

// A vertical stack of boxes.
struct Block {
  BoxStyle style;
  std::vector<Box> children;
  double gap = 0;  // points between children
};

// A row of columns side by side; each column is a stack laid out at its share of the width.
struct Column {
  double weight = 1;  // share of the width after the gaps
  std::vector<Box> children;
};
struct Columns {
  std::vector<Column> columns;
  double gap = 12;
};

// A table: column weights, rows of cells. Every row is a keep range; a row that must stay with the
// next one (a position row and its citations row) says so.
struct TableCell {
  std::vector<Box> children;  // usually one paragraph
  TextAlign align = TextAlign::start;
  BoxColor background = kTransparent;
  int span = 1;  // columns the cell spans
};
struct TableRow {
  std::vector<TableCell> cells;
  bool header = false;
  bool keepWithNext = false;
};
struct Table {
  std::vector<double> columnWeights;  // one per column; empty for equal columns
  std::vector<TableRow> rows;
  double cellPadding = 3;
  BoxBorder rule{0.5, {210, 205, 195, 1}};  // drawn under each row
  BoxColor headerBackground = {245, 241, 232, 1};
};

// A list: one stack per item, with a marker ("01", "02", ... in the monospaced face, a bullet, or
// none) in a gutter.
enum class ListMarker { numbered, bullet, none };
struct ListItem {
  std::vector<Box> children;
};
struct ListBox {
  ListMarker marker = ListMarker::bullet;
  std::vector<ListItem> items;
  double gap = 2;
  TextStyle markerStyle;
};

// A vector drawing in its own coordinates (the view box), scaled to `width` x `height` points.
// Shapes are SVG path data; the helpers below convert lines, rects, circles and polygons.
struct DrawingShape {
  std::string d;
  std::array<double, 6> matrix = {1, 0, 0, 1, 0, 0};  // within the view box
  std::optional<BoxColor> stroke;
  std::optional<BoxColor> fill;
  double strokeWidth = 1;  // view box units
};
// A label inside a drawing, placed by its anchor point in view box units (chart cells, houses).
struct DrawingText {
  double x = 0, y = 0;  // the anchor: horizontal by `align`, vertically the centre of the line
  std::string text;
  TextStyle style;  // size in points, not scaled with the drawing
  TextAlign align = TextAlign::center;
};
struct Drawing {
  double width = 0, height = 0;                      // points
  std::array<double, 4> viewBox = {0, 0, 100, 100};  // min x, min y, width, height
  std::vector<DrawingShape> shapes;
  std::vector<DrawingText> texts;
  TextAlign align = TextAlign::center;  // placement in the width the parent gives
};

// The company's logo image, placed as a brand logo entry of the record.
struct LogoBox {
  double width = 0, height = 0;
  TextAlign align = TextAlign::center;
};

// Empty vertical space.
struct Spacer {
  double height = 0;
};

// How a box takes part in pages and study units.
enum class BoxRole {
  none,
  section,    // a report section: a keep range and a study unit of its own
  unitStart,  // inside a section: starts a new study unit (a dasha sequence, a reference period)
};

// A node of the tree: its content plus what every box may carry.
struct Box {
  std::variant<Block, Paragraph, Heading, Columns, Table, ListBox, Drawing, LogoBox, Spacer> content;
  std::string id;        // its top becomes the anchor of "#id"
  std::string href;      // the whole box links there
  bool chapter = false;  // a new page starts at its top (its anchor moves with the break)
  bool keep = false;     // kept on one page when it fits
  BoxRole role = BoxRole::none;
  bool studyUnitBreak = false;  // for the closing page: groups never join across it
  double minHeight = 0;         // points; content is centred vertically when `centre` is set
  bool centre = false;
};

// ---- Helpers for builders ----

TextRun run(std::string text, TextStyle style = {});
Box paragraph(std::string text, TextStyle style = {}, TextAlign align = TextAlign::start);
Box paragraph(std::vector<TextRun> runs, TextAlign align = TextAlign::start);
Box heading(int level, std::string text, TextStyle style);
Box block(std::vector<Box> children, BoxStyle style = {}, double gap = 0);
Box spacer(double height);
// A row of paragraph cells of the given texts.
TableRow textRow(const std::vector<std::string>& texts, TextStyle style = {}, bool header = false);

// SVG path data of simple shapes, for drawings.
std::string linePath(double x1, double y1, double x2, double y2);
std::string rectPath(double x, double y, double width, double height);
std::string circlePath(double cx, double cy, double r);
std::string ellipsePath(double cx, double cy, double rx, double ry);
std::string polygonPath(const std::vector<std::array<double, 2>>& points, bool closed);

// The product wordmark as runs: mono "kirav", a red ".", italic "sh", then `suffix` (e.g.
// "/jyotish") in the monospaced face.
std::vector<TextRun> wordmarkRuns(double size, std::string_view suffix = {});

}  // namespace kirav::reports
