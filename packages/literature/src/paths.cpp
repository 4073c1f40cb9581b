/*
 * Converts between reader URL paths and places in a book, epic or hymn. Path text is first split
 * and percent-decoded into parts; the parts are then checked against the shapes a literature type
 * allows and turned into a view, its ordinals and the name of a query. In the other direction, a
 * verse's containers become a link, and neighbouring links and reading progress are worked out
 * from the chapter list. Nothing here keeps state between calls.
 */
#include "kirav/literature/paths.hpp"

#include <cmath>

#include "kirav/runtime/js-string.hpp"

namespace kirav::literature {

namespace {

std::string num(std::int64_t n) { return std::to_string(n); }

// Math.round(x * 10) / 10 as the page computes it: halves round up.
double roundOneDecimal(double x) { return std::floor(x * 10 + 0.5) / 10; }

// Parts are joined and split on '/', so a part that contains one could not survive a round trip.
bool validPart(const std::string& part) {
  return !part.empty() && part.size() <= MAX_PART_BYTES && part.find('/') == std::string::npos;
}

}  // namespace

std::optional<std::int64_t> readerOrdinal(std::string_view text) {
  // Refusing a leading zero rules out 0 itself and gives each number one spelling. Ten digits at
  // most keeps the sum below far inside 64 bits, so the range check can wait until the end.
  if (text.empty() || text.size() > 10 || text[0] == '0') return std::nullopt;
  std::int64_t n = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + (c - '0');
  }
  if (n > MAX_ORDINAL) return std::nullopt;
  return n;
}

// Names the block of five that holds verse n: 5 gives "1-5", 6 gives "6-10". Values below 1 count
// as 1.
std::string verseWindow(std::int64_t n) {
  if (n < 1) n = 1;
  // Multiples of five close a block, so 10 needs k = 1, not 2.
  const std::int64_t k = n % 5 == 0 ? n / 5 - 1 : n / 5;
  return num(5 * k + 1) + "-" + num(5 * k + 5);
}

std::vector<std::string> verseSlices(std::int64_t total) {
  std::vector<std::string> out;
  // Bounded: a total beyond the ordinal range lists no more than the ordinal range holds.
  if (total > MAX_ORDINAL) total = MAX_ORDINAL;
  // A total of 12 gives "1-5", "6-10" and "11-15"; the last window may run past the total. Zero or
  // less gives an empty list.
  for (std::int64_t first = 1; first <= total && out.size() < 100000; first += 5) out.push_back(verseWindow(first));
  return out;
}

// Reads "7" as a single verse and "6-10" as a window. A second dash fails, because readerOrdinal()
// accepts digits only.
std::optional<VerseSegment> parseVerseSegment(std::string_view text) {
  const auto dash = text.find('-');
  if (dash == std::string_view::npos) {
    const auto n = readerOrdinal(text);
    if (!n) return std::nullopt;
    return VerseSegment{*n, *n, true};
  }
  const auto a = readerOrdinal(text.substr(0, dash));
  const auto b = readerOrdinal(text.substr(dash + 1));
  if (!a || !b || *b < *a || *a > MAX_WINDOW_START) return std::nullopt;
  // The written end is checked but not used: "3-20" becomes verses 3 to 7, so a link cannot widen
  // the window.
  return VerseSegment{*a, *a + 4, false};
}

// Absent text means the first window, while text that is present but malformed still fails.
std::optional<VerseSegment> verseSegmentOrDefault(const std::optional<std::string>& text) {
  if (!text) return VerseSegment{1, 5, false};
  return parseVerseSegment(*text);
}

std::optional<LiteratureType> literatureTypeFromName(std::string_view name) {
  if (name == "book") return LiteratureType::Book;
  if (name == "epic") return LiteratureType::Epic;
  if (name == "hymn") return LiteratureType::Hymn;
  return std::nullopt;
}

// Accepted shapes are hymn/verses, book/chapter/verses and epic/book/chapter/verses, with a
// section before the verses when sectioned is true. Trailing parts may be left off.
bool validReaderPath(const std::vector<std::string>& parts, LiteratureType type, std::optional<bool> sectioned) {
  if (parts.empty() || parts.size() > MAX_PATH_PARTS) return false;
  for (const auto& p : parts)
    if (!validPart(p)) return false;
  if (type == LiteratureType::Hymn) return parts.size() <= 2 && (parts.size() < 2 || parseVerseSegment(parts[1]));
  const std::size_t chapterAt = type == LiteratureType::Epic ? 2 : 1;
  if (parts.size() <= chapterAt) return true;
  if (!readerOrdinal(parts[chapterAt])) return false;
  const std::size_t after = parts.size() - chapterAt - 1;
  // Until the chapter type is known, the parts after the chapter cannot be told apart, so only
  // their number is limited.
  if (!sectioned) return after <= 3;
  if (*sectioned) {
    if (after == 0) return true;
    if (!readerOrdinal(parts[chapterAt + 1])) return false;
    if (after > 2) return false;
    return after < 2 || parseVerseSegment(parts[chapterAt + 2]).has_value();
  }
  if (after > 1) return false;
  return after == 0 || parseVerseSegment(parts[chapterAt + 1]).has_value();
}

