// The report's PDF: one A4 page per page range with the header band, the content slice, the
// logo, the footer with its temple and label, and the link annotations. Text in the Sanskrit face
// is drawn from HarfBuzz's glyphs; every other face from its cmap, so what the layout measured is
// what the page shows.
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>

#include "finalize-fonts.hpp"
#include "kirav/reports/pdf-pages.hpp"
#include "kirav/reports/report-assets.hpp"
#include "load-brand-logo.hpp"
#include "pdf-writer.hpp"

namespace kirav::reports {
namespace {

constexpr Rgb kInk{0.09, 0.1, 0.12};
constexpr Rgb kMuted{0.34, 0.36, 0.39};
constexpr Rgb kTempleDrawing{0.52, 0.18, 0.18};
constexpr Rgb kTempleName{0.725, 0.11, 0.11};
constexpr double kHeaderTopBand = 22;
// The footer's top edge is this far above the page's bottom edge, so a footer y of 10 is at page y
// 38.
constexpr double kFooterBandFromBottom = 48;
constexpr std::size_t kMaxPdfBytes = 16u << 20;

using pdf::appendNum;
using pdf::num;

// Names the operation that failed. The index counts within the list being drawn, be it header,
// content or footer, and font is empty unless the operation is text.
struct OperationError {
  std::string kind;
  std::size_t index;
  std::string font;
};

std::string_view kindName(DrawKind k) {
  switch (k) {
    case DrawKind::text:
      return "text";
    case DrawKind::rect:
      return "rect";
    case DrawKind::path:
      return "path";
    case DrawKind::link:
      return "link";
  }
  return "";
}

void color(std::string& out, const Rgb& c, bool stroke) {
  appendNum(out, c.r);
  out += ' ';
  appendNum(out, c.g);
  out += ' ';
  appendNum(out, c.b);
  out += stroke ? " RG\n" : " rg\n";
}

// The rectangle is in page coordinates, y growing upward, with x0, y0 the lower left corner.
struct Annotation {
  double x0, y0, x1, y1;
  std::string href;  // "#id" or a URL
};

// Collects one page's content stream and link rectangles. A new one is made for each page, while
// the fonts and the notes it refers to gather entries from all the pages and must outlive it.
class PageDrawer {
 public:
  PageDrawer(const DrawReport& report, DocumentFonts& fonts, std::vector<RenderNote>& notes)
      : r_(report), g_(report.geometry), fonts_(fonts), notes_(notes) {}

  std::string content;
  std::vector<Annotation> annotations;
  std::map<long, std::string> gstates;  // opacity in thousandths -> name

  // Draws the operations of one band or slice whose range is [top, bottom), its top edge
  // `topBand` points below the page's top.
  void operations(const std::vector<DrawOperation>& ops, const std::vector<std::size_t>& which, double top,
                  double bottom, double topBand) {
    // Saves the state and clips to the band, so an operation reaching over a page break shows just
    // its part on each page. On a page 842 high with topBand 100 and the range [500, 1100), the
    // clip starts at 842 - 100 - 600 = 142 and reaches up to 742.
    content += "q\n";
    appendNum(content, g_.sideMargin);
    content += ' ';
    appendNum(content, g_.height - topBand - (bottom - top));
    content += ' ';
    appendNum(content, g_.width - 2 * g_.sideMargin);
    content += ' ';
    appendNum(content, bottom - top);
    content += " re W n\n";
    for (std::size_t i : which) {
      const DrawOperation& op = ops[i];
      // Links leave no marks in the content stream; drawReportPdf turns them into annotations.
      if (op.kind == DrawKind::link) continue;
      // The range is half open: with top 500, an operation at y 480 and height 20 ends at the edge
      // and is skipped.
      if (op.y + op.height <= top || op.y >= bottom) continue;
      try {
        draw(op, i, top, topBand);
      } catch (const RenderError& e) {
        // Noted before rethrowing, because the exception itself doesn't say which operation
        // failed. drawReportPdf copies this out while the drawer still exists.
        failedOperation = OperationError{std::string(kindName(op.kind)), i,
                                         op.kind == DrawKind::text ? std::string(fontRoleName(op.font)) : ""};
        throw;
      }
    }
    content += "Q\n";
  }

