/*
 * Turns report facts into a tree of boxes, lays it out at the page's content width and packs the
 * result into a checked record of operations, breaks and keep ranges. layoutPreparedReport reads
 * the facts and turns exceptions into a failure outcome; the report kind then picks the standard
 * or the one-page path. The standard path measures the cover, lays out the whole document, groups
 * the study units into pages and proves the grouping by paginating. The one-page path instead
 * searches for a density and font scale that fit. Section content comes from the builder held by
 * reportSectionBuilder, with short defaults when it gives nothing, so a builder has to be
 * installed before preparing starts.
 */
#include "kirav/reports/report-document.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "ganesha.hpp"
#include "kirav/reports/artwork.hpp"
#include "kirav/reports/report-assets.hpp"
#include "kirav/reports/report-fonts.hpp"
#include "kirav/reports/report-layout.hpp"
#include "kirav/reports/report-options.hpp"
#include "kirav/runtime/number-text.hpp"
#include "kirav/runtime/website.hpp"
#include "one-page-content.hpp"

namespace kirav::reports {

namespace {

constexpr BoxColor kInk{38, 30, 24, 1};
constexpr BoxColor kMuted{110, 98, 86, 1};
constexpr BoxColor kAccent{133, 46, 46, 1};
constexpr BoxColor kCard{250, 246, 238, 1};
constexpr BoxColor kLine{214, 204, 188, 1};
constexpr std::string_view kInvocation = "ॐ श्री गणेशाय नमः";

TextStyle style(double size, int weight = 400, BoxColor color = kInk) {
  TextStyle s;
  s.size = size;
  s.weight = weight;
  s.color = color;
  return s;
}

std::string websiteUrl(std::string_view path) { return std::string(runtime::kWebsiteBaseUrl) + std::string(path); }

// The id is what index links point at. Chapter and role are overwritten too, so a box that already
// had them loses them unless they are passed again.
Box withId(Box b, std::string id, bool chapter = false, BoxRole role = BoxRole::none) {
  b.id = std::move(id);
  b.chapter = chapter;
  b.role = role;
  return b;
}

// The pointer refers into the given JSON and is valid only while that value lives unchanged. A
// non-object, a missing "error" or one that is not a string counts as no error.
const std::string* resultError(const runtime::Json& result) {
  if (!result.is_object()) return nullptr;
  auto it = result.find("error");
  if (it == result.end() || !it->is_string()) return nullptr;
  return &it->get_ref<const std::string&>();
}

Box alert(std::string_view text) {
  BoxStyle s = cardStyle({252, 238, 232, 1}, {0.75, {214, 150, 130, 1}}, 4, 8);
  return block({paragraph(std::string(text), style(8.25, 400, kAccent))}, s);
}

// A section as the document frames it: its heading (none when empty), its content, its id.
Box section(std::string id, std::string_view title, std::vector<Box> content, bool chapter, BoxRole role) {
  std::vector<Box> children;
  if (!title.empty()) children.push_back(heading(2, std::string(title), style(13.5, 600, kInk)));
  for (auto& c : content) children.push_back(std::move(c));
  BoxStyle s;
  s.margin = {0, 0, 12, 0};
  return withId(block(std::move(children), s, 6), std::move(id), chapter, role);
}

// Reached when no builder is set or the builder returned no boxes for this id. An id without a
// case of its own falls through to the general line at the end.
std::vector<Box> defaultSection(const SectionContext& ctx, std::string_view id) {
  const auto& f = ctx.facts;
  if (id == "one-page-facts") return onePageFacts(f, ctx.compact);
  if (id == "one-page-left") return onePageLeft(f, ctx.compact);
  if (id == "one-page-dasha") return onePageDasha(f, ctx.compact);
  if (id == "one-page-right") return onePageRight(f, ctx.compact);
  if (id == "d1-research" || id == "d1-positions") return {};
  if (id == "birth-record") {
    const auto& p = f.job.profile;
    Table t;
    t.columnWeights = {1, 2};
    // The lambda writes into t by reference, so all rows must be added before t is moved into the
    // card below.
    const auto row = [&t](std::string label, std::string value) {
      TextStyle l = style(8.25, 600, kMuted);
      l.label = true;
      TableRow r;
      r.cells.push_back({{paragraph(std::move(label), l)}});
      r.cells.push_back({{paragraph(std::move(value), style(8.25))}});
      t.rows.push_back(std::move(r));
    };
    row("Name", p.name.empty() ? "Private birth record" : p.name);
    row("Birth (UTC)", p.birthDate);
    row("Birthplace", p.location.empty() ? "Not recorded" : p.location);
    row("Timezone", p.timezone);
    row("Coordinates", runtime::toFixed(p.latitude, 4) + ", " + runtime::toFixed(p.longitude, 4));
    row("Gender", p.gender ? *p.gender : "Not recorded");
    Box card = block({}, cardStyle(kCard, {0.75, kLine}, 6, 10));
    std::get<Block>(card.content).children.push_back(Box{});
    std::get<Block>(card.content).children.back().content = std::move(t);
    return {std::move(card)};
  }
  if (id.starts_with("chart-")) {
    for (const auto& c : f.charts) {
      // Drops the "chart-" prefix, so "chart-D9" is matched against the id "D9". A chart found
      // without an error adds nothing here and ends at the caption after the loop.
      if (c.value("id", "") != id.substr(6)) continue;
      if (resultError(c["result"]) != nullptr) return {alert(kCalculationUnavailable)};
    }
    return {paragraph("The " + std::string(id.substr(6)) + " chart.", style(8.25, 400, kMuted))};
  }
  if (id == "mangal-dosha") {
    // Only a missing or failed result is answered here; a good one falls through to the general
    // line.
    if (f.mangal.is_null() || resultError(f.mangal) != nullptr) return {alert(kMangalUnavailable)};
  }
  return {paragraph("Study details follow the birth record.", style(8.25, 400, kMuted))};
}

// A section's content through this build's builder, or the short default.
std::vector<Box> sectionContent(const SectionContext& ctx, std::string_view id, bool* built = nullptr) {
  // Cleared first so the caller reads a defined value on every path. An empty list from the
  // builder means it has no content for the id, and the default takes over.
  if (built != nullptr) *built = false;
  if (const auto& builder = reportSectionBuilder()) {
    auto boxes = builder(ctx, id);
    if (!boxes.empty()) {
      if (built != nullptr) *built = true;
      return boxes;
    }
  }
  return defaultSection(ctx, id);
}

// A section titled by the document unless its builder gives its own heading. The birth record,
// the first chart and the research chapters keep the document's title: it names the chapter
// the index links to.
Box titledSection(const SectionContext& ctx, const std::string& id, std::string_view title, bool chapter,
                  BoxRole role) {
  bool built = false;
  std::vector<Box> content = sectionContent(ctx, id, &built);
  // With a builder's "mangal-dosha" content this is false, so section gets an empty title and adds
  // no heading, which avoids two headings in a row. Default content has no heading of its own and
  // takes the document's title.
  const bool ownTitle =
      !built || id == "birth-record" || id == "chart-D1" || id == "d1-research" || id == "d1-positions";
  return section(id, ownTitle ? title : std::string_view{}, std::move(content), chapter, role);
}

Drawing ganeshaDrawing(double width) {
  // Parsed once, on the first call, and shared by later ones.
  static const Artwork art = parseArtwork(kGaneshaDrawing, "ganesha", "");
  Drawing d;
  d.width = width;
  // Height follows the artwork's proportions: art of 200 by 300 drawn 150 wide becomes 225 high.
  // The view box stays in artwork units, so the paths need no rescaling here.
  d.height = width * art.height / art.width;
  d.viewBox = {0, 0, art.width, art.height};
  for (const auto& p : art.paths) {
    DrawingShape s;
    s.d = p.d;
    s.matrix = p.matrix;
    s.stroke = BoxColor{kAccent.red, kAccent.green, kAccent.blue, p.opacity};
    s.strokeWidth = p.width;
    d.shapes.push_back(std::move(s));
  }
  return d;
}

// Puts the same link on each run, so the whole wordmark is clickable although it is split by
// style.
std::vector<TextRun> linkedWordmark(double size, std::string_view suffix, std::string_view href) {
  auto runs = wordmarkRuns(size, suffix);
  for (auto& r : runs) r.href = std::string(href);
  return runs;
}

// indexPush becomes the top margin of the index block. standardReport first calls this with 0 to
// learn the natural height, then again with the real push.
Box cover(const ReportDocumentFacts& f, bool research, double indexPush) {
  std::vector<Box> children;
  Box logo;
  logo.content = LogoBox{120, 40, TextAlign::center};
  children.push_back(std::move(logo));
  children.push_back(spacer(24));
  const auto& name = f.job.profile.name;
  children.push_back(paragraph(name.empty() ? "Private birth record" : name, style(22, 600), TextAlign::center));
  children.push_back(paragraph(linkedWordmark(12, "/jyotish", websiteUrl("/jyotish")), TextAlign::center));
  children.push_back(spacer(18));
  TextStyle verse = style(11, 400, kAccent);
  verse.sanskrit = true;
  verse.numbers = NumberStyle::sanskrit;
  Paragraph v;
  v.align = TextAlign::center;
  const std::string verseHref = websiteUrl("/literature");
  v.runs.push_back({"भगवन्परमं पुण्यं गुह्यं वेदाङ्गमुत्तमम् ।\n", verse, verseHref});
  v.runs.push_back({"त्रिस्कन्धं ज्यौतिषं होरा गणितं संहितेति च ॥", verse, verseHref});
  Box vb;
  vb.content = std::move(v);
  children.push_back(std::move(vb));
  children.push_back(spacer(18));

  ListBox index;
  index.marker = ListMarker::numbered;
  index.markerStyle = style(9.75, 400, kMuted);
  index.gap = 3;
  for (const auto& e : reportIndex()) {
    if (e.research && !research) continue;
    ListItem item;
    TextRun r = run(std::string(e.title), style(9.75));
    // The target must equal an id given to a section through withId, or the index entry leads
    // nowhere.
    r.href = "#" + std::string(e.id);
    item.children.push_back(paragraph(std::vector<TextRun>{r}));
    index.items.push_back(std::move(item));
  }
  BoxStyle is;
  is.margin = {indexPush, 0, 0, 0};
  std::vector<Box> indexChildren;
  indexChildren.push_back(heading(2, "Index", style(13.5, 600)));
  Box list;
  list.content = std::move(index);
  indexChildren.push_back(std::move(list));
  children.push_back(block(std::move(indexChildren), is, 6));
  return withId(block(std::move(children)), "cover", true);
}

Box closing(double pageHeight) {
  std::vector<Box> children;
  Box logo;
  logo.content = LogoBox{120, 40, TextAlign::center};
  children.push_back(std::move(logo));
  children.push_back(spacer(16));
  TextStyle tag = style(16, 400, kAccent);
  tag.sanskrit = true;
  children.push_back(paragraph("अत्र तत्र सर्वत्र", tag, TextAlign::center));
  TextStyle translit = style(10, 400, kMuted);
  translit.italic = true;
  children.push_back(paragraph("atra tatra sarvatra", translit, TextAlign::center));
  children.push_back(spacer(10));
  children.push_back(paragraph(linkedWordmark(12, "/jyotish", websiteUrl("/jyotish")), TextAlign::center));
  children.push_back(paragraph("Beautiful, modern and advanced tools for astrological research.",
                               style(9.75, 400, kMuted), TextAlign::center));
  children.push_back(spacer(18));
  Box g;
  g.content = ganeshaDrawing(150);
  children.push_back(std::move(g));
  Box b = withId(block(std::move(children), {}, 4), "continue-your-study", true);
  // A minimum of one full page height lets the centred content sit in the middle of a page of its
  // own.
  b.minHeight = pageHeight;
  b.centre = true;
  return b;
}

// An id that is not in the index is returned as its own title. That view points at the caller's
// text, so the text must outlive it.
std::string_view indexTitle(std::string_view id) {
  for (const auto& e : reportIndex())
    if (e.id == id) return e.title;
  return id;
}

// Study ids and section ids are separate vocabularies. An unknown study gives an empty view, which
// standardDocument takes as a sign to skip it.
std::string_view studySection(std::string_view studyId) {
  if (studyId == "mangal") return "mangal-dosha";
  if (studyId == "jaiminiSeven") return "jaimini-karakas";
  if (studyId == "chalit") return "bhava-chalit";
  if (studyId == "ashtakavarga") return "ashtakavarga";
  if (studyId == "kpCusps") return "kp-cusps";
  if (studyId == "annualReturns") return "annual-returns";
  if (studyId == "dasha") return "vimshottari";
  if (studyId == "sadeSati") return "sade-sati";
  if (studyId == "transits") return "transits";
  return {};
}

Box standardDocument(const ReportDocumentFacts& f, const ReportDisplay& display, double indexPush, double pageHeight) {
  const SectionContext ctx{f, display, false};
  // Both the kind and the research data are needed. standardReport repeats this test when it
  // measures the cover, and the two must agree or the push is computed for a different index.
  const bool research = f.job.kind == kPhaladeshReport && !f.research.is_null();
  std::vector<Box> children;
  children.push_back(cover(f, research, indexPush));
  children.push_back(titledSection(ctx, "birth-record", "Birth Details", true, BoxRole::section));
  if (research) children.push_back(titledSection(ctx, "d1-research", "D1 Reading", true, BoxRole::none));
  for (const auto& c : f.charts) {
    const std::string id = "chart-" + c.value("id", std::string("D1"));
    // The title view points into id, which lives until the end of this pass. "chart-D9" is titled
    // "D9", while the first chart takes the title of the whole group.
    children.push_back(titledSection(ctx, id,
                                     id == "chart-D1" ? "Sixteen divisional charts" : std::string_view(id).substr(6),
                                     true, BoxRole::section));
  }
  for (std::string_view studyId : reportStudyIds(f.job.kind)) {
    const std::string_view id = studySection(studyId);
    if (id.empty()) continue;
    children.push_back(titledSection(ctx, std::string(id), indexTitle(id), false, BoxRole::section));
  }
  if (research) children.push_back(titledSection(ctx, "d1-positions", "D1 Positions", true, BoxRole::none));
  // The closing page stays last, after the research positions too.
  children.push_back(closing(pageHeight));
  return block(std::move(children));
}

// Units packed into groups: each group starts a page and is kept whole.
void packStudyUnits(const BoxLayout& laid, double pageHeight, LaidOutReport& report, std::vector<KeepRange>& groups) {
  // A unit is a stretch of a section that must not be split. The alone mark gives the birth record
  // and each chart groups that no other unit shares.
  struct Unit {
    double top, bottom;
    bool alone;
  };
  std::vector<Unit> units;
  for (const auto& s : laid.sections) {
    const bool alone = s.id == "birth-record" || s.id.starts_with("chart-");
    for (std::size_t i = 0; i < s.unitTops.size(); ++i) {
      // A unit ends where the next begins, and the last ends with its section: tops 0, 100, 250
      // with bottom 300 give 0-100, 100-250 and 250-300.
      const double bottom = i + 1 < s.unitTops.size() ? s.unitTops[i + 1] : s.bottom;
      // A unit taller than a page can never be kept whole, so the report fails here with the
      // section named. The 0.1 absorbs rounding in the measured heights.
      if (bottom - s.unitTops[i] > pageHeight + 0.1) {
        throw RenderError("layout_failed", "The " + s.id +
                                               " study exceeds a report page. Its layout needs to be compacted "
                                               "without removing details.");
      }
      units.push_back({s.unitTops[i], bottom, alone});
    }
  }
  bool open = false, previousAlone = false;
  KeepRange group{};
  for (const auto& u : units) {
    report.keep.push_back({u.top, u.bottom});
    // Height is measured from the group's top, so gaps between sections count too. With a page of
    // 700, units 0-300, 300-600 and 600-800 give groups 0-600 and 600-800, as the third would
    // stretch the first group to 800. Testing previousAlone stops a unit from joining the lone one
    // before it.
    if (!open || u.alone || previousAlone || u.bottom - group.top > pageHeight + 0.1) {
      if (open) groups.push_back(group);
      group = {u.top, u.bottom};
      open = true;
    } else {
      group.bottom = u.bottom;
    }
    previousAlone = u.alone;
  }
  // The loop stores a group only when the next one starts, so the last is still pending here.
  if (open) groups.push_back(group);
  for (const auto& g : groups) {
    report.keep.push_back(g);
    // Breaking at each group's top starts it on a fresh page, where its keep range can hold.
    report.breaks.push_back(g.top);
  }
}

LaidOutReport recordOf(BoxLayout laid, const ReportDocumentFacts& f, ReportLayout layout) {
  LaidOutReport r;
  r.layout = layout;
  r.filename = f.filename;
  r.header = reportHeaderBand();
  r.footer = reportFooterBand();
  r.width = laid.width;
  // Keeps the height positive even when the layout placed nothing.
  r.height = std::max(laid.height, 1.0);
  r.operations = std::move(laid.operations);
  r.breaks = std::move(laid.breaks);
  r.keep = std::move(laid.keep);
  r.anchors = std::move(laid.anchors);
  r.brandLogos = std::move(laid.logos);
  // Logos past the limit are dropped from the end of the layout's order.
  if (r.brandLogos.size() > kBrandLogoLimit) r.brandLogos.resize(kBrandLogoLimit);
  return r;
}

}  // namespace

// The limit only decides whether pruning runs. A list within it comes back untouched and unsorted,
// and a pruned list may still be longer than the limit.
std::vector<KeepRange> pruneKeepRanges(std::vector<KeepRange> keep, double pageHeight, std::size_t limit) {
  if (keep.size() <= limit) return keep;
  // A range inside another that fits a page changes no page: the outer one already holds it.
  std::sort(keep.begin(), keep.end(), [](const KeepRange& a, const KeepRange& b) {
    // For equal tops the taller range comes first, so an outer range is seen before those it
    // contains.
    return a.top != b.top ? a.top < b.top : a.bottom > b.bottom;
  });
  std::vector<KeepRange> out;
  double coveredTo = -1e300;
  for (const auto& k : keep) {
    // Tops ascend, so a range ending at or before coveredTo lies inside the kept range that set
    // it. With a page of 700, 0-600 drops 100-300 but leaves 500-650, which reaches beyond it.
    if (k.bottom <= coveredTo) continue;
    out.push_back(k);
    // A range taller than a page cannot be kept whole, so it must not hide the smaller ranges
    // inside it.
    if (k.bottom - k.top <= pageHeight) coveredTo = std::max(coveredTo, k.bottom);
  }
  return out;
}

namespace {

// Changes the record before checking it, so code that reads keep or breaks afterwards sees the
// pruned and sorted lists.
void validate(LaidOutReport& r) {
  r.keep = pruneKeepRanges(std::move(r.keep), pageGeometry(r.layout).contentHeight(), kReportKeepLimit);
  std::sort(r.breaks.begin(), r.breaks.end());
  // std::unique removes only neighbouring equals, hence the sort before it. Layout breaks and
  // group tops can name the same position.
  r.breaks.erase(std::unique(r.breaks.begin(), r.breaks.end()), r.breaks.end());
  // Writes the record to JSON and reads it back, so the reader's own rules decide whether it is
  // valid.
  const auto checked = readLaidOutReport(laidOutReportJson(r));
  if (!checked.ok()) throw RenderError("layout_failed", "Laid-out report invalid: " + checked.error, "record");
}

// Cancelling works by throwing between stages; a layout pass already under way runs to its end.
void stopCheck(std::stop_token stop) {
  if (stop.stop_requested()) throw RenderError("cancelled", "The operation was cancelled.");
}

LaidOutReport standardReport(const ReportDocumentFacts& f, const ReportDisplay& display, std::stop_token stop) {
  const PageGeometry& g = pageGeometry(ReportLayout::standard);
  const double width = g.contentWidth(), pageH = g.contentHeight();
  // The index is pushed down so the cover fills its page; rows the kind leaves out are counted
  // so both kinds share one cover height.
  const bool research = f.job.kind == kPhaladeshReport && !f.research.is_null();
  const BoxLayout coverLaid = layoutBoxes(cover(f, research, 0), width);
  const BoxLayout oneRow = layoutBoxes(paragraph("Index", style(9.75)), width);
  // One index row is a line of text plus the list gap of 3 set in cover; change both together.
  const double rowH = oneRow.height + 3;
  std::size_t shown = 0, all = reportIndex().size();
  for (const auto& e : reportIndex()) shown += (!e.research || research) ? 1 : 0;
  // With a page of 700, a cover of 500 and two hidden rows of 15, the push is 688 - 500 - 30 =
  // 158. The research cover is 530 with no hidden rows and also gets 158. A cover that is already
  // too tall gets 0 instead of a negative margin.
  const double push = std::max(0.0, (pageH - 12) - coverLaid.height - double(all - shown) * rowH);
  stopCheck(stop);
  BoxLayout laid = layoutBoxes(standardDocument(f, display, push, pageH), width);
  stopCheck(stop);
  // Copied first because laid is moved away on the next line, and packing still needs the
  // sections.
  std::vector<PlacedSection> sections = laid.sections;
  LaidOutReport r = recordOf(std::move(laid), f, ReportLayout::standard);
  BoxLayout unitsView;
  unitsView.sections = std::move(sections);
  std::vector<KeepRange> groups;
  // Must run before validate, which prunes and sorts the ranges and breaks added here.
  packStudyUnits(unitsView, pageH, r, groups);
  validate(r);
  const Pagination pages = paginateReport(r);
  if (!pages.ok()) throw RenderError(pages.failure->code, pages.failure->message, pages.failure->reason);
  // Checks the groups themselves, since pruning may have removed their ranges from the record.
  // Each must lie within a single page, give or take 0.5; the computed pages serve only this
  // check.
  for (const auto& g : groups) {
    const bool inside = std::any_of(pages.pages.begin(), pages.pages.end(), [&g](const ReportPage& p) {
      return g.top >= p.top - 0.5 && g.bottom <= p.bottom + 0.5;
    });
    if (!inside) throw RenderError("layout_failed", std::string(kStudyGroupSplit), "study_group");
  }
  return r;
}

// The one-page document at a density; the builders fill its facts, tables and dasha block.
Box onePageDocument(const ReportDocumentFacts& f, const ReportDisplay& display, bool compact) {
  const SectionContext ctx{f, display, compact};
  std::vector<Box> children;
  const auto& name = f.job.profile.name;
  children.push_back(paragraph(name.empty() ? "Private birth record" : name, style(15, 600)));
  children.push_back(paragraph(linkedWordmark(9, "/jyotish", websiteUrl("/jyotish"))));
  children.push_back(spacer(compact ? 4 : 8));
  for (auto& b : sectionContent(ctx, "one-page-facts")) children.push_back(std::move(b));
  Columns cols;
  cols.gap = compact ? 8 : 12;
  Column left, right;
  left.children = sectionContent(ctx, "one-page-left");
  right.children = sectionContent(ctx, "one-page-right");
  cols.columns = {std::move(left), std::move(right)};
  Box cb;
  cb.content = std::move(cols);
  children.push_back(std::move(cb));
  for (auto& b : sectionContent(ctx, "one-page-dasha")) children.push_back(std::move(b));
  return block(std::move(children), {}, compact ? 4 : 8);
}

bool navamsaAvailable(const ReportDocumentFacts& f) {
  for (const auto& c : f.charts) {
    // The first chart with id "D9" decides, and without one the answer is false. The presence of
    // "data" is tested before it is indexed.
    if (c.value("id", "") == "D9")
      return resultError(c["result"]) == nullptr && c["result"].contains("data") && !c["result"]["data"].is_null();
  }
  return false;
}

LaidOutReport onePageReport(const ReportDocumentFacts& f, const ReportDisplay& display, std::stop_token stop) {
  if (!navamsaAvailable(f)) throw RenderError("layout_failed", std::string(kNavamsaUnavailable), "navamsa");
  const PageGeometry& g = pageGeometry(ReportLayout::onePage);
  const double width = g.contentWidth(), pageH = g.contentHeight();
  // out is written only when the layout fits, so a failed attempt leaves the last good layout in
  // place. Sideways overflow counts as not fitting even when the height is fine.
  const auto attempt = [&](bool compact, double scale, BoxLayout* out) {
    stopCheck(stop);
    BoxLayoutOptions options;
    options.fontScale = scale;
    options.lowerLabels = true;
    BoxLayout laid = layoutBoxes(onePageDocument(f, display, compact), width, options);
    const bool fits = laid.height <= pageH && !laid.overflow;
    if (fits && out != nullptr) *out = std::move(laid);
    return fits;
  };
  BoxLayout best;
  bool compact = false;
  // Normal density is preferred, and compact is tried only if normal fails at scale 1. The density
  // is then fixed, and only the font scale grows.
  if (!attempt(false, 1, &best)) {
    compact = true;
    if (!attempt(true, 1, &best)) throw RenderError("layout_failed", std::string(kOnePageExceeded), "one_page_fit");
  }
  // The largest scale is tried outright, which skips the search for short reports.
  if (!attempt(compact, 1.2, &best)) {
    double lo = 1, hi = 1.2;
    // lo is a scale that fitted and hi one that did not, starting with a try at 1.1. Nine halvings
    // shrink the 0.2 interval to about 0.0004, and best ends up holding the layout made at lo.
    for (int i = 0; i < 9; ++i) {
      const double mid = (lo + hi) / 2;
      if (attempt(compact, mid, &best)) {
        lo = mid;
      } else {
        hi = mid;
      }
    }
  }
  LaidOutReport r = recordOf(std::move(best), f, ReportLayout::onePage);
  validate(r);
  return r;
}

// Shared by the whole process, so preparations on different threads exclude each other.
std::atomic<bool> gPreparing{false};

struct PreparingFlag {
  PreparingFlag() {
    // exchange sets the flag and returns the old value in one atomic step. When it throws, the
    // object was never built and its destructor does not run, so the flag of the running
    // preparation stays set.
    if (gPreparing.exchange(true)) throw RenderError("layout_failed", std::string(kReportAlreadyPreparing), "busy");
  }
  ~PreparingFlag() { gPreparing = false; }
};

}  // namespace

// The order here is the order on the cover. The titles also head the study sections through
// indexTitle, and the number of entries feeds the cover height in standardReport.
const std::vector<IndexEntry>& reportIndex() {
  static const std::vector<IndexEntry> index = {
      {"Birth Details", "birth-record"},
      {"D1 Phaladesh", "d1-research", true},
      {"Sixteen divisional charts", "chart-D1"},
      {"Mangal Dosha", "mangal-dosha"},
      {"Jaimini Karakas", "jaimini-karakas"},
      {"Bhava Chalit", "bhava-chalit"},
      {"Ashtakavarga", "ashtakavarga"},
      {"KP cuspal study", "kp-cusps"},
      {"Annual returns", "annual-returns"},
      {"Vimshottari sequence", "vimshottari"},
      {"Sade Sati", "sade-sati"},
      {"Current transits", "transits"},
      {"D1 Positions", "d1-positions", true},
  };
  return index;
}

// Returns a reference to the one stored builder; assigning to it installs a new one. Reads take no
// lock, so set it while no report is being prepared.
SectionBuilder& reportSectionBuilder() {
  static SectionBuilder builder;
  return builder;
}

// Laid out at the standard page's width for both layouts, since recordOf uses the same bands for
// each.
ReportBand reportHeaderBand() {
  const double width = pageGeometry(ReportLayout::standard).contentWidth();
  TextStyle s = style(10.5, 400, kAccent);
  s.sanskrit = true;
  BoxLayout laid = layoutBoxes(paragraph(std::string(kInvocation), s, TextAlign::center), width);
  ReportBand band;
  band.height = 30;  // 40 px
  for (auto& op : laid.operations) {
    // Each text operation is centred by its own height: 14 high gives y = 8. Two lines would land
    // on top of each other, so the text must fit on one.
    if (auto* t = std::get_if<TextOperation>(&op)) t->y = (band.height - t->height) / 2;
    band.operations.push_back(std::move(op));
  }
  return band;
}

ReportBand reportFooterBand() {
  const double width = pageGeometry(ReportLayout::standard).contentWidth();
  BoxLayout laid = layoutBoxes(paragraph(linkedWordmark(9, {}, websiteUrl("/")), TextAlign::end), width);
  ReportBand band;
  band.height = 18;  // 24 px
  for (auto& op : laid.operations) {
    // Works on whichever operation type is held, so each type needs y and height. An item 12 high
    // sits at 3, and one taller than the band starts at 0.
    std::visit([&band](auto& o) { o.y = std::max(0.0, (band.height - o.height) / 2); }, op);
    band.operations.push_back(std::move(op));
  }
  return band;
}

}  // namespace kirav::reports

