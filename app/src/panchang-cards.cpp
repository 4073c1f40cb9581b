// The cards of the almanac screen: titles, rows and texts derived from one daily record, in
// the chosen language. Every item carries a stable id beside its text; the page styles and
// branches on ids only.

#include <algorithm>
#include <cmath>

#include "kirav/app/messages.hpp"
#include "kirav/app/panchang-screen.hpp"
#include "kirav/engine/locale.hpp"
#include "kirav/engine/time-zones.hpp"
#include "kirav/runtime/number-text.hpp"

namespace kirav::app {

// The detail and tone keys are written only when there is something to put in them, so a reader
// must test for the key and not expect null. The value key is present even when its text is empty,
// as in the caution rows.
runtime::Json factRow(std::string id, std::string label, std::string value, std::optional<std::string> detail,
                      std::string_view tone) {
  runtime::Json r = runtime::Json::object();
  r["id"] = std::move(id);
  r["label"] = std::move(label);
  r["value"] = std::move(value);
  if (detail) r["detail"] = std::move(*detail);
  if (!tone.empty()) r["tone"] = std::string(tone);
  return r;
}

namespace {

using engine::DailyPanchang;
using runtime::Json;

// As with factRow, optional keys are left out when unused: a section without a heading has no
// heading key, and collapsible appears only as true.
Json section(std::string id, std::optional<std::string> heading, Json rows, bool collapsible = false) {
  Json s = Json::object();
  s["id"] = std::move(id);
  if (heading) s["heading"] = std::move(*heading);
  s["rows"] = std::move(rows);
  if (collapsible) s["collapsible"] = true;
  return s;
}

// The texts of one language and one clock format.
struct Words {
  Language lang;
  // A view, not a copy: the format text must outlive the Words object. The functions below build
  // Words as a local from their own argument or from the basis, which keeps to this.
  std::string_view format;

