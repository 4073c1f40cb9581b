#pragma once
// Metres over SLP1 text: syllables with their weights, the metre table, and identification.
//
// A syllable (akshara) is the consonants before a vowel, the vowel, and a following anusvara,
// visarga or candrabindu; consonants after the last vowel close the last syllable. Spaces do not
// break syllables (a word's final consonant begins the next word's first syllable). A syllable is
// heavy (guru) when its vowel is long (A I U F X e E o O), when an anusvara or visarga closes it,
// or when two or more consonants follow its vowel; otherwise it is light (laghu). A pada's last
// syllable is free (anceps). Letters outside SLP1 are skipped.
//
// Padas: dandas ("|", "।", "॥") and line ends mark boundaries where the text has them; an
// unmarked stretch (most texts mark only half-verses, and sanitised text marks nothing) is
// divided at each candidate metre's own pada lengths. A metre fits only when every mark falls on
// one of its pada boundaries.
//
// Match kinds (`matchType`):
//   full    every pada of whole verses is present and matches (the text may hold several
//           verses of the metre);
//   partial every pada is present with the metre's length (or, for the matra metres, each
//           half-verse with its morae), but not all match: at least three quarters of the
//           weights agree (anustubh: at least three padas of four keep its rules);
//   prefix  the text is shorter than a verse, covers at least one whole pada, and every
//           syllable it has matches the start of the metre.
// Candidates come full first, then partial, then prefix; within a kind the reading as fewer
// verses first (an unmarked text of sixteen LG pairs is one pancacamara verse before it is two
// of pramanika), then table order.

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kirav::sanskrit {

enum class Weight : unsigned char { Laghu, Guru };

struct Akshara {
  std::string text;  // its SLP1 letters
  Weight weight = Weight::Laghu;
  // How many of its first consonants end the word before it (the t of "kadAcit BavitA" begins
  // "tBa"); classify hands them back to the pada before when a pada begins here.
  std::size_t carried = 0;
  friend bool operator==(const Akshara&, const Akshara&) = default;
};

// The syllables of SLP1 text, and the syllable indices after which a danda or line end stands
// (the end of the text not included).
struct Syllables {
  std::vector<Akshara> aksharas;
  std::vector<std::size_t> marks;
};
Syllables syllabify(std::string_view slp1);

enum class MetreKind : unsigned char {
  Anushtubh,  // eight syllables a pada, ruled by the pathya and vipula patterns
  Sama,       // four like padas
  Ardhasama,  // odd and even padas differ
  Matra,      // counted in morae (arya family)
};

struct Metre {
  std::string_view name;  // SLP1, e.g. "vasantatilakA"
  MetreKind kind;
  // Sama and ardhasama: the weights of the odd and even pada, "G" heavy, "L" light, "X" either.
  std::string_view odd, even;
};
// The table, in its order.
std::span<const Metre> metreTable();

enum class MatchType : unsigned char { Full, Partial, Prefix };
std::string_view matchTypeName(MatchType type);  // "full", "partial", "prefix"

struct MetreMatch {
  std::string name;
  MatchType matchType;
  friend bool operator==(const MetreMatch&, const MetreMatch&) = default;
};

// Every metre the text fits, best first (see above).
std::vector<MetreMatch> findMeters(std::string_view slp1);

// The syllables grouped by pada: by the first metre findMeters gives (the part of a prefix
// beyond its last whole pada forms one more group), else by the marks, else one group.
struct Classified {
  std::optional<MetreMatch> metre;
  std::vector<std::vector<Akshara>> aksharas;
};
Classified classify(std::string_view slp1);

}  // namespace kirav::sanskrit
