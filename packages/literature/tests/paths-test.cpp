// Reader addresses: ordinals, windows, segments, validity, locations, dispatch, links and progress.

#include <gtest/gtest.h>

#include "kirav/literature/paths.hpp"

namespace kl = kirav::literature;

// Tests the functions that turn reader addresses into views and back, largely as tables of cases
// run through one loop. Path parts are split, decoded and validated, then dispatched to a view and
// its query, while other tests cover the opposite way, from a verse to its location, neighbour
// links and progress. The rule they share is the window of five verses: windows start at 1, 6, 11
// and so on. The failure messages carry the input, so a broken row can be found in its table.
TEST(ReaderPaths, OrdinalsArePositiveDecimalsWithoutLeadingZerosWithinRange) {
  struct Case {
    const char* text;
    std::optional<std::int64_t> want;
  };
  // The upper bound is the largest signed 32-bit integer, checked on both sides. Signs, spaces,
  // exponents and leading zeros are refused, so each ordinal has a single spelling.
  for (const Case& c : std::vector<Case>{{"1", 1},
                                         {"47", 47},
                                         {"2147483647", 2147483647},
                                         {"2147483648", std::nullopt},
                                         {"0", std::nullopt},
                                         {"07", std::nullopt},
                                         {"", std::nullopt},
                                         {"-1", std::nullopt},
                                         {"+1", std::nullopt},
                                         {"1e3", std::nullopt},
                                         {" 1", std::nullopt},
                                         {"99999999999", std::nullopt}})
    EXPECT_EQ(kl::readerOrdinal(c.text), c.want) << c.text;
}

TEST(ReaderPaths, WindowsOfFiveHoldTheirVerse) {
  struct Case {
    std::int64_t verse;
    const char* window;
  };
  // A window begins at the verse minus (verse - 1) % 5. For 2147483647 that remainder is 1, giving
  // 2147483646 to 2147483650; the end passes the 32-bit range and needs the 64-bit type.
  for (const Case& c : std::vector<Case>{
           {1, "1-5"}, {5, "1-5"}, {6, "6-10"}, {10, "6-10"}, {11, "11-15"}, {2147483647, "2147483646-2147483650"}})
    EXPECT_EQ(kl::verseWindow(c.verse), c.window) << c.verse;
  // The last slice keeps its full width even when the verses run out, so 11 verses end in "11-15".
  // Ten verses fill two slices exactly and add no third one.
  EXPECT_EQ(kl::verseSlices(11), (std::vector<std::string>{"1-5", "6-10", "11-15"}));
  EXPECT_EQ(kl::verseSlices(10), (std::vector<std::string>{"1-5", "6-10"}));
  EXPECT_TRUE(kl::verseSlices(0).empty());
}

TEST(ReaderPaths, VerseSegmentsAreOneVerseOrAWindowOfFive) {
  // The defaults let refused segments leave out their range, which is not looked at for them.
  struct Case {
    const char* text;
    bool valid;
    std::int64_t first = 0, last = 0;
    bool single = false;
  };
  // In a range the start decides the window: the last verse is the start plus four, whatever end
  // was written, so "3-4" covers 3 to 7 and "6-6" covers 6 to 10. An end before the start is
  // refused. That computed last verse must also stay in range: 2147483643 + 4 is just allowed,
  // while 2147483644 + 4 is one too many.
  for (const Case& c : std::vector<Case>{{"7", true, 7, 7, true},
                                         {"3-4", true, 3, 7, false},
                                         {"1-5", true, 1, 5, false},
                                         {"6-6", true, 6, 10, false},
                                         {"4-3", false},
                                         {"0-5", false},
                                         {"1-", false},
                                         {"-5", false},
                                         {"1-5-9", false},
                                         {"2147483643-2147483647", true, 2147483643, 2147483647, false},
                                         {"2147483644-2147483647", false}}) {
    const auto s = kl::parseVerseSegment(c.text);
    ASSERT_EQ(s.has_value(), c.valid) << c.text;
    // Refused cases have no fields to compare, and reading them from an empty optional would be
    // undefined.
    if (!s) continue;
    EXPECT_EQ(s->first, c.first) << c.text;
    EXPECT_EQ(s->last, c.last) << c.text;
    EXPECT_EQ(s->single, c.single) << c.text;
  }
  // Without a segment the reader starts in the first window.
  EXPECT_EQ(kl::verseSegmentOrDefault(std::nullopt)->last, 5);
}

