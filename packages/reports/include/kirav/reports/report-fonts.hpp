#pragma once
// The report's seven faces and the one measurement both the layout and the PDF drawing use.
//
// Non-Sanskrit runs are set from the face's cmap with its own advances (no kerning, ligatures or
// contextual forms, as the layout styles them); Sanskrit runs are shaped by HarfBuzz so conjuncts
// and vowel signs are the face's own.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "kirav/reports/laid-out-report.hpp"

struct hb_font_t;

namespace kirav::reports {

enum class FontRole { regular, bold, italic, mono, monoBold, sanskrit, symbols };
inline constexpr std::array<FontRole, 7> kFontRoles = {FontRole::regular, FontRole::bold,     FontRole::italic,
                                                       FontRole::mono,    FontRole::monoBold, FontRole::sanskrit,
                                                       FontRole::symbols};

// The face a laid-out text operation names.
FontRole fontRoleOf(ReportFont font);

// "regular", "bold", ... as the laid-out record names them; false for an unknown name.
bool fontRoleFromName(std::string_view name, FontRole& role);
std::string_view fontRoleName(FontRole role);

// One face: its file bytes, HarfBuzz objects at a scale of one font unit, and metrics.
class ReportFace {
 public:
  ReportFace(FontRole role, std::string_view fileKey, std::string_view bytes);
  ~ReportFace();
  ReportFace(const ReportFace&) = delete;
  ReportFace& operator=(const ReportFace&) = delete;

  FontRole role() const { return role_; }
  std::string_view fileKey() const { return fileKey_; }
  std::string_view bytes() const { return bytes_; }
  hb_font_t* font() const { return font_; }
  unsigned unitsPerEm() const { return upem_; }
  // Ascent per 1000 units of size (1000 when the face gives none).
  double ascentPerMille() const { return ascentPerMille_; }
  // The nominal glyph of a code point, 0 when the face has none.
  std::uint32_t glyphFor(char32_t cp) const;
  bool canDraw(char32_t cp) const;
  // Horizontal advance in font units.
  std::int32_t advance(std::uint32_t glyph) const;
  // PostScript name for the embedded font dictionary.
  const std::string& postScriptName() const { return psName_; }

 private:
  FontRole role_;
  std::string fileKey_;
  std::string_view bytes_;
  hb_font_t* font_ = nullptr;
  unsigned upem_ = 1000;
  double ascentPerMille_ = 1000;
  std::string psName_;
};

// The faces of one engine, loaded once. A failed load throws RenderError("fonts_failed",
// "Report fonts unavailable") and is retried by the next call.
class ReportFonts {
 public:
  static const ReportFonts& shared();
  const ReportFace& face(FontRole role) const { return *faces_[static_cast<int>(role)]; }

 private:
  ReportFonts();
  std::array<std::unique_ptr<ReportFace>, 7> faces_;
};

// One glyph of a measured run. Positions and advances are in points at the run's size; `chars`
// are the UTF-32 source characters the glyph carries (empty for a glyph drawn as an outline).
struct RunGlyph {
  std::uint32_t glyph = 0;
  double x = 0;
  double y = 0;
  double advance = 0;
  std::int32_t advanceUnits = 0;  // the same advance in font units, for the width table
  std::u32string chars;
};

// A run of text in one face, measured at one size.
struct MeasuredRun {
  FontRole face = FontRole::regular;
  std::u32string text;
  std::vector<RunGlyph> glyphs;
  double width = 0;
  // A cluster no face can draw: drawn as the missing-glyph box, its text kept as actual text.
  bool missingGlyph = false;
};

// Measures `text` in `role` at `size` points. Sanskrit runs are shaped; a glyph 0 or a missing
// position from the shaper throws RenderError("layout_failed", ..., "shaping_glyph").
MeasuredRun measureRun(FontRole role, std::u32string_view text, double size);

// Splits a text operation into face runs: the whole text in its own face when that face draws
// every character, else grapheme clusters (ICU, Sanskrit rules) to the first face that can draw
// them in the order own face, regular, symbols, sanskrit, neighbours merged. A cluster no face
// can draw becomes a run of its own with `missingGlyph` set.
std::vector<MeasuredRun> measureText(FontRole role, std::u32string_view text, double size);

std::u32string utf8ToUtf32(std::string_view text);
std::string utf32ToUtf8(std::u32string_view text);

}  // namespace kirav::reports
