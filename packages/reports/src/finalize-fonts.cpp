/*
 * Records the glyphs and characters a document uses while its text is being written, then embeds a
 * subset of each used font in the PDF. The append methods put four-digit codes into the caller's
 * hex string and note what each code stands for; finish turns those notes into font objects, so it
 * has to follow the last piece of text. Codes, widths, glyph map and text map must agree, and all
 * come from the same records. Nominal text uses the glyph id as its code, while shaped Sanskrit
 * gets codes handed out here. Glyphs can also be drawn as outline forms, which need no font.
 */
#include "finalize-fonts.hpp"

#include <hb-subset.h>
#include <hb.h>

#include <cstdio>
#include <memory>

#include "kirav/reports/report-assets.hpp"
#include "kirav/runtime/bytes.hpp"

namespace kirav::reports {
namespace {

// Codes for shaped text count up from here without gaps, so a record's place in shaped_ is its
// code minus 256.
constexpr std::uint32_t kFirstShapedId = 256;
constexpr std::size_t kCMapGroup = 100;

// The font encoding reads two bytes per code, so 65 has to become "0041". Values must not pass
// FFFF: a fifth digit would shift every code after it in the string.
void appendHex4(std::string& out, std::uint32_t v) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%04X", static_cast<unsigned>(v));
  out += buf;
}

// The target of the drawing callbacks below, which HarfBuzz hands back to them as an untyped
// pointer.
struct OutlineSink {
  std::string path;
  double scale = 1;
};

void moveTo(hb_draw_funcs_t*, void* d, hb_draw_state_t*, float x, float y, void*) {
  auto& s = *static_cast<OutlineSink*>(d);
  pdf::appendNum(s.path, x);
  s.path += ' ';
  pdf::appendNum(s.path, y);
  s.path += " m\n";
}
void lineTo(hb_draw_funcs_t*, void* d, hb_draw_state_t*, float x, float y, void*) {
  auto& s = *static_cast<OutlineSink*>(d);
  pdf::appendNum(s.path, x);
  s.path += ' ';
  pdf::appendNum(s.path, y);
  s.path += " l\n";
}
// PDF paths have no quadratic curve, so it is raised to the equal cubic, whose control points lie
// two thirds of the way from each end to the quadratic's one. From (0,0) over (30,60) to (60,0)
// the control points are (20,40) and (40,40).
void quadTo(hb_draw_funcs_t*, void* d, hb_draw_state_t* st, float cx, float cy, float x, float y, void*) {
  auto& s = *static_cast<OutlineSink*>(d);
  // The start point is not among the arguments; HarfBuzz keeps it in the draw state.
  const double x0 = st->current_x, y0 = st->current_y;
  const double pts[6] = {
      x0 + 2.0 / 3 * (cx - x0), y0 + 2.0 / 3 * (cy - y0), x + 2.0 / 3 * (cx - x), y + 2.0 / 3 * (cy - y), x, y};
  for (double p : pts) {
    pdf::appendNum(s.path, p);
    s.path += ' ';
  }
  s.path += "c\n";
}
void cubicTo(hb_draw_funcs_t*, void* d, hb_draw_state_t*, float c1x, float c1y, float c2x, float c2y, float x, float y,
             void*) {
  auto& s = *static_cast<OutlineSink*>(d);
  for (double p : {c1x, c1y, c2x, c2y, x, y}) {
    pdf::appendNum(s.path, p);
    s.path += ' ';
  }
  s.path += "c\n";
}
void closePath(hb_draw_funcs_t*, void* d, hb_draw_state_t*, void*) { static_cast<OutlineSink*>(d)->path += "h\n"; }

// Built on the first call and kept for the life of the process, so callers must not destroy it.
// The callbacks hold no state of their own; the sink comes in with each draw call.
hb_draw_funcs_t* drawFuncs() {
  static hb_draw_funcs_t* funcs = [] {
    hb_draw_funcs_t* f = hb_draw_funcs_create();
    hb_draw_funcs_set_move_to_func(f, moveTo, nullptr, nullptr);
    hb_draw_funcs_set_line_to_func(f, lineTo, nullptr, nullptr);
    hb_draw_funcs_set_quadratic_to_func(f, quadTo, nullptr, nullptr);
    hb_draw_funcs_set_cubic_to_func(f, cubicTo, nullptr, nullptr);
    hb_draw_funcs_set_close_path_func(f, closePath, nullptr, nullptr);
    hb_draw_funcs_make_immutable(f);
    return f;
  }();
  return funcs;
}

// A bfchar CMap in groups of at most 100 entries, as the CMap syntax asks.
std::string toUnicodeCMap(std::string_view name, const std::vector<std::pair<std::uint32_t, std::u32string>>& map) {
  std::string out =
      "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n/CIDSystemInfo <</Registry (Adobe) "
      "/Ordering (UCS) /Supplement 0>> def\n/CMapName /";
  out += name;
  out += " def\n/CMapType 2 def\n1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
  for (std::size_t i = 0; i < map.size(); i += kCMapGroup) {
    // 250 entries make groups of 100, 100 and 50. The count written before each group has to match
    // its entries.
    const std::size_t n = std::min(kCMapGroup, map.size() - i);
    out += std::to_string(n) + " beginbfchar\n";
    for (std::size_t k = i; k < i + n; ++k) {
      out += '<';
      appendHex4(out, map[k].first);
      out += "> <";
      // One code may stand for several characters, all inside one pair of brackets: a conjunct of
      // ka, virama and ssa at code 256 gives <0100> <0915094D0937>.
      for (char32_t cp : map[k].second) pdf::appendUtf16Hex(out, cp);
      out += ">\n";
    }
    out += "endbfchar\n";
  }
  out += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
  return out;
}

// PDF marks a subset font by six capital letters before its name. Hashing the role and the ordered
// glyph set gives the same tag for the same content, whatever order the text used the glyphs in;
// role 1 with glyphs 0 and 36 hashes "1,0,36".
std::string subsetTag(const std::set<std::uint32_t>& glyphs, FontRole role) {
  std::string seed = std::to_string(static_cast<int>(role));
  for (auto g : glyphs) seed += "," + std::to_string(g);
  const auto digest =
      runtime::sha256(runtime::ByteView(reinterpret_cast<const std::uint8_t*>(seed.data()), seed.size()));
  std::string tag;
  for (int i = 0; i < 6; ++i) tag += static_cast<char>('A' + digest[static_cast<std::size_t>(i)] % 26);
  return tag;
}

// The bounds check turns a table that points past the end of the file into a RenderError. Each
// byte goes through uint8_t first, since a signed char would spread its sign over the higher bits.
std::uint32_t be32(std::string_view s, std::size_t at) {
  if (at + 4 > s.size()) throw RenderError("encoding_failed", "Font subset unreadable");
  return (std::uint32_t(std::uint8_t(s[at])) << 24) | (std::uint32_t(std::uint8_t(s[at + 1])) << 16) |
         (std::uint32_t(std::uint8_t(s[at + 2])) << 8) | std::uint8_t(s[at + 3]);
}
std::uint16_t be16(std::string_view s, std::size_t at) {
  if (at + 2 > s.size()) throw RenderError("encoding_failed", "Font subset unreadable");
  return static_cast<std::uint16_t>((std::uint8_t(s[at]) << 8) | std::uint8_t(s[at + 1]));
}
// Overwrites in place without a bounds check, so the bytes must already exist.
void put16(std::string& s, std::size_t at, std::uint32_t v) {
  s[at] = static_cast<char>((v >> 8) & 0xFF);
  s[at + 1] = static_cast<char>(v & 0xFF);
}
void put32(std::string& s, std::size_t at, std::uint32_t v) {
  put16(s, at, v >> 16);
  put16(s, at + 2, v & 0xFFFF);
}

// Raises the horizontal advances of the given glyphs in a TrueType file to at least the given
// values (rewriting hmtx with one full metric per glyph). Text extractors that take a glyph's
// advance from the file instead of the width array would otherwise see a gap after a mark that
// carries characters, such as a visible virama, and insert a space that is not in the text.
std::string widenAdvances(const std::string& font, const std::map<std::uint32_t, std::int32_t>& minimum) {
  const std::uint16_t numTables = be16(font, 4);
  struct Table {
    std::uint32_t tag, offset, length;
  };
  std::vector<Table> tables;
  for (std::uint16_t i = 0; i < numTables; ++i) {
    // The directory follows a 12-byte header, with 16 bytes per table: tag, checksum, offset,
    // length. The checksum is not read because it is computed anew below.
    const std::size_t rec = 12 + 16u * i;
    tables.push_back({be32(font, rec), be32(font, rec + 8), be32(font, rec + 12)});
  }
  // The pointers stay valid because `tables` does not grow after this; the rebuild loop compares
  // addresses to spot the two replaced tables.
  auto find = [&](const char* tag) -> Table* {
    const std::uint32_t t = (std::uint32_t(tag[0]) << 24) | (std::uint32_t(tag[1]) << 16) |
                            (std::uint32_t(tag[2]) << 8) | std::uint32_t(tag[3]);
    for (auto& tb : tables) {
      if (tb.tag == t) return &tb;
    }
    return nullptr;
  };
  Table* hhea = find("hhea");
  Table* hmtx = find("hmtx");
  Table* maxp = find("maxp");
  if (!hhea || !hmtx || !maxp) return font;
  const std::uint16_t numGlyphs = be16(font, maxp->offset + 4);
  const std::uint16_t numMetrics = be16(font, hhea->offset + 34);
  // A count of zero would leave no last metric to repeat for the glyphs beyond it.
  if (numMetrics == 0 || numMetrics > numGlyphs) return font;
  std::vector<std::uint16_t> adv(numGlyphs);
  std::vector<std::uint16_t> lsb(numGlyphs);
  for (std::uint32_t g = 0; g < numGlyphs; ++g) {
    if (g < numMetrics) {
      adv[g] = be16(font, hmtx->offset + 4 * g);
      lsb[g] = be16(font, hmtx->offset + 4 * g + 2);
    } else {
      // Glyphs past numMetrics share the last advance and store only a side bearing. With 3
      // metrics and 5 glyphs, glyphs 3 and 4 take glyph 2's advance, and their bearings sit at
      // bytes 12 and 14 of the table.
      adv[g] = adv[numMetrics - 1];
      lsb[g] = be16(font, hmtx->offset + 4u * numMetrics + 2 * (g - numMetrics));
    }
  }
  bool changed = false;
  std::uint16_t maxAdvance = be16(font, hhea->offset + 10);
  for (const auto& [g, a] : minimum) {
    // Advances are only ever raised: a minimum of 250 lifts 0 to 250 and leaves 600 alone. The
    // upper bound keeps the value within the table's 16 bits.
    if (g < numGlyphs && a > adv[g] && a < 0xFFFF) {
      adv[g] = static_cast<std::uint16_t>(a);
      maxAdvance = std::max(maxAdvance, adv[g]);
      changed = true;
    }
  }
  if (!changed) return font;
  // A raised glyph may be one that shared the last advance, so each glyph now gets its own
  // four-byte record. The metric count in hhea has to change with it, or readers would take the
  // records for the old layout.
  std::string newHmtx(4u * numGlyphs, '\0');
  for (std::uint32_t g = 0; g < numGlyphs; ++g) {
    put16(newHmtx, 4 * g, adv[g]);
    put16(newHmtx, 4 * g + 2, lsb[g]);
  }
  std::string newHhea = font.substr(hhea->offset, hhea->length);
  put16(newHhea, 10, maxAdvance);
  put16(newHhea, 34, numGlyphs);

  // Rebuild the file: same directory order, tables four-byte aligned.
  std::string out = font.substr(0, 12 + 16u * numTables);
  for (std::uint16_t i = 0; i < numTables; ++i) {
    const Table& tb = tables[i];
    std::string data = &tb == hmtx ? newHmtx : &tb == hhea ? newHhea : font.substr(tb.offset, tb.length);
    const std::uint32_t offset = static_cast<std::uint32_t>(out.size());
    // A table's checksum is the sum of its big-endian 32-bit words, zero padding included; the
    // wrap at 2^32 is part of the definition.
    std::uint32_t sum = 0;
    std::string padded = data;
    while (padded.size() % 4) padded += '\0';
    for (std::size_t k = 0; k < padded.size(); k += 4) sum += be32(padded, k);
    const std::size_t rec = 12 + 16u * i;
    put32(out, rec + 4, sum);
    put32(out, rec + 8, offset);
    // The length is the one without padding. The padding keeps the next offset a multiple of four,
    // as the header and directory already are.
    put32(out, rec + 12, static_cast<std::uint32_t>(data.size()));
    out += padded;
  }
  return out;
}

}  // namespace