  std::string t(std::string_view id) const { return msg(id, lang); }
  std::string t(std::string_view id, std::initializer_list<runtime::MessageArg> args) const {
    return msg(id, lang, args);
  }
  std::string time(const std::optional<std::string>& local) const { return formatPanchangTime(local, format, lang); }
  // Differs from range only in the catalogue template. Window rows use this one, while choghadiya,
  // gowri and hora rows use range.
  std::string span(const engine::Window& w) const {
    return t("value.span", {{"start", time(w.startLocal)}, {"end", time(w.endLocal)}});
  }
  std::string range(const engine::Window& w) const {
    return t("value.range", {{"start", time(w.startLocal)}, {"end", time(w.endLocal)}});
  }
  // The end is formatted against the day's sunrise, so the whole record has to come along with the
  // end time.
  std::string end(const std::optional<std::string>& endLocal, const DailyPanchang& r) const {
    return formatPanchangEnd(endLocal, r.sun.riseLocal, format, lang);
  }
  // A lone entry keeps its plain name. With two, index 0 is labelled 1 and index 1 is labelled 2.
  std::string numbered(std::string_view id, std::size_t i, std::size_t count) const {
    if (count < 2) return t(id);
    return t("value.numbered", {{"name", t(id)}, {"n", std::to_string(i + 1)}});
  }
};

// The shape shared by the cards. dailyCard and divisionsCard add their extra keys, subtitles and
// horizon, to the object this returns.
Json card(std::string id, std::string title, std::string description, Json sections) {
  Json c = Json::object();
  c["id"] = std::move(id);
  c["title"] = std::move(title);
  c["description"] = std::move(description);
  c["sections"] = std::move(sections);
  return c;
}

// A card whose title and description are catalogue texts named after the card.
Json namedCard(const std::string& id, const Words& w, Json sections) {
  // The id doubles as a catalogue key, so "day-divisions" needs the texts
  // "card.day-divisions.title" and "card.day-divisions.description". Renaming a card means
  // renaming those too.
  return card(id, w.t("card." + id + ".title"), w.t("card." + id + ".description"), std::move(sections));
}

// The id of the `index`-th name of an engine list ("choghadiya" 3 -> "choghadiya.amrit").
std::string listId(std::string_view list, int index) {
  // The position is counted among the messages with this prefix only, in the order localeMessages
  // holds them, so reordering that table changes the ids produced here.
  int i = 0;
  for (const runtime::Message& m : engine::localeMessages()) {
    // The character after the prefix must be a dot, otherwise a list whose name merely starts with
    // the same letters would be counted too. The size test comes first to keep that index in
    // range.
    if (!m.id.starts_with(list) || m.id.size() <= list.size() || m.id[list.size()] != '.') continue;
    if (i++ == index) return std::string(m.id);
  }
  // An index that is negative or past the list's last name ends here and gives the bare list name
  // as id.
  return std::string(list);
}

// The id after the list's prefix ("graha.sun" -> "sun").
std::string_view itemOf(std::string_view id) {
  // An id without a dot is returned whole, which covers the bare list name that listId can give.
  // The result is a view into the argument, so the argument must stay alive.
  const auto dot = id.find('.');
  return dot == std::string_view::npos ? id : id.substr(dot + 1);
}

std::string pakshaName(std::string_view paksha, Language lang) {
  // Only "shukla" is compared; any other value reads as krishna.
  return msg(paksha == "shukla" ? "paksha.shukla" : "paksha.krishna", lang);
}

// Rows for a list of windows, numbered "Name 1", "Name 2" when there is more than one.
template <class W>
void numberedRows(Json& rows, const std::string& id, const std::vector<W>& list, const Words& w,
                  std::string_view tone = {}) {
  // An empty list still gives one row saying there is no interval, and that row carries no tone.
  // Otherwise the rows all share one id and the number appears only in the label.
  if (list.empty()) rows.push_back(factRow(id, w.t("row." + id), w.t("value.no-interval")));
  for (std::size_t i = 0; i < list.size(); ++i)
    rows.push_back(factRow(id, w.numbered("row." + id, i, list.size()), w.span(list[i]), std::nullopt, tone));
}

std::string joined(const std::vector<std::string>& parts) {
  std::string out;
  for (const auto& p : parts) {
    // Empty parts are dropped before the separator is considered, so "a", "" and "b" give "a, b"
    // with no doubled comma.
    if (p.empty()) continue;
    if (!out.empty()) out += ", ";
    out += p;
  }
  return out;
}

std::string specialYogaText(const DailyPanchang& r) {
  std::vector<std::string> names;
  for (const auto& y : r.specialYogas) names.push_back(y.name);
  return joined(names);
}

// A type the catalogue does not know is shown as its own text with underscores turned into spaces,
// so "new_type" reads "new type" in any language.
std::string festivalType(const std::string& type, Language lang) {
  const std::string id = "festival-type." + type;
  if (messages().contains(id)) return msg(id, lang);
  std::string s = type;
  std::replace(s.begin(), s.end(), '_', ' ');
  return s;
}

// The samvatsara's name in `lang` (the engine names the cycle in English).
std::string samvatsaraName(const std::string& english, Language lang) {
  std::string id = "samvatsara.";
  // Only the letters A to Z are lowered, by hand, so the result does not depend on the C locale
  // and other bytes pass unchanged. "Prabhava" looks up "samvatsara.prabhava"; a name the
  // catalogue lacks is returned in English.
  for (char c : english) id += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return messages().contains(id) ? msg(id, lang) : english;
}

int firstIllumination(const DailyPanchang& r) {
  // Calling front on an empty vector is undefined, so a day without tithis reports 0 percent.
  if (r.tithis.empty()) return 0;
  const auto& t = r.tithis.front().element;
  return getTithiIllumination(t.index, t.completionPercentage);
}

std::string hinduHeading(const DailyPanchang& r, const Words& w) {
  const std::string tithi = r.tithis.empty() ? w.t("no-value") : r.tithis.front().element.name;
  // An adhika month is wrapped in its own text first, and the result then fills the month slot of
  // the day's heading.
  const std::string month =
      r.chandramasa.isAdhika ? w.t("value.adhika-month", {{"month", r.chandramasa.name}}) : r.chandramasa.name;
  return w.t("value.hindu-day", {{"month", month}, {"tithi", tithi}});
}

Json dailyCard(const DailyPanchang& r, const Words& w) {
  const std::string tithi = r.tithis.empty() ? w.t("no-value") : r.tithis.front().element.name;
  // Special yogas take the row over when there are any, joined into one text; the anandadi yoga is
  // the fallback.
  const std::string yoga = r.specialYogas.empty() ? r.anandadiYoga.name : specialYogaText(r);
  // Also false when there is no tithi, in which case the moon row below is the waning one.
  const bool shukla = !r.tithis.empty() && r.tithis.front().element.paksha == "shukla";
  const std::string vikram = w.t("value.vikram-samvat", {{"n", std::to_string(r.samvat.vikramSamvat)}});
  Json sections = Json::array();
  sections.push_back(section("sky", std::nullopt, panchangSunriseValues(r, w.format, w.lang)));
  sections.push_back(section(
      "day-lengths", std::nullopt,
      Json::array({
          factRow("dinamana", w.t("row.dinamana"), formatPanchangDuration(r.sun.dayDurationMinutes, w.lang)),
          factRow("chandra-masa", w.t("row.chandra-masa"), r.chandramasa.name),
          factRow("ratrimana", w.t("row.ratrimana"), formatPanchangDuration(r.sun.nightDurationMinutes, w.lang)),
          factRow("yoga", w.t("row.yoga"), yoga),
      })));
  sections.push_back(section(
      "hindu-calendar", w.t("section.hindu-calendar"),
      Json::array({
          factRow("solar-month", w.t("value.solar-month", {{"month", r.masa.name}}),
                  w.t("value.chandra-rashi", {{"rashi", r.moon.rashi.name}})),
          factRow("vikram-samvat",
                  w.t("value.vikram-samvatsara", {{"n", std::to_string(r.samvat.vikramSamvat)},
                                                  {"samvatsara", samvatsaraName(r.samvat.vikramSamvatsara, w.lang)}}),
                  w.t("value.shaka", {{"n", std::to_string(r.samvat.shakaSamvat)}})),
      })));
  // The row's id is the season's own id, so the page can style each season apart. When the month
  // index has none, the id is plain "season".
  const auto ritu = rituIdForMasaIndex(r.masa.index);
  sections.push_back(
      section("moon-and-season", w.t("section.moon-and-season"),
              Json::array({
                  factRow(shukla ? "waxing-moon" : "waning-moon", w.t(shukla ? "row.waxing-moon" : "row.waning-moon"),
                          w.t("value.illuminated", {{"p", std::to_string(firstIllumination(r))}})),
                  factRow(ritu ? std::string(*ritu) : "season", w.t("row.season"),
                          w.t("value.ritu", {{"ritu", getRituForMasaIndex(r.masa.index, w.lang)}})),
              })));
  // The title here is the day's tithi and the description is the screen's title, so namedCard,
  // which takes both from the card's id, does not fit.
  Json c = card("daily-panchang", tithi, w.t("panchang.title"), std::move(sections));
  c["subtitles"] = Json::array({r.chandramasa.name, vikram});
  return c;
}

Json transitionsCard(const DailyPanchang& r, const Words& w) {
  return namedCard("daily-panchang-transitions", w,
                   Json::array({section("transitions", std::nullopt, panchangTransitions(r, w.format, w.lang))}));
}

Json periodRows(std::string_view list, const std::vector<engine::PeriodEntry>& entries, const Words& w) {
  Json rows = Json::array();
  // The engine supplies the name and quality texts; the id comes from the entry's index in the
  // list. The untranslated quality becomes the tone and qualityName the detail. Passing the entry
  // to range relies on it being usable as an engine::Window.
  for (const auto& p : entries)
    rows.push_back(factRow(listId(list, p.index), p.name, w.range(p), p.qualityName, p.quality));
  return rows;
}

Json horaRows(const std::vector<engine::HoraEntry>& list, const Words& w) {
  Json rows = Json::array();
  for (const auto& h : list) {
    // The list prefix is exchanged for "hora.", so "graha.sun" becomes "hora.sun".
    const std::string graha = listId("graha", h.planetIndex);
    rows.push_back(
        factRow("hora." + std::string(itemOf(graha)), w.t("value.hora", {{"planet", h.planet}}), w.range(h)));
  }
  return rows;
}

Json divisionsCard(const DailyPanchang& r, const Words& w) {
  const auto& p = r.periods;
  Json sections = Json::array({
      section("choghadiya-day", w.t("section.choghadiya-day"), periodRows("choghadiya", p.choghadiya.day, w)),
      section("choghadiya-night", w.t("section.choghadiya-night"), periodRows("choghadiya", p.choghadiya.night, w)),
      section("hora-day", w.t("section.hora-day"), horaRows(p.hora.day, w)),
      section("hora-night", w.t("section.hora-night"), horaRows(p.hora.night, w)),
      section("gowri-day", w.t("section.gowri-day"), periodRows("gowri", p.gowri.day, w)),
      section("gowri-night", w.t("section.gowri-night"), periodRows("gowri", p.gowri.night, w)),
  });
  Json c = namedCard("day-divisions", w, std::move(sections));
  // The horizon sits beside the sections as a key of its own, because it holds positions on a bar
  // and not rows.
  c["horizon"] = horizonJson(panchangDayHorizon(r, w.format, w.lang));
  return c;
}

Json angasCard(const DailyPanchang& r, const Words& w) {
  return namedCard("panchang-angas", w,
                   Json::array({section("angas", std::nullopt, panchangSunriseAngas(r, w.format, w.lang))}));
}

Json windowsCard(const DailyPanchang& r, const Words& w) {
  // Left non-const so that both row lists can be moved into their sections. The additional one is
  // the only section marked collapsible.
  auto windows = panchangTimeWindows(r, w.format, w.lang);
  return namedCard("traditional-time-windows", w,
                   Json::array({section("main", std::nullopt, std::move(windows.main)),
                                section("additional-periods", w.t("section.additional-periods"),
                                        std::move(windows.additional), true)}));
}

// The id decides the row's tone in cautionsCard; the text is already in the chosen language.
struct Caution {
  std::string id, text;
};

// The result is never empty: the "no-caution" entry is added exactly when none of the three checks
// above it found something. The order of the checks is the order on the card.
std::vector<Caution> cautions(const DailyPanchang& r, Language lang) {
  const auto& in = r.inauspicious;
  std::vector<Caution> out;
  if (in.gandaMula.active) {
    const std::string severityId = "severity." + in.gandaMula.severity;
    // A severity without a catalogue text is shown as the engine wrote it.
    const std::string severity = messages().contains(severityId) ? msg(severityId, lang) : in.gandaMula.severity;
    out.push_back({"ganda-mula", msg("caution.ganda-mula", lang,
                                     {{"nakshatra", in.gandaMula.nakshatraName}, {"severity", severity}})});
  }
  // Both kinds of panchaka share one id and differ only in text, so the row is marked inauspicious
  // even without a dosha.
  if (in.panchakaInfo.active)
    out.push_back({"panchaka", msg(in.panchakaInfo.isDosha ? "caution.panchaka" : "caution.panchaka-no-dosha", lang,
                                   {{"name", in.panchakaInfo.name}})});
  if (in.bhadra && in.bhadra->isActive)
    out.push_back({"bhadra", msg("caution.bhadra", lang, {{"location", in.bhadra->locationName}})});
  if (out.empty()) out.push_back({"no-caution", msg("caution.none", lang)});
  return out;
}

Json cautionsCard(const DailyPanchang& r, const Words& w) {
  Json notes = Json::array();
  // The sentence goes into the label and the value stays empty. Only the text is moved out of the
  // entry, so reading its id in the same call is fine in whichever order the arguments are
  // evaluated.
  for (auto& c : cautions(r, w.lang))
    notes.push_back(factRow(c.id, std::move(c.text), "", std::nullopt, c.id == "no-caution" ? "" : "inauspicious"));
  return namedCard(
      "traditional-cautions", w,
      Json::array({section("cautions", std::nullopt, std::move(notes)),
                   section("caution-windows", std::nullopt, panchangCautionWindows(r, w.format, w.lang))}));
}

Json observancesCard(const DailyPanchang& r, const Words& w) {
  Json rows = Json::array();
  // Each row's id is built from the festival's key, not its name, which keeps it the same across
  // languages. A festival without a description gets an empty value.
  for (const auto& fest : r.festivals)
    rows.push_back(
        factRow("festival." + fest.key, fest.name, fest.description.value_or(""), festivalType(fest.type, w.lang)));
  // Checked after the loop so that the section always has at least one row; the special yogas
  // section, by contrast, is left out when there are none.
  if (rows.empty()) rows.push_back(factRow("no-festival", w.t("observance.none"), ""));
  Json sections = Json::array({section("festivals", std::nullopt, std::move(rows))});
  if (!r.specialYogas.empty())
    sections.push_back(section("special-yogas", std::nullopt,
                               Json::array({factRow("special-yogas", w.t("row.special-yogas"), specialYogaText(r))})));
  return namedCard("panchang-observances", w, std::move(sections));
}

Json summaryCard(const PanchangBasis& b, const DailyPanchang& r, const Words& w) {
  // The heading and description come from the summary because they depend on the calendar mode, so
  // the card is built directly and not through namedCard.
  auto d = panchangDaySummary(b, r, w.lang);
  return card(
      "calendar-day-summary", d.heading, d.description,
      Json::array({section("limbs", std::nullopt, std::move(d.limbs)), section("sky", std::nullopt, std::move(d.sky)),
                   section("notes", std::nullopt, std::move(d.notes))}));
}

double percentOf(engine::Instant t, engine::Instant start, engine::Instant end) {
  // Guards the division: a span that is empty or runs backwards puts everything at 0. Otherwise a
  // time a quarter of the way through gives 25, and times before the start or after the end are
  // held at 0 and 100.
  if (end <= start) return 0;
  return std::clamp(100.0 * static_cast<double>(t - start) / static_cast<double>(end - start), 0.0, 100.0);
}

// Of the bar ids panchangDayHorizon produces, abhijit is the only favourable one. A new favourable
// bar must be named here too, or it will be toned inauspicious.
std::string_view toneOf(std::string_view id) { return id == "abhijit" ? "auspicious" : "inauspicious"; }

}  // namespace

// Lays the day out on a scale from 0 to 100, where 0 is this sunrise and 100 the next one. Bars,
// sunset and markers share that scale, so a page can place them without knowing any times.
PanchangDayHorizon panchangDayHorizon(const DailyPanchang& r, std::string_view format, Language language) {
  const Words w{language, format};
  PanchangDayHorizon h;
  const engine::Instant a = r.sun.rise;
  const engine::Instant b = r.sun.nextRise;
  h.sunset = percentOf(r.sun.set, a, b);
  auto bar = [&](std::string id, std::string label, const engine::Window& window) {
    const double left = percentOf(window.start, a, b);
    const double right = percentOf(window.end, a, b);
    // A bar is at least one percent wide so that a short window does not vanish: edges at 40 and
    // 40.3 give a left of 40 and a width of 1.
    h.bars.push_back({std::move(id), std::move(label), left, std::max(1.0, right - left)});
  };
  if (r.muhurtas.abhijit) bar("abhijit", w.t("horizon.abhijit"), *r.muhurtas.abhijit);
  bar("rahu-kalam", w.t("row.rahu-kalam"), r.inauspicious.rahuKalam);
  bar("yamaganda", w.t("row.yamaganda"), r.inauspicious.yamaganda);
  bar("gulika-kalam", w.t("row.gulika-kalam"), r.inauspicious.gulikaKalam);
  const auto& varjyam = r.inauspicious.varjyam;
  // Every varjyam bar has the same id; only the label tells them apart when there are several.
  for (std::size_t i = 0; i < varjyam.size(); ++i)
    bar("varjyam", w.numbered("row.varjyam", i, varjyam.size()), varjyam[i]);
  // The named zone is preferred since it can follow a clock change between the two sunrises; the
  // record's fixed offset serves only when no name is stored.
  const engine::Timezone zone = r.zone ? engine::Timezone(*r.zone) : engine::Timezone(r.offsetMinutes);
  // Markers stand at 0, 25, 50, 75 and 100, and each text is worked out from the same fraction as
  // its position.
  for (double fraction : {0.0, 0.25, 0.5, 0.75, 1.0})
    h.markers.emplace_back(fraction * 100, formatPanchangHorizonMarker(a, b, fraction, zone, format, language));
  return h;
}

// The tone is not stored in the horizon but derived from each bar's id here. Both lists are
// created as arrays before filling, so an empty one is written as an empty list and not as null.
Json horizonJson(const PanchangDayHorizon& h) {
  Json j = Json::object();
  j["sunset"] = h.sunset;
  j["bars"] = Json::array();
  for (const auto& b : h.bars)
    j["bars"].push_back(
        {{"id", b.id}, {"label", b.label}, {"tone", toneOf(b.id)}, {"left", b.left}, {"width", b.width}});
  j["markers"] = Json::array();
  for (const auto& [at, text] : h.markers) j["markers"].push_back({{"at", at}, {"text", text}});
  return j;
}

Json panchangHeaderView(const PanchangBasis& b, const DailyPanchang& r, Language language) {
  // The label is fetched once because two of the texts below use it, alone and together with the
  // value.
  const std::string label = panchangAyanamsaLabel(b.ayanamsa, language);
  Json h = Json::object();
  h["title"] = msg("panchang.title", language);
  h["place"] = placeDisplayName(b.place, language);
  h["longDate"] = formatPanchangLongDate(b.date, language);
  h["basis"] = msg("panchang.basis", language);
  h["zone"] = b.place.timezone;
  h["ayanamsa"] = msg("panchang.ayanamsa", language, {{"label", label}});
  // The value is the record's own ayanamsa, fixed to four decimals as in the shared text.
  h["ayanamsaAtSunrise"] =
      msg("panchang.ayanamsa-at-sunrise", language, {{"label", label}, {"value", runtime::toFixed(r.ayanamsa, 4)}});
  return h;
}

Json panchangCardsView(const PanchangBasis& b, const DailyPanchang& r, Language language) {
  const Words w{language, b.timeFormat};
  // A record lacking any of the four lists gives no cards at all, so the page gets an empty array
  // and never a partly filled screen.
  if (r.tithis.empty() || r.nakshatras.empty() || r.yogas.empty() || r.karanas.empty()) return Json::array();
  return Json::array({
      dailyCard(r, w),
      transitionsCard(r, w),
      divisionsCard(r, w),
      angasCard(r, w),
      windowsCard(r, w),
      cautionsCard(r, w),
      observancesCard(r, w),
      summaryCard(b, r, w),
  });
}

// Builds the title, link and plain text from the same basis and record as the cards, so a shared
// message agrees with the screen. Unlike the cards it accepts a record without tithis or
// nakshatras and simply leaves those lines out.
PanchangShare panchangSharePayload(const PanchangBasis& b, const DailyPanchang& r, std::string_view websiteBase,
                                   Language language) {
  const Words w{language, b.timeFormat};
  const std::string name = placeDisplayName(b.place, language);
  PanchangShare s;
  s.title = w.t("share.title", {{"place", name}});
  // The base must come without a trailing slash, since one is added here. The search part is
  // appended exactly as returned.
  s.url = std::string(websiteBase) + "/panchang" + panchangRouteSearch(b);
  std::vector<std::string> lines{
      w.t("share.for", {{"date", formatPanchangLongDate(b.date, language)}, {"place", name}}),
      w.t("share.sunrise", {{"time", w.time(r.sun.riseLocal)}})};
  if (!r.tithis.empty())
    lines.push_back(w.t("value.labelled", {{"label", w.t("row.tithi")}, {"name", r.tithis.front().element.name}}));
  if (!r.nakshatras.empty())
    lines.push_back(
        w.t("value.labelled", {{"label", w.t("row.nakshatra")}, {"name", r.nakshatras.front().element.name}}));
  lines.push_back(w.t("share.sunset", {{"time", w.time(r.sun.setLocal)}}));
  lines.push_back(w.t("panchang.ayanamsa-at-sunrise", {{"label", panchangAyanamsaLabel(b.ayanamsa, language)},
                                                       {"value", runtime::toFixed(r.ayanamsa, 4)}}));
  lines.push_back(w.t("share.calculated", {{"zone", b.place.timezone},
                                           {"latitude", runtime::toFixed(b.place.latitude, 4)},
                                           {"longitude", runtime::toFixed(b.place.longitude, 4)}}));
  // The line break goes before each line but the first, so the text does not end in one.
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i) s.text += '\n';
    s.text += lines[i];
  }
  return s;
}

