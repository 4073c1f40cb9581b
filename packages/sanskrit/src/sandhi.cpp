// Sandhi splitting: the reversed rules at every site of a word, and the phonotactic tables that
// judge the parts.

#include "kirav/sanskrit/sandhi.hpp"

#include <algorithm>
#include <array>
#include <unordered_set>

namespace kirav::sanskrit {
namespace {

constexpr std::string_view kVowels = "aAiIuUfFxXeEoO";
constexpr std::string_view kConsonants = "kKgGNcCjJYwWqQRtTdDnpPbBmyrlvSzshL";
// Voiced consonants (the soft sounds before which visarga and stops are voiced).
constexpr std::string_view kVoicedConsonants = "gGNjJYqQRdDnbBmyrlvh";

bool in(std::string_view set, char c) { return set.find(c) != std::string_view::npos; }
bool isVowel(char c) { return in(kVowels, c); }
bool isConsonant(char c) { return in(kConsonants, c); }
bool isVoiced(char c) { return isVowel(c) || in(kVoicedConsonants, c); }

// Where a rule applies: what must follow the surface letters (and, for some, precede them).
enum class Next : unsigned char { Any, Vowel, Voiced, VoicedConsonant, Consonant, Set };
enum class Prev : unsigned char { Any, Consonant, Vowel, ShortVowel };

struct Rule {
  std::string_view surface;      // the letters of the joined word at the site
  std::string_view firstEnd;     // what the first word ended with
  std::string_view secondBegin;  // what the second began with
  Next next = Next::Any;
  std::string_view nextSet = {};
  Prev prev = Prev::Any;
};

constexpr Rule kRules[] = {
    // Like vowels.
    {"A", "a", "a"},
    {"A", "a", "A"},
    {"A", "A", "a"},
    {"A", "A", "A"},
    {"I", "i", "i"},
    {"I", "i", "I"},
    {"I", "I", "i"},
    {"I", "I", "I"},
    {"U", "u", "u"},
    {"U", "u", "U"},
    {"U", "U", "u"},
    {"U", "U", "U"},
    {"F", "f", "f"},
    {"F", "f", "F"},
    // Guna and vrddhi.
    {"e", "a", "i"},
    {"e", "a", "I"},
    {"e", "A", "i"},
    {"e", "A", "I"},
    {"o", "a", "u"},
    {"o", "a", "U"},
    {"o", "A", "u"},
    {"o", "A", "U"},
    {"ar", "a", "f"},
    {"ar", "A", "f"},
    {"E", "a", "e"},
    {"E", "A", "e"},
    {"E", "a", "E"},
    {"E", "A", "E"},
    {"O", "a", "o"},
    {"O", "A", "o"},
    {"O", "a", "O"},
    {"O", "A", "O"},
    // Semivowels for i, u, f before an unlike vowel.
    {"y", "i", "", Next::Vowel, {}, Prev::Consonant},
    {"y", "I", "", Next::Vowel, {}, Prev::Consonant},
    {"v", "u", "", Next::Vowel, {}, Prev::Consonant},
    {"v", "U", "", Next::Vowel, {}, Prev::Consonant},
    {"r", "f", "", Next::Vowel, {}, Prev::Consonant},
    // e, E, o, O before a vowel.
    {"ay", "e", "", Next::Vowel},
    {"Ay", "E", "", Next::Vowel},
    {"av", "o", "", Next::Vowel},
    {"Av", "O", "", Next::Vowel},
    // The avagraha for an elided a.
    {"e'", "e", "a"},
    {"o'", "aH", "a"},
    {"o'", "o", "a"},
    // Visarga.
    {"o", "aH", "", Next::VoicedConsonant},
    {"r", "H", "", Next::Voiced, {}, Prev::Vowel},
    {"S", "H", "", Next::Set, "cC"},
    {"s", "H", "", Next::Set, "tT"},
    {"z", "H", "", Next::Set, "wW"},
    {"", "H", "", Next::Vowel, {}, Prev::Vowel},
    {"", "H", "", Next::VoicedConsonant, {}, Prev::Vowel},
    // Voicing of a final stop.
    {"g", "k", "", Next::Voiced},
    {"d", "t", "", Next::Voiced},
    {"q", "w", "", Next::Voiced},
    {"b", "p", "", Next::Voiced},
    {"gG", "k", "h"},
    {"dD", "t", "h"},
    {"qQ", "w", "h"},
    {"bB", "p", "h"},
    // A stop before a nasal becomes the nasal of its class.
    {"N", "k", "", Next::Set, "nm"},
    {"n", "t", "", Next::Set, "nm"},
    {"R", "w", "", Next::Set, "nm"},
    {"m", "p", "", Next::Set, "nm"},
    // t assimilated.
    {"c", "t", "", Next::Set, "cC"},
    {"j", "t", "", Next::Set, "jJ"},
    {"l", "t", "", Next::Set, "l"},
    {"q", "t", "", Next::Set, "qQ"},
    {"w", "t", "", Next::Set, "wW"},
    {"cC", "t", "S"},
    {"cS", "t", "S"},
    // C after a short vowel is written cC.
    {"cC", "", "C", Next::Any, {}, Prev::ShortVowel},
    // m: the anusvara, or the nasal of the next stop's class.
    {"M", "m", "", Next::Consonant},
    {"N", "m", "", Next::Set, "kKgG"},
    {"Y", "m", "", Next::Set, "cCjJ"},
    {"R", "m", "", Next::Set, "wWqQ"},
    {"n", "m", "", Next::Set, "tTdD"},
    // n before c, t, w; before j and S; doubled after a short vowel before a vowel.
    {"MS", "n", "", Next::Set, "cC"},
    {"Ms", "n", "", Next::Set, "tT"},
    {"Mz", "n", "", Next::Set, "wW"},
    {"Y", "n", "", Next::Set, "jJ"},
    {"YS", "n", "S"},
    {"YC", "n", "S"},
    {"nn", "n", "", Next::Vowel, {}, Prev::ShortVowel},
    {"NN", "N", "", Next::Vowel, {}, Prev::ShortVowel},
    {"RR", "R", "", Next::Vowel, {}, Prev::ShortVowel},
};

bool nextFits(const Rule& r, std::string_view rest) {
  if (r.next == Next::Any) return true;
  if (rest.empty()) return false;
  const char c = rest.front();
  switch (r.next) {
    case Next::Any:
      return true;
    case Next::Vowel:
      return isVowel(c);
    case Next::Voiced:
      return isVoiced(c);
    case Next::VoicedConsonant:
      return in(kVoicedConsonants, c);
    case Next::Consonant:
      return isConsonant(c);
    case Next::Set:
      return in(r.nextSet, c);
  }
  return false;
}

bool prevFits(const Rule& r, std::string_view before) {
  if (r.prev == Prev::Any) return true;
  if (before.empty()) return false;
  const char c = before.back();
  switch (r.prev) {
    case Prev::Any:
      return true;
    case Prev::Consonant:
      return isConsonant(c);
    case Prev::Vowel:
      return isVowel(c);
    case Prev::ShortVowel:
      return in("aiufx", c);
  }
  return false;
}

// Consonant groups that begin words (after the grammars' lists of initial clusters).
const std::unordered_set<std::string_view>& initialClusters() {
  static const std::unordered_set<std::string_view> s = {
      "kr",  "kl",   "kz", "kzm", "kzy", "kzv", "ky", "kv", "Kr",  "Ky", "gr",  "gl",  "gn", "gv", "Gr", "Gn",
      "cy",  "jY",   "jy", "jv",  "jr",  "tr",  "tv", "ty", "tm",  "ts", "tsn", "Tv",  "dr", "dv", "dy", "dvy",
      "Dy",  "Dv",   "Dr", "Dm",  "ny",  "nr",  "pr", "pl", "py",  "ps", "Pl",  "br",  "by", "Br", "By", "mr",
      "ml",  "my",   "mn", "vr",  "vy",  "vl",  "Sr", "Sl", "Sv",  "Sy", "Sc",  "Scy", "Sm", "Sn", "zw", "zW",
      "zWy", "zv",   "zy", "zR",  "sk",  "sK",  "st", "sT", "str", "sn", "sm",  "sy",  "sv", "sp", "sP", "sr",
      "sl",  "stry", "hr", "hl",  "hv",  "hy",  "hn", "hm", "kn",  "Gr", "tk"};
  return s;
}

const std::unordered_set<std::string_view>& knownWords() {
  static const std::unordered_set<std::string_view> s = {
      // Indeclinables.
      "ca", "na", "tu", "hi", "api", "iti", "eva", "vA", "iva", "atra", "tatra", "yatra", "kutra", "sarvatra",
      "anyatra", "yadi", "tadA", "yadA", "kadA", "sadA", "sarvadA", "adya", "punaH", "punar", "aTa", "tataH", "yataH",
      "kutaH", "itaH", "iha", "idAnIm", "nUnam", "Kalu", "evam", "taTA", "yaTA", "kaTam", "sma", "nu", "cet", "saha",
      "vinA", "prati", "anu", "upa", "ati", "aDi", "aBi", "pari", "ava", "apa", "ud", "ut", "sam", "vi", "pra", "nis",
      "niH", "antar", "antaH", "bahiH", "uccEH", "nIcEH", "Sanam", "SIGram", "alam", "mA", "no", "naiva", "ataH", "ca",
      "tarhi", "yAvat", "tAvat", "kva", "kim", "AM", "om", "aho", "he", "BoH", "svasti", "namaH", "satyam", "paScAt",
      "purA", "puraH", "agre", "saMprati", "adhunA",
      // Pronoun forms.
      "aham", "mama", "me", "mAm", "mayA", "mahyam", "mat", "mayi", "AvAm", "vayam", "asmAn", "asmAkam", "naH",
      "asmABiH", "asmAsu", "tvam", "tava", "te", "tvAm", "tvayA", "tuByam", "tvat", "tvayi", "yUyam", "yuzmAkam", "vaH",
      "yuzmAn", "saH", "sa", "sA", "tat", "tad", "tO", "tAni", "tAH", "tam", "tAm", "tena", "tayA", "tasmE", "tasyE",
      "tasmAt", "tasyAH", "tasya", "tasmin", "tasyAm", "tezAm", "tAsAm", "tEH", "tABiH", "tezu", "tAsu", "ezaH", "eza",
      "ezA", "etat", "etad", "ete", "etAni", "etam", "etAm", "etena", "etasya", "etasmin", "ayam", "iyam", "idam",
      "imam", "imAm", "ime", "imAni", "anena", "anayA", "asya", "asyAH", "asmin", "asyAm", "ezAm", "eBiH", "ezu", "yaH",
      "yA", "yat", "yad", "ye", "yAni", "yam", "yAm", "yena", "yayA", "yasya", "yasmin", "yasmAt", "yezAm", "kaH", "kA",
      "ke", "kam", "kAm", "kena", "kasya", "kasmin", "kasmAt", "kimapi", "sarvaH", "sarvam", "sarve", "sarvA",
      "sarvezAm", "svayam", "sva", "svam", "anyaH", "anyat", "anye", "asO", "adaH", "amI", "amuM", "amum"};
  return s;
}

std::string_view clusterBeforeFirstVowel(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size() && !isVowel(s[i])) ++i;
  return s.substr(0, i);
}

bool hasVowel(std::string_view s) { return std::any_of(s.begin(), s.end(), isVowel); }

}  // namespace