std::string DocumentFonts::resourceName(FontRole role) {
  // Asking for the name marks the font as used, so finish writes it even if no glyph follows and
  // the name always resolves.
  used_[static_cast<int>(role)].used = true;
  return "F" + std::to_string(static_cast<int>(role));
}

// The code is the glyph id itself. That holds only because the subset keeps its glyph ids and the
// font is written with an identity map.
void DocumentFonts::appendNominal(std::string& hex, FontRole role, std::uint32_t glyph, std::u32string_view chars) {
  Used& u = used_[static_cast<int>(role)];
  u.used = true;
  u.glyphs.insert(glyph);
  if (glyph != 0 && !chars.empty()) {
    // The first text seen for a glyph wins. If a space and a no-break space share a glyph, it
    // extracts as whichever came first, while both code points still go into the subset.
    u.text.try_emplace(glyph, chars);
    u.codePoints.insert(chars.begin(), chars.end());
  }
  appendHex4(hex, glyph);
}

// A code stands for glyph, characters and advance together, because the same glyph may carry other
// text or another width elsewhere. Glyph 90 at advance 500 may get 0100; the same again reuses it,
// and advance 520 gets 0101.
void DocumentFonts::appendShaped(std::string& hex, std::uint32_t glyph, std::u32string_view chars,
                                 std::int32_t advanceUnits) {
  Used& u = used_[static_cast<int>(FontRole::sanskrit)];
  u.used = true;
  u.glyphs.insert(glyph);
  u.codePoints.insert(chars.begin(), chars.end());
  auto key = std::make_tuple(glyph, std::u32string(chars), advanceUnits);
  auto it = shapedIds_.find(key);
  if (it == shapedIds_.end()) {
    const std::uint32_t cid = kFirstShapedId + static_cast<std::uint32_t>(shaped_.size());
    // Codes are two bytes, which leaves 65280 combinations for one document.
    if (cid > 0xFFFF) throw RenderError("layout_failed", "Sanskrit character ids exhausted", "font_encoding_limit");
    it = shapedIds_.emplace(std::move(key), cid).first;
    // Appended in code order; writeFont takes the last record's code as the highest.
    shaped_.push_back({cid, glyph, advanceUnits, std::u32string(chars)});
  }
  appendHex4(hex, it->second);
}