namespace {

template <class R>
void transitionRow(Json& rows, const std::string& id, const std::vector<engine::ElementEntry<R>>& list,
                   const DailyPanchang& r, const Words& w) {
  // Nothing is added when the list is empty or its first entry has no local end time, so a day can
  // show fewer than four transitions.
  if (list.empty() || !list.front().endTimeLocal) return;
  std::optional<std::string> then;
  // Only the entry straight after the first is named; later ones in the list are not shown. With a
  // single entry the row has no detail.
  if (list.size() > 1) then = w.t("value.then", {{"name", list[1].element.name}});
  rows.push_back(factRow(id, w.t("value.labelled", {{"label", w.t("row." + id)}, {"name", list.front().element.name}}),
                         w.end(list.front().endTimeLocal, r), then));
}

template <class List>
std::string firstEnd(const List& list, const DailyPanchang& r, const Words& w) {
  // Unlike transitionRow, a first entry without an end time is not skipped here; the missing value
  // is passed on for formatPanchangEnd to word.
  return list.empty() ? w.t("no-value") : w.end(list.front().endTimeLocal, r);
}

}  // namespace

// The daily card shows these four rows as they are, and panchangDaySummary appends the
// illumination to them, so a change here shows on both.
Json panchangSunriseValues(const DailyPanchang& r, std::string_view f, Language language) {
  const Words w{language, f};
  return Json::array({
      factRow("sunrise", w.t("row.sunrise"), w.time(r.sun.riseLocal)),
      factRow("sunset", w.t("row.sunset"), w.time(r.sun.setLocal)),
      factRow("moonrise", w.t("row.moonrise"), w.time(r.moon.riseLocal)),
      factRow("moonset", w.t("row.moonset"), w.time(r.moon.setLocal)),
  });
}

