// The temple drawings and their path data: the catalogue against the packaged files, the
// strict reader's refusals, path data and transforms against npm svgpath, and each drawing as
// the PDF shows it against rsvg-convert's rendering.
#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <cstring>
#include <random>
#include <set>

#include "kirav/reports/artwork.hpp"
#include "kirav/reports/pdf-pages.hpp"
#include "kirav/reports/report-assets.hpp"
#include "kirav/runtime/bytes.hpp"
#include "specimen-support.hpp"

namespace kirav::reports {
namespace {

using namespace testing;
namespace fs = std::filesystem;

// Reads the drawing from the source tree rather than the packaged assets, so the catalogue test
// has something independent to compare the packaged bytes with.
std::string templeFile(std::string_view file) {
  return readFile(fs::path(KIRAV_SOURCE_ROOT) / "packages/reports/artwork/temples" / std::string(file));
}

TEST(Artwork, CatalogueDigestsAreThoseOfThePackagedDistinctDrawings) {
  std::set<std::string> digests;
  for (const auto& e : reportArtworkCatalogue()) {
    const std::string_view packaged = readPackagedAsset(artworkAddress(e.file), "artwork_failed");
    EXPECT_EQ(runtime::sha256Hex(packaged), e.sha256) << e.file;
    EXPECT_EQ(packaged, templeFile(e.file)) << e.file;
    EXPECT_LT(packaged.size(), kArtworkMaxBytes) << e.file;
    // A set keeps equal digests once, so two catalogue entries with the same drawing would leave
    // the count below short of 54.
    digests.insert(std::string(e.sha256));
    const Artwork art = parseArtwork(packaged, e.name, e.location);
    EXPECT_GT(art.paths.size(), 10u) << e.file;
  }
  EXPECT_EQ(digests.size(), 54u);
  // An address that is not packaged must raise RenderError, not hand back empty data.
  EXPECT_THROW(readPackagedAsset("/storage/v1/object/public/company/temples/none.svg", "artwork_failed"), RenderError);
}

TEST(Artwork, ReaderRefusesWhatItCannotDrawSafely) {
  const std::string ok =
      R"~(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 100 50"><path d="M0 0L10 10"/></svg>)~";
  // The plain document has to parse first; otherwise the cases built from it could be refused for
  // a reason other than the one they name.
  ASSERT_NO_THROW(parseArtwork(ok, "n", "l"));
  auto svg = [](const std::string& attrs, const std::string& body) {
    return R"~(<svg xmlns="http://www.w3.org/2000/svg" )~" + attrs + ">" + body + "</svg>";
  };
  const std::string vb = R"~(viewBox="0 0 100 50")~";
  struct Case {
    std::string name, text, message;
  };
  // Each case spoils one aspect of a small document and gives the exact message expected. The last
  // one adds only spaces to the valid document, so its length is what gets refused.
  const std::vector<Case> cases = {
      {"doctype", "<!DOCTYPE svg>" + ok, "Unsupported artwork declaration"},
      {"entity", "<!DOCTYPE svg [<!ENTITY x \"y\">]>" + ok, "Unsupported artwork declaration"},
      {"entity in lower case", "<!doctype svg [<!entity x \"y\">]>" + ok, "Unsupported artwork declaration"},
      {"style element", svg(vb, "<style>path{}</style>"), "Unsupported artwork: style"},
      {"image element", svg(vb, "<image href=\"x.png\"/>"), "Unsupported artwork: image"},
      {"skew", svg(vb, R"~(<g transform="skewX(10)"><path d="M0 0"/></g>)~"), "Unsupported artwork transform"},
      {"matrix", svg(vb, R"~(<path transform="matrix(1 0 0 1 0 0)" d="M0 0"/>)~"), "Unsupported artwork transform"},
      {"junk after a transform", svg(vb, R"~(<path transform="translate(1) x" d="M0 0"/>)~"),
       "Unsupported artwork transform"},
      {"non-finite transform", svg(vb, R"~(<path transform="rotate(1e999)" d="M0 0"/>)~"), "Invalid artwork transform"},
      {"two-number rotate", svg(vb, R"~(<path transform="rotate(1 2)" d="M0 0"/>)~"), "Invalid artwork transform"},
      {"view box origin", svg(R"~(viewBox="1 0 100 50")~", ""), "Unsupported artwork viewBox"},
      {"view box of three", svg(R"~(viewBox="0 0 100")~", ""), "Unsupported artwork viewBox"},
      {"zero width", svg(R"~(viewBox="0 0 0 50")~", ""), "Unsupported artwork viewBox"},
      {"no view box", svg("", ""), "Unsupported artwork viewBox"},
      {"too wide", svg(R"~(viewBox="0 0 5001 50")~", ""), "Invalid report artwork"},
      {"root not svg", R"~(<g viewBox="0 0 1 1"/>)~", "Invalid report artwork"},
      {"opacity above one", svg(vb, R"~(<path opacity="1.5" d="M0 0"/>)~"), "Invalid report artwork"},
      {"stroke too wide", svg(vb, R"~(<path stroke-width="21" d="M0 0"/>)~"), "Invalid report artwork"},
      {"bad path data", svg(vb, R"~(<path d="M0 0 L1"/>)~"), "Invalid report artwork"},
      {"broken XML", R"~(<svg viewBox="0 0 1 1"><g></svg>)~", "Invalid artwork XML: error: mismatched tag"},
      {"too large", ok + std::string(kArtworkMaxBytes, ' '), "Packaged report asset exceeds its limit"},
  };
  for (const auto& c : cases) {
    try {
      parseArtwork(c.text, "n", "l");
      ADD_FAILURE() << c.name << " was accepted";
    } catch (const RenderError& e) {
      EXPECT_EQ(e.code, "artwork_failed") << c.name;
      // Comparing the message shows which check stopped the document; a refusal for another reason
      // fails the case.
      EXPECT_EQ(std::string(e.what()), c.message) << c.name;
    }
  }
  // Each of the 1001 paths is valid by itself, so the refusal has to come from the document as a
  // whole.
  std::string many = R"~(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 10 10">)~";
  for (int i = 0; i < 1001; ++i) many += R"~(<path d="M0 0L1 1"/>)~";
  EXPECT_THROW(parseArtwork(many + "</svg>", "n", "l"), RenderError);
}

