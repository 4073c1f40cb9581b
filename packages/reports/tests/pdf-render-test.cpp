/*
 * Draws a small hand-built report of two texts and gives the PDF to two command-line tools: qpdf
 * judges its structure, and pdftotext must return the Latin and the Devanagari words.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include "kirav/reports/pdf-pages.hpp"
#include "specimen-support.hpp"

namespace kirav::reports {
namespace {

using namespace testing;

// A render failure is recorded as a test failure and an empty PDF is returned, so the calling test
// keeps running and its own checks then fail as well.
RenderedPdf draw(const DrawReport& r) {
  auto result = drawReportPdf(r, {}, {});
  if (auto* f = std::get_if<RenderFailure>(&result)) {
    ADD_FAILURE() << f->code << " " << f->details;
    return {};
  }
  return std::get<RenderedPdf>(std::move(result));
}

TEST(PdfRender, SmallReportPassesQpdfAndExtractsText) {
  DrawReport r = pageFrame(2);
  r.operations.push_back(textOp(0, 10, "Birth Details"));
  r.operations.push_back(textOp(0, 40, "Latin क्षत्रिय ☉ mixed"));
  const auto pdf = draw(r);
  const auto dir = scratchDir("small");
  writeFile(dir / "a.pdf", pdf.bytes);
  int rc = 0;
  const auto check = run("qpdf --check " + (dir / "a.pdf").string() + " 2>&1", &rc);
  EXPECT_EQ(rc, 0) << check;
  const auto text = run("pdftotext -layout " + (dir / "a.pdf").string() + " - 2>&1");
  EXPECT_NE(text.find("Birth Details"), std::string::npos) << text;
  EXPECT_NE(text.find("क्षत्रिय"), std::string::npos) << text;
  writeFile(artifactsDir() / "small.pdf", pdf.bytes);
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace kirav::reports
