// The checks a finished report passes before it is handed to the user.

#include "kirav/reports/report-output.hpp"

#include <algorithm>

#include "kirav/reports/report-filename.hpp"
#include "kirav/reports/report-options.hpp"
#include "kirav/runtime/js-string.hpp"

namespace kirav::reports {
namespace {

// Besides the usual blanks this includes vertical tab and the byte 0xA0, the Latin-1 no-break
// space.
bool isPdfWhitespace(std::uint8_t b) {
  return b == '\t' || b == '\n' || b == 0x0B || b == '\f' || b == '\r' || b == ' ' || b == 0xA0;
}

// "-YYYY-MM-DD-<kind part>.pdf" at the end of a name: its length, or 0.
std::size_t reportSuffixLength(std::string_view name) {
  for (const auto& option : kundaliReportOptions) {
    const std::string tail = "-" + reportKindPart(option.id) + ".pdf";
    const std::size_t length = tail.size() + 11;  // "-YYYY-MM-DD"
    // The length test comes first so that the subtraction below cannot wrap around.
    if (name.size() < length || !name.ends_with(tail)) continue;
    const std::string_view date = name.substr(name.size() - length, 11);
    bool shaped = true;
    for (std::size_t i = 0; i < date.size(); ++i) {
      // In "-1990-01-02" the hyphens stand at 0, 5 and 8 and the rest must be digits. Only the
      // shape is tested, so month 99 would pass.
      const bool hyphen = i == 0 || i == 5 || i == 8;
      if (hyphen ? date[i] != '-' : (date[i] < '0' || date[i] > '9')) shaped = false;
    }
    if (shaped) return length;
  }
  return 0;
}

}  // namespace

// Requires "%PDF-" at the very first byte and "%%EOF" as the last content, with at most whitespace
// after it. The structure in between is not parsed.
bool isReportOutputPdf(runtime::ByteView bytes) {
  if (bytes.empty() || bytes.size() > kReportPdfMaxBytes) return false;
  static constexpr std::string_view kHead = "%PDF-";
  if (bytes.size() < kHead.size() || !std::equal(kHead.begin(), kHead.end(), bytes.begin())) return false;
  // Only the last 1024 bytes are searched, so longer trailing whitespace makes the check fail.
  const std::size_t from = bytes.size() > 1024 ? bytes.size() - 1024 : 0;
  std::size_t end = bytes.size();
  while (end > from && isPdfWhitespace(bytes[end - 1])) --end;
  static constexpr std::string_view kEof = "%%EOF";
  if (end - from < kEof.size()) return false;
  return std::equal(kEof.begin(), kEof.end(), bytes.begin() + static_cast<std::ptrdiff_t>(end - kEof.size()));
}

// Returns the name, shortened if needed, or nullopt when it breaks a rule. Shortening is only for
// length; a forbidden character is refused, not replaced.
std::optional<std::string> reportOutputFilename(std::string_view name) {
  if (!runtime::isWellFormedUtf8(name) || runtime::utf16Length(name) > 4000 || !name.ends_with(".pdf"))
    return std::nullopt;
  const std::string_view front = name.substr(0, name.size() - 4);
  if (front.empty()) return std::nullopt;
  // A dot is not allowed before the extension, so "a.b.pdf" is refused, and so are names with
  // slashes.
  for (std::size_t pos = 0; pos < front.size();) {
    const char32_t c = runtime::readCodePoint(front, pos);
    if (!(c == '-' || c == '_' || c == ' ' || isReportNameCharacter(c))) return std::nullopt;
  }
  constexpr std::size_t kMaxBytes = 240;
  if (name.size() <= kMaxBytes) return std::string(name);
  // Keeps the date and kind when cutting: "-1990-01-02-one-page-kundali.pdf" takes 32 bytes and
  // leaves 208 for the name, which holds 69 letters of 3 bytes each.
  std::size_t suffix = reportSuffixLength(name);
  if (suffix == 0) suffix = 4;
  const std::string_view ending = name.substr(name.size() - suffix);
  const std::string_view head = name.substr(0, name.size() - suffix);
  std::size_t kept = 0;
  for (std::size_t pos = 0; pos < head.size();) {
    runtime::readCodePoint(head, pos);
    if (pos + ending.size() > kMaxBytes) break;
    // Advances only after a whole code point has fitted, so the cut never splits a UTF-8 sequence.
    kept = pos;
  }
  return std::string(head.substr(0, kept)) + std::string(ending);
}

}  // namespace kirav::reports
