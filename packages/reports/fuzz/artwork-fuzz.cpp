// The strict artwork reader over arbitrary text: it either returns a drawing within the record's
// limits or refuses with "artwork_failed"; any other exception, crash or hang is a fault.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz-input.hpp"
#include "kirav/reports/artwork.hpp"
#include "kirav/reports/report-assets.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kirav::reports;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  try {
    const Artwork art = parseArtwork(text, "n", "l");
    fuzz::check(art.width > 0 && art.width <= 5000 && art.height > 0 && art.height <= 5000);
    fuzz::check(art.paths.size() <= 1000);
    for (const auto& p : art.paths) {
      fuzz::check(p.d.size() <= 40000 && p.opacity >= 0 && p.opacity <= 1 && p.width >= 0 && p.width <= 20);
      (void)pathToPdf(p.d);
    }
  } catch (const RenderError& e) {
    fuzz::check(e.code == "artwork_failed");
  }
  return 0;
}
