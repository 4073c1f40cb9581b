// The research chapter of "d1-phaladesh": the reading summary with its citations, and the
// positions chapter (coverage table, one article per graha with its facets, evidence tables,
// verse cards and qualifications).

#include <set>

#include "kirav/jyotish/research-plan.hpp"
#include "kirav/reports/research-text.hpp"
#include "section-support.hpp"

namespace kirav::reports {
namespace sections {
namespace {

// The record points into the research JSON and does not own it, so that JSON must outlive every
// index built from it.
struct Evidence {
  const Json* record = nullptr;
  std::string planet;  // the graha whose result holds it
};

// Every evidence by id, anchors assigned in the order the report cites them.
struct ResearchIndex {
  // Two views of the same records: byId finds one by its id, while ordered keeps the order of the
  // JSON and lets article search the evidence of all grahas.
  std::map<std::string, Evidence, std::less<>> byId;
  std::vector<Evidence> ordered;
  VerseAnchors anchors;
  // The verse cards drawn; an in-report citation links only to one of them.
  std::set<std::string, std::less<>> drawn;
  // Absent or wrongly typed parts of the JSON are skipped, so missing research gives an empty
  // index. The drawn set is not filled here: each chapter fills it once the verse cards are built,
  // and until then in-report citations carry no link.
  explicit ResearchIndex(const Json& research) {
    if (const Json* results = at(research, "results"); results && results->is_array())
      for (const Json& r : *results) {
        const std::string planet = at(r, "position") ? textAt(r["position"], "planet").value_or("") : "";
        if (const Json* ev = at(r, "evidence"); ev && ev->is_array())
          for (const Json& e : *ev)
            if (auto id = textAt(e, "id")) {
              // Evidence without an id is left out, as nothing could cite it. If an id comes
              // twice, emplace keeps the first record in byId, while ordered receives both.
              byId.emplace(*id, Evidence{&e, planet});
              ordered.push_back({&e, planet});
              anchors.add(*id);
            }
      }
  }
};

// Without a verse or a location the link leads to the general literature page.
std::string verseHref(const SectionOptions& o, const Json& evidence) {
  const Json* verse = at(evidence, "verse");
  const auto loc = verse ? textAt(*verse, "loc") : std::nullopt;
  return o.websiteBaseUrl + "/literature" + loc.value_or("");
}
// Evidence without a verse gives the unavailable mark. A verse that lacks its name or location is
// still cited, with an empty string for the missing part.
std::string citationOf(const Json& evidence) {
  const Json* verse = at(evidence, "verse");
  if (!verse) return std::string(kUnavailable);
  return verseCitation(textAt(*verse, "literature_name").value_or(""), textAt(*verse, "loc").value_or(""));
}

TextStyle linkStyle() {
  TextStyle s = bodyStyle(kSmall + 0.5);
  s.color = kAccent;
  return s;
}

// The credit line under both chapter headings.
Box creditLine(const SectionOptions& o) {
  std::vector<TextRun> runs{run("Research and analysis by ", mutedStyle(kSmall + 0.5))};
  // The wordmark comes as several styled runs. Each gets the same link, so the whole mark leads to
  // one page.
  for (TextRun& r : wordmarkRuns(kSmall + 0.5, "/duzezIRI")) {
    r.href = o.websiteBaseUrl + "/duzeziri";
    runs.push_back(std::move(r));
  }
  return paragraph(std::move(runs));
}

Box chapterHeading(std::string title, const SectionOptions& o) {
  return block({heading(1, std::move(title), bodyStyle(kTitle + 4.5, 600)), creditLine(o)}, {}, 3);
}

// Citations separated by ";  ", each an in-report link (or a website link when `external`).
std::vector<TextRun> citationRuns(const ResearchIndex& index, const std::vector<std::string>& ids,
                                  const SectionOptions& o, bool external, bool markConditional) {
  // Ids missing from the index are skipped and repeated ids are cited once, at their first place.
  // The result can be empty, and callers test for that where they need a replacement text.
  std::vector<TextRun> runs;
  std::set<std::string, std::less<>> seen;
  for (const std::string& id : ids) {
    auto it = index.byId.find(id);
    // Skipping comes before the separator is added, so no stray ";  " is left behind: ids a, b, a
    // give two citations with one separator between them.
    if (it == index.byId.end() || !seen.insert(id).second) continue;
    if (!runs.empty()) runs.push_back(run(";  ", mutedStyle(kSmall + 0.5)));
    TextRun r = run(citationOf(*it->second.record), linkStyle());
    // A citation ends in one of three ways: a website link when external, a jump to the card when
    // that card is drawn, or text without a link. The last case prevents jumps to an anchor the
    // report does not contain.
    const std::string anchor = index.anchors.find(id);
    if (external)
      r.href = verseHref(o, *it->second.record);
    else if (index.drawn.contains(anchor))
      r.href = "#" + anchor;
    runs.push_back(std::move(r));
    if (markConditional && textAt(*it->second.record, "applicability") == std::optional<std::string>("conditional"))
      runs.push_back(run(" (conditional)", mutedStyle(kSmall + 0.5)));
  }
  return runs;
}

// The defaults describe a result without position data: empty names, house 1 and direct motion.
struct Position {
  std::string planet, sign;
  int house = 1;
  bool retrograde = false;
};
// Each field falls back on its own, so a partly filled position keeps what it has. The retrograde
// flag counts only when it is a true boolean.
Position positionOf(const Json& result) {
  const Json* p = at(result, "position");
  if (!p) return {};
  return {textAt(*p, "planet").value_or(""), textAt(*p, "sign").value_or(""), intAt(*p, "house").value_or(1),
          at(*p, "retrograde") && (*p)["retrograde"] == true};
}
// An error message counts as a result too. A graha whose research failed therefore still gets an
// article, which shows the message.
bool hasResults(const Json& result) {
  const Json* ev = at(result, "evidence");
  return (ev && ev->is_array() && !ev->empty()) || textAt(result, "error").has_value();
}
// Changes ASCII letters only. Article ids are built with it, so "Mars" gives "d1-position-mars".
std::string lower(std::string s) {
  for (char& ch : s)
    if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch + 32);
  return s;
}

// The card takes its id from the same anchors that citationRuns looks up, which is what makes
// in-report citations land on it.
Box verseCard(const ResearchIndex& index, const std::string& id, const Json& evidence, const SectionOptions& o) {
  const Json* verse = at(evidence, "verse");
  std::vector<Box> card;
  std::vector<TextRun> header = wordmarkRuns(kSmall);
  header.push_back(run("  " + citationOf(evidence), mutedStyle(kSmall)));
  for (TextRun& r : header) r.href = verseHref(o, evidence);
  card.push_back(paragraph(std::move(header)));
  // Sanskrit ("sa") is assumed when there is no verse or the verse names no language.
  const SourceLanguage language =
      resolveSourceLanguage(verse ? textAt(*verse, "name_original_language").value_or("sa") : "sa");
  const std::string original = verse ? textAt(*verse, "name_original").value_or("") : "";
  if (original.empty()) {
    card.push_back(paragraph("Original text unavailable in this source record.", mutedStyle(kBody)));
  } else {
    TextStyle s = bodyStyle(kBody + 1.5);
    // Either the language code or the script is enough, so text in Devanagari that is not Sanskrit
    // is set the same way.
    s.sanskrit = language.code == "sa" || language.script == "Devanagari";
    s.numbers = NumberStyle::sanskrit;
    card.push_back(paragraph(std::vector<TextRun>{run(cleanVerseText(original, language.code), s),
                                                  run("  " + language.code, mutedStyle(kSmall - 1))}));
  }
  // The thin line between verse and translation is an empty block with one border set. The Block
  // must be assigned to the content first, because std::get throws if the variant holds another
  // type.
  Box rule = spacer(0);
  rule.content = Block{cardStyle(kTransparent, {0, kTransparent}, 0, 0), {}, 0};
  std::get<Block>(rule.content).style.border[0] = {0.5, kLine};
  card.push_back(std::move(rule));
  const std::string translation = verse ? textAt(*verse, "name_translation").value_or("") : "";
  // The general clean-up runs first and the card's own clean-up works on its result. A missing
  // translation leaves an empty paragraph above the label.
  card.push_back(paragraph(cleanCardTranslation(cleanResearchTranslation(translation)), bodyStyle()));
  card.push_back(paragraph("english translation", labelStyle()));
  Box b = block(std::move(card), cardStyle(kCard, {0.5, kLine}, 4, 8), 4);
  b.id = index.anchors.find(id);
  b.keep = true;
  return b;
}

// The evidence table of one facet: the graha (and the companion) and citations to the website.
Box evidenceTable(const ResearchIndex& index, const std::vector<const Json*>& evidence,
                  const std::vector<Position>& positions, const SectionOptions& o) {
  // One row for the graha, a second for the companion in a conjunction, then a single row with the
  // citations.
  Table t;
  t.columnWeights = {1.2, 1.2, 0.7, 0.9};
  t.rows.push_back(textRow({"Graha", "Rashi", "House", "Motion"}, labelStyle(), true));
  std::vector<std::string> ids;
  // An id that is missing becomes an empty string here. citationRuns drops ids the index does not
  // know, so nothing has to be filtered first.
  for (const Json* e : evidence) ids.push_back(textAt(*e, "id").value_or(""));
  for (const Position& p : positions) {
    const auto sign = jyotish::signIndexOf(p.sign);
    t.rows.push_back(
        textRow({grahaSymbol(p.planet) + " " + grahaName(o, p.planet), (sign ? signSymbol(*sign) + " " : "") + p.sign,
                 houseLabel(p.house), p.retrograde ? "Retrograde" : "Direct"},
                bodyStyle()));
  }
  TableRow cites;
  TableCell cell;
  // Spans all four columns, so it must change together with the column weights and the header row.
  cell.span = 4;
  cell.children.push_back(paragraph(citationRuns(index, ids, o, true, true)));
  cites.cells.push_back(std::move(cell));
  t.rows.push_back(std::move(cites));
  Box b;
  b.content = std::move(t);
  return b;
}

// The all parameter holds the positions of every result, which is how conjunctions are found. An
// error is printed under the heading, but the facets still follow it.
Box article(const ResearchIndex& index, const Json& result, const std::vector<Position>& all, const SectionOptions& o) {
  const Position p = positionOf(result);
  std::vector<Box> children;
  std::string title = grahaName(o, p.planet) + " in " + p.sign + ", House " + std::to_string(p.house);
  if (p.retrograde) title += ", Retrograde";
  children.push_back(heading(2, std::move(title), bodyStyle(kTitle + 1.5, 600)));
  if (auto error = textAt(result, "error")) children.push_back(errorParagraph(*error));
  std::vector<const Json*> evidence;
  if (const Json* ev = at(result, "evidence"); ev && ev->is_array())
    for (const Json& e : *ev) evidence.push_back(&e);

  struct Facet {
    std::string kind, heading;
    std::optional<Position> companion;
  };
  // House and sign facets are present for each graha, even without evidence, in which case the
  // block says that no verse is verified yet.
  std::vector<Facet> facets{{"house", "House placement", {}}, {"sign", "Rashi placement", {}}};
  // Conjunctions only under the graha that comes first in graha order.
  const auto order = [](const std::string& g) {
    for (std::size_t i = 0; i < jyotish::grahaOrder.size(); ++i)
      if (jyotish::grahaOrder[i] == g) return static_cast<int>(i);
    return 99;
  };
  // Each pair is listed once. If A, B and C, in graha order, share a sign, A's article has A–B and
  // A–C, B's has B–C, and C's has none.
  std::vector<Position> later;
  for (const Position& q : all)
    if (q.planet != p.planet && jyotish::signIndexOf(q.sign) == jyotish::signIndexOf(p.sign) &&
        order(q.planet) > order(p.planet))
      later.push_back(q);
  // The input follows the order of the results, so sorting puts the conjunction blocks in graha
  // order.
  std::sort(later.begin(), later.end(),
            [&](const Position& a, const Position& b) { return order(a.planet) < order(b.planet); });
  for (const Position& q : later) facets.push_back({"conjunction", p.planet + "\u2013" + q.planet + " conjunction", q});

  for (const Facet& f : facets) {
    // Evidence matches by its facet name, and for a conjunction it must also name the companion.
    // Records filed under the companion are not in this result's list, so those are looked up in
    // index.ordered with the two names swapped.
    std::vector<const Json*> mine;
    for (const Json* e : evidence)
      if (textAt(*e, "facet") == std::optional<std::string>(f.kind) &&
          (!f.companion || textAt(*e, "withPlanet") == std::optional<std::string>(f.companion->planet)))
        mine.push_back(e);
    // A conjunction cited from the companion's side belongs to the same block.
    if (f.companion)
      for (const Evidence& e : index.ordered)
        if (e.planet == f.companion->planet &&
            textAt(*e.record, "facet") == std::optional<std::string>("conjunction") &&
            textAt(*e.record, "withPlanet") == std::optional<std::string>(p.planet))
          mine.push_back(e.record);
    std::vector<Box> facet{subheading(f.heading)};
    if (mine.empty()) {
      facet.push_back(paragraph("No verified verse for this " + f.kind + " yet.", mutedStyle(kBody)));
    } else {
      // The table shows this graha first, with the companion below it for a conjunction.
      std::vector<Position> rows{p};
      if (f.companion) rows.push_back(*f.companion);
      facet.push_back(evidenceTable(index, mine, rows, o));
      // Each piece of evidence adds its reading, then its verse card, then a list of its
      // qualifications if any are non-empty strings.
      for (const Json* e : mine) {
        const std::string id = textAt(*e, "id").value_or("");
        facet.push_back(paragraph(cleanResearchReading(textAt(*e, "reading").value_or("")), bodyStyle(kBody + 0.75)));
        facet.push_back(verseCard(index, id, *e, o));
        std::vector<std::string> quals;
        if (const Json* q = at(*e, "qualifications"); q && q->is_array())
          for (const Json& item : *q)
            if (item.is_string() && !item.get<std::string>().empty())
              quals.push_back(cleanResearchTranslation(item.get<std::string>()));
        if (!quals.empty()) facet.push_back(listBox(std::move(quals)));
      }
    }
    children.push_back(block(std::move(facet), {}, 5));
  }
  Box b = block(std::move(children), {}, 10);
  b.id = "d1-position-" + lower(p.planet);
  b.chapter = true;
  return b;
}

// The anchors of the verse cards in a tree.
void collectDrawn(const Box& box, std::set<std::string, std::less<>>& out) {
  // Descends only into Block content. Verse cards sit in nested blocks today; a card placed inside
  // a table or columns would not be found, and citations to it would lose their link.
  if (box.id.starts_with("verse-")) out.insert(box.id);
  if (const auto* b = std::get_if<Block>(&box.content))
    for (const Box& child : b->children) collectDrawn(child, out);
}
void collectDrawnAll(const std::vector<Box>& boxes, std::set<std::string, std::less<>>& out) {
  for (const Box& b : boxes) collectDrawn(b, out);
}

}  // namespace
}  // namespace sections

