// The paradigms. Each table lists the 24 cells in case-then-number order; a cell is one or more
// forms separated by commas, each a digit naming one of the paradigm's bases and the ending.

#include "kirav/sanskrit/subanta.hpp"

#include <algorithm>
#include <array>
#include <cctype>

namespace kirav::sanskrit {
namespace {

using Table = std::array<std::string_view, 24>;

// Vowel stems (base 0: the stem without its final vowel).
constexpr Table kAMasc = {"0aH",   "0O",    "0AH",    "0am",    "0O",   "0An",    "0ena",   "0AByAm",
                          "0EH",   "0Aya",  "0AByAm", "0eByaH", "0At",  "0AByAm", "0eByaH", "0asya",
                          "0ayoH", "0AnAm", "0e",     "0ayoH",  "0esu", "0a",     "0O",     "0AH"};
// The accusative cells 3 to 5 repeat the nominative cells 0 to 2, since a neuter does not tell the
// two cases apart. The vocative differs from them only in the singular, where 0a drops the m.
constexpr Table kANeut = {"0am",   "0e",    "0Ani",   "0am",    "0e",   "0Ani",   "0ena",   "0AByAm",
                          "0EH",   "0Aya",  "0AByAm", "0eByaH", "0At",  "0AByAm", "0eByaH", "0asya",
                          "0ayoH", "0AnAm", "0e",     "0ayoH",  "0esu", "0a",     "0e",     "0Ani"};
constexpr Table kAFem = {"0A",    "0e",    "0AH",    "0Am",    "0e",    "0AH",    "0ayA",   "0AByAm",
                         "0ABiH", "0AyE",  "0AByAm", "0AByaH", "0AyAH", "0AByAm", "0AByaH", "0AyAH",
                         "0ayoH", "0AnAm", "0AyAm",  "0ayoH",  "0Asu",  "0e",     "0e",     "0AH"};
constexpr Table kIMasc = {"0iH",   "0I",    "0ayaH",  "0im",    "0I",   "0In",    "0inA",   "0iByAm",
                          "0iBiH", "0aye",  "0iByAm", "0iByaH", "0eH",  "0iByAm", "0iByaH", "0eH",
                          "0yoH",  "0InAm", "0O",     "0yoH",   "0isu", "0e",     "0I",     "0ayaH"};
// Where a cell gives two forms, the one like the masculine i stems stands first and the one with
// the feminine ending second: the dative singular of mati is mataye, then matyE. cellForms keeps
// this order and the tests compare the first form by position, so swapping the two changes
// results.
constexpr Table kIFem = {"0iH",   "0I",       "0ayaH",   "0im",    "0I",       "0IH",    "0yA",    "0iByAm",
                         "0iBiH", "0aye,0yE", "0iByAm",  "0iByaH", "0eH,0yAH", "0iByAm", "0iByaH", "0eH,0yAH",
                         "0yoH",  "0InAm",    "0O,0yAm", "0yoH",   "0isu",     "0e",     "0I",     "0ayaH"};
constexpr Table kINeut = {"0i",    "0inI",  "0Ini",   "0i",     "0inI",  "0Ini",   "0inA",   "0iByAm",
                          "0iBiH", "0ine",  "0iByAm", "0iByaH", "0inaH", "0iByAm", "0iByaH", "0inaH",
                          "0inoH", "0InAm", "0ini",   "0inoH",  "0isu",  "0i,0e",  "0inI",   "0Ini"};
constexpr Table kUMasc = {"0uH",   "0U",    "0avaH",  "0um",    "0U",   "0Un",    "0unA",   "0uByAm",
                          "0uBiH", "0ave",  "0uByAm", "0uByaH", "0oH",  "0uByAm", "0uByaH", "0oH",
                          "0voH",  "0UnAm", "0O",     "0voH",   "0usu", "0o",     "0U",     "0avaH"};
constexpr Table kUFem = {"0uH",   "0U",       "0avaH",   "0um",    "0U",       "0UH",    "0vA",    "0uByAm",
                         "0uBiH", "0ave,0vE", "0uByAm",  "0uByaH", "0oH,0vAH", "0uByAm", "0uByaH", "0oH,0vAH",
                         "0voH",  "0UnAm",    "0O,0vAm", "0voH",   "0usu",     "0o",     "0U",     "0avaH"};
constexpr Table kUNeut = {"0u",    "0unI",  "0Uni",   "0u",     "0unI",  "0Uni",   "0unA",   "0uByAm",
                          "0uBiH", "0une",  "0uByAm", "0uByaH", "0unaH", "0uByAm", "0uByaH", "0unaH",
                          "0unoH", "0UnAm", "0uni",   "0unoH",  "0usu",  "0u,0o",  "0unI",   "0Uni"};
constexpr Table kLongIFem = {"0I",    "0yO",   "0yaH",   "0Im",    "0yO",  "0IH",    "0yA",    "0IByAm",
                             "0IBiH", "0yE",   "0IByAm", "0IByaH", "0yAH", "0IByAm", "0IByaH", "0yAH",
                             "0yoH",  "0InAm", "0yAm",   "0yoH",   "0Isu", "0i",     "0yO",    "0yaH"};
// Runs parallel to kLongIFem with U, u and v for I, i and y, except that the nominative singular
// carries a visarga here and none there.
constexpr Table kLongUFem = {"0UH",   "0vO",   "0vaH",   "0Um",    "0vO",  "0UH",    "0vA",    "0UByAm",
                             "0UBiH", "0vE",   "0UByAm", "0UByaH", "0vAH", "0UByAm", "0UByaH", "0vAH",
                             "0voH",  "0UnAm", "0vAm",   "0voH",   "0Usu", "0u",     "0vO",    "0vaH"};
// f stems; base 1 the strong stem (-Ar for agents and svasf, -ar for kin), "A" the accusative
// plural vowel's gender (Fn masculine, FH feminine) in the tables.
constexpr Table kFMasc = {"0A",    "1O",    "1aH",    "1am",    "1O",   "0Fn",    "0rA",    "0fByAm",
                          "0fBiH", "0re",   "0fByAm", "0fByaH", "0uH",  "0fByAm", "0fByaH", "0uH",
                          "0roH",  "0FnAm", "0ari",   "0roH",   "0fsu", "0aH",    "1O",     "1aH"};
// Differs from kFMasc in cell 5 alone: mAtf gives mAtFH where pitf gives pitFn. A change to any
// other cell belongs in both tables.
constexpr Table kFFem = {"0A",    "1O",    "1aH",    "1am",    "1O",   "0FH",    "0rA",    "0fByAm",
                         "0fBiH", "0re",   "0fByAm", "0fByaH", "0uH",  "0fByAm", "0fByaH", "0uH",
                         "0roH",  "0FnAm", "0ari",   "0roH",   "0fsu", "0aH",    "1O",     "1aH"};
// Consonant stems. Bases: 0 strong, 1 middle (before bh), 2 weak (before vowels), 3 before su,
// 4 nominative singular, 5 vocative singular, 6 and 7 second forms where the grammars give them.
constexpr Table kConsMasc = {"4",    "0O",  "0aH",   "0am",   "0O",  "2aH",   "2A",    "1ByAm",
                             "1BiH", "2e",  "1ByAm", "1ByaH", "2aH", "1ByAm", "1ByaH", "2aH",
                             "2oH",  "2Am", "2i",    "2oH",   "3su", "5",     "0O",    "0aH"};
constexpr Table kConsNeut = {"4",    "2I",  "0i",    "4",     "2I",  "0i",    "2A",    "1ByAm",
                             "1BiH", "2e",  "1ByAm", "1ByaH", "2aH", "1ByAm", "1ByaH", "2aH",
                             "2oH",  "2Am", "2i",    "2oH",   "3su", "5",     "2I",    "0i"};

// The stem must be longer than the ending, so the part left after cutting it off has at least one
// letter. The stem "mat" therefore fails the "mat" test and is taken by the "at" branch with "m"
// left over.
bool endsWith(std::string_view s, std::string_view end) { return s.size() > end.size() && s.ends_with(end); }
bool isVowel(char c) { return std::string_view("aAiIuUfFxXeEoO").find(c) != std::string_view::npos; }

// Everything cellForms needs for one stem. A base left empty means the stem has no such form, and
// an empty override means the cell of the table stands.
struct Paradigm {
  Table table;
  std::array<std::string, 8> bases;
  // Per-cell replacements of the generic tables (the -an loc. sing., neuter duals, ...).
  std::array<std::string_view, 24> overrides{};
};

// Returns only the ending that replaces the final f, not a whole stem. The lists are split by
// gender, so pitf counts as kin only as a masculine: it gets "ar" and the strong stem pitar, while
// kartf is in no list and gets "Ar", giving kartAr.
std::string kinStemOrAgent(std::string_view stem, Linga linga) {
  static constexpr std::string_view kinMasc[] = {"pitf", "BrAtf", "jAmAtf", "devf", "SvaSurf"};
  static constexpr std::string_view kinFem[] = {"mAtf", "duhitf", "yAtf", "nanAndf"};
  bool kin = false;
  if (linga == Linga::Pum) kin = std::find(std::begin(kinMasc), std::end(kinMasc), stem) != std::end(kinMasc);
  if (linga == Linga::Stri) kin = std::find(std::begin(kinFem), std::end(kinFem), stem) != std::end(kinFem);
  return kin ? "ar" : "Ar";
}

// j + n makes jY (rAjan: rAjYA).
std::string joinWeak(std::string base) {
  if (base.ends_with("jn")) base.replace(base.size() - 1, 1, "Y");
  return base;
}

// Chooses by the last letter first; vowel stems return from the switch, and consonant stems go on
// to tests of longer endings. Those tests run from the special to the general, and the first match
// returns, so their order is part of the result. nullopt means there is no paradigm for this
// ending and gender.
std::optional<Paradigm> paradigmOf(std::string_view stem, Linga linga) {
  if (stem.size() < 2) return std::nullopt;
  const std::string s(stem);
  const char last = s.back();
  auto minus = [&](std::size_t n) { return s.substr(0, s.size() - n); };
  Paradigm p;
  // The final vowel is cut because each ending in the tables brings its own: rAma leaves rAm, and
  // 0aH makes rAmaH.
  auto vowelStem = [&](const Table& t) {
    p.table = t;
    p.bases[0] = minus(1);
    return p;
  };
  switch (last) {
    case 'a':
      if (linga == Linga::Pum) return vowelStem(kAMasc);
      if (linga == Linga::Napumsaka) return vowelStem(kANeut);
      return std::nullopt;
    case 'A':
      if (linga == Linga::Stri) return vowelStem(kAFem);
      return std::nullopt;
    case 'i':
      return vowelStem(linga == Linga::Pum ? kIMasc : linga == Linga::Stri ? kIFem : kINeut);
    case 'u':
      return vowelStem(linga == Linga::Pum ? kUMasc : linga == Linga::Stri ? kUFem : kUNeut);
    case 'I':
      if (linga == Linga::Stri) return vowelStem(kLongIFem);
      return std::nullopt;
    case 'U':
      if (linga == Linga::Stri) return vowelStem(kLongUFem);
      return std::nullopt;
    case 'f': {
      if (linga == Linga::Napumsaka) return std::nullopt;
      std::string strong = kinStemOrAgent(s, linga);
      if (s == "svasf" || s == "naptf") strong = "Ar";
      p.table = linga == Linga::Pum ? kFMasc : kFFem;
      p.bases[0] = minus(1);
      // For kartf the bases are kart and kartAr, so 1O gives kartArO; pitf has pit and pitar and
      // gives pitarO.
      p.bases[1] = minus(1) + strong;
      return p;
    }
    default:
      break;
  }
  const bool neuter = linga == Linga::Napumsaka;
  p.table = neuter ? kConsNeut : kConsMasc;
  // Must come before the plain -at test, which these stems would pass too. The difference shows in
  // the nominative: Bagavat gives BagavAn with a long A, while gacCat below gives gacCan.
  // Feminines are let through to the t branch.
  if ((endsWith(s, "mat") || endsWith(s, "vat")) && linga != Linga::Stri) {
    std::string x = minus(2);
    p.bases = {x + "ant", x + "ad", x + "at", x + "at", neuter ? x + "at" : x + "An", neuter ? x + "at" : x + "an"};
    return p;
  }
  // jagat is kept out so that the t branch handles it as an ordinary t stem, with jagat, jagad and
  // the neuter plural jaganti.
  if (endsWith(s, "at") && s != "jagat" && linga != Linga::Stri) {
    std::string x = minus(2);
    p.bases = {x + "ant", x + "ad", x + "at", x + "at", neuter ? x + "at" : x + "an", neuter ? x + "at" : x + "an"};
    // The neuter duals take the strong base here, so gacCat gives gacCantI and not the gacCatI
    // that 2I in the table would make.
    if (neuter) p.overrides[1] = p.overrides[4] = p.overrides[22] = "0I";
    return p;
  }
  if (endsWith(s, "an") && linga != Linga::Stri) {
    std::string x = minus(2);
    // After a consonant, -man and -van keep their a in the weak forms (Atman: AtmanA).
    const bool keep = x.size() >= 2 && (x.back() == 'm' || x.back() == 'v') && !isVowel(x[x.size() - 2]);
    // Three outcomes: Atman has t before the m and keeps Atman; nAman has a vowel before the m and
    // shrinks to nAmn; rAjan ends in neither m nor v before -an and becomes rAjn, which joinWeak
    // turns into rAjY.
    std::string weak = keep ? x + "an" : joinWeak(x + "n");
    p.bases = {x + "An", x + "a", weak, x + "a", neuter ? x + "a" : x + "A", x + "an", x + "an"};
    // Only stems that lose their a have a choice of forms: base 6 holds the full -an, so nAman
    // gives nAmni, then nAmani, and the neuter duals nAmnI, then nAmanI. Atman has Atmani alone
    // from the table.
    if (!keep) {
      p.overrides[18] = "2i,6i";
      if (neuter) p.overrides[1] = p.overrides[4] = p.overrides[22] = "2I,6I";
    }
    if (neuter) {
      p.overrides[2] = p.overrides[5] = p.overrides[23] = "0i";
      // The vocative of a neuter lists the form with n first and the one like the nominative
      // second: nAman, nAma.
      p.overrides[21] = "5,4";
    }
    return p;
  }
  if (endsWith(s, "in") && linga != Linga::Stri) {
    std::string x = minus(2);
    p.bases = {x + "in", x + "i", x + "in", x + "i", neuter ? x + "i" : x + "I", x + "in", x + "In"};
    if (neuter) {
      p.overrides[2] = p.overrides[5] = p.overrides[23] = "6i";
      p.overrides[21] = "5,4";
    }
    return p;
  }
  if (endsWith(s, "as")) {
    std::string x = minus(2);
    // For manas the bases give manAMsi, manoByAm, manasA and manaH. Masculines and feminines
    // lengthen the nominative instead, so sumanas gives sumanAH but the vocative sumanaH.
    p.bases = {neuter ? x + "AMs" : x + "as", x + "o",  x + "as", x + "aH",
               neuter ? x + "aH" : x + "AH",  x + "aH", {},       x + "as"};
    // Both spellings of the locative plural are given, the visarga first: manaHsu, manassu. Base 7
    // exists for the second one.
    p.overrides[20] = "3su,7su";
    return p;
  }
  if (endsWith(s, "is") || endsWith(s, "us")) {
    std::string x = minus(2);
    const char v = s[s.size() - 2];
    const std::string sv(1, v), lv(1, v == 'i' ? 'I' : 'U');
    // The stem's s is already written z before vowels and r before bh: havis gives havizA,
    // havirByAm and the neuter plural havIMzi. In the locative plural applySatva then changes the
    // s of the ending too, which yields haviHzu and havizzu.
    p.bases = {neuter ? x + lv + "Mz" : x + sv + "z",
               x + sv + "r",
               x + sv + "z",
               x + sv + "H",
               x + sv + "H",
               x + sv + "H",
               {},
               x + sv + "z"};
    p.overrides[20] = "3su,7su";
    return p;
  }
  if (last == 'c' || last == 'j') {
    if (neuter) return std::nullopt;
    std::string x = minus(1);
    // vAc keeps its c before vowels, has g before bh, and k in the nominative, the vocative and
    // before su: vAcA, vAgByAm, vAk, and vAkzu once applySatva has run.
    p.bases = {s, x + "g", s, x + "k", x + "k", x + "k"};
    return p;
  }
  if (last == 't' || last == 'd') {
    std::string x = minus(1);
    // Neuters put an n before the final consonant in the strong base only, for the plural.
    // Elsewhere suhfd has d before vowels and bh and t at the word end and before su.
    p.bases = {neuter ? x + (last == 't' ? "nt" : "nd") : s, x + "d", s, x + "t", x + "t", x + "t"};
    return p;
  }
  return std::nullopt;
}

// s of the locative plural after i, u, f, e, E, o, O, k, r (also across visarga).
std::string applySatva(std::string form) {
  if (!form.ends_with("su")) return form;
  std::size_t at = form.size() - 2;
  // A form that is nothing but "su" has no letter before the s to look at, and the next line would
  // step below index 0.
  if (at == 0) return form;
  std::size_t before = at - 1;
  // A visarga is looked through to the letter before it: haviHsu is judged by its i and becomes
  // haviHzu, manaHsu by its a and stays.
  if (form[before] == 'H' && before > 0) --before;
  if (std::string_view("iIuUfFeEoOkrz").find(form[before]) != std::string_view::npos) form[at] = 'z';
  return form;
}

// Walks the comma-separated entries of one cell and keeps their order, dropping repeats. Each
// entry needs at least its digit, because front() is read without a test.
std::vector<std::string> cellForms(const Paradigm& p, std::size_t cell) {
  std::string_view rest = p.overrides[cell].empty() ? p.table[cell] : p.overrides[cell];
  std::vector<std::string> out;
  while (!rest.empty()) {
    std::size_t comma = rest.find(',');
    std::string_view one = rest.substr(0, comma);
    rest = comma == std::string_view::npos ? std::string_view{} : rest.substr(comma + 1);
    const std::size_t base = static_cast<std::size_t>(one.front() - '0');
    // An entry that names an unfilled base is left out, not written as a bare ending.
    if (base >= p.bases.size() || p.bases[base].empty()) continue;
    std::string form = applyNatva(applySatva(p.bases[base] + std::string(one.substr(1))));
    if (std::find(out.begin(), out.end(), form) == out.end()) out.push_back(std::move(form));
  }
  return out;
}

}  // namespace

// A value outside the three enumerators reads as "Pum".
std::string_view lingaName(Linga linga) {
  switch (linga) {
    case Linga::Pum:
      return "Pum";
    case Linga::Stri:
      return "Stri";
    case Linga::Napumsaka:
      return "Napumsaka";
  }
  return "Pum";
}

std::optional<Linga> lingaFromName(std::string_view name) {
  std::string lower;
  // tolower is defined only for values of unsigned char and EOF, so a byte above 0x7F must be cast
  // before the call.
  for (char c : name) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (lower == "pum") return Linga::Pum;
  if (lower == "stri") return Linga::Stri;
  if (lower == "napumsaka") return Linga::Napumsaka;
  return std::nullopt;
}

// The value is used as an index without a check, so it must lie in 0 to 7. The labels have to stay
// in the case order of the tables, because deriveSubantas numbers cells from the same value.
std::string_view vibhaktiLabel(Vibhakti v) {
  static constexpr std::string_view labels[] = {"nominative", "accusative", "instrumental", "dative",
                                                "ablative",   "genitive",   "locative",     "vocative"};
  return labels[static_cast<std::size_t>(v)];
}

std::string_view vacanaLabel(Vacana v) {
  static constexpr std::string_view labels[] = {"singular", "dual", "plural"};
  return labels[static_cast<std::size_t>(v)];
}

// One pass from left to right, with active telling whether an earlier f, F, r or z still reaches
// the current letter. In rAmena the r sets it, A, m and e leave it set, and the n before a becomes
// R: rAmeRa. In arcanA the c clears it and the n stays.
std::string applyNatva(std::string w) {
  bool active = false;
  for (std::size_t i = 0; i < w.size(); ++i) {
    const char c = w[i];
    if (c == 'f' || c == 'F' || c == 'r' || c == 'z') {
      active = true;
      continue;
    }
    if (c == 'n' && active) {
      const char next = i + 1 < w.size() ? w[i + 1] : '\0';
      // An n at the end of the word or before another consonant is left as it is. It then reaches
      // the test at the foot of the loop, which clears active because n is not among the letters
      // listed there.
      if (next != '\0' && (isVowel(next) || std::string_view("nmyv").find(next) != std::string_view::npos)) {
        w[i] = 'R';
        active = false;
        continue;
      }
    }
    // Vowels, gutturals, labials, y, v, h and the anusvara let the r act on; the rest stop it.
    if (!isVowel(c) && std::string_view("kKgGNpPbBmyvhM").find(c) == std::string_view::npos) active = false;
  }
  return w;
}

// An empty or overlong stem and one without a paradigm all give an empty list, with no error to
// tell them apart.
std::vector<std::string> deriveSubantas(const SubantaArgs& a) {
  if (a.pratipadika.empty() || a.pratipadika.size() > kMaxStemBytes) return {};
  auto p = paradigmOf(a.pratipadika, a.linga);
  if (!p) return {};
  // Three numbers to a case: the instrumental singular is 2 * 3 + 0 = 6, which for a masculine in
  // a is 0ena.
  return cellForms(*p, static_cast<std::size_t>(a.vibhakti) * 3 + static_cast<std::size_t>(a.vacana));
}

}  // namespace kirav::sanskrit
