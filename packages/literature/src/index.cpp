/*
 * Provides the texts, links, filter test and chart points for lists of books, chapters and
 * sections. The functions keep no state and can be called in any order; where a level differs in
 * wording or link, the IndexKind argument decides.
 */
#include "kirav/literature/index.hpp"

#include "kirav/literature/library.hpp"
#include "kirav/runtime/js-string.hpp"

namespace kirav::literature {

namespace {

std::u16string lower(std::string_view text) { return lowerCaseUtf16(runtime::toUtf16(text)); }

// An empty string counts as absent, so indexTitle moves on to the next choice.
bool present(const std::optional<std::string>& v) { return v && !v->empty(); }

}  // namespace

std::string indexTitle(IndexKind kind, const std::optional<std::string>& english,
                       const std::optional<std::string>& original) {
  if (present(english)) return *english;
  if (present(original)) return *original;
  switch (kind) {
    case IndexKind::Books:
      return "Books";
    case IndexKind::Chapters:
      return "Chapters";
    case IndexKind::Sections:
      // Leaves the switch for the return below, which also serves a value outside the enum.
      break;
  }
  return "Sections";
}

std::string_view indexFilterPlaceholder(IndexKind kind) {
  switch (kind) {
    case IndexKind::Books:
      return "Search books by name...";
    case IndexKind::Chapters:
      return "Search chapters by name...";
    case IndexKind::Sections:
      break;
  }
  return "Search sections by name...";
}

bool indexItemMatches(const IndexItem& item, std::string_view filter) {
  const std::u16string needle = lower(runtime::trimText(filter));
  // The fields are joined by spaces, so a filter can run across them: item 1 with original "Om"
  // matches "1 om". An empty filter matches every item, because find returns 0 for it.
  const std::string haystack = std::to_string(item.number) + " " + item.original.value_or("") + " " +
                               item.english.value_or("") + " " + item.transliteration.value_or("");
  return lower(haystack).find(needle) != std::u16string::npos;
}

std::string indexItemLink(IndexKind kind, std::string_view base, const IndexItem& item) {
  // A book without a name falls back to its number: base "/x" and number 3 give "/x/3".
  if (kind == IndexKind::Books) return std::string(base) + "/" + item.bookName.value_or(std::to_string(item.number));
  return std::string(base) + "/" + std::to_string(item.number);
}

std::string indexItemCount(IndexKind kind, const IndexItem& item) {
  return std::to_string(item.total) + (kind == IndexKind::Books ? " chapters" : " verses");
}

Distribution literatureDistribution(IndexKind kind, const std::vector<IndexItem>& items) {
  Distribution d;
  switch (kind) {
    case IndexKind::Books:
      d.title = "Distribution of chapters across books";
      break;
    case IndexKind::Chapters:
      d.title = "Distribution of verses across chapters";
      break;
    case IndexKind::Sections:
      d.title = "Distribution of verses across sections";
      break;
  }
  for (const auto& i : items) d.points.emplace_back(i.number, i.total);
  return d;
}

}  // namespace kirav::literature