TEST(ReaderPaths, ValidityFollowsTheContainerShape) {
  using T = kl::LiteratureType;
  struct Case {
    std::vector<std::string> parts;
    T type;
    std::optional<bool> sectioned;
    bool valid;
  };
  // The optional flag says whether the chapter is divided into sections, and it is empty while
  // that is not known. Until then up to three parts after a book's chapter pass unchecked, as with
  // "a", "b", "c", and a fourth is refused. Once known, a plain chapter takes one verse segment,
  // and a sectioned one takes a section number and then a segment. An epic has a book name before
  // the chapter, and a hymn takes a segment directly.
  const std::vector<Case> cases = {
      {{"bhagavad-gita"}, T::Book, std::nullopt, true},
      {{"bhagavad-gita", "2"}, T::Book, std::nullopt, true},
      {{"bhagavad-gita", "x"}, T::Book, std::nullopt, false},
      {{"bhagavad-gita", "2", "47"}, T::Book, false, true},
      {{"bhagavad-gita", "2", "1-5"}, T::Book, false, true},
      {{"bhagavad-gita", "2", "1-5", "x"}, T::Book, false, false},
      {{"bhagavad-gita", "2", "4-3"}, T::Book, false, false},
      {{"bhagavad-gita", "2", "a", "b", "c"}, T::Book, std::nullopt, true},
      {{"bhagavad-gita", "2", "a", "b", "c", "d"}, T::Book, std::nullopt, false},
      {{"yoga-sutra", "2", "3"}, T::Book, true, true},
      {{"yoga-sutra", "2", "3", "1-5"}, T::Book, true, true},
      {{"yoga-sutra", "2", "0", "1-5"}, T::Book, true, false},
      {{"yoga-sutra", "2", "3", "1", "2"}, T::Book, true, false},
      {{"ramayana"}, T::Epic, std::nullopt, true},
      {{"ramayana", "bala-kanda"}, T::Epic, std::nullopt, true},
      {{"ramayana", "bala-kanda", "1", "2"}, T::Epic, false, true},
      {{"ramayana", "bala-kanda", "01"}, T::Epic, std::nullopt, false},
      {{"rigveda-1-1"}, T::Hymn, std::nullopt, true},
      {{"rigveda-1-1", "6-10"}, T::Hymn, std::nullopt, true},
      {{"rigveda-1-1", "6-10", "1"}, T::Hymn, std::nullopt, false},
      {{"rigveda-1-1", "x"}, T::Hymn, std::nullopt, false},
      {{"", "1"}, T::Book, std::nullopt, false},
      {{"a/b"}, T::Book, std::nullopt, false},
      {{}, T::Book, std::nullopt, false},
  };
  for (const auto& c : cases) {
    // The parts are joined just to label failures; the function itself gets them separately.
    std::string joined;
    for (const auto& p : c.parts) joined += "/" + p;
    EXPECT_EQ(kl::validReaderPath(c.parts, c.type, c.sectioned), c.valid) << joined;
  }
}