TEST(Artwork, OpacityMultipliesAndStrokeWidthInheritsDownTheTree) {
  const Artwork art = parseArtwork(
      R"~(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 100 50" stroke-width="2"><g opacity="0.5" transform="translate(10 5)"><g opacity="0.5" stroke-width="3" transform="scale(2)"><circle cx="1" cy="2" r="3"/></g><rect x="1" y="1" width="2" height="3"/><line x1="0" y1="0" x2="4" y2="5"/></g></svg>)~",
      "n", "l");
  ASSERT_EQ(art.paths.size(), 3u);
  // Nested opacities multiply, 0.5 x 0.5 = 0.25, whereas the inner stroke width 3 replaces the
  // outer 2 and is not scaled by the transform.
  EXPECT_DOUBLE_EQ(art.paths[0].opacity, 0.25);
  EXPECT_DOUBLE_EQ(art.paths[0].width, 3);
  // The outer transform applies last: scale(2) and then translate(10 5) takes the point 1,2 to
  // 12,9.
  EXPECT_EQ(art.paths[0].matrix, (Matrix{2, 0, 0, 2, 10, 5}));
  // The circle becomes two half arcs from its leftmost point, 1 - 3 = -2, to its rightmost, 1 + 3
  // = 4, and back.
  EXPECT_EQ(art.paths[0].d, "M-2 2A3 3 0 1 0 4 2A3 3 0 1 0 -2 2Z");
  EXPECT_DOUBLE_EQ(art.paths[1].opacity, 0.5);
  EXPECT_DOUBLE_EQ(art.paths[1].width, 2);
  EXPECT_EQ(art.paths[1].d, "M1 1H3V4H1Z");
  EXPECT_EQ(art.paths[2].d, "M0 0L4 5");
}

