/*
 * Turns a tree of boxes into a flat list of drawing operations at absolute positions, with the
 * break points, keep ranges, anchors, sections and logos that go with them. Control recurses from
 * box() into the content() overload for the box's type and back into box() for children. Each call
 * appends to one shared output and returns the height it used, which moves the caller's cursor
 * down. Heights are known only after the children are placed, so backgrounds are inserted and
 * centred content is shifted afterwards. finish() comes last and gives the output away.
 */
#include <unicode/brkiter.h>
#include <unicode/rbbi.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <unordered_map>

#include "kirav/reports/report-assets.hpp"
#include "kirav/reports/report-fonts.hpp"
#include "kirav/reports/report-layout.hpp"

namespace kirav::reports {

// Mixes the colour with white according to its alpha and scales it to 0..1, as the output has no
// transparency. Black at alpha 0.5 gives (0 + 255 * 0.5) / 255 = 0.5 in each part. No value means
// there is nothing to draw.
std::optional<ReportColor> flattenColor(const BoxColor& c) {
  // Written as a negation so that a NaN alpha also counts as invisible.
  if (!(c.alpha > 0)) return std::nullopt;
  const double a = std::min(1.0, c.alpha);
  const auto part = [a](double v) {
    v = std::clamp(v, 0.0, 255.0);
    return (v + (255 - v) * (1 - a)) / 255;
  };
  return ReportColor{part(c.red), part(c.green), part(c.blue)};
}

namespace {

// Accepts ASCII digits and the Devanagari digits U+0966 to U+096F.
bool isDigit(char32_t c) { return (c >= U'0' && c <= U'9') || (c >= 0x966 && c <= 0x96F); }
// These characters join a number only when a digit follows, which splitNumbers checks.
bool isInnerSeparator(char32_t c) {
  switch (c) {
    case U'.':
    case U'/':
    case U',':
    case U':':
    case 0xB0:    // degree
    case 0x2032:  // prime
    case 0x2033:  // double prime
    case U'%':
    case 0x2013:  // en dash
    case 0x2212:  // minus
    case U'-':
      return true;
    default:
      return false;
  }
}

}  // namespace

// Cuts the text into pieces marked as number or not; joined in order they give the text again. "on
// 12.5.1990, at" becomes "on ", "12.5.1990" (number) and ", at". Empty text gives an empty list.
std::vector<std::pair<std::string, bool>> splitNumbers(std::string_view text) {
  const std::u32string u = utf8ToUtf32(text);
  std::vector<std::pair<std::string, bool>> out;
  std::size_t i = 0, plain = 0;
  while (i < u.size()) {
    if (!isDigit(u[i])) {
      ++i;
      continue;
    }
    std::size_t j = i;
    while (j < u.size()) {
      if (isDigit(u[j])) {
        ++j;
      } else if (isInnerSeparator(u[j]) && j + 1 < u.size() && isDigit(u[j + 1])) {
        // Takes the separator together with the digit after it, so "10:30" stays whole. In "3--4"
        // the first dash is followed by a dash, so the number ends at "3" and "4" starts another.
        j += 2;
      } else {
        break;
      }
    }
    if (i > plain) out.emplace_back(utf32ToUtf8(u.substr(plain, i - plain)), false);
    out.emplace_back(utf32ToUtf8(u.substr(i, j - i)), true);
    plain = i = j;
  }
  if (plain < u.size()) out.emplace_back(utf32ToUtf8(u.substr(plain)), false);
  return out;
}

// Replaces ASCII digits alone, so "12" becomes U+0967 U+0968 while separators and other characters
// stay.
std::string devanagariDigits(std::string_view text) {
  std::u32string u = utf8ToUtf32(text);
  for (char32_t& c : u) {
    if (c >= U'0' && c <= U'9') c = 0x966 + (c - U'0');
  }
  return utf32ToUtf8(u);
}

namespace {

constexpr double kHeadingKeep = 24;  // points of what follows a heading kept with it

bool hasDevanagari(std::u32string_view text) {
  return std::any_of(text.begin(), text.end(), [](char32_t c) { return c >= 0x900 && c <= 0x97F; });
}

// The order of the tests is the priority. Number marking goes before the script, and the script
// before mono and italic. One Devanagari character sends the whole piece to the Sanskrit face, and
// an italic piece stays italic whatever its weight.
ReportFont fontFor(const TextStyle& style, bool number, bool sanskritNumber, std::u32string_view text) {
  if (number && sanskritNumber) return ReportFont::sanskrit;
  if (number) return style.weight >= 500 ? ReportFont::monoBold : ReportFont::mono;
  if (style.sanskrit || hasDevanagari(text)) return ReportFont::sanskrit;
  if (style.mono) return style.weight >= 500 ? ReportFont::monoBold : ReportFont::mono;
  if (style.italic) return ReportFont::italic;
  if (style.weight >= 500) return ReportFont::bold;
  return ReportFont::regular;
}

// The no-break space is included, so it too is trimmed at line ends and draws nothing alone.
bool isSpace(char32_t c) { return c == U' ' || c == U'\t' || c == 0xA0 || c == U'\n' || c == U'\r'; }

// One styled piece of a paragraph after number marking.
struct Piece {
  ReportFont font = ReportFont::regular;
  double size = 0;
  // Without a colour the piece still takes up its width on the line but is not drawn.
  std::optional<ReportColor> color;
  std::string href;
};

class Layouter {
 public:
  // Only a reference to the options is kept, so they must outlive the Layouter.
  Layouter(double width, const BoxLayoutOptions& options) : options_(options) { out_.width = width; }

