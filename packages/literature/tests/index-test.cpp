// The reader's index lists: titles, the filter, links, counts and the distribution chart.

#include <gtest/gtest.h>

#include "kirav/literature/index.hpp"

namespace kl = kirav::literature;

// An empty title counts as missing, just like an absent one, so both move on to the next choice.
TEST(ReaderIndex, TitlesFallBackToTheOriginalThenTheKind) {
  EXPECT_EQ(kl::indexTitle(kl::IndexKind::Chapters, "The Bhagavad Gita", "श्रीमद्भगवद्गीता"), "The Bhagavad Gita");
  EXPECT_EQ(kl::indexTitle(kl::IndexKind::Chapters, "", "श्रीमद्भगवद्गीता"), "श्रीमद्भगवद्गीता");
  EXPECT_EQ(kl::indexTitle(kl::IndexKind::Books, std::nullopt, std::nullopt), "Books");
  EXPECT_EQ(kl::indexTitle(kl::IndexKind::Sections, std::nullopt, ""), "Sections");
  EXPECT_EQ(kl::indexFilterPlaceholder(kl::IndexKind::Chapters), "Search chapters by name...");
}

TEST(ReaderIndex, TheFilterLooksAtNumberAndNamesInLowerCase) {
  // By position: number, original, translation, transliteration, name for the address, and the
  // count of what lies inside.
  const kl::IndexItem item{2, "साङ्ख्ययोगः", "The Yoga of Knowledge", "sAGkhyayogaH", std::nullopt, 72};
  struct Case {
    const char* filter;
    bool keeps;
  };
  // The filter is trimmed and lower-cased first, so "  yoga of " and "YOGA" both match. "sagkhya"
  // is found because the transliteration "sAGkhyayogaH" is lower-cased too.
  for (const Case& c : std::vector<Case>{{"", true},
                                         {"  yoga of ", true},
                                         {"YOGA", true},
                                         {"2 ", true},
                                         {"साङ्ख्य", true},
                                         {"sagkhya", true},
                                         {"karma", false},
                                         {"3", false}})
    EXPECT_EQ(kl::indexItemMatches(item, c.filter), c.keeps) << c.filter;
  // Chapters are addressed by number, books by their name, as the second item shows.
  EXPECT_EQ(kl::indexItemLink(kl::IndexKind::Chapters, "/bhagavad-gita", item), "/bhagavad-gita/2");
  // The count is labelled with the level below: verses for a chapter, chapters for a book.
  EXPECT_EQ(kl::indexItemCount(kl::IndexKind::Chapters, item), "72 verses");
  const kl::IndexItem book{1, std::nullopt, std::nullopt, std::nullopt, "bala-kanda", 77};
  EXPECT_EQ(kl::indexItemLink(kl::IndexKind::Books, "/ramayana", book), "/ramayana/bala-kanda");
  EXPECT_EQ(kl::indexItemCount(kl::IndexKind::Books, book), "77 chapters");
  const auto d = kl::literatureDistribution(kl::IndexKind::Books, {book});
  EXPECT_EQ(d.title, "Distribution of chapters across books");
  // Each point pairs an item's number with its count, here book 1 with 77 chapters.
  EXPECT_EQ(d.points, (std::vector<std::pair<std::int64_t, std::int64_t>>{{1, 77}}));
}
