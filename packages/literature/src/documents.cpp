/*
 * Validates document and blog route segments, builds their public paths, finds the entries beside
 * a given one, and turns ISO timestamps into display dates. Route parsing runs each name through
 * one shared validator, and the canonical target is built only from a route that passed it. Both
 * date formatters go through the same instant parser and then a UTC calendar conversion, giving an
 * empty string when parsing fails. Failure is reported by an empty optional or a default value.
 * The functions keep no state between calls.
 */
#include "kirav/literature/documents.hpp"

#include <array>

#include "kirav/literature/paths.hpp"
#include "kirav/runtime/civil-date.hpp"
#include "kirav/runtime/js-string.hpp"
#include "kirav/runtime/url.hpp"

namespace kirav::literature {

namespace {

// Counted in UTF-8 bytes, not characters: 512 ASCII letters fit, but only 170 three-byte
// characters.
constexpr std::size_t kMaxNameBytes = 512;

// Surrounding whitespace makes a name invalid; it is not trimmed away. The UTF-8 check has to come
// first, because the C1 scan relies on 0xC2 being a lead byte followed by its continuation byte.
bool validName(std::string_view name, bool refuseDel) {
  if (name.empty() || name.size() > kMaxNameBytes || !runtime::isWellFormedUtf8(name)) return false;
  if (runtime::trimText(name) != name || name == "." || name == "..") return false;
  for (unsigned char c : name) {
    if (c < 0x20 || (refuseDel && c == 0x7F)) return false;
    if (c == '/' || c == '\\' || c == '?' || c == '#') return false;
  }
  // C1 controls (U+0080–U+009F) are control characters too.
  for (std::size_t i = 0; i + 1 < name.size(); ++i)
    if (static_cast<unsigned char>(name[i]) == 0xC2 && static_cast<unsigned char>(name[i + 1]) < 0xA0) return false;
  return true;
}

struct Civil {
  std::int64_t year;
  unsigned month;
  unsigned day;
  unsigned weekday;  // 0 Sunday
};

Civil civilFromMs(std::int64_t ms) {
  // Floor division keeps instants before 1970 on the right day: -1 ms gives day -1, whereas
  // truncation would give day 0.
  const std::int64_t days = runtime::floorDiv(ms, 86400000);
  const runtime::CivilDate c = runtime::civilFromDays(days);
  // Day 0, 1 January 1970, was a Thursday, hence the 4. The floored modulo keeps the index in 0 to
  // 6 for negative days: day -5 gives 6, Saturday.
  return {c.year, c.month, c.day, static_cast<unsigned>(runtime::floorMod(days + 4, 7))};
}

// Reads exactly n decimal digits at the given offset. On failure the output may hold a partial
// value, so callers must check the result before using it.
bool digits(std::string_view s, std::size_t at, std::size_t n, int& out) {
  if (at + n > s.size()) return false;
  out = 0;
  for (std::size_t i = at; i < at + n; ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
    out = out * 10 + (s[i] - '0');
  }
  return true;
}

constexpr std::array<const char*, 7> kWeekdays = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                                  "Thursday", "Friday", "Saturday"};
constexpr std::array<const char*, 12> kMonths = {"January", "February", "March",     "April",   "May",      "June",
                                                 "July",    "August",   "September", "October", "November", "December"};

std::string yearText(std::int64_t y) { return std::to_string(y); }

}  // namespace

std::optional<DocumentRoute> parseDocumentRoute(std::string_view doc, std::optional<std::string_view> chapter) {
  if (!validName(doc, false)) return std::nullopt;
  DocumentRoute r{std::string(doc), std::nullopt};
  if (chapter) {
    r.chapter = readerOrdinal(*chapter);
    // A chapter that is present but unreadable rejects the whole route, so it can't be mistaken
    // for a route without a chapter.
    if (!r.chapter) return std::nullopt;
  }
  return r;
}

// Stricter than document names, which may contain DEL (0x7F).
std::optional<std::string> parseBlogRoute(std::string_view name) {
  if (!validName(name, true)) return std::nullopt;
  return std::string(name);
}