namespace kirav::reports {

LaidOutReport kiravPrepareReportDocument(const ReportDocumentFacts& facts, const ReportDisplay& display,
                                         const EngineProgress& progress, std::stop_token stop) {
  // Held until the function returns or throws, so the busy state ends on every way out.
  PreparingFlag flag;
  // The callback is optional. Each stage is announced before its work begins, under the name of a
  // failure code.
  if (progress) progress("fonts_failed", std::nullopt, std::nullopt);
  (void)ReportFonts::shared();
  if (progress) progress("layout_failed", std::nullopt, std::nullopt);
  if (facts.job.kind == kOnePageReport) return onePageReport(facts, display, stop);
  return standardReport(facts, display, stop);
}

LaidOutReport kiravPrepareGuidebookDocument(const ReportDocumentFacts& facts, const ReportDisplay& display,
                                            const EngineProgress& progress, std::stop_token stop) {
  // Checked before the busy flag is taken, so a wrong kind is reported as such even while another
  // report is being prepared.
  if (facts.job.kind != kGuidebookReport)
    throw RenderError("layout_failed", std::string(kChooseGuidebookScope), "scope");
  return kiravPrepareReportDocument(facts, display, progress, stop);
}

EngineLayoutOutcome layoutPreparedReport(const PrepareRequest& request, const EngineProgress& progress,
                                         std::stop_token stop) {
  // Reading the facts is inside the try as well, so bad content becomes a failure in the outcome
  // just like a layout error.
  EngineLayoutOutcome outcome;
  try {
    const ReportDocumentFacts facts = readReportDocumentFacts(request.content);
    outcome.report = request.guidebook ? kiravPrepareGuidebookDocument(facts, request.display, progress, stop)
                                       : kiravPrepareReportDocument(facts, request.display, progress, stop);
  } catch (const PreparedReportError& e) {
    outcome.failure = {"layout_failed", e.reason(), e.what()};
  } catch (const RenderError& e) {
    // Keeps the code given where the error was thrown, so "cancelled" stays distinct from
    // "layout_failed".
    outcome.failure = {e.code, e.reason, e.what()};
  } catch (const std::exception& e) {
    outcome.failure = {"layout_failed", "", e.what()};
  }
  return outcome;
}

}  // namespace kirav::reports
