#pragma once
// The report engine's packaged data: fonts, licence notices, the logo and the temple drawings,
// compiled into the library. Keys: "fonts/<file>", "licenses/<file>", "TarnwickFutureTech.png" and
// each temple's public address.
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace kirav::reports {

// A failure of the renderer with the engine's error code ("fonts_failed", "artwork_failed",
// "layout_failed", "encoding_failed") and a diagnostic text; `reason` names a layout rule.
struct RenderError : std::runtime_error {
  RenderError(std::string code, const std::string& message, std::string reason = {})
      : std::runtime_error(message), code(std::move(code)), reason(std::move(reason)) {}
  std::string code;
  std::string reason;
};

// The bytes of a packaged asset; an unknown key throws RenderError(code, "Unknown packaged report
// asset").
std::string_view readPackagedAsset(std::string_view key, const std::string& code);

// Every key, in order (for the licence listing and tests).
std::vector<std::string> packagedAssetKeys();

}  // namespace kirav::reports