// Inverse of route parsing. Verse 7 in chapter 2, section 3 ends in "/2/3/6-10" as a window or
// "/2/3/7" alone. A book with a chapter wins over a hymn; with neither, the result is empty.
std::string verseLocation(const VerseContainers& v, bool asWindow) {
  const std::string last = asWindow ? verseWindow(v.number) : num(v.number);
  if (v.bookName && v.chapter) {
    std::string path = v.epicName ? "/" + *v.epicName + "/" + *v.bookName : "/" + *v.bookName;
    path += "/" + num(*v.chapter);
    if (v.section) path += "/" + num(*v.section);
    return path + "/" + last;
  }
  if (v.hymnName) return "/" + *v.hymnName + "/" + last;
  return "";
}

std::string verseLiteratureName(const VerseContainers& v) {
  if (v.epicName && v.bookName) return *v.epicName + "-" + *v.bookName;
  if (v.bookName) return *v.bookName;
  if (v.hymnName) return *v.hymnName;
  return "";
}

std::vector<std::string> splitReaderPath(std::string_view path) {
  std::vector<std::string> parts;
  if (!path.empty() && path.front() == '/') path.remove_prefix(1);
  if (!path.empty() && path.back() == '/') path.remove_suffix(1);
  if (path.empty()) return parts;
  std::size_t start = 0;
  // Lets one part more than the limit through, so readerPathParts() can tell that a path is too
  // long. Inner empty parts are kept: "/a//b/" gives "a", "" and "b".
  while (parts.size() <= MAX_PATH_PARTS) {
    const auto slash = path.find('/', start);
    parts.emplace_back(path.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start));
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  return parts;
}

std::optional<std::vector<std::string>> readerPathParts(std::string_view path) {
  // Each byte may take three characters when percent-encoded, plus one slash per part.
  if (path.empty() || path.front() != '/' || path.size() > MAX_PATH_PARTS * (MAX_PART_BYTES * 3 + 1))
    return std::nullopt;
  auto hex = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  std::vector<std::string> parts;
  for (const auto& raw : splitReaderPath(path)) {
    if (parts.size() >= MAX_PATH_PARTS) return std::nullopt;
    std::string part;
    for (std::size_t i = 0; i < raw.size(); ++i) {
      // Decoding follows splitting and runs once, so "%2F" becomes a slash inside a part and is
      // refused below. An incomplete escape stays as literal text.
      if (raw[i] == '%' && i + 2 < raw.size() && hex(raw[i + 1]) >= 0 && hex(raw[i + 2]) >= 0) {
        part += static_cast<char>(hex(raw[i + 1]) * 16 + hex(raw[i + 2]));
        i += 2;
      } else {
        part += raw[i];
      }
    }
    // Checked after decoding, so "%2e%2e" is refused just like "..".
    if (!validPart(part) || part == "." || part == ".." || !runtime::isWellFormedUtf8(part)) return std::nullopt;
    for (unsigned char c : part)
      if (c < 0x20 || c == 0x7F || c == '\\') return std::nullopt;
    parts.push_back(std::move(part));
  }
  if (parts.empty()) return std::nullopt;
  return parts;
}

// Returns a default route when the type is unknown or the path does not fit it. The operation
// strings must match names in the operations table exactly.
ReaderRoute dispatchReaderRoute(const std::vector<std::string>& parts, std::optional<LiteratureType> type,
                                std::optional<bool> sectioned) {
  ReaderRoute r;
  if (parts.empty() || !type || !validReaderPath(parts, *type, sectioned)) return r;
  r.literature = parts[0];
  auto segmentAt = [&](std::size_t i) {
    return verseSegmentOrDefault(i < parts.size() ? std::optional<std::string>(parts[i]) : std::nullopt);
  };
  if (*type == LiteratureType::Hymn) {
    r.view = ReaderView::HymnVerses;
    r.verses = segmentAt(1);
    r.operation = "HymnReader";
    return r;
  }
  const bool epic = *type == LiteratureType::Epic;
  const std::size_t chapterAt = epic ? 2 : 1;
  r.book = epic ? (parts.size() > 1 ? std::optional(parts[1]) : std::nullopt) : std::optional(parts[0]);
  const std::string prefix = epic ? "Epic" : "Book";
  if (epic && parts.size() == 1) {
    r.view = ReaderView::EpicBooks;
    r.operation = "EpicReaderBooksQuery";
    return r;
  }
  if (parts.size() == chapterAt) {
    r.view = ReaderView::BookChapters;
    r.operation = epic ? "EpicReaderBookChaptersQuery" : "BookReaderChaptersQuery";
    return r;
  }
  r.chapter = readerOrdinal(parts[chapterAt]);
  // The query named here reads chapter_type; a second call with sectioned set then picks the final
  // view.
  if (!sectioned) {
    r.view = ReaderView::NeedsChapterType;
    r.operation = epic ? "literature_epic_chapter_Query" : "literature_book_chapter_Query";
    return r;
  }
  if (*sectioned) {
    if (parts.size() == chapterAt + 1) {
      r.view = ReaderView::ChapterSections;
      r.operation = prefix + "Reader" + (epic ? "BookChapterSectionsQuery" : "ChapterSectionsQuery");
      return r;
    }
    r.section = readerOrdinal(parts[chapterAt + 1]);
    r.verses = segmentAt(chapterAt + 2);
    r.view = ReaderView::SectionVerses;
    r.operation = prefix + "Reader" + (epic ? "BookChapterSectionVersesQuery" : "ChapterSectionVersesQuery");
    return r;
  }
  r.verses = segmentAt(chapterAt + 1);
  r.view = ReaderView::ChapterVerses;
  r.operation = prefix + "Reader" + (epic ? "BookChapterVersesQuery" : "ChapterVersesQuery");
  return r;
}

