#pragma once
// Reader addresses: ordinals, five-verse windows, path validity, a verse's location, the route a
// path dispatches to, the previous/next links of a verse view and the reading progress.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kirav::literature {

inline constexpr std::int64_t MAX_ORDINAL = 2147483647;
inline constexpr std::int64_t MAX_WINDOW_START = MAX_ORDINAL - 4;
inline constexpr std::size_t MAX_PATH_PARTS = 16;
inline constexpr std::size_t MAX_PART_BYTES = 512;

// A positive decimal integer without leading zeros, at most MAX_ORDINAL.
std::optional<std::int64_t> readerOrdinal(std::string_view text);

// The window of verse n: "1-5" for 1..5, "6-10" for 6..10.
std::string verseWindow(std::int64_t n);
// "1-5", "6-10", … up to the window of the last verse (none when total < 1).
std::vector<std::string> verseSlices(std::int64_t total);

// A verse segment: one verse ("7") or a window "a-b" (verses a to a + 4; b ≥ a).
struct VerseSegment {
  std::int64_t first = 1;
  std::int64_t last = 5;  // the query's verse_number_lte
  bool single = false;
};
std::optional<VerseSegment> parseVerseSegment(std::string_view text);
// The segment of a path; an absent one means "1-5".
std::optional<VerseSegment> verseSegmentOrDefault(const std::optional<std::string>& text);

enum class LiteratureType { Book, Epic, Hymn };
std::optional<LiteratureType> literatureTypeFromName(std::string_view name);

// Whether the path parts fit a literature of that type; `sectioned` is the chapter's type when
// known.
bool validReaderPath(const std::vector<std::string>& parts, LiteratureType type,
                     std::optional<bool> sectioned = std::nullopt);

// The containers of a verse, as the reader's queries return them.
struct VerseContainers {
  std::optional<std::string> epicName;
  std::optional<std::string> bookName;
  std::optional<std::int64_t> chapter;
  std::optional<std::int64_t> section;  // set with chapter, epic and book when in a section
  std::optional<std::string> hymnName;
  std::int64_t number = 0;
};
// The location path of a verse; with asWindow the last segment is its window.
std::string verseLocation(const VerseContainers& verse, bool asWindow = false);
// "<epic>-<book>" for a verse of an epic, else the book or hymn name.
std::string verseLiteratureName(const VerseContainers& verse);

// Where a reader path leads once its first part's type (and, for deeper paths, the chapter's
// type) is known.
enum class ReaderView {
  NotFound,
  HymnVerses,
  EpicBooks,
  BookChapters,      // a book's chapters, or an epic book's
  ChapterSections,   // the sections of a sectioned chapter
  ChapterVerses,     // the verses of an unsectioned chapter
  SectionVerses,     // the verses of a section
  NeedsChapterType,  // look the chapter up first
};
struct ReaderRoute {
  ReaderView view = ReaderView::NotFound;
  std::string literature;           // the first part
  std::optional<std::string> book;  // epic: the second part; book: the first
  std::optional<std::int64_t> chapter;
  std::optional<std::int64_t> section;
  std::optional<VerseSegment> verses;
  std::string operation;  // the query that loads the view
};
ReaderRoute dispatchReaderRoute(const std::vector<std::string>& parts, std::optional<LiteratureType> type,
                                std::optional<bool> sectioned = std::nullopt);

// The parts of a path: "/a/b/" → {"a", "b"}; an empty part (as in "//") is kept so validity refuses it.
std::vector<std::string> splitReaderPath(std::string_view path);

// The decoded parts of a percent-encoded reader address ("/back%60tick/1" → {"back`tick", "1"}),
// or nothing when a part is empty, "." or "..", holds "/" or a control character once decoded,
// is not UTF-8, or the address is over MAX_PATH_PARTS parts of MAX_PART_BYTES.
std::optional<std::vector<std::string>> readerPathParts(std::string_view encodedPath);

// The links of a verse view. `base` is the path up to the container ("/bhagavad-gita/2").
struct ChapterInfo {
  std::int64_t number = 0;
  std::int64_t totalVerses = 0;
  bool sectioned = false;
  std::vector<std::int64_t> sectionVerses;  // verse totals of its sections, in order
};
struct VerseNavigation {
  std::string current;
  std::optional<std::string> previous;
  std::optional<std::string> next;
  std::optional<std::string> previousChapter;
  std::optional<std::string> nextChapter;
  std::optional<std::string> previousSection;
  std::optional<std::string> nextSection;
};
struct VerseViewPlace {
  std::string chapterBase;              // the path before the chapter number ("/bhagavad-gita"); hymn: the hymn path
  std::optional<std::int64_t> chapter;  // none for a hymn
  std::optional<std::int64_t> section;
  VerseSegment verses;
  std::int64_t containerTotal = 0;    // verses of the section, else the chapter, else the hymn
  std::vector<ChapterInfo> chapters;  // every chapter of the book, for the chapter links
};
VerseNavigation verseNavigation(const VerseViewPlace& place);

// The percentage of verses before the view, rounded to one decimal.
double readingProgress(const VerseViewPlace& place);
double hymnProgress(std::int64_t firstVerse, std::int64_t total);

}  // namespace kirav::literature
