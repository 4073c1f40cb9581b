// The card readers: hand-written scanners over the builders' formats. Every check is a
// comparison at a known position, so a reader is linear in its input.

#include "kirav/jyotish/card-readers.hpp"

#include <algorithm>
#include <stdexcept>

#include "kirav/engine/chart-tables.hpp"
#include "kirav/jyotish/study-date.hpp"
#include "kirav/runtime/js-string.hpp"
#include "kirav/runtime/number-text.hpp"

namespace kirav::jyotish {

namespace {

// Reads the texts of the dasha and daily Moon cards back into typed data, refusing a card whole
// when one part does not fit. The internal readers report a mismatch by throwing this type through
// need(), and the public functions that call them turn standard exceptions into nullopt, so
// callers see a full result or none. Contexts pass a kind, card id and size gate first, then one
// reader takes the details field by field. The accepted formats are the ones written in
// card-texts.cpp, so a change of separator or wording there must be made here too.
struct Invalid : std::runtime_error {
  Invalid() : std::runtime_error(std::string(kInvalidDashaFacts)) {}
};
[[noreturn]] void fail() { throw Invalid(); }
void need(bool ok) {
  if (!ok) fail();
}

// Zero means the lord is not in the cycle, which lets callers use lordYears(x) > 0 as the test for
// a known lord.
int lordYears(std::string_view lord) {
  for (const auto& c : engine::vimshottariCycle)
    if (c.lord == lord) return c.years;
  return 0;
}
// The index in the cycle serves as a sort key. An unknown lord gets 9, one past the last index,
// and so would sort after the known ones.
int lordRank(std::string_view lord) {
  for (int i = 0; i < 9; ++i)
    if (engine::vimshottariCycle[i].lord == lord) return i;
  return 9;
}

// Changes the label validator's own exception into Invalid. Because fail() is marked noreturn, the
// catch branch needs no return value.
std::string validLabel(std::string_view t) {
  try {
    return validateJyotishStudyDateLabel(t);
  } catch (const InvalidCalendarLabel&) {
    fail();
  }
}

// "${label} to ${label}": the two labels.
std::pair<std::string, std::string> readRange(std::string_view t) {
  // The split is at the first " to ", and its 4 characters are skipped to reach the second label.
  // Both halves must pass the label check, so stray text on either side is refused.
  const std::size_t to = t.find(" to ");
  need(to != std::string_view::npos);
  return {validLabel(t.substr(0, to)), validLabel(t.substr(to + 4))};
}

// "${lord}: ${start} to ${end}" or "Unavailable".
std::optional<DashaSnapshotPeriod> readPeriod(std::string_view t) {
  // A missing period is a valid reading here and gives nullopt. Callers that need a real period,
  // such as readSequence, test for it themselves.
  if (t == "Unavailable") return std::nullopt;
  const std::size_t colon = t.find(": ");
  need(colon != std::string_view::npos);
  const std::string lord(t.substr(0, colon));
  need(lordYears(lord) > 0);
  auto [start, end] = readRange(t.substr(colon + 2));
  return DashaSnapshotPeriod{lord, std::move(start), std::move(end)};
}

bool isStatus(std::string_view s) { return s == "Completed" || s == "Active" || s == "Upcoming"; }

// An absent key fails when required and gives an empty list otherwise. A key that is present must
// hold an array of strings in both cases, so null or a single string is refused.
std::vector<std::string> textList(const Json& details, const char* key, bool required) {
  const auto it = details.find(key);
  if (it == details.end()) {
    need(!required);
    return {};
  }
  need(it->is_array());
  std::vector<std::string> out;
  for (const auto& v : *it) {
    need(v.is_string());
    out.push_back(v.get<std::string>());
  }
  return out;
}
std::string textField(const Json& details, const char* key) {
  const auto it = details.find(key);
  need(it != details.end() && it->is_string());
  return it->get<std::string>();
}

// Reads "lord: start to end · status" entries. An empty list is accepted, lords may not repeat,
// and at most one entry may be Active; callers add their own rules on length.
std::vector<DashaSnapshotEntry> readSequence(const std::vector<std::string>& texts) {
  std::vector<DashaSnapshotEntry> out;
  need(texts.size() <= 9);
  int active = 0;
  for (const auto& t : texts) {
    constexpr std::string_view sep = " · ";
    // The separator is searched from the end, and its size is taken in bytes because the middle
    // dot is more than one byte in UTF-8.
    const std::size_t at = t.rfind(sep);
    need(at != std::string::npos);
    const std::string status = t.substr(at + sep.size());
    need(isStatus(status));
    auto period = readPeriod(std::string_view(t).substr(0, at));
    need(period.has_value());
    for (const auto& e : out) need(e.period.lord != period->lord);
    active += status == "Active";
    out.push_back({std::move(*period), status});
  }
  need(active <= 1);
  return out;
}

// "N days remaining; P% complete": days 0..99999, percent 0..100 written as the number prints.
std::string readProgress(std::string_view t) {
  std::size_t at = 0, digits = 0;
  while (at < t.size() && t[at] >= '0' && t[at] <= '9') ++at, ++digits;
  // One to five digits without a leading zero, except "0" itself: "120" passes, "007" does not.
  need(digits >= 1 && digits <= 5 && (digits == 1 || t[0] != '0'));
  constexpr std::string_view mid = " days remaining; ";
  need(t.substr(at, mid.size()) == mid);
  at += mid.size();
  const std::size_t start = at;
  while (at < t.size() && ((t[at] >= '0' && t[at] <= '9') || t[at] == '.')) ++at;
  const std::string_view number = t.substr(start, at - start);
  // Five characters are enough for the longest accepted forms, "100" and "99.9", and they keep the
  // conversion below small.
  need(!number.empty() && number.size() <= 5);
  need(t.substr(at) == "% complete");
  double value = 0;
  std::size_t dot = number.find('.');
  for (std::size_t i = 0; i < number.size(); ++i) {
    if (i == dot) continue;
    need(number[i] >= '0' && number[i] <= '9');
  }
  // A dot must be followed by exactly one digit. The loop above skips the first dot only, so a
  // second dot has already failed.
  need(dot == std::string_view::npos || dot + 2 == number.size());
  value = std::stod(std::string(number));
  // The number must print back to the same text, so each value has one spelling: "45.3" passes,
  // while "45.0" would print as "45" and "045" as "45", and both are refused.
  need(value >= 0 && value <= 100 && runtime::numberToString(value) == number);
  return std::string(t);
}

// Fills the three levels first, then checks them against each other, and after that reads the
// progress, placements and upcoming lines, whose checks depend on the active periods already being
// set.
DashaSnapshot readActive(const Json& d) {
  DashaSnapshot s;
  s.kind = "active";
  s.basis = textField(d, "basis");
  need(!runtime::isBlank(s.basis));
  s.asOf = validLabel(textField(d, "asOf"));
  s.status = textField(d, "status");
  const auto mahaSeq = textList(d, "mahadashaSequence", false);
  // The list is read as optional, but this length check still refuses a card without it. The full
  // cycle of nine lords is needed.
  need(mahaSeq.size() == 9);
  s.maha.sequence = readSequence(mahaSeq);
  s.antar.sequence = readSequence(textList(d, "antardashaSequence", false));
  s.pratyantar.sequence = readSequence(textList(d, "pratyantarSequence", false));
  s.maha.active = readPeriod(textField(d, "mahadasa"));
  s.antar.active = readPeriod(textField(d, "antardasha"));
  s.pratyantar.active = readPeriod(textField(d, "pratyantar"));
  // The separate line naming a level's period must equal the entry marked Active in that level's
  // sequence. With no such line, the sequence may have no Active entry either.
  for (DashaSnapshotLevel* level : {&s.maha, &s.antar, &s.pratyantar}) {
    const auto it = std::find_if(level->sequence.begin(), level->sequence.end(),
                                 [](const auto& e) { return e.status == "Active"; });
    if (level->active)
      need(it != level->sequence.end() && it->period == *level->active);
    else
      need(it == level->sequence.end());
  }
  // A running Mahadasha decides the shape of the rest: there must then be some Antardashas and
  // nine Pratyantars. Without one, both lists must be empty, which through the check above also
  // rules out an active period in them.
  s.selected = s.maha.active.has_value();
  if (s.selected)
    need(!s.antar.sequence.empty() && s.pratyantar.sequence.size() == 9);
  else
    need(s.antar.sequence.empty() && s.pratyantar.sequence.empty());
  need(s.status == (s.selected ? std::string_view("Calculated") : kNoActivePeriod));
  // One progress line per active level, in level order.
  const auto progress = textList(d, "periodProgress", false);
  // The index moves on only for levels that have an active period, so lines must follow level
  // order without gaps. The check after the loop refuses leftover lines.
  std::size_t next = 0;
  for (auto [level, head] : {std::pair{&s.maha, "Mahadasha: "}, std::pair{&s.antar, "Antardasha: "},
                             std::pair{&s.pratyantar, "Pratyantar: "}}) {
    if (!level->active) continue;
    need(next < progress.size());
    const std::string_view line = progress[next++];
    need(line.starts_with(head));
    level->progress = readProgress(line.substr(std::string_view(head).size()));
  }
  need(next == progress.size());
  const auto placements = textList(d, "activePlacements", true);
  need(placements.size() <= 3);
  for (const auto& t : placements) {
    // Splits "Sun: Aries, house 5" into planet, sign and house. The 8 added to the comma position
    // below is the length of ", house ".
    const std::size_t colon = t.find(": "), comma = t.find(", house ");
    need(colon != std::string::npos && comma != std::string::npos && comma > colon);
    DashaSnapshotPlacement p{t.substr(0, colon), t.substr(colon + 2, comma - colon - 2), 0};
    const std::string_view house = std::string_view(t).substr(comma + 8);
    // One or two digits not starting with zero, so the conversion cannot overflow. The later limit
    // of 12 refuses "13", and "0" fails here.
    need(house.size() >= 1 && house.size() <= 2 && house[0] >= '1' && house[0] <= '9');
    for (char c : house) need(c >= '0' && c <= '9');
    p.house = std::stoi(std::string(house));
    need(p.house <= 12);
    need(std::find(engine::rashiNames.begin(), engine::rashiNames.end(), p.sign) != engine::rashiNames.end());
    const bool activeLord = (s.maha.active && s.maha.active->lord == p.planet) ||
                            (s.antar.active && s.antar.active->lord == p.planet) ||
                            (s.pratyantar.active && s.pratyantar.active->lord == p.planet);
    need(activeLord);
    // One lord can rule several levels at once, but its planet may be listed only once.
    for (const auto& q : s.placements) need(q.planet != p.planet);
    s.placements.push_back(std::move(p));
  }
  const auto upcoming = textList(d, "upcomingPeriods", false);
  need(upcoming.size() == 2);
  constexpr std::string_view heads[] = {"Next Antardasha — ", "Next Mahadasha — "};
  for (int i = 0; i < 2; ++i) {
    need(std::string_view(upcoming[i]).starts_with(heads[i]));
    // Dropping 5 bytes removes the space, the three-byte dash and the space, leaving "Next
    // Antardasha" or "Next Mahadasha" as the heading.
    s.upcoming.push_back({std::string(heads[i].substr(0, heads[i].size() - 5)),
                          readPeriod(std::string_view(upcoming[i]).substr(heads[i].size()))});
  }
  return s;
}

// "${lord} Mahadasha (${years} years): ${range}; ${status}."
DashaReferenceGroup readGroupHead(std::string_view t) {
  DashaReferenceGroup g;
  const std::size_t sp = t.find(" Mahadasha (");
  need(sp != std::string_view::npos);
  g.lord = std::string(t.substr(0, sp));
  g.years = lordYears(g.lord);
  need(g.years > 0);
  // The expected text is rebuilt from the lord's own years, so a head that names a known lord with
  // another length is refused. For a lord of 6 years it must read " Mahadasha (6 years): ".
  const std::string expect = " Mahadasha (" + std::to_string(g.years) + " years): ";
  need(t.substr(sp, expect.size()) == expect);
  std::string_view rest = t.substr(sp + expect.size());
  need(rest.ends_with("."));
  rest.remove_suffix(1);
  const std::size_t semi = rest.rfind("; ");
  need(semi != std::string_view::npos);
  g.status = std::string(rest.substr(semi + 2));
  need(isStatus(g.status));
  std::tie(g.start, g.end) = readRange(rest.substr(0, semi));
  return g;
}

// "${lord} Antardasha: ${range}; ${state}."
DashaReferenceRow readRow(std::string_view t) {
  DashaReferenceRow r;
  const std::size_t sp = t.find(" Antardasha: ");
  need(sp != std::string_view::npos);
  r.period.lord = std::string(t.substr(0, sp));
  need(lordYears(r.period.lord) > 0);
  // 13 is the length of " Antardasha: ".
  std::string_view rest = t.substr(sp + 13);
  need(rest.ends_with("."));
  rest.remove_suffix(1);
  // The range has no "; ", so the state begins at the first one.
  const std::size_t semi = rest.find("; ");
  need(semi != std::string_view::npos);
  std::tie(r.period.start, r.period.end) = readRange(rest.substr(0, semi));
  std::string_view state = rest.substr(semi + 2);
  if (state == "Before birth")
    r.beforeBirth = true;
  else if (state.starts_with("From birth; ")) {
    r.fromBirth = true;
    state.remove_prefix(12);
    need(isStatus(state));
  } else
    need(isStatus(state));
  r.state = std::string(state);
  return r;
}

DashaSnapshot readReference(const Json& d) {
  DashaSnapshot s;
  s.kind = "reference";
  s.basis = textField(d, "basis");
  need(!runtime::isBlank(s.basis));
  s.asOf = validLabel(textField(d, "asOf"));
  const auto cycle = textList(d, "cycle", true);
  need(cycle.size() == 9);
  // The cycle list must repeat the engine's table in order, lord and years alike.
  for (int i = 0; i < 9; ++i)
    need(cycle[i] == std::string(engine::vimshottariCycle[i].lord) + ": " +
                         std::to_string(engine::vimshottariCycle[i].years) + " years");
  const auto periods = textList(d, "periods", true);
  need(periods.size() == 9);
  int activeGroups = 0;
  for (const auto& p : periods) {
    std::vector<std::string_view> lines;
    std::string_view rest = p;
    // Splits the entry at line breaks. The views point into p, which outlives them, and the text
    // after the last break is added once the loop ends.
    for (std::size_t nl; (nl = rest.find('\n')) != std::string_view::npos; rest.remove_prefix(nl + 1))
      lines.push_back(rest.substr(0, nl));
    lines.push_back(rest);
    // One head line and nine Antardasha rows. As lords may not repeat among the rows, nine rows
    // cover the whole cycle.
    need(lines.size() == 10);
    DashaReferenceGroup g = readGroupHead(lines[0]);
    for (const auto& o : s.groups) need(o.lord != g.lord);
    int active = 0, fromBirth = 0;
    for (std::size_t i = 1; i < lines.size(); ++i) {
      DashaReferenceRow r = readRow(lines[i]);
      for (const auto& o : g.rows) need(o.period.lord != r.period.lord);
      active += r.state == "Active";
      fromBirth += r.fromBirth;
      g.rows.push_back(std::move(r));
    }
    need(active <= 1 && fromBirth <= 1);
    activeGroups += g.status == "Active";
    s.groups.push_back(std::move(g));
  }
  need(activeGroups <= 1);
  for (const auto& line : textList(d, "periodProgress", false)) {
    // Reads "Moon/Mars: 12 days remaining; 3.4% complete". The pair must name the active group and
    // its active row, and a group that already has progress refuses a second line.
    const std::size_t slash = line.find('/'), colon = line.find(": ");
    need(slash != std::string::npos && colon != std::string::npos && slash < colon);
    const std::string maha = line.substr(0, slash), antar = line.substr(slash + 1, colon - slash - 1);
    auto g = std::find_if(s.groups.begin(), s.groups.end(), [&](const auto& x) { return x.lord == maha; });
    need(g != s.groups.end() && g->status == "Active" && !g->progress);
    auto r = std::find_if(g->rows.begin(), g->rows.end(),
                          [&](const auto& x) { return x.period.lord == antar && x.state == "Active"; });
    need(r != g->rows.end());
    g->progress = readProgress(std::string_view(line).substr(colon + 2));
  }
  // Puts the groups in the order of the engine's cycle, whichever lord the card begins with. Lords
  // are distinct by now, so no two groups share a rank.
  std::stable_sort(s.groups.begin(), s.groups.end(),
                   [](const auto& a, const auto& b) { return lordRank(a.lord) < lordRank(b.lord); });
  return s;
}

}  // namespace

std::optional<DashaSnapshot> readDashaSnapshot(const Json& context) {
  try {
    if (!context.is_object()) return std::nullopt;
    const auto kind = context.find("kind");
    if (kind == context.end() || *kind != "jyotish") return std::nullopt;
    // The context arrives here already parsed, so it is written out again to measure it against
    // the same limit as the text form.
    if (runtime::writeJson(context).size() > kCardReaderMaxBytes) return std::nullopt;
    const auto details = context.find("details");
    if (details == context.end() || !details->is_object()) return std::nullopt;
    const auto card = context.find("cardId");
    if (card == context.end() || !card->is_string()) return std::nullopt;
    const std::string& id = card->get_ref<const std::string&>();
    if (id == "vimshottari-dasha") return readActive(*details);
    if (id == "vimshottari-reference") return readReference(*details);
    return std::nullopt;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

std::optional<DashaSnapshot> readDashaSnapshot(std::string_view contextJson) {
  // The size is tested before parsing so that an oversized text costs nothing more.
  if (contextJson.size() > kCardReaderMaxBytes) return std::nullopt;
  const runtime::JsonResult parsed = runtime::parseJson(contextJson, {.maxBytes = kCardReaderMaxBytes, .maxDepth = 8});
  if (!parsed) return std::nullopt;
  return readDashaSnapshot(parsed.value());
}

// Tests positions and digits, not calendar ranges. Seconds and a fraction are optional, but a zone
// is required: "2024-05-01T06:30Z" has the minimum of 17 characters.
bool isIsoDateTimeWithOffset(std::string_view t) noexcept {
  auto digits = [&](std::size_t at, std::size_t n) {
    if (at + n > t.size()) return false;
    for (std::size_t i = at; i < at + n; ++i)
      if (t[i] < '0' || t[i] > '9') return false;
    return true;
  };
  // The length test comes before the single-character tests, which index the text directly;
  // digits() checks its own bounds.
  if (!digits(0, 4) || t.size() < 17 || t[4] != '-' || !digits(5, 2) || t[7] != '-' || !digits(8, 2) || t[10] != 'T' ||
      !digits(11, 2) || t[13] != ':' || !digits(14, 2))
    return false;
  std::size_t at = 16;
  if (at < t.size() && t[at] == ':') {
    if (!digits(at + 1, 2)) return false;
    at += 3;
    if (at < t.size() && t[at] == '.') {
      const std::size_t start = ++at;
      while (at < t.size() && t[at] >= '0' && t[at] <= '9') ++at;
      if (at == start) return false;
    }
  }
  if (at + 1 == t.size() && t[at] == 'Z') return true;
  return at + 6 == t.size() && (t[at] == '+' || t[at] == '-') && digits(at + 1, 2) && t[at + 3] == ':' &&
         digits(at + 4, 2);
}

std::optional<DailyMoonDisplay> dailyMoonStudyDisplay(const Json& d) {
  try {
    if (!d.is_object()) return std::nullopt;
    auto name = [&](const char* key) {
      std::string t = textField(d, key);
      need(!runtime::isBlank(t));
      return t;
    };
    // An absent key gives an empty string, but a key that is present must still hold text that is
    // not blank.
    auto optionalName = [&](const char* key) {
      if (!d.contains(key)) return std::string();
      return name(key);
    };
    auto integer = [&](const char* key, int lo, int hi) {
      const auto it = d.find(key);
      need(it != d.end() && it->is_number_integer());
      // The value is read as 64 bits and ranged before it is narrowed to int.
      const int64_t v = it->get<int64_t>();
      need(v >= lo && v <= hi);
      return int(v);
    };
    // Reads "name: start to end". Clock times contain colons without a space after them, so the
    // first ": " ends the name. The word "null" as the end gives a window without an end.
    auto windows = [&](const char* key) {
      std::vector<DailyMoonWindow> out;
      for (const auto& t : textList(d, key, true)) {
        const std::size_t colon = t.find(": ");
        need(colon != std::string::npos && colon > 0);
        const std::string_view rest = std::string_view(t).substr(colon + 2);
        const std::size_t to = rest.find(" to ");
        need(to != std::string_view::npos);
        const std::string_view start = rest.substr(0, to), end = rest.substr(to + 4);
        need(start.find(' ') == std::string_view::npos && end.find(' ') == std::string_view::npos);
        need(isIsoDateTimeWithOffset(start));
        DailyMoonWindow w{t.substr(0, colon), std::string(start), std::nullopt};
        if (end != "null") {
          need(isIsoDateTimeWithOffset(end));
          w.end = std::string(end);
        }
        out.push_back(std::move(w));
      }
      return out;
    };
    DailyMoonDisplay out;
    out.calendarDate = textField(d, "calendarDate");
    need(isIsoDateTimeWithOffset(out.calendarDate));
    out.calendarLabel = optionalName("calendarLabel");
    out.tithi = name("tithi");
    out.tithiPaksha = optionalName("tithiPaksha");
    out.vara = name("vara");
    out.varaEnglishName = optionalName("varaEnglishName");
    out.nakshatra = name("nakshatra");
    out.yoga = name("yoga");
    out.karana = name("karana");
    out.karanaType = optionalName("karanaType");
    out.chandraMasa = name("chandraMasa");
    out.dayMoonRashi = name("dayMoonRashi");
    out.chandraBalam = name("chandraBalam");
    out.tarabala = name("tarabala");
    out.tarabalaEnglishName = optionalName("tarabalaEnglishName");
    out.anandadiYoga = optionalName("anandadiYoga");
    out.houseFromNatalMoon = integer("houseFromNatalMoon", 1, 12);
    out.nakshatraPada = integer("nakshatraPada", 1, 4);
    out.markers = textList(d, "markers", true);
    out.cautionWindows = windows("cautionWindows");
    out.muhurtaWindows = windows("muhurtaWindows");
    return out;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

std::optional<DailyMoonDisplay> readDailyMoonContext(std::string_view contextJson) {
  if (contextJson.size() > kCardReaderMaxBytes) return std::nullopt;
  const runtime::JsonResult parsed = runtime::parseJson(contextJson, {.maxBytes = kCardReaderMaxBytes, .maxDepth = 8});
  if (!parsed) return std::nullopt;
  const Json& c = parsed.value();
  // These tests run outside a try block, so each key is looked up before at() is used, which would
  // throw on a missing one.
  if (!c.is_object() || c.find("kind") == c.end() || c.at("kind") != "jyotish" || c.find("cardId") == c.end() ||
      c.at("cardId") != "daily-moon-study")
    return std::nullopt;
  const auto details = c.find("details");
  if (details == c.end()) return std::nullopt;
  return dailyMoonStudyDisplay(*details);
}

}  // namespace kirav::jyotish
