/*
 * Decodes the packaged logo once, on the first call, and hands out the same image afterwards. The
 * digest is checked before libpng sees the bytes, and the decoded RGBA is split into separate
 * colour and alpha samples. The lock is held throughout, so simultaneous first callers wait for
 * one load.
 */
#include "load-brand-logo.hpp"

#include <png.h>

#include <cstring>
#include <memory>
#include <mutex>

#include "brand-logo-digest.hpp"
#include "kirav/reports/report-assets.hpp"
#include "kirav/runtime/bytes.hpp"

namespace kirav::reports {

const BrandLogoImage& loadBrandLogo() {
  static std::mutex mutex;
  static std::unique_ptr<BrandLogoImage> logo;
  std::lock_guard lock(mutex);
  if (logo) return *logo;
  const std::string_view bytes = readPackagedAsset("TarnwickFutureTech.png", "fonts_failed");
  if (runtime::sha256Hex(bytes) != detail::kBrandLogoSha256) {
    throw RenderError("fonts_failed", "Report logo version unavailable");
  }
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) {
    throw RenderError("fonts_failed", "Report logo unreadable");
  }
  image.format = PNG_FORMAT_RGBA;
  std::string rgba(PNG_IMAGE_SIZE(image), '\0');
  if (image.width > 4096 || image.height > 4096 || !png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr)) {
    // On the size limit the finishing read never runs, so libpng's read state has to be released
    // here.
    png_image_free(&image);
    throw RenderError("fonts_failed", "Report logo unreadable");
  }
  auto out = std::make_unique<BrandLogoImage>();
  out->width = image.width;
  out->height = image.height;
  const std::size_t pixels = static_cast<std::size_t>(image.width) * image.height;
  out->rgb.resize(pixels * 3);
  out->alpha.resize(pixels);
  // Pixel 2 takes rgba bytes 8 to 10 as colour, stored at rgb 6 to 8, and byte 11 as alpha.
  for (std::size_t i = 0; i < pixels; ++i) {
    std::memcpy(&out->rgb[i * 3], &rgba[i * 4], 3);
    out->alpha[i] = rgba[i * 4 + 3];
  }
  logo = std::move(out);
  return *logo;
}

}  // namespace kirav::reports
