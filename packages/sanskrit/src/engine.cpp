#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <unordered_map>
#include <vector>

#include "kirav/sanskrit/transliterate.hpp"
#include "scheme-data.hpp"
#include "utf8.hpp"

namespace kirav::sanskrit {

using detail::Category;
using detail::Use;

namespace {

// What a read token does to the consonant before it.
enum class Kind : std::uint8_t { Consonant, Vowel, Mark, Virama, Skip, Other };

struct Token {
  Kind kind;
  std::uint16_t unit;
};

// One spelling a scheme reads: its text and the units it stands for (several for a shortcut).
struct Spelling {
  std::string text;
  std::vector<Token> tokens;
  int rank;  // lower wins when two entries spell alike
};

constexpr char32_t kFlatLimit = 0x3000;  // code points below this find their spellings by index

}  // namespace

struct Engine::Tables {
  struct Map {
    std::string name;
    bool roman = false;
    std::vector<std::optional<std::string>> out;   // by unit: the primary spelling
    std::vector<std::optional<std::string>> mark;  // by vowel unit: the sign
    std::vector<Spelling> spellings;               // grouped by first code point, longest first
    std::vector<std::uint32_t> flat;               // code point -> 1 + first spelling, 0 none
    std::vector<std::uint16_t> flatCount;
    std::unordered_map<char32_t, std::pair<std::uint32_t, std::uint16_t>> wide;
  };
  std::vector<Map> maps;  // sorted by name
  std::map<std::pair<Category, std::string>, std::uint16_t> units;
  std::uint16_t vowelA = 0, virama = 0;
  std::size_t iso = 0;  // the map that spells the letters a target lacks
  std::array<int, kSchemeCount> byScheme{};
  // Detection: for each 128-code-point block of the Brahmic scripts, the engine scheme whose
  // letters live there (the first in declaration order).
  std::unordered_map<char32_t, Scheme> blockScheme;

  const Map* find(std::string_view name) const {
    auto it =
        std::lower_bound(maps.begin(), maps.end(), name, [](const Map& m, std::string_view n) { return m.name < n; });
    return it != maps.end() && it->name == name ? &*it : nullptr;
  }
  std::uint16_t unit(Category c, const std::string& devanagari) {
    auto [it, added] = units.try_emplace({c, devanagari}, static_cast<std::uint16_t>(units.size()));
    return it->second;
  }
};

namespace {

using Map = Engine::Tables::Map;

// The spellings at `at` that start with code point `cp`, longest first.
std::pair<const Spelling*, const Spelling*> candidates(const Map& m, char32_t cp) {
  std::uint32_t first = 0, count = 0;
  if (cp < kFlatLimit) {
    first = m.flat[cp];
    count = m.flatCount[cp];
  } else if (auto it = m.wide.find(cp); it != m.wide.end()) {
    first = it->second.first + 1;
    count = it->second.second;
  }
  if (first == 0) return {nullptr, nullptr};
  const Spelling* begin = m.spellings.data() + (first - 1);
  return {begin, begin + count};
}

class Writer {
 public:
  Writer(const Map& from, const Map& to, const Map& fallback, std::string& out, std::uint16_t vowelA,
         std::uint16_t virama)
      : from_(from), to_(to), fallback_(fallback), out_(out), vowelA_(vowelA), virama_(virama) {}

  void token(Token t, std::string_view source) {
    switch (t.kind) {
      case Kind::Consonant:
        settle();
        write(t.unit, source);
        pending_ = true;
        return;
      case Kind::Mark:
        writeSign(t.unit, source);
        pending_ = false;
        return;
      case Kind::Virama:
        pending_ = false;
        write(t.unit, source);
        return;
      case Kind::Vowel:
        if (pending_ && from_.roman) {
          pending_ = false;
          if (t.unit == vowelA_) {
            if (to_.roman) write(t.unit, source);
          } else {
            writeSign(t.unit, source);
          }
          return;
        }
        settle();
        write(t.unit, source);
        return;
      case Kind::Skip:
        settle();
        return;
      case Kind::Other:
        settle();
        write(t.unit, source);
        return;
    }
  }

