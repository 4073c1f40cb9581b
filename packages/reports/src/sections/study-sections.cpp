// The birth record and the nine study sections of the standard report, and the tables the
// one-page report reuses. Every section reads its result record {data, error}: a failed study
// prints its error where its body would be.

#include <algorithm>
#include <cmath>

#include "kirav/engine/chart-tables.hpp"
#include "kirav/jyotish/birth-facts.hpp"
#include "kirav/jyotish/sidereal-time.hpp"
#include "kirav/jyotish/study-date.hpp"
#include "kirav/jyotish/study-slot.hpp"
#include "kirav/runtime/js-string.hpp"
#include "kirav/runtime/number-text.hpp"
#include "section-support.hpp"

namespace kirav::reports {
namespace sections {
namespace {

// Carries the prepared facts and the section options to the builders below, so each takes one
// argument and reads dates, sign names and graha names the same way. It holds references and owns
// nothing, so both objects must outlive it; the exported functions at the end build one per call
// and drop it on return.
struct Ctx {
  const ReportDocumentFacts& facts;
  const SectionOptions& options;
  std::string zone() const { return facts.job.profile.timezone; }
  // A missing instant is passed on to the formatter here, while shortDate and numericDate catch it
  // themselves, because they go on to split the label into parts.
  std::string dateLabel(std::optional<engine::Instant> t) const { return jyotish::formatJyotishStudyDate(t, zone()); }
  std::string shortDate(std::optional<engine::Instant> t) const {
    if (!t) return std::string(kUnavailable);
    return jyotish::jyotishPeriodLabelParts(dateLabel(t)).day;
  }
  std::string numericDate(std::optional<engine::Instant> t) const {
    if (!t) return std::string(kUnavailable);
    return jyotish::jyotishPeriodLabelParts(dateLabel(t)).date;
  }
  std::string sign(int index) const { return signName(options, index); }
  std::string graha(std::string_view planet) const { return grahaName(options, planet); }
  const Json& advanced(std::string_view id) const {
    // Static because the function returns a reference: a local record would be gone by the time
    // the caller read it.
    static const Json kMissing = {{"data", nullptr}, {"error", std::string(jyotish::kStudyUnavailable)}};
    auto it = facts.advanced.find(id);
    return it == facts.advanced.end() ? kMissing : it->second;
  }
};

// The result's data, or its error text (the fallback when it carries none).
const Json* dataOf(const Json& result) { return at(result, "data"); }
std::string errorOf(const Json& result, std::string_view fallback = jyotish::kStudyUnavailable) {
  return textAt(result, "error").value_or(std::string(fallback));
}

// Changes just the first byte, and only when it is a lower-case ASCII letter: 'm' (109) becomes
// 'M' (77). Empty text and text that opens with any other byte, such as part of a UTF-8 sequence,
// come back as they were.
std::string capitalised(std::string text) {
  if (!text.empty() && text[0] >= 'a' && text[0] <= 'z') text[0] = static_cast<char>(text[0] - 32);
  return text;
}

// "Vrishabha · 12°30′00″" of a sidereal longitude.
std::string signDegree(const Ctx& c, double longitude) {
  // fmod keeps the sign of its input, so a negative longitude needs a turn added. For example, -10
  // becomes 350, which is sign index 11 at 20 degrees.
  double l = std::fmod(longitude, 360.0);
  if (l < 0) l += 360.0;
  // The cap guards against rounding: a tiny negative value plus 360 can round to exactly 360, and
  // 360 / 30 would give index 12, one past the last sign.
  const int sign = std::min(11, static_cast<int>(l / 30));
  return c.sign(sign) + " \u00B7 " + jyotish::formatDegreesMinutesSeconds(l - sign * 30.0);
}

// A date label as two lines: the day over the time.
TableCell dateCell(const Ctx& c, std::optional<engine::Instant> t) {
  TableCell cell;
  if (!t) {
    cell.children.push_back(paragraph(std::string(kUnavailable), bodyStyle()));
    return cell;
  }
  const auto parts = jyotish::jyotishPeriodLabelParts(c.dateLabel(t));
  cell.children.push_back(paragraph(parts.day, bodyStyle()));
  cell.children.push_back(paragraph(parts.time, mutedStyle()));
  return cell;
}
TableCell textCell(std::string text, TextStyle style = bodyStyle()) {
  TableCell cell;
  cell.children.push_back(paragraph(std::move(text), style));
  return cell;
}
TableRow headerRow(const std::vector<std::string>& columns) { return textRow(columns, labelStyle(), true); }
// Colours the cells the row holds at the moment of the call, so it has to run after the last cell
// has been pushed; a cell added later would stay unmarked.
void mark(TableRow& row) {
  for (TableCell& cell : row.cells) cell.background = kMarked;
}

// ---- Birth record ----

Box birthRecord(const Ctx& c) {
  // Builds the card in three steps: get the list of facts, fill in the ones that come from
  // prepared records, then lay them out two to a row.
  const ReportProfile& rp = c.facts.job.profile;
  jyotish::JyotishProfile profile{
      rp.name, rp.gender, rp.birthDate, rp.latitude, rp.longitude, rp.timezone, rp.timezoneOffsetMinutes, rp.location};
  const auto birth = jyotish::formatJyotishBirthInstant(c.facts.job.birthInstant(), rp.timezone, true);
  const jyotish::JyotishBirthTexts texts{birth.date, birth.time};
  // The two null arguments leave out the calculated inputs. The loop below fills those facts by id
  // from the prepared records.
  std::vector<jyotish::BirthFact> list = jyotish::birthRecordFacts(&profile, &texts, nullptr, nullptr);
  // The panchang and chart facts come from the prepared record rather than a second calculation.
  const Json& p = c.facts.birthPanchang;
  const Json* angas = at(p, "angas");
  const Json* calendar = at(p, "calendar");
  // Reads the name of one anga. The fact ids tithi, vara, yoga and karana are also the record's
  // keys, which is why the id can be passed straight in.
  auto angaName = [&](std::string_view key) -> std::optional<std::string> {
    const Json* a = angas ? at(*angas, key) : nullptr;
    return a ? textAt(*a, "name") : std::nullopt;
  };
  for (jyotish::BirthFact& f : list) {
    // Starts empty for each fact. It is set only when the needed record fields are present, so a
    // partial record never produces half a value.
    std::optional<std::string> v;
    if (f.id == "tithi" || f.id == "vara" || f.id == "yoga" || f.id == "karana") v = angaName(f.id);
    // Both the name and the pada are required. A nakshatra named Rohini with pada 2 reads "Rohini,
    // Pada 2"; without the pada the fact is left alone.
    if (f.id == "nakshatra" && angas)
      if (const Json* n = at(*angas, "nakshatra"))
        if (auto name = textAt(*n, "name"); name && intAt(*n, "pada"))
          v = *name + ", Pada " + std::to_string(*intAt(*n, "pada"));
    // The suffix is added only when isAdhika is present and is the boolean true; a missing flag
    // gives the bare month name.
    if (f.id == "chandra-masa" && calendar)
      if (const Json* m = at(*calendar, "chandramasa"))
        if (auto name = textAt(*m, "name"))
          v = *name + (at(*m, "isAdhika") && (*m)["isAdhika"] == true ? " (Adhika)" : "");
    // Needs the year and the samvatsara name together, since the text joins them as "VS year
    // (name)".
    if (f.id == "vikram-samvat" && calendar)
      if (const Json* s = at(*calendar, "samvat"))
        if (auto year = intAt(*s, "vikramSamvat"); year && textAt(*s, "vikramSamvatsara"))
          v = "VS " + std::to_string(*year) + " (" + *textAt(*s, "vikramSamvatsara") + ")";
    // The Moon's sign comes from the natal chart and is turned into an index first, so the printed
    // name follows the report's options and not the spelling in the record.
    if (f.id == "chandra-rashi")
      if (const Json* by = at(c.facts.natal, "byPlanet"))
        if (const Json* moon = at(*by, "Moon"))
          if (const Json* r = at(*moon, "rashi"))
            if (auto i = signIndexOf(*r)) v = c.sign(*i);
    if (f.id == "lagna")
      if (const Json* l = at(c.facts.natal, "lagna"))
        if (const Json* r = at(*l, "rashi"))
          if (auto i = signIndexOf(*r)) v = c.sign(*i);
    // A fact with nothing found keeps the value that birthRecordFacts gave it.
    if (v) f.value = *v;
  }
  Table t;
  t.columnWeights = {1, 1};
  t.rule = {0.5, kLine};
  // A long value (a place of thousands of characters) takes the whole row in smaller type, so
  // the card still fits its page.
  const auto isLong = [](const std::string& v) { return runtime::utf16Length(v) > 160; };
  const auto factCell = [&](const jyotish::BirthFact& fact) {
    TableCell cell;
    cell.children.push_back(paragraph(fact.label, labelStyle()));
    cell.children.push_back(
        paragraph(fact.value, isLong(fact.value) ? bodyStyle(kSmall) : bodyStyle(kBody + 0.75, 600)));
    cell.children.push_back(paragraph(fact.detail, mutedStyle()));
    return cell;
  };
  // Holds short facts until there are two for a row. The pointers refer to elements of list, so
  // list must not grow or be reordered after this point.
  std::vector<const jyotish::BirthFact*> pending;
  // Writes out the waiting facts as one row. Does nothing when none wait, so the closing call
  // after the loop is harmless for an even count.
  const auto flush = [&] {
    if (pending.empty()) return;
    TableRow row;
    for (const auto* fact : pending) row.cells.push_back(factCell(*fact));
    // A lone fact gets an empty partner, so the row still has a cell for both columns.
    if (pending.size() == 1) row.cells.push_back(TableCell{});
    t.rows.push_back(std::move(row));
    pending.clear();
  };
  for (const jyotish::BirthFact& fact : list) {
    // A long fact goes out at once and leaves a waiting short fact in place. With A short, B long
    // and C short, the rows are B alone, then A beside C.
    if (isLong(fact.value)) {
      TableRow row;
      row.cells.push_back(factCell(fact));
      // Covers both columns, so the row needs no second cell.
      row.cells.back().span = 2;
      t.rows.push_back(std::move(row));
      continue;
    }
    pending.push_back(&fact);
    if (pending.size() == 2) flush();
  }
  // Writes the last fact when the number of short facts is odd.
  flush();
  std::vector<Box> card;
  // A name of more than 80 UTF-16 units is set in the small size, for the same reason as long
  // values: at title size it could crowd out the card.
  const bool longName = runtime::utf16Length(rp.name) > 80;
  card.push_back(heading(2, rp.name.empty() ? "Your birth record" : rp.name,
                         longName ? bodyStyle(kSmall, 600) : bodyStyle(kTitle + 3, 600)));
  if (rp.gender) card.push_back(paragraph(capitalised(*rp.gender), mutedStyle(kBody)));
  Box table;
  table.content = std::move(t);
  card.push_back(std::move(table));
  // The card is wrapped in an outer block, and it is this outer block that carries the section's
  // id, role and chapter flag, not the card.
  Box section = block({block(std::move(card), cardStyle(kCard, {0.75, kLine}, 6, 12), 6)});
  section.id = "birth-record";
  section.role = BoxRole::section;
  section.chapter = true;
  return section;
}

// ---- Mangal Dosha ----

// "Mars aspected by Jupiter (9th aspect)" reads "Jupiter's 9th aspect on Mars"; other items stay.
std::string mangalCancellationText(const std::string& item) {
  static constexpr std::string_view kPrefix = "Mars aspected by Jupiter (";
  // rfind with position 0 tests only the start of the text, so an item that mentions the phrase
  // further on is returned unchanged.
  if (item.rfind(kPrefix, 0) != 0) return item;
  std::size_t p = kPrefix.size();
  const std::size_t digitsStart = p;
  while (p < item.size() && item[p] >= '0' && item[p] <= '9') ++p;
  // Returns the item as it is when no digit follows the bracket. The length test matters too:
  // compare throws when its start lies past the end of the string.
  if (p == digitsStart || p + 2 > item.size()) return item;
  const std::string n = item.substr(digitsStart, p - digitsStart);
  p += 2;  // the ordinal suffix, whichever it is
  // The rest must match to the end. In "Mars aspected by Jupiter (9th aspect)" the digit is at
  // index 26, the suffix takes 27 and 28, and the comparison starts at 29.
  if (item.compare(p, std::string::npos, " aspect)") != 0) return item;
  return "Jupiter's " + n + "th aspect on Mars";
}

Box mangal(const Ctx& c) {
  // The separately prepared result is used when there is one; only a null there falls back to the
  // entry among the advanced studies.
  const Json& result = c.facts.mangal.is_null() ? c.advanced("mangal") : c.facts.mangal;
  const Json* d = dataOf(result);
  std::vector<Box> body;
  if (!d) {
    body.push_back(
        errorParagraph(textAt(result, "error").value_or("Mangal Dosha is unavailable for this birth record.")));
  } else {
    // The key is looked up before it is indexed, because indexing a const object needs the key to
    // exist. The comparison with true means a string or a number does not count as a yes.
    const bool stands = at(*d, "afflicted") && (*d)["afflicted"] == true;
    const std::string severity = textAt(*d, "severity").value_or("none");
    // Three outcomes from two fields. A standing affliction wins whatever the severity; otherwise
    // severity "none" means that no rule was met, and any other severity means that one was met
    // and then cleared. So afflicted false with "anshik" reads "Cancelled by checks".
    const std::string verdict = stands               ? "Recorded after checks"
                                : severity == "none" ? "No relevant factor"
                                                     : "Cancelled by checks";
    const std::string line = severity == "none" && !stands
                                 ? "Mars is outside the flagged houses from Lagna, Moon and Venus."
                             : stands ? "Mars meets a Mangal Dosha rule that the cancellation checks do not clear."
                                      : "Mars meets a Mangal Dosha rule, but the listed cancellation factors clear it.";
    body.push_back(paragraph(verdict, bodyStyle(kSubtitle, 600)));
    body.push_back(paragraph(line, bodyStyle()));
    std::vector<Box> refs{subheading("Reference points"),
                          paragraph("Houses 1, 2, 4, 7, 8 and 12 are flagged.", mutedStyle())};
    // Counts the hits from Lagna, Moon and Venus before any cancellation. Two hits show as "2 of
    // 3" below, even when the verdict above says they were cancelled.
    int flagged = 0;
    for (const auto& [key, name] : {std::pair{"fromLagna", "Lagna"}, {"fromMoon", "Moon"}, {"fromVenus", "Venus"}}) {
      // A reference point missing from the record still gets its line, with the unavailable text
      // for the house and no hit counted.
      const Json* r = at(*d, key);
      const bool hit = r && at(*r, "afflicted") && (*r)["afflicted"] == true;
      flagged += hit ? 1 : 0;
      const std::string house =
          r && intAt(*r, "house") ? std::to_string(*intAt(*r, "house")) : std::string(kUnavailable);
      refs.push_back(paragraph(std::vector<TextRun>{run("From " + std::string(name) + "  ", bodyStyle(kBody, 600)),
                                                    run("Mars in house " + house + "  ", bodyStyle()),
                                                    run(hit ? "Flagged" : "Outside rule", mutedStyle(kBody))}));
    }
    body.push_back(block(std::move(refs), {}, 3));
    // Items that are not strings are dropped here, so the count in the fact grid agrees with the
    // list printed under it.
    std::vector<std::string> cancellations;
    if (const Json* list = at(*d, "cancellations"); list && list->is_array())
      for (const Json& item : *list)
        if (item.is_string()) cancellations.push_back(mangalCancellationText(item.get<std::string>()));
    // Taken from the severity alone, so a cancelled case still shows the category it had; a
    // severity other than these two reads "None".
    const std::string category = severity == "purna"    ? "Purna, all three"
                                 : severity == "anshik" ? "Anshik, partial"
                                                        : "None";
    body.push_back(subheading("Calculation context"));
    body.push_back(factGrid({{"Raw signal", std::to_string(flagged) + " of 3"},
                             {"Traditional category", category},
                             {"Cancellations applied", std::to_string(cancellations.size())},
                             {"Chart used", "D1 Rashi"}},
                            4));
    body.push_back(subheading(cancellations.size() == 1 ? "Cancellation applied" : "Cancellations applied"));
    if (cancellations.empty())
      body.push_back(paragraph("None recorded", mutedStyle(kBody)));
    else
      body.push_back(listBox(std::move(cancellations)));
  }
  return studySection("mangal-dosha", {run("Mangal Dosha", bodyStyle(kTitle, 600))}, grahaSymbol("Mars"),
                      studyDescription("mangal-dosha"), std::move(body));
}

// ---- Jaimini Karakas ----

Box jaimini(const Ctx& c) {
  // Sets the two karaka schemes side by side. Each column reads its own result, so one can show
  // its error while the other shows its table.
  std::vector<Box> body;
  Columns cols;
  for (const auto& [id, title] :
       {std::pair{"jaiminiSeven", "7-Karaka Parashara"}, {"jaiminiEight", "8-Karaka Jaimini"}}) {
    const Json& result = c.advanced(id);
    std::vector<Box> column{subheading(title)};
    // Data that is not an object counts as a failure as well, since the rows are made from its
    // keys. In that case errorOf may find no message and uses its fallback.
    if (const Json* d = dataOf(result); d && d->is_object()) {
      std::vector<std::vector<std::string>> rows;
      for (const auto& [karaka, graha] : d->items())
        rows.push_back({karaka, graha.is_string() ? c.graha(graha.get<std::string>()) : std::string(kUnavailable)});
      column.push_back(tableBox(textTable({}, rows)));
    } else {
      column.push_back(errorParagraph(errorOf(result)));
    }
    cols.columns.push_back({1, std::move(column)});
  }
  Box b;
  b.content = std::move(cols);
  body.push_back(std::move(b));
  return studySection("jaimini-karakas", {run("Jaimini Karakas", bodyStyle(kTitle, 600))}, "\u2609",
                      studyDescription("jaimini-karakas"), std::move(body));
}

// ---- Bhava Chalit ----

Table chalitPlacements(const Ctx& c, const Json& d) {
  // Makes one row per planet and replaces each missing field by itself, so a planet without a
  // Chalit house still shows its sign and D1 house. It returns a bare Table because the study
  // section and the one-page report put different captions on it.
  std::vector<std::vector<std::string>> rows;
  if (const Json* planets = at(d, "planets"); planets && planets->is_array())
    for (const Json& p : *planets) {
      const Json* r = at(p, "rashi");
      const std::optional<int> sign = signAt(r);
      rows.push_back({c.graha(textAt(p, "planet").value_or("")), sign ? c.sign(*sign) : std::string(kUnavailable),
                      intAt(p, "house") ? houseLabel(*intAt(p, "house")) : std::string(kUnavailable),
                      intAt(p, "chalitHouse") ? houseLabel(*intAt(p, "chalitHouse")) : std::string(kUnavailable)});
    }
  return textTable({"Planet", "Sign", "D1 house", "Chalit house"}, rows);
}

Box chalit(const Ctx& c) {
  const Json& result = c.advanced("chalit");
  std::vector<Box> body;
  if (const Json* d = dataOf(result)) {
    std::vector<std::vector<std::string>> rows;
    const Json* b = at(*d, "boundaries");
    const Json* m = at(*d, "centres");
    for (int h = 0; h < 12; ++h) {
      // A list must hold exactly 12 entries to be used at all; otherwise the whole column reads
      // unavailable. Within a valid list, an entry that is not a number affects only its own cell.
      // The size test has to come before the index.
      auto pos = [&](const Json* list) {
        return list && list->is_array() && list->size() == 12 && (*list)[h].is_number()
                   ? signDegree(c, (*list)[h].get<double>())
                   : std::string(kUnavailable);
      };
      rows.push_back({houseLabel(h + 1), pos(b), pos(m)});
    }
    body.push_back(tableBox(textTable({"House", "Beginning", "Centre"}, rows), "Chalit house boundaries"));
    body.push_back(subheading("Planet houses"));
    body.push_back(tableBox(chalitPlacements(c, *d), "Bhava Chalit placements"));
  } else {
    body.push_back(errorParagraph(errorOf(result)));
  }
  return studySection("bhava-chalit", {run("Bhava Chalit", bodyStyle(kTitle, 600))}, "\u2302",
                      studyDescription("bhava-chalit"), std::move(body));
}

// ---- Ashtakavarga ----

constexpr std::array<std::string_view, 7> kContributors = {"Sun",     "Moon",  "Mars",  "Mercury",
                                                           "Jupiter", "Venus", "Saturn"};

// Gives the points for one sign, with sign from 0 to 11. A missing list, one without 12 entries or
// a value that is not a number gives empty text, not the unavailable text, so the cell is simply
// blank.
std::string pointAt(const Json* list, int sign) {
  return list && list->is_array() && list->size() == 12 && (*list)[sign].is_number()
             ? runtime::numberToString((*list)[sign].get<double>())
             : "";
}

Box ashtakavarga(const Ctx& c) {
  const Json& result = c.advanced("ashtakavarga");
  std::vector<Box> body;
  if (const Json* d = dataOf(result)) {
    const Json* bhinna = at(*d, "bhinnashtaka");
    const Json* reduced = at(*d, "reduced");
    // The reduction is optional. When it is absent, the Sodhana line is left out of every sign's
    // cell.
    const Json* reducedTotal = reduced ? at(*reduced, "sarvashtaka") : nullptr;
    Table t;
    // One wide column for the sign and its totals, then seven equal ones, to match the seven
    // entries of kContributors.
    t.columnWeights = {2.2, 1, 1, 1, 1, 1, 1, 1};
    std::vector<std::string> header{"Sign"};
    // The same keys, in the same order, name the columns here and pick the points below. Changing
    // the array changes both together, but the column weights must then be changed by hand.
    for (auto g : kContributors) header.push_back(c.graha(g));
    t.rows.push_back(headerRow(header));
    for (int s = 0; s < 12; ++s) {
      TableRow row;
      TableCell name = textCell(c.sign(s), bodyStyle(kBody, 600));
      name.children.push_back(paragraph("Total " + pointAt(at(*d, "sarvashtaka"), s), mutedStyle()));
      if (reducedTotal) name.children.push_back(paragraph("Sodhana " + pointAt(reducedTotal, s), mutedStyle()));
      row.cells.push_back(std::move(name));
      for (auto g : kContributors) row.cells.push_back(textCell(pointAt(bhinna ? at(*bhinna, g) : nullptr, s)));
      t.rows.push_back(std::move(row));
    }
    body.push_back(tableBox(std::move(t), "Ashtakavarga points by sign"));
  } else {
    body.push_back(errorParagraph(errorOf(result)));
  }
  return studySection("ashtakavarga", {run("Ashtakavarga", bodyStyle(kTitle, 600))}, "\u2637",
                      studyDescription("ashtakavarga"), std::move(body));
}

// ---- KP cusps ----

Box kpCusps(const Ctx& c) {
  const Json& result = c.advanced("kpCusps");
  std::vector<Box> body;
  if (const Json* d = dataOf(result); d && d->is_array()) {
    std::vector<std::vector<std::string>> rows;
    // The house number comes from the position in the list, not from the record: the first entry
    // is "H1 cusp". The study must therefore supply its cusps in house order.
    int house = 1;
    for (const Json& cusp : *d) {
      auto lord = [&](std::string_view key) {
        const auto v = textAt(cusp, key);
        return v ? c.graha(*v) : std::string(kUnavailable);
      };
      rows.push_back({"H" + std::to_string(house++) + " cusp", lord("signLord"), lord("starLord"), lord("subLord")});
    }
    body.push_back(tableBox(textTable({"House cusp", "Sign lord", "Star lord", "Sub-lord"}, rows),
                            "KP cuspal sign, star and sub-lords"));
  } else {
    body.push_back(errorParagraph(errorOf(result)));
  }
  return studySection("kp-cusps", {run("KP cuspal sub-lords", bodyStyle(kTitle, 600))}, "\u2316",
                      studyDescription("kp-cusps"), std::move(body));
}

// ---- Annual returns ----

// A progress bar with its label above.
Box progressLine(std::string label, double fraction) {
  // The finite test comes first because clamp lets NaN through. Values outside the range are held
  // at the ends, so a date before the start shows 0% and one after the end shows 100%.
  fraction = std::clamp(std::isfinite(fraction) ? fraction : 0.0, 0.0, 1.0);
  Drawing bar;
  bar.width = 400;
  bar.height = 5;
  bar.viewBox = {0, 0, 100, 5};
  bar.align = TextAlign::start;
  DrawingShape track;
  track.d = rectPath(0, 0, 100, 5);
  track.fill = kLine;
  bar.shapes.push_back(track);
  DrawingShape fill;
  // The view box is 100 units wide, so the fraction maps straight to a width: 0.42 draws 42 units
  // under a label that reads 42%.
  fill.d = rectPath(0, 0, 100 * fraction, 5);
  fill.fill = kAccent;
  bar.shapes.push_back(fill);
  Box b;
  b.content = std::move(bar);
  Box out = block(
      {paragraph(std::move(label) + "  " + runtime::toFixed(fraction * 100, 0) + "%", mutedStyle()), std::move(b)}, {},
      2);
  out.keep = true;
  return out;
}

Box annualReturns(const Ctx& c) {
  const Json& result = c.advanced("annualReturns");
  const Json* d = dataOf(result);
  // The age of the running cycle is kept optional. It adds the number to the title and picks out
  // the current row; without it the table is still drawn, with no row marked.
  const auto age = d ? intAt(*d, "annualAge") : std::nullopt;
  std::string title = age ? "Annual returns: cycle " + std::to_string(*age) : "Annual returns";
  std::vector<Box> body;
  const Json* cycles = d ? at(*d, "cycles") : nullptr;
  // An empty list of cycles is treated like a missing one, which also makes the front and back
  // calls below valid.
  if (d && cycles && cycles->is_array() && !cycles->empty()) {
    Table t;
    t.columnWeights = {1, 2, 2};
    t.rows.push_back(headerRow({"Cycle", "Varshaphala", "Tithi Pravesha"}));
    // Worked out inside the loop, where the current cycle and its successor are at hand, but kept
    // back so that the bar can be placed under the finished table.
    std::optional<Box> progress;
    std::size_t markedRow = 0;
    for (std::size_t i = 0; i < cycles->size(); ++i) {
      const Json& cycle = (*cycles)[i];
      const Json* v = at(cycle, "varshaphala");
      const Json* tp = at(cycle, "tithiPravesha");
      const auto solar = v ? instantAt(*v, "solarReturnInstant") : std::nullopt;
      const auto cycleAge = intAt(cycle, "annualAge");
      TableRow row;
      TableCell first =
          textCell(cycleAge ? std::to_string(*cycleAge) : std::string(kUnavailable), bodyStyle(kBody, 600));
      first.children.push_back(paragraph(
          solar ? jyotish::formatJyotishStudyYear(*solar, c.zone()) : std::string(kUnavailable), mutedStyle()));
      row.cells.push_back(std::move(first));
      // Serves both charts of a cycle, since each stores its ascendant under varshaLagna. Any
      // missing link in the chain gives the unavailable text.
      auto lagnaSign = [&](const Json* chart) -> std::string {
        const Json* l = chart ? at(*chart, "varshaLagna") : nullptr;
        const Json* r = l ? at(*l, "rashi") : nullptr;
        const std::optional<int> i = signAt(r);
        return i ? c.sign(*i) : std::string(kUnavailable);
      };
      TableCell vc = textCell(c.dateLabel(solar));
      vc.children.push_back(paragraph(
          "Year lord " + (v && textAt(*v, "yearLord") ? c.graha(*textAt(*v, "yearLord")) : std::string(kUnavailable)),
          mutedStyle()));
      vc.children.push_back(paragraph("Varsha Lagna " + lagnaSign(v), mutedStyle()));
      row.cells.push_back(std::move(vc));
      TableCell tc = textCell(c.dateLabel(tp ? instantAt(*tp, "praveshInstant") : std::nullopt));
      const auto tithi = tp ? intAt(*tp, "praveshTithi") : std::nullopt;
      // The tithi is stored counting from zero and printed counting from one, so a stored 0 reads
      // "Tithi 1".
      tc.children.push_back(
          paragraph("Tithi " + (tithi ? std::to_string(*tithi + 1) : std::string(kUnavailable)), mutedStyle()));
      tc.children.push_back(paragraph("Lagna " + lagnaSign(tp), mutedStyle()));
      row.cells.push_back(std::move(tc));
      // Both ages must be present, so a cycle without an age is never taken for the current one.
      const bool current = age && cycleAge && *cycleAge == *age;
      if (current) {
        mark(row);
        markedRow = t.rows.size();
        // Its span runs to the next cycle's solar return; without one there is no progress.
        if (i + 1 < cycles->size()) {
          const Json* nv = at((*cycles)[i + 1], "varshaphala");
          const auto next = nv ? instantAt(*nv, "solarReturnInstant") : std::nullopt;
          // The next return must be later than this one, which keeps the divisor above zero. With
          // returns 365 days apart and a study date 73 days after the first, the bar shows 20%.
          if (solar && next && *next > *solar)
            progress = progressLine("Annual return cycle " + std::to_string(*age) + " completion",
                                    static_cast<double>(c.facts.asOf - *solar) / static_cast<double>(*next - *solar));
        }
      }
      t.rows.push_back(std::move(row));
    }
    (void)markedRow;
    // The caption's range is read from the first and last entries, so it describes the table only
    // if the cycles are in age order. It is left out unless both ages are known.
    const auto firstAge = intAt(cycles->front(), "annualAge"), lastAge = intAt(cycles->back(), "annualAge");
    std::string caption = "Annual return cycles";
    if (firstAge && lastAge) caption += " " + std::to_string(*firstAge) + "\u2013" + std::to_string(*lastAge);
    Box table = tableBox(std::move(t), caption);
    body.push_back(std::move(table));
    if (progress) body.push_back(std::move(*progress));
  } else {
    // When there is data but no usable cycles, the result need not carry a message, so the general
    // text is used.
    body.push_back(errorParagraph(d ? std::string(jyotish::kStudyUnavailable) : errorOf(result)));
  }
  return studySection("annual-returns", {run(title, bodyStyle(kTitle, 600))}, grahaSymbol("Sun"),
                      studyDescription("annual-returns", c.shortDate(c.facts.asOf)), std::move(body));
}

// ---- Vimshottari ----

struct Period {
  std::string lord;
  std::optional<engine::Instant> start, end;
  bool beforeBirth = false;
};
Period periodOf(const Json& j) {
  return {textAt(j, "lord").value_or(""), instantAt(j, "startDate"), instantAt(j, "endDate"),
          at(j, "beforeBirth") && j["beforeBirth"] == true};
}
// A missing list, or a value that is not an array, gives an empty vector. Callers use that
// emptiness to choose a fallback.
std::vector<Period> periodsOf(const Json* list) {
  std::vector<Period> out;
  if (list && list->is_array())
    for (const Json& j : *list) out.push_back(periodOf(j));
  return out;
}

Box periodTable(const Ctx& c, const std::vector<Period>& periods, std::string caption, std::string within) {
  Table t;
  t.columnWeights = {1.2, 1, 1};
  t.rows.push_back(headerRow({"Lord", "Start", "End"}));
  const engine::Instant birth = c.facts.job.birthInstant();
  for (const Period& p : periods) {
    TableRow row;
    // A period counts as before birth when the record says so or when it ended by the birth
    // instant; one that ends exactly at birth is included. A period that birth fell inside is not
    // labelled unless its flag is set.
    const bool before = p.beforeBirth || (p.end && *p.end <= birth);
    TableCell lord = textCell(c.graha(p.lord), bodyStyle(kBody, 600));
    if (before) lord.children.push_back(paragraph("Before birth", mutedStyle()));
    row.cells.push_back(std::move(lord));
    row.cells.push_back(dateCell(c, p.start));
    row.cells.push_back(dateCell(c, p.end));
    // The start is inclusive and the end exclusive, so when the study date falls exactly where one
    // period gives way to the next, only the later row is marked. Both dates must be known.
    if (p.start && p.end && *p.start <= c.facts.asOf && *p.end > c.facts.asOf) mark(row);
    t.rows.push_back(std::move(row));
  }
  std::vector<Box> children{subheading(std::move(caption))};
  if (!within.empty()) children.push_back(paragraph(std::move(within), mutedStyle()));
  Box table;
  table.content = std::move(t);
  children.push_back(std::move(table));
  Box unit = block(std::move(children), {}, 4);
  unit.role = BoxRole::unitStart;
  return unit;
}

Box vimshottari(const Ctx& c) {
  const Json& result = c.advanced("dasha");
  const Json* d = dataOf(result);
  std::vector<Box> body;
  if (!d) {
    body.push_back(errorParagraph(errorOf(result)));
  } else {
    // The natal sign and house of a lord, when it is in the chart.
    auto placement = [&](const std::string& lord) -> std::string {
      const Json* by = at(c.facts.natal, "byPlanet");
      const Json* p = by ? at(*by, lord) : nullptr;
      const Json* r = p ? at(*p, "rashi") : nullptr;
      const std::optional<int> sign = signAt(r);
      // This order matters: p is dereferenced only once a sign has been found, and a sign can only
      // have come through p.
      if (!sign || !intAt(*p, "house")) return "";
      return c.sign(*sign) + ", House " + std::to_string(*intAt(*p, "house"));
    };
    const Json* md = at(*d, "mahaDasha");
    const Json* ad = at(*d, "antarDasha");
    const Json* pd = at(*d, "pratyantarDasha");
    std::vector<std::pair<std::string, std::string>> summary;
    for (const auto& [label, j] : {std::pair{"Mahadasha", md}, {"Antardasha", ad}, {"Pratyantar", pd}}) {
      const auto lord = j ? textAt(*j, "lord") : std::nullopt;
      std::string value = lord ? c.graha(*lord) : std::string(kUnavailable);
      if (lord)
        if (const std::string where = placement(*lord); !where.empty()) value += " \u00B7 " + where;
      summary.push_back({label, value});
    }
    body.push_back(factGrid(summary, 3));
    // With no active Mahadasha the section still prints the full sequence and the 120-year cycle.
    // Only the lower levels are skipped, as they have no parent to belong to.
    if (!md) {
      body.push_back(paragraph("No Mahadasha is active at the study date.", mutedStyle(kBody)));
    }
    body.push_back(periodTable(c, periodsOf(at(*d, "mahadashas")), "Mahadasha sequence", ""));
    if (md) {
      const auto antar = periodsOf(at(*d, "antardashas"));
      body.push_back(periodTable(c, antar, "Antardasha sequence",
                                 "within " + c.graha(textAt(*md, "lord").value_or("")) + " Mahadasha"));
      if (ad)
        body.push_back(periodTable(c, periodsOf(at(*d, "pratyantars")), "Pratyantar sequence",
                                   "within " + c.graha(textAt(*ad, "lord").value_or("")) + " Antardasha"));
      if (const Json* next = at(*d, "nextAntardasha")) {
        const Period p = periodOf(*next);
        // Compares start instants to see whether the next Antardasha is already in the table
        // above. It gets a table of its own only when it is not, as when the running one is the
        // last in its Mahadasha and the next opens the following one.
        const bool listed =
            std::any_of(antar.begin(), antar.end(), [&](const Period& a) { return a.start == p.start; });
        const Json* nmd = at(*d, "nextMahaDasha");
        if (!listed)
          body.push_back(periodTable(c, {p}, "Next Antardasha",
                                     nmd ? "within " + c.graha(textAt(*nmd, "lord").value_or("")) + " Mahadasha" : ""));
      }
    }
    // The 120-year cycle, one unit per lord in cycle order.
    body.push_back(subheading("Vimshottari Dasha: 120 years"));
    const Json* reference = at(c.facts.dashaReference, "data");
    // The years add up to the full cycle: 7 + 20 + 6 + 10 + 7 + 18 + 16 + 19 + 17 = 120. The units
    // are printed in this order whichever lord is running.
    static constexpr std::pair<std::string_view, int> kCycle[] = {{"Ketu", 7},     {"Venus", 20},  {"Sun", 6},
                                                                  {"Moon", 10},    {"Mars", 7},    {"Rahu", 18},
                                                                  {"Jupiter", 16}, {"Saturn", 19}, {"Mercury", 17}};
    const auto activeLord = md ? textAt(*md, "lord") : std::nullopt;
    for (const auto& [lord, years] : kCycle) {
      const Json* entry = nullptr;
      // The scan does not stop at a match, so if a lord appeared twice the later entry would be
      // used. The pointer refers into the prepared facts, so nothing is copied.
      if (reference && reference->is_array())
        for (const Json& m : *reference)
          if (textAt(m, "lord") == std::optional<std::string>(std::string(lord))) entry = &m;
      std::vector<Box> unit;
      unit.push_back(
          paragraph(std::vector<TextRun>{run(c.graha(lord), bodyStyle(kSubtitle, 600)),
                                         run(" \u00B7 " + std::to_string(years) + " years", mutedStyle(kBody))}));
      // A lord without an entry still gets its unit with name and years, so all nine are present
      // even when the reference data failed.
      if (!entry) {
        unit.push_back(paragraph("Dates unavailable", mutedStyle(kBody)));
      } else {
        // The period's own start, before a birth that fell inside it.
        auto start = instantAt(*entry, "referenceStartDate");
        if (!start) start = instantAt(*entry, "startDate");
        unit.push_back(
            paragraph(c.numericDate(start) + " \u2013 " + c.numericDate(instantAt(*entry, "endDate")), bodyStyle()));
        auto antar = periodsOf(at(*entry, "referenceAntardashas"));
        // The plain list is used only when the reference list is missing or empty. Note the key's
        // spelling, antarDashas, which differs from the antardashas key read from the study result
        // above.
        if (antar.empty()) antar = periodsOf(at(*entry, "antarDashas"));
        // Only the header is made by textTable. The rows are built by hand because a lord cell may
        // need a second line and the running row is marked.
        Table t = textTable({"Lord", "Start", "End"}, {});
        for (const Period& p : antar) {
          TableRow row;
          TableCell l = textCell(c.graha(p.lord));
          if (p.beforeBirth) l.children.push_back(paragraph("Before birth", mutedStyle()));
          row.cells.push_back(std::move(l));
          row.cells.push_back(textCell(c.numericDate(p.start)));
          row.cells.push_back(textCell(c.numericDate(p.end)));
          if (p.start && p.end && *p.start <= c.facts.asOf && *p.end > c.facts.asOf) mark(row);
          t.rows.push_back(std::move(row));
        }
        Box tb;
        tb.content = std::move(t);
        unit.push_back(std::move(tb));
      }
      // Matches by lord name, which is enough because each lord occurs once in the cycle. With no
      // active Mahadasha no unit is highlighted.
      const bool active = activeLord && *activeLord == lord;
      Box b = block(std::move(unit), cardStyle(active ? kMarked : kCard, {0.5, kLine}, 4, 6), 3);
      b.role = BoxRole::unitStart;
      b.keep = true;
      body.push_back(std::move(b));
    }
  }
  return studySection("vimshottari", {run("Vimshottari Dasha", bodyStyle(kTitle, 600))}, "\u2638",
                      studyDescription("vimshottari-dasha", c.dateLabel(c.facts.asOf)), std::move(body));
}

// ---- Sade Sati ----

Box sadeSati(const Ctx& c) {
  const Json& result = c.advanced("sadeSati");
  const Json* d = dataOf(result);
  std::vector<Box> body;
  std::string state;
  if (!d) {
    state = "Saturn's Moon arc";
    body.push_back(errorParagraph(errorOf(result)));
  } else {
    const bool active = at(*d, "active") && (*d)["active"] == true;
    const auto phase = intAt(*d, "phase");
    state = active && phase ? "Phase " + std::to_string(*phase) : "Outside the current arc";
    std::vector<std::pair<std::string, std::string>> facts;
    // The grid always has two facts: start and end while the arc is running, otherwise "Not
    // active" and the start of the next arc.
    facts.push_back({"Arc start", active ? c.dateLabel(instantAt(*d, "currentArcStart")) : "Not active"});
    if (active)
      facts.push_back({"Arc end", c.dateLabel(instantAt(*d, "currentArcEnd"))});
    else
      facts.push_back({"Next arc", c.dateLabel(instantAt(*d, "nextArcStart"))});
    body.push_back(factGrid(facts, 2));
    Columns cards;
    cards.gap = 8;
    if (const Json* frames = at(*d, "phaseTimeframes"); frames && frames->is_array())
      for (const Json& f : *frames) {
        // A frame without a phase number becomes 0. That fails the range test below, so the
        // sentence about Saturn's position is left out and the table of three words is not read
        // out of bounds.
        const int n = intAt(f, "phase").value_or(0);
        static constexpr std::string_view kWhere[] = {"before", "with", "after"};
        std::vector<Box> card{paragraph("Phase " + std::to_string(n), bodyStyle(kSubtitle, 600))};
        // Phases count from one and the array from zero, so phase 2 picks index 1 and reads
        // "Saturn with the natal Moon sign."
        if (n >= 1 && n <= 3)
          card.push_back(paragraph("Saturn " + std::string(kWhere[n - 1]) + " the natal Moon sign.", bodyStyle()));
        card.push_back(
            paragraph(jyotish::formatJyotishStudyRange(instantAt(f, "startDate"), instantAt(f, "endDate"), c.zone()),
                      mutedStyle(kBody)));
        // The separate intervals are listed only for a phase with a retrograde return; for the
        // others the overall range above says it all.
        if (at(f, "hasRetrogradeReturn") && f["hasRetrogradeReturn"] == true) {
          card.push_back(paragraph("Includes retrograde return.", mutedStyle()));
          if (const Json* intervals = at(f, "intervals"); intervals && intervals->is_array())
            for (const Json& i : *intervals)
              card.push_back(paragraph(
                  jyotish::formatJyotishStudyRange(instantAt(i, "startDate"), instantAt(i, "endDate"), c.zone()),
                  mutedStyle()));
        }
        // A card is highlighted only while the arc is active, so a phase number left in an
        // inactive record marks nothing.
        const bool current = active && phase && *phase == n;
        cards.columns.push_back(
            {1, {block(std::move(card), cardStyle(current ? kMarked : kCard, {0.5, kLine}, 4, 6), 3)}});
      }
    Box b;
    b.content = std::move(cards);
    b.keep = true;
    body.push_back(std::move(b));
  }
  return studySection("sade-sati", {run("Sade Sati: " + state, bodyStyle(kTitle, 600))}, grahaSymbol("Saturn"),
                      studyDescription("sade-sati", c.dateLabel(c.facts.asOf)), std::move(body));
}

// ---- Current transits ----

// The place up to its first comma, when that is short enough to title a section.
std::string transitPlace(std::string_view location) {
  // With no comma, find returns npos and substr takes the whole text. "Pune, Maharashtra, India"
  // gives "Pune"; text that starts with a comma gives an empty head and so the unavailable text.
  const std::string head = runtime::trimText(location.substr(0, location.find(',')));
  if (head.empty() || runtime::utf16Length(head) > 80) return std::string(kUnavailable);
  return head;
}

Box transits(const Ctx& c) {
  const Json& result = c.advanced("transits");
  std::vector<Box> body;
  if (const Json* d = dataOf(result)) {
    int lagna = 0;
    if (const Json* l = at(c.facts.natal, "lagna"))
      if (const Json* r = at(*l, "rashi")) lagna = signIndexOf(*r).value_or(0);
    std::vector<std::vector<std::string>> rows;
    // Rows follow the engine's own key order, not the order in the record, and a graha missing
    // from the record is skipped without leaving an empty row.
    for (std::string_view key : engine::GRAHA_KEYS) {
      const Json* p = at(*d, key);
      if (!p) continue;
      const Json* r = at(*p, "rashi");
      const std::optional<int> sign = signAt(r);
      const auto degree = numberAt(*p, "degreeInRashi");
      // The house is counted from the natal Lagna's sign, with that sign as house 1. Adding 12
      // keeps the remainder from going negative: sign 1 with Lagna 10 gives (1 - 10 + 12) % 12 + 1
      // = 4.
      rows.push_back({c.graha(textAt(*p, "planet").value_or("")), sign ? c.sign(*sign) : std::string(kUnavailable),
                      sign ? houseLabel((*sign - lagna + 12) % 12 + 1) : std::string(kUnavailable),
                      degree ? runtime::toFixed(*degree, 1) + "\u00B0" : std::string(kUnavailable),
                      at(*p, "isRetrograde") && (*p)["isRetrograde"] == true ? "Retrograde" : ""});
    }
    body.push_back(tableBox(textTable({"Graha", "Sign", "House", "Degree", "Motion"}, rows)));
  } else {
    body.push_back(errorParagraph(errorOf(result)));
  }
  return studySection(
      "transits", {run("Current transits at " + transitPlace(c.facts.job.profile.location), bodyStyle(kTitle, 600))},
      "\u2604", studyDescription("current-transits", c.dateLabel(c.facts.asOf)), std::move(body));
}

}  // namespace
}  // namespace sections

using namespace sections;

// The temporary Ctx lives until the end of the full expression, which is long enough because
// birthRecord returns a finished Box.
Box birthRecordSection(const ReportDocumentFacts& facts, const SectionOptions& options) {
  return birthRecord(Ctx{facts, options});
}

// The order of the calls is the order of the sections in the result. Each builder reads only the
// facts and options, so none depends on another having run first.
std::vector<Box> studySections(const ReportDocumentFacts& facts, const SectionOptions& options) {
  const Ctx c{facts, options};
  std::vector<Box> out;
  out.push_back(mangal(c));
  out.push_back(jaimini(c));
  out.push_back(chalit(c));
  out.push_back(ashtakavarga(c));
  out.push_back(kpCusps(c));
  out.push_back(annualReturns(c));
  out.push_back(vimshottari(c));
  out.push_back(sadeSati(c));
  out.push_back(transits(c));
  return out;
}

// Gives the placements, or the study's error, as a plain box without the section heading and
// description, for use inside another page's layout.
Box chalitPlacementsTable(const ReportDocumentFacts& facts, const SectionOptions& options) {
  const Ctx c{facts, options};
  const Json& result = c.advanced("chalit");
  const Json* d = dataOf(result);
  return d ? tableBox(chalitPlacements(c, *d), "Bhava Chalit") : errorParagraph(errorOf(result));
}

// Shortens a sign name to fit a narrow column head, keeping the twelve labels distinct within each
// set of names.
std::string shortSignLabel(std::string_view name) {
  // These two need labels of their own because both begin with "Vris" and would be identical when
  // cut to four letters.
  if (name == "Vrishabha") return "Vrsh";
  if (name == "Vrischika") return "Vrsc";
  // readCodePoint moves i forward, which is why the loop has no step of its own. One Devanagari
  // character is enough to keep the whole name, as cutting it could part a letter from its vowel
  // sign.
  for (std::size_t i = 0; i < name.size();) {
    const char32_t cp = runtime::readCodePoint(name, i);
    if (cp >= 0x0900 && cp <= 0x097F) return std::string(name);
  }
  // English names take three letters, which are enough to tell all twelve apart: "Aries" becomes
  // "Ari" and "Leo" stays whole. Other names fall through to the four-unit cut, so "Mesha" becomes
  // "Mesh".
  for (std::string_view english : {"Aries", "Taurus", "Gemini", "Cancer", "Leo", "Virgo", "Libra", "Scorpio",
                                   "Sagittarius", "Capricorn", "Aquarius", "Pisces"})
    if (name == english) return std::string(name.substr(0, 3));
  return runtime::truncateUtf16(name, 4);
}

// Shows the same points as the ashtakavarga section with the axes swapped: contributors run down
// and signs run across, and the totals become rows at the foot.
Box transposedAshtakavargaTable(const ReportDocumentFacts& facts, const SectionOptions& options) {
  const Ctx c{facts, options};
  const Json& result = c.advanced("ashtakavarga");
  const Json* d = dataOf(result);
  if (!d) return errorParagraph(errorOf(result));
  // The empty first heading stands over the column of graha names and keeps the twelve sign
  // headings in line with their points.
  std::vector<std::string> header{""};
  for (int s = 0; s < 12; ++s) header.push_back(shortSignLabel(c.sign(s)));
  std::vector<std::vector<std::string>> rows;
  const Json* bhinna = at(*d, "bhinnashtaka");
  for (auto g : kContributors) {
    std::vector<std::string> row{c.graha(g)};
    for (int s = 0; s < 12; ++s) row.push_back(pointAt(bhinna ? at(*bhinna, g) : nullptr, s));
    rows.push_back(std::move(row));
  }
  std::vector<std::string> total{"Total"};
  for (int s = 0; s < 12; ++s) total.push_back(pointAt(at(*d, "sarvashtaka"), s));
  rows.push_back(std::move(total));
  // The extra row appears only when the study carries reduced totals, so the table has eight or
  // nine rows below its header.
  if (const Json* reduced = at(*d, "reduced"); reduced && at(*reduced, "sarvashtaka")) {
    std::vector<std::string> after{"After Sodhana"};
    for (int s = 0; s < 12; ++s) after.push_back(pointAt(at(*reduced, "sarvashtaka"), s));
    rows.push_back(std::move(after));
  }
  Table t = textTable(header, rows);
  // Thirteen weights: one for the label column and one for each sign. The label column is then
  // widened to make room for "After Sodhana".
  t.columnWeights.assign(13, 1);
  t.columnWeights[0] = 1.7;
  return tableBox(std::move(t), "Ashtakavarga");
}

}  // namespace kirav::reports
