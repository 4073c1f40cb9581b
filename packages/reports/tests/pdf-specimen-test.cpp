// The specimen report: Latin, the report's Devanagari lines, every consonant pair and every
// typeable GSUB ligature of the Devanagari face, symbols, mixed runs, arcs, links, bands and the
// logo over 60 pages, judged by the Debian PDF tools.
#include <gtest/gtest.h>
#include <unistd.h>
#include <nlohmann/json.hpp>

#include <regex>
#include <set>
#include <sstream>

#include "kirav/reports/pdf-render.hpp"
#include "specimen-support.hpp"

namespace kirav::reports {
namespace {

using namespace testing;
namespace fs = std::filesystem;

// Changing this count touches more than the layout: the pdfinfo check spells out 60, the label
// search looks for the word 60, the link targets go up to 59 and the temple pages are listed up to
// 60.
constexpr std::size_t kPages = 60;
const std::string kDevanagariFace = std::string(KIRAV_SOURCE_ROOT) +
                                    "/packages/reports/fonts/node_modules/@expo-google-fonts/noto-sans-devanagari/"
                                    "400Regular/NotoSansDevanagari_400Regular.ttf";

std::vector<std::string> splitLines(const std::string& s) {
  std::vector<std::string> out;
  std::istringstream in(s);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty()) out.push_back(line);
  }
  return out;
}

// Whitespace runs become one space, so the extracted text compares with the source lines.
std::string squeeze(const std::string& s) {
  std::string out;
  bool space = false;
  for (char c : s) {
    if (c == ' ' || c == '\n' || c == '\t' || c == '\f' || c == '\r') {
      space = true;
      continue;
    }
    // A space is written only when a further character follows and something precedes it, so
    // leading and trailing whitespace vanish: " a \n b " becomes "a b".
    if (space && !out.empty()) out += ' ';
    space = false;
    out += c;
  }
  return out;
}

// The extractor test searches for lines, which holds the section titles and the spread text.
// Header, footer and link labels are drawn without being added, so that test does not look for
// them.
struct Specimen {
  LaidOutReport report;
  std::vector<std::string> lines;  // every source text line
};

ReportColor ink() { return {0.09, 0.1, 0.12}; }

// The box is not measured from the text: its width is always 500 and its height 1.4 times the
// size, so size 10 gives a box 14 high.
TextOperation text(double x, double y, std::string s, ReportFont font, double size) {
  TextOperation t;
  t.x = x;
  t.y = y;
  t.width = 500;
  t.height = size * 1.4;
  t.text = std::move(s);
  t.font = font;
  t.size = size;
  t.color = ink();
  return t;
}