  void raw(std::string_view source) {
    settle();
    out_ += source;
  }

  // The consonant before a token that is no sign: dead in a romanisation, with its inherent a
  // in a Brahmic script.
  void settle() {
    if (!pending_) return;
    pending_ = false;
    if (from_.roman) {
      if (!to_.roman || to_.out[virama_]) write(virama_, {});
    } else if (to_.roman) {
      write(vowelA_, {});
    }
  }

 private:
  void write(std::uint16_t unit, std::string_view source) {
    if (const auto& s = to_.out[unit]) {
      out_ += *s;
    } else if (const auto& f = fallback_.out[unit]; f && !from_.roman) {
      out_ += *f;  // a letter the target lacks is spelt in ISO 15919, never left in the source script
    } else {
      out_ += source;
    }
  }
  void writeSign(std::uint16_t vowel, std::string_view source) {
    if (to_.roman) {
      write(vowel, source);
    } else if (const auto& s = to_.mark[vowel]) {
      out_ += *s;
    } else if (vowel == vowelA_) {
    } else if (const auto& f = fallback_.out[vowel]; f && !from_.roman) {
      out_ += *f;
    } else {
      out_ += source;
    }
  }

  const Map& from_;
  const Map& to_;
  const Map& fallback_;
  std::string& out_;
  std::uint16_t vowelA_, virama_;
  bool pending_ = false;
};

std::string convert(const Engine::Tables& t, std::string_view text, const Map& from, const Map& to) {
  if (text.size() > kMaxTextBytes) throw TextTooLong();
  std::string out;
  out.reserve(text.size() + text.size() / 2);
  Writer w(from, to, t.maps[t.iso], out, t.vowelA, t.virama);
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t len = 0;
    char32_t cp = detail::decodeUtf8(text, at, len);
    auto [begin, end] = candidates(from, cp);
    const Spelling* hit = nullptr;
    for (const Spelling* s = begin; s != end; ++s) {
      if (s->text.size() <= text.size() - at && std::memcmp(s->text.data(), text.data() + at, s->text.size()) == 0) {
        hit = s;
        break;
      }
    }
    if (!hit) {
      if (cp == detail::kReplacement && len == 1 && static_cast<unsigned char>(text[at]) >= 0x80)
        w.raw("\xEF\xBF\xBD");
      else
        w.raw(text.substr(at, len));
      at += len;
      continue;
    }
    std::string_view source = text.substr(at, hit->text.size());
    for (Token tok : hit->tokens) w.token(tok, source);
    at += hit->text.size();
  }
  w.settle();
  return out;
}

bool hasDevanagariLetter(std::string_view s) {
  for (std::size_t at = 0; at < s.size();) {
    std::size_t len = 0;
    char32_t cp = detail::decodeUtf8(s, at, len);
    if (cp >= 0x900 && cp <= 0x97F && !(cp >= 0x964 && cp <= 0x970)) return true;
    at += len;
  }
  return false;
}

// Units outside classical Sanskrit: the short e and o, the candra vowels, the nukta consonants
// and ळ; ब, which Bengali and its kin spell as व, the more frequent in Sanskrit; and the
// retroflex stops, rarer than the dentals that scripts without them spell alike. Where a
// script spells one alike with another unit (Bhaiksuki has one e), the other is read.
bool isSecondary(std::string_view devanagari) {
  static constexpr std::string_view kSecondary[] = {"\u090E", "\u0946", "\u0912", "\u094A", "\u090D", "\u0945",
                                                    "\u0911", "\u0949", "\u0933", "\u0931", "\u0934", "\u0929",
                                                    "\u092C", "\u091F", "\u0920", "\u0921", "\u0922", "\u0923"};
  for (std::string_view s : kSecondary)
    if (devanagari == s) return true;
  for (std::size_t at = 0; at < devanagari.size();) {
    std::size_t len = 0;
    char32_t cp = detail::decodeUtf8(devanagari, at, len);
    if (cp == 0x093C || (cp >= 0x0958 && cp <= 0x095F) || (cp >= 0x0979 && cp <= 0x097F)) return true;
    at += len;
  }
  return false;
}

int rankOf(Category c, Use u, std::string_view devanagari) {
  return (u == Use::Primary ? 0 : 100) + (isSecondary(devanagari) ? 20 : 0) + static_cast<int>(c);
}

Kind kindOf(Category c, bool roman) {
  switch (c) {
    case Category::Vowel:
      return Kind::Vowel;
    case Category::Mark:
      return roman ? Kind::Vowel : Kind::Mark;
    case Category::Consonant:
      return Kind::Consonant;
    case Category::Virama:
      return Kind::Virama;
    case Category::Skip:
      return Kind::Skip;
    default:
      return Kind::Other;
  }
}

// Groups a map's spellings by first code point, longest first, and indexes the groups.
void index(Map& m, std::map<std::string, Spelling>& byText) {
  std::vector<std::pair<char32_t, Spelling>> all;
  for (auto& [text, s] : byText) {
    std::size_t len = 0;
    char32_t cp = detail::decodeUtf8(text, 0, len);
    all.emplace_back(cp, std::move(s));
  }
  std::stable_sort(all.begin(), all.end(), [](const auto& a, const auto& b) {
    if (a.first != b.first) return a.first < b.first;
    return a.second.text.size() > b.second.text.size();
  });
  m.flat.assign(kFlatLimit, 0);
  m.flatCount.assign(kFlatLimit, 0);
  for (std::size_t i = 0; i < all.size(); ++i) {
    char32_t cp = all[i].first;
    if (cp < kFlatLimit) {
      if (m.flat[cp] == 0) m.flat[cp] = static_cast<std::uint32_t>(i + 1);
      ++m.flatCount[cp];
    } else {
      auto [it, added] = m.wide.try_emplace(cp, static_cast<std::uint32_t>(i), 0);
      ++it->second.second;
    }
    m.spellings.push_back(std::move(all[i].second));
  }
}

}  // namespace