// The current point at the end of path data.
std::array<double, 2> currentPoint(const std::string& d) {
  // The point sx, sy remembers where the subpath began, because Z returns there: "m1 2l3 0z" ends
  // at 1,2 and not at 4,2.
  double x = 0, y = 0, sx = 0, sy = 0;
  for (const auto& s : absolutePath(parsePathData(d))) {
    switch (s.command) {
      case 'M':
        x = sx = s.values[0], y = sy = s.values[1];
        break;
      case 'H':
        x = s.values[0];
        break;
      case 'V':
        y = s.values[0];
        break;
      case 'Z':
        x = sx, y = sy;
        break;
      default:
        // The remaining commands, lines, curves and arcs alike, carry their end point in the last
        // two values.
        x = s.values[s.count - 2], y = s.values[s.count - 1];
    }
  }
  return {x, y};
}

// Random but valid path data exercising every command, relative forms, implicit repeats,
// packed arc flags, exponents and degenerate arcs.
std::string generatedPath(std::mt19937& rng) {
  // pick covers 0 to 19, which are exactly the indices of the 20 letters in kCommands; the string
  // and this range have to change together.
  std::uniform_real_distribution<double> coord(-200, 200);
  std::uniform_int_distribution<int> pick(0, 19);
  // Writes a random number in one of four spellings, so the parser meets whole numbers, fixed
  // decimals, exponents and the short %g form.
  auto num = [&]() {
    const double v = coord(rng);
    char buf[32];
    switch (pick(rng) % 4) {
      case 0:
        std::snprintf(buf, sizeof buf, "%.0f", v);
        break;
      case 1:
        std::snprintf(buf, sizeof buf, "%.3f", v);
        break;
      case 2:
        std::snprintf(buf, sizeof buf, "%.2e", v);
        break;
      default:
        std::snprintf(buf, sizeof buf, "%g", v / 7);
        break;
    }
    return std::string(buf);
  };
  // Path data must open with a moveto. A leading relative m is read as absolute, so both letters
  // are valid here.
  std::string d = (pick(rng) % 2 ? "M" : "m") + num() + " " + num();
  const int n = 1 + pick(rng) % 12;
  static const char kCommands[] = "LlHhVvCcSsQqTtAaZzMm";
  for (int i = 0; i < n; ++i) {
    const char c = kCommands[pick(rng)];
    d += ' ';
    d += c;
    switch (c) {
      case 'L':
      case 'l':
      case 'T':
      case 't':
      case 'M':
      case 'm':
        d += num() + "," + num();
        // A second pair without a letter repeats the command; after M or m it counts as a line, as
        // SVG defines.
        if (pick(rng) % 3 == 0) d += " " + num() + " " + num();  // implicit repeat
        break;
      case 'H':
      case 'h':
      case 'V':
      case 'v':
        d += num();
        break;
      case 'C':
      case 'c':
        for (int k = 0; k < 6; ++k) d += " " + num();
        break;
      case 'S':
      case 's':
      case 'Q':
      case 'q':
        for (int k = 0; k < 4; ++k) d += " " + num();
        break;
      case 'A':
      case 'a': {
        // Radii: zero (a line) or large enough for the end points. Radii too small give exactly
        // a half turn, where the last bit of either library's sine decides between two and
        // three curves; that case has its own test below.
        const int kind = pick(rng) % 5;
        // The end point is drawn before the radii because they depend on it, though it is written
        // after them.
        const std::string ex = num(), ey = num();
        // At this moment d ends with the arc's own letter, which is cut off so that the path
        // before it can be parsed for its current point.
        const auto from = currentPoint(d.substr(0, d.size() - 1));
        // Going back through the text gives the rounded value that the parser will read, not the
        // unrounded random one.
        const double tx = c == 'a' ? from[0] + std::stod(ex) : std::stod(ex);
        const double ty = c == 'a' ? from[1] + std::stod(ey) : std::stod(ey);
        // No circle of radius below half the distance between the end points can pass through
        // both. For ends 100 apart this is 50, and the radii below fall between 76 and 201. The
        // added 1 keeps them above zero when the ends coincide.
        const double half = std::hypot(tx - from[0], ty - from[1]) / 2;
        std::uniform_real_distribution<double> radius(1.5, 4);
        char r[64];
        std::snprintf(r, sizeof r, "%.3f %.3f", half * radius(rng) + 1, half * radius(rng) + 1);
        const std::string radii = kind == 0 ? "0 " + num() : std::string(r);
        d += radii + " " + num() + " ";
        // Kind 2 leaves out the space between the two flags, as in "01", which SVG allows because
        // a flag is a single digit.
        d += std::to_string(pick(rng) % 2) + (kind == 2 ? "" : " ") + std::to_string(pick(rng) % 2);
        d += " " + ex + " " + ey;
        break;
      }
      default:
        break;
    }
  }
  return d;
}