  // Runs once, after the root box is placed. Nested chapter boxes can push the same top twice, so
  // the breaks are sorted and then reduced to distinct values. For a repeated id, emplace leaves
  // the first position in place.
  BoxLayout finish(double height) {
    out_.height = height;
    std::sort(out_.breaks.begin(), out_.breaks.end());
    out_.breaks.erase(std::unique(out_.breaks.begin(), out_.breaks.end()), out_.breaks.end());
    for (auto& [id, y] : anchorList_) out_.anchors.emplace(id, y);
    return std::move(out_);
  }

  // Lays a box out with its top at `y`; returns its height including margins.
  double box(const Box& b, double x, double y, double width, std::size_t depth = 0) {
    // The root is at depth 0, so depth 200 still works and 201 throws, rather than letting the
    // recursion run on.
    if (depth > 200) throw RenderError("layout_failed", "Report boxes nest too deeply");
    // An index is kept, not a reference, because nested sections grow the vector and may move its
    // elements.
    std::size_t sectionIndex = out_.sections.size();
    if (b.role == BoxRole::section) {
      // The bottom is provisional until the height is known at the end of this method. The
      // section's own top counts as its first unit top.
      out_.sections.push_back(PlacedSection{b.id, y, y, {y}});
      openSections_.push_back(sectionIndex);
    } else if (b.role == BoxRole::unitStart && !openSections_.empty()) {
      // A unit start belongs to the innermost open section and is not recorded outside one.
      out_.sections[openSections_.back()].unitTops.push_back(y);
    }
    if (!b.id.empty()) anchorList_.emplace_back(b.id, y);
    if (b.chapter) out_.breaks.push_back(y);
    const Mark inner = mark();  // the box's own anchor, break and section stay at its top

    double h = std::visit([&](const auto& c) { return content(c, x, y, width, depth); }, b.content);
    if (h < b.minHeight) {
      // Moves what the content added by half of the spare height: content of 40 in a minimum of
      // 100 goes down by 30.
      if (b.centre) shiftSince(inner, (b.minHeight - h) / 2);
      h = b.minHeight;
    }
    // Keep ranges and the link below come after the minimum height is applied, so they cover the
    // full box.
    if (b.keep || b.role == BoxRole::section) out_.keep.push_back({y, y + h});
    if (!b.href.empty()) link(b.href, x, y, width, h);
    if (b.role == BoxRole::section) {
      out_.sections[sectionIndex].bottom = y + h;
      openSections_.pop_back();
    }
    return h;
  }

 private:
  // The lengths of the output lists at one moment. What is added later goes behind those
  // positions, so the entries from there on belong to the content placed since.
  struct Mark {
    std::size_t ops, keep, breaks, anchors, logos, sections, headings;
  };
  Mark mark() const {
    return {out_.operations.size(), out_.keep.size(),     out_.breaks.size(),  anchorList_.size(),
            out_.logos.size(),      out_.sections.size(), headingKeeps_.size()};
  }

  // Moves down everything placed since the mark. Positions held in several lists have to move
  // together, or anchors and keep ranges would no longer match the drawing. The heading list holds
  // indexes, not positions, and so needs no change.
  void shiftSince(const Mark& m, double dy) {
    for (std::size_t i = m.ops; i < out_.operations.size(); ++i) {
      std::visit(
          [dy](auto& op) {
            op.y += dy;
            // A path is placed by its matrix, whose last entry is the vertical offset; changing y
            // alone would move its box but not its shape.
            if constexpr (std::is_same_v<std::decay_t<decltype(op)>, PathOperation>) op.matrix[5] += dy;
          },
          out_.operations[i]);
    }
    for (std::size_t i = m.keep; i < out_.keep.size(); ++i) out_.keep[i].top += dy, out_.keep[i].bottom += dy;
    for (std::size_t i = m.breaks; i < out_.breaks.size(); ++i) out_.breaks[i] += dy;
    for (std::size_t i = m.anchors; i < anchorList_.size(); ++i) anchorList_[i].second += dy;
    for (std::size_t i = m.logos; i < out_.logos.size(); ++i) out_.logos[i].y += dy;
    for (std::size_t i = m.sections; i < out_.sections.size(); ++i) {
      auto& s = out_.sections[i];
      s.top += dy, s.bottom += dy;
      for (double& t : s.unitTops) t += dy;
    }
  }

