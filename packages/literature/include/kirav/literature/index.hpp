#pragma once
// The index lists of the reader (the books of an epic, the chapters of a book, the sections of a
// chapter): their titles, the filter field, item links and labels, and the distribution chart.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kirav::literature {

enum class IndexKind { Books, Chapters, Sections };

struct IndexItem {
  std::int64_t number = 0;
  std::optional<std::string> original;         // name.original
  std::optional<std::string> english;          // name.translation.english
  std::optional<std::string> transliteration;  // name.transliteration.english
  std::optional<std::string> bookName;         // books only: the path name
  std::int64_t total = 0;                      // chapters of a book, verses otherwise
};

// The container's English name, else its original name, else "Books", "Chapters" or "Sections".
std::string indexTitle(IndexKind kind, const std::optional<std::string>& english,
                       const std::optional<std::string>& original);
// "Search books by name...", "Search chapters by name...", "Search sections by name...".
std::string_view indexFilterPlaceholder(IndexKind kind);
// Whether "<number> <original> <English> <transliteration>" in lower case holds the trimmed,
// lower-cased filter.
bool indexItemMatches(const IndexItem& item, std::string_view filter);
// "<base>/<book name>" for books, "<base>/<number>" otherwise.
std::string indexItemLink(IndexKind kind, std::string_view base, const IndexItem& item);
// "<total> chapters" for books, "<total> verses" otherwise.
std::string indexItemCount(IndexKind kind, const IndexItem& item);

struct Distribution {
  std::string title;
  std::vector<std::pair<std::int64_t, std::int64_t>> points;  // item number, its count
};
Distribution literatureDistribution(IndexKind kind, const std::vector<IndexItem>& items);

}  // namespace kirav::literature
