/*
 * Checks how report text is divided among fonts and how whole reports are drawn or refused. The
 * TextRuns tests look at the faces, widths and characters that measureText and measureRun return.
 * The PdfRender tests draw reports and look at the bytes, at what a command-line tool reads from
 * them, or at the failure. Both drawing functions return a variant of RenderedPdf and
 * RenderFailure, and std::get on the wrong one throws, so the kind is usually asserted first.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <thread>

#include "kirav/reports/pdf-pages.hpp"
#include "kirav/reports/pdf-render.hpp"
#include "kirav/reports/report-fonts.hpp"
#include "specimen-support.hpp"

namespace kirav::reports {
namespace {

using namespace testing;

TEST(TextRuns, EachClusterGoesToTheFirstFaceThatDrawsIt) {
  struct Case {
    std::string name, text;
    FontRole font;
    std::vector<FontRole> faces;
  };
  // Neighbouring clusters with the same face share one run. `Lagna मेष ☉` therefore gives four:
  // the Latin word with its blank, the Devanagari, the second blank back in the regular face, and
  // the symbol.
  const std::vector<Case> cases = {
      {"one face draws it all", "Birth Details", FontRole::regular, {FontRole::regular}},
      {"Latin, Devanagari and a symbol",
       "Lagna मेष ☉",
       FontRole::regular,
       {FontRole::regular, FontRole::sanskrit, FontRole::regular, FontRole::symbols}},
      {"Sanskrit face draws its own text and ignores joiners", "क्\u200Dष", FontRole::sanskrit, {FontRole::sanskrit}},
      {"Latin in a Sanskrit operation stays in the Sanskrit face when it has the letters",
       "ॐ Om",
       FontRole::sanskrit,
       {FontRole::sanskrit}},
      {"a joiner in Latin text needs no fallback face",
       "Soft\u00ADhyphen and\u200Djoiner",
       FontRole::regular,
       {FontRole::regular}},
      {"mono falls back to regular for a letter it lacks, then symbols",
       "12 ♄",
       FontRole::mono,
       {FontRole::mono, FontRole::symbols}},
  };
  for (const auto& c : cases) {
    const auto runs = measureText(c.font, utf8ToUtf32(c.text), 10);
    std::vector<FontRole> faces;
    std::u32string joined;
    for (const auto& r : runs) {
      faces.push_back(r.face);
      joined += r.text;
      EXPECT_FALSE(r.missingGlyph) << c.name;
    }
    EXPECT_EQ(faces, c.faces) << c.name;
    // Splitting must lose no character: a soft hyphen or joiner calls for no fallback face, yet it
    // stays in the text of its run.
    EXPECT_EQ(joined, utf8ToUtf32(c.text)) << c.name;
  }
}

TEST(TextRuns, NominalRunsUseTheFacesOwnAdvancesWithoutKerning) {
  const auto& face = ReportFonts::shared().face(FontRole::regular);
  // A and V are a pair that fonts commonly kern, so applied kerning would make the run narrower
  // than the plain sum below.
  const auto run = measureRun(FontRole::regular, U"AVAV", 10);
  double expected = 0;
  // Advances are in font units, so each is scaled by size over unitsPerEm: 600 units of 1000 would
  // be 6 at size 10.
  for (char32_t c : std::u32string(U"AVAV")) expected += face.advance(face.glyphFor(c)) * 10.0 / face.unitsPerEm();
  EXPECT_DOUBLE_EQ(run.width, expected);
  // Twice the size must give exactly twice the width, which rules out rounding at a given size.
  EXPECT_DOUBLE_EQ(measureRun(FontRole::regular, U"AVAV", 20).width, 2 * run.width);
}

TEST(TextRuns, ShapedCharactersAreSpreadOverTheClustersGlyphs) {
  // A conjunct of fewer glyphs than characters gives every character to some glyph; a lone mark
  // on a dotted circle leaves one glyph without characters, drawn as an outline.
  for (const std::u32string text : {U"क्ष्म्य", U"श्री", U"र्कीं", U"ि"}) {
    const auto run = measureRun(FontRole::sanskrit, text, 12);
    std::u32string carried;
    for (const auto& g : run.glyphs) carried += g.chars;
    // Glyphs come in drawing order, which in Devanagari can differ from the order of the
    // characters: the leading र् of the third text is drawn after its consonant. Sorting both
    // sides removes the order but still counts repeated characters.
    std::u32string sorted = carried, source(text);
    std::sort(sorted.begin(), sorted.end());
    std::sort(source.begin(), source.end());
    EXPECT_EQ(sorted, source);
    EXPECT_GT(run.width, 0);
  }
  const auto lone = measureRun(FontRole::sanskrit, U"ि", 12);
  // The sign alone has no consonant to sit on, so shaping adds a dotted circle: two glyphs for one
  // character, and one of them must go without.
  ASSERT_EQ(lone.glyphs.size(), 2u);
  EXPECT_EQ(std::count_if(lone.glyphs.begin(), lone.glyphs.end(), [](const RunGlyph& g) { return g.chars.empty(); }),
            1);
}

TEST(TextRuns, AClusterNoFaceDrawsBecomesTheMissingGlyphBoxAndANote) {
  // A Tamil place name: no packaged face has Tamil.
  const auto runs = measureText(FontRole::regular, utf8ToUtf32("Madurai மதுரை"), 10);
  bool missing = false;
  for (const auto& r : runs) missing |= r.missingGlyph;
  EXPECT_TRUE(missing);

  DrawReport r = pageFrame(1);
  r.operations.push_back(textOp(0, 10, "Madurai மதுரை"));
  auto result = drawReportPdf(r, {}, {});
  ASSERT_TRUE(std::holds_alternative<RenderedPdf>(result)) << std::get<RenderFailure>(result).details;
  const auto& pdf = std::get<RenderedPdf>(result);
  // An undrawable cluster does not fail the report: the PDF is still made and the loss is told in
  // its notes.
  ASSERT_FALSE(pdf.notes.empty());
  EXPECT_EQ(pdf.notes[0].reason, "unsupported_glyph");
  // The index counts the report's own operations; those of the frame's header and footer are not
  // in that list.
  EXPECT_EQ(pdf.notes[0].operation, 0u);
  const auto dir = scratchDir("tamil");
  writeFile(dir / "t.pdf", pdf.bytes);
  // The dash sends the text to standard output, where run collects it. The Tamil word must still
  // be extracted although only boxes are drawn for it.
  const std::string text = run("pdftotext " + (dir / "t.pdf").string() + " -");
  EXPECT_NE(text.find("Madurai மதுரை"), std::string::npos) << text;
  std::filesystem::remove_all(dir);
}

TEST(PdfRender, MixedRunsShareTheOperationsBaseline) {
  DrawReport r = pageFrame(1);
  r.operations.push_back(textOp(0, 10, "Lagna मेष ☉", FontRole::regular, 12));
  auto result = drawReportPdf(r, {}, {});
  ASSERT_TRUE(std::holds_alternative<RenderedPdf>(result));
  const auto dir = scratchDir("baseline");
  writeFile(dir / "b.pdf", std::get<RenderedPdf>(result).bytes);
  const std::string trace = run("mutool trace " + (dir / "b.pdf").string() + " 2>/dev/null");
  std::filesystem::remove_all(dir);
  // Every glyph of the operation (three faces) on one y.
  std::set<std::string> ys;
  std::set<std::string> fonts;
  for (std::size_t at = trace.find("<span font=\""); at != std::string::npos;
       at = trace.find("<span font=\"", at + 1)) {
    const std::string font = trace.substr(at + 12, trace.find('"', at + 12) - at - 12);
    const std::size_t end = trace.find("</span>", at);
    // Bounded by the span's closing tag, so glyphs of the next span aren't booked under this font.
    for (std::size_t g = trace.find(" y=\"", at); g != std::string::npos && g < end; g = trace.find(" y=\"", g + 1)) {
      const std::string y = trace.substr(g + 4, trace.find('"', g + 4) - g - 4);
      // Keeps the glyphs of the tested line; the header and footer text of the frame would add
      // baselines and a font of their own.
      if (std::stod(y) > 700 && std::stod(y) < 780) {
        ys.insert(y);
        fonts.insert(font);
      }
    }
  }
  // Shows that the fallback faces were really used; with a single font, the one baseline checked
  // next would prove little.
  EXPECT_EQ(fonts.size(), 3u);
  EXPECT_EQ(ys.size(), 1u);
}

TEST(PdfRender, FailuresCarryTheirCodes) {
  struct Case {
    std::string name;
    std::function<void(DrawReport&)> change;
    std::string code, fragment;
  };
  // Each change spoils one thing in a fresh one-page frame, so the expected code can be traced to
  // it.
  const std::vector<Case> cases = {
      {"another artwork catalogue", [](DrawReport& r) { r.artworkVersion = "temples-0"; }, "artwork_failed",
       "Unsupported artwork catalogue"},
      {"a logo wider than the content",
       [](DrawReport& r) {
         // The right edge decides here, 450 + 180 = 630, not the width by itself.
         r.logos.push_back({450, 10, 180, 60});
       },
       "layout_failed", "Report logo exceeds the page content area"},
      {"a logo reaching below the page",
       [](DrawReport& r) {
         // Fails at its lower edge, 700 + 100 = 800, although its width fits.
         r.logos.push_back({0, 700, 100, 100});
       },
       "layout_failed", "Report logo exceeds the page content area"},
      {"no pages", [](DrawReport& r) { r.pages.clear(); }, "layout_failed", "pagination_limit"},
      {"bad path data",
       [](DrawReport& r) {
         DrawOperation p;
         p.kind = DrawKind::path;
         p.y = 10;
         p.height = 10;
         // The closing `L` lacks the coordinates it needs.
         p.d = "M0 0 L";
         r.operations.push_back(p);
       },
       "layout_failed", "\"operation\":\"path\""},
  };
  for (const auto& c : cases) {
    DrawReport r = pageFrame(1);
    c.change(r);
    auto result = drawReportPdf(r, {}, {});
    ASSERT_TRUE(std::holds_alternative<RenderFailure>(result)) << c.name;
    const auto& f = std::get<RenderFailure>(result);
    EXPECT_EQ(f.code, c.code) << c.name;
    EXPECT_NE(f.details.find(c.fragment), std::string::npos) << c.name << ": " << f.details;
  }
}

TEST(PdfRender, StopsBetweenPagesWhenCancelledAndReportsProgress) {
  DrawReport r = pageFrame(5);
  std::stop_source stop;
  std::vector<std::size_t> done;
  auto result = drawReportPdf(
      r,
      [&](std::string_view stage, std::optional<std::size_t> d, std::optional<std::size_t> total) {
        // The stage name also arrives when nothing has failed. Asking for both numbers and a total
        // of 5 leaves the messages that count pages.
        if (stage == "layout_failed" && d && total && *total == 5) {
          done.push_back(*d);
          // Requested from inside the callback and not by a timer, so the drawing is stopped at
          // the same point in each run.
          if (*d == 2) stop.request_stop();
        }
      },
      stop.get_token());
  ASSERT_TRUE(std::holds_alternative<RenderFailure>(result));
  EXPECT_EQ(std::get<RenderFailure>(result).code, "cancelled");
  // The 0 is reported before any page is done. That no 3 follows shows that the stop took effect
  // before the third page was reported.
  EXPECT_EQ(done, (std::vector<std::size_t>{0, 1, 2}));
}

TEST(PdfRender, LaidOutRecordWithoutContentFailsPagination) {
  LaidOutReport report;
  report.header.height = 20;
  report.header.operations.push_back(TextOperation{0, 0, 10, 10, "x", 9, ReportFont::regular, {}});
  report.footer = report.header;
  // A link alone doesn't count as content: the report has an operation and still ends in
  // `pagination_limit`, like one without pages.
  report.operations.push_back(LinkOperation{0, 0, 10, 10, "#a"});
  auto result = renderReportPdf(report, {}, {});
  ASSERT_TRUE(std::holds_alternative<RenderFailure>(result));
  EXPECT_EQ(std::get<RenderFailure>(result).code, "layout_failed");
  EXPECT_NE(std::get<RenderFailure>(result).details.find("pagination_limit"), std::string::npos);
}

}  // namespace
}  // namespace kirav::reports

namespace kirav::reports {
namespace {

TEST(PdfRender, ConcurrentReportsShareFacesAndDrawingsAndAgree) {
  // Engines draw one report at a time, but the faces and parsed drawings are process-wide.
  DrawReport r = testing::pageFrame(3);
  // The text needs the regular, Sanskrit and symbol faces, so both threads reach for several
  // shared faces at once.
  r.operations.push_back(testing::textOp(0, 10, "Lagna मेष ☉ क्षत्रिय"));
  std::string a, b;
  // Each thread fills a string of its own, and the strings are read only after both joins.
  std::thread t1([&] { a = std::get<RenderedPdf>(drawReportPdf(r, {}, {})).bytes; });
  std::thread t2([&] { b = std::get<RenderedPdf>(drawReportPdf(r, {}, {})).bytes; });
  t1.join();
  t2.join();
  EXPECT_FALSE(a.empty());
  // Holds only while the file contains nothing that changes from one drawing to the next, such as
  // a time or a random id.
  EXPECT_EQ(a, b);
}

}  // namespace
}  // namespace kirav::reports
