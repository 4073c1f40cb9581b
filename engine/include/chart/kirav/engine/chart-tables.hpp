#pragma once
// The classical lookup tables every chart technique reads (sign lords, dignities, nakshatra
// lords, natural relationships), dignity of a graha in a sign, and the display names of
// grahas and signs with the stored name-display preference.

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "kirav/runtime/key-value-store.hpp"

namespace kirav::engine {

// Chart order: the order of every placement list.
inline constexpr int GRAHA_COUNT = 9;
inline constexpr std::array<std::string_view, 9> GRAHA_NAMES = {"Sun",   "Moon",   "Mars", "Mercury", "Jupiter",
                                                                "Venus", "Saturn", "Rahu", "Ketu"};
inline constexpr std::array<std::string_view, 9> GRAHA_KEYS = {"sun",   "moon",   "mars", "mercury", "jupiter",
                                                               "venus", "saturn", "rahu", "ketu"};
inline constexpr std::array<std::string_view, 9> GRAHA_ABBR = {"Su", "Mo", "Ma", "Me", "Ju", "Ve", "Sa", "Ra", "Ke"};

// Graha indices in chart order.
namespace graha {
enum : int { Sun, Moon, Mars, Mercury, Jupiter, Venus, Saturn, Rahu, Ketu };
}

// Index of a graha name in chart order ("Sun" .. "Ketu", exact spelling), or nullopt.
std::optional<int> grahaIndex(std::string_view name);

// Lord of each sign, Mesha..Meena (Vrischika Mars, Kumbha Saturn).
inline constexpr std::array<int, 12> SIGN_LORDS = {2, 5, 3, 1, 0, 3, 5, 2, 4, 6, 6, 4};
// Lord of each nakshatra from Ashwini (the Vimshottari order, three rounds).
inline constexpr std::array<int, 27> NAKSHATRA_LORDS = {8, 5, 0, 1, 2, 7, 4, 6, 3, 8, 5, 0, 1, 2,
                                                        7, 4, 6, 3, 8, 5, 0, 1, 2, 7, 4, 6, 3};
inline constexpr std::array<int, 9> EXALTATION_SIGN = {0, 1, 9, 5, 3, 11, 6, 1, 7};
inline constexpr std::array<int, 9> DEBILITATION_SIGN = {6, 7, 3, 11, 9, 5, 0, 7, 1};
// -1: none (Rahu, Ketu).
inline constexpr std::array<int, 9> MOOLATRIKONA_SIGN = {4, 1, 0, 5, 8, 6, 10, -1, -1};
// Up to two own signs per graha; -1 marks an empty slot.
inline constexpr std::array<std::array<int, 2>, 9> OWN_SIGNS = {
    {{4, -1}, {3, -1}, {0, 7}, {2, 5}, {8, 11}, {1, 6}, {9, 10}, {-1, -1}, {-1, -1}}};
// Row: the graha that views; column: the graha viewed (Sun..Saturn). 1 friend, 0 neutral,
// -1 enemy. The diagonal is never read.
inline constexpr std::array<std::array<int, 7>, 7> NATURAL_RELATIONSHIP = {{
    {0, 1, 1, 0, 1, -1, -1},
    {1, 0, 0, 1, 0, 0, 0},
    {1, 1, 0, -1, 1, 0, 0},
    {1, -1, 0, 0, 0, 1, 0},
    {1, 1, 1, -1, 0, -1, 0},
    {-1, -1, 0, 1, 0, 0, 1},
    {-1, -1, -1, 1, 0, 1, 0},
}};

// The application's English-transliterated sign names, and sign name -> lord name.
inline constexpr std::array<std::string_view, 12> rashiNames = {"Mesha",  "Vrishabha", "Mithuna", "Karka",
                                                                "Simha",  "Kanya",     "Tula",    "Vrischika",
                                                                "Dhanus", "Makara",    "Kumbha",  "Meena"};
// Lord of a sign given by its rashiNames name, or nullopt.
std::optional<std::string_view> rashiLord(std::string_view rashiName);

// "exalted", "debilitated", "moolatrikona", "own", "friend", "enemy" or "neutral", tested in
// that order. RangeError "rashi must be integer in [0, 11], got {rashi}" for a bad sign;
// INVALID_INPUT "graha out of range: {graha}" for an unknown graha.
std::string_view computeDignity(std::string_view graha, double rashi);

// Display names. language "english" gives the English name, anything else the Sanskrit one in
// `script` ("devanagari", else romanized). The name is trimmed and looked up as given, then
// lower-cased; an unknown name is returned unchanged (untrimmed).
struct JyotishNameQuery {
  std::string_view name;
  std::string_view language = "sanskrit";
  std::string_view script = "romanized";
};
std::string getJyotishName(const JyotishNameQuery& query);

// One symbol per graha in chart order (U+2609 Sun ... U+260B Ketu), UTF-8.
inline constexpr std::array<std::string_view, 9> grahaSymbols = {"\u2609", "\u263D", "\u2642", "\u263F", "\u2643",
                                                                 "\u2640", "\u2644", "\u260A", "\u260B"};

// The user's choice of display names, stored under NAME_DISPLAY_STORAGE_KEY as
// {"sanskrit": bool, "devanagari": bool}.
inline constexpr std::string_view NAME_DISPLAY_STORAGE_KEY = "jyotish.name-display.v1";
struct NameDisplayPreference {
  bool sanskrit = false;
  bool devanagari = false;
  bool operator==(const NameDisplayPreference&) const = default;
};
// The stored text read back: anything but an object with exactly the two boolean fields
// (or a text over 1 KiB) is ignored and the default returned.
NameDisplayPreference readNameDisplayPreference(const std::optional<std::string>& stored);
std::string writeNameDisplayPreference(const NameDisplayPreference& preference);
// The preference in device storage: absent, unreadable or malformed reads as the default;
// saving raises runtime::StorageError when the store cannot be written.
NameDisplayPreference loadNameDisplayPreference(runtime::KeyValueStore& store);
void saveNameDisplayPreference(runtime::KeyValueStore& store, const NameDisplayPreference& preference);
// The language and script the preference selects; devanagari counts only with sanskrit.
JyotishNameQuery nameQueryFor(const NameDisplayPreference& preference, std::string_view name);

}  // namespace kirav::engine