std::uint32_t DocumentFonts::sanskritSpaceGlyph() const {
  return ReportFonts::shared().face(FontRole::sanskrit).glyphFor(U' ');
}

// Draws a glyph as a reusable PDF form, written once per glyph and then found in forms_. Path and
// box are in the font's own units, so scaling is up to the content that places the form.
std::string DocumentFonts::outlineForm(std::uint32_t glyph) {
  auto it = forms_.find(glyph);
  if (it == forms_.end()) {
    const ReportFace& face = ReportFonts::shared().face(FontRole::sanskrit);
    OutlineSink sink;
    hb_font_get_glyph_shape(face.font(), glyph, drawFuncs(), &sink);
    hb_glyph_extents_t ext{};
    hb_font_get_glyph_extents(face.font(), glyph, &ext);
    // HarfBuzz gives the top as y_bearing and a negative height, so the bottom is their sum: 700
    // and -900 give -200. One unit of margin on each side makes that box run from -201 to 701.
    const std::string bbox = "[" + pdf::num(ext.x_bearing - 1) + " " + pdf::num(ext.y_bearing + ext.height - 1) + " " +
                             pdf::num(ext.x_bearing + ext.width + 1) + " " + pdf::num(ext.y_bearing + 1) + "]";
    // One fill for all contours together: filled one by one, the holes in letters would be painted
    // over.
    sink.path += "f\n";
    const int id = writer_.addStream("/Type/XObject/Subtype/Form/BBox" + bbox, sink.path);
    it = forms_.emplace(glyph, id).first;
  }
  return "G" + std::to_string(glyph);
}

