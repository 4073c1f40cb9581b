/*
 * Supplies the section builders with tolerant JSON readers and with makers of styled boxes. The
 * readers rest on one lookup that treats a non-object, an absent key and a JSON null alike, so a
 * bad value comes out as an empty optional and the caller chooses the fallback. The box makers
 * build upwards from text styles to paragraphs, tables and whole sections, taking colours and
 * sizes from the header's constants. No state is kept between calls, so the functions can be
 * called in any order.
 */
#include "section-support.hpp"

#include <array>
#include <cctype>

#include "kirav/engine/chart-tables.hpp"
#include "kirav/jyotish/catalog.hpp"
#include "kirav/runtime/civil-date.hpp"

namespace kirav::reports::sections {

TextStyle bodyStyle(double size, int weight) {
  TextStyle s;
  s.size = size;
  s.weight = weight;
  s.color = kInk;
  return s;
}
TextStyle mutedStyle(double size) {
  TextStyle s = bodyStyle(size);
  s.color = kMuted;
  return s;
}
TextStyle labelStyle(double size) {
  TextStyle s = mutedStyle(size);
  s.label = true;
  return s;
}

// The pointer refers into j itself, so it is valid only while j lives and is not changed; never
// pass a temporary and keep the result.
const Json* at(const Json& j, std::string_view key) {
  if (!j.is_object()) return nullptr;
  auto it = j.find(key);
  return it == j.end() || it->is_null() ? nullptr : &*it;
}
std::optional<std::string> textAt(const Json& j, std::string_view key) {
  const Json* v = at(j, key);
  return v && v->is_string() ? std::optional(v->get<std::string>()) : std::nullopt;
}
// Integers are accepted too and widened to double, but a number written as text is not converted.
std::optional<double> numberAt(const Json& j, std::string_view key) {
  const Json* v = at(j, key);
  return v && v->is_number() ? std::optional(v->get<double>()) : std::nullopt;
}
// A value held as floating point reads as nothing, even when it is whole.
std::optional<int> intAt(const Json& j, std::string_view key) {
  const Json* v = at(j, key);
  return v && v->is_number_integer() ? std::optional(v->get<int>()) : std::nullopt;
}

// Reads the text once from left to right through the cursor p, which digits and expect share, so
// their calls must follow the order of the format. The first mismatch ends the read with nothing.
std::optional<engine::Instant> isoInstant(const Json& value) {
  if (!value.is_string()) return std::nullopt;
  const std::string& s = value.get_ref<const std::string&>();
  std::size_t p = 0;
  int sign = 1;
  std::size_t yearDigits = 4;
  // A leading sign switches the year to exactly six digits, so year -1 is written "-000001", while
  // an unsigned year has exactly four.
  if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
    sign = s[0] == '-' ? -1 : 1;
    p = 1;
    yearDigits = 6;
  }
  // Reads exactly n decimal digits and moves the cursor only on success; the length check keeps
  // the loop inside the text.
  auto digits = [&](std::size_t n) -> std::optional<long long> {
    if (p + n > s.size()) return std::nullopt;
    long long v = 0;
    for (std::size_t i = 0; i < n; ++i) {
      const char c = s[p + i];
      if (c < '0' || c > '9') return std::nullopt;
      v = v * 10 + (c - '0');
    }
    p += n;
    return v;
  };
  // The cursor moves past the character even when it differs, which does not matter because each
  // caller returns on failure.
  auto expect = [&](char c) { return p < s.size() && s[p++] == c; };
  const auto y = digits(yearDigits);
  if (!y || !expect('-')) return std::nullopt;
  const auto mo = digits(2);
  if (!mo || !expect('-')) return std::nullopt;
  const auto d = digits(2);
  if (!d || !expect('T')) return std::nullopt;
  const auto h = digits(2);
  if (!h || !expect(':')) return std::nullopt;
  const auto mi = digits(2);
  if (!mi || !expect(':')) return std::nullopt;
  const auto se = digits(2);
  if (!se || !expect('.')) return std::nullopt;
  const auto ms = digits(3);
  // Comparing p with the length rejects anything after the "Z".
  if (!ms || !expect('Z') || p != s.size()) return std::nullopt;
  // The fields hold digits only and cannot be negative, so hours, minutes and seconds need just an
  // upper limit. An hour of 24 or a second of 60 is refused.
  if (*mo < 1 || *mo > 12 || *d < 1 || *d > 31 || *h > 23 || *mi > 59 || *se > 59) return std::nullopt;
  const std::int64_t days = runtime::daysFromCivil(sign * *y, static_cast<unsigned>(*mo), static_cast<unsigned>(*d));
  // Milliseconds from the day count. With days = 1 and 01:02:03.004, the hours come to 25, the
  // minutes to 1502, and the result is 90120000 + 3000 + 4 = 90123004.
  return ((days * 24 + *h) * 60 + *mi) * 60000 + *se * 1000 + *ms;
}
std::optional<engine::Instant> instantAt(const Json& j, std::string_view key) {
  const Json* v = at(j, key);
  return v ? isoInstant(*v) : std::nullopt;
}

jyotish::DiagramNames diagramNames(const SectionOptions& options) {
  jyotish::DiagramNames names;
  names.display = options.names;
  return names;
}
std::string signName(const SectionOptions& options, int index) { return diagramNames(options).sign(index); }
std::string grahaName(const SectionOptions& options, std::string_view planet) {
  return diagramNames(options).graha(planet);
}

// Anything outside 0 to 11 is dropped here, so callers may use the result in modulo-12 arithmetic
// without checking again. A record that has a name but no usable index gives nothing.
std::optional<int> signIndexOf(const Json& rashi) {
  if (rashi.is_number_integer()) {
    const int i = rashi.get<int>();
    return i >= 0 && i < 12 ? std::optional(i) : std::nullopt;
  }
  if (const auto i = intAt(rashi, "index"); i && *i >= 0 && *i < 12) return i;
  return std::nullopt;
}