TEST(ReaderPaths, VerseLocationUsesTheMostSpecificContainer) {
  // The values stand for epic, book, chapter, section, hymn and verse, in that order. Containers
  // that do not apply stay empty, and the address is built from those that are set.
  kl::VerseContainers sectioned{"ramayana", "bala-kanda", 1, 2, std::nullopt, 7};
  kl::VerseContainers bookSection{std::nullopt, "yoga-sutra", 2, 3, std::nullopt, 2};
  kl::VerseContainers epicChapter{"ramayana", "bala-kanda", 1, std::nullopt, std::nullopt, 3};
  kl::VerseContainers bookChapter{std::nullopt, "bhagavad-gita", 2, std::nullopt, std::nullopt, 47};
  kl::VerseContainers hymn{std::nullopt, std::nullopt, std::nullopt, std::nullopt, "rigveda-1-1", 9};
  kl::VerseContainers none{};
  EXPECT_EQ(kl::verseLocation(sectioned), "/ramayana/bala-kanda/1/2/7");
  EXPECT_EQ(kl::verseLocation(bookSection), "/yoga-sutra/2/3/2");
  EXPECT_EQ(kl::verseLocation(epicChapter), "/ramayana/bala-kanda/1/3");
  EXPECT_EQ(kl::verseLocation(bookChapter), "/bhagavad-gita/2/47");
  // The second argument asks for the window around the verse instead of the verse itself, so 47
  // becomes 46-50 and, for the hymn, 9 becomes 6-10.
  EXPECT_EQ(kl::verseLocation(bookChapter, true), "/bhagavad-gita/2/46-50");
  EXPECT_EQ(kl::verseLocation(hymn, true), "/rigveda-1-1/6-10");
  // With no container there is no address, and the result is an empty string instead of a lone
  // slash.
  EXPECT_EQ(kl::verseLocation(none), "");
  // The parts of an epic are joined with a hyphen here, not with a slash as in the address.
  EXPECT_EQ(kl::verseLiteratureName(epicChapter), "ramayana-bala-kanda");
  EXPECT_EQ(kl::verseLiteratureName(bookChapter), "bhagavad-gita");
  EXPECT_EQ(kl::verseLiteratureName(hymn), "rigveda-1-1");
}

TEST(ReaderPaths, DispatchPicksTheViewAndItsQuery) {
  using T = kl::LiteratureType;
  using V = kl::ReaderView;
  // A first verse of 0 means that the case makes no statement about verses, which works because
  // real verses start at 1.
  struct Case {
    const char* path;
    std::optional<T> type;
    std::optional<bool> sectioned;
    V view;
    const char* operation;
    std::int64_t first = 0, last = 0;
  };
  // A chapter address is ambiguous until its shape is known, so it first leads to a query for the
  // chapter type. The same address then gives verses when the flag is false and sections when it
  // is true. A verse view without a segment opens at 1 to 5.
  const std::vector<Case> cases = {
      {"/bhagavad-gita", T::Book, std::nullopt, V::BookChapters, "BookReaderChaptersQuery"},
      {"/bhagavad-gita/2", T::Book, std::nullopt, V::NeedsChapterType, "literature_book_chapter_Query"},
      {"/bhagavad-gita/2", T::Book, false, V::ChapterVerses, "BookReaderChapterVersesQuery", 1, 5},
      {"/bhagavad-gita/2/47", T::Book, false, V::ChapterVerses, "BookReaderChapterVersesQuery", 47, 47},
      {"/yoga-sutra/2", T::Book, true, V::ChapterSections, "BookReaderChapterSectionsQuery"},
      {"/yoga-sutra/2/3", T::Book, true, V::SectionVerses, "BookReaderChapterSectionVersesQuery", 1, 5},
      {"/ramayana", T::Epic, std::nullopt, V::EpicBooks, "EpicReaderBooksQuery"},
      {"/ramayana/bala-kanda", T::Epic, std::nullopt, V::BookChapters, "EpicReaderBookChaptersQuery"},
      {"/ramayana/bala-kanda/1", T::Epic, std::nullopt, V::NeedsChapterType, "literature_epic_chapter_Query"},
      {"/ramayana/bala-kanda/1/3-4", T::Epic, false, V::ChapterVerses, "EpicReaderBookChapterVersesQuery", 3, 7},
      {"/ramayana/bala-kanda/1", T::Epic, true, V::ChapterSections, "EpicReaderBookChapterSectionsQuery"},
      {"/ramayana/bala-kanda/1/2/6-10", T::Epic, true, V::SectionVerses, "EpicReaderBookChapterSectionVersesQuery", 6,
       10},
      {"/rigveda-1-1", T::Hymn, std::nullopt, V::HymnVerses, "HymnReader", 1, 5},
      {"/rigveda-1-1/9", T::Hymn, std::nullopt, V::HymnVerses, "HymnReader", 9, 9},
      {"/rigveda-1-1/9/1", T::Hymn, std::nullopt, V::NotFound, ""},
      {"/nothing", std::nullopt, std::nullopt, V::NotFound, ""},
      {"/bhagavad-gita//2", T::Book, std::nullopt, V::NotFound, ""},
      {"/bhagavad-gita/2/4-3", T::Book, false, V::NotFound, ""},
  };
  for (const auto& c : cases) {
    // The split has to keep empty parts: if "/bhagavad-gita//2" were collapsed, it would open
    // chapter 2 instead of being not found.
    const auto r = kl::dispatchReaderRoute(kl::splitReaderPath(c.path), c.type, c.sectioned);
    EXPECT_EQ(r.view, c.view) << c.path;
    EXPECT_EQ(r.operation, c.operation) << c.path;
    if (c.first) {
      ASSERT_TRUE(r.verses) << c.path;
      EXPECT_EQ(r.verses->first, c.first) << c.path;
      EXPECT_EQ(r.verses->last, c.last) << c.path;
    }
  }
}

