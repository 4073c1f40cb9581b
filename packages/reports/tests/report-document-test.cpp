// The kundali document laid out from real prepared facts: order, anchors, pages, study groups,
// the one-page fit, and the refusals of documents that cannot be laid out.

#include "kirav/reports/report-document.hpp"

#include <gtest/gtest.h>

#include "research-fixture.hpp"

#include <filesystem>

#include "kirav/engine/time-zones.hpp"
#include "kirav/jyotish/research-record.hpp"
#include "kirav/reports/engine-bridge.hpp"
#include "kirav/reports/prepare-report.hpp"
#include "kirav/reports/report-assets.hpp"
#include "kirav/reports/report-options.hpp"

namespace kirav::reports {
namespace {

using runtime::Json;

constexpr engine::Instant kStudyDate = 1767225600000;  // 2026-01-01T00:00:00.000Z

// The offset is worked out from the zone at the birth's own instant and in minutes: Asia/Kolkata
// gives 19800 seconds, so 330. It must be read before the return moves the zone away.
ReportProfile profileAt(std::string name, engine::Instant birth, double lat, double lon, std::string zone) {
  const int offset = engine::utcOffsetSeconds(zone, birth) / 60;
  return {std::move(name), "female", engine::toIsoString(birth), lat, lon, std::move(zone), offset, "Pune, India"};
}

// A phaladesh record needs a second step: research is built from the prepared record and attached,
// which gives a new record in place of the first.
Json prepared(std::string_view kind, const ReportProfile& profile) {
  auto record = prepareNativeReportContent(createNativeReportJob(kind, profile, kStudyDate));
  if (kind == kPhaladeshReport) {
    const Json research = testing::researchOf(*record);
    record = attachNativeReportResearch(record, research["results"], research["summary"]);
  }
  return *record;
}

// An empty string means nothing was thrown. Only RenderError is turned into text; another
// exception type goes on to the test framework and fails the test.
std::string failure(const std::function<void()>& f) {
  try {
    f();
  } catch (const RenderError& e) {
    return e.what();
  }
  return "";
}

// Builders swapped in for one test and restored after it.
class WithBuilder {
 public:
  // The old builder is saved in the initializer list, before the body overwrites it. The setting
  // is shared, so the object must stay in scope for as long as the replacement is needed; the
  // destructor then puts the old builder back, also when the layout throws.
  explicit WithBuilder(SectionBuilder b) : saved_(reportSectionBuilder()) { reportSectionBuilder() = std::move(b); }
  ~WithBuilder() { reportSectionBuilder() = saved_; }

