/*
 * Tidies research readings, translations and verse text for display, and builds the citations,
 * anchors and language labels that go with them. The cleaners decode UTF-8 to code points, pass
 * the text through small rewriting steps whose order matters, then encode and trim the result.
 * Evidence keys in brackets are recognised by a strict pattern, so ordinary bracketed remarks
 * stay. VerseAnchors is the one part with state: it remembers the anchor given to each evidence id
 * and keeps anchors distinct.
 */
#include "kirav/reports/research-text.hpp"

#include <array>

#include "kirav/runtime/bytes.hpp"
#include "kirav/runtime/js-string.hpp"

namespace kirav::reports {
namespace {

using Text = std::u32string;

// One element per code point, so the steps below can index and compare whole characters;
// readCodePoint moves the index forward.
Text decode(std::string_view text) {
  Text out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) out.push_back(runtime::readCodePoint(text, i));
  return out;
}
std::string encode(const Text& text) {
  std::string out;
  out.reserve(text.size());
  for (char32_t c : text) runtime::appendUtf8(out, c);
  return out;
}

bool isBlankOrTab(char32_t c) { return c == U' ' || c == U'\t'; }
bool isAsciiLetter(char32_t c) { return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z'); }
bool isAsciiDigit(char32_t c) { return c >= U'0' && c <= U'9'; }
bool isWordChar(char32_t c) { return isAsciiLetter(c) || isAsciiDigit(c) || c == U'_'; }
char32_t lower(char32_t c) { return c >= U'A' && c <= U'Z' ? c + 32 : c; }
bool isSentencePunctuation(char32_t c) {
  return c == U',' || c == U'.' || c == U';' || c == U':' || c == U'!' || c == U'?';
}

// Matches `word` at `pos` ignoring ASCII case, moving `pos` past it.
bool takeWord(const Text& t, std::size_t& pos, std::u32string_view word) {
  // Needs pos to be no greater than the text size, otherwise the unsigned subtraction wraps
  // around.
  if (t.size() - pos < word.size()) return false;
  // Only the text is lowered, so the word passed in must already be lower case. On a mismatch pos
  // is left where it was.
  for (std::size_t i = 0; i < word.size(); ++i)
    if (lower(t[pos + i]) != word[i]) return false;
  pos += word.size();
  return true;
}

constexpr std::array<std::u32string_view, 9> kGrahas = {U"sun",   U"moon",   U"mars", U"mercury", U"jupiter",
                                                        U"venus", U"saturn", U"rahu", U"ketu"};
constexpr std::array<std::u32string_view, 3> kFacets = {U"house", U"sign", U"conjunction"};

bool takeOneOf(const Text& t, std::size_t& pos, const auto& words) {
  for (std::u32string_view w : words) {
    std::size_t p = pos;
    // "Mars" is not a prefix of another graha, so the first hit is the only one.
    if (takeWord(t, p, w)) {
      pos = p;
      return true;
    }
  }
  return false;
}

// One evidence key exactly covering t[begin, end).
bool isEvidenceKey(const Text& t, std::size_t begin, std::size_t end) {
  // Works on a copy of just this item, so no match can run past its end into the next key.
  const Text item = t.substr(begin, end - begin);
  std::size_t p = 0;
  // The pattern is a graha, optionally "+" and a second one, then ":", a facet, ":" and a path
  // starting with "/". "Sun+Moon:house:/a/1" matches, while "sun:house" fails for lack of the
  // second colon.
  if (!takeOneOf(item, p, kGrahas)) return false;
  if (p < item.size() && item[p] == U'+') {
    ++p;
    if (!takeOneOf(item, p, kGrahas)) return false;
  }
  if (p >= item.size() || item[p++] != U':') return false;
  if (!takeOneOf(item, p, kFacets)) return false;
  if (p >= item.size() || item[p++] != U':') return false;
  if (p >= item.size() || item[p++] != U'/') return false;
  for (; p < item.size(); ++p)
    if (!isAsciiLetter(item[p]) && !isAsciiDigit(item[p]) && item[p] != U'/' && item[p] != U'-') return false;
  return true;
}

// The bracket group's content t[begin, end) is a comma list of evidence keys, each with any
// white space around it.
bool isEvidenceKeyList(const Text& t, std::size_t begin, std::size_t end) {
  std::size_t start = begin;
  while (true) {
    std::size_t comma = start;
    while (comma < end && t[comma] != U',') ++comma;
    std::size_t a = start, b = comma;
    while (a < b && runtime::isJsWhitespace(t[a])) ++a;
    while (b > a && runtime::isJsWhitespace(t[b - 1])) --b;
    // An empty item is not a key, so "()" and a list ending in a comma are rejected as a whole.
    if (!isEvidenceKey(t, a, b)) return false;
    if (comma == end) return true;
    start = comma + 1;
  }
}

// Each run of white space, line breaks and tabs included, becomes one space.
Text collapseWhitespace(const Text& t) {
  Text out;
  out.reserve(t.size());
  for (std::size_t i = 0; i < t.size();) {
    if (runtime::isJsWhitespace(t[i])) {
      while (i < t.size() && runtime::isJsWhitespace(t[i])) ++i;
      out.push_back(U' ');
    } else {
      out.push_back(t[i++]);
    }
  }
  return out;
}

// Drops the blanks (and tabs, when `tabs`) that stand directly before , . ; : ! ?
Text dropBlanksBeforePunctuation(const Text& t, bool tabs) {
  Text out;
  out.reserve(t.size());
  // Blanks are copied first and taken back when punctuation follows, so a whole run disappears:
  // "word  ," becomes "word,".
  for (char32_t c : t) {
    if (isSentencePunctuation(c))
      while (!out.empty() && (out.back() == U' ' || (tabs && out.back() == U'\t'))) out.pop_back();
    out.push_back(c);
  }
  return out;
}

std::string trimmed(const Text& t) { return runtime::trimText(encode(t)); }

// Every non-overlapping occurrence of `from`, left to right, replaced by `to`.
Text replaceAll(const Text& t, std::u32string_view from, std::u32string_view to) {
  // The search text must not be empty, or the index would never advance. Replaced text is not
  // scanned again, so replacing ".." in "..." with a space leaves " .".
  Text out;
  out.reserve(t.size());
  for (std::size_t i = 0; i < t.size();) {
    if (t.compare(i, from.size(), from) == 0) {
      out.append(to);
      i += from.size();
    } else {
      out.push_back(t[i++]);
    }
  }
  return out;
}

Text dandas(const Text& t) {
  // Pairs are handled before single bars; otherwise "||" would become two single dandas instead of
  // one double danda.
  Text out = replaceAll(t, U"\u0964\u0964", U"\u0965");
  out = replaceAll(out, U"||", U"\u0965");
  return replaceAll(out, U"|", U"\u0964");
}

}  // namespace

// Removes bracket groups that hold nothing but evidence keys, together with the blanks before
// them: "Strong (sun:house:/a)." becomes "Strong.".
std::string cleanResearchReading(std::string_view text) {
  const Text t = decode(text);
  Text out;
  out.reserve(t.size());
  for (std::size_t i = 0; i < t.size();) {
    const char32_t open = t[i];
    if (open == U'(' || open == U'[') {
      const char32_t close = open == U'(' ? U')' : U']';
      // Looks for the nearest closing bracket of the same kind. If the group is not a key list,
      // only the opening bracket is copied and scanning goes on inside it, so "(see
      // [sun:sign:/x])" becomes "(see)".
      std::size_t j = i + 1;
      while (j < t.size() && t[j] != close) ++j;
      if (j < t.size() && isEvidenceKeyList(t, i + 1, j)) {
        while (!out.empty() && isBlankOrTab(out.back())) out.pop_back();
        i = j + 1;
        continue;
      }
    }
    out.push_back(t[i++]);
  }
  return trimmed(dropBlanksBeforePunctuation(out, true));
}

// Joins split ordinals, then fixes the spacing around punctuation and inside brackets: "the 1 st
// house ,and ( so )" becomes "the 1st house, and (so)".
std::string cleanResearchTranslation(std::string_view text) {
  const Text t = collapseWhitespace(decode(text));
  // "1 st" -> "1st" where the suffix ends a word.
  const auto ordinalFollows = [&](std::size_t p) {
    for (std::u32string_view suffix : {U"st", U"nd", U"rd", U"th"}) {
      std::size_t q = p;
      // The suffix must not run on into a word, so the space in "1 stone" stays.
      if (takeWord(t, q, suffix) && (q == t.size() || !isWordChar(t[q]))) return true;
    }
    return false;
  };
  Text joined;
  joined.reserve(t.size());
  for (std::size_t i = 0; i < t.size(); ++i) {
    if (t[i] == U' ' && !joined.empty() && isAsciiDigit(joined.back()) && ordinalFollows(i + 1)) continue;
    joined.push_back(t[i]);
  }
  // Tabs need no handling here because collapseWhitespace has already turned them into spaces.
  const Text tight = dropBlanksBeforePunctuation(joined, false);
  Text spaced;
  spaced.reserve(tight.size());
  for (std::size_t i = 0; i < tight.size(); ++i) {
    spaced.push_back(tight[i]);
    const char32_t c = tight[i];
    // The full stop is left out, so "i.e." is not pulled apart, and requiring a letter next keeps
    // "3:15" whole.
    if ((c == U',' || c == U';' || c == U':' || c == U'!' || c == U'?') && i + 1 < tight.size() &&
        isAsciiLetter(tight[i + 1]))
      spaced.push_back(U' ');
  }
  Text out;
  out.reserve(spaced.size());
  for (std::size_t i = 0; i < spaced.size(); ++i) {
    const char32_t c = spaced[i];
    // Looks at the output, not the input, so blanks just inside an opening bracket are skipped;
    // those before a closing one are taken back below.
    if (c == U' ' && !out.empty() && (out.back() == U'(' || out.back() == U'[' || out.back() == U'{')) continue;
    if (c == U')' || c == U']' || c == U'}')
      while (!out.empty() && out.back() == U' ') out.pop_back();
    out.push_back(c);
  }
  return trimmed(out);
}

std::string cleanVerseText(std::string_view text, std::string_view languageCode) {
  // Other languages are returned untouched, without even trimming.
  if (languageCode != "sa") return std::string(text);
  // For Sanskrit, bars become dandas and full stops become hyphens, so a verse number "1.2" reads
  // "1-2".
  return trimmed(collapseWhitespace(replaceAll(dandas(decode(text)), U".", U"-")));
}

std::string cleanCardTranslation(std::string_view text) {
  Text t = decode(text);
  // The pairs are replaced one after another over the whole text. The extra spaces this leaves are
  // merged at the end, so "a ,. b" becomes "a b".
  for (std::u32string_view from : {U",.", U"..", U"-:", U": -"}) t = replaceAll(t, from, U" ");
  return trimmed(collapseWhitespace(dandas(t)));
}

// Turns "alpha-beta" and "/book/3/12" into "Alpha Beta 3.12". Only an ASCII first letter is
// raised.
std::string verseCitation(std::string_view literatureName, std::string_view location) {
  std::string name;
  std::size_t start = 0;
  while (true) {
    const std::size_t dash = literatureName.find('-', start);
    std::string part(literatureName.substr(start, dash == std::string_view::npos ? dash : dash - start));
    if (!part.empty() && part[0] >= 'a' && part[0] <= 'z') part[0] = static_cast<char>(part[0] - 32);
    if (start > 0) name += ' ';
    name += part;
    if (dash == std::string_view::npos) break;
    start = dash + 1;
  }
  std::vector<std::string_view> segments;
  for (std::size_t i = 0; i < location.size();) {
    const std::size_t slash = location.find('/', i);
    const std::size_t end = slash == std::string_view::npos ? location.size() : slash;
    // Empty segments are skipped, so leading or doubled slashes do not shift the numbering.
    if (end > i) segments.push_back(location.substr(i, end - i));
    i = end + 1;
  }
  std::string place;
  // Starts at 1 because the first segment is left out of the citation; a location with only one
  // segment yields the name alone.
  for (std::size_t i = 1; i < segments.size(); ++i) {
    if (i > 1) place += '.';
    place += segments[i];
  }
  return place.empty() ? name : name + " " + place;
}

// Replaces each character other than an ASCII letter or digit, so "a/1:b" gives "verse-a-1-b".
// Characters above 0xFFFF give two dashes, one for each UTF-16 unit. Different ids can share a
// base, which VerseAnchors::add resolves.
std::string verseAnchorBase(std::string_view evidenceId) {
  std::string out = "verse-";
  for (std::size_t i = 0; i < evidenceId.size();) {
    const char32_t c = runtime::readCodePoint(evidenceId, i);
    if (isAsciiLetter(c) || isAsciiDigit(c))
      out += static_cast<char>(c);
    else
      out += c > 0xFFFF ? "--" : "-";
  }
  return out;
}

const std::string& VerseAnchors::add(std::string_view evidenceId) {
  // Adding an id again returns its first anchor, so repeated calls do not create numbered copies.
  if (auto it = byId_.find(evidenceId); it != byId_.end()) return it->second;
  std::string anchor = verseAnchorBase(evidenceId);
  if (anchor.size() > kMaxAnchorLength) {
    // The dash and 16 hex digits take 17 characters, which brings the anchor to exactly the limit.
    // The hash covers the full id, so long ids with the same beginning still differ. Anchors are
    // ASCII, so the cut cannot split a character.
    anchor.resize(kMaxAnchorLength - 17);
    anchor += "-" + runtime::sha256Hex(evidenceId).substr(0, 16);
  }
  if (taken_.count(anchor)) {
    // Numbering starts at 2: after "a/b" has taken "verse-a-b", "a.b" gets "verse-a-b-2". The
    // anchor is shortened where the suffix would exceed the limit.
    for (int n = 2;; ++n) {
      const std::string suffix = "-" + std::to_string(n);
      std::string candidate = anchor.size() + suffix.size() > kMaxAnchorLength
                                  ? anchor.substr(0, kMaxAnchorLength - suffix.size()) + suffix
                                  : anchor + suffix;
      if (!taken_.count(candidate)) {
        anchor = std::move(candidate);
        break;
      }
    }
  }
  taken_[anchor] = true;
  return byId_.emplace(std::string(evidenceId), std::move(anchor)).first->second;
}

// Returns an empty string for an id that was not added, and does not register it.
std::string VerseAnchors::find(std::string_view evidenceId) const {
  auto it = byId_.find(evidenceId);
  return it == byId_.end() ? std::string() : it->second;
}

SourceLanguage resolveSourceLanguage(std::string_view label) {
  struct Row {
    std::string_view code, name, script;
    std::array<std::string_view, 2> aliases;
  };
  static constexpr Row kRows[] = {
      {"sa", "sanskrit", "Devanagari", {"san", "\u0938\u0902\u0938\u094D\u0915\u0943\u0924"}},
      {"awa", "awadhi", "Devanagari", {"\u0905\u0935\u0927\u0940", ""}},
      {"hi", "hindi", "Devanagari", {"hin", ""}},
      {"en", "english", "HarvardKyoto", {"eng", ""}},
      {"mr", "marathi", "Devanagari", {"mar", ""}},
      {"bn", "bengali", "Bengali", {"ben", ""}},
      {"gu", "gujarati", "Gujarati", {"guj", ""}},
      {"pa", "punjabi", "Gurmukhi", {"pan", ""}},
      {"kn", "kannada", "Kannada", {"kan", ""}},
      {"ml", "malayalam", "Malayalam", {"mal", ""}},
      {"or", "odia", "Odia", {"ori", "oriya"}},
      {"te", "telugu", "Telugu", {"tel", ""}},
      {"ta", "tamil", "Tamil", {"tam", ""}},
  };
  std::string key = runtime::trimText(label);
  // Only ASCII letters are lowered, so aliases in native script must match byte for byte.
  for (char& c : key)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  // A blank label skips the alias comparison and ends as "und".
  for (const Row& row : kRows)
    if (key == row.code || key == row.name || (!key.empty() && (key == row.aliases[0] || key == row.aliases[1])))
      return {std::string(row.code), std::string(row.name), std::string(row.script)};
  // A label may name the script instead of a language; the script is then kept although the
  // language stays undetermined.
  const bool devanagari = key == "devnagari" || key == "devanagari";
  return {"und", "original text", devanagari ? "Devanagari" : "Unknown"};
}

}  // namespace kirav::reports