bool canEndWord(std::string_view s) {
  if (!hasVowel(s)) return false;
  const char c = s.back();
  if (isVowel(c) || c == 'H' || c == 'M') return true;
  if (!in("kwtpNnm", c)) return false;
  // One consonant after the last vowel.
  return s.size() >= 2 && isVowel(s[s.size() - 2]);
}

bool canBeginWord(std::string_view s) {
  if (!hasVowel(s)) return false;
  std::string_view onset = clusterBeforeFirstVowel(s);
  if (onset.empty()) return true;
  if (!std::all_of(onset.begin(), onset.end(), isConsonant)) return false;
  if (onset.size() == 1) return !in("NYRL", onset.front());
  return initialClusters().contains(onset);
}

bool onlyLetters(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return isVowel(c) || isConsonant(c) || in("MH~", c); });
}

bool isValidSplit(std::string_view first, std::string_view second) {
  return onlyLetters(first) && onlyLetters(second) && !first.empty() && !second.empty() && canEndWord(first) &&
         canBeginWord(second);
}

bool isKnownWord(std::string_view s) { return knownWords().contains(s); }

std::vector<SandhiSplit> splitAll(std::string_view w) {
  struct Candidate {
    SandhiSplit split;
    int score;  // how many of its parts are known words
  };
  std::vector<Candidate> out;
  std::unordered_set<std::string> seen;
  auto add = [&](std::string first, std::string second) {
    if (first.empty() || second.empty()) return;
    std::string key = first + '+' + second;
    if (!seen.insert(std::move(key)).second) return;
    const bool valid = isValidSplit(first, second);
    const int score = int(isKnownWord(first)) + int(isKnownWord(second));
    out.push_back({{std::move(first), std::move(second), valid}, score});
  };
  for (std::size_t i = 1; i < w.size(); ++i) {
    std::string_view before = w.substr(0, i);
    // The site as it stands: nothing changed at the join.
    add(std::string(before), std::string(w.substr(i)));
    for (const Rule& r : kRules) {
      if (w.compare(i, r.surface.size(), r.surface) != 0) continue;
      std::string_view rest = w.substr(std::min(w.size(), i + r.surface.size()));
      if (!prevFits(r, before) || !nextFits(r, rest)) continue;
      if (r.surface.empty() && r.firstEnd == "H") {
        // A lost visarga: only after a (before a vowel) or A (before a vowel or a voiced consonant).
        const char p = before.back();
        if (!(p == 'A' || (p == 'a' && isVowel(rest.front())))) continue;
      }
      add(std::string(before) + std::string(r.firstEnd), std::string(r.secondBegin) + std::string(rest));
    }
  }
  // Known words first, the rest in site order.
  std::stable_sort(out.begin(), out.end(), [](const Candidate& a, const Candidate& b) { return a.score > b.score; });
  std::vector<SandhiSplit> result;
  result.reserve(std::min(out.size(), kMaxSplits));
  for (auto& c : out) {
    if (result.size() == kMaxSplits) break;
    result.push_back(std::move(c.split));
  }
  return result;
}

}  // namespace kirav::sanskrit