// Works in two stages. The text rows are collected first, then spread over the fixed number of
// pages in one continuous column, where a page's content is placed by its offset from the top. The
// links and the total size follow the page loop.
Specimen buildSpecimen() {
  Specimen sp;
  std::vector<std::pair<std::string, ReportFont>> lines = {
      {"Birth Details and the sixteen divisional charts", ReportFont::regular},
      {"Mangal Dosha, Jaimini Karakas, Bhava Chalit", ReportFont::bold},
      {"Vimshottari sequence as of the study date", ReportFont::italic},
      {"0123456789 12:45 23.5%", ReportFont::mono},
      {"2027-01-04 18:30", ReportFont::monoBold},
      {"ॐ श्री गणेशाय नमः", ReportFont::sanskrit},
      {"भगवन्परमं पुण्यं गुह्यं वेदाङ्गमुत्तमम् ।", ReportFont::sanskrit},
      {"त्रिस्कन्धं ज्यौतिषं होरा गणितं संहितेति च ॥", ReportFont::sanskrit},
      {"अत्र तत्र सर्वत्र", ReportFont::sanskrit},
      {"अग्निमीळे पुरोहितं", ReportFont::sanskrit},
      {"Sun ☉ Moon ☽ Mercury ☿ Jupiter ♃ Saturn ♄ Rahu ☊ Ketu ☋", ReportFont::regular},
      {"♈ ♉ ♊ ♋ ♌ ♍ ♎ ♏ ♐ ♑ ♒ ♓", ReportFont::regular},
      {"Lagna मेष ☉ Sun in सिंह", ReportFont::regular},
      {"Nakshatra अश्विनी pada 2 ♈", ReportFont::bold},
  };
  // These 33 consonants give 33 times 33, or 1089 pairs. At 12 a row that is 90 full rows and a
  // last row of 9, which the flush after the loops adds.
  const std::u32string consonants = U"कखगघङचछजझञटठडढणतथदधनपफबभमयरलवशषसह";
  std::string row;
  int inRow = 0;
  for (char32_t a : consonants) {
    for (char32_t b : consonants) {
      row += (inRow ? " " : "") + utf32ToUtf8(std::u32string{a, U'\u094D', b});
      if (++inRow == 12) {
        lines.emplace_back(row, ReportFont::sanskrit);
        row.clear();
        inRow = 0;
      }
    }
  }
  if (!row.empty()) lines.emplace_back(row, ReportFont::sanskrit);
  int rc = 0;
  const auto ligatures = splitLines(run("/usr/bin/python3 " + std::string(KIRAV_SOURCE_ROOT) +
                                            "/packages/reports/tests/tools/devanagari-ligatures.py " + kDevanagariFace,
                                        &rc));
  EXPECT_EQ(rc, 0);
  // A script that printed too little would only make the specimen shorter, and the later tests
  // could still pass on what remained; this floor makes the loss visible.
  EXPECT_GT(ligatures.size(), 50u);
  row.clear();
  inRow = 0;
  for (const auto& l : ligatures) {
    // A ligature of marks alone is shown on a base, as text would carry it.
    const bool startsWithMark = !l.empty() && (utf8ToUtf32(l)[0] < U'\u0904' ||
                                               (utf8ToUtf32(l)[0] >= U'\u093A' && utf8ToUtf32(l)[0] <= U'\u094F') ||
                                               (utf8ToUtf32(l)[0] >= U'\u0951' && utf8ToUtf32(l)[0] <= U'\u0957') ||
                                               utf8ToUtf32(l)[0] == U'\u0962' || utf8ToUtf32(l)[0] == U'\u0963');
    row += (inRow ? " " : "") + (startsWithMark ? "क" + l : l);
    if (++inRow == 10) {
      lines.emplace_back(row, ReportFont::sanskrit);
      row.clear();
      inRow = 0;
    }
  }
  if (!row.empty()) lines.emplace_back(row, ReportFont::sanskrit);

  LaidOutReport& r = sp.report;
  r.header.height = 30;
  r.header.operations.push_back(text(200, 4, "ॐ श्री गणेशाय नमः", ReportFont::sanskrit, 12));
  r.footer.height = 18;
  r.footer.operations.push_back(text(470, 2, "kirav", ReportFont::mono, 9));
  r.footer.operations.push_back(LinkOperation{470, 2, 40, 12, "https://kirav.sh/"});
  const double h = kStandardPageGeometry.contentHeight();
  // Rounded up so that no row is left over: 130 rows over 60 pages give 3 a page, where plain
  // division would give 2 and leave 10 rows unplaced. The last pages may then hold a title and
  // shapes but no rows.
  const std::size_t perPage = (lines.size() + kPages - 1) / kPages;
  std::size_t next = 0;
  for (std::size_t p = 0; p < kPages; ++p) {
    // Vertical positions count from the top of the whole report, not of a page, so page p starts
    // at p times the content height and everything drawn for it adds this offset.
    const double top = p * h;
    const std::string id = "sec-" + std::to_string(p + 1);
    r.anchors[id] = top;
    // A band and a rounded outlined card on every page.
    r.operations.push_back(RectOperation{0, top, 523.28, 24, {0.93, 0.91, 0.86}, 0, {}, {}, false});
    r.operations.push_back(
        RectOperation{0, top + 30, 523.28, 300, {1, 1, 1}, 8, ReportColor{0.6, 0.5, 0.4}, 1.5, true});
    const std::string title = "Section " + std::to_string(p + 1);
    r.operations.push_back(text(6, top + 4, title, ReportFont::bold, 12));
    sp.lines.push_back(title);
    for (std::size_t k = 0; k < perPage && next < lines.size(); ++k, ++next) {
      const auto& [s, font] = lines[next];
      // Rows are 26 apart and the keep range below covers 20 of that, so neighbouring ranges never
      // touch: the first row runs from 40 to 60 and the second starts at 66.
      r.operations.push_back(text(12, top + 40 + k * 26, s, font, font == ReportFont::sanskrit ? 14 : 11));
      r.keep.push_back({top + 40 + k * 26, top + 40 + k * 26 + 20});
      sp.lines.push_back(s);
    }
    // Arcs: a half circle and a full circle by two arcs.
    PathOperation arc;
    arc.x = 380;
    arc.y = top + 400;
    arc.width = 120;
    arc.height = 60;
    // The first arc spans 60 with radius 30, exactly a half circle. The second shape goes from x
    // 80 to 120 and back with radius 20, since a single SVG arc that ends where it starts draws
    // nothing.
    arc.d = "M0 30 A30 30 0 0 1 60 30 M80 30 a20 20 0 1 0 40 0 a20 20 0 1 0 -40 0 Z";
    arc.matrix = {1, 0, 0, 1, 380, top + 400};
    arc.stroke = ReportColor{0.52, 0.18, 0.18};
    arc.fill = ReportColor{0.98, 0.95, 0.9};
    arc.strokeWidth = 1.2;
    r.operations.push_back(arc);
  }
  // Links from the first page to later sections, one to an id the report lacks, one outward.
  for (int target : {10, 30, 59}) {
    const std::string label = "Go to section " + std::to_string(target);
    r.operations.push_back(text(12, 600 + target, label, ReportFont::regular, 10));
    r.operations.push_back(LinkOperation{12, 600.0 + target, 100, 12, "#sec-" + std::to_string(target)});
  }
  r.operations.push_back(LinkOperation{12, 680, 100, 12, "#no-such-section"});
  r.operations.push_back(LinkOperation{12, 695, 100, 12, "https://kirav.sh/jyotish"});
  r.brandLogos.push_back({360, 460, 120, 120});
  r.width = 523.28;
  r.height = kPages * h;
  return sp;
}

