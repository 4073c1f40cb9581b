/*
 * Holds the name, lordship and dignity lookups for grahas and signs, plus the stored preference
 * for how names are shown. A saved preference is loaded and parsed into a NameDisplayPreference,
 * nameQueryFor turns that and a name into a query, and getJyotishName resolves the query through
 * an alias map. The map and its entry table are function-local statics, built on first use and
 * unchanged afterwards. Bad stored text falls back to the default preference, whereas an unknown
 * graha passed to computeDignity throws.
 */
#include "kirav/engine/chart-tables.hpp"

#include <map>
#include <vector>

#include "kirav/engine/errors.hpp"
#include "kirav/engine/validation.hpp"
#include "kirav/runtime/json-text.hpp"

namespace kirav::engine {
namespace {

constexpr std::size_t kMaxEchoedChars = 100;  // outside text echoed in a message stays bounded
// Applied both before parsing and as the parser's own limit. The longest text
// writeNameDisplayPreference produces is 37 bytes, with both flags false, so the bound leaves
// ample room for it.
constexpr std::size_t kMaxStoredPreferenceBytes = 1024;

struct NameEntry {
  std::string_view english;
  std::string_view romanized;
  std::string_view devanagari;
  std::vector<std::string_view> extraAliases;
};

// The alias table of graha, sign and term names. English and romanized names are always
// aliases; the Devanagari form(s) and older spellings are listed per entry.
const std::vector<NameEntry>& nameEntries() {
  // nameLookup keeps pointers to these elements, so the vector must not grow or be reordered once
  // built. The views point at string literals and stay valid for the whole run.
  static const std::vector<NameEntry> entries = {
      {"Sun", "Surya", "सूर्य", {}},
      {"Moon", "Chandra", "चन्द्र", {"चंद्र"}},
      {"Mars", "Mangala", "मङ्गल", {"मंगल"}},
      {"Mercury", "Budha", "बुध", {}},
      {"Jupiter", "Guru", "गुरु", {}},
      {"Venus", "Shukra", "शुक्र", {}},
      {"Saturn", "Shani", "शनि", {}},
      {"Rahu", "Rahu", "राहु", {}},
      {"Ketu", "Ketu", "केतु", {}},
      {"Aries", "Mesha", "मेष", {}},
      {"Taurus", "Vrishabha", "वृषभ", {}},
      {"Gemini", "Mithuna", "मिथुन", {}},
      {"Cancer", "Karka", "कर्क", {}},
      {"Leo", "Simha", "सिंह", {}},
      {"Virgo", "Kanya", "कन्या", {}},
      {"Libra", "Tula", "तुला", {}},
      {"Scorpio", "Vrishchika", "वृश्चिक", {"Vrischika"}},
      {"Sagittarius", "Dhanu", "धनु", {"Dhanus", "Dhanush"}},
      {"Capricorn", "Makara", "मकर", {}},
      {"Aquarius", "Kumbha", "कुम्भ", {"कुंभ"}},
      {"Pisces", "Mina", "मीन", {"Meena"}},
      {"planet", "Graha", "ग्रह", {"graha"}},
      {"sign", "Rashi", "राशि", {"rashi"}},
  };
  return entries;
}

// en-US lower-casing restricted to what can change a match: every alias is ASCII or
// Devanagari, so only ASCII letters and the Kelvin sign (which lower-cases to 'k') matter.
std::string lowerForMatch(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    if (c >= 'A' && c <= 'Z') {
      out.push_back(static_cast<char>(c - 'A' + 'a'));
    } else if (s.compare(i, 3, "\xE2\x84\xAA") == 0) {  // U+212A KELVIN SIGN
      out.push_back('k');
      // The loop's own increment consumes the third byte.
      i += 2;
    } else {
      out.push_back(c);
    }
  }
  return out;
}

// Maps each alias, as written and lower-cased, to its entry. std::less<> lets find take a
// string_view without building a string first.
const std::map<std::string, const NameEntry*, std::less<>>& nameLookup() {
  static const auto map = [] {
    std::map<std::string, const NameEntry*, std::less<>> m;
    auto add = [&](std::string_view alias, const NameEntry* e) {
      // emplace leaves an existing key alone, so repeats such as "Rahu", both English and
      // romanized, do no harm. If two entries ever shared an alias, the one earlier in the table
      // would keep it.
      m.emplace(std::string(alias), e);  // the first registration wins
      m.emplace(lowerForMatch(alias), e);
    };
    for (const auto& e : nameEntries()) {
      add(e.english, &e);
      add(e.romanized, &e);
      add(e.devanagari, &e);
      for (auto a : e.extraAliases) add(a, &e);
    }
    return m;
  }();
  return map;
}

// JavaScript's String.prototype.trim over UTF-8: ASCII white space, NBSP, BOM and the Unicode
// space separators, line and paragraph separators.
std::string_view trimJs(std::string_view s) {
  // Returns the byte length of the white space starting at i, or ending just before i when fromEnd
  // is set, and 0 if there is none. i must be below s.size() going forward and above 0 going
  // backward, which the two loops ensure.
  auto spaceAt = [&](std::size_t i, bool fromEnd) -> std::size_t {
    static constexpr std::string_view kMulti[] = {
        "\xC2\xA0",     "\xEF\xBB\xBF", "\xE1\x9A\x80", "\xE2\x80\x80", "\xE2\x80\x81", "\xE2\x80\x82", "\xE2\x80\x83",
        "\xE2\x80\x84", "\xE2\x80\x85", "\xE2\x80\x86", "\xE2\x80\x87", "\xE2\x80\x88", "\xE2\x80\x89", "\xE2\x80\x8A",
        "\xE2\x80\xA8", "\xE2\x80\xA9", "\xE2\x80\xAF", "\xE2\x81\x9F", "\xE3\x80\x80"};
    if (!fromEnd) {
      const char c = s[i];
      if (c == ' ' || (c >= '\t' && c <= '\r')) return 1;
      for (auto m : kMulti)
        if (s.substr(i).starts_with(m)) return m.size();
    } else {
      const char c = s[i - 1];
      if (c == ' ' || (c >= '\t' && c <= '\r')) return 1;
      for (auto m : kMulti)
        if (s.substr(0, i).ends_with(m)) return m.size();
    }
    return 0;
  };
  std::size_t b = 0, e = s.size();
  while (b < e) {
    const std::size_t n = spaceAt(b, false);
    if (n == 0) break;
    b += n;
  }
  // Stopping at b keeps an all-space input from being trimmed twice and yields an empty view. For
  // a space, "Sun" and a two-byte NBSP, b becomes 1 and e drops from 6 to 4, leaving "Sun".
  while (e > b) {
    const std::size_t n = spaceAt(e, true);
    if (n == 0) break;
    e -= n;
  }
  return s.substr(b, e - b);
}

}  // namespace