Json panchangTransitions(const DailyPanchang& r, std::string_view f, Language language) {
  const Words w{language, f};
  Json rows = Json::array();
  // The id given here also selects the label, so "tithi" needs the text "row.tithi".
  transitionRow(rows, "tithi", r.tithis, r, w);
  transitionRow(rows, "nakshatra", r.nakshatras, r, w);
  transitionRow(rows, "yoga", r.yogas, r, w);
  transitionRow(rows, "karana", r.karanas, r, w);
  return rows;
}

Json panchangSunriseAngas(const DailyPanchang& r, std::string_view f, Language language) {
  const Words w{language, f};
  Json rows = Json::array();
  // Each limb is guarded separately because this function can be called without the check in
  // panchangCardsView. The weekday row at the end has no condition, so the result is never empty.
  if (!r.tithis.empty()) {
    const auto& t = r.tithis.front().element;
    rows.push_back(factRow(
        "tithi", w.t("row.tithi-anga"), t.name,
        w.t("value.paksha-end", {{"paksha", pakshaName(t.paksha, language)}, {"end", firstEnd(r.tithis, r, w)}})));
  }
  if (!r.nakshatras.empty()) {
    const auto& n = r.nakshatras.front().element;
    rows.push_back(
        factRow("nakshatra", w.t("row.nakshatra-anga"), n.name,
                w.t("value.pada-end", {{"n", std::to_string(n.pada)}, {"end", firstEnd(r.nakshatras, r, w)}})));
  }
  if (!r.yogas.empty())
    rows.push_back(factRow("yoga", w.t("row.yoga-anga"), r.yogas.front().element.name, firstEnd(r.yogas, r, w)));
  if (!r.karanas.empty())
    rows.push_back(
        factRow("karana", w.t("row.karana-anga"), r.karanas.front().element.name, firstEnd(r.karanas, r, w)));
  rows.push_back(factRow("vara", w.t("row.vara-anga"), r.vara.name, w.t("value.at-local-sunrise")));
  return rows;
}