// Builds links around the current place. Verse links stay inside the chapter, section or hymn;
// chapter links follow list position, so gaps in chapter numbers do not matter.
VerseNavigation verseNavigation(const VerseViewPlace& p) {
  VerseNavigation nav;
  const VerseSegment& v = p.verses;
  std::string base = p.chapterBase;
  if (p.chapter) base += "/" + num(*p.chapter);
  if (p.section) base += "/" + num(*p.section);
  auto at = [&](const std::string& last) { return base + "/" + last; };
  const std::string firstOf = v.single ? "1" : "1-5";
  if (v.single) {
    nav.current = num(v.first);
    if (v.first > 1) nav.previous = at(num(v.first - 1));
    if (v.first < p.containerTotal) nav.next = at(num(v.first + 1));
  } else {
    nav.current = verseWindow(v.first);
    if (v.first >= 5) nav.previous = at(verseWindow(v.first - 1));
    if (v.last < p.containerTotal) nav.next = at(verseWindow(v.last + 1));
  }
  auto lastOf = [&](std::int64_t total) { return v.single ? num(total) : verseWindow(total); };
  if (p.chapter) {
    const std::string chapterBase = p.chapterBase + "/";
    for (std::size_t i = 0; i < p.chapters.size(); ++i) {
      if (p.chapters[i].number != *p.chapter) continue;
      if (i > 0) {
        // Going back lands on the end of the previous chapter. With section totals 10 and 12, the
        // window link ends in "/2/11-15".
        const auto& prev = p.chapters[i - 1];
        if (prev.sectioned) {
          const std::int64_t sections = static_cast<std::int64_t>(prev.sectionVerses.size());
          const std::int64_t total = prev.sectionVerses.empty() ? 1 : prev.sectionVerses.back();
          nav.previousChapter = chapterBase + num(prev.number) + "/" + num(sections) + "/" + lastOf(total);
        } else {
          nav.previousChapter = chapterBase + num(prev.number) + "/" + lastOf(prev.totalVerses);
        }
      }
      if (i + 1 < p.chapters.size()) {
        const auto& next = p.chapters[i + 1];
        nav.nextChapter = chapterBase + num(next.number) + (next.sectioned ? "/1/" : "/") + firstOf;
      }
      if (p.section && p.chapters[i].sectioned) {
        const auto& sections = p.chapters[i].sectionVerses;
        const std::string sectionBase = chapterBase + num(*p.chapter) + "/";
        const auto s = *p.section;
        // Entry 0 belongs to section 1, so section s - 1 is at s - 2; the two tests keep that
        // index in range.
        if (s > 1 && static_cast<std::size_t>(s - 1) <= sections.size())
          nav.previousSection = sectionBase + num(s - 1) + "/" + lastOf(sections[s - 2]);
        if (s < static_cast<std::int64_t>(sections.size())) nav.nextSection = sectionBase + num(s + 1) + "/" + firstOf;
      }
      break;
    }
  }
  return nav;
}

// Percentage of the book's verses up to the first one shown. With chapters of 20 and 30 verses,
// verse 6 of the second gives 26 / 50, or 52. Chapters must be in reading order.
double readingProgress(const VerseViewPlace& p) {
  std::int64_t total = 0;
  std::int64_t before = 0;
  bool reached = false;
  for (const auto& c : p.chapters) {
    std::int64_t chapterTotal = c.totalVerses;
    if (c.sectioned) {
      chapterTotal = 0;
      for (auto s : c.sectionVerses) chapterTotal += s;
    }
    total += chapterTotal;
    if (p.chapter && c.number == *p.chapter) {
      reached = true;
      if (c.sectioned && p.section)
        for (std::size_t i = 0; i + 1 < static_cast<std::size_t>(*p.section) && i < c.sectionVerses.size(); ++i)
          before += c.sectionVerses[i];
    } else if (!reached) {
      before += chapterTotal;
    }
  }
  before += p.verses.first;
  // Guards the division when no verses are counted.
  if (total <= 0) return 0;
  return roundOneDecimal(static_cast<double>(before) / static_cast<double>(total) * 100);
}

double hymnProgress(std::int64_t firstVerse, std::int64_t total) {
  if (total <= 0) return 0;
  return roundOneDecimal(static_cast<double>(firstVerse) / static_cast<double>(total) * 100);
}

}  // namespace kirav::literature