using namespace sections;

// Without summary sections there is no chapter at all, so the caller gets nullopt and not an empty
// heading.
std::optional<Box> researchReadingSection(const ReportDocumentFacts& facts, const SectionOptions& options) {
  const Json* summary = at(facts.research, "summary");
  const Json* list = summary ? at(*summary, "sections") : nullptr;
  if (!list || !list->is_array() || list->empty()) return std::nullopt;
  ResearchIndex index(facts.research);
  // The positions chapter is built here only to learn which verse cards it draws, and is then
  // discarded. Both chapters index the same research in the same order, so the anchors found in it
  // are valid for the links made here.
  collectDrawn(researchPositionsSection(facts, options), index.drawn);
  std::vector<Box> children{chapterHeading("D1 Reading", options)};
  for (const Json& s : *list) {
    std::vector<std::string> ids;
    if (const Json* e = at(s, "evidenceIds"); e && e->is_array())
      for (const Json& id : *e)
        if (id.is_string()) ids.push_back(id.get<std::string>());
    std::vector<Box> part{subheading(textAt(s, "title").value_or("")),
                          paragraph(cleanResearchReading(textAt(s, "text").value_or("")), bodyStyle(kBody + 0.75))};
    // In-report links without the "(conditional)" mark. A section whose ids are all unknown gets
    // no citation line.
    auto cites = citationRuns(index, ids, options, false, false);
    if (!cites.empty()) part.push_back(paragraph(std::move(cites)));
    children.push_back(block(std::move(part), {}, 4));
  }
  Box b = block(std::move(children), {}, 10);
  // Chapters, not study units: they run over many pages.
  b.id = "d1-research";
  b.chapter = true;
  return b;
}