// The specimen is built and rendered once for the suite, and the tests read the shared pointers
// and the file without changing them. A test that altered the specimen would break the byte
// comparison in the last test.
class Specimen60 : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    specimen_ = new Specimen(buildSpecimen());
    auto result = renderReportPdf(specimen_->report, {}, {});
    ASSERT_TRUE(std::holds_alternative<RenderedPdf>(result)) << std::get<RenderFailure>(result).details;
    pdf_ = new RenderedPdf(std::get<RenderedPdf>(std::move(result)));
    dir_ = new fs::path(scratchDir("specimen"));
    file_ = (*dir_ / "specimen.pdf").string();
    writeFile(file_, pdf_->bytes);
    writeFile(artifactsDir() / "specimen.pdf", pdf_->bytes);
    writeFile(artifactsDir() / "specimen.json", laidOutReportJson(specimen_->report).dump());
  }
  static void TearDownTestSuite() {
    fs::remove_all(*dir_);
    delete specimen_;
    delete pdf_;
    delete dir_;
  }
  static Specimen* specimen_;
  static RenderedPdf* pdf_;
  static fs::path* dir_;
  static std::string file_;
};
Specimen* Specimen60::specimen_ = nullptr;
RenderedPdf* Specimen60::pdf_ = nullptr;
fs::path* Specimen60::dir_ = nullptr;
std::string Specimen60::file_;

