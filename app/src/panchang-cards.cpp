// The cards of the almanac screen: titles, rows and texts derived from one daily record. The
// page renders them as they are.

#include <algorithm>
#include <cmath>

#include "kirav/app/panchang-screen.hpp"
#include "kirav/engine/time-zones.hpp"
#include "kirav/runtime/number-text.hpp"

namespace kirav::app {

namespace {

using engine::DailyPanchang;
using runtime::Json;

Json row(std::string label, std::string value, std::optional<std::string> detail = std::nullopt) {
  Json r = Json::object();
  r["label"] = std::move(label);
  r["value"] = std::move(value);
  if (detail) r["detail"] = std::move(*detail);
  return r;
}

Json section(std::optional<std::string> heading, Json rows, bool collapsible = false) {
  Json s = Json::object();
  if (heading) s["heading"] = std::move(*heading);
  s["rows"] = std::move(rows);
  if (collapsible) s["collapsible"] = true;
  return s;
}

Json card(std::string id, std::string title, std::string description, Json sections) {
  Json c = Json::object();
  c["id"] = std::move(id);
  c["title"] = std::move(title);
  c["description"] = std::move(description);
  c["sections"] = std::move(sections);
  return c;
}

std::string pakshaName(std::string_view paksha) { return paksha == "shukla" ? "Shukla" : "Krishna"; }

std::string span(const engine::Window& w, std::string_view format) {
  return formatPanchangTime(w.startLocal, format) + " to " + formatPanchangTime(w.endLocal, format);
}

std::string dash(const engine::Window& w, std::string_view format) {
  return formatPanchangTime(w.startLocal, format) + "–" + formatPanchangTime(w.endLocal, format);
}

constexpr std::string_view kNoInterval = "No interval is calculated for this Hindu day.";

// Rows for a list of windows, numbered "Name 1", "Name 2" when there is more than one.
template <class W>
void numberedRows(Json& rows, const std::string& name, const std::vector<W>& list, std::string_view format) {
  if (list.empty()) rows.push_back(row(name, std::string(kNoInterval)));
  for (std::size_t i = 0; i < list.size(); ++i) {
    rows.push_back(row(list.size() > 1 ? name + " " + std::to_string(i + 1) : name, span(list[i], format)));
  }
}

std::string joined(const std::vector<std::string>& parts) {
  std::string out;
  for (const auto& p : parts) {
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

std::string underscoresAsSpaces(std::string s) {
  std::replace(s.begin(), s.end(), '_', ' ');
  return s;
}

int firstIllumination(const DailyPanchang& r) {
  if (r.tithis.empty()) return 0;
  const auto& t = r.tithis.front().element;
  return getTithiIllumination(t.index, t.completionPercentage);
}

std::string hinduHeading(const DailyPanchang& r) {
  const std::string tithi = r.tithis.empty() ? "—" : r.tithis.front().element.name;
  return std::string(r.chandramasa.isAdhika ? "Adhika " : "") + r.chandramasa.name + ", " + tithi;
}

Json dailyCard(const DailyPanchang& r, std::string_view f) {
  const std::string tithi = r.tithis.empty() ? "—" : r.tithis.front().element.name;
  const std::string yoga = r.specialYogas.empty() ? r.anandadiYoga.name : specialYogaText(r);
  const bool shukla = !r.tithis.empty() && r.tithis.front().element.paksha == "shukla";
  Json sections = Json::array();
  sections.push_back(section(std::nullopt, panchangSunriseValues(r, f)));
  sections.push_back(section(std::nullopt, Json::array({
                                               row("Dinamana", formatPanchangDuration(r.sun.dayDurationMinutes)),
                                               row("Chandra Masa", r.chandramasa.name),
                                               row("Ratrimana", formatPanchangDuration(r.sun.nightDurationMinutes)),
                                               row("Yoga", yoga),
                                           })));
  const std::string vikram = "Vikram Samvat " + std::to_string(r.samvat.vikramSamvat);
  sections.push_back(
      section("Hindu calendar",
              Json::array({
                  row(r.masa.name + " solar month", r.moon.rashi.name + " Chandra Rashi"),
                  row(vikram + " (" + r.samvat.vikramSamvatsara + ")", "Shaka " + std::to_string(r.samvat.shakaSamvat)),
              })));
  sections.push_back(
      section("Moon and season", Json::array({
                                     row(shukla ? "Waxing Moon" : "Waning Moon",
                                         "approximately " + std::to_string(firstIllumination(r)) + "% illuminated"),
                                     row("Season", getRituForMasaIndex(r.masa.index) + " ritu"),
                                 })));
  Json c = card("daily-panchang", tithi, "Daily Panchang", std::move(sections));
  c["subtitles"] = Json::array({r.chandramasa.name, vikram});
  return c;
}

Json transitionsCard(const DailyPanchang& r, std::string_view f) {
  return card("daily-panchang-transitions", "Daily transitions", "Changes within this day",
              Json::array({section(std::nullopt, panchangTransitions(r, f))}));
}

Json periodRows(const std::vector<engine::PeriodEntry>& list, std::string_view f) {
  Json rows = Json::array();
  for (const auto& p : list) rows.push_back(row(p.name, dash(p, f), p.qualityName));
  return rows;
}

Json horaRows(const std::vector<engine::HoraEntry>& list, std::string_view f) {
  Json rows = Json::array();
  for (const auto& h : list) rows.push_back(row(h.planet + " Hora", dash(h, f)));
  return rows;
}

Json divisionsCard(const DailyPanchang& r, std::string_view f) {
  const auto& p = r.periods;
  Json sections = Json::array({
      section("Choghadiya · Day", periodRows(p.choghadiya.day, f)),
      section("Choghadiya · Night", periodRows(p.choghadiya.night, f)),
      section("Hora · Day", horaRows(p.hora.day, f)),
      section("Hora · Night", horaRows(p.hora.night, f)),
      section("Gowri Panchangam · Day", periodRows(p.gowri.day, f)),
      section("Gowri Panchangam · Night", periodRows(p.gowri.night, f)),
  });
  Json c = card("day-divisions", "Sunrise to sunrise divisions",
                "Choghadiya, Hora, and Gowri Panchangam divide the locally calculated day and night into named "
                "intervals.",
                std::move(sections));
  c["horizon"] = horizonJson(panchangDayHorizon(r, f));
  return c;
}

Json angasCard(const DailyPanchang& r, std::string_view f) {
  return card("panchang-angas", "Panchang at local sunrise", "End times are local",
              Json::array({section(std::nullopt, panchangSunriseAngas(r, f))}));
}

Json windowsCard(const DailyPanchang& r, std::string_view f) {
  auto w = panchangTimeWindows(r, f);
  return card("traditional-time-windows", "Muhurta and customary caution periods", "Customary use varies by school.",
              Json::array({section(std::nullopt, std::move(w.main)),
                           section("Additional traditional periods", std::move(w.additional), true)}));
}

Json cautionsCard(const DailyPanchang& r, std::string_view f) {
  Json notes = Json::array();
  for (auto& message : panchangCautionMessages(r)) notes.push_back(row(std::move(message), ""));
  return card(
      "traditional-cautions", "Traditional cautions", "Conditions to read in context",
      Json::array({section(std::nullopt, std::move(notes)), section(std::nullopt, panchangCautionWindows(r, f))}));
}

Json observancesCard(const DailyPanchang& r) {
  Json rows = Json::array();
  for (const auto& fest : r.festivals)
    rows.push_back(row(fest.name, fest.description.value_or(""), underscoresAsSpaces(fest.type)));
  if (rows.empty()) rows.push_back(row("No festival or named observance is listed for this Hindu day.", ""));
  Json sections = Json::array({section(std::nullopt, std::move(rows))});
  if (!r.specialYogas.empty())
    sections.push_back(section(std::nullopt, Json::array({row("Special yogas", specialYogaText(r))})));
  return card("panchang-observances", "Observances", "Calendar notes for the selected day", std::move(sections));
}

Json summaryCard(const PanchangBasis& b, const DailyPanchang& r) {
  auto d = panchangDaySummary(b, r);
  return card("calendar-day-summary", d.heading, d.description,
              Json::array({section(std::nullopt, std::move(d.limbs)), section(std::nullopt, std::move(d.sky)),
                           section(std::nullopt, std::move(d.notes))}));
}

double percentOf(engine::Instant t, engine::Instant start, engine::Instant end) {
  if (end <= start) return 0;
  return std::clamp(100.0 * static_cast<double>(t - start) / static_cast<double>(end - start), 0.0, 100.0);
}

}  // namespace

PanchangDayHorizon panchangDayHorizon(const DailyPanchang& r, std::string_view format) {
  PanchangDayHorizon h;
  const engine::Instant a = r.sun.rise;
  const engine::Instant b = r.sun.nextRise;
  h.sunset = percentOf(r.sun.set, a, b);
  auto bar = [&](std::string label, const engine::Window& w) {
    const double left = percentOf(w.start, a, b);
    const double right = percentOf(w.end, a, b);
    h.bars.push_back({std::move(label), left, std::max(1.0, right - left)});
  };
  if (r.muhurtas.abhijit) bar("Abhijit", *r.muhurtas.abhijit);
  bar("Rahu Kalam", r.inauspicious.rahuKalam);
  bar("Yamaganda", r.inauspicious.yamaganda);
  bar("Gulika Kalam", r.inauspicious.gulikaKalam);
  const auto& varjyam = r.inauspicious.varjyam;
  for (std::size_t i = 0; i < varjyam.size(); ++i)
    bar(varjyam.size() > 1 ? "Varjyam " + std::to_string(i + 1) : "Varjyam", varjyam[i]);
  const engine::Timezone zone = r.zone ? engine::Timezone(*r.zone) : engine::Timezone(r.offsetMinutes);
  for (double fraction : {0.0, 0.25, 0.5, 0.75, 1.0})
    h.markers.emplace_back(fraction * 100, formatPanchangHorizonMarker(a, b, fraction, zone, format));
  return h;
}

Json horizonJson(const PanchangDayHorizon& h) {
  Json j = Json::object();
  j["sunset"] = h.sunset;
  j["bars"] = Json::array();
  for (const auto& b : h.bars) j["bars"].push_back({{"label", b.label}, {"left", b.left}, {"width", b.width}});
  j["markers"] = Json::array();
  for (const auto& [at, text] : h.markers) j["markers"].push_back({{"at", at}, {"text", text}});
  return j;
}

Json panchangHeaderView(const PanchangBasis& b, const DailyPanchang& r) {
  const std::string label = panchangAyanamsaLabel(b.ayanamsa);
  Json h = Json::object();
  h["title"] = "Daily Panchang";
  h["place"] = locationName(b.place);
  h["longDate"] = formatPanchangLongDate(b.date);
  h["basis"] = "local sunrise basis";
  h["zone"] = b.place.timezone;
  h["ayanamsa"] = label + " ayanamsa";
  h["ayanamsaAtSunrise"] = label + " ayanamsa at sunrise: " + runtime::toFixed(r.ayanamsa, 4) + "°";
  return h;
}

Json panchangCardsView(const PanchangBasis& b, const DailyPanchang& r) {
  const std::string_view f = b.timeFormat;
  if (r.tithis.empty() || r.nakshatras.empty() || r.yogas.empty() || r.karanas.empty()) return Json::array();
  return Json::array({
      dailyCard(r, f),
      transitionsCard(r, f),
      divisionsCard(r, f),
      angasCard(r, f),
      windowsCard(r, f),
      cautionsCard(r, f),
      observancesCard(r),
      summaryCard(b, r),
  });
}

PanchangShare panchangSharePayload(const PanchangBasis& b, const DailyPanchang& r, std::string_view websiteBase) {
  const std::string name = locationName(b.place);
  const std::string f = b.timeFormat;
  PanchangShare s;
  s.title = "Panchang, " + name;
  s.url = std::string(websiteBase) + "/panchang" + panchangRouteSearch(b);
  std::vector<std::string> lines{"Panchang for " + formatPanchangLongDate(b.date) + ", " + name,
                                 "Local sunrise: " + formatPanchangTime(r.sun.riseLocal, f)};
  if (!r.tithis.empty()) lines.push_back("Tithi: " + r.tithis.front().element.name);
  if (!r.nakshatras.empty()) lines.push_back("Nakshatra: " + r.nakshatras.front().element.name);
  lines.push_back("Sunset: " + formatPanchangTime(r.sun.setLocal, f));
  lines.push_back(panchangAyanamsaLabel(b.ayanamsa) + " ayanamsa at sunrise: " + runtime::toFixed(r.ayanamsa, 4) + "°");
  lines.push_back("Calculated for " + b.place.timezone + " at " + runtime::toFixed(b.place.latitude, 4) + "°, " +
                  runtime::toFixed(b.place.longitude, 4) + "° from local sunrise.");
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i) s.text += '\n';
    s.text += lines[i];
  }
  return s;
}

namespace {

template <class R>
void transitionRow(Json& rows, const std::string& label, const std::vector<engine::ElementEntry<R>>& list,
                   const DailyPanchang& r, std::string_view f) {
  if (list.empty() || !list.front().endTimeLocal) return;
  std::optional<std::string> then;
  if (list.size() > 1) then = "then " + list[1].element.name;
  rows.push_back(row(label + ": " + list.front().element.name,
                     formatPanchangEnd(list.front().endTimeLocal, r.sun.riseLocal, f), then));
}

template <class List>
std::string firstEnd(const List& list, const DailyPanchang& r, std::string_view f) {
  return list.empty() ? std::string("—") : formatPanchangEnd(list.front().endTimeLocal, r.sun.riseLocal, f);
}

}  // namespace

Json panchangSunriseValues(const DailyPanchang& r, std::string_view f) {
  return Json::array({
      row("Sunrise", formatPanchangTime(r.sun.riseLocal, f)),
      row("Sunset", formatPanchangTime(r.sun.setLocal, f)),
      row("Moonrise", formatPanchangTime(r.moon.riseLocal, f)),
      row("Moonset", formatPanchangTime(r.moon.setLocal, f)),
  });
}

Json panchangTransitions(const DailyPanchang& r, std::string_view f) {
  Json rows = Json::array();
  transitionRow(rows, "Tithi", r.tithis, r, f);
  transitionRow(rows, "Nakshatra", r.nakshatras, r, f);
  transitionRow(rows, "Yoga", r.yogas, r, f);
  transitionRow(rows, "Karana", r.karanas, r, f);
  return rows;
}

Json panchangSunriseAngas(const DailyPanchang& r, std::string_view f) {
  Json rows = Json::array();
  if (!r.tithis.empty()) {
    const auto& t = r.tithis.front().element;
    rows.push_back(row("Tithi: lunar day", t.name, pakshaName(t.paksha) + " Paksha · " + firstEnd(r.tithis, r, f)));
  }
  if (!r.nakshatras.empty()) {
    const auto& n = r.nakshatras.front().element;
    rows.push_back(row("Nakshatra: Moon star division", n.name,
                       "Pada " + std::to_string(n.pada) + " · " + firstEnd(r.nakshatras, r, f)));
  }
  if (!r.yogas.empty())
    rows.push_back(row("Yoga: Sun and Moon relation", r.yogas.front().element.name, firstEnd(r.yogas, r, f)));
  if (!r.karanas.empty())
    rows.push_back(row("Karana: half lunar day", r.karanas.front().element.name, firstEnd(r.karanas, r, f)));
  rows.push_back(row("Vara: weekday", r.vara.name, std::string("At local sunrise")));
  return rows;
}

PanchangTimeWindows panchangTimeWindows(const DailyPanchang& r, std::string_view f) {
  const auto& m = r.muhurtas;
  const auto& in = r.inauspicious;
  PanchangTimeWindows w;
  w.main = Json::array({
      row("Abhijit Muhurta", m.abhijit ? span(*m.abhijit, f) : std::string(kNoInterval)),
      row("Rahu Kalam", span(in.rahuKalam, f)),
      row("Yamaganda", span(in.yamaganda, f)),
      row("Gulika Kalam", span(in.gulikaKalam, f)),
  });
  w.additional = Json::array({
      row("Brahma Muhurta", span(m.brahma, f)),
      row("Godhuli Muhurta", span(m.godhuli, f)),
      row("Nishita Muhurta", span(m.nishita, f)),
      row("Vijaya Muhurta", span(m.vijaya, f)),
  });
  numberedRows(w.additional, "Amrit Kala", m.amritKala, f);
  w.additional.push_back(row("Pratah Sandhya", span(m.pratahSandhya, f)));
  w.additional.push_back(row("Sayahna Sandhya", span(m.sayahnaSandhya, f)));
  return w;
}

std::vector<std::string> panchangCautionMessages(const DailyPanchang& r) {
  const auto& in = r.inauspicious;
  std::vector<std::string> out;
  if (in.gandaMula.active)
    out.push_back("Ganda Mula: " + in.gandaMula.nakshatraName + " (" + in.gandaMula.severity + ")");
  if (in.panchakaInfo.active)
    out.push_back(in.panchakaInfo.isDosha ? in.panchakaInfo.name + " is active"
                                          : in.panchakaInfo.name + " is active without a named dosha");
  if (in.bhadra && in.bhadra->isActive) out.push_back("Bhadra is active (" + in.bhadra->locationName + ")");
  if (out.empty())
    out.emplace_back("No Ganda Mula, Panchaka, or active Bhadra condition is reported at local sunrise.");
  return out;
}

Json panchangCautionWindows(const DailyPanchang& r, std::string_view f) {
  Json rows = Json::array();
  numberedRows(rows, "Dur Muhurta", r.inauspicious.durMuhurta, f);
  numberedRows(rows, "Varjyam", r.inauspicious.varjyam, f);
  return rows;
}

PanchangDaySummary panchangDaySummary(const PanchangBasis& b, const DailyPanchang& r) {
  const std::string_view f = b.timeFormat;
  const std::string longDate = formatPanchangLongDate(b.date);
  const bool hinduMode = b.calendarMode == "hindu";
  PanchangDaySummary d;
  d.heading = hinduMode ? hinduHeading(r) : longDate;
  d.description =
      hinduMode ? longDate : "Vikram Samvat " + std::to_string(r.samvat.vikramSamvat) + ", " + hinduHeading(r);
  d.limbs = Json::array();
  if (!r.tithis.empty()) {
    const auto& t = r.tithis.front().element;
    d.limbs.push_back(row("Tithi", t.name, pakshaName(t.paksha) + " Paksha, " + firstEnd(r.tithis, r, f)));
  }
  if (!r.nakshatras.empty()) {
    const auto& n = r.nakshatras.front().element;
    d.limbs.push_back(row("Nakshatra", n.name, "Pada " + std::to_string(n.pada) + ", " + firstEnd(r.nakshatras, r, f)));
  }
  if (!r.yogas.empty()) d.limbs.push_back(row("Yoga", r.yogas.front().element.name));
  if (!r.karanas.empty()) d.limbs.push_back(row("Karana", r.karanas.front().element.name));
  d.limbs.push_back(row("Vara", r.vara.englishName));
  d.limbs.push_back(row("Chandra Rashi", r.moon.rashi.name));
  d.sky = panchangSunriseValues(r, f);
  d.sky.push_back(row("Illumination", std::to_string(firstIllumination(r)) + "%"));
  std::vector<std::string> festivals;
  for (const auto& fest : r.festivals) festivals.push_back(fest.name);
  d.notes = Json::array({
      row("Festivals", festivals.empty() ? std::string("—") : joined(festivals)),
      row("Abhijit Muhurta", r.muhurtas.abhijit ? span(*r.muhurtas.abhijit, f) : std::string("—")),
  });
  return d;
}

}  // namespace kirav::app
