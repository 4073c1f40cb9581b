#pragma once
// Noun forms (subantas) of SLP1 stems by paradigm: the declension tables of Whitney's Sanskrit
// Grammar (2nd edition, 1889), chapter V, chosen by the stem's ending and gender:
//   a (m, n); A (f); i, u (m, f, n); I, U (f, polysyllabic); f (agent and kinship nouns, m and
//   f); consonant stems in -at (participles), -mat/-vat, -an (-man/-van after a consonant keep
//   their a), -in, -as, -is, -us, the palatals (-c, -j) and the dentals (-t, -d).
// Across each form n becomes R after f, F, r or z (with only vowels, gutturals, labials, y, v, h
// or anusvara between, and a vowel, n, m, y or v after), and the s of -su becomes z after a
// vowel other than a/A, after k or r (also across visarga). Where the grammars give two forms,
// both are kept in their order; the first is the one shown.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kirav::sanskrit {

inline constexpr std::size_t kMaxStemBytes = 200;

enum class Linga : unsigned char { Pum, Stri, Napumsaka };
enum class Vibhakti : unsigned char { Prathama, Dvitiya, Trtiya, Caturthi, Panchami, Sasthi, Saptami, Sambodhana };
enum class Vacana : unsigned char { Eka, Dvi, Bahu };

std::string_view lingaName(Linga linga);                    // "Pum", "Stri", "Napumsaka"
std::optional<Linga> lingaFromName(std::string_view name);  // those names, any case
std::string_view vibhaktiLabel(Vibhakti vibhakti);          // "nominative", ..., "vocative"
std::string_view vacanaLabel(Vacana vacana);                // "singular", "dual", "plural"

struct SubantaArgs {
  std::string pratipadika;  // the stem, SLP1
  Linga linga = Linga::Pum;
  Vibhakti vibhakti = Vibhakti::Prathama;
  Vacana vacana = Vacana::Eka;
};

// The forms of one cell, the grammars' first first; empty when no paradigm fits the stem (or it
// is empty or longer than kMaxStemBytes).
std::vector<std::string> deriveSubantas(const SubantaArgs& args);

// The n and s rules, as applied to every form.
std::string applyNatva(std::string word);

}  // namespace kirav::sanskrit
