// From the laid-out record to the drawing input: the page geometry of its layout, its pages and
// its operations in the renderer's terms.
#include <nlohmann/json.hpp>

#include "kirav/reports/pdf-render.hpp"

namespace kirav::reports {
namespace {

// Stops the build when the two version constants differ; loadArtwork refuses a version other than
// REPORT_ARTWORK_VERSION.
static_assert(kReportArtworkVersion == REPORT_ARTWORK_VERSION);

Rgb rgb(const ReportColor& c) { return {c.red, c.green, c.blue}; }

// Flattens one variant of the layout into the single DrawOperation struct. Fields that don't
// belong to the kind keep their defaults, so readers have to look at kind first.
DrawOperation convert(const ReportOperation& operation) {
  DrawOperation op;
  const OperationBox box = operationBox(operation);
  op.x = box.x;
  op.y = box.y;
  op.width = box.width;
  op.height = box.height;
  std::visit(
      [&](const auto& o) {
        using T = std::decay_t<decltype(o)>;
        if constexpr (std::is_same_v<T, TextOperation>) {
          op.kind = DrawKind::text;
          op.text = o.text;
          op.size = o.size;
          op.font = fontRoleOf(o.font);
          op.color = rgb(o.color);
        } else if constexpr (std::is_same_v<T, RectOperation>) {
          op.kind = DrawKind::rect;
          op.color = rgb(o.color);
          op.radius = o.radius;
          // An absent stroke leaves op.stroke as it was constructed, which keeps "no stroke"
          // distinct from a black one.
          if (o.stroke) op.stroke = rgb(*o.stroke);
          op.strokeWidth = o.strokeWidth;
          op.outline = o.outline;
        } else if constexpr (std::is_same_v<T, PathOperation>) {
          op.kind = DrawKind::path;
          op.d = o.d;
          op.matrix = o.matrix;
          if (o.stroke) op.stroke = rgb(*o.stroke);
          if (o.fill) op.fill = rgb(*o.fill);
          op.strokeWidth = o.strokeWidth;
        } else {
          // This branch takes whatever alternative is left, so a new operation type needs its own
          // branch above or it is handled as a link.
          op.kind = DrawKind::link;
          op.href = o.href;
        }
      },
      operation);
  return op;
}

DrawBand band(const ReportBand& b) {
  DrawBand out;
  out.height = b.height;
  out.operations.reserve(b.operations.size());
  for (const auto& op : b.operations) out.operations.push_back(convert(op));
  return out;
}

}  // namespace

// Operations, logos and anchors keep the y positions of the continuous layout and aren't sorted
// into pages here; the pages are passed along as top and bottom positions in that same layout.
DrawReport drawReportOf(const LaidOutReport& report, const std::vector<ReportPage>& pages) {
  DrawReport out;
  const PageGeometry& g = pageGeometry(report.layout);
  // Filled by position, so the order must match the fields of the geometry struct.
  out.geometry = {g.width, g.height, g.sideMargin, g.topBand, g.bottomBand};
  out.header = band(report.header);
  out.footer = band(report.footer);
  out.operations.reserve(report.operations.size());
  for (const auto& op : report.operations) out.operations.push_back(convert(op));
  for (const auto& l : report.brandLogos) out.logos.push_back({l.x, l.y, l.width, l.height});
  for (const auto& [id, y] : report.anchors) out.anchors.emplace(id, y);
  out.artworkVersion = report.artworkVersion;
  for (const auto& p : pages) out.pages.push_back({p.top, p.bottom});
  return out;
}

// A pagination failure comes back as a value with its details as JSON text, and nothing is drawn.
std::variant<RenderedPdf, RenderFailure> renderReportPdf(const LaidOutReport& report, const RenderProgress& progress,
                                                         std::stop_token stop) {
  // No step or total can be given yet, since the number of pages is known after pagination.
  if (progress) progress("layout_failed", std::nullopt, std::nullopt);
  const Pagination pagination = paginateReport(report);
  if (!pagination.ok()) {
    nlohmann::json details = {{"message", pagination.failure->message}};
    // The key is left out, not written as an empty string, when there is no reason.
    if (!pagination.failure->reason.empty()) details["reason"] = pagination.failure->reason;
    return RenderFailure{pagination.failure->code, details.dump()};
  }
  return drawReportPdf(drawReportOf(report, pagination.pages), progress, stop);
}

}  // namespace kirav::reports