std::optional<std::string> parseBlogRoute(const std::vector<std::string>& parts) {
  if (parts.size() != 1) return std::nullopt;
  return parseBlogRoute(parts[0]);
}

std::string encodeUriComponent(std::string_view s) { return runtime::encodeUriComponent(runtime::toWellFormedUtf8(s)); }

std::string publicDocumentPath(std::string_view name, std::optional<std::int64_t> chapter) {
  std::string path = "/docs/" + encodeUriComponent(name);
  if (chapter) path += "/" + std::to_string(*chapter);
  return path;
}

std::string blogPath(std::string_view name) { return "/blog/" + encodeUriComponent(name); }

// Accepts a name with an optional chapter and fills in chapter 1 when none is given, so {"guide"}
// becomes "/profile/docs/guide/1".
std::optional<std::string> canonicalDocumentTarget(const std::vector<std::string>& parts) {
  if (parts.empty() || parts.size() > 2) return std::nullopt;
  const auto route =
      parseDocumentRoute(parts[0], parts.size() == 2 ? std::optional<std::string_view>(parts[1]) : std::nullopt);
  if (!route) return std::nullopt;
  return "/profile" + publicDocumentPath(route->name, route->chapter.value_or(1));
}

// Matches by chapter number, not list position, so the list may be unsorted. The results are
// indexes into it, and the first entry wins among duplicates. With chapters 1, 2, 4 and number 2,
// previous is index 0 and next stays unset.
Neighbours documentNeighbors(const std::vector<DocumentChapterEntry>& chapters, std::int64_t number) {
  Neighbours n;
  for (std::size_t i = 0; i < chapters.size(); ++i) {
    if (chapters[i].number == number - 1 && !n.previous) n.previous = i;
    if (chapters[i].number == number + 1 && !n.next) n.next = i;
  }
  return n;
}

// Goes by list position around the first matching name. An unknown name leaves both sides unset.
Neighbours blogNeighbors(const std::vector<std::string>& blogs, std::string_view name) {
  Neighbours n;
  for (std::size_t i = 0; i < blogs.size(); ++i) {
    if (blogs[i] != name) continue;
    if (i > 0) n.previous = i - 1;
    if (i + 1 < blogs.size()) n.next = i + 1;
    break;
  }
  return n;
}

// Returns milliseconds since the Unix epoch. Month, day and time are optional, and a time may
// directly follow a bare year. Without an offset the time counts as UTC.
std::optional<std::int64_t> parseIsoInstant(std::string_view s) {
  if (s.size() > 64) return std::nullopt;
  std::size_t at = 0;
  std::int64_t year = 0;
  int v = 0;
  if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
    if (!digits(s, 1, 6, v)) return std::nullopt;
    year = s[0] == '-' ? -v : v;
    if (s[0] == '-' && v == 0) return std::nullopt;  // "-000000" is not a year
    at = 7;
  } else {
    if (!digits(s, 0, 4, v)) return std::nullopt;
    year = v;
    at = 4;
  }
  int month = 1, day = 1, hour = 0, minute = 0, second = 0, milli = 0;
  std::int64_t offsetMinutes = 0;
  if (at < s.size() && s[at] == '-') {
    if (!digits(s, at + 1, 2, month)) return std::nullopt;
    at += 3;
    if (at < s.size() && s[at] == '-') {
      if (!digits(s, at + 1, 2, day)) return std::nullopt;
      at += 3;
    }
  }
  if (at < s.size() && s[at] == 'T') {
    if (!digits(s, at + 1, 2, hour) || at + 3 >= s.size() || s[at + 3] != ':' || !digits(s, at + 4, 2, minute))
      return std::nullopt;
    at += 6;
    if (at < s.size() && s[at] == ':') {
      if (!digits(s, at + 1, 2, second)) return std::nullopt;
      at += 3;
      if (at < s.size() && s[at] == '.') {
        std::size_t n = 0;
        int frac = 0;
        ++at;
        while (at < s.size() && s[at] >= '0' && s[at] <= '9') {
          // Digits past the third are consumed but dropped, so ".1239" gives 123 ms without
          // rounding.
          if (n < 3) frac = frac * 10 + (s[at] - '0');
          ++n;
          ++at;
        }
        if (n == 0) return std::nullopt;
        // Pads short fractions to milliseconds: ".5" becomes 500.
        for (std::size_t k = n; k < 3; ++k) frac *= 10;
        milli = frac;
      }
    }
    if (at < s.size() && s[at] == 'Z') {
      ++at;
    } else if (at < s.size() && (s[at] == '+' || s[at] == '-')) {
      int oh = 0, om = 0;
      if (!digits(s, at + 1, 2, oh) || at + 3 >= s.size() || s[at + 3] != ':' || !digits(s, at + 4, 2, om))
        return std::nullopt;
      if (oh > 23 || om > 59) return std::nullopt;
      offsetMinutes = (s[at] == '-' ? -1 : 1) * (oh * 60 + om);
      at += 6;
    }
  }
  // Rejects trailing text, including a "Z" or offset that follows a date without a time.
  if (at != s.size()) return std::nullopt;
  if (month < 1 || month > 12 || day < 1 || hour > 24 || minute > 59 || second > 59) return std::nullopt;
  // Hour 24 is allowed only as exact midnight, which the sum below carries into the following day.
  if (hour == 24 && (minute || second || milli)) return std::nullopt;
  // Like the page's Date, a day up to 31 rolls into the next month ("2023-02-29" is March 1st).
  if (day > 31) return std::nullopt;
  // The offset is subtracted to reach UTC: "2024-01-01T00:00+02:00" becomes 22:00 on 31 December
  // 2023.
  const std::int64_t ms =
      runtime::daysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) * 86400000 +
      ((hour * 60 + minute) * 60 + second) * 1000LL + milli - offsetMinutes * 60000;
  // The range of a JavaScript Date.
  if (ms > 8'640'000'000'000'000 || ms < -8'640'000'000'000'000) return std::nullopt;
  return ms;
}