 private:
  SectionBuilder saved_;
};

// The tests choose the line count for its height: 18 is about a third of a page, 120 is more than
// a page.
std::vector<Box> tallContent(int lines) {
  std::vector<Box> out;
  for (int i = 0; i < lines; ++i) out.push_back(paragraph("Line " + std::to_string(i) + " of many facts"));
  return out;
}

// Three births times three kinds give nine runs. The long name with the one-page kind ends at its
// refusal, the other one-page runs at the single-page check, and guidebook and phaladesh runs go
// through the rest.
TEST(ReportDocument, EachKindLaysOutInOrderOnValidPages) {
  const std::vector<ReportProfile> births = {
      profileAt("Asha Rao", 641539800000, 18.5204, 73.8567, "Asia/Kolkata"),
      profileAt("", 1040428800000, 69.6492, 18.9553, "Europe/Oslo"),  // polar night, no sunrise
      profileAt(std::string(2000, 'A'), 641539800000, 28.61, 77.21, "Asia/Kolkata"),
  };
  for (const auto& birth : births) {
    for (std::string_view kind : {kOnePageReport, kGuidebookReport, kPhaladeshReport}) {
      SCOPED_TRACE(std::string(kind) + " " + birth.timezone);
      const ReportDocumentFacts facts = readReportDocumentFacts(prepared(kind, birth));
      if (kind == kOnePageReport && birth.name.size() > 100) {
        // A name this long cannot share the page with the facts: refused, never cut or spilled.
        EXPECT_EQ(failure([&] { (void)kiravPrepareReportDocument(facts, {}); }), kOnePageExceeded);
        continue;
      }
      const LaidOutReport r = kiravPrepareReportDocument(facts, {});
      ASSERT_TRUE(readLaidOutReport(laidOutReportJson(r)).ok());
      const Pagination pages = paginateReport(r);
      ASSERT_TRUE(pages.ok());
      if (kind == kOnePageReport) {
        EXPECT_EQ(pages.pages.size(), 1u);
        EXPECT_EQ(r.layout, ReportLayout::onePage);
        continue;
      }
      EXPECT_LE(pages.pages.size(), kReportPageLimit);
      // The index's sections in order, the closing page after all of them.
      double previous = -1;
      // The previous height starts below zero so that a section at the very top passes. The
      // comparison is strict, so two sections at one height fail as well.
      for (const auto& e : reportIndex()) {
        // A guidebook must not carry the research sections at all, so their absence is checked
        // rather than skipped.
        if (e.research && kind != kPhaladeshReport) {
          EXPECT_EQ(r.anchors.count(e.id), 0u);
          continue;
        }
        // ASSERT stops here on a missing anchor, since at() below would throw.
        ASSERT_EQ(r.anchors.count(e.id), 1u) << e.id;
        EXPECT_GT(r.anchors.at(std::string(e.id)), previous) << e.id;
        previous = r.anchors.at(std::string(e.id));
      }
      EXPECT_GT(r.anchors.at("continue-your-study"), previous) << "the closing page stays last";
      // Every in-report link names an anchor; no page is blank.
      for (const auto& op : r.operations) {
        const auto* l = std::get_if<LinkOperation>(&op);
        if (l && l->href.starts_with("#")) {
          EXPECT_EQ(r.anchors.count(l->href.substr(1)), 1u) << l->href;
        }
      }
      for (const auto& page : pages.pages) {
        const bool drawn = std::any_of(r.operations.begin(), r.operations.end(), [&page](const ReportOperation& op) {
          const auto* t = std::get_if<TextOperation>(&op);
          // A text belongs to the page where it starts. The bottom is exclusive, so one that
          // starts on the border counts for the next page and cannot hide a blank one.
          return t && t->y >= page.top - 0.1 && t->y < page.bottom;
        });
        EXPECT_TRUE(drawn) << "page at " << page.top;
      }
      // Every keep range that fits a page lies on one page.
      const double pageH = pageGeometry(ReportLayout::standard).contentHeight();
      std::size_t split = 0;
      for (const auto& k : r.keep) {
        if (k.bottom - k.top > pageH) continue;
        const bool whole = std::any_of(pages.pages.begin(), pages.pages.end(), [&k](const ReportPage& p) {
          return k.top >= p.top - 0.5 && k.bottom <= p.bottom + 0.5;
        });
        split += whole ? 0 : 1;
      }
      EXPECT_EQ(split, 0u);
      // Chapters start their own pages.
      for (std::string_view id : {"birth-record", "chart-D1", "chart-D60"}) {
        const double y = r.anchors.at(std::string(id));
        EXPECT_TRUE(std::any_of(pages.pages.begin(), pages.pages.end(), [y](const ReportPage& p) {
          return std::abs(p.top - y) < 0.5;
        })) << id;
      }
    }
  }
}

TEST(ReportDocument, DocumentsThatCannotBeLaidOutAreRefused) {
  const ReportProfile birth = profileAt("Asha Rao", 641539800000, 18.5204, 73.8567, "Asia/Kolkata");
  const ReportDocumentFacts onePage = readReportDocumentFacts(prepared(kOnePageReport, birth));
  const ReportDocumentFacts guidebook = readReportDocumentFacts(prepared(kGuidebookReport, birth));
  Json noNavamsa = prepared(kOnePageReport, birth);
  // The result is swapped after preparation for a null value with an error text, a form the reader
  // accepts, so the refusal comes from the layout and not from reading.
  for (Json& c : noNavamsa["charts"])
    if (c["id"] == "D9") c["result"] = {{"data", nullptr}, {"error", "Chart unavailable"}};
  const ReportDocumentFacts withoutD9 = readReportDocumentFacts(noNavamsa);

  // The run is expected to throw RenderError, and its text must equal message in full. A run that
  // succeeds gives an empty text and fails too.
  struct Case {
    std::string name;
    std::function<void()> run;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"guidebook scope", [&] { (void)kiravPrepareGuidebookDocument(onePage, {}); },
       std::string(kChooseGuidebookScope)},
      {"navamsa", [&] { (void)kiravPrepareReportDocument(withoutD9, {}); }, std::string(kNavamsaUnavailable)},
      {"one page overfull",
       [&] {
         // Content goes to one id and the rest stay empty, so that section alone causes the
         // overflow.
         WithBuilder b([](const SectionContext&, std::string_view id) {
           return id == "one-page-facts" ? tallContent(120) : std::vector<Box>{};
         });
         (void)kiravPrepareReportDocument(onePage, {});
       },
       std::string(kOnePageExceeded)},
      {"study taller than a page",
       [&] {
         WithBuilder b([](const SectionContext&, std::string_view id) {
           return id == "sade-sati" ? tallContent(120) : std::vector<Box>{};
         });
         (void)kiravPrepareReportDocument(guidebook, {});
       },
       "The sade-sati study exceeds a report page. Its layout needs to be compacted without removing details."},
      {"second preparation while one runs",
       [&] {
         // The builder runs inside a preparation, so calling prepare from it asks for a second one
         // while the first is under way. Without the refusal the inner call would reach
         // birth-record again and recurse without end.
         WithBuilder b([&](const SectionContext&, std::string_view id) {
           if (id == "birth-record") (void)kiravPrepareReportDocument(guidebook, {});
           return std::vector<Box>{};
         });
         (void)kiravPrepareReportDocument(guidebook, {});
       },
       std::string(kReportAlreadyPreparing)},
  };
  for (const auto& c : cases) EXPECT_EQ(failure(c.run), c.message) << c.name;
  // The flag is released after a failure: the next preparation runs.
  EXPECT_NO_THROW((void)kiravPrepareReportDocument(guidebook, {}));
}

TEST(ReportDocument, StudiesArePackedIntoGroupsThatEachStartAPage) {
  const ReportProfile birth = profileAt("Asha Rao", 641539800000, 18.5204, 73.8567, "Asia/Kolkata");
  const ReportDocumentFacts guidebook = readReportDocumentFacts(prepared(kGuidebookReport, birth));
  // Each study is a third of a page: two fit a group, the third starts the next one.
  WithBuilder b([](const SectionContext&, std::string_view id) {
    // Charts and the birth record get no content here, so the packing of the studies is what is
    // measured.
    return id.starts_with("chart-") || id == "birth-record" ? std::vector<Box>{} : tallContent(18);
  });
  const LaidOutReport r = kiravPrepareReportDocument(guidebook, {});
  const Pagination pages = paginateReport(r);
  ASSERT_TRUE(pages.ok());
  const auto pageOf = [&](std::string_view id) {
    const double y = r.anchors.at(std::string(id));
    for (std::size_t i = 0; i < pages.pages.size(); ++i)
      if (y >= pages.pages[i].top - 0.5 && y < pages.pages[i].bottom) return i;
    return pages.pages.size();
  };
  EXPECT_EQ(pageOf("mangal-dosha"), pageOf("jaimini-karakas"));
  EXPECT_NE(pageOf("chart-D60"), pageOf("mangal-dosha"));
  EXPECT_LT(pageOf("transits"), pageOf("continue-your-study"));
  // Both end pages count, so studies from page 20 to page 23 take 4. If transits came first, the
  // unsigned difference would give 0 or wrap to a huge number, and one of the two bounds would
  // fail.
  std::size_t studyPages = pageOf("transits") - pageOf("mangal-dosha") + 1;
  EXPECT_GE(studyPages, 3u);
  EXPECT_LE(studyPages, 5u);
}

TEST(ReportDocument, TheOnePageFitUsesTheLargestScaleThatFits) {
  const ReportProfile birth = profileAt("Asha Rao", 641539800000, 18.5204, 73.8567, "Asia/Kolkata");
  const ReportDocumentFacts onePage = readReportDocumentFacts(prepared(kOnePageReport, birth));
  // The largest text is 15 at scale 1 and grows with the scale, so its size reveals the scale that
  // was chosen: 18 means 1.2 and 16.5 means 1.1.
  const auto largestSize = [](const LaidOutReport& r) {
    double size = 0;
    for (const auto& op : r.operations)
      if (const auto* t = std::get_if<TextOperation>(&op)) size = std::max(size, t->size);
    return size;
  };
  const double pageH = pageGeometry(ReportLayout::onePage).contentHeight();
  // Small content: the full 1.2 scale. Content near the page: a scale between 1 and 1.2 that still fits.
  const LaidOutReport full = kiravPrepareReportDocument(onePage, {});
  EXPECT_GT(largestSize(full), 15);
  EXPECT_LE(largestSize(full), 15 * 1.2 + 1e-9);
  EXPECT_LE(full.height, pageH);
  {
    WithBuilder b([](const SectionContext&, std::string_view) { return std::vector<Box>{spacer(1)}; });
    EXPECT_NEAR(largestSize(kiravPrepareReportDocument(onePage, {})), 15 * 1.2, 1e-6) << "small content: full scale";
  }
  // Growing content: some sizes need the halving search, and content past the compact density is
  // refused. (The scale is not monotonic: the compact density may fit at a larger scale.)
  bool searched = false, refused = false;
  for (int lines = 20; lines <= 90; lines += 5) {
    SCOPED_TRACE(lines);
    WithBuilder b([lines](const SectionContext&, std::string_view id) {
      return id == "one-page-facts" ? tallContent(lines) : std::vector<Box>{spacer(1)};
    });
    const std::string error = failure([&] { (void)kiravPrepareReportDocument(onePage, {}); });
    if (!error.empty()) {
      EXPECT_EQ(error, kOnePageExceeded);
      refused = true;
      continue;
    }
    // Refusal must act as a threshold: once some count is refused, no later and larger count may
    // fit.
    EXPECT_FALSE(refused) << "more content fitted after less was refused";
    const LaidOutReport r = kiravPrepareReportDocument(onePage, {});
    const double scale = largestSize(r) / 15;
    EXPECT_GE(scale, 1 - 1e-9);
    EXPECT_LE(scale, 1.2 + 1e-9);
    EXPECT_LE(r.height, pageH);
    EXPECT_EQ(paginateReport(r).pages.size(), 1u);
    // A scale at either end says nothing about the search, so the value must lie strictly between
    // 1 and 1.2.
    searched = searched || (scale > 1 + 1e-9 && scale < 1.2 - 1e-9);
  }
  // Without these two, the loop could pass even if the chosen counts never reached the search or
  // the refusal.
  EXPECT_TRUE(searched);
  EXPECT_TRUE(refused);
}

// With the limit at 2, the range 2 to 5 is dropped because 0 to 10 covers it, and one copy of a
// repeated range goes while 5 to 12 stays because it crosses the edge. The limit starts the
// pruning but does not cap the result: the third case still returns three ranges, since 2000
// exceeds the page height of 717.17.
TEST(ReportDocument, KeepRangesPastTheLimitDropOnlyThoseInsideAPageSizedRange) {
  struct Case {
    std::vector<KeepRange> in;
    std::size_t limit;
    std::vector<std::pair<double, double>> out;
  };
  const std::vector<Case> cases = {
      {{{0, 10}, {2, 5}}, 5, {{0, 10}, {2, 5}}},              // under the limit: unchanged
      {{{2, 5}, {0, 10}, {20, 30}}, 2, {{0, 10}, {20, 30}}},  // inside a page-sized range
      {{{0, 2000}, {10, 20}, {15, 25}},
       2,
       {{0, 2000}, {10, 20}, {15, 25}}},                     // a range taller than a page holds nothing
      {{{0, 10}, {0, 10}, {5, 12}}, 2, {{0, 10}, {5, 12}}},  // duplicates; straddling ones stay
  };
  for (const auto& c : cases) {
    std::vector<std::pair<double, double>> got;
    for (const auto& k : pruneKeepRanges(c.in, 717.17, c.limit)) got.emplace_back(k.top, k.bottom);
    if (c.in.size() <= c.limit) {
      EXPECT_EQ(got.size(), c.in.size());
    } else {
      EXPECT_EQ(got, c.out);
    }
  }
}

TEST(ReportDocument, TheRealEngineLaysOutAndDrawsEachKind) {
  // The engine is found from the running test binary through Linux's /proc: a test in build/tests
  // looks for build/bin/kirav-report-engine, whatever the working directory.
  const auto engine =
      std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path() / "bin" / "kirav-report-engine";
  if (!std::filesystem::exists(engine)) GTEST_SKIP() << "kirav-report-engine is not built";
  ReportEngineBridge::Settings settings;
  settings.engine = engine;
  ReportEngineBridge bridge(settings);
  const ReportProfile birth = profileAt("Asha Rao", 641539800000, 18.5204, 73.8567, "Asia/Kolkata");
  for (std::string_view kind : {kOnePageReport, kGuidebookReport, kPhaladeshReport}) {
    SCOPED_TRACE(std::string(kind));
    const Json content = prepared(kind, birth);
    const auto outcome =
        kind == kGuidebookReport ? bridge.generateGuidebook(content, {}, {}) : bridge.generateReport(content, {}, {});
    ASSERT_TRUE(outcome.ok()) << outcome.error->code << " " << outcome.error->message();
    const std::string_view bytes(reinterpret_cast<const char*>(outcome.pdf->bytes.data()), outcome.pdf->bytes.size());
    EXPECT_TRUE(bytes.starts_with("%PDF-"));
    EXPECT_EQ(outcome.pdf->filename, content["filename"].get<std::string>());
  }
}

}  // namespace
}  // namespace kirav::reports