// Chains one to four functions in the forms the strict reader accepts: translate and scale with
// one or two numbers, rotate with one or three. Scales run from -5 to 5, so mirroring occurs as
// well.
std::string generatedTransform(std::mt19937& rng) {
  std::uniform_real_distribution<double> v(-50, 50);
  std::uniform_int_distribution<int> pick(0, 5);
  std::string t;
  const int n = 1 + pick(rng) % 4;
  for (int i = 0; i < n; ++i) {
    char buf[96];
    switch (pick(rng)) {
      case 0:
        std::snprintf(buf, sizeof buf, "translate(%.3f)", v(rng));
        break;
      case 1:
        std::snprintf(buf, sizeof buf, "translate(%.3f, %.3f)", v(rng), v(rng));
        break;
      case 2:
        std::snprintf(buf, sizeof buf, "scale(%.3f)", v(rng) / 10);
        break;
      case 3:
        std::snprintf(buf, sizeof buf, "scale(%.3f %.3f)", v(rng) / 10, v(rng) / 10);
        break;
      case 4:
        std::snprintf(buf, sizeof buf, "rotate(%.3f)", v(rng) * 7);
        break;
      default:
        std::snprintf(buf, sizeof buf, "rotate(%.3f %.3f %.3f)", v(rng) * 7, v(rng), v(rng));
        break;
    }
    t += (i ? " " : "") + std::string(buf);
  }
  return t;
}

TEST(Artwork, PathDataAndTransformsAgreeWithSvgpath) {
  std::vector<std::string> paths;
  std::vector<std::string> transforms;
  for (const auto& e : reportArtworkCatalogue()) {
    const std::string text = templeFile(e.file);
    for (const auto& p : parseArtwork(text, e.name, e.location).paths) paths.push_back(p.d);
    // Takes the attribute values straight from the file's text, since the parsed drawing holds
    // combined matrices and not the transform strings. The 11 is the length of transform=" up to
    // and including the quote.
    for (std::size_t at = text.find("transform=\""); at != std::string::npos; at = text.find("transform=\"", at + 1)) {
      const std::size_t start = at + 11;
      transforms.push_back(text.substr(start, text.find('"', start) - start));
    }
  }
  const std::size_t drawingPaths = paths.size();
  // The constant seed repeats the same sequence, so a path that fails can be produced again.
  std::mt19937 rng(20270104);
  for (int i = 0; i < 2000; ++i) paths.push_back(generatedPath(rng));
  for (int i = 0; i < 500; ++i) transforms.push_back(generatedTransform(rng));

  const auto dir = scratchDir("svgpath");
  // One job holds both lists, so node starts once. Results are matched to the inputs by position,
  // so the order must stay the same on both sides.
  writeFile(dir / "job.json", nlohmann::json{{"paths", paths}, {"transforms", transforms}}.dump());
  int rc = 0;
  const std::string out =
      run("node " + std::string(KIRAV_SOURCE_ROOT) + "/packages/reports/tests/tools/svgpath-reference.cjs < " +
              (dir / "job.json").string(),
          &rc);
  // Removed before the check below, which leaves the test when the reference run fails.
  fs::remove_all(dir);
  ASSERT_EQ(rc, 0) << out;
  const auto ref = nlohmann::json::parse(out);
  double worstPath = 0, worstMatrix = 0;
  std::string worstPathText;
  for (std::size_t i = 0; i < paths.size(); ++i) {
    const auto& expected = ref["paths"][i];
    ASSERT_FALSE(expected.contains("err")) << paths[i];
    // Follows the reference's steps: parse, make absolute, then turn arcs into curves. The segment
    // counts must agree before the loop below may index both lists together.
    const auto mine = unarcPath(absolutePath(parsePathData(paths[i])));
    ASSERT_EQ(mine.size(), expected.size()) << paths[i];
    for (std::size_t k = 0; k < mine.size(); ++k) {
      const auto& seg = expected[k];
      // A reference segment is a list with the letter first, so value v of ours stands at v + 1
      // there.
      ASSERT_EQ(std::string(1, mine[k].command), seg[0].get<std::string>()) << paths[i] << " segment " << k;
      ASSERT_EQ(static_cast<std::size_t>(mine[k].count), seg.size() - 1) << paths[i];
      for (int v = 0; v < mine[k].count; ++v) {
        const double err = std::abs(mine[k].values[v] - seg[v + 1].get<double>());
        // Keeps the largest error and the path that caused it; the limit is checked once after the
        // loops, and the printed line shows how much room is left.
        if (err > worstPath) {
          worstPath = err;
          worstPathText = paths[i] + " (segment " + std::to_string(k) + ")";
        }
      }
    }
  }
  for (std::size_t i = 0; i < transforms.size(); ++i) {
    const Matrix m = parseTransform(transforms[i]);
    for (int k = 0; k < 6; ++k)
      worstMatrix = std::max(worstMatrix, std::abs(m[k] - ref["transforms"][i][k].get<double>()));
  }
  std::printf("svgpath: %zu drawing paths + 2000 generated, largest error %.3g; %zu transforms, largest error %.3g\n",
              drawingPaths, worstPath, transforms.size(), worstMatrix);
  EXPECT_LT(worstPath, 1e-6) << worstPathText;
  EXPECT_LT(worstMatrix, 1e-6);
}