// The articles are built before the coverage table although they come after it in the report,
// because the table's citations link only to cards already known to be drawn.
Box researchPositionsSection(const ReportDocumentFacts& facts, const SectionOptions& options) {
  ResearchIndex index(facts.research);
  std::vector<Box> children{chapterHeading("D1 Positions", options)};
  std::vector<const Json*> results;
  if (const Json* r = at(facts.research, "results"); r && r->is_array())
    for (const Json& x : *r) results.push_back(&x);
  std::vector<Position> positions;
  // Kept parallel to results: positions[i] belongs to results[i], and the table loop relies on
  // that.
  for (const Json* r : results) positions.push_back(positionOf(*r));
  std::vector<Box> articles;
  for (const Json* r : results)
    if (hasResults(*r)) articles.push_back(article(index, *r, positions, options));
  // Must run before the citations of the table are made and before the articles are moved into the
  // final block, since it reads their ids.
  collectDrawnAll(articles, index.drawn);
  // One result with evidence or an error is enough for the table, which then lists every graha,
  // including those without an article. When there is none, the chapter is just its heading.
  if (std::any_of(results.begin(), results.end(), [](const Json* r) { return hasResults(*r); })) {
    Table t;
    t.columnWeights = {1.2, 1.2, 0.7, 0.9};
    t.rows.push_back(textRow({"Graha", "Rashi", "House", "Motion"}, labelStyle(), true));
    for (std::size_t i = 0; i < results.size(); ++i) {
      const Position& p = positions[i];
      const auto sign = jyotish::signIndexOf(p.sign);
      TableRow row = textRow(
          {grahaSymbol(p.planet) + " " + grahaName(options, p.planet), (sign ? signSymbol(*sign) + " " : "") + p.sign,
           houseLabel(p.house), p.retrograde ? "Retrograde" : "Direct"},
          bodyStyle(kBody, 600));
      // Ties the position row to the citation row after it, so that a page break does not separate
      // a graha from its verses.
      row.keepWithNext = true;
      t.rows.push_back(std::move(row));
      std::vector<std::string> ids;
      if (const Json* ev = at(*results[i], "evidence"); ev && ev->is_array())
        for (const Json& e : *ev)
          if (auto id = textAt(e, "id")) ids.push_back(*id);
      auto cites = citationRuns(index, ids, options, false, true);
      // Covers a graha without evidence as well as one whose evidence carries no usable id.
      if (cites.empty()) cites.push_back(run("Verse not established", mutedStyle(kSmall + 0.5)));
      TableRow citeRow;
      TableCell cell;
      cell.span = 4;
      cell.children.push_back(paragraph(std::move(cites)));
      citeRow.cells.push_back(std::move(cell));
      t.rows.push_back(std::move(citeRow));
    }
    Box table;
    table.content = std::move(t);
    children.push_back(std::move(table));
  }
  // Heading and coverage table form one kept block, while the articles stay outside it as chapters
  // of their own.
  Box head = block(std::move(children), {}, 10);
  head.keep = true;
  std::vector<Box> all{std::move(head)};
  for (Box& a : articles) all.push_back(std::move(a));
  Box b = block(std::move(all), {}, 12);
  b.id = "d1-positions";
  b.chapter = true;
  return b;
}

}  // namespace kirav::reports
