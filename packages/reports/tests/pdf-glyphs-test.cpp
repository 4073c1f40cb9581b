// The glyphs the PDF shows for Sanskrit text, as MuPDF traces them (outline forms identified
// through the embedded subset), against hb-shape's shaping of the same lines.
#include <gtest/gtest.h>
#include <unistd.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "kirav/reports/pdf-pages.hpp"
#include "specimen-support.hpp"

namespace kirav::reports {
namespace {

using namespace testing;

// Draws each line into a real PDF and gives the script the text, size and place it should have.
// The lines hold conjuncts, reordered vowel signs and stacked marks, where a shaping mistake would
// change the glyphs or their positions.
TEST(PdfGlyphs, SanskritGlyphsMatchHbShapeWithinAHundredthOfAPoint) {
  const std::vector<std::pair<std::string, double>> lines = {
      {"ॐ श्री गणेशाय नमः", 14},
      {"भगवन्परमं पुण्यं गुह्यं वेदाङ्गमुत्तमम् ।", 13},
      {"त्रिस्कन्धं ज्यौतिषं होरा गणितं संहितेति च ॥", 12.5},
      {"अग्निमीळे पुरोहितं यज्ञस्य देवमृत्विजम्", 16},
      {"र्कीं क्त्र्य द्ध्र्य ङ्क्ष्व र्तृ क़ि", 18},
      // Lone marks are shaped on a dotted circle: more glyphs than characters, so outlines.
      {"ि ् ं ँ ः", 20},
  };
  DrawReport r = pageFrame(1);
  // The header is cut down to one Latin line, so it adds no Sanskrit glyphs to those being
  // compared.
  r.header.operations.clear();
  r.header.operations.push_back(textOp(0, 4, "kirav", FontRole::regular, 8));
  nlohmann::json expectedLines = nlohmann::json::array();
  const auto& g = r.geometry;
  const double ascent = ReportFonts::shared().face(FontRole::sanskrit).ascentPerMille();
  double y = 10;
  for (const auto& [text, size] : lines) {
    r.operations.push_back(textOp(7.5, y, text, FontRole::sanskrit, size));
    // PDF measures upwards from the bottom of the page and the layout downwards from the top of
    // the content, so the top band, y and the ascent are taken off the page height. The ascent is
    // per thousand of the size: 900 at size 20 would put the baseline 18 pt under the top of the
    // line.
    expectedLines.push_back({{"text", text},
                             {"x", g.sideMargin + 7.5},
                             {"baseline", g.height - g.topBand - y - ascent * size / 1000},
                             {"size", size}});
    // Spacing grows with the size, so tall stacks stay apart: after size 14 at y 10 the next line
    // starts at 40.8.
    y += size * 2.2;
  }
  auto result = drawReportPdf(r, {}, {});
  ASSERT_TRUE(std::holds_alternative<RenderedPdf>(result)) << std::get<RenderFailure>(result).details;
  const auto dir = scratchDir("glyphs");
  writeFile(dir / "glyphs.pdf", std::get<RenderedPdf>(result).bytes);
  writeFile(dir / "lines.json", expectedLines.dump());
  // A second copy for looking at afterwards, as the scratch directory is removed at the end.
  writeFile(artifactsDir() / "glyphs.pdf", std::get<RenderedPdf>(result).bytes);
  const std::string face = std::string(KIRAV_SOURCE_ROOT) +
                           "/packages/reports/fonts/node_modules/@expo-google-fonts/noto-sans-devanagari/400Regular/"
                           "NotoSansDevanagari_400Regular.ttf";
  int rc = 0;
  const std::string out =
      run("/usr/bin/python3 " + std::string(KIRAV_SOURCE_ROOT) + "/packages/reports/tests/tools/check-glyphs.py " +
              (dir / "glyphs.pdf").string() + " " + face + " " + (dir / "lines.json").string() + " 2>&1",
          &rc);
  // The command sends stderr to the same output, so a Python error shows up in this message.
  ASSERT_EQ(rc, 0) << out;
  std::istringstream in(out);
  // The script prints the largest error and then the number of glyphs. If they cannot be read,
  // compared is left at 0 and the check for more than 80 glyphs fails.
  double worst = 1;
  std::size_t compared = 0;
  in >> worst >> compared;
  std::printf("Sanskrit glyphs vs hb-shape: %zu glyphs, largest error %.6f pt\n", compared, worst);
  if (const char* figures = std::getenv("KIRAV_FIGURES_FILE")) {
    std::ofstream(figures, std::ios::app)
        << "reports: Sanskrit glyphs vs hb-shape, " << compared << " glyphs, largest error " << worst << " pt\n";
  }
  EXPECT_GT(compared, 80u);
  EXPECT_LT(worst, 0.01);
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace kirav::reports
