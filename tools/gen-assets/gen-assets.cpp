// kirav-gen-assets DIST_DIR OUT_CPP
//
// Turns the page's build output into a C++ source: every file brotli-compressed and keyed by
// its absolute URL path, with its content type, and the SHA-256 digests of the inline scripts
// of every HTML document, which the security policy admits. The digests are computed here from
// the built documents so that nobody copies them by hand.

#include <brotli/decode.h>
#include <brotli/encode.h>
#include <openssl/evp.h>
#include <openssl/sha.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kMaxFiles = 4096;
constexpr std::uintmax_t kMaxFileBytes = 64u << 20;

struct Entry {
  std::string path;
  std::string contentType;
  std::string bytes;
  std::string compressed;
  bool html = false;
};

[[noreturn]] void fail(const std::string& message) {
  std::fprintf(stderr, "kirav-gen-assets: %s\n", message.c_str());
  std::exit(1);
}

std::string lower(std::string_view s) {
  std::string out(s);
  for (auto& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::string contentTypeFor(const std::string& path) {
  static const std::pair<std::string_view, std::string_view> kTypes[] = {
      {".html", "text/html; charset=utf-8"},
      {".js", "text/javascript; charset=utf-8"},
      {".mjs", "text/javascript; charset=utf-8"},
      {".css", "text/css; charset=utf-8"},
      {".json", "application/json"},
      {".map", "application/json"},
      {".txt", "text/plain; charset=utf-8"},
      {".svg", "image/svg+xml"},
      {".png", "image/png"},
      {".jpg", "image/jpeg"},
      {".jpeg", "image/jpeg"},
      {".webp", "image/webp"},
      {".ico", "image/x-icon"},
      {".woff2", "font/woff2"},
      {".woff", "font/woff"},
      {".ttf", "font/ttf"},
      {".otf", "font/otf"},
      {".wasm", "application/wasm"},
  };
  const std::string name = lower(path);
  for (const auto& [ext, type] : kTypes) {
    if (name.size() > ext.size() && name.compare(name.size() - ext.size(), ext.size(), ext) == 0) {
      return std::string(type);
    }
  }
  return "application/octet-stream";
}

std::string readFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) fail("cannot read " + file.string());
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string compress(const std::string& bytes) {
  std::string out(BrotliEncoderMaxCompressedSize(bytes.size()) + 16, '\0');
  std::size_t size = out.size();
  if (!BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, bytes.size(),
                             reinterpret_cast<const std::uint8_t*>(bytes.data()), &size,
                             reinterpret_cast<std::uint8_t*>(out.data()))) {
    fail("brotli compression failed");
  }
  out.resize(size);
  // What we embed must come back byte for byte.
  std::string back(bytes.size(), '\0');
  std::size_t backSize = back.size();
  if (BrotliDecoderDecompress(out.size(), reinterpret_cast<const std::uint8_t*>(out.data()), &backSize,
                              reinterpret_cast<std::uint8_t*>(back.data())) != BROTLI_DECODER_RESULT_SUCCESS ||
      backSize != bytes.size() || back != bytes) {
    fail("brotli round trip failed");
  }
  return out;
}

std::string sha256Source(std::string_view text) {
  unsigned char digest[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(text.data()), text.size(), digest);
  unsigned char b64[64] = {};
  const int n = EVP_EncodeBlock(b64, digest, SHA256_DIGEST_LENGTH);
  return "sha256-" + std::string(reinterpret_cast<char*>(b64), static_cast<std::size_t>(n));
}

// The text of every inline <script> element (one without a src attribute), as the browser
// hashes it: the exact characters between the start tag and "</script".
std::vector<std::string> inlineScripts(const std::string& html) {
  std::vector<std::string> scripts;
  const std::string low = lower(html);
  std::size_t at = 0;
  while ((at = low.find("<script", at)) != std::string::npos) {
    const char after = at + 7 < low.size() ? low[at + 7] : '\0';
    if (!(after == '>' || std::isspace(static_cast<unsigned char>(after)))) {
      at += 7;
      continue;
    }
    const std::size_t tagEnd = low.find('>', at);
    if (tagEnd == std::string::npos) fail("unterminated script tag");
    const std::string tag = low.substr(at, tagEnd - at);
    const std::size_t close = low.find("</script", tagEnd);
    if (close == std::string::npos) fail("unterminated script element");
    bool hasSrc = false;
    for (std::size_t p = tag.find("src"); p != std::string::npos; p = tag.find("src", p + 3)) {
      const char before = tag[p - 1];
      const std::size_t q = tag.find_first_not_of(" \t\n\r", p + 3);
      if (std::isspace(static_cast<unsigned char>(before)) && q != std::string::npos && tag[q] == '=') hasSrc = true;
    }
    if (!hasSrc) scripts.push_back(html.substr(tagEnd + 1, close - tagEnd - 1));
    at = close + 8;
  }
  return scripts;
}

