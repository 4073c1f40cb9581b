/*
 * Serves the embedded page: it finds an asset by path, hands out its decompressed bytes and builds
 * HTML responses with their security policy. Lookups search the sorted generated table and fall
 * back to the entry document. Byte access goes through one shared cache that is filled once for
 * the whole table and indexed by table position. Rendering draws a nonce, copies the cached bytes,
 * fills the placeholders in the copy and puts the same nonce into the policy.
 */
#include "kirav/shell/assets.hpp"

#include <brotli/decode.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <stdexcept>
#include <vector>

#include "generated-table.hpp"

namespace kirav::shell {

namespace {

std::span<const Asset> table() { return {generated::kAssets, generated::kAssetCount}; }

// `bytes[i]` belongs to `table()[i]`. The vectors are not changed after `once` has run, so spans
// into them stay valid and can be read without a lock.
struct Decompressed {
  std::once_flag once;
  std::vector<std::vector<std::uint8_t>> bytes;
};

Decompressed& decompressed() {
  static Decompressed d;
  return d;
}

void decompressAll(Decompressed& d) {
  const auto assets = table();
  d.bytes.resize(assets.size());
  for (std::size_t i = 0; i < assets.size(); ++i) {
    auto& out = d.bytes[i];
    out.resize(assets[i].size);
    // In and out: the decoder takes the buffer's capacity and stores the number of bytes written.
    // A shorter result than the table promises is therefore caught by the size comparison, even
    // when decoding succeeds.
    std::size_t size = out.size();
    const auto result =
        BrotliDecoderDecompress(assets[i].compressed.size(), assets[i].compressed.data(), &size, out.data());
    // The generator checked the round trip, so this is a corrupted executable.
    if (result != BROTLI_DECODER_RESULT_SUCCESS || size != assets[i].size) {
      std::fputs("kirav-sh: an embedded asset is corrupted\n", stderr);
      std::abort();
    }
  }
}

std::string_view stripQueryAndFragment(std::string_view path) {
  const auto cut = path.find_first_of("?#");
  return cut == std::string_view::npos ? path : path.substr(0, cut);
}

void replaceAll(std::string& text, std::string_view from, std::string_view to) {
  // The search resumes after the inserted text, so a replacement that contained `from` could not
  // loop forever.
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
}

// A source expression we put into the policy must not be able to end a directive or add one.
bool safeSourceExpression(std::string_view source) {
  if (source.empty() || source.size() > 512) return false;
  return std::all_of(source.begin(), source.end(), [](char c) {
    const auto u = static_cast<unsigned char>(c);
    return u > 0x20 && u < 0x7F && c != ';' && c != ',' && c != '\'' && c != '"';
  });
}

constexpr HeaderField kCommonHeaders[] = {
    {"X-Content-Type-Options", "nosniff"},
    {"Referrer-Policy", "no-referrer"},
    {"Cross-Origin-Resource-Policy", "same-origin"},
    {"Cross-Origin-Opener-Policy", "same-origin"},
};

}  // namespace

std::span<const Asset> allAssets() { return table(); }

const Asset* findAsset(std::string_view path) {
  const auto assets = table();
  // The binary search depends on the table being sorted by path in plain byte order, which also
  // makes lookups case-sensitive.
  const auto it = std::lower_bound(assets.begin(), assets.end(), path,
                                   [](const Asset& a, std::string_view p) { return a.path < p; });
  return it != assets.end() && it->path == path ? &*it : nullptr;
}

const Asset& lookupAsset(std::string_view path) {
  if (const Asset* exact = findAsset(stripQueryAndFragment(path))) return *exact;
  // Searched for on the first fallback and then kept.
  static const Asset* const entry = findAsset(kEntryDocumentPath);
  return *entry;
}

void decompressAllAssets() {
  auto& d = decompressed();
  // Concurrent first callers wait here until the one that runs the decompression has finished.
  std::call_once(d.once, decompressAll, d);
}

std::span<const std::uint8_t> assetBytes(const Asset& asset) {
  decompressAllAssets();
  const auto assets = table();
  // The asset is identified by its address, so it must be an element of the table itself. A copy
  // of an Asset gets an empty span.
  if (&asset < assets.data() || &asset >= assets.data() + assets.size()) return {};
  return decompressed().bytes[static_cast<std::size_t>(&asset - assets.data())];
}

std::span<const std::string_view> inlineScriptDigests() {
  return {generated::kInlineScriptDigests, generated::kInlineScriptDigestCount};
}

std::string freshNonce() {
  unsigned char raw[16];
  if (RAND_bytes(raw, sizeof raw) != 1) throw std::runtime_error("no randomness for a nonce");
  unsigned char text[32] = {};
  // Base64 turns 16 bytes into 24 characters. EncodeBlock also writes a terminating NUL, which `n`
  // does not count, so 25 of the 32 bytes are used.
  const int n = EVP_EncodeBlock(text, raw, sizeof raw);
  return std::string(reinterpret_cast<char*>(text), static_cast<std::size_t>(n));
}

std::string contentSecurityPolicy(std::string_view nonce, const PolicyOptions& options) {
  // Base64 characters, including `+`, `/` and `=`, pass this check; a quote, space or semicolon
  // would end the nonce source early and is refused.
  if (!safeSourceExpression(nonce)) throw std::invalid_argument("nonce");
  std::string connect = "'self'";
  for (const auto& source : options.extraConnectSources) {
    if (!safeSourceExpression(source)) throw std::invalid_argument("connect source");
    connect += ' ';
    connect += source;
  }
  std::string script = "'self' 'wasm-unsafe-eval' 'nonce-";
  script += nonce;
  script += '\'';
  for (const auto digest : inlineScriptDigests()) {
    script += " '";
    script += digest;
    script += '\'';
  }
  // The nonce goes to script-src only: in a directive that lists a nonce, browsers ignore
  // 'unsafe-inline', and the page's styles rely on it.
  std::string policy;
  policy += "base-uri 'none'; default-src 'none'; connect-src " + connect +
            "; font-src 'self' data:; form-action 'none'; frame-src 'self'; img-src 'self' data: blob: https:; "
            "media-src 'none'; object-src 'none'; script-src " +
            script +
            "; script-src-attr 'none'; style-src 'self' 'unsafe-inline'; style-src-attr 'unsafe-inline'; "
            "style-src-elem 'self' 'unsafe-inline'; worker-src 'none'";
  return policy;
}

HtmlResponse renderHtml(const Asset& asset, const PolicyOptions& options) {
  HtmlResponse response;
  response.nonce = freshNonce();
  // The span refers to the shared cache, so the body is a copy and the placeholders in the cache
  // stay in place for the next response.
  const auto bytes = assetBytes(asset);
  response.body.assign(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  replaceAll(response.body, kScriptNoncePlaceholder, response.nonce);
  replaceAll(response.body, kStyleNoncePlaceholder, response.nonce);
  response.contentSecurityPolicy = contentSecurityPolicy(response.nonce, options);
  return response;
}

std::span<const HeaderField> commonResponseHeaders() { return kCommonHeaders; }

}  // namespace kirav::shell
