#pragma once
// The laid-out report (version 3): absolutely positioned drawing operations in PDF points, the
// page-break hints, the ranges kept on one page, the link anchors and the page bands. It is what
// the report engine draws, so its reader is strict and bounded: it crosses from the layout (or a
// file the user gives) into the process that writes the PDF.
//
// JSON form: colours are arrays of three numbers [red, green, blue], each 0 to 1; coordinates are
// measured from the top left of the report body (of the band, for header and footer), y grows
// downward; every number is finite and within +/- 1,000,000.

#include <array>
#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "kirav/runtime/json-text.hpp"
#include "kirav/runtime/website.hpp"

namespace kirav::reports {

// ---- Page geometry (A4, in points; 1 CSS pixel = 0.75 point) ----

enum class ReportLayout { standard, onePage };

struct PageGeometry {
  double width;
  double height;
  double sideMargin;
  double topBand;
  double bottomBand;
  double contentWidth() const { return width - 2 * sideMargin; }
  double contentHeight() const { return height - topBand - bottomBand; }
};

inline constexpr PageGeometry kStandardPageGeometry{595.28, 841.89, 36, 56.69, 68.03};  // content 717.17
inline constexpr PageGeometry kOnePageGeometry{595.28, 841.89, 24, 62, 81.5};           // content 698.39
inline constexpr std::size_t kReportPageLimit = 150;

const PageGeometry& pageGeometry(ReportLayout layout);

// ---- Limits of the record ----

inline constexpr int kLaidOutReportVersion = 3;
inline constexpr std::string_view kReportArtworkVersion = "temples-f9928ee5a0667a6a";
inline constexpr std::string_view kBrandLogoAsset = "tarnwick-futuretech-v1";
inline constexpr double kReportCoordinateLimit = 1000000;
inline constexpr std::size_t kReportOperationLimit = 100000;
inline constexpr std::size_t kBandOperationLimit = 100;
inline constexpr std::size_t kReportBreakLimit = 500;
inline constexpr std::size_t kReportKeepLimit = 20000;
inline constexpr std::size_t kReportAnchorLimit = 20000;  // the layout makes one per element id
inline constexpr std::size_t kReportAnchorIdLimit = 200;
inline constexpr std::size_t kReportTextLimit = 30000;  // UTF-16 units of one text operation
inline constexpr std::size_t kReportPathDataLimit = 40000;
inline constexpr std::size_t kReportHrefLimit = 500;
inline constexpr std::size_t kReportFilenameLimit = 220;
inline constexpr std::size_t kBrandLogoLimit = 2;
// The whole record travels inside one request of the engine; its JSON text is bounded by that.
inline constexpr std::size_t kLaidOutReportTextLimit = 33554432;

// ---- The record ----

struct ReportColor {
  double red = 0, green = 0, blue = 0;
  bool operator==(const ReportColor&) const = default;
};

enum class ReportFont { regular, bold, sanskrit, italic, mono, monoBold };
// "regular", "bold", "sanskrit", "italic", "mono", "monoBold".
std::string_view reportFontName(ReportFont font);

struct TextOperation {
  double x = 0, y = 0, width = 0, height = 0;
  std::string text;  // at most 30,000 UTF-16 units
  double size = 0;   // above 0, at most 100
  ReportFont font = ReportFont::regular;
  ReportColor color;
};

struct RectOperation {
  double x = 0, y = 0, width = 0, height = 0;
  ReportColor color;
  double radius = 0;  // 0 to 100
  std::optional<ReportColor> stroke;
  std::optional<double> strokeWidth;  // above 0, at most 20
  bool outline = false;               // stroked outline only, no fill
};

struct PathOperation {
  double x = 0, y = 0, width = 0, height = 0;
  std::string d;                   // SVG path data, at most 40,000 characters (parsed by the renderer)
  std::array<double, 6> matrix{};  // a b c d e f
  std::optional<ReportColor> stroke;
  std::optional<ReportColor> fill;
  double strokeWidth = 0;  // 0 to 20
};

struct LinkOperation {
  double x = 0, y = 0, width = 0, height = 0;
  std::string href;  // "#" + anchor id, or a canonical URL under the website base
};

using ReportOperation = std::variant<TextOperation, RectOperation, PathOperation, LinkOperation>;

// The box every operation has.
struct OperationBox {
  double x, y, width, height;
};
OperationBox operationBox(const ReportOperation& operation);

struct BrandLogo {
  double x = 0, y = 0;           // x 0 to 507.28, y 0 to 1,000,000
  double width = 0, height = 0;  // above 0, at most 180
};

struct ReportBand {
  double height = 0;                        // above 0, at most 40
  std::vector<ReportOperation> operations;  // 1 to 100
};

struct KeepRange {
  double top = 0, bottom = 0;
};

struct LaidOutReport {
  ReportLayout layout = ReportLayout::standard;
  std::optional<std::string> filename;  // "<letters, marks, digits, '-'>.pdf", at most 220 units
  std::vector<BrandLogo> brandLogos;    // at most 2
  ReportBand header;
  ReportBand footer;
  double width = 0, height = 0;                        // the report body, in points
  std::vector<ReportOperation> operations;             // 1 to 100,000
  std::vector<double> breaks;                          // at most 500
  std::vector<KeepRange> keep;                         // at most 20,000
  std::map<std::string, double, std::less<>> anchors;  // at most 20,000 ids of 1 to 200 units
  std::string artworkVersion = std::string(kReportArtworkVersion);
};

// ---- Reading and writing ----

struct LaidOutReportResult {
  std::optional<LaidOutReport> report;
  std::string error;  // the first violation with its path ("operations[3].size: above 100"), when refused
  bool ok() const { return report.has_value(); }
};

// The strict reader: unknown keys, missing members, wrong types, texts, lists and numbers outside
// their bounds, external links not under `websiteBaseUrl` (or not in their canonical form, so that
// every PDF reader resolves them alike) are refused with the first violation. Never throws.
LaidOutReportResult readLaidOutReport(const runtime::Json& value,
                                      std::string_view websiteBaseUrl = runtime::kWebsiteBaseUrl);
// Parses (bounded by kLaidOutReportTextLimit) and reads.
LaidOutReportResult readLaidOutReport(std::string_view text,
                                      std::string_view websiteBaseUrl = runtime::kWebsiteBaseUrl);

// The record as JSON, members in the reader's order; reading it back gives the same record.
runtime::Json laidOutReportJson(const LaidOutReport& report);

// Whether `href` is one a report may carry: "#" + an id of 1 to 200 units, or an https URL in
// canonical form whose origin is the website base's and whose path lies under the base's path.
bool isReportLinkAllowed(std::string_view href, std::string_view websiteBaseUrl = runtime::kWebsiteBaseUrl);
// Whether `name` is 1 to 216 letters, combining marks, digits (Unicode L, M, N) or "-", then ".pdf".
bool isReportFilename(std::string_view name);

// ---- Pagination ----

struct ReportPage {
  double top = 0, bottom = 0;  // the slice of the report body this page shows
};

// A failure of the report engine: one of its codes ("layout_failed", ...), the diagnostic reason
// where one applies ("pagination_limit", ...), and a developer-facing message.
struct ReportFailure {
  std::string code;
  std::string reason;
  std::string message;
};

struct Pagination {
  std::vector<ReportPage> pages;
  std::optional<ReportFailure> failure;  // "layout_failed" / "pagination_limit"
  bool ok() const { return !failure.has_value(); }
};

// Splits the report body into pages of the layout's content height: skips blank space before a
// break, ends a page at the first break inside it, pulls a page's bottom above keep ranges that
// straddle it (ranges taller than a page are ignored), at most 150 pages. A report with nothing to
// show fails rather than giving a document without pages. Keep ranges and content are indexed, so
// a page costs logarithmic time in their number.
Pagination paginateReport(const LaidOutReport& report);

}  // namespace kirav::reports
