// Documents, blogs, dates, the library view, locations and the library list.

#include <gtest/gtest.h>

#include "kirav/literature/documents.hpp"
#include "kirav/literature/library.hpp"
#include "kirav/literature/location.hpp"

namespace kl = kirav::literature;

TEST(LiteratureDocuments, NamesThatWouldBreakOrCollapseAnAddressAreRefused) {
  struct Case {
    std::string name;
    // Whether each parser accepts the name. They are listed apart because they differ on the DEL
    // character.
    bool document, blog;
  };
  // Spaces at the ends, the path steps "." and "..", separators, control characters and bytes that
  // are not UTF-8 are refused, while "..." is an ordinary name. DEL passes for documents but not
  // for blogs; U+0085 fails for both. The literals with escapes are split because \x takes as many
  // hex digits as it can, and the "b" that follows is one.
  for (const Case& c : std::vector<Case>{{"reading-guide", true, true},
                                         {"गीता", true, true},
                                         {"", false, false},
                                         {" a", false, false},
                                         {"a ", false, false},
                                         {".", false, false},
                                         {"..", false, false},
                                         {"...", true, true},
                                         {"a/b", false, false},
                                         {"a\\b", false, false},
                                         {"a?b", false, false},
                                         {"a#b", false, false},
                                         {"a\tb", false, false},
                                         {"a\x7f"
                                          "b",
                                          true, false},
                                         {"a\xc2\x85"
                                          "b",
                                          false, false},
                                         {"back`tick", true, true},
                                         {"\xff", false, false}}) {
    EXPECT_EQ(kl::parseDocumentRoute(c.name).has_value(), c.document) << c.name;
    EXPECT_EQ(kl::parseBlogRoute(c.name).has_value(), c.blog) << c.name;
  }
  // A blog address has exactly one part. A list of one is read as that name, and a list of two is
  // refused rather than joined.
  EXPECT_FALSE(kl::parseBlogRoute(std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(kl::parseBlogRoute(std::vector<std::string>{"a"}), "a");
  EXPECT_EQ(kl::parseDocumentRoute("guide", "2")->chapter, 2);
  // Chapters start at 1.
  EXPECT_FALSE(kl::parseDocumentRoute("guide", "0"));
  // 2147483648 is 2^31, one more than a signed 32-bit integer holds, so it is refused instead of
  // wrapping round.
  EXPECT_FALSE(kl::parseDocumentRoute("guide", "2147483648"));
}

TEST(LiteratureDocuments, CanonicalPathsAreEncodedOnce) {
  EXPECT_EQ(kl::publicDocumentPath("reading guide", 2), "/docs/reading%20guide/2");
  // Each of the four code points takes three UTF-8 bytes, so twelve escapes come out. Without a
  // chapter no number is added.
  EXPECT_EQ(kl::publicDocumentPath("गीता"), "/docs/%E0%A4%97%E0%A5%80%E0%A4%A4%E0%A4%BE");
  // "&" and "=" are escaped too, although a path could carry them as they are.
  EXPECT_EQ(kl::blogPath("a&b=c"), "/blog/a%26b%3Dc");
  // A missing chapter becomes 1, so both forms of the address end at the same target.
  EXPECT_EQ(kl::canonicalDocumentTarget({"guide"}), "/profile/docs/guide/1");
  EXPECT_EQ(kl::canonicalDocumentTarget({"guide", "3"}), "/profile/docs/guide/3");
  // Nothing is guessed from a bad address: a chapter that is no number, a refused name, a third
  // part and an empty list all give no target.
  EXPECT_FALSE(kl::canonicalDocumentTarget({"guide", "x"}));
  EXPECT_FALSE(kl::canonicalDocumentTarget({".."}));
  EXPECT_FALSE(kl::canonicalDocumentTarget({"a", "1", "2"}));
  EXPECT_FALSE(kl::canonicalDocumentTarget({}));
}

TEST(LiteratureDocuments, NeighboursAreTheAdjacentChaptersAndPosts) {
  // Neighbours come back as positions in this list, not as chapter numbers: the one before chapter
  // 2 is position 0. Chapter 2 has no title and still counts as a neighbour.
  const std::vector<kl::DocumentChapterEntry> chapters = {{1, "One"}, {2, std::nullopt}, {4, "Four"}};
  auto n = kl::documentNeighbors(chapters, 2);
  EXPECT_EQ(n.previous, 0u);
  EXPECT_EQ(n.next, std::nullopt);  // 3 is missing; 4 is not its neighbour
  n = kl::documentNeighbors(chapters, 1);
  EXPECT_EQ(n.previous, std::nullopt);
  EXPECT_EQ(n.next, 1u);
  // The list runs from newest to oldest, so previous is the newer post and next the older one.
  const std::vector<std::string> blogs = {"newest", "middle", "oldest"};
  n = kl::blogNeighbors(blogs, "middle");
  EXPECT_EQ(n.previous, 0u);
  EXPECT_EQ(n.next, 2u);
  n = kl::blogNeighbors(blogs, "newest");
  EXPECT_EQ(n.previous, std::nullopt);
  // A post that is not in the list has no neighbours, rather than the first or last entry.
  n = kl::blogNeighbors(blogs, "gone");
  EXPECT_FALSE(n.previous || n.next);
}

TEST(LiteratureDocuments, BlogDatesInUtcWithEnglishSuffixes) {
  struct Case {
    const char* iso;
    const char* publication;
    const char* navigation;
  };
  // The 11th, 12th and 13th take "th" although 1, 2 and 3 do not, while 21 and 22 follow their
  // last digit. Midnight on the 13th at +05:30 is 18:30 UTC on the 12th, so the day moves back. A
  // bare date is read as that day in UTC. Text that is no date, and dates without padded zeros,
  // give an empty string.
  for (const Case& c : std::vector<Case>{{"2026-11-03T09:15:00Z", "Tuesday, November 3rd, 2026", "Nov 3, 2026"},
                                         {"2026-12-21T23:59:59Z", "Monday, December 21st, 2026", "Dec 21, 2026"},
                                         {"2027-01-01T00:00:00Z", "Friday, January 1st, 2027", "Jan 1, 2027"},
                                         {"2026-01-11T00:00:00Z", "Sunday, January 11th, 2026", "Jan 11, 2026"},
                                         {"2026-01-12", "Monday, January 12th, 2026", "Jan 12, 2026"},
                                         {"2026-01-13T00:00:00+05:30", "Monday, January 12th, 2026", "Jan 12, 2026"},
                                         {"2026-01-22T00:00:00Z", "Thursday, January 22nd, 2026", "Jan 22, 2026"},
                                         {"", "", ""},
                                         {"yesterday", "", ""},
                                         {"2026-1-3", "", ""}}) {
    EXPECT_EQ(kl::blogPublicationDate(c.iso), c.publication) << c.iso;
    EXPECT_EQ(kl::blogNavigationDate(c.iso), c.navigation) << c.iso;
  }
}

TEST(LiteratureDocuments, TheLibraryViewIsTheFirstViewValue) {
  EXPECT_EQ(kl::libraryView(""), kl::LibraryView::Library);
  EXPECT_EQ(kl::libraryView("?view=blog"), kl::LibraryView::Blog);
  // The first of two view values wins, so the later "blog" is not looked at.
  EXPECT_EQ(kl::libraryView("?a=1&view=labs&view=blog"), kl::LibraryView::Labs);
  // An unknown first value falls back to the library; the search does not go on to the next one.
  EXPECT_EQ(kl::libraryView("?view=nope&view=blog"), kl::LibraryView::Library);
  // The key must match as a whole, so "views" is not taken for "view".
  EXPECT_EQ(kl::libraryView("?views=blog"), kl::LibraryView::Library);
}

TEST(LiteratureLocation, ReferencesReduceToOurOwnPaths) {
  // The site's own origin, then the host names that count as ours.
  const kl::SiteIdentity site{"https://kirav.sh", {"kirav.sh"}};
  EXPECT_EQ(kl::kiravLiteratureLocation("/gita/2/47", site), "/gita/2/47");
  // Only the path is kept; the query is dropped.
  EXPECT_EQ(kl::kiravLiteratureLocation("https://kirav.sh/bhagavad-gita/2/47?q=1", site), "/bhagavad-gita/2/47");
  EXPECT_FALSE(kl::kiravLiteratureLocation("https://other.example/gita/2/47", site));
  // Without a scheme this still names another host, so the leading slash must not make it pass as
  // a path.
  EXPECT_FALSE(kl::kiravLiteratureLocation("//other.example/gita", site));
  // The host is right but the scheme is not the one of our origin.
  EXPECT_FALSE(kl::kiravLiteratureLocation("http://kirav.sh/gita", site));
  EXPECT_FALSE(kl::kiravLiteratureLocation("javascript:alert(1)", site));
  EXPECT_FALSE(kl::kiravLiteratureLocation("  ", site));
  // One text with something besides spaces is enough; blank and missing ones count the same.
  EXPECT_TRUE(kl::hasKiravVerseText(std::nullopt, " x", std::nullopt));
  EXPECT_FALSE(kl::hasKiravVerseText("  ", std::nullopt, ""));
}

TEST(LiteratureLibrary, TagsFilterAndSort) {
  std::vector<kl::LibraryItem> items(4);
  // Items are filled by position, so a new field in the middle of the struct would shift these
  // values.
  items[0] = {"1", "book", "yoga-sutra", "योगसूत्रम्", std::nullopt, "yogasUtram", "Yoga Sutras", {"yoga", "philosophy"}};
  items[1] = {"2",
              "book",
              "bhagavad-gita",
              "श्रीमद्भगवद्गीता",
              std::nullopt,
              "zrImadbhagavadgItA",
              std::nullopt,
              {"gita", "philosophy"}};
  items[2] = {"3", "hymn", "rigveda-1-1", "अग्निसूक्तम्", std::nullopt, std::nullopt, "Hymn to Agni", {"veda", ""}};
  items[3] = {"4", "epic", "ramayana", "रामायणम्", std::nullopt, "rAmAyaNam", "the Ramayana", {}};
  // Tags come out sorted and once each, and the empty tag of the third item is left out.
  EXPECT_EQ(kl::libraryTags(items), (std::vector<std::string>{"gita", "philosophy", "veda", "yoga"}));
  EXPECT_EQ(kl::filterLibraryTags(items, {}).size(), 4u);
  // An item stays if it has any of the chosen tags: two match by philosophy and one by veda. The
  // item without tags drops out.
  const auto philosophy = kl::filterLibraryTags(items, {"philosophy", "veda"});
  ASSERT_EQ(philosophy.size(), 3u);
  EXPECT_EQ(kl::toggleLibraryTag({"a", "b"}, "a"), (std::vector<std::string>{"b"}));
  // A tag switched on goes to the end; the selection is not sorted again.
  EXPECT_EQ(kl::toggleLibraryTag({"b"}, "a"), (std::vector<std::string>{"b", "a"}));
  // Reduces a list to its ids, so an expected order can be written in one line.
  auto names = [](const std::vector<kl::LibraryItem>& list) {
    std::vector<std::string> out;
    for (const auto& i : list) out.push_back(i.id);
    return out;
  };
  // Lower-cased comparison, missing values last in both directions, ties in the original order.
  EXPECT_EQ(names(kl::sortLibraryItems(items, kl::LibraryColumn::Translation, false)),
            (std::vector<std::string>{"3", "4", "1", "2"}));
  // Only the items with a translation are reversed; "2" has none and stays last. Comparing raw
  // bytes would put "Yoga Sutras" before "the Ramayana", since capitals sort first.
  EXPECT_EQ(names(kl::sortLibraryItems(items, kl::LibraryColumn::Translation, true)),
            (std::vector<std::string>{"1", "4", "3", "2"}));
  EXPECT_EQ(names(kl::sortLibraryItems(items, kl::LibraryColumn::Number, false)),
            (std::vector<std::string>{"1", "2", "3", "4"}));
  EXPECT_EQ(names(kl::sortLibraryItems(items, kl::LibraryColumn::Name, false)),
            (std::vector<std::string>{"2", "4", "3", "1"}));
}

TEST(LiteratureLibrary, AMisspeltSearchStillFindsTheBook) {
  std::vector<kl::LibraryItem> items(2);
  items[0] = {"1", "book", "bhagavad-gita", "श्रीमद्भगवद्गीता", std::nullopt, "zrImadbhagavadgItA", "The Bhagavad Gita",
              {}};
  items[1] = {"2", "book", "yoga-sutra", "योगसूत्रम्", std::nullopt, "yogasUtram", "The Yoga Sutras", {}};
  const kl::FuzzyLibraryIndex index(items);
  // The query lacks an "a" and has a space where the name has a hyphen, so a plain substring
  // search would miss it.
  const auto hits = index.search("bhagvad gita");
  ASSERT_FALSE(hits.empty());
  // A hit carries the item's position in the list the index was built from.
  EXPECT_EQ(hits[0].index, 0u);
  EXPECT_EQ(index.search("योग")[0].index, 1u);
  // An empty query keeps the whole list instead of finding nothing.
  EXPECT_EQ(index.search("").size(), 2u);
  EXPECT_TRUE(index.search("qqqqqqqqqq").empty());
  // The dotted capital İ becomes two code units, "i" and a combining dot, so the lower-cased text
  // can be longer than its source.
  EXPECT_EQ(kl::lowerCaseUtf16(u"ŚRĪ ḤĀ İ"), u"śrī ḥā i\u0307");
}