  // A heading keeps 24 points of what follows, but never past the end of the box holding it.
  void clampHeadings(const Mark& m, double bottom) {
    for (std::size_t i = m.headings; i < headingKeeps_.size(); ++i) {
      auto& k = out_.keep[headingKeeps_[i]];
      // A heading that ends at 30 keeps up to 54. If its block ends at 40, the range is cut to 40,
      // but not to less than its own top.
      k.bottom = std::max(k.top, std::min(k.bottom, bottom));
    }
  }

  void link(const std::string& href, double x, double y, double w, double h) {
    if (w > 0 && h > 0) out_.operations.push_back(LinkOperation{x, y, w, h, href});
  }

  // Builds a box's background and borders and inserts them at index at, the position before its
  // children's operations, so that they come ahead of the children in the list.
  void rect(std::size_t at, double x, double y, double w, double h, const BoxStyle& s) {
    std::vector<ReportOperation> ops;
    // The radius is held to half of the shorter side: 8 on a box 40 by 10 becomes 5.
    const double radius = std::clamp(s.radius, 0.0, std::min({100.0, w / 2, h / 2}));
    if (auto bg = flattenColor(s.background)) ops.push_back(RectOperation{x, y, w, h, *bg, radius, {}, {}, false});
    const auto& b = s.border;
    const bool same = b[0].width == b[1].width && b[0].width == b[2].width && b[0].width == b[3].width &&
                      b[0].color == b[1].color && b[0].color == b[2].color && b[0].color == b[3].color;
    // An even, rounded border becomes one outlined rectangle. It is inset by half the border width
    // so that the outer edge of the stroke meets the box: with width 4 it starts 2 further in, is
    // 4 narrower, and has a radius smaller by 2.
    if (same && radius > 0 && b[0].width > 0) {
      if (auto c = flattenColor(b[0].color)) {
        const double bw = std::min(20.0, b[0].width);
        ops.push_back(
            RectOperation{x + bw / 2, y + bw / 2, w - bw, h - bw, *c, std::max(0.0, radius - bw / 2), *c, bw, true});
      }
    } else {
      // Otherwise the borders are filled strips in the order top, right, bottom, left, with square
      // corners. Sides without width or colour are skipped.
      const double boxes[4][4] = {{x, y, w, b[0].width},
                                  {x + w - b[1].width, y, b[1].width, h},
                                  {x, y + h - b[2].width, w, b[2].width},
                                  {x, y, b[3].width, h}};
      for (int side = 0; side < 4; ++side) {
        if (!(b[side].width > 0)) continue;
        if (auto c = flattenColor(b[side].color)) {
          ops.push_back(
              RectOperation{boxes[side][0], boxes[side][1], boxes[side][2], boxes[side][3], *c, 0, {}, {}, false});
        }
      }
    }
    out_.operations.insert(out_.operations.begin() + static_cast<std::ptrdiff_t>(at), ops.begin(), ops.end());
  }

  // Margins, padding and borders are indexed top, right, bottom, left. With margin 10, border 1,
  // padding 5 and one child of height 20 at y 0, the child starts at 16, the bordered box is 32
  // high and the return value is 52.
  double content(const Block& b, double x, double y, double width, std::size_t depth) {
    const auto& s = b.style;
    const double top = y + s.margin[0];
    const double bx = x + s.margin[3];
    const double bw = std::max(0.0, width - s.margin[1] - s.margin[3]);
    const double inner = bw - s.padding[1] - s.padding[3] - s.border[1].width - s.border[3].width;
    // Too little width is reported through the flag, and the children are still laid out with
    // width 0.
    if (inner < 0) out_.overflow = true;
    // Both positions have to be taken before the children add anything: at places the background,
    // start limits the headings.
    const std::size_t at = out_.operations.size();
    const Mark start = mark();
    double cy = top + s.border[0].width + s.padding[0];
    for (std::size_t i = 0; i < b.children.size(); ++i) {
      if (i > 0) cy += b.gap;
      cy += box(b.children[i], bx + s.border[3].width + s.padding[3], cy, std::max(0.0, inner), depth + 1);
    }
    const double h = cy + s.padding[2] + s.border[2].width - top;
    rect(at, bx, top, bw, h, s);
    clampHeadings(start, top + h);
    return s.margin[0] + h + s.margin[2];
  }