Engine::Engine(std::unique_ptr<Tables> tables) : tables_(std::move(tables)) {}
Engine::~Engine() = default;

std::shared_ptr<const Engine> buildEngine() {
  auto t = std::make_unique<Engine::Tables>();
  std::map<std::string, std::string> vowelOfMark;
  for (std::size_t i = 0; i < detail::kVowelMarkCount; ++i)
    vowelOfMark[detail::kVowelMarks[i].mark] = detail::kVowelMarks[i].vowel;
  t->vowelA = t->unit(Category::Vowel, "\u0905");
  t->virama = t->unit(Category::Virama, "\u094D");

  // Units first, so that every map's tables have the same width.
  auto unitOf = [&](const detail::Entry& e) -> std::optional<std::uint16_t> {
    switch (e.category) {
      case Category::Shortcut:
        return std::nullopt;
      case Category::Mark: {
        auto it = vowelOfMark.find(e.devanagari);
        if (it == vowelOfMark.end()) return std::nullopt;
        return t->unit(Category::Vowel, it->second);
      }
      default:
        return t->unit(e.category, e.devanagari);
    }
  };
  for (std::size_t s = 0; s < detail::kSchemeSourceCount; ++s)
    for (std::size_t i = 0; i < detail::kSchemeSources[s].count; ++i) unitOf(detail::kSchemeSources[s].entries[i]);
  const std::size_t width = t->units.size();

  for (std::size_t s = 0; s < detail::kSchemeSourceCount; ++s) {
    const detail::SchemeSource& src = detail::kSchemeSources[s];
    Map m;
    m.name = src.name;
    m.roman = src.roman;
    m.out.assign(width, std::nullopt);
    m.mark.assign(width, std::nullopt);
    std::map<std::string, Spelling> byText;
    std::vector<const detail::Entry*> shortcuts;
    // Ranjana is written in Devanagari code points with a font of its own.
    bool devanagariCoded = false;
    for (std::size_t i = 0; i < src.count; ++i)
      if (src.entries[i].category == Category::Consonant && std::string_view(src.entries[i].devanagari) == "\u0915")
        devanagariCoded = std::string_view(src.entries[i].text) == "\u0915";
    for (std::size_t i = 0; i < src.count; ++i) {
      const detail::Entry& e = src.entries[i];
      if (e.category == Category::Shortcut) {
        shortcuts.push_back(&e);
        continue;
      }
      auto unit = unitOf(e);
      if (!unit)
        throw EngineUnavailable(std::string("The scheme map ") + src.name + " has a vowel sign without a vowel.");
      std::string text = e.text;
      // Some maps borrow a Devanagari sign they have no letter for (avagraha in Gurmukhi): such
      // an entry is read but never written, so no Devanagari is left in another script.
      bool borrowed = !devanagariCoded && hasDevanagariLetter(text);
      if (e.use != Use::Alternate && !borrowed) {
        auto& slot = (e.category == Category::Mark && !src.roman) ? m.mark[*unit] : m.out[*unit];
        // A written-only approximation never replaces a letter of the scheme's own.
        // An empty letter would drop it from the text: such a letter counts as missing.
        bool letter =
            e.category == Category::Vowel || e.category == Category::Mark || e.category == Category::Consonant;
        if (!(letter && text.empty()) && (!slot || (e.use == Use::Primary && slot->empty()))) slot = text;
        if (e.category == Category::Mark && src.roman && !m.mark[*unit]) m.mark[*unit] = text;
      }
      if (e.use == Use::Approximate || text.empty()) continue;
      Spelling sp{text, {Token{kindOf(e.category, src.roman), *unit}}, rankOf(e.category, e.use, e.devanagari)};
      auto [it, added] = byText.try_emplace(text, sp);
      if (!added && sp.rank < it->second.rank) it->second = sp;
    }
    // A Brahmic vowel sign's own spelling for the vowels the map gives no sign (a romanisation's
    // "sign" is the vowel itself).
    if (src.roman)
      for (std::size_t u = 0; u < width; ++u)
        if (!m.mark[u]) m.mark[u] = m.out[u];
    t->maps.push_back(std::move(m));
    Map& built = t->maps.back();
    if (!shortcuts.empty()) {
      // The short spelling reads as the long one does, by the map's own longest match.
      Map probe = built;
      std::map<std::string, Spelling> copy = byText;
      index(probe, copy);
      for (const detail::Entry* e : shortcuts) {
        std::string_view longText = e->devanagari;
        std::vector<Token> tokens;
        std::size_t at = 0;
        bool whole = true;
        while (at < longText.size() && whole) {
          std::size_t len = 0;
          char32_t cp = detail::decodeUtf8(longText, at, len);
          auto [b, en] = candidates(probe, cp);
          const Spelling* hit = nullptr;
          for (const Spelling* sp = b; sp != en; ++sp)
            if (longText.substr(at).starts_with(sp->text)) {
              hit = sp;
              break;
            }
          if (!hit)
            whole = false;
          else {
            tokens.insert(tokens.end(), hit->tokens.begin(), hit->tokens.end());
            at += hit->text.size();
          }
        }
        if (whole && !tokens.empty() && *e->text) byText.try_emplace(e->text, Spelling{e->text, tokens, 50});
      }
    }
    index(built, byText);
  }
  std::sort(t->maps.begin(), t->maps.end(), [](const Map& a, const Map& b) { return a.name < b.name; });
  for (Scheme s : allSchemes()) {
    const Map* m = t->find(schemeMap(s));
    if (!m) throw EngineUnavailable("The scheme map " + std::string(schemeMap(s)) + " is missing.");
    t->byScheme[static_cast<std::size_t>(s)] = static_cast<int>(m - t->maps.data());
  }
  t->iso = static_cast<std::size_t>(t->byScheme[static_cast<std::size_t>(Scheme::Iso15919)]);
  // Each Brahmic scheme claims the blocks of its consonants, in declaration order.
  // Bengali before Assamese, which shares its block.
  std::vector<Scheme> claimOrder(allSchemes().begin(), allSchemes().end());
  std::stable_partition(claimOrder.begin(), claimOrder.end(), [](Scheme s) { return s == Scheme::Bengali; });
  for (Scheme s : claimOrder) {
    if (isRoman(s)) continue;
    const Map& m = t->maps[t->byScheme[static_cast<std::size_t>(s)]];
    for (const auto& [key, unit] : t->units) {
      if (key.first != Category::Consonant || !m.out[unit] || m.out[unit]->empty()) continue;
      std::size_t len = 0;
      char32_t cp = detail::decodeUtf8(*m.out[unit], 0, len);
      if (cp >= 0x900) t->blockScheme.try_emplace(cp >> 7, s);
    }
  }
  return std::make_shared<const Engine>(std::move(t));
}

