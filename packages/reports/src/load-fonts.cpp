/*
 * Loads the packaged font files into HarfBuzz fonts, one per role, and answers glyph and advance
 * queries from them. One table ties each role to its name and file; the constructor of the shared
 * set walks it, and the name lookups read it too. A file that can't be read or used ends in the
 * same "Report fonts unavailable" error.
 */
#include <hb-ot.h>
#include <hb.h>

#include <mutex>

#include "kirav/reports/report-assets.hpp"
#include "kirav/reports/report-fonts.hpp"

namespace kirav::reports {
namespace {

struct RoleFile {
  FontRole role;
  std::string_view name;
  std::string_view key;
};

// fontRoleName indexes this table with the role's numeric value, so the entries must stay in the
// order of the FontRole values.
constexpr RoleFile kFiles[] = {
    {FontRole::regular, "regular", "fonts/Overpass_400Regular.ttf"},
    {FontRole::bold, "bold", "fonts/Overpass_600SemiBold.ttf"},
    {FontRole::italic, "italic", "fonts/Overpass_400Regular_Italic.ttf"},
    {FontRole::mono, "mono", "fonts/OverpassMono_400Regular.ttf"},
    {FontRole::monoBold, "monoBold", "fonts/OverpassMono_600SemiBold.ttf"},
    {FontRole::sanskrit, "sanskrit", "fonts/NotoSansDevanagari_400Regular.ttf"},
    {FontRole::symbols, "symbols", "fonts/DejaVuSans.ttf"},
};

[[noreturn]] void unavailable() { throw RenderError("fonts_failed", "Report fonts unavailable"); }

}  // namespace

// Leaves role untouched when it returns false.
bool fontRoleFromName(std::string_view name, FontRole& role) {
  for (const auto& f : kFiles) {
    // The symbols face is a fallback only; operations never name it.
    if (f.name == name && f.role != FontRole::symbols) {
      role = f.role;
      return true;
    }
  }
  return false;
}

std::string_view fontRoleName(FontRole role) { return kFiles[static_cast<int>(role)].name; }

ReportFace::ReportFace(FontRole role, std::string_view fileKey, std::string_view bytes)
    : role_(role), fileKey_(fileKey), bytes_(bytes) {
  // Read-only mode makes HarfBuzz use the bytes in place without copying, so they must outlive
  // this face.
  hb_blob_t* blob = hb_blob_create_or_fail(bytes.data(), static_cast<unsigned>(bytes.size()), HB_MEMORY_MODE_READONLY,
                                           nullptr, nullptr);
  if (!blob) unavailable();
  hb_face_t* face = hb_face_create(blob, 0);
  // The face holds its own reference to the blob, so ours can go at once; the same holds below for
  // the face once the font exists.
  hb_blob_destroy(blob);
  upem_ = hb_face_get_upem(face);
  // HarfBuzz returns a face even for data it can't read, and such a face has no glyphs. The
  // destructor doesn't run when a constructor throws, hence the explicit destroy.
  if (hb_face_get_glyph_count(face) == 0 || upem_ == 0) {
    hb_face_destroy(face);
    unavailable();
  }
  font_ = hb_font_create(face);
  hb_face_destroy(face);
  hb_ot_font_set_funcs(font_);
  // A scale equal to the units per em makes advance() return plain font units.
  hb_font_set_scale(font_, static_cast<int>(upem_), static_cast<int>(upem_));
  hb_font_extents_t extents{};
  if (hb_font_get_h_extents(font_, &extents) && extents.ascender > 0) {
    // An ascender of 1536 in a 2048-unit font gives 750.
    ascentPerMille_ = extents.ascender * 1000.0 / upem_;
  }
  char name[128] = {0};
  unsigned size = sizeof name - 1;
  hb_ot_name_get_utf8(hb_font_get_face(font_), HB_OT_NAME_ID_POSTSCRIPT_NAME, HB_LANGUAGE_INVALID, &size, name);
  for (char* p = name; *p; ++p) {
    const char c = *p;
    const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
    if (ok) psName_ += c;
  }
  // Reached when the font has no PostScript name or the filter above dropped all of its
  // characters.
  if (psName_.empty()) psName_ = "KiravFace";
  // Shared by every report of the engine, so nothing may change it after loading.
  hb_font_make_immutable(font_);
}

ReportFace::~ReportFace() { hb_font_destroy(font_); }

std::uint32_t ReportFace::glyphFor(char32_t cp) const {
  hb_codepoint_t glyph = 0;
  // Glyph 0 is the font's missing-glyph slot, so canDraw can treat it as "not covered".
  return hb_font_get_nominal_glyph(font_, cp, &glyph) ? glyph : 0;
}

bool ReportFace::canDraw(char32_t cp) const { return glyphFor(cp) != 0; }

std::int32_t ReportFace::advance(std::uint32_t glyph) const { return hb_font_get_glyph_h_advance(font_, glyph); }

ReportFonts::ReportFonts() {
  for (const auto& f : kFiles) {
    std::string_view bytes;
    try {
      bytes = readPackagedAsset(f.key, "fonts_failed");
    } catch (const RenderError&) {
      unavailable();
    }
    faces_[static_cast<int>(f.role)] = std::make_unique<ReportFace>(f.role, f.key, bytes);
  }
}

const ReportFonts& ReportFonts::shared() {
  // Loaded once per engine; a failed load leaves the pointer empty so the next report retries.
  static std::mutex mutex;
  static std::unique_ptr<ReportFonts> fonts;
  // Held during the load, so parallel first reports build one set between them.
  std::lock_guard lock(mutex);
  if (!fonts) fonts.reset(new ReportFonts());
  return *fonts;
}

}  // namespace kirav::reports