TEST(Artwork, ArcsBecomeCubicsOnTheirEllipse) {
  struct Case {
    std::string name, d;
    std::size_t curves;
    double cx, cy, r;
  };
  // Each curve spans at most a quarter turn, so a half circle needs two and a sweep of 270 degrees
  // needs three. In the first case the ends are 10 apart, so the radius 0.5 grows to 5 and the
  // centre lies midway, at 5,0.
  const std::vector<Case> cases = {
      {"radius too small is scaled to a half circle", "M0 0A0.5 0.5 0 0 1 10 0", 2, 5, 0, 5},
      {"large sweep of a circle", "M0 0A5 5 0 1 1 5 5", 3, 5, 0, 5},
      {"quarter circle", "M0 0A5 5 0 0 1 5 5", 1, 0, 5, 5},
      {"relative arc", "M10 10a5 5 0 0 0 10 0", 2, 15, 10, 5},
  };
  for (const auto& c : cases) {
    const auto segs = unarcPath(absolutePath(parsePathData(c.d)));
    // The extra segment is the opening moveto, which is also why the loop starts at 1.
    ASSERT_EQ(segs.size(), 1 + c.curves) << c.name;
    for (std::size_t i = 1; i < segs.size(); ++i) {
      ASSERT_EQ(segs[i].command, 'C') << c.name;
      // Values 4 and 5 of a cubic are its end point, so this checks that the joints between curves
      // lie on the circle.
      const double ex = segs[i].values[4] - c.cx, ey = segs[i].values[5] - c.cy;
      EXPECT_NEAR(std::hypot(ex, ey), c.r, 1e-9) << c.name;
    }
  }
  // A degenerate arc (zero radius, or to its own start) stays a line so S and T keep meaning.
  EXPECT_EQ(unarcPath(absolutePath(parsePathData("M0 0A0 5 0 0 1 10 0")))[1].command, 'L');
  // This arc ends where it starts, at 3,4, so there is no ellipse to divide into curves.
  EXPECT_EQ(unarcPath(absolutePath(parsePathData("M3 4A5 5 0 0 1 3 4")))[1].command, 'L');
}

struct Gray {
  unsigned width = 0, height = 0;
  std::vector<std::uint8_t> ink;  // 1 where the drawing put ink
};

// Returns a Gray of width 0 when the picture can't be decoded, which is why callers check the
// width before they use the ink.
Gray readInk(const fs::path& png, bool alphaIsInk) {
  const std::string bytes = readFile(png);
  png_image image;
  // libpng's simplified reader expects a zeroed structure with its version set before the first
  // call.
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  Gray g;
  if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) return g;
  image.format = PNG_FORMAT_GA;
  std::vector<std::uint8_t> px(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, px.data(), 0, nullptr)) return g;
  g.width = image.width;
  g.height = image.height;
  g.ink.resize(static_cast<std::size_t>(g.width) * g.height);
  for (std::size_t i = 0; i < g.ink.size(); ++i) {
    // Pixels are pairs of gray and alpha. With alphaIsInk a pixel counts when its alpha is above
    // 40, whatever its colour; otherwise it counts when its gray is darker than 225.
    g.ink[i] = alphaIsInk ? px[i * 2 + 1] > 40 : px[i * 2] < 225;
  }
  return g;
}

