// Syllables, the metre table and identification. The patterns are the classical gana
// definitions (Pingala's Chandahshastra, the Vrttaratnakara) as tabulated in the prosody
// appendix of Apte's Practical Sanskrit-English Dictionary (1890): ma GGG, ya LGG, ra GLG,
// sa LLG, ta GGL, ja LGL, bha GLL, na LLL, ga G, la L.

#include "kirav/sanskrit/chandas.hpp"

#include <algorithm>
#include <array>

namespace kirav::sanskrit {
namespace {

bool isVowel(char c) { return std::string_view("aAiIuUfFxXeEoO").find(c) != std::string_view::npos; }
bool isLongVowel(char c) { return std::string_view("AIUFXeEoO").find(c) != std::string_view::npos; }
bool isConsonant(char c) {
  return std::string_view("kKgGNcCjJYwWqQRtTdDnpPbBmyrlvSzshL").find(c) != std::string_view::npos;
}
// Anusvara, visarga, candrabindu, jihvamuliya, upadhmaniya: they close the syllable before them.
bool isCoda(char c) { return std::string_view("MH~ZV").find(c) != std::string_view::npos; }

constexpr std::array<Metre, 36> kMetres = {{
    {"anuzwuB", MetreKind::Anushtubh, "", ""},
    {"pramARikA", MetreKind::Sama, "LGLGLGLG", ""},                         // ja ra la ga
    {"vidyunmAlA", MetreKind::Sama, "GGGGGGGG", ""},                        // ma ma ga ga
    {"SuddhavirAj", MetreKind::Sama, "GGGLLGLGLG", ""},                     // ma sa ja ga
    {"indravajrA", MetreKind::Sama, "GGLGGLLGLGG", ""},                     // ta ta ja ga ga
    {"upendravajrA", MetreKind::Sama, "LGLGGLLGLGG", ""},                   // ja ta ja ga ga
    {"upajAti", MetreKind::Sama, "XGLGGLLGLGG", ""},                        // the two above, pada by pada
    {"dodhaka", MetreKind::Sama, "GLLGLLGLLGG", ""},                        // bha bha bha ga ga
    {"raToddhatA", MetreKind::Sama, "GLGLLLGLGLG", ""},                     // ra na ra la ga
    {"svAgatA", MetreKind::Sama, "GLGLLLGLLGG", ""},                        // ra na bha ga ga
    {"SAlinI", MetreKind::Sama, "GGGGGLGGLGG", ""},                         // ma ta ta ga ga
    {"vaMSasTa", MetreKind::Sama, "LGLGGLLGLGLG", ""},                      // ja ta ja ra
    {"indravaMSA", MetreKind::Sama, "GGLGGLLGLGLG", ""},                    // ta ta ja ra
    {"drutavilambita", MetreKind::Sama, "LLLGLLGLLGLG", ""},                // na bha bha ra
    {"BujaNgaprayAta", MetreKind::Sama, "LGGLGGLGGLGG", ""},                // ya ya ya ya
    {"towaka", MetreKind::Sama, "LLGLLGLLGLLG", ""},                        // sa sa sa sa
    {"sragviRI", MetreKind::Sama, "GLGGLGGLGGLG", ""},                      // ra ra ra ra
    {"pramitAkzarA", MetreKind::Sama, "LLGLGLLLGLLG", ""},                  // sa ja sa sa
    {"praharziRI", MetreKind::Sama, "GGGLLLLGLGLGG", ""},                   // ma na ja ra ga
    {"rucirA", MetreKind::Sama, "LGLGLLLLGLGLG", ""},                       // ja bha sa ja ga
    {"maYjuBAziRI", MetreKind::Sama, "LLGLGLLLGLGLG", ""},                  // sa ja sa ja ga
    {"vasantatilakA", MetreKind::Sama, "GGLGLLLGLLGLGG", ""},               // ta bha ja ja ga ga
    {"mAlinI", MetreKind::Sama, "LLLLLLGGGLGGLGG", ""},                     // na na ma ya ya
    {"paYcacAmara", MetreKind::Sama, "LGLGLGLGLGLGLGLG", ""},               // ja ra ja ra ja ga
    {"mandAkrAntA", MetreKind::Sama, "GGGGLLLLLGGLGGLGG", ""},              // ma bha na ta ta ga ga
    {"SiKariRI", MetreKind::Sama, "LGGGGGLLLLLGGLLLG", ""},                 // ya ma na sa bha la ga
    {"pfTvI", MetreKind::Sama, "LGLLLGLGLLLGLGGLG", ""},                    // ja sa ja sa ya la ga
    {"hariRI", MetreKind::Sama, "LLLLLGGGGGLGLLGLG", ""},                   // na sa ma ra sa la ga
    {"SArdUlavikrIqita", MetreKind::Sama, "GGGLLGLGLLLGGGLGGLG", ""},       // ma sa ja sa ta ta ga
    {"sragDarA", MetreKind::Sama, "GGGGLGGLLLLLLGGLGGLGG", ""},             // ma ra bha na ya ya ya
    {"puzpitAgrA", MetreKind::Ardhasama, "LLLLLLGLGLGG", "LLLLGLLGLGLGG"},  // na na ra ya | na ja ja ra ga
    {"aparavaktra", MetreKind::Ardhasama, "LLLLLLGLGLG", "LLLLGLLGLGLG"},   // na na ra la ga | na ja ja ra
    {"viyoginI", MetreKind::Ardhasama, "LLGLLGLGLG", "LLGGLLGLGLG"},        // sa sa ja ga | sa bha ra la ga
    {"AryA", MetreKind::Matra, "A", "B"},
    {"gIti", MetreKind::Matra, "A", "A"},
    {"upagIti", MetreKind::Matra, "B", "B"},
}};

std::size_t utf8Length(unsigned char c) { return c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4; }

// The verse's syllables as weights; the free last syllable of a pada is decided by the matcher.
std::vector<Weight> weightsOf(const Syllables& s) {
  std::vector<Weight> w;
  w.reserve(s.aksharas.size());
  for (const auto& a : s.aksharas) w.push_back(a.weight);
  return w;
}

bool marksFit(const std::vector<std::size_t>& marks, const std::vector<std::size_t>& boundaries) {
  for (std::size_t m : marks)
    if (!std::binary_search(boundaries.begin(), boundaries.end(), m)) return false;
  return true;
}

bool fits(char pattern, Weight w) { return pattern == 'X' || (pattern == 'G') == (w == Weight::Guru); }

// --- anustubh ---------------------------------------------------------------------------
// Syllables 2 and 3 are never both light; an even pada ends L G L x; an odd pada has at 5-7
// the pathya L G G or a vipula: L L L (na), G L L (bha), G G G (ma), G L G (ra).
bool anushtubhPadaOk(std::span<const Weight> p, bool odd) {
  auto L = [&](std::size_t i) { return p[i] == Weight::Laghu; };
  if (p.size() >= 3 && L(1) && L(2)) return false;
  if (p.size() < 7) return true;
  if (!odd) return L(4) && !L(5) && L(6);
  const bool g5 = !L(4), g6 = !L(5), g7 = !L(6);
  return (!g5 && g6 && g7) || (!g5 && !g6 && !g7) || (g5 && !g6 && !g7) || (g5 && g6 && g7) || (g5 && !g6 && g7);
}

struct Fit {
  MatchType type;
  std::vector<std::size_t> boundaries;  // pada ends, within the text
  std::size_t verses = 1;               // whole verses read (a prefix none)
};

std::vector<std::size_t> cycleBoundaries(std::span<const std::size_t> lengths, std::size_t n) {
  std::vector<std::size_t> b;
  for (std::size_t at = 0, i = 0; lengths[i % lengths.size()] > 0;) {
    at += lengths[i++ % lengths.size()];
    if (at > n) break;
    b.push_back(at);
  }
  return b;
}

std::optional<Fit> fitAnushtubh(const std::vector<Weight>& w, const Syllables& s) {
  const std::size_t n = w.size();
  const std::size_t lengths[] = {8};
  auto b = cycleBoundaries(lengths, n);
  if (!marksFit(s.marks, b)) return std::nullopt;
  std::size_t good = 0, padas = n / 8;
  for (std::size_t p = 0; p < padas; ++p) good += anushtubhPadaOk(std::span(w).subspan(p * 8, 8), p % 2 == 0);
  if (n % 32 == 0 && n > 0) {
    if (good == padas) return Fit{MatchType::Full, b, n / 32};
    if (good * 4 >= padas * 3) return Fit{MatchType::Partial, b, n / 32};
    return std::nullopt;
  }
  if (n < 32 && padas >= 1 && good == padas && anushtubhPadaOk(std::span(w).subspan(padas * 8), padas % 2 == 0))
    return Fit{MatchType::Prefix, b, 0};
  return std::nullopt;
}

std::optional<Fit> fitPatterns(const Metre& m, const std::vector<Weight>& w, const Syllables& s) {
  const std::string_view odd = m.odd, even = m.even.empty() ? m.odd : m.even;
  const std::size_t lengths[] = {odd.size(), even.size()};
  const std::size_t verse = 2 * (odd.size() + even.size()), n = w.size();
  if (n == 0 || (n > verse && n % verse != 0) || n < odd.size()) return std::nullopt;
  auto b = cycleBoundaries(lengths, n);
  if (!marksFit(s.marks, b)) return std::nullopt;
  std::size_t compared = 0, agree = 0, at = 0;
  for (std::size_t p = 0; at < n; ++p) {
    std::string_view pat = p % 2 == 0 ? odd : even;
    for (std::size_t j = 0; j < pat.size() && at < n; ++j, ++at) {
      if (j + 1 == pat.size() || pat[j] == 'X') continue;
      ++compared;
      agree += fits(pat[j], w[at]);
    }
  }
  if (n < verse) {
    if (agree == compared) return Fit{MatchType::Prefix, b, 0};
    return std::nullopt;
  }
  if (agree == compared) return Fit{MatchType::Full, b, n / verse};
  if (agree * 4 >= compared * 3) return Fit{MatchType::Partial, b, n / verse};
  return std::nullopt;
}

// --- matra metres --------------------------------------------------------------------------
// A half-verse of kind A (30 morae: seven ganas of four morae and a final syllable; the sixth
// gana ja or four lights) or B (27 morae: five ganas, a single light as the sixth, a seventh
// gana, a final syllable). No odd gana is ja. A half's final syllable counts two morae.
struct HalfParse {
  bool counts = false;      // the morae add up to the half's total
  bool ok = false;          // and every gana rule holds
  std::size_t padaEnd = 0;  // syllables of its first pada (three ganas)
};

int morae(Weight w) { return w == Weight::Guru ? 2 : 1; }

HalfParse parseHalf(std::span<const Weight> h, char kind) {
  HalfParse r;
  if (h.empty()) return r;
  int total = 2;
  for (std::size_t i = 0; i + 1 < h.size(); ++i) total += morae(h[i]);
  if (total != (kind == 'A' ? 30 : 27)) return r;
  r.counts = true;
  std::size_t at = 0;
  const std::size_t body = h.size() - 1;
  for (int g = 1; g <= 7; ++g) {
    const int need = (kind == 'B' && g == 6) ? 1 : 4;
    int sum = 0;
    std::string gana;
    while (at < body && sum < need) {
      sum += morae(h[at]);
      gana += h[at] == Weight::Guru ? 'G' : 'L';
      ++at;
    }
    if (sum != need) return r;
    if (g % 2 == 1 && gana == "LGL") return r;
    if (kind == 'A' && g == 6 && gana != "LGL" && gana != "LLLL") return r;
    if (g == 3) r.padaEnd = at;
  }
  r.ok = at == body;
  return r;
}

std::optional<Fit> fitMatra(const Metre& m, const std::vector<Weight>& w, const Syllables& s) {
  const char first = m.odd[0], second = m.even[0];
  const std::size_t n = w.size();
  const int firstTotal = first == 'A' ? 30 : 27;
  std::optional<Fit> best;
  // Only a division where the first half's morae add up is tried (the final syllable counts two).
  int before = 0;
  for (std::size_t k = 1; k < n && before + 2 <= firstTotal; before += morae(w[k - 1]), ++k) {
    if (before + 2 != firstTotal) continue;
    HalfParse a = parseHalf(std::span(w).first(k), first);
    if (!a.counts) continue;
    HalfParse b = parseHalf(std::span(w).subspan(k), second);
    if (!b.counts) continue;
    std::vector<std::size_t> bounds = {a.padaEnd, k, k + b.padaEnd, n};
    if (!a.ok || !b.ok) bounds = {k, n};
    if (!marksFit(s.marks, bounds)) continue;
    Fit f{a.ok && b.ok ? MatchType::Full : MatchType::Partial, bounds};
    if (!best || f.type < best->type) best = f;
    if (best->type == MatchType::Full) break;
  }
  if (best) return best;
  // A first half alone is a prefix.
  HalfParse a = parseHalf(w, first);
  if (a.ok) {
    std::vector<std::size_t> bounds = {a.padaEnd, n};
    if (marksFit(s.marks, bounds)) return Fit{MatchType::Prefix, bounds, 0};
  }
  return std::nullopt;
}

std::optional<Fit> fitMetre(const Metre& m, const std::vector<Weight>& w, const Syllables& s) {
  switch (m.kind) {
    case MetreKind::Anushtubh:
      return fitAnushtubh(w, s);
    case MetreKind::Sama:
    case MetreKind::Ardhasama:
      return fitPatterns(m, w, s);
    case MetreKind::Matra:
      return fitMatra(m, w, s);
  }
  return std::nullopt;
}

struct Found {
  MetreMatch match;
  std::vector<std::size_t> boundaries;
  std::size_t verses;
};

std::vector<Found> find(const Syllables& s) {
  std::vector<Found> out;
  if (s.aksharas.empty()) return out;
  auto w = weightsOf(s);
  for (const Metre& m : kMetres)
    if (auto f = fitMetre(m, w, s))
      out.push_back({{std::string(m.name), f->type}, std::move(f->boundaries), f->verses});
  // Within a kind, the reading as fewer verses of a longer metre comes first (sixteen LG pairs
  // are one pancacamara pada, not two of pramanika).
  std::stable_sort(out.begin(), out.end(), [](const Found& a, const Found& b) {
    if (a.match.matchType != b.match.matchType) return a.match.matchType < b.match.matchType;
    return a.verses < b.verses;
  });
  return out;
}

}  // namespace

Syllables syllabify(std::string_view text) {
  Syllables out;
  std::string onset;        // consonants waiting for their vowel
  std::size_t carried = 0;  // how many of them end the word before
  bool pendingMark = false;
  for (std::size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c >= 0x80) {
      std::size_t len = utf8Length(c);
      std::string_view ch = text.substr(i, len);
      if (ch == "\u0964" || ch == "\u0965") {
        pendingMark = true;
        carried = onset.size();
      }
      i += len;
      continue;
    }
    const char ch = static_cast<char>(c);
    ++i;
    if (ch == '|' || ch == '\n') pendingMark = true;
    if (ch == '|' || ch == '\n' || ch == ' ' || ch == '\t') {
      carried = onset.size();
      continue;
    }
    if (isConsonant(ch)) {
      onset += ch;
      continue;
    }
    if (isVowel(ch)) {
      if (pendingMark && !out.aksharas.empty() && (out.marks.empty() || out.marks.back() != out.aksharas.size()))
        out.marks.push_back(out.aksharas.size());
      pendingMark = false;
      // Two or more consonants after the previous vowel make its syllable heavy.
      if (!out.aksharas.empty() && onset.size() >= 2) out.aksharas.back().weight = Weight::Guru;
      Akshara a{onset + ch, isLongVowel(ch) ? Weight::Guru : Weight::Laghu, carried};
      onset.clear();
      carried = 0;
      out.aksharas.push_back(std::move(a));
      continue;
    }
    if (isCoda(ch) && onset.empty() && !out.aksharas.empty()) {
      out.aksharas.back().text += ch;
      if (ch != '~') out.aksharas.back().weight = Weight::Guru;
    }
  }
  if (!onset.empty() && !out.aksharas.empty()) {
    if (onset.size() >= 2) out.aksharas.back().weight = Weight::Guru;
    out.aksharas.back().text += onset;
  }
  // A syllable whose closing consonant sits before the next word counts that consonant with the
  // next onset above; marks at the very end say nothing.
  return out;
}