  // Draws `text` with its first line's top at page y `yTop` (PDF coordinates) from x.
  double text(std::u32string_view text, FontRole font, double size, const Rgb& c, double x, double baseline,
              std::size_t index) {
    const auto runs = measureText(font, text, size);
    color(content, c, false);
    // A text of several faces is one span whose actual text is the whole source, so extractors
    // that honour it do not guess spaces between the faces' runs.
    const bool whole = runs.size() > 1;
    if (whole) content += "/Span<</ActualText" + pdf::utf16HexString(text) + ">>BDC\n";
    // Each run starts where the one before ended, by the same measured widths the layout uses. The
    // return value is the sum of those widths.
    double pen = x;
    for (const auto& run : runs) {
      drawRun(run, size, pen, baseline, index, !whole);
      pen += run.width;
    }
    if (whole) content += "EMC\n";
    return pen - x;
  }

  // With an ascent of 900 per mille, size 10 and a top at 700, the baseline is 700 - 9 = 691.
  double baselineFor(FontRole font, double size, double yTop) const {
    // One baseline per operation, from the operation's own face: runs in fallback faces sit on it.
    return yTop - ReportFonts::shared().face(font).ascentPerMille() * size / 1000;
  }

  std::optional<OperationError> failedOperation;

 private:
  void draw(const DrawOperation& op, std::size_t index, double top, double topBand) {
    const double x = g_.sideMargin + op.x;
    // Turns the report's downward y into the page's upward y: on a page 842 high, with topBand 100
    // and top 500, an operation at y 520 has its top at 842 - 100 - 20 = 722.
    const double yTop = g_.height - topBand - (op.y - top);
    switch (op.kind) {
      case DrawKind::rect:
        rect(op, x, yTop);
        break;
      case DrawKind::text:
        text(utf8ToUtf32(op.text), op.font, op.size, op.color, x, baselineFor(op.font, op.size, yTop), index);
        break;
      case DrawKind::path:
        path(op, top, topBand);
        break;
      case DrawKind::link:
        break;
    }
  }

  void rect(const DrawOperation& op, double x, double yTop) {
    const double w = op.width, h = op.height;
    if (w <= 0 || h <= 0) return;
    content += "q\n";
    // An outline has no fill and is stroked in its own stroke colour or, lacking one, in the
    // colour that would have filled it. A plain rectangle is filled, and stroked as well when it
    // has a stroke colour. The line width defaults to 1.
    const bool fill = !op.outline;
    const bool stroke = op.stroke.has_value() || op.outline;
    if (fill) color(content, op.color, false);
    if (stroke) {
      color(content, op.stroke.value_or(op.color), true);
      appendNum(content, op.strokeWidth.value_or(1));
      content += " w\n";
    }
    // The radius is held to half the shorter side, or opposite corners would overlap: 40 by 10
    // with radius 8 gets radius 5.
    const double rad = std::min({op.radius, w / 2, h / 2});
    const double y0 = yTop - h;
    if (rad <= 0) {
      appendNum(content, x);
      content += ' ';
      appendNum(content, y0);
      content += ' ';
      appendNum(content, w);
      content += ' ';
      appendNum(content, h);
      content += " re\n";
    } else {
      // The usual factor by which a cubic curve's control points approximate a quarter circle.
      const double k = rad * 0.5522847498;
      auto p = [&](double a, double b) {
        appendNum(content, a);
        content += ' ';
        appendNum(content, b);
        content += ' ';
      };
      // Runs anticlockwise from the left end of the bottom edge: each side is a line and each
      // corner one curve, the bottom right corner first. The closing h joins the path where it
      // began, so a stroke has no open end.
      p(x + rad, y0);
      content += "m\n";
      p(x + w - rad, y0);
      content += "l\n";
      p(x + w - rad + k, y0), p(x + w, y0 + rad - k), p(x + w, y0 + rad);
      content += "c\n";
      p(x + w, y0 + h - rad);
      content += "l\n";
      p(x + w, y0 + h - rad + k), p(x + w - rad + k, y0 + h), p(x + w - rad, y0 + h);
      content += "c\n";
      p(x + rad, y0 + h);
      content += "l\n";
      p(x + rad - k, y0 + h), p(x, y0 + h - rad + k), p(x, y0 + h - rad);
      content += "c\n";
      p(x, y0 + rad);
      content += "l\n";
      p(x, y0 + rad - k), p(x + rad - k, y0), p(x + rad, y0);
      content += "c\nh\n";
    }
    content += fill && stroke ? "B\n" : fill ? "f\n" : "S\n";
    content += "Q\n";
  }