  double content(const Spacer& s, double, double, double, std::size_t) { return std::max(0.0, s.height); }

  // Logos go to a list of their own instead of the operations. The left edge is held at 0 or more,
  // which the report reader also demands.
  double content(const LogoBox& l, double x, double y, double width, std::size_t) {
    const double w = std::min(l.width, 180.0), h = std::min(l.height, 180.0);
    const double lx = x + (l.align == TextAlign::center ? (width - w) / 2 : l.align == TextAlign::end ? width - w : 0);
    out_.logos.push_back(BrandLogo{std::max(0.0, lx), y, w, h});
    out_.keep.push_back({y, y + h});
    return h;
  }

  // The width left after the gaps is shared by weight: 100 wide with a gap of 10 and weights 1 and
  // 3 gives 22.5 and 67.5. The tallest column sets the height.
  double content(const Columns& c, double x, double y, double width, std::size_t depth) {
    double total = 0;
    for (const auto& col : c.columns) total += std::max(0.0, col.weight);
    const double avail = width - c.gap * (c.columns.empty() ? 0 : double(c.columns.size() - 1));
    if (avail < 0) out_.overflow = true;
    double cx = x, h = 0;
    for (const auto& col : c.columns) {
      // If no weight is positive the columns get width 0, which also avoids dividing by zero.
      const double w = total > 0 ? std::max(0.0, avail) * std::max(0.0, col.weight) / total : 0;
      double cy = y;
      for (const auto& child : col.children) cy += box(child, cx, cy, w, depth + 1);
      h = std::max(h, cy - y);
      cx += w + c.gap;
    }
    return h;
  }

  double content(const Table& t, double x, double y, double width, std::size_t depth) {
    // The column count is the larger of the given weights and the widest row with its spans
    // counted; a span below 1 counts as 1.
    std::size_t columns = t.columnWeights.size();
    for (const auto& r : t.rows) {
      std::size_t n = 0;
      for (const auto& c : r.cells) n += std::size_t(std::max(1, c.span));
      columns = std::max(columns, n);
    }
    if (columns == 0) return 0;
    // Columns beyond the given weights get weight 1.
    std::vector<double> weights(columns, 1);
    for (std::size_t i = 0; i < t.columnWeights.size(); ++i) weights[i] = std::max(0.0, t.columnWeights[i]);
    double total = 0;
    for (double w : weights) total += w;
    // There is one edge more than there are columns, so a cell reaches from edges[col] to
    // edges[end]. Weights 1, 1, 2 over 200 points from 0 give 0, 50, 100, 200. If the weights add
    // up to nothing, the columns are equally wide.
    std::vector<double> edges{x};
    for (double w : weights) edges.push_back(edges.back() + (total > 0 ? width * w / total : width / columns));

    double cy = y;
    bool pending = false;  // a row kept with the next one
    double pendingTop = y;
    for (const auto& row : t.rows) {
      const std::size_t at = out_.operations.size();
      double rowH = 0;
      std::size_t col = 0;
      std::vector<std::array<double, 3>> cellBoxes;  // x, width, column
      for (const auto& cell : row.cells) {
        const std::size_t span = std::size_t(std::max(1, cell.span));
        const std::size_t end = std::min(columns, col + span);
        if (col >= columns) break;
        const double cx = edges[col], cw = edges[end] - edges[col];
        const double inner = std::max(0.0, cw - 2 * t.cellPadding);
        double h = 0;
        for (const auto& child : cell.children) {
          const auto* para = std::get_if<Paragraph>(&child.content);
          // The cell's alignment reaches paragraphs directly inside it that are still aligned to
          // the start; a paragraph with its own alignment keeps it. The box is copied because the
          // source tree is const.
          if (cell.align != TextAlign::start && para != nullptr && para->align == TextAlign::start) {
            Box aligned = child;
            std::get<Paragraph>(aligned.content).align = cell.align;
            h += box(aligned, cx + t.cellPadding, cy + t.cellPadding + h, inner, depth + 1);
          } else {
            h += box(child, cx + t.cellPadding, cy + t.cellPadding + h, inner, depth + 1);
          }
        }
        rowH = std::max(rowH, h + 2 * t.cellPadding);
        cellBoxes.push_back({cx, cw, double(col)});
        col = end;
      }
      // Backgrounds need the final row height, so they are built after the cells and inserted
      // before the cells' operations.
      std::vector<ReportOperation> backs;
      for (std::size_t i = 0; i < cellBoxes.size(); ++i) {
        // cellBoxes was filled in cell order from the first cell, so the same index names the same
        // cell. The header colour applies only where the cell's own background is invisible.
        BoxColor bg = row.cells[i].background;
        if (row.header && !(bg.alpha > 0)) bg = t.headerBackground;
        if (auto c = flattenColor(bg)) {
          backs.push_back(RectOperation{cellBoxes[i][0], cy, cellBoxes[i][1], rowH, *c, 0, {}, {}, false});
        }
      }
      out_.operations.insert(out_.operations.begin() + static_cast<std::ptrdiff_t>(at), backs.begin(), backs.end());
      // The rule lies inside the bottom edge of the row and adds no height.
      if (t.rule.width > 0) {
        if (auto c = flattenColor(t.rule.color)) {
          out_.operations.push_back(
              RectOperation{x, cy + rowH - t.rule.width, width, t.rule.width, *c, 0, {}, {}, false});
        }
      }
      // The top of the first row in a chain is carried along. For three rows of height 10 from 0,
      // the first two kept with the next, one range 0 to 30 results.
      const double top = pending ? pendingTop : cy;
      if (row.keepWithNext) {
        pending = true;
        pendingTop = top;
      } else {
        out_.keep.push_back({top, cy + rowH});
        pending = false;
      }
      cy += rowH;
    }
    // Closes a chain that runs to the last row, which has no next row to end it. The table as a
    // whole gets a range as well.
    if (pending) out_.keep.push_back({pendingTop, cy});
    out_.keep.push_back({y, cy});
    return cy - y;
  }

