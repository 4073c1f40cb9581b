#include "kirav/shell/assets.hpp"

// Placeholder until the generated table lands: one empty entry document.
namespace kirav::shell {

namespace {
const Asset kIndex{kEntryDocumentPath, "text/html; charset=utf-8", {}, 0, true};
}

std::span<const Asset> allAssets() { return {&kIndex, 1}; }
const Asset* findAsset(std::string_view path) { return path == kIndex.path ? &kIndex : nullptr; }
const Asset& lookupAsset(std::string_view) { return kIndex; }
std::span<const std::uint8_t> assetBytes(const Asset&) { return {}; }
void decompressAllAssets() {}
std::span<const std::string_view> inlineScriptDigests() { return {}; }
std::string freshNonce() { return "stub"; }
std::string contentSecurityPolicy(std::string_view, const PolicyOptions&) { return "default-src 'none'"; }
HtmlResponse renderHtml(const Asset&, const PolicyOptions& options) {
  return {"stub", "", contentSecurityPolicy("stub", options)};
}
std::span<const HeaderField> commonResponseHeaders() { return {}; }

}  // namespace kirav::shell
