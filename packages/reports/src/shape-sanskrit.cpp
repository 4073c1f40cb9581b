#include <hb.h>
#include <unicode/uchar.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>

#include "kirav/reports/report-assets.hpp"
#include "kirav/reports/report-fonts.hpp"

namespace kirav::reports {
namespace {

MeasuredRun measureNominal(const ReportFace& face, std::u32string_view text, double size) {
  MeasuredRun run;
  run.face = face.role();
  run.text = text;
  const double scale = size / face.unitsPerEm();
  double pen = 0;
  run.glyphs.reserve(text.size());
  for (char32_t cp : text) {
    RunGlyph g;
    g.glyph = face.glyphFor(cp);
    // A default-ignorable character the face lacks is not drawn (never the missing-glyph box).
    if (g.glyph == 0 && u_hasBinaryProperty(static_cast<UChar32>(cp), UCHAR_DEFAULT_IGNORABLE_CODE_POINT)) continue;
    g.advanceUnits = face.advance(g.glyph);
    g.x = pen * scale;
    g.advance = g.advanceUnits * scale;
    g.chars.assign(1, cp);
    pen += g.advanceUnits;
    run.glyphs.push_back(std::move(g));
  }
  run.width = pen * scale;
  return run;
}

// HarfBuzz's shaping of one Sanskrit run; clusters are UTF-32 indices since the buffer is fed
// UTF-32. Characters of a cluster are spread over its glyphs, so a conjunct of three glyphs for
// two characters leaves one glyph without characters, drawn as an outline.
MeasuredRun shapeSanskrit(const ReportFace& face, std::u32string_view text, double size) {
  MeasuredRun run;
  run.face = face.role();
  run.text = text;
  std::unique_ptr<hb_buffer_t, decltype(&hb_buffer_destroy)> buffer(hb_buffer_create(), &hb_buffer_destroy);
  hb_buffer_add_utf32(buffer.get(), reinterpret_cast<const uint32_t*>(text.data()), static_cast<int>(text.size()), 0,
                      static_cast<int>(text.size()));
  {
    // HarfBuzz keeps process-wide language and shaper-plan caches whose lock-free updates the
    // thread checker cannot see into; one shaping at a time costs nothing in an engine that
    // draws one report at a time.
    static std::mutex shaping;
    std::lock_guard lock(shaping);
    hb_buffer_guess_segment_properties(buffer.get());
    hb_shape(face.font(), buffer.get(), nullptr, 0);
  }
  unsigned count = 0;
  const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer.get(), &count);
  unsigned posCount = 0;
  const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buffer.get(), &posCount);
  if (count > 0 && (pos == nullptr || posCount != count)) {
    throw RenderError("layout_failed", "Sanskrit glyph position unavailable", "shaping_glyph");
  }
  const double scale = size / face.unitsPerEm();
  const bool rtl = HB_DIRECTION_IS_BACKWARD(hb_buffer_get_direction(buffer.get()));

  // Cluster start -> its end: the next larger cluster value present in the output.
  std::vector<std::uint32_t> starts;
  starts.reserve(count);
  for (unsigned i = 0; i < count; ++i) starts.push_back(infos[i].cluster);
  std::vector<std::uint32_t> sorted = starts;
  std::sort(sorted.begin(), sorted.end());
  sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
  auto clusterEnd = [&](std::uint32_t start) -> std::uint32_t {
    const auto it = std::upper_bound(sorted.begin(), sorted.end(), start);
    return it == sorted.end() ? static_cast<std::uint32_t>(text.size()) : *it;
  };

  double pen = 0;
  run.glyphs.resize(count);
  std::vector<double> xUnits(count);
  unsigned i = 0;
  while (i < count) {
    unsigned j = i;
    while (j < count && infos[j].cluster == infos[i].cluster) ++j;
    const std::uint32_t start = infos[i].cluster;
    const std::uint32_t end = std::max(start, clusterEnd(start));
    const std::size_t nChars = end - start;
    const std::size_t n = j - i;
    for (unsigned k = 0; k < n; ++k) {
      const unsigned gi = i + k;
      if (infos[gi].codepoint == 0) {
        throw RenderError("layout_failed", "Sanskrit glyph unavailable", "shaping_glyph");
      }
      RunGlyph& g = run.glyphs[gi];
      g.glyph = infos[gi].codepoint;
      const std::size_t from = k * nChars / n;
      const std::size_t to = (k + 1) * nChars / n;
      g.chars.assign(text.substr(start + from, to - from));
      xUnits[gi] = pen + pos[gi].x_offset;
      g.x = xUnits[gi] * scale;
      g.y = pos[gi].y_offset * scale;
      pen += pos[gi].x_advance;
    }
    i = j;
  }
  (void)rtl;
  // Each glyph's advance reaches to the next glyph that carries characters, so the text
  // positions of a viewer's extraction follow the drawn glyphs.
  double nextX = pen;
  for (unsigned k = count; k-- > 0;) {
    RunGlyph& g = run.glyphs[k];
    const double adv = nextX - xUnits[k];
    g.advanceUnits = static_cast<std::int32_t>(std::lround(adv));
    g.advance = adv * scale;
    if (!g.chars.empty()) nextX = xUnits[k];
  }
  run.width = pen * scale;
  return run;
}

}  // namespace

MeasuredRun measureRun(FontRole role, std::u32string_view text, double size) {
  const ReportFace& face = ReportFonts::shared().face(role);
  if (role == FontRole::sanskrit) return shapeSanskrit(face, text, size);
  return measureNominal(face, text, size);
}

}  // namespace kirav::reports