  void path(const DrawOperation& op, double top, double topBand) {
    std::string ops;
    try {
      // Converted before anything is written, so bad data can't leave an unclosed q in the
      // content. The error is changed to RenderError because that is the type operations catches
      // to note the failing operation.
      ops = pathToPdf(op.d);
    } catch (const std::invalid_argument&) {
      throw RenderError("layout_failed", "Invalid path data");
    }
    // The matrix maps the path's y-down units into the report; the page's y grows upward, so
    // both the y row and the y column change sign.
    const auto& m = op.matrix;
    content += "q\n";
    // An identity matrix becomes 1 0 0 -1, followed by the place of the report's origin on the
    // page. A path point 10 further down is then 10 lower on the page. Subtracting top from the y
    // offset moves the slice's first line to the top of the band.
    for (double v : {m[0], -m[1], m[2], -m[3], g_.sideMargin + m[4], g_.height - topBand - (m[5] - top)}) {
      appendNum(content, v);
      content += ' ';
    }
    content += "cm\n";
    if (op.fill) color(content, *op.fill, false);
    if (op.stroke) {
      color(content, *op.stroke, true);
      appendNum(content, op.strokeWidth.value_or(0));
      content += " w\n";
    }
    content += ops;
    // Width 0 counts as no stroke, since PDF would draw it as the thinnest line the device can
    // show. With neither fill nor stroke, n ends the path without painting it; a path must be
    // ended by some such operator.
    const bool stroke = op.stroke.has_value() && op.strokeWidth.value_or(0) > 0;
    content += op.fill && stroke ? "B\n" : op.fill ? "f\n" : stroke ? "S\n" : "n\n";
    content += "Q\n";
  }

