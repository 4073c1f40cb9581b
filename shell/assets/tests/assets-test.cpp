/*
 * Checks the asset table against the build output on disk, then path lookup, the security policy
 * and rendered HTML. Files and inline-script digests are read or computed again from
 * KIRAV_WEB_DIST_DIR, so the table generator's results are compared with independent ones. The
 * digest helper is used twice: on the built document to check the policy's list, and on rendered
 * bodies to show that filling in a nonce leaves the scripts unchanged.
 */
#include "kirav/shell/assets.hpp"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/sha.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

namespace kirav::shell {
namespace {

std::string readFile(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string text(std::span<const std::uint8_t> bytes) {
  return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

// Compares in both directions: each file on disk must be found with equal bytes, and the final set
// comparison rejects table entries that have no file.
TEST(AssetTable, HoldsTheBuildOutputByteForByte) {
  namespace fs = std::filesystem;
  std::set<std::string> onDisk;
  for (const auto& item : fs::recursive_directory_iterator(KIRAV_WEB_DIST_DIR)) {
    if (!item.is_regular_file()) continue;
    // Table keys are absolute URL paths, so the relative file path gets a leading slash and
    // forward slashes.
    const std::string path = "/" + fs::relative(item.path(), KIRAV_WEB_DIST_DIR).generic_string();
    onDisk.insert(path);
    const Asset* asset = findAsset(path);
    ASSERT_NE(asset, nullptr) << path;
    EXPECT_EQ(text(assetBytes(*asset)), readFile(item.path())) << path;
    // Brotli can make very small or already compressed files slightly larger, hence the allowance
    // of 64 bytes.
    EXPECT_LT(asset->compressed.size(), asset->size + 64) << path;
  }
  std::set<std::string> inTable;
  for (const auto& a : allAssets()) inTable.emplace(a.path);
  EXPECT_EQ(inTable, onDisk);
  // findAsset does a binary search, so an unsorted table would make it miss assets that are
  // present.
  EXPECT_TRUE(std::is_sorted(allAssets().begin(), allAssets().end(),
                             [](const Asset& a, const Asset& b) { return a.path < b.path; }));
}

TEST(AssetTable, ContentTypesFollowTheExtension) {
  bool sawScript = false;
  bool sawStyle = false;
  for (const auto& a : allAssets()) {
    if (a.path.ends_with(".js")) {
      // These flags make sure the loop met at least one script and one style sheet; without them
      // the type checks could pass by never running.
      EXPECT_EQ(a.contentType, "text/javascript; charset=utf-8");
      sawScript = true;
    } else if (a.path.ends_with(".css")) {
      EXPECT_EQ(a.contentType, "text/css; charset=utf-8");
      sawStyle = true;
    } else if (a.path.ends_with(".html")) {
      EXPECT_EQ(a.contentType, "text/html; charset=utf-8");
    }
    EXPECT_EQ(a.html, a.path.ends_with(".html")) << a.path;
  }
  EXPECT_TRUE(sawScript);
  EXPECT_TRUE(sawStyle);
  const Asset* metadata = findAsset("/metadata.json");
  ASSERT_NE(metadata, nullptr);
  EXPECT_EQ(metadata->contentType, "application/json");
  EXPECT_EQ(text(assetBytes(*metadata)), "{\"name\":\"kirav.sh\",\"version\":\"1.6.0\"}\n");
}

TEST(AssetLookup, UnknownPathsAnswerTheEntryDocument) {
  const Asset& entry = lookupAsset("/index.html");
  ASSERT_EQ(entry.path, "/index.html");
  // Takes the first script in the table because built file names carry a hash that changes with
  // their content.
  const std::string script = std::string(std::find_if(allAssets().begin(), allAssets().end(), [](const Asset& a) {
                                           return a.path.ends_with(".js");
                                         })->path);
  struct Case {
    std::string request;
    std::string served;
  };
  const Case cases[] = {
      {"/", "/index.html"},
      {"", "/index.html"},
      {"/panchang/2026-03-20", "/index.html"},
      {"/chart/natal?profile=partner#houses", "/index.html"},
      {"/index.html?x=1", "/index.html"},
      {"/INDEX.HTML", "/index.html"},
      {"/assets/missing-0000.js", "/index.html"},
      {"/../index.html", "/index.html"},
      {script, script},
      {script + "?v=2", script},
      {script + "#frag", script},
  };
  for (const auto& c : cases) EXPECT_EQ(lookupAsset(c.request).path, c.served) << c.request;
  EXPECT_EQ(findAsset("/nope"), nullptr);
  // findAsset matches the exact key. Stripping the query is done by lookupAsset, which is why the
  // same request succeeds in the cases above.
  EXPECT_EQ(findAsset(script + "?v=2"), nullptr);
}

// The digests of the inline scripts, computed here from the built document on disk.
std::set<std::string> inlineDigestsOf(const std::string& html) {
  std::set<std::string> out;
  for (std::size_t at = html.find("<script"); at != std::string::npos; at = html.find("<script", at + 1)) {
    const auto end = html.find('>', at);
    const std::string tag = html.substr(at, end - at);
    // Scripts with a `src` are loaded by URL and have no inline body to hash.
    if (tag.find(" src=") != std::string::npos) continue;
    const auto close = html.find("</script>", end);
    // The digest covers the exact bytes between the tag's `>` and `</script>`, whitespace
    // included, because browsers hash the same text.
    const std::string body = html.substr(end + 1, close - end - 1);
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(body.data()), body.size(), digest);
    unsigned char b64[64] = {};
    // A 32-byte digest becomes 44 base64 characters, which fits the 64-byte buffer with its
    // terminating NUL.
    const int n = EVP_EncodeBlock(b64, digest, sizeof digest);
    out.insert("sha256-" + std::string(reinterpret_cast<char*>(b64), static_cast<std::size_t>(n)));
  }
  return out;
}

TEST(Policy, AdmitsExactlyTheInlineScriptsOfTheBuiltDocument) {
  const std::string built = readFile(std::string(KIRAV_WEB_DIST_DIR) + "/index.html");
  const auto expected = inlineDigestsOf(built);
  // Without this, a document with no inline script would let two empty sets compare equal and
  // prove nothing.
  ASSERT_FALSE(expected.empty()) << "the entry document has its start-up script inline";
  std::set<std::string> listed(inlineScriptDigests().begin(), inlineScriptDigests().end());
  EXPECT_EQ(listed, expected);
  const std::string policy = contentSecurityPolicy("bm9uY2U=");
  for (const auto& d : expected) EXPECT_NE(policy.find("'" + d + "'"), std::string::npos) << d;
}

TEST(Policy, ListsEveryDirective) {
  const std::string policy = contentSecurityPolicy("bm9uY2U=");
  const char* directives[] = {
      "base-uri 'none'",
      "default-src 'none'",
      "connect-src 'self';",
      "font-src 'self' data:;",
      "form-action 'none'",
      "frame-src 'self'",
      "img-src 'self' data: blob: https:;",
      "media-src 'none'",
      "object-src 'none'",
      "script-src 'self' 'wasm-unsafe-eval' 'nonce-bm9uY2U=' 'sha256-",
      "script-src-attr 'none'",
      "style-src 'self' 'unsafe-inline';",
      "style-src-attr 'unsafe-inline'",
      "style-src-elem 'self' 'unsafe-inline'",
      "worker-src 'none'",
  };
  for (const char* d : directives) EXPECT_NE(policy.find(d), std::string::npos) << d;
  // Inline script is admitted only by nonce or digest.
  const auto start = policy.find("script-src ");
  // The search text ends in a space so that it finds `script-src` and not `script-src-attr`. The
  // slice stops at the semicolon, which keeps the `unsafe-inline` of the style directives out of
  // the checks.
  const auto script = policy.substr(start, policy.find(';', start) - start);
  EXPECT_EQ(script.find("unsafe-inline"), std::string::npos);
  // The leading space and quote matter: `'wasm-unsafe-eval'` is allowed and contains
  // `unsafe-eval'`, but not as a source of its own.
  EXPECT_EQ(script.find(" 'unsafe-eval'"), std::string::npos);
}

TEST(Policy, ExtraConnectSourcesCannotAddDirectives) {
  PolicyOptions options;
  options.extraConnectSources = {"ipc:", "http://ipc.localhost"};
  EXPECT_NE(contentSecurityPolicy("n", options).find("connect-src 'self' ipc: http://ipc.localhost;"),
            std::string::npos);
  // Each entry breaks one or more rules for a source: a semicolon, a space, quotes, no text at
  // all, or a comma. An accepted one could start a new directive or add a second source.
  for (const char* bad : {"a; script-src *", "a b", "'unsafe-inline'", "", "a,b"}) {
    options.extraConnectSources = {bad};
    EXPECT_THROW(contentSecurityPolicy("n", options), std::invalid_argument) << bad;
  }
  // The nonce is placed between quotes in script-src and goes through the same check as the
  // connect sources.
  EXPECT_THROW(contentSecurityPolicy("n'; script-src *"), std::invalid_argument);
}

TEST(HtmlResponse, EveryDocumentGetsAFreshNonceInBodyAndPolicy) {
  const Asset& entry = lookupAsset("/");
  std::set<std::string> nonces;
  for (int i = 0; i < 50; ++i) {
    const HtmlResponse r = renderHtml(entry);
    // 16 random bytes are 24 characters in base64, padding included.
    EXPECT_EQ(r.nonce.size(), 24u);
    nonces.insert(r.nonce);
    EXPECT_EQ(r.body.find(kScriptNoncePlaceholder), std::string::npos);
    EXPECT_EQ(r.body.find(kStyleNoncePlaceholder), std::string::npos);
    // The nonce must appear inside the tags themselves; finding no placeholder left would also be
    // true if the text had merely been deleted.
    EXPECT_NE(r.body.find("<script nonce=\"" + r.nonce + "\">"), std::string::npos);
    EXPECT_NE(r.body.find("<style nonce=\"" + r.nonce + "\">"), std::string::npos);
    EXPECT_NE(r.contentSecurityPolicy.find("'nonce-" + r.nonce + "'"), std::string::npos);
    // Filling the nonce leaves the inline script, and so its digest, unchanged.
    EXPECT_EQ(inlineDigestsOf(r.body), inlineDigestsOf(text(assetBytes(entry))));
  }
  // The set drops duplicates, so 50 entries mean that no nonce was repeated.
  EXPECT_EQ(nonces.size(), 50u);
}

TEST(HtmlResponse, TheEntryDocumentHasTheExpectedShape) {
  // Looks for the fragments one by one, so their order and the markup between them may change
  // without failing the test.
  const std::string html = renderHtml(lookupAsset("/")).body;
  const char* parts[] = {
      "<html lang=\"en\">",
      "<meta charset=\"UTF-8\"",
      "content=\"width=device-width, initial-scale=1, shrink-to-fit=no\"",
      "<title>kirav.sh</title>",
      "<div id=\"root\"></div>",
      "<noscript>",
      "<script type=\"module\"",
  };
  for (const char* p : parts) EXPECT_NE(html.find(p), std::string::npos) << p;
}

TEST(CommonHeaders, ForbidSniffingAndReferrers) {
  std::set<std::string> names;
  for (const auto& h : commonResponseHeaders()) names.emplace(h.name);
  EXPECT_TRUE(names.count("X-Content-Type-Options"));
  EXPECT_TRUE(names.count("Referrer-Policy"));
}

}  // namespace
}  // namespace kirav::shell
