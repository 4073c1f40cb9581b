// Page breaking over indexed keep ranges and content, so a 150-page report with 20,000 keeps and
// 100,000 operations costs a few logarithmic searches per page instead of a scan per page.

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <vector>

#include "kirav/reports/laid-out-report.hpp"

namespace kirav::reports {

namespace {

constexpr double kNegInf = -std::numeric_limits<double>::infinity();

// Tops sorted ascending with the largest bottom of every prefix: "does anything with a top below
// b reach below a" is one binary search.
class ContentIndex {
 public:
  explicit ContentIndex(std::vector<KeepRange> spans) {
    std::sort(spans.begin(), spans.end(), [](const KeepRange& l, const KeepRange& r) { return l.top < r.top; });
    tops_.reserve(spans.size());
    maxBottom_.reserve(spans.size());
    double running = kNegInf;
    for (const auto& s : spans) {
      tops_.push_back(s.top);
      running = std::max(running, s.bottom);
      maxBottom_.push_back(running);
    }
  }
  // Whether some span has top < below and bottom > above.
  bool overlaps(double above, double below) const {
    const auto n = std::lower_bound(tops_.begin(), tops_.end(), below) - tops_.begin();
    return n > 0 && maxBottom_[static_cast<std::size_t>(n - 1)] > above;
  }

 private:
  std::vector<double> tops_;
  std::vector<double> maxBottom_;
};

// Keep ranges sorted by top under a max-of-bottoms segment tree: the smallest top in an open
// interval whose range reaches below a line is one descent.
class KeepIndex {
 public:
  KeepIndex(const std::vector<KeepRange>& keep, double pageHeight) {
    for (const auto& k : keep)
      if (k.bottom - k.top <= pageHeight) ranges_.push_back(k);  // taller ranges cannot be kept
    std::sort(ranges_.begin(), ranges_.end(), [](const KeepRange& l, const KeepRange& r) { return l.top < r.top; });
    size_ = 1;
    while (size_ < ranges_.size()) size_ *= 2;
    tree_.assign(2 * size_, kNegInf);
    for (std::size_t i = 0; i < ranges_.size(); ++i) tree_[size_ + i] = ranges_[i].bottom;
    for (std::size_t i = size_ - 1; i >= 1; --i) tree_[i] = std::max(tree_[2 * i], tree_[2 * i + 1]);
  }

  // The smallest top t with lowTop < t < highTop among ranges whose bottom > line.
  std::optional<double> firstStraddling(double lowTop, double highTop, double line) const {
    const auto begin =
        static_cast<std::size_t>(std::upper_bound(ranges_.begin(), ranges_.end(), lowTop,
                                                  [](double v, const KeepRange& k) { return v < k.top; }) -
                                 ranges_.begin());
    const auto end = static_cast<std::size_t>(std::lower_bound(ranges_.begin(), ranges_.end(), highTop,
                                                               [](const KeepRange& k, double v) { return k.top < v; }) -
                                              ranges_.begin());
    if (begin >= end) return std::nullopt;
    const std::size_t i = firstAbove(1, 0, size_, begin, line);
    if (i >= end) return std::nullopt;
    return ranges_[i].top;
  }

 private:
  // The first leaf at or after `from` in node's span [lo, hi) whose value exceeds `line`; size_ if none.
  std::size_t firstAbove(std::size_t node, std::size_t lo, std::size_t hi, std::size_t from, double line) const {
    if (hi <= from || !(tree_[node] > line)) return size_;
    if (hi - lo == 1) return lo;
    const std::size_t mid = (lo + hi) / 2;
    const std::size_t left = firstAbove(2 * node, lo, mid, from, line);
    if (left != size_) return left;
    return firstAbove(2 * node + 1, mid, hi, from, line);
  }

  std::vector<KeepRange> ranges_;
  std::vector<double> tree_;
  std::size_t size_ = 1;
};

ReportFailure paginationLimit(std::string message) { return {"layout_failed", "pagination_limit", std::move(message)}; }

}  // namespace

Pagination paginateReport(const LaidOutReport& report) {
  const double h = pageGeometry(report.layout).contentHeight();

  // What counts as content: text, paths and logos (a break with only these above it is blank).
  std::vector<KeepRange> content;
  content.reserve(report.operations.size() + report.brandLogos.size());
  double end = kNegInf;
  for (const auto& op : report.operations) {
    if (!std::holds_alternative<TextOperation>(op) && !std::holds_alternative<PathOperation>(op)) continue;
    const auto box = operationBox(op);
    content.push_back({box.y, box.y + box.height});
    end = std::max(end, box.y + box.height);
  }
  for (const auto& logo : report.brandLogos) {
    content.push_back({logo.y, logo.y + logo.height});
    end = std::max(end, logo.y + logo.height);
  }
  for (const auto& k : report.keep) end = std::max(end, k.bottom);

  const ContentIndex drawn(std::move(content));
  const KeepIndex keeps(report.keep, h);
  std::vector<double> breaks = report.breaks;
  std::sort(breaks.begin(), breaks.end());

  Pagination out;
  double y = 0;
  while (y < end - 0.1) {
    double bottom = std::min(y + h, end);
    const auto brk = std::upper_bound(breaks.begin(), breaks.end(), y + 0.5);
    // Blank space before a break makes no page, also when it is taller than a page (taking only
    // breaks inside the page would emit an empty page for such a gap).
    if (brk != breaks.end() && *brk < end && !drawn.overlaps(y + 0.1, *brk - 0.1)) {
      y = *brk;
      continue;
    }
    if (brk != breaks.end() && *brk < bottom) bottom = *brk;
    // Every round moves the bottom strictly up, so the rounds end; the bound is the number of ranges.
    for (std::size_t round = 0; round < report.keep.size(); ++round) {
      const auto top = keeps.firstStraddling(y + 0.5, bottom - 0.1, bottom + 0.1);
      if (!top) break;
      bottom = *top;
    }
    if (!(bottom > y + 0.1))
      return {{}, paginationLimit("A page could not be placed below " + std::to_string(y) + " points.")};
    if (out.pages.size() >= kReportPageLimit) return {{}, paginationLimit("The report needs more than 150 pages.")};
    out.pages.push_back({y, bottom});
    y = bottom;
  }
  if (out.pages.empty()) return {{}, paginationLimit("The report has no content to place on a page.")};
  return out;
}

}  // namespace kirav::reports