// Writes one font from the inside out, since each PDF object names the ids of those it refers to:
// font file, descriptor, descendant font, text map, and last the Type0 font that the resources
// point to.
void DocumentFonts::writeFont(FontRole role, std::string& fontResources) {
  Used& u = used_[static_cast<int>(role)];
  const ReportFace& face = ReportFonts::shared().face(role);
  const bool shapedFace = role == FontRole::sanskrit;
  if (shapedFace) u.glyphs.insert(sanskritSpaceGlyph());
  // Glyph 0 is what a missing character shows. It has to be added before the subset and the tag
  // are made from this set.
  u.glyphs.insert(0);

  // The subset keeps glyph ids so the code of a nominal glyph stays its id; it is given the
  // text's code points too, or HarfBuzz drops the cmap and viewers that re-shape lose it.
  std::unique_ptr<hb_subset_input_t, decltype(&hb_subset_input_destroy)> input(hb_subset_input_create_or_fail(),
                                                                               &hb_subset_input_destroy);
  if (!input) throw RenderError("encoding_failed", "Font subset unavailable");
  hb_set_t* glyphs = hb_subset_input_glyph_set(input.get());
  for (auto g : u.glyphs) hb_set_add(glyphs, g);
  hb_set_t* unicodes = hb_subset_input_unicode_set(input.get());
  for (auto cp : u.codePoints) hb_set_add(unicodes, cp);
  hb_subset_input_set_flags(input.get(), HB_SUBSET_FLAGS_RETAIN_GIDS | HB_SUBSET_FLAGS_NO_HINTING);
  hb_face_t* subset = hb_subset_or_fail(hb_font_get_face(face.font()), input.get());
  if (!subset) throw RenderError("encoding_failed", "Font subset unavailable");
  hb_blob_t* blob = hb_face_reference_blob(subset);
  unsigned length = 0;
  const char* data = hb_blob_get_data(blob, &length);
  // The data belongs to the blob, so it is copied before the blob is released.
  std::string bytes(data, length);
  hb_blob_destroy(blob);
  hb_face_destroy(subset);
  if (shapedFace) {
    // The font file has one advance per glyph, but several codes may use a glyph with different
    // ones. The largest is kept: 500 and 520 give 520.
    std::map<std::uint32_t, std::int32_t> minimum;
    for (const Shaped& s : shaped_) {
      auto& m = minimum[s.glyph];
      m = std::max(m, s.advanceUnits);
    }
    bytes = widenAdvances(bytes, minimum);
  }

  const std::string baseName = subsetTag(u.glyphs, role) + "+" + face.postScriptName();
  // Length1 is the length of the font file itself, so it can only be taken after widenAdvances may
  // have changed the bytes.
  const int fontFile = writer_.addStream("/Length1 " + std::to_string(bytes.size()), bytes);
  hb_font_extents_t ext{};
  hb_font_get_h_extents(face.font(), &ext);
  // PDF measures glyphs in thousandths of an em: at 2048 units per em, an advance of 1024 becomes
  // 500.
  const double perMille = 1000.0 / face.unitsPerEm();
  const int descriptor = writer_.add(
      "<</Type/FontDescriptor/FontName/" + baseName + "/Flags 4/FontBBox[-1000 " + pdf::num(ext.descender * perMille) +
      " 3000 " + pdf::num(ext.ascender * perMille) + "]/ItalicAngle " + (role == FontRole::italic ? "-10" : "0") +
      "/Ascent " + pdf::num(ext.ascender * perMille) + "/Descent " + pdf::num(ext.descender * perMille) +
      "/CapHeight " + pdf::num(ext.ascender * perMille) + "/StemV 80/FontFile2 " + std::to_string(fontFile) + " 0 R>>");

  std::string widths = "[";
  std::vector<std::pair<std::uint32_t, std::u32string>> mapping;
  std::string cidToGid;
  if (shapedFace) {
    // Every character id points at its glyph; ids below 256 are unused.
    const std::uint32_t maxCid = shaped_.empty() ? kFirstShapedId : shaped_.back().cid;
    // Two bytes per code, counted from zero, so code 256 has its glyph at bytes 512 and 513. Codes
    // without a record point at glyph 0.
    cidToGid.assign(static_cast<std::size_t>(maxCid + 1) * 2, '\0');
    for (const Shaped& s : shaped_) {
      cidToGid[s.cid * 2] = static_cast<char>(s.glyph >> 8);
      cidToGid[s.cid * 2 + 1] = static_cast<char>(s.glyph & 0xFF);
      // The width is the advance the text was laid out with, not the font's own, so viewers move
      // on by the same amount.
      widths += std::to_string(s.cid) + "[" + pdf::num(s.advanceUnits * perMille) + "]";
      mapping.emplace_back(s.cid, s.chars);
    }
  } else {
    for (auto g : u.glyphs) widths += std::to_string(g) + "[" + pdf::num(face.advance(g) * perMille) + "]";
    // Glyphs recorded without characters get a width but no text entry.
    for (const auto& [g, chars] : u.text) mapping.emplace_back(g, chars);
  }
  widths += "]";
  // The default width is zero, so a code missing from the list would not advance at all; each code
  // in use has to be listed.
  std::string cidFont = "<</Type/Font/Subtype/CIDFontType2/BaseFont/" + baseName +
                        "/CIDSystemInfo<</Registry(Adobe)/Ordering(Identity)/Supplement 0>>/FontDescriptor " +
                        std::to_string(descriptor) + " 0 R/DW 0/W " + widths;
  if (shapedFace) {
    cidFont += "/CIDToGIDMap " + std::to_string(writer_.addStream("", cidToGid)) + " 0 R>>";
  } else {
    cidFont += "/CIDToGIDMap/Identity>>";
  }
  const int descendant = writer_.add(cidFont);
  const std::string cmapName = shapedFace ? "KiravSanskrit" : "Kirav-" + std::string(fontRoleName(role));
  const int toUnicode = writer_.addStream("", toUnicodeCMap(cmapName, mapping));
  const int type0 =
      writer_.add("<</Type/Font/Subtype/Type0/BaseFont/" + baseName + "/Encoding/Identity-H/DescendantFonts[" +
                  std::to_string(descendant) + " 0 R]/ToUnicode " + std::to_string(toUnicode) + " 0 R>>");
  // Must be the same name that resourceName gave out for this role.
  fontResources += "/F" + std::to_string(static_cast<int>(role)) + " " + std::to_string(type0) + " 0 R";
}

// Call once, after all text and forms are done: later glyphs would be missing from the subsets,
// and a second call would write the fonts again. Form streams were already written by outlineForm,
// so here they only get their names, in the "G" plus glyph id form it returned.
void DocumentFonts::finish(std::string& fontResources, std::string& formResources) {
  for (FontRole role : kFontRoles) {
    if (used_[static_cast<int>(role)].used) writeFont(role, fontResources);
  }
  for (const auto& [glyph, id] : forms_)
    formResources += "/G" + std::to_string(glyph) + " " + std::to_string(id) + " 0 R";
}

}  // namespace kirav::reports
