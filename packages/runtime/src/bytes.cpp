/*
 * Converts bytes to and from text, base64 and hex, and supplies SHA-256 digests and random values
 * through OpenSSL. The string_view overloads only reinterpret their characters as bytes and pass
 * them on, so no character set is converted. Malformed base64 comes back as an empty optional,
 * while a failure inside OpenSSL throws. Nothing here keeps changing state; the lookup tables are
 * constants.
 */
#include "kirav/runtime/bytes.hpp"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <climits>
#include <stdexcept>

namespace kirav::runtime {
namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr char kHexDigits[] = "0123456789abcdef";

// Inverts kAlphabet at compile time: 'A' gives 0 and '/' gives 63. Every other byte, "=" included,
// gives -1, which is why the entries are signed.
constexpr std::array<int8_t, 256> decodeTable() {
  std::array<int8_t, 256> t{};
  for (auto& v : t) v = -1;
  for (int i = 0; i < 64; ++i) t[static_cast<unsigned char>(kAlphabet[i])] = static_cast<int8_t>(i);
  return t;
}
constexpr auto kDecode = decodeTable();

}  // namespace

Bytes bytesOf(std::string_view text) { return Bytes(text.begin(), text.end()); }

std::string textOf(ByteView bytes) { return std::string(bytes.begin(), bytes.end()); }

// Adds up the sizes first, so the result is allocated once and the chunks are copied in order.
Bytes joinBytes(std::span<const Bytes> chunks) {
  std::size_t total = 0;
  for (const auto& c : chunks) total += c.size();
  Bytes out;
  out.reserve(total);
  for (const auto& c : chunks) out.insert(out.end(), c.begin(), c.end());
  return out;
}

std::string base64Encode(ByteView bytes) {
  std::string out;
  // Each started group of three bytes takes four characters: 4 bytes give (4 + 2) / 3 * 4 = 8.
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    // Three bytes form one 24-bit number, cut into four 6-bit indexes: 4D 61 6E gives 19, 22, 5,
    // 46, which is "TWFu".
    const uint32_t v = (uint32_t{bytes[i]} << 16) | (uint32_t{bytes[i + 1]} << 8) | bytes[i + 2];
    out.push_back(kAlphabet[v >> 18]);
    out.push_back(kAlphabet[(v >> 12) & 63]);
    out.push_back(kAlphabet[(v >> 6) & 63]);
    out.push_back(kAlphabet[v & 63]);
  }
  const std::size_t rest = bytes.size() - i;
  // One or two bytes left over are padded to a full group: 4D gives "TQ==", and 4D 61 gives
  // "TWE=".
  if (rest > 0) {
    uint32_t v = uint32_t{bytes[i]} << 16;
    if (rest == 2) v |= uint32_t{bytes[i + 1]} << 8;
    out.push_back(kAlphabet[v >> 18]);
    out.push_back(kAlphabet[(v >> 12) & 63]);
    out.push_back(rest == 2 ? kAlphabet[(v >> 6) & 63] : '=');
    out.push_back('=');
  }
  return out;
}

