// The native layout over arbitrary text: a paragraph of two runs (plain and Sanskrit, numbers
// marked) in a card at a width from 1 to 256 points either lays out with every text operation
// inside the card and finite, or refuses with the layout's RenderError; it never crashes.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz-input.hpp"
#include "kirav/reports/report-assets.hpp"
#include "kirav/reports/report-layout.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kirav::reports;
  if (size < 2 || size > 8000) return 0;
  fuzz::Reader in{data, size};
  const double width = 1 + in.take<uint8_t>();
  const std::string text(reinterpret_cast<const char*>(in.p), in.n);
  TextStyle sanskrit;
  sanskrit.sanskrit = true;
  sanskrit.numbers = NumberStyle::sanskrit;
  Paragraph p;
  p.runs = {run(text), run(text.substr(text.size() / 2), sanskrit)};
  Box para;
  para.content = p;
  BoxLayout laid;
  try {
    laid = layoutBoxes(block({para}, cardStyle({250, 246, 238, 1}, {1, {0, 0, 0, 1}}, 4, 4)), width);
  } catch (const RenderError&) {
    return 0;
  }
  fuzz::check(std::isfinite(laid.height));
  for (const auto& op : laid.operations) {
    const auto* t = std::get_if<TextOperation>(&op);
    if (t == nullptr) continue;
    fuzz::check(std::isfinite(t->x) && std::isfinite(t->y) && t->x >= -0.01);
    // A single cluster wider than the card is the one thing allowed past its edge, and flagged.
    fuzz::check(t->x + t->width <= width + 0.01 || laid.overflow);
  }
  return 0;
}