std::optional<std::string> Engine::transliterate(std::string_view text, std::string_view fromMap,
                                                 std::string_view toMap) const {
  const Tables::Map* from = tables_->find(fromMap);
  const Tables::Map* to = tables_->find(toMap);
  if (!from || !to) return std::nullopt;
  return convert(*tables_, text, *from, *to);
}

std::string Engine::transliterate(std::string_view text, Scheme from, Scheme to) const {
  return convert(*tables_, text, tables_->maps[tables_->byScheme[static_cast<std::size_t>(from)]],
                 tables_->maps[tables_->byScheme[static_cast<std::size_t>(to)]]);
}

bool Engine::hasMap(std::string_view map) const { return tables_->find(map) != nullptr; }

std::vector<std::string_view> Engine::maps() const {
  std::vector<std::string_view> names;
  for (const auto& m : tables_->maps) names.push_back(m.name);
  return names;
}

namespace {

bool isAsciiLetter(char32_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

}  // namespace

std::optional<Scheme> Engine::detect(std::string_view text) const {
  if (text.size() > kMaxTextBytes) text = text.substr(0, kMaxTextBytes);
  // Brahmic letters by block; Latin letters and the spellings that tell the romanisations apart.
  std::array<std::pair<char32_t, std::size_t>, 8> blocks{};
  std::size_t blockKinds = 0, latin = 0, iast = 0, iso = 0;
  std::size_t slp1 = 0, itrans = 0, aspirates = 0, hk = 0, slp1Weak = 0;
  char32_t prev = 0;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t len = 0;
    char32_t c = detail::decodeUtf8(text, at, len);
    at += len;
    if (c >= 0x900 && c < 0x1E00) {
      auto it = tables_->blockScheme.find(c >> 7);
      if (it != tables_->blockScheme.end() || (c >= 0x1000 && c < 0x1100)) {
        char32_t block = c >> 7;
        std::size_t k = 0;
        while (k < blockKinds && blocks[k].first != block) ++k;
        if (k == blockKinds && blockKinds < blocks.size()) blocks[blockKinds++] = {block, 0};
        if (k < blockKinds) ++blocks[k].second;
      }
    } else if (c >= 0x11000 && c < 0x11D00) {
      auto it = tables_->blockScheme.find(c >> 7);
      if (it != tables_->blockScheme.end()) {
        char32_t block = c >> 7;
        std::size_t k = 0;
        while (k < blockKinds && blocks[k].first != block) ++k;
        if (k == blockKinds && blockKinds < blocks.size()) blocks[blockKinds++] = {block, 0};
        if (k < blockKinds) ++blocks[k].second;
      }
    } else if (isAsciiLetter(c)) {
      ++latin;
      if (prev == 'R' && (c == 'a' || c == 'A' || c == 'i' || c == 'I' || c == 'u' || c == 'U' || c == 'e' || c == 'o'))
        ++slp1;  // ण before a vowel; the Harvard-Kyoto R is a vowel itself
      if (prev == 'R' && c != 'R' &&
          !(c == 'a' || c == 'A' || c == 'i' || c == 'I' || c == 'u' || c == 'U' || c == 'e' || c == 'o' || c == 'E' ||
            c == 'O'))
        ++hk;
      switch (c) {
        case 'f':
        case 'F':
        case 'x':
        case 'X':
        case 'E':
        case 'O':
        case 'K':
        case 'C':
        case 'W':
        case 'Q':
        case 'P':
        case 'B':
        case 'Y':
        case 'w':
        case 'q':
          slp1 += 2;  // letters only SLP1 uses
          break;
        case 'c':
        case 'j':
          if (prev == 'z' || prev == 'J') ++hk;  // श्च, ञ्ज: Harvard-Kyoto zc, Jj; SLP1 Sc, Yj
          break;
        case 'h':
          if (prev == 'k' || prev == 'g' || prev == 'c' || prev == 'j' || prev == 't' || prev == 'd' || prev == 'p' ||
              prev == 'b' || prev == 'T' || prev == 'D')
            ++aspirates;
          if (prev == 's' || prev == 'S') ++itrans;
          break;
        case 'z':
          if (prev == 'k') ++slp1;  // क्ष: SLP1 kz, Harvard-Kyoto kS
          break;
        case 'S':
          if (prev == 'k') ++hk;
          break;
        case 'k':
        case 'g':
          if (prev == 'N') ++slp1;  // ङ before its velar: SLP1 N, Harvard-Kyoto G
          if (prev == 'G') ++hk;
          break;
        case 'T':
        case 'D':
          // Dental aspirates are common, retroflex stops rare: T and D before a vowel lean to SLP1.
          slp1Weak += 1;
          break;
        case 'a':
          if (prev == 'a') ++itrans;
          break;
        case 'i':
          if (prev == 'i' || prev == 'e') ++itrans;
          break;
        case 'u':
          if (prev == 'u' || prev == 'o') ++itrans;
          break;
        case 'n':
        case 'N':
          if (prev == '~' || prev == '.') ++itrans;
          break;
        default:
          break;
      }
    } else if (c == 0x101 || c == 0x12B || c == 0x16B || c == 0x1E5B || c == 0x1E5D || c == 0x1E37 || c == 0x1E39 ||
               c == 0x1E43 || c == 0x1E25 || c == 0x1E45 || c == 0xF1 || c == 0x1E6D || c == 0x1E0D || c == 0x1E47 ||
               c == 0x15B || c == 0x1E63 || c == 0x100 || c == 0x12A || c == 0x16A || c == 0x15A || c == 0x1E62 ||
               c == 0x1E41) {
      ++latin;
      ++iast;
    } else if (c == 0x113 || c == 0x14D || c == 0x325 || c == 0x1E41 || c == 0x1E3B) {
      ++latin;
      ++iso;
    } else if (c == '^') {
      ++itrans;
    } else if (c == '|') {
      ++hk;  // the danda of Harvard-Kyoto; SLP1 writes "." and ".."
    } else if (c == '.' && prev == '.') {
      ++slp1Weak;
    }
    prev = c;
  }
  std::size_t brahmic = 0, best = 0;
  for (std::size_t k = 0; k < blockKinds; ++k) {
    brahmic += blocks[k].second;
    if (blocks[k].second > blocks[best].second) best = k;
  }
  if (brahmic > 0 && brahmic >= latin) {
    auto it = tables_->blockScheme.find(blocks[best].first);
    if (it == tables_->blockScheme.end()) return std::nullopt;
    return it->second;
  }
  if (latin == 0) return std::nullopt;
  if (iso > 0) return Scheme::Iso15919;
  if (iast > 0) return Scheme::Iast;
  if (itrans > 0 && itrans >= slp1) return Scheme::Itrans;
  if (aspirates == 0 && hk == 0 && slp1Weak > 0) slp1 += slp1Weak;
  if (slp1 > 0 && slp1 > hk + aspirates / 2) return Scheme::Slp1;
  return Scheme::HarvardKyoto;
}

EngineLoader::EngineLoader(Build build) : build_(std::move(build)) {}

std::shared_ptr<const Engine> EngineLoader::load() {
  std::lock_guard lock(mutex_);
  if (!engine_) {
    auto engine = build_();  // a throw leaves nothing behind: the next call builds again
    if (!engine) throw EngineUnavailable("The Sanskrit engine could not be set up. Try again.");
    engine_ = std::move(engine);
  }
  return engine_;
}

bool EngineLoader::loaded() const {
  std::lock_guard lock(mutex_);
  return engine_ != nullptr;
}

std::shared_ptr<const Engine> loadEngine() {
  static EngineLoader loader;
  return loader.load();
}

}  // namespace kirav::sanskrit
