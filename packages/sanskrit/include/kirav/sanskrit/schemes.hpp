#pragma once
// The schemes of the Sanskrit engine: the fifty transliteration targets of the reader's layers
// and the analysis tools, the four analysis schemes among them, and the reading scripts of
// authored texts (the scheme maps' own names). Each names one generated scheme map.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kirav::sanskrit {

enum class Scheme : std::uint8_t {
  Assamese,
  Balinese,
  Bengali,
  Bhaiksuki,
  Brahmi,
  Burmese,
  Cham,
  Devanagari,
  Dogra,
  Grantha,
  Gujarati,
  GunjalaGondi,
  Gurmukhi,
  Javanese,
  Kaithi,
  Kannada,
  Kharoshthi,
  Khmer,
  Khudawadi,
  Limbu,
  Malayalam,
  MeeteiMayek,
  MasaramGondi,
  Modi,
  Mon,
  Nandinagari,
  Newa,
  Odia,
  OlChiki,
  Saurashtra,
  Sharada,
  Siddham,
  Sinhala,
  Soyombo,
  TaiTham,
  Takri,
  Tamil,
  Telugu,
  Thai,
  Tibetan,
  Tirhuta,
  ZanabazarSquare,
  BarahaSouth,
  HarvardKyoto,
  Iast,
  Iso15919,
  Itrans,
  Slp1,
  Velthuis,
  Wx,
};
inline constexpr std::size_t kSchemeCount = 50;

// Every scheme in declaration order (`vidyutScheme`).
std::span<const Scheme> allSchemes();
// "HarvardKyoto"; the name the layers store.
std::string_view schemeName(Scheme scheme);
// The scheme of an exact name (`isVidyutScheme` when present).
std::optional<Scheme> schemeFromName(std::string_view name);
// The generated map the scheme reads and writes: "hk", "oriya", "gondi_gunjala".
std::string_view schemeMap(Scheme scheme);
// True for the romanisations (no inherent vowel).
bool isRoman(Scheme scheme);

// The analysis schemes, in this order (`vidyutSchemeNames`).
inline constexpr std::array<Scheme, 4> kAnalysisSchemes = {Scheme::Devanagari, Scheme::Iast, Scheme::HarvardKyoto,
                                                           Scheme::Slp1};
bool isAnalysisScheme(Scheme scheme);
// "Devanagari", "IAST", "Harvard–Kyoto", "SLP1"; any other name is its own label.
std::string vidyutSchemeLabel(std::string_view name);

// The layer options' labels: the name in lower case ("harvardkyoto"); the options are sorted by it.
std::string schemeOptionLabel(Scheme scheme);
struct SchemeOption {
  std::string value;  // the scheme's name
  std::string label;
};
// The transliteration layer's options: every scheme, sorted by label.
std::vector<SchemeOption> transliterationOptions();

// The reading scripts of authored texts, sorted (`readingScripts`): names of the scheme maps.
std::span<const std::string_view> readingScripts();
bool isReadingScript(std::string_view name);

}  // namespace kirav::sanskrit
