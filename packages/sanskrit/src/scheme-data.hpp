#pragma once
// The scheme maps as the generator writes them (scheme-data.cpp, from the TOML maps of npm
// @indic-transliteration/common_maps): for each scheme, every Devanagari unit it spells and how.

#include <cstddef>
#include <cstdint>

namespace kirav::sanskrit::detail {

enum class Category : std::uint8_t {
  Vowel,     // an independent vowel
  Mark,      // a vowel sign; `devanagari` is the sign, kVowelMarks names its vowel
  Yogavaha,  // anusvara, visarga, candrabindu and their kin
  Virama,
  Consonant,  // also the nukta consonants and the conjuncts the maps spell whole (क्ष, ज्ञ)
  Symbol,     // digits, om, avagraha, dandas
  Accent,
  Candra,
  Zwj,
  Zwnj,
  Skip,      // a separator the scheme reads and drops ("_" in ITRANS)
  Shortcut,  // `devanagari` holds the scheme's own long spelling, `text` the short one
};

enum class Use : std::uint8_t {
  Primary,      // read and written
  Alternate,    // read only
  Approximate,  // written only, when the scheme has no letter of its own
};

struct Entry {
  Category category;
  Use use;
  const char* devanagari;
  const char* text;
};

struct SchemeSource {
  const char* name;  // the map's file name: "devanagari", "hk", "tamil_superscripted"
  bool roman;        // vowels after a consonant are letters, not signs; no inherent a
  const Entry* entries;
  std::size_t count;
};

struct VowelMark {
  const char* vowel;
  const char* mark;
};

extern const SchemeSource kSchemeSources[];
extern const std::size_t kSchemeSourceCount;
extern const VowelMark kVowelMarks[];
extern const std::size_t kVowelMarkCount;

}  // namespace kirav::sanskrit::detail