TEST(ReaderPaths, NeighbourLinksOfVerseViews) {
  // Each chapter has its number, its verse count, whether it is sectioned, and the verse counts of
  // its sections. The sections of chapter 2 add up to its nine verses: 6 + 1 + 2.
  const std::vector<kl::ChapterInfo> chapters = {{1, 6, false, {}}, {2, 9, true, {6, 1, 2}}, {3, 4, false, {}}};
  auto place = [&](std::int64_t chapter, std::optional<std::int64_t> section, const char* seg, std::int64_t total) {
    // The segment is dereferenced unchecked, so the cases below must use valid ones.
    return kl::VerseViewPlace{"/b", chapter, section, *kl::parseVerseSegment(seg), total, chapters};
  };
  // Links that a case leaves out are expected to be absent, and they are compared like the others.
  struct Case {
    kl::VerseViewPlace place;
    std::optional<std::string> previous = std::nullopt, next = std::nullopt, previousChapter = std::nullopt,
                               nextChapter = std::nullopt, previousSection = std::nullopt, nextSection = std::nullopt;
  };
  // Links keep the kind of view, a single verse or a window. Going back a chapter lands at its
  // end: from chapter 2, chapter 1 with six verses opens at 6-10, or at verse 6 in the single
  // view. Going forward lands at verse 1, in section 1 if the chapter has sections. "3-4" covers 3
  // to 7, which is not one of the regular windows, so it has no previous or next.
  const std::vector<Case> cases = {
      {place(1, std::nullopt, "1-5", 6), std::nullopt, "/b/1/6-10", std::nullopt, "/b/2/1/1-5"},
      {place(1, std::nullopt, "6-10", 6), "/b/1/1-5", std::nullopt, std::nullopt, "/b/2/1/1-5"},
      {place(1, std::nullopt, "1", 6), std::nullopt, "/b/1/2", std::nullopt, "/b/2/1/1"},
      {place(1, std::nullopt, "6", 6), "/b/1/5", std::nullopt, std::nullopt, "/b/2/1/1"},
      {place(1, std::nullopt, "3-4", 6), std::nullopt, std::nullopt, std::nullopt, "/b/2/1/1-5"},
      {place(2, 1, "1-5", 6), std::nullopt, "/b/2/1/6-10", "/b/1/6-10", "/b/3/1-5", std::nullopt, "/b/2/2/1-5"},
      {place(2, 3, "2", 2), "/b/2/3/1", std::nullopt, "/b/1/6", "/b/3/1", "/b/2/2/1", std::nullopt},
      {place(3, std::nullopt, "1-5", 4), std::nullopt, std::nullopt, "/b/2/3/1-5", std::nullopt},
      {place(3, std::nullopt, "1", 4), std::nullopt, "/b/3/2", "/b/2/3/2", std::nullopt},
  };
  for (const auto& c : cases) {
    const auto nav = kl::verseNavigation(c.place);
    const std::string label = std::to_string(*c.place.chapter) + "/" + nav.current;
    EXPECT_EQ(nav.previous, c.previous) << label;
    EXPECT_EQ(nav.next, c.next) << label;
    EXPECT_EQ(nav.previousChapter, c.previousChapter) << label;
    EXPECT_EQ(nav.nextChapter, c.nextChapter) << label;
    EXPECT_EQ(nav.previousSection, c.previousSection) << label;
    EXPECT_EQ(nav.nextSection, c.nextSection) << label;
  }
}