  double content(const ListBox& l, double x, double y, double width, std::size_t depth) {
    TextStyle ms = l.markerStyle;
    const double size = ms.size * options_.fontScale;
    // The space left of the items: none without markers, room for two digits plus 0.8 of the size
    // for numbers, 1.2 of the size for bullets. At size 10 a bullet gutter is 12 wide.
    const double gutter = l.marker == ListMarker::none       ? 0
                          : l.marker == ListMarker::numbered ? measure(ReportFont::mono, U"00", size) + size * 0.8
                                                             : size * 1.2;
    double cy = y;
    for (std::size_t i = 0; i < l.items.size(); ++i) {
      if (i > 0) cy += l.gap;
      const double top = cy;
      double h = 0;
      for (const auto& child : l.items[i].children)
        h += box(child, x + gutter, cy + h, std::max(0.0, width - gutter), depth + 1);
      if (l.marker != ListMarker::none) {
        std::string marker;
        if (l.marker == ListMarker::numbered) {
          // Numbers are padded to two digits, giving "01" to "09" and then "10", which fits the
          // measured gutter.
          marker = (i + 1 < 10 ? "0" : "") + std::to_string(i + 1);
        } else {
          marker = "\xE2\x80\xA2";
        }
        const ReportFont font = l.marker == ListMarker::numbered
                                    ? (ms.weight >= 500 ? ReportFont::monoBold : ReportFont::mono)
                                    : ReportFont::regular;
        const double lineH = size * 1.35;
        // An invisible marker colour falls back to the default colour, whereas invisible paragraph
        // text is left out.
        const auto color = flattenColor(ms.color).value_or(ReportColor{});
        // The marker is centred in a line of 1.35 times its size at the top of the item: at size
        // 10 it sits 1.75 below that top.
        out_.operations.push_back(TextOperation{x, top + (lineH - size) / 2, measure(font, utf8ToUtf32(marker), size),
                                                size, marker, size, font, color});
      }
      cy += h;
    }
    return cy - y;
  }

