/*
 * Splits text into runs that can each be drawn with one face, and converts between UTF-8 and
 * UTF-32. Text that the requested face can draw goes to measureRun whole. Otherwise it is cut into
 * grapheme clusters, a face is picked for each cluster from a fallback order, neighbours with the
 * same face are joined, and the pieces are measured in text order. Offsets passed between these
 * steps count UTF-32 code points, so the UTF-16 boundaries ICU reports are converted first.
 */
#include <unicode/brkiter.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <memory>

#include "kirav/reports/report-assets.hpp"
#include "kirav/reports/report-fonts.hpp"

namespace kirav::reports {
namespace {

bool faceDraws(const ReportFace& face, char32_t cp) {
  // Joiners, soft hyphens and other default-ignorable characters draw nothing in any face: the
  // shaper consumes them and the nominal runs leave them out, so they never force a fallback.
  if (u_hasBinaryProperty(static_cast<UChar32>(cp), UCHAR_DEFAULT_IGNORABLE_CODE_POINT)) return true;
  return face.canDraw(cp);
}

bool drawsAll(const ReportFace& face, std::u32string_view text) {
  for (char32_t cp : text) {
    if (!faceDraws(face, cp)) return false;
  }
  return true;
}

// Grapheme clusters by ICU's rules for Sanskrit, as UTF-32 index ranges.
std::vector<std::pair<std::size_t, std::size_t>> clusters(std::u32string_view text) {
  icu::UnicodeString u =
      icu::UnicodeString::fromUTF32(reinterpret_cast<const UChar32*>(text.data()), static_cast<int32_t>(text.size()));
  // A failed creation can leave the iterator null, so the status has to be checked before setText
  // uses it.
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::BreakIterator> it(icu::BreakIterator::createCharacterInstance(icu::Locale("sa"), status));
  if (U_FAILURE(status)) throw RenderError("layout_failed", "Text segmentation unavailable");
  it->setText(u);
  std::vector<std::pair<std::size_t, std::size_t>> out;
  std::int32_t prev = it->first();
  std::size_t prevCp = 0;
  // first() has already given boundary 0, so each step closes one range, and empty text yields
  // none. The boundary b counts UTF-16 units: for U+1F600 followed by "a" the boundaries 2 and 3
  // become the ranges 0-1 and 1-2.
  for (std::int32_t b = it->next(); b != icu::BreakIterator::DONE; b = it->next()) {
    const std::size_t cp = static_cast<std::size_t>(u.countChar32(0, b));
    out.emplace_back(prevCp, cp);
    prevCp = cp;
    prev = b;
  }
  (void)prev;
  return out;
}

}  // namespace

FontRole fontRoleOf(ReportFont font) {
  switch (font) {
    case ReportFont::regular:
      return FontRole::regular;
    case ReportFont::bold:
      return FontRole::bold;
    case ReportFont::sanskrit:
      return FontRole::sanskrit;
    case ReportFont::italic:
      return FontRole::italic;
    case ReportFont::mono:
      return FontRole::mono;
    case ReportFont::monoBold:
      return FontRole::monoBold;
  }
  // A value that no case names falls back to the regular face.
  return FontRole::regular;
}

std::vector<MeasuredRun> measureText(FontRole role, std::u32string_view text, double size) {
  const ReportFonts& fonts = ReportFonts::shared();
  // Empty text also returns here with one run, because drawsAll is true when there is nothing to
  // check.
  if (drawsAll(fonts.face(role), text)) return {measureRun(role, text, size)};

  // The requested face comes first and none is listed twice: bold gives bold, regular, symbols,
  // sanskrit, while regular gives regular, symbols, sanskrit.
  std::vector<FontRole> order{role};
  for (FontRole r : {FontRole::regular, FontRole::symbols, FontRole::sanskrit}) {
    if (std::find(order.begin(), order.end(), r) == order.end()) order.push_back(r);
  }
  struct Piece {
    FontRole face;
    bool missing;
    std::size_t begin, end;
  };
  std::vector<Piece> pieces;
  for (const auto& [b, e] : clusters(text)) {
    const std::u32string_view cluster = text.substr(b, e - b);
    Piece piece{role, true, b, e};
    for (FontRole r : order) {
      // One face must draw the whole cluster, so a base letter is never separated from its marks.
      if (drawsAll(fonts.face(r), cluster)) {
        piece.face = r;
        piece.missing = false;
        break;
      }
    }
    // Joined neighbours are measured as one run, while a missing cluster is never joined and keeps
    // its own box. Clusters a, b, missing, missing, c give four pieces: ab, box, box, c.
    if (!pieces.empty() && !piece.missing && !pieces.back().missing && pieces.back().face == piece.face) {
      pieces.back().end = e;
    } else {
      pieces.push_back(piece);
    }
  }
  std::vector<MeasuredRun> runs;
  for (const Piece& p : pieces) {
    const std::u32string_view part = text.substr(p.begin, p.end - p.begin);
    if (!p.missing) {
      runs.push_back(measureRun(p.face, part, size));
      continue;
    }
    // The face's missing-glyph box stands for the whole cluster; the text stays extractable.
    const ReportFace& face = fonts.face(role == FontRole::sanskrit ? FontRole::regular : role);
    MeasuredRun run;
    run.face = face.role();
    run.text = part;
    run.missingGlyph = true;
    RunGlyph g;
    g.glyph = 0;
    g.advanceUnits = face.advance(0);
    g.advance = g.advanceUnits * size / face.unitsPerEm();
    run.width = g.advance;
    run.glyphs.push_back(g);
    runs.push_back(std::move(run));
  }
  return runs;
}

// Malformed input never fails: a bad position yields U+FFFD and moves on by one byte, so decoding
// picks up again at the next good lead byte. E2 82 41 gives U+FFFD, U+FFFD, "A".
std::u32string utf8ToUtf32(std::string_view s) {
  std::u32string out;
  out.reserve(s.size());
  std::size_t i = 0;
  while (i < s.size()) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    // The top bits of the lead byte give the length. A stray continuation byte such as 82 matches
    // no pattern and gets length 0, which is refused below.
    int len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    char32_t cp = len == 1 ? c : len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
    bool ok = len > 0 && i + len <= s.size();
    for (int k = 1; ok && k < len; ++k) {
      const unsigned char cc = static_cast<unsigned char>(s[i + k]);
      if ((cc & 0xC0) != 0x80) ok = false;
      cp = (cp << 6) | (cc & 0x3F);
    }
    // Refuses longer spellings than needed (C0 80 decodes to 0, below 0x80), surrogates (ED A0 80
    // decodes to D800) and values past the Unicode range.
    if (ok && ((len == 2 && cp < 0x80) || (len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000) || cp > 0x10FFFF ||
               (cp >= 0xD800 && cp <= 0xDFFF))) {
      ok = false;
    }
    if (!ok) {
      out.push_back(0xFFFD);
      ++i;
      continue;
    }
    out.push_back(cp);
    i += static_cast<std::size_t>(len);
  }
  return out;
}

// Restores the bytes of text that utf8ToUtf32 decoded without a replacement; a replaced byte comes
// back as the three bytes of U+FFFD. U+20AC takes the third branch and gives E2 82 AC.
std::string utf32ToUtf8(std::u32string_view text) {
  std::string out;
  for (char32_t cp : text) {
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      out += static_cast<char>(0xC0 | (cp >> 6));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      out += static_cast<char>(0xE0 | (cp >> 12));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (cp >> 18));
      out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }
  return out;
}

}  // namespace kirav::reports
