#pragma once
// The native layout: a box tree measured with the report faces, lines broken by ICU's line
// iterator, placed in points at a given width, and collected into drawing operations, keep
// ranges, breaks and anchors of the laid-out record.

#include <map>
#include <string>
#include <vector>

#include "kirav/reports/laid-out-report.hpp"
#include "kirav/reports/report-boxes.hpp"

namespace kirav::reports {

struct BoxLayoutOptions {
  double fontScale = 1;      // every text size is multiplied by it (the one-page fit)
  bool lowerLabels = false;  // labels and table headers lower-cased (the one-page layout)
};

// A report section as placed: its id, extent and the tops of the study units it splits into.
struct PlacedSection {
  std::string id;
  double top = 0, bottom = 0;
  std::vector<double> unitTops;  // the first is the section's top
};

struct BoxLayout {
  double width = 0, height = 0;
  std::vector<ReportOperation> operations;
  std::vector<double> breaks;  // sorted, without duplicates
  std::vector<KeepRange> keep;
  std::map<std::string, double, std::less<>> anchors;
  std::vector<BrandLogo> logos;
  std::vector<PlacedSection> sections;
  bool overflow = false;  // some content is wider than the box that holds it
};

// Lays `root` out at `width` points from y = 0. Throws RenderError("layout_failed", ...) when a
// text cannot be measured.
BoxLayout layoutBoxes(const Box& root, double width, const BoxLayoutOptions& options = {});

// A colour flattened onto white, each part 0 to 1; nothing for a fully transparent colour.
std::optional<ReportColor> flattenColor(const BoxColor& color);

// The text with its digit runs (inner separators . / , : ° ′ ″ % – − - between digits) split out:
// pairs of (text, is-number).
std::vector<std::pair<std::string, bool>> splitNumbers(std::string_view text);
// ASCII digits as Devanagari digits.
std::string devanagariDigits(std::string_view text);

}  // namespace kirav::reports