// Shows the UTC day, not the day written in the input: "2024-03-22T23:30-01:00" gives "Saturday,
// March 23rd, 2024".
std::string blogPublicationDate(std::string_view iso) {
  const auto ms = parseIsoInstant(iso);
  if (!ms) return "";
  const Civil c = civilFromMs(*ms);
  if (c.year < 1) return "";  // before year 1 the page's formatter switches to eras
  const unsigned d = c.day;
  // 11 to 13 are tested first, as their last digits would otherwise pick "st", "nd" or "rd".
  const char* suffix = (d % 100 >= 11 && d % 100 <= 13) ? "th"
                       : d % 10 == 1                    ? "st"
                       : d % 10 == 2                    ? "nd"
                       : d % 10 == 3                    ? "rd"
                                                        : "th";
  return std::string(kWeekdays[c.weekday]) + ", " + kMonths[c.month - 1] + " " + std::to_string(d) + suffix + ", " +
         yearText(c.year);
}

std::string blogNavigationDate(std::string_view iso) {
  const auto ms = parseIsoInstant(iso);
  if (!ms) return "";
  const Civil c = civilFromMs(*ms);
  if (c.year < 1) return "";
  return std::string(kMonths[c.month - 1]).substr(0, 3) + " " + std::to_string(c.day) + ", " + yearText(c.year);
}

// The first "view" key decides, even if its value is unknown: "?view=x&view=blog" gives Library.
// Keys and values are compared as raw text, without percent-decoding.
LibraryView libraryView(std::string_view search) {
  if (!search.empty() && search[0] == '?') search.remove_prefix(1);
  while (!search.empty()) {
    const auto amp = search.find('&');
    const std::string_view pair = search.substr(0, amp);
    const auto eq = pair.find('=');
    // With no "=", eq is npos and the whole pair serves as the key, so a bare "view" matches with
    // an empty value and gives Library.
    if (pair.substr(0, eq) == "view") {
      const std::string_view value = eq == std::string_view::npos ? std::string_view() : pair.substr(eq + 1);
      if (value == "blog") return LibraryView::Blog;
      if (value == "labs") return LibraryView::Labs;
      return LibraryView::Library;
    }
    if (amp == std::string_view::npos) break;
    search.remove_prefix(amp + 1);
  }
  return LibraryView::Library;
}

}  // namespace kirav::literature
