/*
 * Writes JSON text the way JavaScript's JSON.stringify does and reads it under limits. writeJson
 * recurses through write, which appends every value to one buffer. parseJson goes from cheap
 * refusals, such as size and nesting, to the real parser and turns the library's exceptions into a
 * JsonError. A JsonResult holds either the document or the error, so callers test it before asking
 * for one of them.
 */
#include "kirav/runtime/json-text.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <vector>

#include "kirav/runtime/js-string.hpp"
#include "kirav/runtime/number-text.hpp"

namespace kirav::runtime {
namespace {

constexpr char kHex[] = "0123456789abcdef";

// Escapes quotes, backslashes and control characters below 0x20; other code points are copied as
// UTF-8, with ill-formed bytes replaced by U+FFFD.
void writeString(std::string& out, std::string_view s) {
  out.push_back('"');
  size_t pos = 0;
  while (pos < s.size()) {
    // Runs of printable ASCII go out in one piece.
    size_t run = pos;
    while (run < s.size()) {
      const auto b = static_cast<unsigned char>(s[run]);
      if (b < 0x20 || b >= 0x80 || b == '"' || b == '\\') break;
      ++run;
    }
    if (run > pos) {
      out.append(s, pos, run - pos);
      pos = run;
      // The run may have reached the end, and s[pos] below would then be out of range.
      if (pos == s.size()) break;
    }
    const auto c = static_cast<unsigned char>(s[pos]);
    if (c >= 0x80) {
      const size_t start = pos;
      bool wellFormed = true;
      const char32_t cp = readCodePoint(s, pos, wellFormed);
      if (wellFormed)
        out.append(s, start, pos - start);
      else
        appendUtf8(out, cp);
      continue;
    }
    ++pos;
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (c < 0x20) {
          // Control characters without a short form get four hex digits, so 0x1F ends in 001f.
          const char esc[] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 0xF]};
          out.append(esc, sizeof esc);
        } else {
          out.push_back(static_cast<char>(c));
        }
    }
  }
  out.push_back('"');
}

// JavaScript holds every number as a double: integers past 2^53 print as that double does.
constexpr int64_t kMaxExactInteger = int64_t{1} << 53;

template <class Int>
void writeInteger(std::string& out, Int v) {
  bool exact = v <= static_cast<Int>(kMaxExactInteger);
  // Only signed types get the lower bound; compared with an unsigned v, the negative bound would
  // turn into a huge value and no number would count as exact.
  if constexpr (std::is_signed_v<Int>) exact = exact && v >= -kMaxExactInteger;
  // 2^53 + 1, or 9007199254740993, has no double of its own and is written as 9007199254740992.
  if (!exact) {
    appendNumberText(out, static_cast<double>(v));
    return;
  }
  char buf[24];
  auto res = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, res.ptr);
}

// The key as an array index: the canonical decimal text of an integer below 2^32 - 1.
std::optional<uint32_t> arrayIndex(std::string_view key) {
  // The largest index, 4294967294, has 10 digits, so longer keys are refused first and n cannot
  // overflow. "0" is an index but "01" is not, since JavaScript treats that as an ordinary name.
  if (key.empty() || key.size() > 10 || (key.size() > 1 && key[0] == '0')) return std::nullopt;
  uint64_t n = 0;
  for (char c : key) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + static_cast<uint64_t>(c - '0');
  }
  if (n >= 0xFFFFFFFFu) return std::nullopt;
  return static_cast<uint32_t>(n);
}

void newline(std::string& out, bool indent, int depth) {
  if (!indent) return;
  out.push_back('\n');
  out.append(static_cast<size_t>(depth) * 2, ' ');
}

