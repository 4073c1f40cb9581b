#pragma once
// The faces of one document: which glyphs each face shows, the shaped glyph table of the
// Sanskrit face (character ids from 256), the outline forms of glyphs that carry no
// characters, and, at the end, the subset CID TrueType fonts with their width arrays and text
// mappings.
#include <array>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <tuple>

#include "kirav/reports/report-fonts.hpp"
#include "pdf-writer.hpp"

namespace kirav::reports {

class DocumentFonts {
 public:
  explicit DocumentFonts(pdf::Writer& writer) : writer_(writer) {}

  // The resource name ("F0".."F6") of a face; marks the face used.
  std::string resourceName(FontRole role);
  // Appends the two-byte code of a nominal glyph (code = glyph id) and records its character.
  void appendNominal(std::string& hex, FontRole role, std::uint32_t glyph, std::u32string_view chars);
  // Appends the character id of a shaped Sanskrit glyph with its characters and advance.
  void appendShaped(std::string& hex, std::uint32_t glyph, std::u32string_view chars, std::int32_t advanceUnits);
  std::uint32_t sanskritSpaceGlyph() const;
  // The resource name of the outline form of a Sanskrit glyph, built once per document.
  std::string outlineForm(std::uint32_t glyph);

  // Writes the fonts and forms; returns the inner keys of /Font and /XObject resource entries.
  void finish(std::string& fontResources, std::string& formResources);

 private:
  struct Used {
    bool used = false;
    std::set<std::uint32_t> glyphs;
    std::map<std::uint32_t, std::u32string> text;  // code -> characters
    std::set<char32_t> codePoints;
  };
  struct Shaped {
    std::uint32_t cid, glyph;
    std::int32_t advanceUnits;
    std::u32string chars;
  };
  void writeFont(FontRole role, std::string& fontResources);

  pdf::Writer& writer_;
  std::array<Used, 7> used_;
  std::map<std::tuple<std::uint32_t, std::u32string, std::int32_t>, std::uint32_t> shapedIds_;
  std::vector<Shaped> shaped_;
  std::map<std::uint32_t, int> forms_;  // glyph -> object
};

}  // namespace kirav::reports