PanchangTimeWindows panchangTimeWindows(const DailyPanchang& r, std::string_view f, Language language) {
  const Words w{language, f};
  const auto& m = r.muhurtas;
  const auto& in = r.inauspicious;
  constexpr std::string_view good = "auspicious", bad = "inauspicious";
  // One literal serves as row id and as catalogue key: "rahu-kalam" takes its label from
  // "row.rahu-kalam".
  auto windowRow = [&](const char* id, const engine::Window& window, std::string_view tone) {
    return factRow(id, w.t(std::string("row.") + id), w.span(window), std::nullopt, tone);
  };
  PanchangTimeWindows out;
  // Abhijit is the one window here that may be absent. It then keeps its place with a no-interval
  // row, so this list has four rows on every day.
  out.main = Json::array({
      m.abhijit ? windowRow("abhijit", *m.abhijit, good)
                : factRow("abhijit", w.t("row.abhijit"), w.t("value.no-interval")),
      windowRow("rahu-kalam", in.rahuKalam, bad),
      windowRow("yamaganda", in.yamaganda, bad),
      windowRow("gulika-kalam", in.gulikaKalam, bad),
  });
  out.additional = Json::array({
      windowRow("brahma-muhurta", m.brahma, good),
      windowRow("godhuli-muhurta", m.godhuli, good),
      windowRow("nishita-muhurta", m.nishita, good),
      windowRow("vijaya-muhurta", m.vijaya, good),
  });
  // Amrit kala is a list and may add several rows, so the sandhya rows after it have no fixed
  // position and should be found by id.
  numberedRows(out.additional, "amrit-kala", m.amritKala, w, good);
  // The empty tone makes factRow leave the key out: the two sandhyas are marked neither good nor
  // bad.
  out.additional.push_back(windowRow("pratah-sandhya", m.pratahSandhya, {}));
  out.additional.push_back(windowRow("sayahna-sandhya", m.sayahnaSandhya, {}));
  return out;
}