  // Places the drawing at its own size, without shrinking it to the available width; more than
  // half a point too wide sets the overflow flag.
  double content(const Drawing& d, double x, double y, double width, std::size_t) {
    const double w = d.width, h = d.height;
    if (w > width + 0.5) out_.overflow = true;
    const double ox = x + (d.align == TextAlign::center ? std::max(0.0, (width - w) / 2)
                           : d.align == TextAlign::end  ? std::max(0.0, width - w)
                                                        : 0);
    // A missing or negative viewBox size is taken as 1, so the scale below does not divide by
    // zero.
    const double vbw = d.viewBox[2] > 0 ? d.viewBox[2] : 1, vbh = d.viewBox[3] > 0 ? d.viewBox[3] : 1;
    const double sx = w / vbw, sy = h / vbh;
    // Maps viewBox coordinates to the page. With viewBox 0 0 200 220 drawn 100 by 110 at x 50, the
    // scale is 0.5 and the point (100, 110) lands at (100, y + 55).
    const std::array<double, 6> outer{sx, 0, 0, sy, ox - d.viewBox[0] * sx, y - d.viewBox[1] * sy};
    for (const auto& s : d.shapes) {
      const auto& m = s.matrix;
      // The product applies the shape's own matrix first and the page mapping second; swapping
      // them would scale the page offset.
      const std::array<double, 6> mm{outer[0] * m[0] + outer[2] * m[1],
                                     outer[1] * m[0] + outer[3] * m[1],
                                     outer[0] * m[2] + outer[2] * m[3],
                                     outer[1] * m[2] + outer[3] * m[3],
                                     outer[0] * m[4] + outer[2] * m[5] + outer[4],
                                     outer[1] * m[4] + outer[3] * m[5] + outer[5]};
      PathOperation op;
      // The box is that of the whole drawing, not the bounds of this one shape.
      op.x = ox, op.y = y, op.width = w, op.height = h;
      op.d = s.d;
      op.matrix = mm;
      if (s.stroke) op.stroke = flattenColor(*s.stroke);
      if (s.fill) op.fill = flattenColor(*s.fill);
      op.strokeWidth = std::clamp(s.strokeWidth, 0.0, 20.0);
      // A shape with neither a visible stroke nor a visible fill would draw nothing and is
      // dropped.
      if (!op.stroke && !op.fill) continue;
      out_.operations.push_back(std::move(op));
    }
    // Labels inside a drawing are set as they are: digits are not marked there.
    for (const auto& t : d.texts) {
      // The label size follows the font scale and not the scale of the drawing, which affects only
      // the label's position.
      const double size = std::clamp(t.style.size * options_.fontScale, 0.5, 100.0);
      const std::u32string u = utf8ToUtf32(t.text);
      const ReportFont f = fontFor(t.style, false, false, u);
      const double tw = measure(f, u, size);
      const auto color = flattenColor(t.style.color);
      if (!color || u.empty()) continue;
      const double ax = ox + (t.x - d.viewBox[0]) * sx, ay = y + (t.y - d.viewBox[1]) * sy;
      // t.x is the left end, middle or right end of the label depending on its alignment, and t.y
      // is its vertical middle, hence the half size taken off below.
      const double px = t.align == TextAlign::center ? ax - tw / 2 : t.align == TextAlign::end ? ax - tw : ax;
      out_.operations.push_back(TextOperation{px, ay - size / 2, tw, size, t.text, size, f, *color});
    }
    return h;
  }

  double content(const Heading& hd, double x, double y, double width, std::size_t) {
    Paragraph p;
    p.runs = hd.runs;
    p.align = hd.align;
    p.lineHeight = 1.25;
    const double h = paragraph(p, x, y, width);
    // The index is taken before the push, so it names the range added next. clampHeadings uses it
    // when the enclosing block knows its bottom. A heading of height 20 at 0 first keeps 0 to 44.
    headingKeeps_.push_back(out_.keep.size());
    out_.keep.push_back({y, y + h + kHeadingKeep});
    return h;
  }

  // The paragraph is kept as a whole, in addition to the range that paragraph() adds for every
  // line.
  double content(const Paragraph& p, double x, double y, double width, std::size_t) {
    const double h = paragraph(p, x, y, width);
    out_.keep.push_back({y, y + h});
    return h;
  }

  // Widths are cached because line breaking asks for the same words again. The key joins font,
  // size and text, with a bar so that the digits of the size cannot run into those of the text.
  double measure(ReportFont font, std::u32string_view text, double size) {
    if (text.empty()) return 0;
    std::string key;
    key.reserve(text.size() * 4 + 16);
    key += char('0' + int(font));
    key += std::to_string(size);
    key += '|';
    key += utf32ToUtf8(text);
    auto it = widths_.find(key);
    if (it != widths_.end()) return it->second;
    double w = 0;
    for (const auto& r : measureText(fontRoleOf(font), text, size)) w += r.width;
    widths_.emplace(std::move(key), w);
    return w;
  }