  // Draws one run in a single face, by one of three routes: a missing-glyph mark, plain glyph
  // codes, or shaped Sanskrit. The span flag is off when text has already opened a span around
  // several runs, so spans don't nest.
  void drawRun(const MeasuredRun& run, double size, double x, double baseline, std::size_t index, bool span) {
    const std::string open = span ? "/Span<</ActualText" + pdf::utf16HexString(run.text) + ">>BDC\n" : "";
    const std::string close = span ? "EMC\n" : "";
    if (run.missingGlyph) {
      // The run is shown as a single glyph 0, whatever its length. A note keeps its text and the
      // operation's index, and drawing goes on, so an unsupported character doesn't fail the
      // report.
      notes_.push_back({"unsupported_glyph", index, utf32ToUtf8(run.text)});
      content += open + "BT\n/" + fonts_.resourceName(run.face) + " " + num(size) + " Tf\n";
      appendNum(content, x);
      content += ' ';
      appendNum(content, baseline);
      content += " Td\n<";
      fonts_.appendNominal(content, run.face, 0, {});
      content += "> Tj\nET\n" + close;
      return;
    }
    // One position is set for the whole run and the glyphs follow each other by the font's own
    // advances; the glyphs' x and y aren't used here.
    if (run.face != FontRole::sanskrit) {
      if (run.glyphs.empty()) return;
      content += "BT\n/" + fonts_.resourceName(run.face) + " " + num(size) + " Tf\n";
      appendNum(content, x);
      content += ' ';
      appendNum(content, baseline);
      content += " Td\n<";
      for (const auto& g : run.glyphs) fonts_.appendNominal(content, run.face, g.glyph, g.chars);
      content += "> Tj\nET\n";
      return;
    }
    // Glyphs without characters (parts of a conjunct) as outline forms at their positions.
    const double scale = size / ReportFonts::shared().face(FontRole::sanskrit).unitsPerEm();
    // These go before the text object opens, since a form can't be drawn between BT and ET.
    for (const auto& g : run.glyphs) {
      if (!g.chars.empty()) continue;
      const std::string form = fonts_.outlineForm(g.glyph);
      content += "q ";
      appendNum(content, scale);
      content += " 0 0 ";
      appendNum(content, scale);
      content += ' ';
      appendNum(content, x + g.x);
      content += ' ';
      appendNum(content, baseline + g.y);
      content += " cm /" + form + " Do Q\n";
    }
    content += open + "BT\n/" + fonts_.resourceName(FontRole::sanskrit) + " " + num(size) + " Tf\n";
    const std::uint32_t space = fonts_.sanskritSpaceGlyph();
    for (const auto& g : run.glyphs) {
      if (g.chars.empty()) continue;
      // Each glyph gets its own absolute position from the shaper's offsets, because marks may sit
      // above, below or before the place the plain advances would give.
      content += "1 0 0 1 ";
      appendNum(content, x + g.x);
      content += ' ';
      appendNum(content, baseline + g.y);
      content += " Tm <";
      fonts_.appendShaped(content, g.glyph, std::u32string_view(g.chars).substr(0, 1), g.advanceUnits);
      // Further characters of the glyph ride on zero-advance spaces so extraction keeps them.
      for (std::size_t k = 1; k < g.chars.size(); ++k) {
        fonts_.appendShaped(content, space, std::u32string_view(g.chars).substr(k, 1), 0);
      }
      content += "> Tj\n";
    }
    content += "ET\n" + close;
  }

