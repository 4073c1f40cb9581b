// The one-page report's own content: the 24 birth and panchang facts three to a row, the D1 and
// D9 tables, and the Vimshottari block, read straight from the prepared facts. Richer section
// builders may replace any of them.

#include "one-page-content.hpp"

#include "kirav/engine/time-zones.hpp"
#include "kirav/reports/report-job.hpp"
#include "kirav/runtime/civil-date.hpp"
#include "kirav/runtime/number-text.hpp"

namespace kirav::reports {

namespace {

using runtime::Json;

// Doubles as printed text and as a marker: onePageFacts compares a sign against it before looking
// up the lord, so both must keep using this one constant. It has to stay a whole string literal,
// because its data() pointer is also used to build strings and needs the terminating null.
constexpr std::string_view kUnavailable = "Unavailable";

// Sizes are given for the normal layout and shrink by a tenth in compact mode, so 8.25 becomes
// 7.425. Labels also get a muted brown colour, while other text keeps the default colour of
// TextStyle.
TextStyle textStyle(double size, int weight, bool label, bool compact) {
  TextStyle s;
  s.size = compact ? size * 0.9 : size;
  s.weight = weight;
  s.label = label;
  if (label) s.color = {110, 98, 86, 1};
  return s;
}

// The string at a path of object keys, or nothing.
std::optional<std::string> textAt(const Json& root, std::initializer_list<std::string_view> path) {
  // Walks down by pointer so that no subtree is copied. A missing key, or a value that is not an
  // object while keys remain, ends the search with nothing instead of throwing.
  const Json* at = &root;
  for (std::string_view key : path) {
    if (!at->is_object()) return std::nullopt;
    auto it = at->find(std::string(key));
    if (it == at->end()) return std::nullopt;
    at = &*it;
  }
  if (at->is_string()) return at->get<std::string>();
  // Numbers are turned into text too, so callers can read fields such as house or pada without
  // caring which of the two types they hold. Booleans, nulls, arrays and objects count as absent.
  if (at->is_number()) return runtime::numberToString(at->get<double>());
  return std::nullopt;
}

// Returns a reference into the argument, or to one shared null value when there is no "data" key.
// The argument must therefore outlive the result, and callers test is_object() before reading from
// it.
const Json& dataOf(const Json& result) {
  static const Json null;
  if (result.is_object() && result.contains("data")) return result["data"];
  return null;
}

// The match is exact and case-sensitive, so a sign spelled in any other way gives "Unavailable"
// rather than a wrong lord.
std::string signLord(std::string_view sign) {
  static const std::pair<std::string_view, std::string_view> lords[] = {
      {"Mesha", "Mars"},    {"Vrishabha", "Venus"}, {"Mithuna", "Mercury"}, {"Karka", "Moon"},
      {"Simha", "Sun"},     {"Kanya", "Mercury"},   {"Tula", "Venus"},      {"Vrishchika", "Mars"},
      {"Dhanu", "Jupiter"}, {"Makara", "Saturn"},   {"Kumbha", "Saturn"},   {"Meena", "Jupiter"}};
  for (const auto& [s, lord] : lords)
    if (s == sign) return std::string(lord);
  return std::string(kUnavailable);
}

// Pads to at least two digits: 7 gives "07", 123 stays "123", and a negative value is shown as
// "00".
std::string two(int v) {
  const std::string digits = std::to_string(v < 0 ? 0 : v);
  return digits.size() < 2 ? "0" + digits : digits;
}

// Day/month/year and 24-hour time in the profile's zone.
std::pair<std::string, std::string> localDateTime(const NativeReportJob& job) {
  const engine::Instant birth = job.birthInstant();
  // The offset is looked up for the birth instant itself, so the zone's rules at that moment
  // apply, not today's. It comes in seconds and instants are in milliseconds, hence the factor of
  // 1000.
  const engine::Instant local = birth + std::int64_t(engine::utcOffsetSeconds(job.profile.timezone, birth)) * 1000;
  // Floor division matters for births before 1970, where the instant is negative. A local value of
  // -1000 gives day -1 and 86399000 ms left over, which prints as 23:59:59 on the previous day.
  // Division that truncates toward zero would give day 0 and a negative time.
  const std::int64_t day = runtime::floorDiv(local, 86400000);
  const std::int64_t ms = local - day * 86400000;
  const auto c = runtime::civilFromDays(day);
  const int s = int(ms / 1000);
  return {two(int(c.day)) + "/" + two(int(c.month)) + "/" + std::to_string(c.year),
          two(s / 3600) + ":" + two(s / 60 % 60) + ":" + two(s % 60)};
}

// Changes only a leading ASCII lowercase letter; empty strings and other first characters pass
// through untouched.
std::string capitalised(std::string s) {
  if (!s.empty() && s[0] >= 'a' && s[0] <= 'z') s[0] = char(s[0] - 'a' + 'A');
  return s;
}

Box cellBox(std::string label, std::string value, bool compact) {
  return block({paragraph(std::move(label), textStyle(6.75, 600, true, compact)),
                paragraph(std::move(value), textStyle(8.25, 400, false, compact))});
}

// The header row is always added, so an empty list of rows still produces a table showing its
// column names.
Table tableOf(std::vector<std::string> headers, const std::vector<std::vector<std::string>>& rows, bool compact) {
  Table t;
  TextStyle head = textStyle(6.75, 600, true, compact);
  t.rows.push_back(textRow(headers, head, true));
  for (const auto& r : rows) t.rows.push_back(textRow(r, textStyle(7.5, 400, false, compact)));
  t.cellPadding = compact ? 1.5 : 2.5;
  return t;
}

Box tableBox(std::string title, Table t, bool compact) {
  Box tb;
  tb.content = std::move(t);
  return block({heading(3, std::move(title), textStyle(9, 600, false, compact)), std::move(tb)}, {}, 3);
}

std::string degreeText(double degrees) {
  // Minutes are cut off, not rounded, so a value stored a hair below a whole minute would lose
  // one. 12.2 leaves a fraction that times 60 is just under 12; the nudge lifts it over, giving
  // 12°12′ instead of 12°11′.
  const double nudged = degrees + 1e-7;
  const int d = int(nudged);
  const int m = int((nudged - d) * 60);
  return std::to_string(d) + "°" + two(m) + "′";
}

}  // namespace

std::vector<Box> onePageFacts(const ReportDocumentFacts& f, bool compact) {
  const auto& p = f.job.profile;
  const Json& bp = f.birthPanchang;
  // One branch is a temporary, so the conditional yields a new Json value, and binding it to the
  // reference keeps that value alive to the end of the function.
  const Json& lagna = f.natal.is_object() ? f.natal["lagna"] : Json();
  const auto [date, time] = localDateTime(f.job);
  const auto orU = [](const std::optional<std::string>& v) { return v ? *v : std::string(kUnavailable); };
  const std::string lagnaSign = orU(textAt(lagna, {"rashi", "name"}));
  const std::string moonSign = orU(textAt(bp, {"moon", "rashi", "name"}));
  std::string nakshatra = kUnavailable.data();
  // The pada is added only when the nakshatra has a name, so the cell never shows a pada on its
  // own.
  if (auto n = textAt(bp, {"angas", "nakshatra", "name"})) {
    nakshatra = *n + " / " + orU(textAt(bp, {"angas", "nakshatra", "pada"}));
  }
  std::string month = orU(textAt(bp, {"calendar", "chandramasa", "name"}));
  if (bp.is_object() && bp.contains("calendar") && bp["calendar"]["chandramasa"].value("isAdhika", false))
    month += " (Adhika)";
  std::string samvat = kUnavailable.data();
  if (auto y = textAt(bp, {"calendar", "samvat", "vikramSamvat"}))
    samvat = *y + " " + orU(textAt(bp, {"calendar", "samvat", "vikramSamvatsara"}));
  std::string ayanamsa = kUnavailable.data();
  if (bp.is_object() && bp.contains("ayanamsa") && bp["ayanamsa"].is_number())
    ayanamsa = "Lahiri " + runtime::toFixed(bp["ayanamsa"].get<double>(), 4) + "°";
  // Uses the UTC instant without the zone offset. Milliseconds become days since 1970, and
  // 2440587.5 is the Julian day of that epoch: noon UTC on 1 January 2000 is 10957.5 days, giving
  // 2451545.
  const double jd = double(f.job.birthInstant()) / 86400000 + 2440587.5;

  std::string starLord = kUnavailable.data(), balance = kUnavailable.data();
  auto dasha = f.advanced.find("dasha");
  if (dasha != f.advanced.end()) {
    const Json& d = dataOf(dasha->second);
    if (d.is_object() && d.contains("mahadashas") && !d["mahadashas"].empty()) {
      // The first mahadasha is taken as the one running at birth, so its lord is also the lord of
      // the birth star. This relies on the list being in time order.
      const Json& first = d["mahadashas"][0];
      starLord = first.value("lord", std::string(kUnavailable));
      if (auto end = exactIsoInstant(first.value("endDate", ""))) {
        // The time from birth to the end of that first period, in years of 365.25 days
        // (31557600000 ms). If the end date cannot be read, the balance stays "Unavailable" while
        // the star lord is still shown.
        balance = starLord + " " + runtime::toFixed(double(*end - f.job.birthInstant()) / 31557600000.0, 3) + " years";
      }
    }
  }
  // The order here is the order on the page, filled left to right and then down, so moving or
  // inserting an entry shifts every cell after it.
  const std::vector<std::pair<std::string, std::string>> facts = {
      {"Birth date", date},
      {"Birth time", time},
      {"Birthplace", p.location.empty() ? "Not recorded" : p.location},
      {"Weekday", orU(textAt(bp, {"angas", "vara", "englishName"}))},
      {"Timezone", p.timezone},
      {"Coordinates", runtime::toFixed(p.latitude, 4) + ", " + runtime::toFixed(p.longitude, 4)},
      {"Lagna", lagnaSign},
      {"Lagna lord", lagnaSign == kUnavailable ? std::string(kUnavailable) : signLord(lagnaSign)},
      {"Moon sign", moonSign},
      {"Moon lord", moonSign == kUnavailable ? std::string(kUnavailable) : signLord(moonSign)},
      {"Nakshatra / pada", nakshatra},
      {"Star lord", starLord},
      {"Tithi", orU(textAt(bp, {"angas", "tithi", "name"}))},
      {"Yoga", orU(textAt(bp, {"angas", "yoga", "name"}))},
      {"Karana", orU(textAt(bp, {"angas", "karana", "name"}))},
      {"Sunrise", orU(textAt(bp, {"sunrise"}))},
      {"Sunset", orU(textAt(bp, {"sunset"}))},
      {"Ayanamsa", ayanamsa},
      {"Dasha balance", balance},
      {"Julian day (UTC)", runtime::toFixed(jd, 5)},
      {"Sidereal time", std::string(kUnavailable)},
      {"Lunar month", month},
      {"Vikram Samvat", samvat},
      {"Gender", p.gender ? capitalised(*p.gender) : "Not recorded"},
  };
  Table t;
  t.rule.width = 0;
  t.cellPadding = compact ? 1.5 : 2.5;
  for (std::size_t i = 0; i < facts.size(); i += 3) {
    TableRow row;
    // The second bound lets the last row be shorter if the number of facts stops being a multiple
    // of three.
    for (std::size_t j = i; j < i + 3 && j < facts.size(); ++j)
      row.cells.push_back({{cellBox(facts[j].first, facts[j].second, compact)}});
    t.rows.push_back(std::move(row));
  }
  Box tb;
  tb.content = std::move(t);
  return {std::move(tb)};
}

std::vector<Box> onePageLeft(const ReportDocumentFacts& f, bool compact) {
  std::vector<std::vector<std::string>> d1;
  const Json& lagna = f.natal.is_object() ? f.natal["lagna"] : Json();
  const auto nak = [](const Json& j) {
    const auto name = textAt(j, {"nakshatra", "name"});
    const auto pada = textAt(j, {"pada"});
    return name ? *name + " / " + (pada ? *pada : "") : std::string(kUnavailable);
  };
  if (lagna.is_object()) {
    // The house is fixed at 1 because houses are counted from the lagna.
    d1.push_back({"Lagna",
                  textAt(lagna, {"rashi", "name"}).value_or("") + " " + degreeText(lagna.value("degreeInRashi", 0.0)),
                  "1", nak(lagna)});
  }
  if (f.natal.is_object() && f.natal.contains("planets")) {
    for (const Json& p : f.natal["planets"]) {
      std::string name = p.value("planet", "");
      if (p.value("isRetrograde", false)) name += " R";
      d1.push_back({name, textAt(p, {"rashi", "name"}).value_or("") + " " + degreeText(p.value("degreeInRashi", 0.0)),
                    textAt(p, {"house"}).value_or(""), nak(p)});
    }
  }
  std::vector<Box> out;
  out.push_back(
      tableBox("Lagna D1", tableOf({"Planet", "Sign / degree", "House", "Nakshatra / pada"}, d1, compact), compact));
  std::vector<std::vector<std::string>> d9;
  for (const Json& c : f.charts) {
    // The charts are searched by id, so their order does not matter. Without a D9 result the table
    // below still appears, with only its header.
    if (c.value("id", "") != "D9") continue;
    const Json& data = dataOf(c["result"]);
    if (data.is_object() && data.contains("planets")) {
      for (const Json& p : data["planets"])
        d9.push_back(
            {p.value("planet", ""), textAt(p, {"rashi", "name"}).value_or(""), textAt(p, {"house"}).value_or("")});
    }
  }
  out.push_back(tableBox("Navamsa D9", tableOf({"Planet", "Sign", "House"}, d9, compact), compact));
  return out;
}

std::vector<Box> onePageRight(const ReportDocumentFacts& f, bool compact) {
  std::vector<Box> out;
  std::vector<std::vector<std::string>> chalit;
  if (auto it = f.advanced.find("chalit"); it != f.advanced.end()) {
    const Json& data = dataOf(it->second);
    if (data.is_object() && data.contains("planets")) {
      for (const Json& p : data["planets"])
        chalit.push_back(
            {p.value("planet", ""), textAt(p, {"house"}).value_or(""), textAt(p, {"chalitHouse"}).value_or("")});
    }
  }
  // Added even when no chalit result exists, unlike the Ashtakavarga table, which is left out
  // unless both of its point sets are present.
  out.push_back(tableBox("Bhava Chalit", tableOf({"Planet", "D1 house", "Chalit house"}, chalit, compact), compact));
  // Ashtakavarga with the signs down the side and the grahas across, so twelve rows stay narrow.
  if (auto it = f.advanced.find("ashtakavarga"); it != f.advanced.end()) {
    const Json& data = dataOf(it->second);
    static constexpr std::string_view kSigns[] = {"Me", "Vr", "Mi", "Ka", "Si", "Kn",
                                                  "Tu", "Vs", "Dh", "Mk", "Ku", "Mn"};
    static constexpr std::string_view kGrahas[] = {"Sun", "Moon", "Mars", "Mercury", "Jupiter", "Venus", "Saturn"};
    if (data.is_object() && data.contains("sarvashtaka") && data.contains("bhinnashtaka")) {
      std::vector<std::string> headers{"Sign"};
      for (auto g : kGrahas) headers.push_back(std::string(g.substr(0, 2)));
      headers.push_back("SAV");
      std::vector<std::vector<std::string>> rows;
      // The index selects both the sign label and the position in each points array, so kSigns
      // must keep the same order as the data.
      for (std::size_t i = 0; i < 12; ++i) {
        std::vector<std::string> row{std::string(kSigns[i])};
        for (auto g : kGrahas) {
          // A graha with no entry falls back to an empty array, which the size check then turns
          // into blank cells across its column.
          const Json& points = data["bhinnashtaka"].value(std::string(g), Json::array());
          row.push_back(i < points.size() && points[i].is_number() ? std::to_string(points[i].get<int>()) : "");
        }
        const Json& sav = data["sarvashtaka"];
        row.push_back(i < sav.size() && sav[i].is_number() ? std::to_string(sav[i].get<int>()) : "");
        rows.push_back(std::move(row));
      }
      out.push_back(tableBox("Ashtakavarga", tableOf(headers, rows, compact), compact));
    }
  }
  return out;
}

std::vector<Box> onePageDasha(const ReportDocumentFacts& f, bool compact) {
  auto dasha = f.advanced.find("dasha");
  // No dasha entry at all leaves the block out entirely, while an entry without usable data prints
  // "Unavailable".
  if (dasha == f.advanced.end()) return {};
  const Json& d = dataOf(dasha->second);
  if (!d.is_object()) return {paragraph(std::string(kUnavailable), textStyle(8.25, 400, false, compact))};
  std::vector<Box> out;
  out.push_back(heading(3, "Vimshottari Dasha", textStyle(9, 600, false, compact)));
  const auto lord = [&d](std::string_view key) { return textAt(d, {key, "lord"}).value_or(std::string(kUnavailable)); };
  std::string asOf = d.value("asOf", "");
  // Reorders an ISO date by position, so "2024-03-15" becomes "15/03/2024" and any time part is
  // dropped. Text shorter than ten characters is printed as it came.
  if (asOf.size() >= 10) asOf = asOf.substr(8, 2) + "/" + asOf.substr(5, 2) + "/" + asOf.substr(0, 4);
  out.push_back(
      paragraph(lord("mahaDasha") + " / " + lord("antarDasha") + " / " + lord("pratyantarDasha") + "    As of " + asOf,
                textStyle(8.25, 600, false, compact)));
  Columns blocks;
  blocks.gap = compact ? 4 : 6;
  if (d.contains("mahadashas")) {
    for (const Json& m : d["mahadashas"]) {
      Column col;
      col.children.push_back(paragraph(m.value("lord", ""), textStyle(7.5, 600, false, compact)));
      if (m.contains("antarDashas")) {
        for (const Json& a : m["antarDashas"]) {
          std::string end = a.value("endDate", "");
          // Same reordering with a two-digit year to keep the columns narrow: "2031-07-09" becomes
          // "09/07/31".
          if (end.size() >= 10) end = end.substr(8, 2) + "/" + end.substr(5, 2) + "/" + end.substr(2, 2);
          col.children.push_back(
              paragraph(a.value("lord", "").substr(0, 2) + " " + end, textStyle(6, 400, false, compact)));
        }
      }
      // Each mahadasha gets its own column, even when it lists no antardashas and holds only the
      // lord's name.
      blocks.columns.push_back(std::move(col));
    }
  }
  Box bb;
  bb.content = std::move(blocks);
  bb.keep = true;
  out.push_back(std::move(bb));
  return out;
}

}  // namespace kirav::reports
