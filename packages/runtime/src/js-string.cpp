/*
 * Decodes, repairs, measures and trims UTF-8 text by the rules JavaScript applies to its strings.
 * The functions that take UTF-8 walk it with readCodePoint, which moves a byte position forward
 * and turns each ill-formed subpart into one U+FFFD. appendUtf8 is the encoder for the opposite
 * direction. Lengths are counted in UTF-16 units although the text is stored as UTF-8, so a code
 * point from U+10000 up counts as two.
 */
#include "kirav/runtime/js-string.hpp"

namespace kirav::runtime {
namespace {

// First-byte classes of the WHATWG UTF-8 decoder: how many continuation bytes follow and
// the allowed range of the first of them (the rest are always 0x80-0xBF). The narrowed
// ranges reject overlong forms (E0, F0), encoded surrogates (ED) and values past U+10FFFF (F4).
struct Lead {
  int continuation;
  unsigned char low;
  unsigned char high;
};

// ED needs its narrowed range, so it is tested before the general E1-EF case, which would also
// match it.
constexpr Lead leadOf(unsigned char b) {
  if (b >= 0xC2 && b <= 0xDF) return {1, 0x80, 0xBF};
  if (b == 0xE0) return {2, 0xA0, 0xBF};
  if (b == 0xED) return {2, 0x80, 0x9F};
  if (b >= 0xE1 && b <= 0xEF) return {2, 0x80, 0xBF};
  if (b == 0xF0) return {3, 0x90, 0xBF};
  if (b >= 0xF1 && b <= 0xF3) return {3, 0x80, 0xBF};
  if (b == 0xF4) return {3, 0x80, 0x8F};
  return {-1, 0, 0};  // a continuation byte or a byte that never starts a sequence
}

}  // namespace

char32_t readCodePoint(std::string_view text, std::size_t& pos) noexcept {
  bool wellFormed = true;
  return readCodePoint(text, pos, wellFormed);
}

// The caller must ensure pos < text.size(). The first byte is consumed whatever it is, so loops
// over the text advance even on bad input. For E2 28 the lead is consumed, U+FFFD is returned and
// pos stays on 28, which the next call reads as an ordinary character.
char32_t readCodePoint(std::string_view text, std::size_t& pos, bool& wellFormed) noexcept {
  wellFormed = false;
  const auto b0 = static_cast<unsigned char>(text[pos++]);
  if (b0 < 0x80) {
    wellFormed = true;
    return b0;
  }
  const Lead lead = leadOf(b0);
  if (lead.continuation < 0) return kReplacementCharacter;
  // The mask keeps the payload of the lead byte: 0x1F, 0x0F or 0x07 for one, two or three
  // continuation bytes. E2 82 AC starts as 2, becomes 0x82 and ends as 0x20AC.
  char32_t cp = b0 & (0x3F >> lead.continuation);
  unsigned char low = lead.low;
  unsigned char high = lead.high;
  for (int i = 0; i < lead.continuation; ++i) {
    // A byte outside the expected range ends the ill-formed subpart without being consumed.
    if (pos >= text.size()) return kReplacementCharacter;
    const auto b = static_cast<unsigned char>(text[pos]);
    if (b < low || b > high) return kReplacementCharacter;
    ++pos;
    cp = (cp << 6) | (b & 0x3F);
    low = 0x80;
    high = 0xBF;
  }
  wellFormed = true;
  return cp;
}

void appendUtf8(std::string& out, char32_t cp) {
  // Surrogates and values past U+10FFFF have no UTF-8 form, so they are replaced before a length
  // is chosen.
  if ((cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) cp = kReplacementCharacter;
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

bool isWellFormedUtf8(std::string_view text) noexcept {
  std::size_t pos = 0;
  bool wellFormed = true;
  while (pos < text.size()) {
    if (static_cast<unsigned char>(text[pos]) < 0x80) {
      ++pos;
      continue;
    }
    readCodePoint(text, pos, wellFormed);
    if (!wellFormed) return false;
  }
  return true;
}

std::string toWellFormedUtf8(std::string_view text) {
  if (isWellFormedUtf8(text)) return std::string(text);
  std::string out;
  // One bad byte grows to the three bytes of U+FFFD, so the result can be longer than the input;
  // the 8 spare bytes cover four such cases.
  out.reserve(text.size() + 8);
  std::size_t pos = 0;
  bool wellFormed = true;
  while (pos < text.size()) {
    const std::size_t start = pos;
    const char32_t cp = readCodePoint(text, pos, wellFormed);
    if (wellFormed)
      out.append(text, start, pos - start);
    else
      appendUtf8(out, cp);
  }
  return out;
}

std::size_t utf16Length(std::string_view text) noexcept {
  std::size_t units = 0;
  std::size_t pos = 0;
  while (pos < text.size()) {
    if (static_cast<unsigned char>(text[pos]) < 0x80) {
      ++pos;
      ++units;
      continue;
    }
    // An ill-formed subpart counts as one unit, the same as the U+FFFD that toWellFormedUtf8
    // writes for it.
    units += readCodePoint(text, pos) >= 0x10000 ? 2 : 1;
  }
  return units;
}

std::string truncateUtf16(std::string_view text, std::size_t maxUnits) {
  std::size_t units = 0;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t next = pos;
    const std::size_t width = readCodePoint(text, next) >= 0x10000 ? 2 : 1;
    // A code point of two units is never split: with maxUnits 2, an "a" followed by U+1F600 would
    // need 1 + 2 = 3, so only the "a" is kept.
    if (units + width > maxUnits) break;
    units += width;
    pos = next;
  }
  return toWellFormedUtf8(text.substr(0, pos));
}

bool isJsWhitespace(char32_t cp) noexcept {
  switch (cp) {
    case 0x09:
    case 0x0A:
    case 0x0B:
    case 0x0C:
    case 0x0D:
    case 0x20:
    case 0xA0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
    case 0xFEFF:
      return true;
    default:
      return cp >= 0x2000 && cp <= 0x200A;
  }
}

std::string trimText(std::string_view text) {
  // Find the first and the last code point that is not white space; the bytes between are
  // kept (made well-formed), so no text is rebuilt when nothing needs replacing.
  std::size_t begin = text.size();
  std::size_t end = 0;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t start = pos;
    if (!isJsWhitespace(readCodePoint(text, pos))) {
      // begin == text.size() means nothing was found yet. For blank text it stays there while end
      // stays 0, which gives the empty result below.
      if (begin == text.size()) begin = start;
      end = pos;
    }
  }
  if (begin >= end) return {};
  return toWellFormedUtf8(text.substr(begin, end - begin));
}

bool isBlank(std::string_view text) noexcept {
  std::size_t pos = 0;
  while (pos < text.size())
    if (!isJsWhitespace(readCodePoint(text, pos))) return false;
  return true;
}

std::u16string toUtf16(std::string_view text) {
  std::u16string out;
  // No code point takes more UTF-16 units than UTF-8 bytes, so the buffer never has to grow.
  out.reserve(text.size());
  std::size_t pos = 0;
  while (pos < text.size()) {
    const char32_t cp = readCodePoint(text, pos);
    if (cp >= 0x10000) {
      // For U+1F600 the offset is 0xF600: its upper bits 0x3D give D83D and its lower ten bits
      // 0x200 give DE00.
      out.push_back(static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
  }
  return out;
}

std::string fromUtf16(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t cp = text[i];
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    }
    appendUtf8(out, cp);  // a lone surrogate is written as U+FFFD
  }
  return out;
}

}  // namespace kirav::runtime