void write(std::string& out, const Json& v, bool indent, int depth) {
  using T = Json::value_t;
  switch (v.type()) {
    case T::null:
    case T::discarded:
    case T::binary:
      out += "null";
      break;
    case T::boolean:
      out += v.get<bool>() ? "true" : "false";
      break;
    case T::number_integer:
      writeInteger(out, v.get<int64_t>());
      break;
    case T::number_unsigned:
      writeInteger(out, v.get<uint64_t>());
      break;
    case T::number_float: {
      // NaN and the infinities have no JSON form and become null, as JSON.stringify writes them.
      const double d = v.get<double>();
      if (std::isfinite(d))
        appendNumberText(out, d);
      else
        out += "null";
      break;
    }
    case T::string:
      writeString(out, v.get_ref<const std::string&>());
      break;
    case T::array: {
      if (v.empty()) {
        out += "[]";
        break;
      }
      out.push_back('[');
      bool first = true;
      for (const auto& item : v) {
        if (!first) out.push_back(',');
        first = false;
        newline(out, indent, depth + 1);
        write(out, item, indent, depth + 1);
      }
      newline(out, indent, depth);
      out.push_back(']');
      break;
    }
    case T::object: {
      if (v.empty()) {
        out += "{}";
        break;
      }
      out.push_back('{');
      bool first = true;
      auto member = [&](const std::string& key, const Json& item) {
        if (!first) out.push_back(',');
        first = false;
        newline(out, indent, depth + 1);
        writeString(out, key);
        out += indent ? ": " : ":";
        write(out, item, indent, depth + 1);
      };
      // A JavaScript object lists its array-index keys first, in ascending order.
      std::vector<std::pair<uint32_t, Json::const_iterator>> indexed;
      for (auto it = v.begin(); it != v.end(); ++it)
        if (auto index = arrayIndex(it.key())) indexed.emplace_back(*index, it);
      // Canonical keys give distinct indexes, so the sort has no ties. The keys b, 10, 2 are
      // written as 2, 10, b.
      std::sort(indexed.begin(), indexed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
      for (const auto& [index, it] : indexed) member(it.key(), it.value());
      // The remaining keys follow in the container's order; when no index key was found, the keys
      // are not tested a second time.
      for (auto it = v.begin(); it != v.end(); ++it)
        if (indexed.empty() || !arrayIndex(it.key())) member(it.key(), it.value());
      newline(out, indent, depth);
      out.push_back('}');
      break;
    }
  }
}

// Deepest nesting of arrays and objects, counted without parsing (strings are skipped), so
// that a hostile document is refused before any value is built. Stops once over `limit`.
int nestingDepth(std::string_view text, int limit) {
  int depth = 0;
  int deepest = 0;
  bool inString = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (inString) {
      // The character after a backslash is skipped so that an escaped quote does not end the
      // string.
      if (c == '\\')
        ++i;
      else if (c == '"')
        inString = false;
      continue;
    }
    switch (c) {
      case '"':
        inString = true;
        break;
      case '[':
      case '{':
        // With limit 2, [[[ returns 3 at the third bracket, which is enough for the caller's
        // comparison.
        if (++depth > deepest) {
          deepest = depth;
          if (deepest > limit) return deepest;
        }
        break;
      case ']':
      case '}':
        // A stray closer can take this below zero, but the parser stops at that byte, so nesting
        // after it is never built.
        --depth;
        break;
      default:
        break;
    }
  }
  return deepest;
}

}  // namespace

std::string writeJson(const Json& value, bool indent) {
  std::string out;
  write(out, value, indent, 0);
  return out;
}

std::string JsonError::text() const { return path.empty() ? message : path + ": " + message; }

// Throws std::logic_error on a failed result, so test the result first. The reference is valid
// only while this object lives.
const Json& JsonResult::value() const& {
  if (!ok()) throw std::logic_error("JSON result holds an error: " + std::get<1>(outcome_).text());
  return std::get<0>(outcome_);
}

// Chosen for an rvalue, as in std::move(result).value(), and moves the document out instead of
// copying it.
Json JsonResult::value() && {
  if (!ok()) throw std::logic_error("JSON result holds an error: " + std::get<1>(outcome_).text());
  return std::move(std::get<0>(outcome_));
}

const JsonError& JsonResult::error() const {
  if (ok()) throw std::logic_error("JSON result holds a document, not an error");
  return std::get<1>(outcome_);
}

JsonResult parseJson(std::string_view text, const JsonLimits& limits) {
  if (text.size() > limits.maxBytes)
    return JsonError{"", "JSON text longer than " + std::to_string(limits.maxBytes) + " bytes"};
  // The size test above bounds this scan, and the scan must come before the parser, which would
  // build the deep value first.
  if (nestingDepth(text, limits.maxDepth) > limits.maxDepth)
    return JsonError{"", "JSON nested deeper than " + std::to_string(limits.maxDepth) + " levels"};
  // The parser takes a raw NUL for the end of the text and would ignore what follows it.
  if (const std::size_t nul = text.find('\0'); nul != std::string_view::npos)
    return JsonError{"", "invalid JSON at byte " + std::to_string(nul)};
  // The parser would skip a byte order mark; JSON.parse refuses one.
  if (text.starts_with("\xEF\xBB\xBF")) return JsonError{"", "invalid JSON at byte 0"};
  try {
    return Json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/true, /*ignore_comments=*/false);
  } catch (const Json::parse_error& e) {
    // The position, never the parser's text: that quotes the input.
    const size_t at = e.byte == 0 ? 0 : e.byte - 1;
    // The library counts bytes from 1 and the message counts from 0: for [1,} the library reports
    // 4 and the message says 3.
    return JsonError{"", "invalid JSON at byte " + std::to_string(at)};
  } catch (const Json::exception&) {
    // Reached when the library cannot hold a value whose syntax is valid, such as 1e999, which
    // overflows a double.
    return JsonError{"", "invalid JSON"};
  }
}

}  // namespace kirav::runtime