// The share of a's ink pixels with ink of b within two pixels.
double covered(const Gray& a, const Gray& b) {
  // Works in one direction only: ink in b that a lacks does not lower the share, so a full
  // comparison needs a second call with the arguments swapped.
  std::size_t total = 0, near = 0;
  for (unsigned y = 0; y < a.height; ++y) {
    for (unsigned x = 0; x < a.width; ++x) {
      if (!a.ink[y * a.width + x]) continue;
      ++total;
      bool hit = false;
      for (int dy = -2; dy <= 2 && !hit; ++dy) {
        for (int dx = -2; dx <= 2 && !hit; ++dx) {
          const int xx = static_cast<int>(x) + dx, yy = static_cast<int>(y) + dy;
          // The window may reach over the edge, and b may differ in size from a, so the bounds and
          // the row offset are those of b.
          if (xx < 0 || yy < 0 || xx >= static_cast<int>(b.width) || yy >= static_cast<int>(b.height)) continue;
          hit = b.ink[static_cast<std::size_t>(yy) * b.width + static_cast<std::size_t>(xx)];
        }
      }
      near += hit;
    }
  }
  // A picture without ink scores 0 and not 1, so a blank page can't pass as a match.
  return total ? static_cast<double>(near) / total : 0;
}

TEST(Artwork, EachDrawingInThePdfMatchesRsvgInk) {
  DrawReport r = pageFrame(54);
  auto result = drawReportPdf(r, {}, {});
  ASSERT_TRUE(std::holds_alternative<RenderedPdf>(result)) << std::get<RenderFailure>(result).details;
  const auto dir = scratchDir("ink");
  writeFile(dir / "temples.pdf", std::get<RenderedPdf>(result).bytes);
  const auto& g = r.geometry;
  double worst = 1;
  for (std::size_t i = 0; i < 54; ++i) {
    const auto& e = reportArtworkCatalogue()[i];
    const Artwork art = parseArtwork(templeFile(e.file), e.name, e.location);
    // Repeats the placement expected on the page: scaled to fit 161.25 points of width and the
    // bottom band less 20, centred, with its lower edge 10 points above the page end. A 215 by 100
    // drawing in a high enough band gets s = 0.75 and a crop of 323 by 150 pixels.
    const double s = std::min(161.25 / art.width, (g.bottomBand - 20) / art.height);
    const double px = 2;  // 144 dpi
    const long x0 = std::lround((g.width - art.width * s) / 2 * px);
    const long y0 = std::lround((g.height - 10 - art.height * s) * px);
    const long w = std::lround(art.width * s * px), h = std::lround(art.height * s * px);
    // PDF pages count from 1 while the catalogue counts from 0, so drawing i is looked for on page
    // i + 1.
    const std::string page = std::to_string(i + 1);
    int rc = 0;
    // The crop is given in pixels at the chosen resolution, hence the factor px above, which must
    // match -r 144. With -singlefile the output name carries no page number, so it can be built
    // below.
    run("pdftoppm -r 144 -png -singlefile -f " + page + " -l " + page + " -x " + std::to_string(x0) + " -y " +
            std::to_string(y0) + " -W " + std::to_string(w) + " -H " + std::to_string(h) + " " +
            (dir / "temples.pdf").string() + " " + (dir / ("pdf-" + page)).string(),
        &rc);
    ASSERT_EQ(rc, 0);
    // Rendered to the same w and h as the crop, so that pixels of the two pictures correspond.
    run("rsvg-convert -w " + std::to_string(w) + " -h " + std::to_string(h) + " -o " +
            (dir / ("svg-" + page + ".png")).string() + " " +
            (fs::path(KIRAV_SOURCE_ROOT) / "packages/reports/artwork/temples" / std::string(e.file)).string(),
        &rc);
    ASSERT_EQ(rc, 0);
    const Gray fromPdf = readInk(dir / ("pdf-" + page + ".png"), false);
    const Gray fromSvg = readInk(dir / ("svg-" + page + ".png"), true);
    ASSERT_GT(fromPdf.width, 0u);
    ASSERT_GT(fromSvg.width, 0u);
    const auto inkOf = [](const Gray& g) { return std::count(g.ink.begin(), g.ink.end(), 1); };
    // Asks for a real amount of ink in both pictures, so that a few stray pixels can't make up a
    // match.
    EXPECT_GT(inkOf(fromPdf), 300) << e.file;
    EXPECT_GT(inkOf(fromSvg), 300) << e.file;
    // The first share drops when the PDF shows ink the drawing lacks, the second when it loses ink
    // the drawing has.
    const double a = covered(fromPdf, fromSvg), b = covered(fromSvg, fromPdf);
    EXPECT_GE(a, 0.99) << e.file;
    EXPECT_GE(b, 0.99) << e.file;
    worst = std::min({worst, a, b});
  }
  std::printf("temple ink vs rsvg-convert: worst share within 2 px %.4f\n", worst);
  fs::remove_all(dir);
}

}  // namespace
}  // namespace kirav::reports

