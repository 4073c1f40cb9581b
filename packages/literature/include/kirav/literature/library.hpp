#pragma once
// The library list: tags, tag filter, column sort and the fuzzy name search. The fuzzy matcher
// scores the way the page's fuse.js 7 does with its defaults (Bitap, threshold 0.6, location 0,
// distance 100, field-length norm weight 1, equal key weights), so both rank alike.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kirav::literature {

inline constexpr std::size_t MAX_LIBRARY_ITEMS = 5000;
inline constexpr std::size_t MAX_LIBRARY_QUERY_UNITS = 200;

struct LibraryItem {
  std::string id;
  std::string kind;                            // "book", "epic" or "hymn"
  std::string name;                            // the path name (book_name, epic_name, hymn_name)
  std::optional<std::string> original;         // name.original
  std::optional<std::string> number;           // number, as its text
  std::optional<std::string> transliteration;  // name.transliteration.english
  std::optional<std::string> translation;      // name.translation.english
  std::vector<std::string> tags;
};

// The distinct non-empty tag names, in code-unit order.
std::vector<std::string> libraryTags(const std::vector<LibraryItem>& items);
// The items carrying at least one selected tag; every item when none is selected.
std::vector<LibraryItem> filterLibraryTags(const std::vector<LibraryItem>& items,
                                           const std::vector<std::string>& selected);
// The selection with `tag` added, or removed when it was there.
std::vector<std::string> toggleLibraryTag(std::vector<std::string> selected, const std::string& tag);

enum class LibraryColumn { Name, Original, Transliteration, Translation, Number };
// Lower-cased comparison of the column, missing values last, the original order breaking ties.
std::vector<LibraryItem> sortLibraryItems(const std::vector<LibraryItem>& items, LibraryColumn column, bool descending);

struct FuzzyHit {
  std::size_t index;  // position in the indexed list
  double score;       // 0 is exact; smaller is better
};

// An index over the four searched fields of each item; build once per list.
class FuzzyLibraryIndex {
 public:
  explicit FuzzyLibraryIndex(const std::vector<LibraryItem>& items);
  // The matching items, best first; a blank query gives every item in order with score 0.
  std::vector<FuzzyHit> search(std::string_view query) const;
  std::size_t size() const { return records_.size(); }

 private:
  struct Field {
    std::u16string lower;  // the value as the matcher reads it
    double norm = 1;
  };
  struct Record {
    std::vector<std::optional<Field>> fields;
  };
  std::vector<Record> records_;
};

// String.prototype.toLowerCase for the scripts the library holds (Latin with its extensions,
// Greek, Cyrillic; scripts without case pass unchanged).
std::u16string lowerCaseUtf16(std::u16string_view text);

}  // namespace kirav::literature
