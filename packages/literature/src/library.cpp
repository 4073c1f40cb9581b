/*
 * Sorts, filters by tag and fuzzy-searches library items. Sorting and searching compare lowercased
 * UTF-16 units. FuzzyLibraryIndex lowercases the fields and works out their length norms once,
 * when built; search then splits the query into chunks, runs bitap for each chunk on each field
 * and multiplies the field scores into one, where lower is better. Hits carry positions, so they
 * fit only the item list the index was built from, in the same order.
 */
#include "kirav/literature/library.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <set>

#include "kirav/runtime/js-string.hpp"

namespace kirav::literature {

namespace {

// Maps one unit to one unit without any locale. Units outside the listed ranges come back
// unchanged.
char16_t lowerUnit(char16_t c) {
  if (c < 0x80) return (c >= 'A' && c <= 'Z') ? c + 32 : c;
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 32;
  if (c >= 0x100 && c <= 0x17F) {
    // These have no neighbour to map to by the odd and even rule below. 0x130 needs two units and
    // is dealt with in lowerCaseUtf16.
    if (c == 0x130 || c == 0x131 || c == 0x138 || c == 0x149 || c == 0x17F) return c;
    if (c == 0x178) return 0xFF;
    // In these two runs capitals are odd (0x139 becomes 0x13A); in the rest of the block they are
    // even (0x100 becomes 0x101).
    const bool oddUpper = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
    if (oddUpper) return (c & 1) ? c + 1 : c;
    return (c & 1) ? c : c + 1;
  }
  if (c >= 0x391 && c <= 0x3AB && c != 0x3A2) return c + 32;
  if (c >= 0x400 && c <= 0x40F) return c + 80;
  if (c >= 0x410 && c <= 0x42F) return c + 32;
  if ((c >= 0x1E00 && c <= 0x1E95) || (c >= 0x1EA0 && c <= 0x1EFF)) return (c & 1) ? c : c + 1;
  if (c == 0x1E9E) return 0xDF;
  return c;
}

bool isWordSeparator(char16_t c) { return (c >= 9 && c <= 13) || c == 32 || c == 160; }

// Math.round(1000 / tokens ** 0.5) / 1000: the field-length norm with weight 1.
double fieldNorm(std::u16string_view value) {
  int tokens = 0;
  bool inWord = false;
  for (char16_t c : value) {
    if (!isWordSeparator(c)) {
      if (!inWord) ++tokens;
      inWord = true;
    } else {
      inWord = false;
    }
  }
  // Keeps the division below defined; a field without words is treated as having one.
  if (tokens == 0) tokens = 1;
  // Four words give 1000 / 2, so 0.5; three give 577.35, so 0.577. search uses the norm in an
  // exponent, which makes long fields count for less.
  return std::floor(1000.0 / std::pow(tokens, 0.5) + 0.5) / 1000.0;
}

// Holds at most 32 letters, because each pattern position is one bit of a 32-bit mask. It also
// limits the alphabet to 32 entries, which the counts in mayMatch rely on.
struct Chunk {
  std::u16string pattern;
  std::vector<std::pair<char16_t, std::uint32_t>> alphabet;
  std::array<std::uint32_t, 128> ascii{};     // the same masks, indexed, for the common case
  std::array<std::uint8_t, 128> asciiSlot{};  // alphabet index + 1 of an ASCII letter
  // Offset of the chunk in the whole query, and the place in the text where bitap expects it.
  int startIndex = 0;
  int maxErrors = 0;  // the most errors a match within the threshold can have
};

// A match with e errors aligns at least m - e pattern letters with equal text letters, so a
// text sharing fewer letters (counted with repeats) cannot match: Bitap would find nothing.
bool mayMatch(std::u16string_view text, const Chunk& chunk) {
  std::array<int, 32> counts{};
  for (char16_t c : text) {
    int slot = -1;
    if (c < 128) {
      // Slot 0 in the table means "not in the pattern" and becomes -1 here.
      slot = chunk.asciiSlot[c] - 1;
    } else {
      for (std::size_t k = 0; k < chunk.alphabet.size(); ++k)
        if (chunk.alphabet[k].first == c) {
          slot = static_cast<int>(k);
          break;
        }
    }
    if (slot >= 0) ++counts[slot];
  }
  // The bits set in a letter's mask are its repeats in the pattern, so extra copies in the text
  // add nothing. For "gita" maxErrors is 2 (2 / 4 is within 0.6, 3 / 4 is not), so a text needs
  // two of its letters.
  int shared = 0;
  for (std::size_t k = 0; k < chunk.alphabet.size(); ++k)
    shared += std::min(counts[k], std::popcount(chunk.alphabet[k].second));
  return shared >= static_cast<int>(chunk.pattern.size()) - chunk.maxErrors;
}

std::uint32_t letterMask(const Chunk& chunk, char16_t c) {
  if (c < 128) return chunk.ascii[c];
  for (const auto& [ch, mask] : chunk.alphabet)
    if (ch == c) return mask;
  return 0;
}

struct BitapResult {
  bool isMatch = false;
  double score = 1;
};

// Buffers reused across calls: the search runs thousands of times per query.
struct Scratch {
  // a and b are the rows of the current and previous error count and swap roles; masks holds one
  // letter mask per text position. Each search call owns its set, so concurrent searches do not
  // share buffers.
  std::vector<std::uint32_t> a, b, masks;
};

// The Bitap search of fuse.js, step for step (its quirks included: the score kept is the last
// one computed, not the best). Entries the page leaves undefined read as 0 here, as they do in
// its bit operations.
BitapResult bitap(std::u16string_view text, const Chunk& chunk, int location, Scratch& scratch) {
  constexpr double threshold = 0.6;
  constexpr double distance = 100;
  const auto& pattern = chunk.pattern;
  const int patternLen = static_cast<int>(pattern.size());
  const int textLen = static_cast<int>(text.size());
  const int expectedLocation = std::max(0, std::min(location, textLen));
  double currentThreshold = threshold;
  // Errors and distance add up: one error in a 5-letter pattern found 20 units from the expected
  // place scores 0.2 + 0.2 = 0.4. Lower is better.
  auto calcScore = [&](int errors, int currentLocation) {
    const double accuracy = static_cast<double>(errors) / patternLen;
    const int proximity = std::abs(expectedLocation - currentLocation);
    return accuracy + proximity / distance;
  };
  // Exact occurrences from the expected place on tighten the threshold before the costly part: one
  // found 10 units away lowers it from 0.6 to 0.1. The pattern must not be empty, or from would
  // never advance; search returns early for a blank query.
  std::size_t from = static_cast<std::size_t>(expectedLocation);
  for (;;) {
    const auto index = text.find(pattern, from);
    if (index == std::u16string_view::npos) break;
    currentThreshold = std::min(calcScore(0, static_cast<int>(index)), currentThreshold);
    from = index + patternLen;
  }
  int bestLocation = -1;
  double finalScore = 1;
  int binMax = patternLen + textLen;
  // The text is scanned from right to left and the first pattern letter has the highest bit, so
  // this bit being set means the whole pattern fits, starting at j - 1.
  const std::uint32_t mask = 1u << (patternLen - 1);
  // Every row fits textLen + patternLen + 2 entries; rows are cleared in full, so entries a row
  // never wrote read as 0.
  const std::size_t width = static_cast<std::size_t>(textLen + patternLen + 2);
  scratch.a.assign(width, 0u);
  scratch.b.assign(width, 0u);
  scratch.masks.resize(static_cast<std::size_t>(textLen) + static_cast<std::size_t>(patternLen) + 2);
  for (int k = 0; k < textLen; ++k) scratch.masks[k] = letterMask(chunk, text[k]);
  for (std::size_t k = static_cast<std::size_t>(textLen); k < scratch.masks.size(); ++k) scratch.masks[k] = 0;
  std::uint32_t* lastBitArr = scratch.a.data();
  std::uint32_t* bitArr = scratch.b.data();
  const std::uint32_t* textMasks = scratch.masks.data();
  int lastFinish = -1;
  for (int i = 0; i < patternLen; ++i) {
    int binMin = 0;
    int binMid = binMax;
    // Binary search for the largest distance from the expected place at which i errors still pass.
    // With no errors and a threshold of 0.6 that is 60 units, if text and pattern are long enough
    // together.
    while (binMin < binMid) {
      if (calcScore(i, expectedLocation + binMid) <= currentThreshold)
        binMin = binMid;
      else
        binMax = binMid;
      binMid = (binMax - binMin) / 2 + binMin;
    }
    // More errors never reach further, so the next row starts its search from this bound.
    binMax = binMid;
    int start = std::max(1, expectedLocation - binMid + 1);
    // Runs patternLen past the text so the pattern may overhang its end; the masks there are 0.
    // finish + 1 stays within width.
    const int finish = std::min(expectedLocation + binMid, textLen) + patternLen;
    std::fill(bitArr, bitArr + width, 0u);
    // Lets the last i pattern letters go unmatched at the right edge, each paid for with an error:
    // i = 2 seeds binary 11.
    bitArr[finish + 1] = (1u << i) - 1u;
    for (int j = finish; j >= start; --j) {
      const std::uint32_t charMatch = textMasks[j - 1];
      std::uint32_t row = ((bitArr[j + 1] << 1) | 1u) & charMatch;
      if (i) {
        const std::uint32_t next = j + 1 <= lastFinish + 1 ? lastBitArr[j + 1] : 0u;
        // Spends one more error in three ways: next shifted replaces a letter, lastBitArr[j]
        // shifted skips a pattern letter, and next unshifted skips a text letter.
        row |= ((next | lastBitArr[j]) << 1) | 1u | next;
      }
      bitArr[j] = row;
      if (row & mask) {
        finalScore = calcScore(i, j - 1);
        if (finalScore <= currentThreshold) {
          currentThreshold = finalScore;
          bestLocation = j - 1;
          // Further left the distance only grows, so with the same number of errors no better
          // match can follow.
          if (bestLocation <= expectedLocation) break;
          // A match to the right of the expected place limits the scan to the mirrored position on
          // the left: expected 50 and found 58 give 42.
          start = std::max(1, 2 * expectedLocation - bestLocation);
        }
      }
    }
    // Stops once one more error would fail even at the expected place. This also ensures that
    // distance 0 passes in the next row's binary search.
    if (calcScore(i + 1, expectedLocation) > currentThreshold) break;
    std::swap(lastBitArr, bitArr);
    lastFinish = finish;
  }
  // The floor of 0.001 keeps score 0 for fields that equal the query, which search handles without
  // calling bitap.
  return {bestLocation >= 0, std::max(0.001, finalScore)};
}

std::u16string fieldText(const std::optional<std::string>& value) {
  return value ? runtime::toUtf16(*value) : std::u16string();
}

const std::optional<std::string>& column(const LibraryItem& item, LibraryColumn c) {
  // The result is a reference, so the empty value has to outlive the call.
  static const std::optional<std::string> none;
  switch (c) {
    case LibraryColumn::Original:
      return item.original;
    case LibraryColumn::Transliteration:
      return item.transliteration;
    case LibraryColumn::Translation:
      return item.translation;
    case LibraryColumn::Number:
      return item.number;
    // The name is not optional and cannot be returned here; sortLibraryItems reads it directly.
    case LibraryColumn::Name:
      break;
  }
  return none;
}

}  // namespace

std::u16string lowerCaseUtf16(std::u16string_view text) {
  std::u16string out;
  out.reserve(text.size());
  for (char16_t c : text) {
    // The one case where a unit becomes two, so the result can be longer than the input.
    if (c == 0x130) {
      out += u"i\u0307";
      continue;
    }
    out += lowerUnit(c);
  }
  return out;
}

std::vector<std::string> libraryTags(const std::vector<LibraryItem>& items) {
  // The set removes duplicates and orders tags by UTF-16 unit. Once it is full, further new tags
  // are ignored.
  std::set<std::u16string> seen;
  for (const auto& item : items)
    for (const auto& t : item.tags)
      if (!t.empty() && seen.size() < MAX_LIBRARY_ITEMS) seen.insert(runtime::toUtf16(t));
  std::vector<std::string> out;
  for (const auto& t : seen) out.push_back(runtime::fromUtf16(t));
  return out;
}

std::vector<LibraryItem> filterLibraryTags(const std::vector<LibraryItem>& items,
                                           const std::vector<std::string>& selected) {
  // No selection means no filter. Otherwise one shared tag is enough, compared exactly and with
  // case.
  if (selected.empty()) return items;
  std::vector<LibraryItem> out;
  for (const auto& item : items)
    if (std::any_of(item.tags.begin(), item.tags.end(), [&](const std::string& t) {
          return std::find(selected.begin(), selected.end(), t) != selected.end();
        }))
      out.push_back(item);
  return out;
}

// Works on its own copy. When the selection is full, a new tag is not added and the list comes
// back unchanged.
std::vector<std::string> toggleLibraryTag(std::vector<std::string> selected, const std::string& tag) {
  const auto it = std::find(selected.begin(), selected.end(), tag);
  if (it != selected.end())
    selected.erase(it);
  else if (selected.size() < MAX_LIBRARY_ITEMS)
    selected.push_back(tag);
  return selected;
}

std::vector<LibraryItem> sortLibraryItems(const std::vector<LibraryItem>& items, LibraryColumn c, bool descending) {
  // Keys are lowercased once per item instead of in each comparison, and only the indexes move
  // until the order is settled.
  struct Keyed {
    std::optional<std::u16string> key;
    std::size_t index;
  };
  std::vector<Keyed> keyed;
  keyed.reserve(items.size());
  for (std::size_t i = 0; i < items.size(); ++i) {
    std::optional<std::string> v = c == LibraryColumn::Name ? std::optional(items[i].name) : column(items[i], c);
    keyed.push_back({v ? std::optional(lowerCaseUtf16(runtime::toUtf16(*v))) : std::nullopt, i});
  }
  std::stable_sort(keyed.begin(), keyed.end(), [&](const Keyed& a, const Keyed& b) {
    // Items without a value go last in both directions. Two of them compare as equal, which keeps
    // the ordering valid and leaves them in input order.
    if (!a.key || !b.key) return a.key.has_value() && !b.key.has_value();
    // Swapping the operands, rather than reversing the result, keeps ties in input order when
    // descending too.
    return descending ? *b.key < *a.key : *a.key < *b.key;
  });
  std::vector<LibraryItem> out;
  out.reserve(items.size());
  for (const auto& k : keyed) out.push_back(items[k.index]);
  return out;
}

FuzzyLibraryIndex::FuzzyLibraryIndex(const std::vector<LibraryItem>& items) {
  // Items past the limit are not indexed, so no search can find them.
  const std::size_t n = std::min(items.size(), MAX_LIBRARY_ITEMS);
  records_.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    Record r;
    for (const auto* value : {&items[i].original, &items[i].number, &items[i].transliteration, &items[i].translation}) {
      const std::u16string text = fieldText(*value);
      if (!value->has_value() || runtime::isBlank(**value)) {
        // An empty slot marks a field with no value or only blanks; search skips it.
        r.fields.emplace_back();
        continue;
      }
      r.fields.push_back(Field{lowerCaseUtf16(text), fieldNorm(text)});
    }
    records_.push_back(std::move(r));
  }
}

