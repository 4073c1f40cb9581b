/*
 * Keeps the fixed tables that tie each Scheme value to its public name and its map name, and
 * answers lookups over them. The enum value itself is the index into the name table, so turning a
 * scheme into a name is a direct read, while the reverse is a scan. Picker options are built from
 * the same names, lowercased and sorted. A separate sorted list of map-style names answers which
 * scripts can be read, independently of the enum.
 */
#include "kirav/sanskrit/schemes.hpp"

#include <algorithm>

namespace kirav::sanskrit {
namespace {

struct Named {
  std::string_view name, map;
};

// Row order must follow the Scheme enum, because the value is used as the index. A row out of
// place would silently give one scheme another's name and map. The two columns can differ by more
// than case, as with Odia and "oriya".
constexpr std::array<Named, kSchemeCount> kNames = {{
    {"Assamese", "assamese"},
    {"Balinese", "balinese"},
    {"Bengali", "bengali"},
    {"Bhaiksuki", "bhaiksuki"},
    {"Brahmi", "brahmi"},
    {"Burmese", "burmese"},
    {"Cham", "cham"},
    {"Devanagari", "devanagari"},
    {"Dogra", "dogra"},
    {"Grantha", "grantha"},
    {"Gujarati", "gujarati"},
    {"GunjalaGondi", "gondi_gunjala"},
    {"Gurmukhi", "gurmukhi"},
    {"Javanese", "javanese"},
    {"Kaithi", "kaithi"},
    {"Kannada", "kannada"},
    {"Kharoshthi", "kharoshthi"},
    {"Khmer", "khmer"},
    {"Khudawadi", "khudawadi"},
    {"Limbu", "limbu"},
    {"Malayalam", "malayalam"},
    {"MeeteiMayek", "manipuri"},
    {"MasaramGondi", "gondi_masaram"},
    {"Modi", "modi"},
    {"Mon", "mon"},
    {"Nandinagari", "nandinagari"},
    {"Newa", "newa"},
    {"Odia", "oriya"},
    {"OlChiki", "ol_chiki"},
    {"Saurashtra", "saurashtra"},
    {"Sharada", "sharada"},
    {"Siddham", "siddham"},
    {"Sinhala", "sinhala"},
    {"Soyombo", "soyombo"},
    {"TaiTham", "tai_tham"},
    {"Takri", "takri"},
    {"Tamil", "tamil"},
    {"Telugu", "telugu"},
    {"Thai", "thai"},
    {"Tibetan", "tibetan"},
    {"Tirhuta", "tirhuta_maithili"},
    {"ZanabazarSquare", "zanbazar_square"},
    {"BarahaSouth", "baraha"},
    {"HarvardKyoto", "hk"},
    {"Iast", "iast"},
    {"Iso15919", "iso"},
    {"Itrans", "itrans"},
    {"Slp1", "slp1"},
    {"Velthuis", "velthuis"},
    {"Wx", "wx"},
}};

// Must stay in ascending byte order, since isReadingScript searches it by halving. The size is
// written out, so a new name needs the 80 raised too. The list doesn't mirror the maps above:
// "ahom" has no Scheme, and "dogra" is absent here.
constexpr std::array<std::string_view, 80> kReadingScripts = {
    "ahom",
    "assamese",
    "avestan",
    "balinese",
    "baraha",
    "bengali",
    "bhaiksuki",
    "brahmi",
    "brahmi_tamil",
    "burmese",
    "cham",
    "cyrillic",
    "devanagari",
    "gondi_gunjala",
    "gondi_masaram",
    "grantha",
    "grantha_pandya",
    "gujarati",
    "gurmukhi",
    "hk",
    "hk_dravidian",
    "iast",
    "iast_iso_m",
    "iso",
    "iso_vedic",
    "itrans",
    "itrans_dravidian",
    "itrans_lowercase",
    "javanese",
    "kannada",
    "khamti_shan",
    "kharoshthi",
    "khmer",
    "khom_thai",
    "khudawadi",
    "kolkata_v2",
    "lao",
    "lao_pali",
    "lepcha",
    "limbu",
    "mahajani",
    "malayalam",
    "manipuri",
    "marchen",
    "modi",
    "mon",
    "mro",
    "multani",
    "newa",
    "ol_chiki",
    "optitrans",
    "optitrans_dravidian",
    "oriya",
    "persian_old",
    "phags_pa",
    "ranjana",
    "rohingya",
    "shan",
    "sharada",
    "siddham",
    "sinhala",
    "slp1",
    "slp1_accented",
    "sora_sompeng",
    "tai_laing",
    "takri",
    "tamil",
    "tamil_extended",
    "tamil_superscripted",
    "telugu",
    "thai",
    "tibetan",
    "tirhuta_maithili",
    "titus",
    "urdu",
    "vattelutu",
    "velthuis",
    "wancho",
    "warang_citi",
    "wx",
};

const std::array<Scheme, kSchemeCount> kAll = [] {
  std::array<Scheme, kSchemeCount> all{};
  for (std::size_t i = 0; i < kSchemeCount; ++i) all[i] = static_cast<Scheme>(i);
  return all;
}();

}  // namespace

std::span<const Scheme> allSchemes() { return kAll; }

std::string_view schemeName(Scheme scheme) { return kNames.at(static_cast<std::size_t>(scheme)).name; }

// Matching is exact and case-sensitive against the public name, so "Iast" is found but the map
// name "iast" gives nullopt.
std::optional<Scheme> schemeFromName(std::string_view name) {
  for (std::size_t i = 0; i < kSchemeCount; ++i)
    if (kNames[i].name == name) return static_cast<Scheme>(i);
  return std::nullopt;
}

std::string_view schemeMap(Scheme scheme) { return kNames.at(static_cast<std::size_t>(scheme)).map; }

// Relies on enum order: the roman schemes form the tail starting at BarahaSouth, so a new Indic
// script must go before it.
bool isRoman(Scheme scheme) { return scheme >= Scheme::BarahaSouth; }

bool isAnalysisScheme(Scheme scheme) {
  return std::find(kAnalysisSchemes.begin(), kAnalysisSchemes.end(), scheme) != kAnalysisSchemes.end();
}

// Names without a special spelling, unknown ones included, come back unchanged.
std::string vidyutSchemeLabel(std::string_view name) {
  if (name == "Devanagari") return "Devanagari";
  if (name == "Iast") return "IAST";
  if (name == "HarvardKyoto") return "Harvard\u2013Kyoto";
  if (name == "Slp1") return "SLP1";
  return std::string(name);
}

std::string schemeOptionLabel(Scheme scheme) {
  std::string label(schemeName(scheme));
  // Shifts ASCII capitals only, independent of locale: "HarvardKyoto" becomes "harvardkyoto".
  for (char& c : label)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return label;
}

std::vector<SchemeOption> transliterationOptions() {
  std::vector<SchemeOption> options;
  for (Scheme s : allSchemes()) options.push_back({std::string(schemeName(s)), schemeOptionLabel(s)});
  // Enum order isn't alphabetical: BarahaSouth follows ZanabazarSquare there, but sorts between
  // "balinese" and "bengali" here.
  std::sort(options.begin(), options.end(), [](const auto& a, const auto& b) { return a.label < b.label; });
  return options;
}

std::span<const std::string_view> readingScripts() { return kReadingScripts; }

bool isReadingScript(std::string_view name) {
  return std::binary_search(kReadingScripts.begin(), kReadingScripts.end(), name);
}

}  // namespace kirav::sanskrit