namespace kirav::reports {
namespace {

TEST(PdfPaths, LayoutPathsKeepTheirOrientation) {
  // A right triangle filling the upper-left half of a 40-point box (y grows downward), placed
  // by its matrix; the page must show it where a browser would.
  struct Case {
    std::string name;
    Matrix matrix;
    std::array<int, 2> inside, outside;  // points of the box, in its y-down coordinates
  };
  // The quarter turn maps x,y to 140 - y, 100 + x, so the corners 0,0, 40,0 and 0,40 land on
  // 140,100, 140,140 and 100,100: the upper-right half, which holds 34,6 and not 6,34. The mirror
  // maps x to 140 - x and fills the same half, hence the same two points.
  const std::vector<Case> cases = {
      {"translated", {1, 0, 0, 1, 100, 100}, {6, 6}, {34, 34}},
      {"rotated a quarter turn", {0, 1, -1, 0, 140, 100}, {34, 6}, {6, 34}},
      {"mirrored", {-1, 0, 0, 1, 140, 100}, {34, 6}, {6, 34}},
  };
  for (const auto& c : cases) {
    DrawReport r = pageFrame(1);
    DrawOperation p;
    p.kind = DrawKind::path;
    p.x = 100;
    p.y = 100;
    p.width = 40;
    p.height = 40;
    p.d = "M0 0L40 0L0 40Z";
    p.matrix = c.matrix;
    p.fill = Rgb{0, 0, 0};
    r.operations.push_back(p);
    auto result = drawReportPdf(r, {}, {});
    ASSERT_TRUE(std::holds_alternative<RenderedPdf>(result)) << c.name;
    const auto dir = scratchDir("orientation");
    writeFile(dir / "p.pdf", std::get<RenderedPdf>(result).bytes);
    // At 72 dpi one pixel is one point; the box's top left is at the page's side margin plus
    // 100, top band plus 100.
    const long x0 = std::lround(r.geometry.sideMargin + 100), y0 = std::lround(r.geometry.topBand + 100);
    run("pdftoppm -r 72 -png -singlefile -x " + std::to_string(x0) + " -y " + std::to_string(y0) + " -W 40 -H 40 " +
        (dir / "p.pdf").string() + " " + (dir / "p").string());
    const Gray g = readInk(dir / "p.png", false);
    fs::remove_all(dir);
    // The crop is 40 pixels wide, and the lookups below rely on that as their row length; an
    // unreadable picture has width 0 and stops here.
    ASSERT_EQ(g.width, 40u) << c.name;
    // Points are stored as x, y while the ink runs row by row, so the second number is multiplied
    // by the width: 34,6 is index 6 x 40 + 34 = 274.
    EXPECT_TRUE(g.ink[c.inside[1] * 40 + c.inside[0]]) << c.name;
    EXPECT_FALSE(g.ink[c.outside[1] * 40 + c.outside[0]]) << c.name;
  }
}

}  // namespace
}  // namespace kirav::reports
