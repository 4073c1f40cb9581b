// SVG path data over arbitrary text: parsing either refuses with std::invalid_argument or gives
// segments whose absolute, arc-free and PDF forms are finite and never fail.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string_view>

#include "fuzz-input.hpp"
#include "kirav/reports/artwork.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kirav::reports;
  if (size > 40000) return 0;  // the record's bound on path data
  const std::string_view d(reinterpret_cast<const char*>(data), size);
  std::vector<PathSegment> segments;
  try {
    segments = parsePathData(d);
  } catch (const std::invalid_argument&) {
    return 0;
  }
  const auto curves = unarcPath(absolutePath(segments));
  for (const auto& s : curves) {
    fuzz::check(s.command != 'A' && s.command != 'a');
    for (int i = 0; i < s.count; ++i) fuzz::check(!std::isnan(s.values[i]));
  }
  (void)pathToPdf(d);
  return 0;
}
