/*
 * Reads UTF-8 for text.cpp, giving a code point and its byte length; at must be inside the string.
 */
#pragma once
// One code point of UTF-8 at a time; anything malformed reads as U+FFFD over one byte.

#include <cstddef>
#include <string_view>

namespace kirav::sanskrit::detail {

inline constexpr char32_t kReplacement = 0xFFFD;

inline char32_t decodeUtf8(std::string_view s, std::size_t at, std::size_t& len) {
  auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  unsigned char b = byte(at);
  len = 1;
  if (b < 0x80) return b;
  std::size_t n = b >= 0xF0 && b < 0xF5 ? 4 : b >= 0xE0 ? 3 : b >= 0xC2 && b < 0xE0 ? 2 : 0;
  if (n == 0 || b >= 0xF5 || at + n > s.size()) return kReplacement;
  char32_t cp = n == 2 ? b & 0x1F : n == 3 ? b & 0x0F : b & 0x07;
  for (std::size_t i = 1; i < n; ++i) {
    unsigned char c = byte(at + i);
    if ((c & 0xC0) != 0x80) return kReplacement;
    cp = (cp << 6) | (c & 0x3F);
  }
  // Rejects overlong forms, surrogates and values past U+10FFFF. len is still 1 here, so a caller
  // that adds it retries at the next byte and a loop keeps moving.
  if ((n == 3 && cp < 0x800) || (n == 4 && (cp < 0x10000 || cp > 0x10FFFF)) || (cp >= 0xD800 && cp < 0xE000))
    return kReplacement;
  len = n;
  return cp;
}

}  // namespace kirav::sanskrit::detail