// Exact, case-sensitive match on GRAHA_NAMES. The aliases that getJyotishName understands are not
// accepted here.
std::optional<int> grahaIndex(std::string_view name) {
  for (int i = 0; i < GRAHA_COUNT; ++i)
    if (GRAHA_NAMES[i] == name) return i;
  return std::nullopt;
}

std::optional<std::string_view> rashiLord(std::string_view rashiName) {
  for (int s = 0; s < 12; ++s)
    if (rashiNames[s] == rashiName) return GRAHA_NAMES[SIGN_LORDS[s]];
  return std::nullopt;
}

// The first matching test wins, so the order is part of the result: a sign listed for a graha in
// both the exaltation and own-sign tables reports "exalted". The sign is checked before the graha,
// which settles the error raised when both are bad.
std::string_view computeDignity(std::string_view graha, double rashi) {
  const int sign = checkIndex(rashi, 12, "rashi");
  const auto g = grahaIndex(graha);
  if (!g)
    throw PanchangError(PanchangErrorCode::InvalidInput,
                        "graha out of range: " + std::string(graha.substr(0, kMaxEchoedChars)));
  if (EXALTATION_SIGN[*g] == sign) return "exalted";
  if (DEBILITATION_SIGN[*g] == sign) return "debilitated";
  if (MOOLATRIKONA_SIGN[*g] == sign) return "moolatrikona";
  if (OWN_SIGNS[*g][0] == sign || OWN_SIGNS[*g][1] == sign) return "own";
  // Rahu and Ketu leave before the relationship table is read, so they never come out as "friend"
  // or "enemy".
  if (*g == graha::Rahu || *g == graha::Ketu) return "neutral";
  const int lord = SIGN_LORDS[sign];
  if (lord == *g) return "own";
  // The row is the graha being judged and the column the lord of the sign it stands in, so
  // swapping the indices would ask how the lord regards the graha.
  switch (NATURAL_RELATIONSHIP[*g][lord]) {
    case 1:
      return "friend";
    case -1:
      return "enemy";
    default:
      return "neutral";
  }
}

