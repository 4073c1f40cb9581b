#include "kirav/gazetteer/fold.hpp"

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

namespace kirav::gazetteer {

namespace {

// Marks that only decorate a Latin, Greek or Cyrillic letter: dropped. Devanagari vowel signs
// are marks too and carry the word, so they stay.
bool isDiacritic(UChar32 c) {
  return (c >= 0x0300 && c <= 0x036F) || (c >= 0x1AB0 && c <= 0x1AFF) || (c >= 0x1DC0 && c <= 0x1DFF) ||
         (c >= 0x20D0 && c <= 0x20FF) || (c >= 0xFE20 && c <= 0xFE2F);
}

// Dropped without a trace: the nukta (so that क़ and क meet), joiners, the soft hyphen, and
// apostrophes and okinas inside names ("N'Djamena" is "ndjamena").
bool isIgnored(UChar32 c) {
  switch (c) {
    case 0x093C:  // Devanagari nukta
    case 0x00AD:
    case 0x200B:
    case 0x200C:
    case 0x200D:
    case 0x2060:
    case 0xFEFF:
    case 0x0027:
    case 0x0060:
    case 0x00B4:
    case 0x02B9:
    case 0x02BB:
    case 0x02BC:
    case 0x02BE:
    case 0x02BF:
    case 0x2018:
    case 0x2019:
      return true;
    default:
      return false;
  }
}

// Letters of their own that NFKD leaves whole, after case folding.
const char* plainLatin(UChar32 c) {
  switch (c) {
    case 0x00E6:
      return "ae";  // æ
    case 0x00F0:
      return "d";  // ð
    case 0x00F8:
      return "o";  // ø
    case 0x00FE:
      return "th";  // þ
    case 0x0111:
      return "d";  // đ
    case 0x0127:
      return "h";  // ħ
    case 0x0131:
      return "i";  // ı
    case 0x0142:
      return "l";  // ł
    case 0x0153:
      return "oe";  // œ
    case 0x0167:
      return "t";  // ŧ
    case 0x0180:
      return "b";  // ƀ
    case 0x01B6:
      return "z";  // ƶ
    case 0x0259:
      return "e";  // ə
    case 0x0268:
      return "i";  // ɨ
    default:
      return nullptr;
  }
}

void appendUtf8(std::string& out, UChar32 c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

}  // namespace

std::string foldForSearch(std::string_view text) {
  icu::UnicodeString s = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
  s.foldCase();
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* nfkd = icu::Normalizer2::getNFKDInstance(status);
  if (U_SUCCESS(status)) {
    icu::UnicodeString d = nfkd->normalize(s, status);
    if (U_SUCCESS(status)) s = std::move(d);
  }
  std::string out;
  out.reserve(text.size());
  bool space = false;  // a separator is waiting for the next letter
  for (int32_t i = 0; i < s.length();) {
    const UChar32 c = s.char32At(i);
    i += U16_LENGTH(c);
    if (isDiacritic(c) || isIgnored(c)) continue;
    if (u_isUWhiteSpace(c) || u_ispunct(c) || u_iscntrl(c) || c == '+' || c == '=' || c == '|') {
      space = !out.empty();
      continue;
    }
    if (space) out += ' ';
    space = false;
    if (const char* plain = plainLatin(c)) {
      out += plain;
    } else {
      appendUtf8(out, c);
    }
  }
  return out;
}

}  // namespace kirav::gazetteer