  const DrawReport& r_;
  const PageGeometryPoints& g_;
  DocumentFonts& fonts_;
  std::vector<RenderNote>& notes_;
};

std::string failureDetails(const RenderError& e, const std::optional<OperationError>& op) {
  // The result is JSON text. The reason, the operation and its font are left out when absent, so a
  // reader must not count on them.
  nlohmann::json d = {{"message", e.what()}};
  if (!e.reason.empty()) d["reason"] = e.reason;
  if (op) {
    d["operation"] = op->kind;
    d["index"] = op->index;
    if (!op->font.empty()) d["font"] = op->font;
  }
  return d.dump();
}

std::vector<std::size_t> allIndices(std::size_t n) {
  std::vector<std::size_t> v(n);
  for (std::size_t i = 0; i < n; ++i) v[i] = i;
  return v;
}

}  // namespace

std::variant<RenderedPdf, RenderFailure> drawReportPdf(const DrawReport& report, const RenderProgress& progress,
                                                       std::stop_token stop) {
  // The callback is optional, and the stages go through here so that no caller has to test for it.
  auto report_ = [&](std::string_view stage, std::optional<std::size_t> done = {},
                     std::optional<std::size_t> total = {}) {
    if (progress) progress(stage, done, total);
  };
  // Follows the work as it moves on and doubles as the failure code when memory runs out. A
  // RenderError brings its own code instead.
  std::string stage = "layout_failed";
  std::optional<OperationError> failedOp;
  try {
    const PageGeometryPoints& g = report.geometry;
    const std::size_t pageCount = report.pages.size();
    if (pageCount == 0) throw RenderError("layout_failed", "The report has no pages", "pagination_limit");
    report_(stage);

    // Each operation goes to every page it overlaps; the first such page is found by bisection.
    std::vector<std::vector<std::size_t>> pageOps(pageCount);
    std::vector<std::vector<std::size_t>> pageLinks(pageCount);
    for (std::size_t i = 0; i < report.operations.size(); ++i) {
      const DrawOperation& op = report.operations[i];
      // The bisection needs the pages in ascending order. With pages [0, 700) and [700, 1400), an
      // operation at y 690 and height 20 starts at the first page and goes to both; one at y 700
      // skips the first, whose bottom is not above it.
      const auto first = std::partition_point(report.pages.begin(), report.pages.end(),
                                              [&](const PageSpan& p) { return p.bottom <= op.y; });
      for (auto it = first; it != report.pages.end() && it->top < op.y + op.height; ++it) {
        const auto p = static_cast<std::size_t>(it - report.pages.begin());
        if (op.kind == DrawKind::link) {
          // A link goes whole to the page where its top lies and is not repeated on the next. If
          // its top falls in a gap before that page, it gets no annotation.
          if (op.y >= it->top) pageLinks[p].push_back(i);
          break;
        }
        pageOps[p].push_back(i);
      }
    }

    stage = "fonts_failed";
    report_(stage);
    if (stop.stop_requested()) throw RenderError("cancelled", "The operation was cancelled.");
    ReportFonts::shared();
    const BrandLogoImage* logo = report.logos.empty() ? nullptr : &loadBrandLogo();
    stage = "artwork_failed";
    const auto artwork = loadArtwork(report.artworkVersion, pageCount, progress, stop);

    stage = "layout_failed";
    report_(stage);
    pdf::Writer w;
    DocumentFonts fonts(w);
    // These ids are reserved because objects refer to them before they can be written: each page
    // names its parent and the shared resources, and a link on an early page may point to a later
    // one.
    const int catalog = w.reserve();
    const int pagesId = w.reserve();
    const int resources = w.reserve();
    std::vector<int> pageIds(pageCount);
    for (auto& id : pageIds) id = w.reserve();
    int logoId = 0;
    if (logo) {
      // The mask is added first, since the logo's stream must name the mask's id.
      const int mask = w.addStream("/Type/XObject/Subtype/Image/Width " + std::to_string(logo->width) + "/Height " +
                                       std::to_string(logo->height) + "/ColorSpace/DeviceGray/BitsPerComponent 8",
                                   logo->alpha);
      logoId = w.addStream("/Type/XObject/Subtype/Image/Width " + std::to_string(logo->width) + "/Height " +
                               std::to_string(logo->height) + "/ColorSpace/DeviceRGB/BitsPerComponent 8/SMask " +
                               std::to_string(mask) + " 0 R",
                           logo->rgb);
    }
    report_(stage, 0, pageCount);

    std::vector<RenderNote> notes;
    std::map<long, std::string> gstates;
    const auto headerAll = allIndices(report.header.operations.size());
    const auto footerAll = allIndices(report.footer.operations.size());
    const double contentWidth = g.width - 2 * g.sideMargin;
    const double contentHeight = g.height - g.topBand - g.bottomBand;
    // The temple name sits on the baseline of the footer's monospaced wordmark.
    double templeBaseline = 37;
    for (const auto& op : report.footer.operations) {
      if (op.kind == DrawKind::text && op.font == FontRole::mono) {
        templeBaseline =
            kFooterBandFromBottom - op.y - ReportFonts::shared().face(FontRole::mono).ascentPerMille() * op.size / 1000;
        break;
      }
    }

    for (std::size_t p = 0; p < pageCount; ++p) {
      if (stop.stop_requested()) throw RenderError("cancelled", "The operation was cancelled.");
      const PageSpan& span = report.pages[p];
      PageDrawer d(report, fonts, notes);
      try {
        d.operations(report.header.operations, headerAll, 0, report.header.height, kHeaderTopBand);
        d.operations(report.operations, pageOps[p], span.top, span.bottom, g.topBand);
      } catch (const RenderError&) {
        // Copied before rethrowing, as the drawer is gone by the time the outer handler builds the
        // details.
        failedOp = d.failedOperation;
        throw;
      }
      for (const DrawLogo& l : report.logos) {
        // A logo belongs to the page that holds its top edge and is not split: if it reaches
        // beyond the content area there, the report fails. The 1e-9 lets rounding errors pass.
        if (l.y < span.top || l.y >= span.bottom) continue;
        if (l.x + l.width > contentWidth + 1e-9 || (l.y - span.top) + l.height > contentHeight + 1e-9) {
          throw RenderError("layout_failed", "Report logo exceeds the page content area");
        }
        d.content += "q ";
        // An image fills the unit square, so the matrix scales it to the logo's width and height
        // and moves its lower left corner into place.
        for (double v :
             {l.width, 0.0, 0.0, l.height, g.sideMargin + l.x, g.height - g.topBand - (l.y - span.top) - l.height}) {
          appendNum(d.content, v);
          d.content += ' ';
        }
        d.content += "cm /Im0 Do Q\n";
      }

      // Footer: the temple drawing, stroked only, centred with its base 10 points above the edge.
      const Artwork& art = *artwork[p % artwork.size()];
      // The smaller ratio wins, so the drawing keeps its proportions within 161.25 points of width
      // and the bottom band less 20. A drawing 322.5 by 100 in a band of 120 gets min(0.5, 1) =
      // 0.5.
      const double s = std::min(161.25 / art.width, (g.bottomBand - 20) / art.height);
      const double ox = (g.width - art.width * s) / 2;
      d.content += "q\n";
      // The negative scale turns the drawing's downward y upright, and the offset puts its top at
      // 10 plus the scaled height.
      for (double v : {s, 0.0, 0.0, -s, ox, 10 + art.height * s}) {
        appendNum(d.content, v);
        d.content += ' ';
      }
      d.content += "cm 1 J 1 j\n";
      color(d.content, kTempleDrawing, true);
      for (const ArtworkPath& ap : art.paths) {
        d.content += "q\n";
        // Rounding to thousandths lets equal opacities share one state: 0.35 gives key 350 and the
        // name GS350. The map outlives the page because the pages share one resources dictionary.
        const long key = std::lround(ap.opacity * 1000);
        auto [it, inserted] = gstates.try_emplace(key, "GS" + std::to_string(key));
        d.content += "/" + it->second + " gs\n";
        for (double v : ap.matrix) {
          appendNum(d.content, v);
          d.content += ' ';
        }
        d.content += "cm\n";
        appendNum(d.content, ap.width);
        d.content += " w\n";
        d.content += pathToPdf(ap.d);
        d.content += "S\nQ\n";
      }
      d.content += "Q\n";
      try {
        d.operations(report.footer.operations, footerAll, 0, report.footer.height, g.height - kFooterBandFromBottom);
      } catch (const RenderError&) {
        failedOp = d.failedOperation;
        throw;
      }
      // Footer links are made anew on each page, at the same heights the drawn footer has.
      for (const auto& op : report.footer.operations) {
        if (op.kind != DrawKind::link) continue;
        const double x = g.sideMargin + op.x, y = kFooterBandFromBottom - op.y;
        d.annotations.push_back({x, y - op.height, x + op.width, y, op.href});
      }
      d.text(utf8ToUtf32(art.name), FontRole::bold, 9, kTempleName, g.sideMargin, templeBaseline, 0);
      d.text(utf8ToUtf32(art.location), FontRole::regular, 9, kMuted, g.sideMargin, 23, 0);
      // Measured first, so that the label can end at the right margin whatever its number of
      // digits.
      const std::u32string label = utf8ToUtf32(std::to_string(p + 1) + " / " + std::to_string(pageCount));
      double labelWidth = 0;
      for (const auto& run : measureText(FontRole::mono, label, 9)) labelWidth += run.width;
      d.text(label, FontRole::mono, 9, kMuted, g.width - g.sideMargin - labelWidth, 23, 0);

      for (std::size_t i : pageLinks[p]) {
        const DrawOperation& op = report.operations[i];
        const double x = g.sideMargin + op.x, y = g.height - g.topBand - (op.y - span.top);
        d.annotations.push_back({x, y - op.height, x + op.width, y, op.href});
      }

      std::string annots;
      for (const Annotation& a : d.annotations) {
        std::string action;
        if (!a.href.empty() && a.href[0] == '#') {
          const auto anchor = report.anchors.find(a.href.substr(1));
          if (anchor == report.anchors.end()) continue;  // an id the report lacks gives no link
          std::size_t target = pageCount;
          for (std::size_t q = 0; q < pageCount; ++q) {
            // The slack of 0.1 takes in an anchor just above a page's top when the page before
            // doesn't reach it. Where pages touch, the earlier one is tested first and keeps it.
            // An anchor on no page gives no link.
            if (anchor->second >= report.pages[q].top - 0.1 && anchor->second < report.pages[q].bottom) {
              target = q;
              break;
            }
          }
          if (target == pageCount) continue;
          action = "/Dest[" + std::to_string(pageIds[target]) + " 0 R/Fit]";
        } else {
          action = "/A<</S/URI/URI" + pdf::literalString(a.href) + ">>";
        }
        const int id = w.add("<</Type/Annot/Subtype/Link/Rect[" + num(a.x0) + " " + num(a.y0) + " " + num(a.x1) + " " +
                             num(a.y1) + "]/Border[0 0 0]" + action + ">>");
        annots += std::to_string(id) + " 0 R ";
      }
      const int contents = w.addStream("", d.content);
      std::string page = "<</Type/Page/Parent " + std::to_string(pagesId) + " 0 R/MediaBox[0 0 " + num(g.width) + " " +
                         num(g.height) + "]/Resources " + std::to_string(resources) + " 0 R/Contents " +
                         std::to_string(contents) + " 0 R";
      if (!annots.empty()) page += "/Annots[" + annots + "]";
      page += ">>";
      w.set(pageIds[p], page);
      report_(stage, p + 1, pageCount);
    }

    stage = "encoding_failed";
    report_(stage);
    std::string fontRes, formRes;
    // Runs after the last page, when all the text has passed through fonts, and fills in the font
    // and form entries the pages already refer to by name.
    fonts.finish(fontRes, formRes);
    if (logoId) formRes += "/Im0 " + std::to_string(logoId) + " 0 R";
    std::string gsRes;
    for (const auto& [key, name] : gstates) {
      // CA is the opacity of strokes and ca that of fills; key 350 is written back as 0.35.
      gsRes += "/" + name + "<</CA " + num(key / 1000.0) + "/ca " + num(key / 1000.0) + ">>";
    }
    std::string res = "<</ProcSet[/PDF/Text/ImageB/ImageC]";
    // Empty groups are left out of the dictionary.
    if (!fontRes.empty()) res += "/Font<<" + fontRes + ">>";
    if (!formRes.empty()) res += "/XObject<<" + formRes + ">>";
    if (!gsRes.empty()) res += "/ExtGState<<" + gsRes + ">>";
    res += ">>";
    w.set(resources, res);
    std::string kids;
    // The order of the kids is the order in which the pages are shown.
    for (int id : pageIds) kids += std::to_string(id) + " 0 R ";
    w.set(pagesId, "<</Type/Pages/Kids[" + kids + "]/Count " + std::to_string(pageCount) + ">>");
    w.set(catalog, "<</Type/Catalog/Pages " + std::to_string(pagesId) + " 0 R/MarkInfo<</Marked true>>>>");
    const int info = w.add("<</Title(Kundali)/Creator(kirav.sh/jyotish)>>");
    RenderedPdf out;
    out.bytes = w.finish(catalog, info);
    // A report file is at most 16 MiB; a larger one is refused whole, never cut short.
    if (out.bytes.size() > kMaxPdfBytes) {
      throw RenderError("layout_failed", "The report exceeds the PDF size limit", "pdf_size_limit");
    }
    out.pages = pageCount;
    out.notes = std::move(notes);
    return out;
  } catch (const RenderError& e) {
    return RenderFailure{e.code, failureDetails(e, failedOp)};
  } catch (const std::bad_alloc&) {
    // A ready-made text, as building JSON would need memory that has just run out.
    return RenderFailure{stage, R"({"message":"Out of memory"})"};
  }
}

}  // namespace kirav::reports
