// The sections as the document asks for them: by id, as content the document frames with its
// own heading, anchor and role.

#include <cmath>

#include "kirav/engine/chart-tables.hpp"
#include "kirav/engine/locale.hpp"
#include "kirav/jyotish/sidereal-time.hpp"
#include "kirav/jyotish/study-date.hpp"
#include "kirav/jyotish/study-slot.hpp"
#include "section-support.hpp"

namespace kirav::reports {
namespace sections {
namespace {

// The document owns the anchor, the page break and the unit role; the section brings its own
// heading (it carries the state, "Sade Sati: Phase 2"). Under a title of the document's (the
// chapter of charts) it reads as a subtitle.
std::vector<Box> asContent(Box section, bool subtitle = false) {
  // Clearing these three fields hands framing to the caller; the heading and body inside the
  // content stay as the section built them.
  section.id.clear();
  section.role = BoxRole::none;
  section.chapter = false;
  // The walk goes from the section's block to its first child, the header block, and from there to
  // that block's first child, the heading, which is the nesting studySection produces. If any step
  // finds another type or no children, the heading level stays as it was. A header reshaped
  // elsewhere would therefore stop being demoted without any error.
  if (subtitle)
    if (auto* b = std::get_if<Block>(&section.content); b && !b->children.empty())
      if (auto* header = std::get_if<Block>(&b->children.front().content); header && !header->children.empty())
        if (auto* h = std::get_if<Heading>(&header->children.front().content)) h->level = 3;
  return {std::move(section)};
}

// The one-page report's denser type: every run at most `size`, tables with thin padding.
void compact(Box& box, double size, double padding) {
  // Taking the minimum means text already smaller than the limit keeps its size, so compact can
  // only reduce type.
  const auto shrink = [&](std::vector<TextRun>& runs) {
    for (TextRun& r : runs) r.style.size = std::min(r.style.size, size);
  };
  // Each content type passes the same size and padding on to the boxes it holds, so the limits
  // reach any depth of nesting. A content type without a branch here goes through unchanged, so a
  // new container type needs its own branch or its children keep their full size.
  std::visit(
      [&](auto& c) {
        using T = std::decay_t<decltype(c)>;
        if constexpr (std::is_same_v<T, Block>) {
          for (Box& b : c.children) compact(b, size, padding);
          // With padding 1.5 the gap is capped at 3: a block made with gap 8 drops to 3, one made
          // with gap 1 keeps 1.
          c.gap = std::min(c.gap, padding * 2);
        } else if constexpr (std::is_same_v<T, Paragraph> || std::is_same_v<T, Heading>) {
          shrink(c.runs);
          if constexpr (std::is_same_v<T, Paragraph>) c.lineHeight = std::min(c.lineHeight, 1.2);
        } else if constexpr (std::is_same_v<T, Columns>) {
          for (Column& col : c.columns)
            for (Box& b : col.children) compact(b, size, padding);
        } else if constexpr (std::is_same_v<T, Table>) {
          // Unlike sizes and gaps, the cell padding is set outright, so a table with thinner
          // padding would be widened to this value.
          c.cellPadding = padding;
          for (TableRow& row : c.rows)
            for (TableCell& cell : row.cells)
              for (Box& b : cell.children) compact(b, size, padding);
        } else if constexpr (std::is_same_v<T, ListBox>) {
          for (ListItem& item : c.items)
            for (Box& b : item.children) compact(b, size, padding);
        }
      },
      box.content);
}
// Dense mode limits type to 6 points with padding 1, the normal mode to 6.75 with 1.5.
std::vector<Box> onePage(std::vector<Box> boxes, bool dense) {
  for (Box& b : boxes) compact(b, dense ? 6 : 6.75, dense ? 1 : 1.5);
  return boxes;
}

// Splits the circle into 27 equal spans and each span into four quarters, both counted from the
// start of the circle. Longitude 45 gives 45 / 13.33 = 3.375, so index 3 and the fourth name; the
// remaining 5 degrees over 3.33 gives 1.5, so pada 2.
std::string nakshatraPada(double longitude) {
  // Callers pass NAN for a missing longitude, and this check turns it into the fallback text
  // before any cast to int, which would be undefined for NAN.
  if (!std::isfinite(longitude)) return std::string(kUnavailable);
  double l = std::fmod(longitude, 360.0);
  // fmod keeps the sign of its argument, so -5 stays -5 and becomes 355 here.
  if (l < 0) l += 360.0;
  const double span = 360.0 / 27;
  // A tiny negative remainder plus 360 can round to exactly 360, which would give index 27 and
  // then pada 5; the two minimums hold the results at 26 and 4.
  const int index = std::min(26, static_cast<int>(l / span));
  const int pada = std::min(4, static_cast<int>((l - index * span) / (span / 4)) + 1);
  // The names come from the "en" table whatever the display preference is; an index beyond the
  // table prints as its one-based number.
  const auto& names = engine::localeTable("en").nakshatraNames;
  return (index < static_cast<int>(names.size()) ? names[index] : std::to_string(index + 1)) + " / " +
         std::to_string(pada);
}

// Builds the D1 table, then a D9 table if that chart has data. D1 takes each planet's house from
// the record, while D9 works it out from the signs.
Box chartTables(const ReportDocumentFacts& f, const SectionOptions& o) {
  std::vector<std::vector<std::string>> d1;
  if (const Json* l = at(f.natal, "lagna")) {
    const Json* r = at(*l, "rashi");
    const std::optional<int> sign = signAt(r);
    d1.push_back({"Lagna",
                  sign ? signName(o, *sign) + " " +
                             jyotish::formatDegreesMinutesSeconds(numberAt(*l, "degreeInRashi").value_or(0))
                       : std::string(kUnavailable),
                  "1", nakshatraPada(numberAt(*l, "siderealLongitude").value_or(NAN))});
  }
  if (const Json* planets = at(f.natal, "planets"); planets && planets->is_array())
    for (const Json& p : *planets) {
      const Json* r = at(p, "rashi");
      const std::optional<int> sign = signAt(r);
      // The lookup comes first so that the key is indexed only when present; just a JSON true adds
      // the " R".
      const bool retro = at(p, "isRetrograde") && p["isRetrograde"] == true;
      d1.push_back({grahaName(o, textAt(p, "planet").value_or("")) + (retro ? " R" : ""),
                    sign ? signName(o, *sign) + " " +
                               jyotish::formatDegreesMinutesSeconds(numberAt(p, "degreeInRashi").value_or(0))
                         : std::string(kUnavailable),
                    intAt(p, "house") ? std::to_string(*intAt(p, "house")) : std::string(kUnavailable),
                    nakshatraPada(numberAt(p, "longitude").value_or(NAN))});
    }
  std::vector<Box> children{
      tableBox(textTable({"Planet", "Sign / degree", "House", "Nakshatra / pada"}, d1), "Lagna D1")};
  // The loop does not stop at a match, so if several charts carry the id D9 the last one decides.
  // When its result holds no data, the pointer is null and the table is left out.
  const Json* d9 = nullptr;
  for (const Json& c : f.charts)
    if (c.value("id", std::string()) == "D9") d9 = at(c["result"], "data");
  if (d9) {
    std::vector<std::vector<std::string>> rows;
    const Json* lr = at(*d9, "lagnaRashi");
    const std::optional<int> lagna = signAt(lr);
    // Without a readable lagna sign this row is dropped, and the planets below keep their signs
    // but show their house as unavailable.
    if (lagna) rows.push_back({"Lagna", signName(o, *lagna), "1"});
    if (const Json* planets = at(*d9, "planets"); planets && planets->is_array())
      for (const Json& p : *planets) {
        const Json* r = at(p, "rashi");
        const std::optional<int> sign = signAt(r);
        const bool retro = at(p, "isRetrograde") && p["isRetrograde"] == true;
        // Houses count signs from the lagna, which is house 1. With the lagna at sign 10 and a
        // planet at sign 2, (2 - 10 + 12) % 12 + 1 gives house 5. Adding 12 keeps the left side of
        // % from going negative, given that signAt returns 0 to 11.
        rows.push_back({grahaName(o, textAt(p, "planet").value_or("")) + (retro ? " R" : ""),
                        sign ? signName(o, *sign) : std::string(kUnavailable),
                        sign && lagna ? std::to_string((*sign - *lagna + 12) % 12 + 1) : std::string(kUnavailable)});
      }
    children.push_back(tableBox(textTable({"Planet", "Sign", "House"}, rows), "Navamsa D9"));
  }
  return block(std::move(children), {}, 8);
}

// The Vimshottari block at the foot of the one-page report: the active lords as of the study
// date, then the nine mahadashas side by side with their antardashas' end dates.
Box onePageDasha(const ReportDocumentFacts& f, const SectionOptions& o) {
  auto it = f.advanced.find("dasha");
  const Json* d = it == f.advanced.end() ? nullptr : at(it->second, "data");
  std::vector<Box> children{heading(3, "Vimshottari Dasha", bodyStyle(kSubtitle, 600))};
  // Two cases end here: no dasha entry at all, which shows the general message, and an entry
  // without data, which shows its own error text. The heading stays in both.
  if (!d) {
    children.push_back(errorParagraph(it == f.advanced.end() ? std::string(jyotish::kStudyUnavailable)
                                                             : textAt(it->second, "error").value_or("")));
    return block(std::move(children), {}, 3);
  }
  const std::string zone = f.job.profile.timezone;
  // Formats the instant in the profile's timezone and keeps just the date part of the label.
  const auto numeric = [&](std::optional<engine::Instant> t) {
    return t ? jyotish::jyotishPeriodLabelParts(jyotish::formatJyotishStudyDate(t, zone)).date
             : std::string(kUnavailable);
  };
  std::vector<TextRun> active;
  // All three levels share one paragraph, so the spaces after each lord are what separate it from
  // the next label. A missing level keeps its label and shows the fallback text.
  for (const auto& [label, key] :
       {std::pair{"Mahadasha ", "mahaDasha"}, {"Antardasha ", "antarDasha"}, {"Pratyantar ", "pratyantarDasha"}}) {
    const Json* p = at(*d, key);
    const auto lord = p ? textAt(*p, "lord") : std::nullopt;
    active.push_back(run(label, labelStyle()));
    active.push_back(run((lord ? grahaName(o, *lord) : std::string(kUnavailable)) + "   ", bodyStyle(kBody, 600)));
  }
  active.push_back(run("As of " + jyotish::formatJyotishStudyDate(f.asOf, zone), mutedStyle()));
  children.push_back(paragraph(std::move(active)));
  Columns blocks;
  blocks.gap = 4;
  if (const Json* list = at(*d, "mahadashas"); list && list->is_array())
    for (const Json& m : *list) {
      const auto lord = textAt(m, "lord").value_or("");
      std::vector<Box> col{paragraph(grahaName(o, lord), bodyStyle(kBody, 600)),
                           paragraph("to " + numeric(instantAt(m, "endDate")), mutedStyle())};
      if (const Json* antar = at(m, "antarDashas"); antar && antar->is_array())
        for (const Json& a : *antar)
          col.push_back(
              paragraph(std::vector<TextRun>{run(grahaName(o, textAt(a, "lord").value_or("")) + " ", labelStyle()),
                                             run(numeric(instantAt(a, "endDate")), bodyStyle())}));
      // Lord and start date must both match, so another period of the same lord is not marked. A
      // missing active lord matches nothing, since an empty optional differs from one holding an
      // empty string.
      const bool current = at(*d, "mahaDasha") && textAt((*d)["mahaDasha"], "lord") == std::optional(lord) &&
                           instantAt((*d)["mahaDasha"], "startDate") == instantAt(m, "startDate");
      blocks.columns.push_back(
          {1, {block(std::move(col), cardStyle(current ? kMarked : kCard, {0.5, kLine}, 3, 3), 1)}});
    }
  Box b;
  b.content = std::move(blocks);
  children.push_back(std::move(b));
  Box out = block(std::move(children), {}, 4);
  out.keep = true;
  return out;
}

}  // namespace
}  // namespace sections

using namespace sections;

// Maps an id to its boxes. An id that nothing answers to gives an empty vector rather than an
// error, and so does a reading that is absent. The one-page ids go through onePage instead of
// asContent.
std::vector<Box> buildReportSection(const SectionContext& context, std::string_view id) {
  const ReportDocumentFacts& f = context.facts;
  SectionOptions o;
  o.names = {context.display.sanskrit, context.display.devanagari};
  if (id == "birth-record") return asContent(birthRecordSection(f, o));
  // This prefix is settled here: an unmatched chart id returns empty and never reaches the study
  // sections below. Only the chart at position 0 is asked to read as a subtitle.
  if (id.starts_with("chart-")) {
    for (std::size_t i = 0; i < f.charts.size(); ++i)
      if ("chart-" + f.charts[i].value("id", std::string()) == id) return asContent(chartSection(f, i, o), i == 0);
    return {};
  }
  if (id == "d1-research") {
    if (auto reading = researchReadingSection(f, o)) return asContent(std::move(*reading));
    return {};
  }
  if (id == "d1-positions") return asContent(researchPositionsSection(f, o));
  if (id == "one-page-facts") {
    std::vector<std::pair<std::string, std::string>> list;
    for (auto& fact : onePageBirthFacts(f, o)) list.push_back({fact.label, fact.value});
    return onePage({factGrid(list, 3)}, context.compact);
  }
  if (id == "one-page-left") return onePage({chartTables(f, o)}, context.compact);
  if (id == "one-page-dasha") return onePage({onePageDasha(f, o)}, context.compact);
  if (id == "one-page-right")
    return onePage({chalitPlacementsTable(f, o), transposedAshtakavargaTable(f, o)}, context.compact);
  // The remaining ids are compared with the ids the study sections carry, so those must still be
  // set at this point; asContent clears the id only on the box that was picked.
  for (Box& section : studySections(f, o))
    if (section.id == id) return asContent(std::move(section));
  return {};
}

}  // namespace kirav::reports