std::vector<FuzzyHit> FuzzyLibraryIndex::search(std::string_view query) const {
  std::vector<FuzzyHit> hits;
  if (runtime::isBlank(query)) {
    // A blank query returns every record in its original order with score 0.
    for (std::size_t i = 0; i < records_.size(); ++i) hits.push_back({i, 0});
    return hits;
  }
  const std::u16string pattern =
      lowerCaseUtf16(runtime::toUtf16(runtime::truncateUtf16(query, MAX_LIBRARY_QUERY_UNITS)));
  std::vector<Chunk> chunks;
  auto addChunk = [&](std::u16string p, int startIndex) {
    Chunk c;
    c.pattern = std::move(p);
    c.startIndex = startIndex;
    const int len = static_cast<int>(c.pattern.size());
    for (int i = 0; i < len; ++i) {
      // The leftmost letter gets the highest bit and repeats are combined: in "abca", a is 1001, b
      // is 0100 and c is 0010.
      const std::uint32_t bit = 1u << (len - i - 1);
      auto it =
          std::find_if(c.alphabet.begin(), c.alphabet.end(), [&](const auto& e) { return e.first == c.pattern[i]; });
      if (it == c.alphabet.end())
        c.alphabet.push_back({c.pattern[i], bit});
      else
        it->second |= bit;
    }
    for (std::size_t k = 0; k < c.alphabet.size(); ++k)
      if (c.alphabet[k].first < 128) {
        c.ascii[c.alphabet[k].first] = c.alphabet[k].second;
        c.asciiSlot[c.alphabet[k].first] = static_cast<std::uint8_t>(k + 1);
      }
    // The search goes on to i errors only while i / m stays within the threshold of 0.6.
    while (static_cast<double>(c.maxErrors + 1) / len <= 0.6) ++c.maxErrors;
    chunks.push_back(std::move(c));
  };
  const int len = static_cast<int>(pattern.size());
  if (len > 32) {
    // A query of 70 letters gives chunks at 0, 32 and 38. The last one overlaps its neighbour so
    // that it still has the full 32 letters.
    const int remainder = len % 32;
    const int end = len - remainder;
    for (int i = 0; i < end; i += 32) addChunk(pattern.substr(i, 32), i);
    if (remainder) addChunk(pattern.substr(len - 32), len - 32);
  } else {
    addChunk(pattern, 0);
  }
  // Four keys of weight 1, normalised to a quarter each.
  constexpr double weight = 0.25;
  Scratch scratch;
  for (std::size_t i = 0; i < records_.size(); ++i) {
    bool any = false;
    double total = 1;
    for (const auto& field : records_[i].fields) {
      if (!field) continue;
      BitapResult result;
      // Equality is tested on the whole query before any chunk is tried, and it is the only way to
      // score 0.
      if (field->lower == pattern) {
        result = {true, 0};
      } else {
        bool matched = false;
        double sum = 0;
        // Only a lone chunk may be skipped: with several, a missing chunk's score still counts.
        if (chunks.size() == 1 && !mayMatch(field->lower, chunks[0])) continue;
        for (const auto& chunk : chunks) {
          const BitapResult r = bitap(field->lower, chunk, chunk.startIndex, scratch);
          matched = matched || r.isMatch;
          sum += r.score;
        }
        // One matching chunk is enough for the field to match, but the mean is taken over all
        // chunks, so those that missed make the score worse.
        result = {matched, matched ? sum / static_cast<double>(chunks.size()) : 1};
      }
      if (!result.isMatch) continue;
      any = true;
      // A true 0 would make the product 0 whatever the other fields score, so the smallest step
      // stands in for it.
      const double base = result.score == 0 ? std::numeric_limits<double>::epsilon() : result.score;
      // A longer field pulls its factor towards 1: score 0.2 gives about 0.67 with norm 1 and
      // about 0.82 with norm 0.5. Each further matching field lowers the total or leaves it as it
      // is.
      total *= std::pow(base, weight * field->norm);
    }
    if (any) hits.push_back({i, total});
  }
  // The best score comes first, and equal scores keep the order of the items.
  std::stable_sort(hits.begin(), hits.end(), [](const FuzzyHit& a, const FuzzyHit& b) { return a.score < b.score; });
  return hits;
}

}  // namespace kirav::literature