std::string getJyotishName(const JyotishNameQuery& query) {
  const std::string_view trimmed = trimJs(query.name);
  const auto& lookup = nameLookup();
  auto it = lookup.find(trimmed);
  // The exact form is tried first and the lower-cased one only on a miss, so "SURYA" finds the
  // entry through "surya".
  if (it == lookup.end()) it = lookup.find(lowerForMatch(trimmed));
  // Unknown names come back as given, with their surrounding white space, so callers can pass text
  // that isn't in the table.
  if (it == lookup.end()) return std::string(query.name);
  const NameEntry& e = *it->second;
  // English ignores the script. Any other language value is treated as Sanskrit, and any script
  // other than "devanagari" gives the romanized form.
  if (query.language == "english") return std::string(e.english);
  return std::string(query.script == "devanagari" ? e.devanagari : e.romanized);
}

// All or nothing: the text must be an object with exactly these two keys, both boolean.
// {"sanskrit":true} alone gives the defaults, not a half-filled preference.
NameDisplayPreference readNameDisplayPreference(const std::optional<std::string>& stored) {
  if (!stored || stored->size() > kMaxStoredPreferenceBytes) return {};
  const auto parsed = runtime::parseJson(*stored, {.maxBytes = kMaxStoredPreferenceBytes, .maxDepth = 1});
  if (!parsed) return {};
  const auto& j = parsed.value();
  if (!j.is_object() || j.size() != 2) return {};
  const auto s = j.find("sanskrit");
  const auto d = j.find("devanagari");
  if (s == j.end() || d == j.end() || !s->is_boolean() || !d->is_boolean()) return {};
  return {s->get<bool>(), d->get<bool>()};
}

// A StorageError while reading counts as no stored preference. Other exception types pass through,
// and saveNameDisplayPreference catches nothing, so a failed write reaches its caller.
NameDisplayPreference loadNameDisplayPreference(runtime::KeyValueStore& store) {
  std::optional<std::string> text;
  try {
    text = store.get(NAME_DISPLAY_STORAGE_KEY);
  } catch (const runtime::StorageError&) {
    return {};
  }
  return readNameDisplayPreference(text);
}

void saveNameDisplayPreference(runtime::KeyValueStore& store, const NameDisplayPreference& preference) {
  store.set(NAME_DISPLAY_STORAGE_KEY, writeNameDisplayPreference(preference));
}

// The keys must match those readNameDisplayPreference looks for. Only the literals true and false
// are inserted, so no escaping is needed.
std::string writeNameDisplayPreference(const NameDisplayPreference& preference) {
  return std::string("{\"sanskrit\":") + (preference.sanskrit ? "true" : "false") +
         ",\"devanagari\":" + (preference.devanagari ? "true" : "false") + "}";
}

JyotishNameQuery nameQueryFor(const NameDisplayPreference& preference, std::string_view name) {
  // Without sanskrit the devanagari flag has no effect, and the script given here is not used for
  // English names.
  if (!preference.sanskrit) return {name, "english", "romanized"};
  return {name, "sanskrit", preference.devanagari ? "devanagari" : "romanized"};
}

}  // namespace kirav::engine