TEST(ReaderPaths, ProgressCountsTheVersesBeforeTheView) {
  const std::vector<kl::ChapterInfo> chapters = {{1, 6, false, {}}, {2, 9, true, {6, 1, 2}}, {3, 5, false, {}}};
  auto at = [&](std::int64_t chapter, std::optional<std::int64_t> section, const char* seg) {
    // The view's own total is passed as 0, so the expected values rest on the counts in the
    // chapter list.
    return kl::readingProgress({"/b", chapter, section, *kl::parseVerseSegment(seg), 0, chapters});
  };
  // A window counts from its first verse, not its last, so 1-5 is one verse of 20 and not five.
  EXPECT_DOUBLE_EQ(at(1, std::nullopt, "1-5"), 5.0);   // 1 of 20
  EXPECT_DOUBLE_EQ(at(1, std::nullopt, "6"), 30.0);    // 6 of 20
  EXPECT_DOUBLE_EQ(at(2, 3, "2"), 75.0);               // 6 + 7 + 2 of 20
  EXPECT_DOUBLE_EQ(at(3, std::nullopt, "1-5"), 80.0);  // 15 + 1 of 20
  // The result is a percentage rounded to one decimal: 6 of 9 is 66.66..., which becomes 66.7.
  EXPECT_DOUBLE_EQ(kl::hymnProgress(6, 9), 66.7);
  EXPECT_DOUBLE_EQ(kl::hymnProgress(1, 3), 33.3);
  // A hymn without verses gives 0 instead of a division by zero.
  EXPECT_DOUBLE_EQ(kl::hymnProgress(1, 0), 0);
}

TEST(ReaderPaths, AddressPartsAreDecodedAndChecked) {
  using Parts = std::vector<std::string>;
  struct Case {
    const char* path;
    std::optional<Parts> want;
  };
  // Parts are checked after decoding, so "%2e%2e" is refused just like "..", and an encoded slash
  // or backslash cannot slip a separator into a part. A lone percent sign stays as written, while
  // "%FF" is refused because it is not valid UTF-8. One trailing slash is dropped, but an empty
  // part in the middle is refused. The last path is refused for its 17 parts.
  for (const Case& c : std::vector<Case>{{"/bhagavad-gita", Parts{"bhagavad-gita"}},
                                         {"/bhagavad-gita/2/47/", Parts{"bhagavad-gita", "2", "47"}},
                                         {"/back%60tick/1", Parts{"back`tick", "1"}},
                                         {"/%E0%A4%97%E0%A5%80%E0%A4%A4%E0%A4%BE", Parts{"गीता"}},
                                         {"/100%", Parts{"100%"}},
                                         {"/a%2Fb", std::nullopt},
                                         {"/a%5Cb", std::nullopt},
                                         {"/a//b", std::nullopt},
                                         {"/a/../b", std::nullopt},
                                         {"/a/%2e%2e/b", std::nullopt},
                                         {"/a%00", std::nullopt},
                                         {"/%FF", std::nullopt},
                                         {"/", std::nullopt},
                                         {"", std::nullopt},
                                         {"/a/b/c/d/e/f/g/h/i/j/k/l/m/n/o/p/q", std::nullopt}})
    EXPECT_EQ(kl::readerPathParts(c.path), c.want) << c.path;
}