TEST_F(Specimen60, StructureFontsAndPageSizeAreClean) {
  int rc = 0;
  const auto check = run("qpdf --check " + file_ + " 2>&1", &rc);
  EXPECT_EQ(rc, 0) << check;
  EXPECT_EQ(check.find("WARNING"), std::string::npos) << check;
  // pdfinfo pads its labels to a common column, so the run of spaces in the strings below is part
  // of what must match.
  const auto info = run("pdfinfo " + file_);
  EXPECT_NE(info.find("Pages:           60"), std::string::npos) << info;
  EXPECT_NE(info.find("595.28 x 841.89 pts (A4)"), std::string::npos) << info;
  EXPECT_NE(info.find("Title:           Kundali"), std::string::npos) << info;
  EXPECT_NE(info.find("Creator:         kirav.sh/jyotish"), std::string::npos) << info;
  const auto fonts = splitLines(run("pdffonts " + file_));
  ASSERT_GE(fonts.size(), 2u + 5);  // header lines + at least the faces used
  for (std::size_t i = 2; i < fonts.size(); ++i) {
    std::istringstream in(fonts[i]);
    std::vector<std::string> cols;
    for (std::string c; in >> c;) cols.push_back(c);
    ASSERT_GE(cols.size(), 7u) << fonts[i];
    // name, type words, encoding, emb, sub, uni, object id
    const std::size_t n = cols.size();
    // Columns are counted from the end because a font type can be several words, such as CID
    // TrueType. The object id takes the last two, which puts uni at n - 3, sub at n - 4 and emb at
    // n - 5.
    EXPECT_EQ(cols[n - 5], "yes") << fonts[i];
    EXPECT_EQ(cols[n - 4], "yes") << fonts[i];
    EXPECT_EQ(cols[n - 3], "yes") << fonts[i];
  }
}

TEST_F(Specimen60, BothExtractorsGiveEverySourceLine) {
  // pdftotext reads the actual-text spans; MuPDF reads the glyph-to-text mapping.
  for (const std::string& tool :
       {std::string("pdftotext ") + file_ + " -", std::string("mutool draw -q -F txt ") + file_}) {
    const std::string text = squeeze(run(tool + " 2>/dev/null"));
    std::size_t missing = 0;
    for (const auto& line : specimen_->lines) {
      if (text.find(squeeze(line)) == std::string::npos) {
        if (++missing <= 5) ADD_FAILURE() << tool << " lacks: " << line;
      }
    }
    EXPECT_EQ(missing, 0u) << tool;
  }
}

TEST_F(Specimen60, TemplesRepeatAfterTheCatalogueEnds) {
  const auto& catalogue = reportArtworkCatalogue();
  for (std::size_t page : {1u, 54u, 55u, 56u, 57u, 58u, 59u, 60u}) {
    const std::string text =
        run("pdftotext -f " + std::to_string(page) + " -l " + std::to_string(page) + " " + file_ + " -");
    // Page 1 takes entry 0, and the remainder starts the catalogue again after its last entry:
    // with 10 entries, page 11 would take entry 0.
    const auto& entry = catalogue[(page - 1) % catalogue.size()];
    EXPECT_NE(text.find(std::string(entry.name)), std::string::npos) << "page " << page;
    EXPECT_NE(text.find(std::string(entry.location)), std::string::npos) << "page " << page;
  }
}