// The card's caution sentences without their ids. A day with nothing to report still returns one
// sentence, so an empty list cannot be used as the test for it.
std::vector<std::string> panchangCautionMessages(const DailyPanchang& r, Language language) {
  std::vector<std::string> out;
  for (auto& c : cautions(r, language)) out.push_back(std::move(c.text));
  return out;
}

Json panchangCautionWindows(const DailyPanchang& r, std::string_view f, Language language) {
  const Words w{language, f};
  Json rows = Json::array();
  // An empty list is turned into a no-interval row, so both kinds appear on every day.
  numberedRows(rows, "dur-muhurta", r.inauspicious.durMuhurta, w, "inauspicious");
  numberedRows(rows, "varjyam", r.inauspicious.varjyam, w, "inauspicious");
  return rows;
}

PanchangDaySummary panchangDaySummary(const PanchangBasis& b, const DailyPanchang& r, Language language) {
  const Words w{language, b.timeFormat};
  const std::string longDate = formatPanchangLongDate(b.date, language);
  // Any mode other than "hindu" is treated as the civil calendar.
  const bool hinduMode = b.calendarMode == "hindu";
  PanchangDaySummary d;
  // The two dates trade places with the mode: the Hindu day heads the card in Hindu mode with the
  // civil date below it, and otherwise the civil date heads it and the Hindu day follows with its
  // Vikram year.
  d.heading = hinduMode ? hinduHeading(r, w) : longDate;
  d.description =
      hinduMode ? longDate
                : w.t("value.vikram-day", {{"n", std::to_string(r.samvat.vikramSamvat)}, {"day", hinduHeading(r, w)}});
  d.limbs = Json::array();
  if (!r.tithis.empty()) {
    const auto& t = r.tithis.front().element;
    d.limbs.push_back(factRow("tithi", w.t("row.tithi"), t.name,
                              w.t("value.paksha-end-summary",
                                  {{"paksha", pakshaName(t.paksha, language)}, {"end", firstEnd(r.tithis, r, w)}})));
  }
  if (!r.nakshatras.empty()) {
    const auto& n = r.nakshatras.front().element;
    d.limbs.push_back(
        factRow("nakshatra", w.t("row.nakshatra"), n.name,
                w.t("value.pada-end-summary", {{"n", std::to_string(n.pada)}, {"end", firstEnd(r.nakshatras, r, w)}})));
  }
  // Yoga and karana give only their names here; their end times are on the angas card.
  if (!r.yogas.empty()) d.limbs.push_back(factRow("yoga", w.t("row.yoga"), r.yogas.front().element.name));
  if (!r.karanas.empty()) d.limbs.push_back(factRow("karana", w.t("row.karana"), r.karanas.front().element.name));
  // The weekday by its civil name ("Sunday", "रविवार").
  const std::string weekday = language == Language::English ? r.vara.englishName : r.vara.name;
  d.limbs.push_back(factRow("vara", w.t("row.vara"), weekday));
  d.limbs.push_back(factRow("chandra-rashi", w.t("row.chandra-rashi"), r.moon.rashi.name));
  d.sky = panchangSunriseValues(r, b.timeFormat, language);
  // Rounds the sky section off as its fifth row, using the first tithi of the day as the daily
  // card does, so both show the same percentage.
  d.sky.push_back(factRow("illumination", w.t("row.illumination"),
                          w.t("value.percent", {{"p", std::to_string(firstIllumination(r))}})));
  std::vector<std::string> festivals;
  for (const auto& fest : r.festivals) festivals.push_back(fest.name);
  // Both notes are present on every day, with the no-value text standing in for missing festivals
  // or a missing abhijit.
  d.notes = Json::array({
      factRow("festivals", w.t("row.festivals"), festivals.empty() ? w.t("no-value") : joined(festivals)),
      factRow("abhijit", w.t("row.abhijit"), r.muhurtas.abhijit ? w.span(*r.muhurtas.abhijit) : w.t("no-value")),
  });
  return d;
}

}  // namespace kirav::app
