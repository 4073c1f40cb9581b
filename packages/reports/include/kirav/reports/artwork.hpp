#pragma once
// The temple drawings of the report footer: the catalogue, the SVG path data the renderer draws,
// and the strict reader of the drawings.
#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace kirav::reports {

inline constexpr std::string_view REPORT_ARTWORK_VERSION = "temples-f9928ee5a0667a6a";
inline constexpr std::string_view kArtworkAddressPrefix = "/storage/v1/object/public/company/temples/";
inline constexpr std::size_t kArtworkMaxBytes = 200000;

struct ArtworkEntry {
  std::string_view file;
  std::string_view name;
  std::string_view location;
  std::string_view sha256;  // of the packaged file, lower-case hexadecimal
};

// The 54 entries in page order; page i shows entry i % 54.
const std::array<ArtworkEntry, 54>& reportArtworkCatalogue();

// The public address of a catalogue file (its packaged asset key).
std::string artworkAddress(std::string_view file);

// An affine matrix [a b c d e f] mapping (x, y) to (a x + c y + e, b x + d y + f).
using Matrix = std::array<double, 6>;
inline constexpr Matrix kIdentity = {1, 0, 0, 1, 0, 0};
Matrix multiply(const Matrix& outer, const Matrix& inner);  // outer after inner

// One path segment: its command letter and its numbers (up to seven).
struct PathSegment {
  char command = 'M';
  std::array<double, 7> values{};
  int count = 0;
};

// Parses SVG path data; bad data throws std::invalid_argument. Bounded by its caller's limits.
std::vector<PathSegment> parsePathData(std::string_view d);
// Every segment made absolute.
std::vector<PathSegment> absolutePath(std::vector<PathSegment> segments);
// Absolute arcs replaced by cubic Bézier curves (a degenerate arc becomes a line).
std::vector<PathSegment> unarcPath(std::vector<PathSegment> segments);
// PDF path operators for the path (absolute, arcs and quadratics turned into cubics).
std::string pathToPdf(std::string_view d);

// Parses an SVG transform attribute of translate, scale and rotate functions.
// An unknown function throws ArtworkError("Unsupported artwork transform"), a bad number
// "Invalid artwork transform".
Matrix parseTransform(std::string_view text);

struct ArtworkPath {
  std::string d;
  Matrix matrix = kIdentity;
  double opacity = 1;
  double width = 1.4;
};

struct Artwork {
  std::string name;
  std::string location;
  double width = 0;
  double height = 0;
  std::vector<ArtworkPath> paths;
};

// Parses a drawing; every refusal throws RenderError("artwork_failed", <message>).
Artwork parseArtwork(std::string_view svg, std::string_view name, std::string_view location);

}  // namespace kirav::reports