std::span<const Metre> metreTable() { return kMetres; }

std::string_view matchTypeName(MatchType type) {
  switch (type) {
    case MatchType::Full:
      return "full";
    case MatchType::Partial:
      return "partial";
    case MatchType::Prefix:
      return "prefix";
  }
  return "full";
}

std::vector<MetreMatch> findMeters(std::string_view slp1) {
  std::vector<MetreMatch> out;
  for (auto& f : find(syllabify(slp1))) out.push_back(std::move(f.match));
  return out;
}

Classified classify(std::string_view slp1) {
  Syllables s = syllabify(slp1);
  Classified out;
  std::vector<std::size_t> bounds;
  auto found = find(s);
  if (!found.empty()) {
    out.metre = found.front().match;
    bounds = found.front().boundaries;
  } else {
    bounds = s.marks;
  }
  if (bounds.empty() || bounds.back() != s.aksharas.size()) bounds.push_back(s.aksharas.size());
  // A pada keeps its word's final consonants.
  for (std::size_t b : bounds) {
    if (b == 0 || b >= s.aksharas.size()) continue;
    Akshara& next = s.aksharas[b];
    if (next.carried == 0) continue;
    s.aksharas[b - 1].text += next.text.substr(0, next.carried);
    next.text.erase(0, next.carried);
    next.carried = 0;
  }
  std::size_t at = 0;
  for (std::size_t b : bounds) {
    if (b <= at) continue;
    out.aksharas.emplace_back(s.aksharas.begin() + static_cast<std::ptrdiff_t>(at),
                              s.aksharas.begin() + static_cast<std::ptrdiff_t>(b));
    at = b;
  }
  return out;
}

}  // namespace kirav::sanskrit