std::optional<int> signAt(const Json* rashi) { return rashi ? signIndexOf(*rashi) : std::nullopt; }

// Names and symbols are paired by position in two engine arrays, so their order must agree. The
// match is exact, and an unknown name gives an empty text.
std::string grahaSymbol(std::string_view planet) {
  for (std::size_t i = 0; i < engine::GRAHA_NAMES.size(); ++i)
    if (engine::GRAHA_NAMES[i] == planet) return std::string(engine::grahaSymbols[i]);
  return "";
}
// Index 0 is Aries (U+2648) and the rest follow in zodiac order.
std::string signSymbol(int index) {
  static constexpr std::array<std::string_view, 12> kSymbols = {"\u2648", "\u2649", "\u264A", "\u264B",
                                                                "\u264C", "\u264D", "\u264E", "\u264F",
                                                                "\u2650", "\u2651", "\u2652", "\u2653"};
  return index >= 0 && index < 12 ? std::string(kSymbols[index]) : "";
}

std::string studyDescription(std::string_view guideId, std::optional<std::string> asOfLabel) {
  std::string out = jyotish::jyotishStudyDescription(guideId);
  // The joining space is added only after a non-empty description, so a study without one starts
  // directly with "As of".
  if (asOfLabel) out += (out.empty() ? "" : " ") + std::string("As of ") + *asOfLabel + ".";
  return out;
}

// The header is always the section's first child and the heading the header's first child;
// asContent in the section builder relies on this nesting to find the heading.
Box studySection(std::string id, std::vector<TextRun> title, std::string_view symbol, std::string description,
                 std::vector<Box> body) {
  std::vector<Box> header;
  std::vector<TextRun> titleRuns;
  // The symbol becomes a run of its own so that it can take the accent colour while the title runs
  // keep their own styles.
  if (!symbol.empty()) {
    TextStyle s = bodyStyle(kTitle);
    s.color = kAccent;
    titleRuns.push_back(run(std::string(symbol) + " ", s));
  }
  for (TextRun& r : title) titleRuns.push_back(std::move(r));
  Box h;
  h.content = Heading{2, std::move(titleRuns), TextAlign::start};
  header.push_back(std::move(h));
  if (!description.empty()) header.push_back(paragraph(std::move(description), mutedStyle(kSmall + 0.5)));
  std::vector<Box> children;
  children.push_back(block(std::move(header), {}, 3));
  for (Box& b : body) children.push_back(std::move(b));
  BoxStyle style;
  style.margin = {0, 0, 14, 0};
  Box section = block(std::move(children), style, 8);
  section.id = std::move(id);
  section.role = BoxRole::section;
  return section;
}

// An empty message still produces the card, with an empty paragraph inside.
Box errorParagraph(std::string_view message) {
  Box b = paragraph(std::string(message), bodyStyle());
  Box card = block({std::move(b)}, cardStyle(kAlert, {0.75, {214, 120, 100, 1}}, 4, 6));
  card.keep = true;
  return card;
}

Box subheading(std::string text) { return heading(3, std::move(text), bodyStyle(kSubtitle, 600)); }

// Fills row by row and pads the last row with empty cells, so each row has perRow cells: seven
// facts at three per row make three rows, the last with one fact and two blanks. perRow must be at
// least 1, because a step of 0 would never end the loop.
Box factGrid(const std::vector<std::pair<std::string, std::string>>& facts, int perRow) {
  Table t;
  t.rule = {0, kTransparent};
  for (std::size_t i = 0; i < facts.size(); i += static_cast<std::size_t>(perRow)) {
    TableRow row;
    for (int k = 0; k < perRow; ++k) {
      TableCell cell;
      if (i + k < facts.size()) {
        cell.children.push_back(paragraph(facts[i + k].first, labelStyle()));
        cell.children.push_back(paragraph(facts[i + k].second, bodyStyle(kBody, 600)));
      }
      row.cells.push_back(std::move(cell));
    }
    t.rows.push_back(std::move(row));
  }
  Box b;
  b.content = std::move(t);
  return b;
}

// Positions in marked count body rows, not the header row. The list may be shorter than rows; rows
// beyond its end stay untinted.
Table textTable(const std::vector<std::string>& columns, const std::vector<std::vector<std::string>>& rows,
                const std::vector<bool>& marked) {
  Table t;
  if (!columns.empty()) t.rows.push_back(textRow(columns, labelStyle(), true));
  for (std::size_t i = 0; i < rows.size(); ++i) {
    TableRow row = textRow(rows[i], bodyStyle());
    if (i < marked.size() && marked[i])
      for (TableCell& c : row.cells) c.background = kMarked;
    t.rows.push_back(std::move(row));
  }
  return t;
}

// Without a caption the result is the bare table box; with one, the table is the second child of a
// block under its subheading.
Box tableBox(Table table, std::string caption) {
  Box t;
  t.content = std::move(table);
  if (caption.empty()) return t;
  return block({subheading(std::move(caption)), std::move(t)}, {}, 4);
}

Box listBox(std::vector<std::string> items, ListMarker marker) {
  ListBox list;
  list.marker = marker;
  // Muted colour but body size, so the markers match the size of the item text.
  list.markerStyle = mutedStyle(kBody);
  for (std::string& item : items) list.items.push_back({{paragraph(std::move(item), bodyStyle())}});
  Box b;
  b.content = std::move(list);
  return b;
}

std::string houseLabel(int house) { return "H" + std::to_string(house); }

}  // namespace kirav::reports::sections
