#pragma once
// The company logo, checked against its version's digest and decoded by libpng into the RGB
// samples and alpha mask of a PDF image.
#include <string>

namespace kirav::reports {

struct BrandLogoImage {
  unsigned width = 0, height = 0;
  std::string rgb;
  std::string alpha;
};

// Throws RenderError("fonts_failed", "Report logo version unavailable") on a digest mismatch.
const BrandLogoImage& loadBrandLogo();

}  // namespace kirav::reports