  // Breaks the runs into lines and emits one text operation per line and piece.
  double paragraph(const Paragraph& p, double x, double y, double width) {
    std::u32string text;
    // Runs parallel to text with one piece index per code point. The two must grow together, since
    // the line code looks up font, size and colour through it.
    std::vector<std::uint32_t> pieceOf;
    std::vector<Piece> pieces;
    for (const auto& r : p.runs) {
      std::string source = r.text;
      if (r.style.label && options_.lowerLabels) {
        // Lowering uses English rules, so the result does not depend on the system's locale.
        icu::UnicodeString u = icu::UnicodeString::fromUTF8(source);
        u.toLower(icu::Locale::getEnglish());
        source.clear();
        u.toUTF8String(source);
      }
      const double size = std::clamp(r.style.size * options_.fontScale, 0.5, 100.0);
      const auto color = flattenColor(r.style.color);
      const auto parts = r.style.numbers == NumberStyle::none
                             ? std::vector<std::pair<std::string, bool>>{{source, false}}
                             : splitNumbers(source);
      for (const auto& [part, number] : parts) {
        const bool sanskritNumber = number && r.style.numbers == NumberStyle::sanskrit;
        std::u32string u = utf8ToUtf32(sanskritNumber ? devanagariDigits(part) : part);
        // Numbers not meant for Sanskrit get ASCII digits even if written in Devanagari, because
        // they are set in the mono face.
        if (number && !sanskritNumber) {
          for (char32_t& c : u) {
            if (c >= 0x966 && c <= 0x96F) c = U'0' + (c - 0x966);
          }
        }
        Piece piece{fontFor(r.style, number, sanskritNumber, u), size, color, r.href};
        pieces.push_back(piece);
        text += u;
        pieceOf.insert(pieceOf.end(), u.size(), std::uint32_t(pieces.size() - 1));
      }
    }
    if (text.empty()) return 0;

    // Break opportunities by ICU's line rules, with the hard ones (a line feed) marked.
    struct Word {
      // Positions count code points in text, with end exclusive.
      std::size_t begin, end;
      bool hard;
    };
    std::vector<Word> words;
    {
      // ICU counts UTF-16 units. Each boundary is converted by counting the code points since the
      // last one; otherwise a character beyond U+FFFF would put later positions off by one.
      icu::UnicodeString u =
          icu::UnicodeString::fromUTF32(reinterpret_cast<const UChar32*>(text.data()), std::int32_t(text.size()));
      UErrorCode status = U_ZERO_ERROR;
      std::unique_ptr<icu::BreakIterator> it(icu::BreakIterator::createLineInstance(icu::Locale::getEnglish(), status));
      if (U_FAILURE(status)) throw RenderError("layout_failed", "Line breaking unavailable");
      it->setText(u);
      std::size_t prevCp = 0;
      std::int32_t prev16 = 0;
      for (std::int32_t b = it->next(); b != icu::BreakIterator::DONE; b = it->next()) {
        const std::size_t cp = prevCp + std::size_t(u.countChar32(prev16, b - prev16));
        const bool hard = it->getRuleStatus() >= UBRK_LINE_HARD && it->getRuleStatus() < UBRK_LINE_HARD_LIMIT;
        // Only a line feed or carriage return makes a hard break here. Other mandatory separators
        // that ICU knows, such as U+2028, are treated as ordinary break opportunities.
        words.push_back({prevCp, cp, hard && cp > 0 && (text[cp - 1] == U'\n' || text[cp - 1] == U'\r')});
        prevCp = cp;
        prev16 = b;
      }
    }

    // Width of text[b, e) summed over its pieces.
    const auto span = [&](std::size_t b, std::size_t e) {
      double w = 0;
      while (b < e) {
        std::size_t k = b;
        while (k < e && pieceOf[k] == pieceOf[b]) ++k;
        const Piece& pc = pieces[pieceOf[b]];
        w += measure(pc.font, std::u32string_view(text).substr(b, k - b), pc.size);
        b = k;
      }
      return w;
    };
    const auto trimEnd = [&](std::size_t b, std::size_t e) {
      while (e > b && isSpace(text[e - 1])) --e;
      return e;
    };

    struct Line {
      std::size_t begin, end;
    };
    std::vector<Line> lines;
    std::size_t lineBegin = 0, lineEnd = 0;
    double lineWidth = 0;  // width up to lineEnd, trailing spaces included
    // The next line starts where this one ended, so the lines cover the text without gaps; spaces
    // are trimmed later, when drawing.
    const auto closeLine = [&]() {
      lines.push_back({lineBegin, lineEnd});
      lineBegin = lineEnd;
      lineWidth = 0;
    };
    for (const Word& w : words) {
      // Trailing spaces do not count for the fit. With width 100 and 80 used, a word of 18 plus a
      // space of 4 stays on the line although the sum becomes 102. The small tolerance absorbs
      // rounding.
      const std::size_t visibleEnd = trimEnd(w.begin, w.end);
      const double visible = span(w.begin, visibleEnd);
      if (lineEnd > lineBegin && lineWidth + visible > width + 0.01) closeLine();
      if (lineEnd == lineBegin && visible > width + 0.01) {
        // A word wider than the line is broken between grapheme clusters.
        icu::UnicodeString u = icu::UnicodeString::fromUTF32(reinterpret_cast<const UChar32*>(text.data() + w.begin),
                                                             std::int32_t(w.end - w.begin));
        UErrorCode status = U_ZERO_ERROR;
        // Grapheme clusters keep a consonant together with its vowel signs, so a Devanagari
        // syllable sign is not parted from its base.
        std::unique_ptr<icu::BreakIterator> it(icu::BreakIterator::createCharacterInstance(icu::Locale("sa"), status));
        if (U_FAILURE(status)) throw RenderError("layout_failed", "Text segmentation unavailable");
        it->setText(u);
        std::size_t prevCp = w.begin;
        std::int32_t prev16 = 0;
        for (std::int32_t b = it->next(); b != icu::BreakIterator::DONE; b = it->next()) {
          const std::size_t cp = prevCp + std::size_t(u.countChar32(prev16, b - prev16));
          const double cw = span(prevCp, cp);
          if (lineEnd > lineBegin && lineWidth + cw > width + 0.01) closeLine();
          // A single cluster that is too wide is placed on a line of its own all the same, so the
          // loop moves on, and the overflow is reported.
          if (lineEnd == lineBegin && cw > width + 0.01) out_.overflow = true;
          lineEnd = cp;
          lineWidth += cw;
          prevCp = cp;
          prev16 = b;
        }
      } else {
        lineEnd = w.end;
        lineWidth += span(w.begin, w.end);
      }
      // Closing even a line that holds nothing but the line feed makes blank lines: two line feeds
      // between words give three lines.
      if (w.hard) closeLine();
    }
    if (lineEnd > lineBegin) closeLine();

    double cy = y;
    for (const Line& line : lines) {
      // Spaces at the start of a line are skipped as well, including those that open the
      // paragraph.
      std::size_t b = line.begin;
      while (b < line.end && isSpace(text[b])) ++b;
      const std::size_t e = trimEnd(b, line.end);
      double maxSize = 0;
      // The size is taken over the untrimmed line, so a blank line gets its height from the piece
      // that holds its line feed.
      for (std::size_t k = line.begin; k < std::max(line.end, line.begin + 1) && k < text.size(); ++k) {
        maxSize = std::max(maxSize, pieces[pieceOf[k]].size);
      }
      const double lineH = maxSize * p.lineHeight;
      const double w = span(b, e);
      double px = x + (p.align == TextAlign::center ? (width - w) / 2 : p.align == TextAlign::end ? width - w : 0);
      // A line wider than the space starts at the left edge instead of reaching out to the left
      // when centred or set to the end.
      px = std::max(px, x);
      for (std::size_t k = b; k < e;) {
        std::size_t j = k;
        while (j < e && pieceOf[j] == pieceOf[k]) ++j;
        const Piece& pc = pieces[pieceOf[k]];
        const std::u32string_view part = std::u32string_view(text).substr(k, j - k);
        const double pw = measure(pc.font, part, pc.size);
        const bool visible = std::any_of(part.begin(), part.end(), [](char32_t c) { return !isSpace(c); });
        // Pieces are centred in the line height: size 10 in a line of 15 starts 2.5 down. Smaller
        // pieces on the same line are centred too.
        const double ty = cy + (lineH - pc.size) / 2;
        if (visible && pc.color) {
          out_.operations.push_back(TextOperation{px, ty, pw, pc.size, utf32ToUtf8(part), pc.size, pc.font, *pc.color});
        }
        // A link that runs over several lines becomes one area per line and piece, as high as the
        // line, and the spaces inside it are covered too.
        if (!pc.href.empty() && pw > 0) link(pc.href, px, cy, pw, lineH);
        px += pw;
        k = j;
      }
      out_.keep.push_back({cy, cy + lineH});
      cy += lineH;
    }
    return cy - y;
  }

  const BoxLayoutOptions& options_;
  BoxLayout out_;
  // Kept as a list in order of placement so that shiftSince can move the entries behind a mark;
  // finish() turns it into the lookup by id.
  std::vector<std::pair<std::string, double>> anchorList_;
  // Indexes into out_.keep, which stay valid because ranges are only appended there.
  std::vector<std::size_t> headingKeeps_;
  // A stack of indexes into out_.sections, the innermost open section last.
  std::vector<std::size_t> openSections_;
  std::unordered_map<std::string, double> widths_;
};

}  // namespace

// The root starts at the origin, so resulting positions count from the top left. A fresh Layouter
// per call means that no state or cached width carries over.
BoxLayout layoutBoxes(const Box& root, double width, const BoxLayoutOptions& options) {
  Layouter layouter(width, options);
  const double h = layouter.box(root, 0, 0, width);
  return layouter.finish(h);
}

}  // namespace kirav::reports