std::string cppString(std::string_view s) {
  std::string out = "\"";
  for (const char c : s) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7F) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\%03o", static_cast<unsigned char>(c));
      out += buf;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: kirav-gen-assets DIST_DIR OUT_CPP\n");
    return 64;
  }
  const fs::path dist = argv[1];
  const fs::path outPath = argv[2];
  if (!fs::is_directory(dist)) fail("no build output at " + dist.string());

  std::vector<Entry> entries;
  for (const auto& item : fs::recursive_directory_iterator(dist)) {
    if (item.is_symlink()) fail("symbolic link in the build output: " + item.path().string());
    if (!item.is_regular_file()) continue;
    if (entries.size() >= kMaxFiles) fail("too many files");
    if (item.file_size() > kMaxFileBytes) fail("file too large: " + item.path().string());
    Entry e;
    e.path = "/" + fs::relative(item.path(), dist).generic_string();
    for (const char c : e.path) {
      if (static_cast<unsigned char>(c) < 0x21 || static_cast<unsigned char>(c) > 0x7E || c == '\\' || c == '?' ||
          c == '#' || c == '%') {
        fail("file name not usable as a URL path: " + e.path);
      }
    }
    e.contentType = contentTypeFor(e.path);
    e.html = e.contentType.starts_with("text/html");
    e.bytes = readFile(item.path());
    e.compressed = compress(e.bytes);
    entries.push_back(std::move(e));
  }
  std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.path < b.path; });
  if (std::none_of(entries.begin(), entries.end(), [](const Entry& e) { return e.path == "/index.html"; })) {
    fail("the build output has no /index.html");
  }

  std::set<std::string> digests;
  for (const auto& e : entries) {
    if (!e.html) continue;
    for (const auto& script : inlineScripts(e.bytes)) digests.insert(sha256Source(script));
  }

  std::ostringstream out;
  out << "// Generated by tools/gen-assets from the page's build output. Do not edit.\n"
         "#include <cstdint>\n#include <string_view>\n\n#include \"generated-table.hpp\"\n\n"
         "namespace kirav::shell::generated {\nnamespace {\n";
  for (std::size_t i = 0; i < entries.size(); ++i) {
    out << "alignas(16) const std::uint8_t kData" << i << "[] = {";
    const auto& c = entries[i].compressed;
    for (std::size_t k = 0; k < c.size(); ++k) {
      if (k % 24 == 0) out << "\n";
      out << static_cast<unsigned>(static_cast<unsigned char>(c[k])) << ",";
    }
    out << "\n};\n";
  }
  out << "}  // namespace\n\nconst Asset kAssets[] = {\n";
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const auto& e = entries[i];
    out << "    {" << cppString(e.path) << ", " << cppString(e.contentType) << ", {kData" << i << ", "
        << e.compressed.size() << "}, " << e.bytes.size() << ", " << (e.html ? "true" : "false") << "},\n";
  }
  out << "};\nconst std::size_t kAssetCount = " << entries.size() << ";\n\n";
  out << "const std::string_view kInlineScriptDigests[] = {\n";
  for (const auto& d : digests) out << "    " << cppString(d) << ",\n";
  if (digests.empty()) out << "    {},\n";
  out << "};\nconst std::size_t kInlineScriptDigestCount = " << digests.size() << ";\n\n"
      << "}  // namespace kirav::shell::generated\n";

  // Write beside and rename, so an interrupted run never leaves half a table for the compiler.
  const fs::path tmp = outPath.string() + ".tmp";
  {
    std::ofstream file(tmp, std::ios::binary | std::ios::trunc);
    file << out.str();
    if (!file) fail("cannot write " + tmp.string());
  }
  fs::rename(tmp, outPath);
  return 0;
}
