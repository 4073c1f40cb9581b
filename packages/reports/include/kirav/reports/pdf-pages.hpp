#pragma once
// Drawing paginated report content into an A4 PDF: the page header, the content slice of each
// page, the logo, the footer with its temple drawing and page label, and the links.
#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "kirav/reports/artwork.hpp"
#include "kirav/reports/report-fonts.hpp"

namespace kirav::reports {

struct Rgb {
  double r = 0, g = 0, b = 0;
};

enum class DrawKind { text, rect, path, link };

// One positioned operation in points, y growing downward from the top of its band or body.
struct DrawOperation {
  DrawKind kind = DrawKind::rect;
  double x = 0, y = 0, width = 0, height = 0;
  // text
  std::string text;
  double size = 0;
  FontRole font = FontRole::regular;
  Rgb color;
  // rect
  double radius = 0;
  std::optional<Rgb> stroke;
  std::optional<double> strokeWidth;
  bool outline = false;
  // path
  std::string d;
  Matrix matrix = kIdentity;
  std::optional<Rgb> fill;
  // link
  std::string href;
};

struct DrawBand {
  double height = 0;
  std::vector<DrawOperation> operations;
};

struct DrawLogo {
  double x = 0, y = 0, width = 0, height = 0;
};

struct PageGeometryPoints {
  double width = 595.28, height = 841.89, sideMargin = 36, topBand = 56.69, bottomBand = 68.03;
};

struct PageSpan {
  double top = 0, bottom = 0;
};

struct DrawReport {
  PageGeometryPoints geometry;
  DrawBand header, footer;
  std::vector<DrawOperation> operations;
  std::vector<DrawLogo> logos;
  std::map<std::string, double> anchors;
  std::string artworkVersion;
  std::vector<PageSpan> pages;  // from the pagination, in order
};

// Something drawn in place of what the report asked for: a cluster no face has is drawn as the
// missing-glyph box ("unsupported_glyph") with its text kept for copying.
struct RenderNote {
  std::string reason;
  std::size_t operation = 0;
  std::string text;
};

struct RenderedPdf {
  std::string bytes;
  std::size_t pages = 0;
  std::vector<RenderNote> notes;
};

struct RenderFailure {
  std::string code;     // "layout_failed", "fonts_failed", "artwork_failed", "encoding_failed", "cancelled"
  std::string details;  // compact JSON: message, reason, operation kind and index, font
};

// Progress: a stage (the code a failure there would carry) and counts where they apply.
using RenderProgress =
    std::function<void(std::string_view stage, std::optional<std::size_t> done, std::optional<std::size_t> total)>;

std::variant<RenderedPdf, RenderFailure> drawReportPdf(const DrawReport& report, const RenderProgress& progress,
                                                       std::stop_token stop);

// The parsed temple drawings for the first `count` pages, cached per engine by address and
// digest; throws RenderError("artwork_failed", ...).
std::vector<const Artwork*> loadArtwork(std::string_view version, std::size_t pages, const RenderProgress& progress,
                                        std::stop_token stop);

}  // namespace kirav::reports
