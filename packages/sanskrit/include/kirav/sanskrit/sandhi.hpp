#pragma once
// Sandhi splitting over SLP1 words: every site of a word is undone by the reversed rules of
// external sandhi, as the grammars state them (Whitney's Sanskrit Grammar, 1889, chapter III;
// Kale's Higher Sanskrit Grammar, 1894):
//   vowels     like vowels lengthened (A = a/A + a/A), guna (e = a + i, o = a + u, ar = a + f),
//              vrddhi (E = a + e, O = a + o), semivowels (y = i, v = u, r = f before a vowel),
//              ay, Ay, av, Av for e, E, o, O before a vowel, the avagraha (e' = e + a, o' = aH + a);
//   visarga    o for aH before a voiced sound, r after another vowel, s/S/z before t/c/w, lost
//              before vowels and (after A) before voiced consonants;
//   consonants voicing (g d q b for k t w p), nasals for k t w p before a nasal, t assimilated
//              to c j S l (cC for t + S, dD for t + h), anusvara (and the class nasal) for m,
//              MS Ms Mz for n before c t w.
// A split is valid when each part has a vowel, the first part can end a word and the second
// begin one (the tables below), and neither is empty. Splits whose parts are in the built-in
// list of indeclinables and pronoun forms come first; at most kMaxSplits a word.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace kirav::sanskrit {

inline constexpr std::size_t kMaxSplits = 256;

struct SandhiSplit {
  std::string first, second;
  bool isValid = false;
  friend bool operator==(const SandhiSplit&, const SandhiSplit&) = default;
};

// Every candidate of the word, without repeats, the known words first, then by site from the
// left; at most kMaxSplits.
std::vector<SandhiSplit> splitAll(std::string_view slp1Word);

bool canEndWord(std::string_view slp1);
bool canBeginWord(std::string_view slp1);
bool isValidSplit(std::string_view first, std::string_view second);
// The built-in indeclinables and pronoun forms.
bool isKnownWord(std::string_view slp1);

}  // namespace kirav::sanskrit
