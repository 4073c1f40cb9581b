/*
 * Tests how laid-out reports are read, written back and split into pages, together with the rules
 * for links and filenames. The reader tests start from one small valid record and change it, so
 * that a refusal can be put down to that change. The pagination tests pass by JSON and the reader:
 * they fill the report struct directly, paginate it and compare the top and bottom of each page.
 * No test depends on another, as each builds its own report. Positions are measured downwards from
 * the top of the content, in one run across all pages.
 */
#include "kirav/reports/laid-out-report.hpp"

#include <gtest/gtest.h>

#include <string>

namespace kirav::reports {
namespace {

using runtime::Json;

// Only the vertical place varies, as that is all the callers need; the other fields are fixed at
// valid values.
Json textOp(double y, double height) {
  return Json{{"kind", "text"},    {"x", 0},          {"y", y},     {"width", 100},
              {"height", height},  {"text", "Lagna"}, {"size", 10}, {"font", "regular"},
              {"color", {0, 0, 0}}};
}

// Holds just the required keys; layout, filename and brandLogos are optional and left out. It is
// returned by value, so a test can change its copy freely. Braces round a single textOp make a
// list of one operation.
Json minimalReport() {
  return Json{{"version", 3},
              {"header", {{"height", 30}, {"operations", {textOp(0, 12)}}}},
              {"footer", {{"height", 18}, {"operations", {textOp(0, 9)}}}},
              {"width", 523.28},
              {"height", 100},
              {"operations", {textOp(0, 12)}},
              {"breaks", Json::array()},
              {"keep", Json::array()},
              {"anchors", Json::object()},
              {"artworkVersion", "temples-f9928ee5a0667a6a"}};
}

TEST(LaidOutReport, MinimalRecordReadsAndRoundTrips) {
  Json full = minimalReport();
  full["layout"] = "one-page";
  full["filename"] = "ravi-१९९०-guidebook.pdf";
  // The outermost braces make the list, the next the logo object and the inner ones its key and
  // value pairs. With one level fewer this would be an object, not a list.
  full["brandLogos"] = {{{"asset", "tarnwick-futuretech-v1"}, {"x", 10}, {"y", 20}, {"width", 60}, {"height", 40}}};
  // Here two levels are right: a lone pair that starts with a string becomes an object with one
  // key.
  full["anchors"] = {{"birth-record", 720}};
  full["keep"] = {{{"top", 1}, {"bottom", 5}}};
  full["breaks"] = {717.17};
  full["operations"].push_back({{"kind", "rect"},
                                {"x", 0},
                                {"y", 0},
                                {"width", 5},
                                {"height", 5},
                                {"color", {1, 0.5, 0}},
                                {"radius", 2},
                                {"stroke", {0, 0, 0}},
                                {"strokeWidth", 0.75},
                                {"outline", true}});
  full["operations"].push_back({{"kind", "path"},
                                {"x", 0},
                                {"y", 0},
                                {"width", 5},
                                {"height", 5},
                                {"d", "M0 0L5 5"},
                                {"matrix", {0.75, 0, 0, 0.75, 0, 0}},
                                {"fill", {0, 0, 1}},
                                {"strokeWidth", 0}});
  full["operations"].push_back(
      {{"kind", "link"}, {"x", 0}, {"y", 0}, {"width", 5}, {"height", 5}, {"href", "https://kirav.sh/jyotish"}});
  const auto read = readLaidOutReport(full);
  ASSERT_TRUE(read.ok()) << read.error;
  EXPECT_EQ(read.report->layout, ReportLayout::onePage);
  // One text from the minimal record and the rect, path and link added above, so each kind of
  // operation goes through the round trip.
  EXPECT_EQ(read.report->operations.size(), 4u);
  EXPECT_EQ(read.report->anchors.at("birth-record"), 720);
  const std::string written = runtime::writeJson(laidOutReportJson(*read.report));
  const auto again = readLaidOutReport(std::string_view(written));
  ASSERT_TRUE(again.ok()) << again.error;
  // Compares the two written texts, not the input with the output, since the writer may order keys
  // or format numbers in its own way.
  EXPECT_EQ(runtime::writeJson(laidOutReportJson(*again.report)), written);
  // Catches what the comparison above cannot: a top-level key dropped in the first pass would be
  // missing from both texts, but the number of keys would then fall short of the input.
  EXPECT_EQ(runtime::parseJson(written).value().size(), full.size());
}

// One mutation of the minimal record each; every one must be refused with its path.
TEST(LaidOutReport, StrictReaderRefusesEachViolation) {
  // The mutation is a plain function pointer, so its lambda can capture nothing. errorStart is
  // only the beginning of the expected message: the path, and in some cases the reason too.
  struct Case {
    const char* name;
    void (*mutate)(Json&);
    const char* errorStart;
  };
  const Case cases[] = {
      {"version 2", [](Json& j) { j["version"] = 2; }, "version"},
      {"unknown key", [](Json& j) { j["extra"] = 1; }, "extra: unknown key"},
      {"missing keep", [](Json& j) { j.erase("keep"); }, "keep: missing"},
      {"no operations", [](Json& j) { j["operations"] = Json::array(); }, "operations: empty list"},
      {"text size 0", [](Json& j) { j["operations"][0]["size"] = 0; }, "operations[0].size"},
      {"text size 101", [](Json& j) { j["operations"][0]["size"] = 101; }, "operations[0].size"},
      {"bad font", [](Json& j) { j["operations"][0]["font"] = "serif"; }, "operations[0].font"},
      {"colour above 1",
       [](Json& j) {
         // Only the middle value is out of range, and the path has to point at it by its index, 1.
         j["operations"][0]["color"] = {0, 1.5, 0};
       },
       "operations[0].color[1]"},
      {"colour of two",
       [](Json& j) {
         // With the wrong number of values no single one is at fault, so the path ends at the
         // colour itself.
         j["operations"][0]["color"] = {0, 1};
       },
       "operations[0].color"},
      {"y beyond range", [](Json& j) { j["operations"][0]["y"] = 1000001; }, "operations[0].y"},
      {"text too long", [](Json& j) { j["operations"][0]["text"] = std::string(30001, 'a'); }, "operations[0].text"},
      {"header too tall", [](Json& j) { j["header"]["height"] = 41; }, "header.height"},
      {"footer empty", [](Json& j) { j["footer"]["operations"] = Json::array(); }, "footer.operations"},
      {"filename with space", [](Json& j) { j["filename"] = "a b.pdf"; }, "filename"},
      {"filename without stem", [](Json& j) { j["filename"] = ".pdf"; }, "filename"},
      {"filename not pdf", [](Json& j) { j["filename"] = "report.txt"; }, "filename"},
      {"three logos",
       [](Json& j) {
         j["brandLogos"] = Json::array({0, 0, 0});
       },
       "brandLogos"},
      {"logo too wide",
       [](Json& j) {
         j["brandLogos"] = {{{"asset", "tarnwick-futuretech-v1"}, {"x", 0}, {"y", 0}, {"width", 181}, {"height", 1}}};
       },
       "brandLogos[0].width"},
      {"logo x past the content",
       [](Json& j) {
         // The right edge would be at 508 + 1 = 509, still inside the content width of 523.28, so
         // this shows that x has a limit of its own.
         j["brandLogos"] = {{{"asset", "tarnwick-futuretech-v1"}, {"x", 508}, {"y", 0}, {"width", 1}, {"height", 1}}};
       },
       "brandLogos[0].x"},
      {"other artwork", [](Json& j) { j["artworkVersion"] = "temples-0"; }, "artworkVersion"},
      {"anchor id too long", [](Json& j) { j["anchors"][std::string(201, 'a')] = 1; }, "anchors."},
      {"anchor id empty", [](Json& j) { j["anchors"][""] = 1; }, "anchors"},
      {"too many breaks", [](Json& j) { j["breaks"] = Json(std::vector<int>(501, 1)); }, "breaks"},
      {"keep without bottom",
       [](Json& j) {
         j["keep"] = {{{"top", 1}}};
       },
       "keep[0].bottom: missing"},
      {"layout other", [](Json& j) { j["layout"] = "standard"; }, "layout"},
      {"rect stroke width 0",
       [](Json& j) {
         // The whole operation is replaced, because a rect and a text have different keys. A
         // stroke width of 0 is refused here, though the path in the round trip test may have it.
         j["operations"][0] = {{"kind", "rect"},     {"x", 0},      {"y", 0},          {"width", 1}, {"height", 1},
                               {"color", {0, 0, 0}}, {"radius", 0}, {"strokeWidth", 0}};
       },
       "operations[0].strokeWidth"},
      {"path matrix of five",
       [](Json& j) {
         j["operations"][0] = {{"kind", "path"},
                               {"x", 0},
                               {"y", 0},
                               {"width", 1},
                               {"height", 1},
                               {"d", "M0 0"},
                               {"matrix", {1, 0, 0, 1, 0}},
                               {"strokeWidth", 1}};
       },
       "operations[0].matrix"},
      {"unknown kind", [](Json& j) { j["operations"][0]["kind"] = "image"; }, "operations[0].kind"},
  };
  for (const auto& c : cases) {
    // A fresh record for each case, so no earlier change can be the cause of the refusal.
    Json j = minimalReport();
    c.mutate(j);
    const auto read = readLaidOutReport(j);
    EXPECT_FALSE(read.ok()) << c.name;
    // Being refused is not enough: the wrong path would mean the reader had stumbled over
    // something else.
    EXPECT_TRUE(read.error.starts_with(c.errorStart)) << c.name << ": " << read.error;
  }
}

TEST(LaidOutReport, AnchorMapIsBounded) {
  Json j = minimalReport();
  // Fills the map exactly to its limit, with ids a0 to a19999; the read must still succeed, and
  // one further id must tip it over.
  for (int i = 0; i < 20000; ++i) j["anchors"]["a" + std::to_string(i)] = i;
  EXPECT_TRUE(readLaidOutReport(j).ok());
  j["anchors"]["one-more"] = 1;
  EXPECT_EQ(readLaidOutReport(j).error, "anchors: more than 20000 entries");
}

TEST(LaidOutReport, LinksOnlyToAnchorsAndTheWebsite) {
  struct Case {
    const char* href;
    bool allowed;
  };
  // An allowed link is either "#" followed by an id or an address on the site in its canonical
  // form. The refused ones include hosts that only begin like the site, a user name, a backslash,
  // capitals and a port, so comparing the first characters would not do.
  const Case cases[] = {
      {"#birth-record", true},
      {"#", false},
      {"https://kirav.sh/", true},
      {"https://kirav.sh/jyotish", true},
      {"https://kirav.sh/library/rigveda?verse=1#v1", true},
      {"https://kirav.sh", false},  // not canonical (the parser adds "/")
      {"http://kirav.sh/", false},
      {"https://kirav.sh.evil.example/", false},
      {"https://user@kirav.sh/", false},
      {"https://kirav.sh\\@evil.example/", false},
      {"https://KIRAV.SH/", false},
      {"https://kirav.sh:8443/", false},
      {"javascript:alert(1)", false},
      {"mailto:a@kirav.sh", false},
      {"/jyotish", false},
  };
  for (const auto& c : cases) EXPECT_EQ(isReportLinkAllowed(c.href), c.allowed) << c.href;
  // The second argument moves the base to a path. It must match up to a slash: "/docs/" and
  // "/docs/a" are below "/docs", but "/docsx" only shares its first letters.
  EXPECT_TRUE(isReportLinkAllowed("https://kirav.sh/docs/a", "https://kirav.sh/docs"));
  EXPECT_TRUE(isReportLinkAllowed("https://kirav.sh/docs/", "https://kirav.sh/docs"));
  EXPECT_FALSE(isReportLinkAllowed("https://kirav.sh/docsx", "https://kirav.sh/docs"));
  EXPECT_FALSE(isReportLinkAllowed("https://kirav.sh/", "https://kirav.sh/docs"));
}

TEST(LaidOutReport, FilenamesKeepLettersMarksAndNumbers) {
  EXPECT_TRUE(isReportFilename("kundali-report.pdf"));
  // The vowel signs in these words are combining marks, not letters, and the digits are not ASCII;
  // a rule for letters and ASCII digits alone would refuse the name.
  EXPECT_TRUE(isReportFilename("राम-कुमार-२०२४.pdf"));
  EXPECT_TRUE(isReportFilename("x\xC2\xB2.pdf"));  // "²" is a number (No)
  EXPECT_FALSE(isReportFilename("a_b.pdf"));
  EXPECT_FALSE(isReportFilename("a/b.pdf"));
  EXPECT_FALSE(isReportFilename("a.b.pdf"));
  // The limit covers the extension: 216 + 4 = 220 bytes pass, and 217 + 4 = 221 do not.
  EXPECT_TRUE(isReportFilename(std::string(216, 'a') + ".pdf"));
  EXPECT_FALSE(isReportFilename(std::string(217, 'a') + ".pdf"));
}

TEST(LaidOutReport, TextReaderBoundsDepthAndSyntax) {
  // The string_view overload parses the text as well, so bad syntax comes back as a failed read
  // like any other refusal.
  EXPECT_FALSE(readLaidOutReport(std::string_view("{")).ok());
  EXPECT_FALSE(readLaidOutReport(std::string_view("[[[[[[[[[[1]]]]]]]]]]")).ok());
  EXPECT_TRUE(readLaidOutReport(std::string_view(runtime::writeJson(minimalReport()))).ok());
}

// ---- Pagination ----

LaidOutReport reportOf(std::vector<std::pair<double, double>> texts, std::vector<KeepRange> keep = {},
                       std::vector<double> breaks = {}) {
  // Each text is given as top and bottom and stored as y and height: {300, 310} becomes y 300 with
  // height 10. Header, footer and width keep their defaults, which works because the report goes
  // straight to paginateReport and never through the strict reader.
  LaidOutReport r;
  for (auto [top, bottom] : texts) {
    TextOperation t;
    t.y = top;
    t.height = bottom - top;
    t.text = "x";
    t.size = 10;
    r.operations.push_back(t);
  }
  r.keep = std::move(keep);
  r.breaks = std::move(breaks);
  return r;
}

// Reduces the pages to pairs in the same top and bottom form that the expected values use.
std::vector<std::pair<double, double>> pagesOf(const Pagination& p) {
  std::vector<std::pair<double, double>> out;
  for (const auto& page : p.pages) out.emplace_back(page.top, page.bottom);
  return out;
}

TEST(Pagination, PagesFollowBreaksKeepsAndBlankSpace) {
  // The content height of a standard page. Without breaks or keeps a page ends this far below its
  // top, and the last one ends with the content: texts down to 1010 give 0 to 717.17 and 717.17 to
  // 1010.
  constexpr double h = 717.17;
  using Pages = std::vector<std::pair<double, double>>;
  // The expected pages may leave gaps. With breaks at 200 and 100 the first page ends at 100, the
  // smaller one, whatever their order in the list. Nothing lies between 100 and 200, so that
  // stretch makes no page and the next starts at 200.
  struct Case {
    const char* name;
    LaidOutReport report;
    Pages pages;
  };
  // A keep across the page bottom pulls the end up to its top: 700 to 730 crosses 717.17, so the
  // page ends at 700. That new end cuts the keep from 650 to 705, so it moves again, to 650. The
  // keep from 100 to 900 is 800 tall, fits on no page and is ignored. In the last case the stretch
  // from 20 to 30 holds no text, yet it stays a page: the keep carries the content to 30 and no
  // further break follows.
  const Case cases[] = {
      {"one short page", reportOf({{0, 100}}), Pages{{0, 100}}},
      {"two full pages", reportOf({{0, 10}, {1000, 1010}}), Pages{{0, h}, {h, 1010}}},
      {"two breaks inside the first page: the first wins", reportOf({{0, 10}, {300, 310}}, {}, {200, 100}),
       Pages{{0, 100}, {200, 310}}},
      {"blank space before a break makes no page", reportOf({{0, 10}, {500, 510}}, {}, {10, 500}),
       Pages{{0, 10}, {500, 510}}},
      {"a keep straddling the bottom moves to the next page", reportOf({{0, 10}, {900, 910}}, {{700, 730}}),
       Pages{{0, 700}, {700, 910}}},
      {"nested straddling keeps pull up to the highest", reportOf({{0, 10}, {900, 910}}, {{700, 730}, {650, 705}}),
       Pages{{0, 650}, {650, 910}}},
      {"a keep taller than a page is ignored", reportOf({{0, 10}, {900, 910}}, {{100, 900}}), Pages{{0, h}, {h, 910}}},
      {"heading with what follows", reportOf({{0, 10}, {700, 712}, {712, 740}}, {{700, 736}}),
       Pages{{0, 700}, {700, 740}}},
      {"keeps and rects alone set the end", reportOf({{0, 10}}, {{0, 50}}), Pages{{0, 50}}},
      {"blank space taller than a page before a break makes no page", reportOf({{0, 10}, {2000, 2010}}, {}, {10, 2000}),
       Pages{{0, 10}, {2000, 2010}}},
      {"a break past the content is no reason to skip it", reportOf({{0, 10}}, {{0, 30}}, {20}),
       Pages{{0, 20}, {20, 30}}},
  };
  for (const auto& c : cases) {
    const auto p = paginateReport(c.report);
    ASSERT_TRUE(p.ok()) << c.name << ": " << p.failure->message;
    const auto got = pagesOf(p);
    // Stops here on a wrong count, as the loop below indexes both lists by the same number.
    ASSERT_EQ(got.size(), c.pages.size()) << c.name;
    for (std::size_t i = 0; i < got.size(); ++i) {
      // Tops and bottoms can come from sums of the page height, so they are compared with a small
      // tolerance instead of exactly.
      EXPECT_NEAR(got[i].first, c.pages[i].first, 1e-9) << c.name << " page " << i;
      EXPECT_NEAR(got[i].second, c.pages[i].second, 1e-9) << c.name << " page " << i;
    }
  }
}

TEST(Pagination, FailsWithoutContentOrPastThePageLimit) {
  struct Case {
    const char* name;
    LaidOutReport report;
  };
  // Rectangles do not count as content, so a report with nothing else fails just like an empty
  // one.
  LaidOutReport rectsOnly;
  RectOperation rect;
  rect.width = rect.height = 10;
  rectsOnly.operations.push_back(rect);
  // The last case puts its text 1 below 150 × 717.17 = 107575.5, which is the start of page 151.
  const Case cases[] = {
      {"no operations", LaidOutReport{}},
      {"only rectangles", rectsOnly},
      {"content above the top", reportOf({{-20, -10}})},
      {"151 pages", reportOf({{0, 10}, {150 * 717.17 + 1, 150 * 717.17 + 5}})},
  };
  for (const auto& c : cases) {
    const auto p = paginateReport(c.report);
    ASSERT_FALSE(p.ok()) << c.name;
    EXPECT_EQ(p.failure->code, "layout_failed") << c.name;
    EXPECT_EQ(p.failure->reason, "pagination_limit") << c.name;
    // A failure leaves no partial list of pages behind.
    EXPECT_TRUE(p.pages.empty()) << c.name;
  }
  // The other side of the limit: the text begins just inside page 150. The blank pages between the
  // two texts count here, because no break lets them be skipped.
  EXPECT_EQ(paginateReport(reportOf({{0, 10}, {149 * 717.17 + 1, 149 * 717.17 + 5}})).pages.size(), 150u);
}

TEST(Pagination, OnePageLayoutUsesItsContentHeight) {
  auto r = reportOf({{0, 10}, {1000, 1010}});
  r.layout = ReportLayout::onePage;
  const auto p = paginateReport(r);
  ASSERT_TRUE(p.ok());
  // The same texts end the first page at 717.17 in the standard layout; this one has less height,
  // 698.39, but more width.
  EXPECT_NEAR(p.pages[0].bottom, 698.39, 1e-9);
  EXPECT_NEAR(kStandardPageGeometry.contentHeight(), 717.17, 1e-9);
  EXPECT_NEAR(kOnePageGeometry.contentWidth(), 547.28, 1e-9);
}

}  // namespace
}  // namespace kirav::reports