std::string base64Encode(std::string_view bytes) {
  return base64Encode(ByteView(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
}

// Returns the number of bytes written, or nothing when the text is malformed or `out` is too
// small. `out` may be larger than needed; the bytes past the returned size are not touched.
std::optional<std::size_t> base64DecodeInto(std::string_view text, std::span<uint8_t> out) {
  if (text.size() % 4 != 0) return std::nullopt;
  std::size_t padding = 0;
  // A text that is not empty has at least four characters here, so looking at the last two is
  // within bounds.
  if (!text.empty() && text.back() == '=') padding = text[text.size() - 2] == '=' ? 2 : 1;
  const std::size_t dataChars = text.size() - padding;
  // "TQ==" has 4 / 4 * 3 - 2 = 1 byte.
  const std::size_t size = text.size() / 4 * 3 - padding;
  if (size > out.size()) return std::nullopt;
  // Judge the whole text first, so a refused one leaves `out` untouched.
  for (std::size_t i = 0; i < dataChars; ++i)
    if (kDecode[static_cast<unsigned char>(text[i])] < 0) return std::nullopt;  // a bad character, or "=" inside
  // The unused bits before the padding (4 with "==", 2 with "=") are zero in the canonical form.
  if (padding > 0) {
    // "TQ==" ends its data in Q = 16, whose low four bits are zero; "TR==" ends in R = 17 and is
    // refused, so two texts cannot stand for the same bytes.
    const auto last = static_cast<uint32_t>(kDecode[static_cast<unsigned char>(text[dataChars - 1])]);
    if ((last & (padding == 2 ? 0x0Fu : 0x03u)) != 0) return std::nullopt;
  }
  uint8_t* o = out.data();
  std::size_t i = 0;
  for (; i + 4 <= dataChars; i += 4) {
    const uint32_t v = (static_cast<uint32_t>(kDecode[static_cast<unsigned char>(text[i])]) << 18) |
                       (static_cast<uint32_t>(kDecode[static_cast<unsigned char>(text[i + 1])]) << 12) |
                       (static_cast<uint32_t>(kDecode[static_cast<unsigned char>(text[i + 2])]) << 6) |
                       static_cast<uint32_t>(kDecode[static_cast<unsigned char>(text[i + 3])]);
    *o++ = static_cast<uint8_t>(v >> 16);
    *o++ = static_cast<uint8_t>(v >> 8);
    *o++ = static_cast<uint8_t>(v);
  }
  // The last group holds two or three data characters, and `i` stands at its first: "==" leaves
  // one byte to write, "=" leaves two.
  if (padding > 0) {
    uint32_t v = (static_cast<uint32_t>(kDecode[static_cast<unsigned char>(text[i])]) << 18) |
                 (static_cast<uint32_t>(kDecode[static_cast<unsigned char>(text[i + 1])]) << 12);
    if (padding == 1) v |= static_cast<uint32_t>(kDecode[static_cast<unsigned char>(text[i + 2])]) << 6;
    *o++ = static_cast<uint8_t>(v >> 16);
    if (padding == 1) *o++ = static_cast<uint8_t>(v >> 8);
  }
  return size;
}

std::optional<Bytes> base64Decode(std::string_view text) {
  if (text.size() % 4 != 0) return std::nullopt;
  // Room for the unpadded size, cut down below once the padding is known.
  Bytes out(text.size() / 4 * 3);
  const auto size = base64DecodeInto(text, out);
  if (!size) return std::nullopt;
  out.resize(*size);
  return out;
}

std::array<uint8_t, 32> sha256(ByteView bytes) {
  std::array<uint8_t, 32> digest{};
  unsigned int size = 0;
  // The size check guarantees that all 32 bytes of the array were filled.
  if (EVP_Digest(bytes.data(), bytes.size(), digest.data(), &size, EVP_sha256(), nullptr) != 1 || size != 32)
    throw std::runtime_error("SHA-256 digest failed");
  return digest;
}

std::string sha256Hex(ByteView bytes) { return hexOf(sha256(bytes)); }

std::string sha256Hex(std::string_view bytes) {
  return sha256Hex(ByteView(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
}

std::string hexOf(ByteView bytes) {
  std::string out;
  out.reserve(bytes.size() * 2);
  for (uint8_t b : bytes) {
    out.push_back(kHexDigits[b >> 4]);
    out.push_back(kHexDigits[b & 15]);
  }
  return out;
}

void fillRandomBytes(std::span<uint8_t> out) {
  std::size_t done = 0;
  while (done < out.size()) {
    // RAND_bytes takes its count as an int, so a longer span is filled in pieces of at most
    // INT_MAX bytes.
    const std::size_t n = std::min<std::size_t>(out.size() - done, INT_MAX);
    // When this throws, earlier pieces may already be filled, so the span must not be used.
    if (RAND_bytes(out.data() + done, static_cast<int>(n)) != 1)
      throw std::runtime_error("The secure random generator failed");
    done += n;
  }
}

std::string randomUuid() {
  std::array<uint8_t, 16> b{};
  fillRandomBytes(b);
  // The high half of the byte is overwritten and the low half stays random: AB becomes 4B.
  b[6] = static_cast<uint8_t>((b[6] & 0x0F) | 0x40);  // version 4
  b[8] = static_cast<uint8_t>((b[8] & 0x3F) | 0x80);  // variant 10
  std::string out;
  out.reserve(36);
  for (std::size_t i = 0; i < b.size(); ++i) {
    // Dashes go before bytes 4, 6, 8 and 10, which puts them at characters 8, 13, 18 and 23, where
    // isUuid expects them.
    if (i == 4 || i == 6 || i == 8 || i == 10) out.push_back('-');
    out.push_back(kHexDigits[b[i] >> 4]);
    out.push_back(kHexDigits[b[i] & 15]);
  }
  return out;
}

// Checks the shape only: the version and variant digits may be any hex digit, so identifiers other
// than those of randomUuid pass too.
bool isUuid(std::string_view text, bool lowerCaseOnly) noexcept {
  if (text.size() != 36) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (i == 8 || i == 13 || i == 18 || i == 23) {
      if (c != '-') return false;
      continue;
    }
    const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (!lowerCaseOnly && c >= 'A' && c <= 'F');
    if (!hex) return false;
  }
  return true;
}

}  // namespace kirav::runtime