TEST_F(Specimen60, PageLabelsShareOneRightEdge) {
  const std::string html = run("pdftotext -bbox " + file_ + " -");
  // <word xMin="..." yMin="..." xMax="..." yMax="...">60</word>: the last word of each label.
  std::regex word(R"re(<word xMin="([0-9.]+)" yMin="([0-9.]+)" xMax="([0-9.]+)" yMax="([0-9.]+)">60</word>)re");
  // Edges are kept in whole hundredths of a point so that tiny differences in the printed decimals
  // do not count as a second edge: 559.284 and 559.279 both become 55928.
  std::set<long> edges;
  std::size_t labels = 0;
  for (std::size_t at = html.find("<page"); at != std::string::npos;) {
    const std::size_t end = html.find("</page>", at);
    const std::string page = html.substr(at, end - at);
    double right = -1;
    for (auto it = std::sregex_iterator(page.begin(), page.end(), word); it != std::sregex_iterator(); ++it) {
      // Positions count down from the top of a page 841.89 high, so 800 leaves the bottom strip
      // and shuts out a 60 higher up, such as the one in the title Section 60.
      if (std::stod((*it)[2]) > 800) right = std::max(right, std::stod((*it)[3]));  // the footer's label
    }
    if (right > 0) {
      edges.insert(std::lround(right * 100));
      ++labels;
    }
    at = html.find("<page", end);
  }
  // Comparing edges alone would pass with a single labelled page, so the count must reach the full
  // number of pages too.
  EXPECT_EQ(labels, kPages);
  EXPECT_EQ(edges.size(), 1u);
}

TEST_F(Specimen60, LinksLandOnTheAnchorsPage) {
  const auto doc = nlohmann::json::parse(run("qpdf --json --json-key=qpdf " + file_));
  // In this JSON form the second element of the array holds the objects, keyed by obj: and the
  // reference, so a page's object string needs that prefix to be looked up.
  const auto& objects = doc["qpdf"][1];
  const auto pagesJson = nlohmann::json::parse(run("qpdf --json --json-key=pages " + file_))["pages"];
  std::vector<std::string> pageRefs;
  for (const auto& p : pagesJson) pageRefs.push_back(p["object"]);
  const auto& first = objects["obj:" + pageRefs[0]]["value"];
  ASSERT_TRUE(first.contains("/Annots"));
  std::map<std::size_t, int> internal;
  int uris = 0;
  for (const auto& ref : first["/Annots"]) {
    const auto& annot = objects["obj:" + ref.get<std::string>()]["value"];
    EXPECT_EQ(annot["/Border"], nlohmann::json::array({0, 0, 0}));
    if (annot.contains("/Dest")) {
      EXPECT_EQ(annot["/Dest"][1], "/Fit");
      const auto target = std::find(pageRefs.begin(), pageRefs.end(), annot["/Dest"][0].get<std::string>());
      ASSERT_NE(target, pageRefs.end());
      ++internal[static_cast<std::size_t>(target - pageRefs.begin()) + 1];
    } else {
      ++uris;
    }
  }
  // Three anchors on pages 10, 30 and 59; the missing id gives no link; the outward link and
  // the footer's wordmark are URIs.
  EXPECT_EQ(internal, (std::map<std::size_t, int>{{10, 1}, {30, 1}, {59, 1}}));
  EXPECT_EQ(uris, 2);
}

TEST_F(Specimen60, SameRecordGivesSameBytesAndPagesAreKept) {
  auto again = renderReportPdf(specimen_->report, {}, {});
  ASSERT_TRUE(std::holds_alternative<RenderedPdf>(again));
  // Two renderings must agree byte for byte, so nothing that changes between them, such as the
  // time of day, may enter the file.
  EXPECT_EQ(std::get<RenderedPdf>(again).bytes, pdf_->bytes);
  const fs::path out = artifactsDir() / "specimen-pages";
  fs::create_directories(out);
  int rc = 0;
  run("pdftoppm -r 60 -png " + file_ + " " + (out / "page").string(), &rc);
  EXPECT_EQ(rc, 0);
  std::size_t pngs = 0;
  for (const auto& e : fs::directory_iterator(out)) pngs += e.path().extension() == ".png";
  EXPECT_GE(pngs, kPages);
}

}  // namespace
}  // namespace kirav::reports
