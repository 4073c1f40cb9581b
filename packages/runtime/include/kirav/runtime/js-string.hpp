#pragma once
// JavaScript string rules over UTF-8 texts. The page measures and trims texts as UTF-16
// strings; the core keeps them as UTF-8, so every length limit, cut and trim goes through
// these to agree with what the page would compute.
//
// Ill-formed UTF-8 reads the way a WHATWG TextDecoder (and Node's Buffer) reads it: each
// maximal ill-formed subpart (a stray byte, a truncated sequence, an overlong form, an
// encoded surrogate, a value above U+10FFFF) stands for one U+FFFD. Every text these
// functions return is well-formed UTF-8, with the replacements written out.

#include <cstddef>
#include <string>
#include <string_view>

namespace kirav::runtime {

inline constexpr char32_t kReplacementCharacter = 0xFFFD;

// Reads the code point that starts at byte `pos` and moves `pos` past it (one maximal
// ill-formed subpart, at least one byte, reads as U+FFFD). `pos` must be < text.size().
char32_t readCodePoint(std::string_view text, std::size_t& pos) noexcept;
// The same, telling a replacement (`wellFormed` false) from a U+FFFD written in the text.
char32_t readCodePoint(std::string_view text, std::size_t& pos, bool& wellFormed) noexcept;
// Appends the UTF-8 form of a code point; a surrogate or a value above U+10FFFF appends U+FFFD.
void appendUtf8(std::string& out, char32_t codePoint);

// True when the text is well-formed UTF-8 (no replacement would be made).
bool isWellFormedUtf8(std::string_view text) noexcept;
// The text with every ill-formed subpart replaced by U+FFFD (unchanged when well-formed).
std::string toWellFormedUtf8(std::string_view text);

// String.prototype.length: UTF-16 units (a code point above U+FFFF counts 2).
std::size_t utf16Length(std::string_view text) noexcept;
// The longest prefix of at most `maxUnits` UTF-16 units that ends on a code point boundary:
// a surrogate pair is never split.
std::string truncateUtf16(std::string_view text, std::size_t maxUnits);

// The WhiteSpace and LineTerminator code points of ECMAScript: TAB, VT, FF, SP, NBSP,
// ZWNBSP (U+FEFF), the Space_Separator category (U+1680, U+2000-U+200A, U+202F, U+205F,
// U+3000), LF, CR, U+2028 and U+2029.
bool isJsWhitespace(char32_t codePoint) noexcept;
// String.prototype.trim: the text without leading and trailing JavaScript white space.
std::string trimText(std::string_view text);
// True when trimText(text) is empty.
bool isBlank(std::string_view text) noexcept;

// The UTF-16 form of a text (what the page holds), and back; a lone surrogate becomes U+FFFD.
std::u16string toUtf16(std::string_view text);
std::string fromUtf16(std::u16string_view text);

}  // namespace kirav::runtime
