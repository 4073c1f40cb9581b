#pragma once
// The page's build output, compiled into the executable brotli-compressed and keyed by its
// absolute URL path, and the security policy that goes with every HTML document.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kirav::shell {

inline constexpr std::string_view kEntryDocumentPath = "/index.html";
// Placeholders in the built entry document, replaced by the document's nonce.
inline constexpr std::string_view kScriptNoncePlaceholder = "__KIRAV_SCRIPT_NONCE__";
inline constexpr std::string_view kStyleNoncePlaceholder = "__KIRAV_STYLE_NONCE__";

struct Asset {
  std::string_view path;                     // "/index.html", "/assets/index-1a2b....js"
  std::string_view contentType;              // "text/html; charset=utf-8", "text/javascript", ...
  std::span<const std::uint8_t> compressed;  // brotli stream as embedded
  std::size_t size = 0;                      // decompressed size in bytes
  bool html = false;                         // carries the policy and per-document nonces
};

// Every embedded asset, sorted by path.
std::span<const Asset> allAssets();
// The asset stored under exactly `path` (an absolute path, no query or fragment), or nullptr.
// Allocates nothing.
const Asset* findAsset(std::string_view path);
// The asset that answers a request for `path`: the exact one, else the entry document so that
// the page's router resolves deep links. Strips a query and fragment. Allocates nothing.
const Asset& lookupAsset(std::string_view path);

// The decompressed bytes of `asset`. Every asset is decompressed once, on the first call of
// this or decompressAllAssets(); later calls allocate nothing. Thread-safe.
std::span<const std::uint8_t> assetBytes(const Asset& asset);
// Decompresses the whole table now (start-up), so no request pays for it.
void decompressAllAssets();

// SHA-256 digests ("sha256-<base64>") of the inline scripts of the built documents, computed
// when the table was generated.
std::span<const std::string_view> inlineScriptDigests();

// Where the page may connect besides its own origin (e.g. a bridge endpoint on another
// origin). Empty for both of our transports, whose bridge is on the packaged origin.
struct PolicyOptions {
  std::vector<std::string> extraConnectSources;
};

// 16 random bytes, base64: a fresh nonce for one document.
std::string freshNonce();
// The content-security policy of one HTML document with the given nonce.
std::string contentSecurityPolicy(std::string_view nonce, const PolicyOptions& options = {});

// One HTML response: its body with the nonce placeholders filled and its headers.
struct HtmlResponse {
  std::string nonce;
  std::string body;
  std::string contentSecurityPolicy;
};
// Renders `asset` (which must be HTML) for one response, with a fresh nonce.
HtmlResponse renderHtml(const Asset& asset, const PolicyOptions& options = {});

// Headers every asset response carries, as {name, value} pairs (nosniff, no referrer, ...).
struct HeaderField {
  std::string_view name;
  std::string_view value;
};
std::span<const HeaderField> commonResponseHeaders();

}  // namespace kirav::shell
