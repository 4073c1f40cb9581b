/*
 * Turns one day's computed almanac into the JSON rows of a summary view, and relates its day
 * divisions to the current instant. The view builder binds language, clock format and day into one
 * helper that words its rows, so day marks count from that day's sunrise date. Optional source
 * data either leaves its row out or shows a placeholder text. Two further functions work on the
 * same choghadiya, hora and gowri periods: one flags the running rows in cards built elsewhere,
 * the other finds the next instant at which a period starts or ends.
 */
#include "kirav/app/panchang-glance.hpp"

#include <cmath>

#include "kirav/app/messages.hpp"
#include "kirav/engine/locale.hpp"
#include "kirav/runtime/number-text.hpp"

namespace kirav::app {

namespace {

using engine::DailyPanchang;
using engine::Instant;
using runtime::Json;

// Holds the day by reference and the format as a view, so it must not outlive either. Its day
// marks are measured from this day's sunrise, whichever day the time itself was taken from.
struct Words {
  Language lang;
  std::string_view format;
  const DailyPanchang& r;

  std::string t(std::string_view id) const { return msg(id, lang); }
  std::string t(std::string_view id, std::initializer_list<runtime::MessageArg> args) const {
    return msg(id, lang, args);
  }
  std::string time(const std::optional<std::string>& local) const { return formatPanchangTime(local, format, lang); }
  // A clock time with its day mark when it falls after the day's local date ("1:46 AM +1").
  std::string marked(const std::optional<std::string>& local) const {
    return formatPanchangTimeMarked(local, r.sun.riseLocal, format, lang);
  }
  std::string range(const engine::Window& w) const {
    return t("value.range", {{"start", marked(w.startLocal)}, {"end", marked(w.endLocal)}});
  }
};

template <class T>
bool holds(const T& w, Instant now) {
  // The end is exclusive, so at the instant where two periods meet only the later one holds.
  return w.start <= now && now < w.end;
}

// Searches the day half, then the night half, and returns the first match. The pointer leads into
// the given list and lives no longer than it does; null means that now lies outside both halves.
template <class T>
const T* runningIn(const engine::DayNight<T>& list, Instant now) {
  for (const auto* half : {&list.day, &list.night})
    for (const auto& p : *half)
      if (holds(p, now)) return &p;
  return nullptr;
}

// A limb's name with its end: "Until 1:46 AM +1"; the next limb after it.
template <class E>
Json limbRow(std::string_view id, const std::vector<engine::ElementEntry<E>>& list, const Words& w) {
  // Needs a list with at least one entry; the view builder tests for empty before it calls.
  const auto& first = list.front();
  std::string value = first.element.name;
  std::optional<std::string> detail;
  // The limb's true end, also when it comes after the next sunrise.
  const auto& end = first.trueEndTimeLocal ? first.trueEndTimeLocal : first.endTimeLocal;
  // Without a known end the detail stays unset, and the following limb is not named either, since
  // "then" needs an "until" before it.
  if (end) {
    detail = w.t("value.until", {{"time", w.marked(end)}});
    if (list.size() > 1) *detail += " · " + w.t("value.then", {{"name", list[1].element.name}});
  }
  return factRow(std::string(id), w.t("row." + std::string(id)), std::move(value), std::move(detail));
}

std::string joined(const std::vector<std::string>& parts) {
  std::string out;
  for (const auto& p : parts) {
    if (!out.empty()) out += ", ";
    out += p;
  }
  return out;
}

std::string signName(double siderealLongitude, Language lang) {
  const auto& names = engine::localeTable(lang == Language::Hindi ? "hi" : "en").masaNames;
  // A sign spans 30 degrees: 95.0 gives 3, the fourth name. The floor of a negative longitude can
  // leave a negative remainder, which the next line lifts by 12, so -10 gives -1 and then 11.
  const int i = static_cast<int>(std::floor(siderealLongitude / 30.0)) % 12;
  return names.at(static_cast<std::size_t>(i < 0 ? i + 12 : i));
}

// Folds two vocabularies, auspicious/inauspicious and strong/weak, into the tones the rows use. A
// word outside them counts as neutral.
std::string_view toneOf(std::string_view quality) {
  if (quality == "auspicious" || quality == "strong") return "auspicious";
  if (quality == "inauspicious" || quality == "weak") return "inauspicious";
  return "neutral";
}

}  // namespace

// `earlier` is the almanac of the preceding day and may be null. It is used for nothing but the
// running periods before sunrise; the other rows come from `r`.
Json panchangGlanceView(const PanchangBasis& basis, const DailyPanchang& r, Instant now, Language language,
                        const DailyPanchang* earlier) {
  const Words w{language, basis.timeFormat, r};
  Json v = Json::object();
  v["title"] = w.t("glance.title");
  v["description"] = formatPanchangLongDate(basis.date, language);

  Json limbs = Json::array();
  if (!r.tithis.empty()) {
    Json tithi = limbRow("tithi", r.tithis, w);
    const std::string paksha =
        msg(r.tithis.front().element.paksha == "shukla" ? "paksha.shukla" : "paksha.krishna", language);
    // limbRow has already put the end text into "detail". It is read back here and wrapped
    // together with the paksha, so this has to happen before the row is moved into the list.
    tithi["detail"] = w.t("value.paksha-end", {{"paksha", paksha}, {"end", tithi.value("detail", w.t("no-value"))}});
    limbs.push_back(std::move(tithi));
  }
  if (!r.nakshatras.empty()) limbs.push_back(limbRow("nakshatra", r.nakshatras, w));
  if (!r.yogas.empty()) limbs.push_back(limbRow("yoga", r.yogas, w));
  if (!r.karanas.empty()) limbs.push_back(limbRow("karana", r.karanas, w));
  // The weekday needs no list, so this row is there even when the four limbs above are empty.
  limbs.push_back(factRow("vara", w.t("row.vara"), r.vara.name));
  v["limbs"] = std::move(limbs);

  // The Moon may not rise or set within a given day, so those two rows have a fallback text. The
  // Moon's sign name comes ready from the day's data, while the Sun's is worked out here from its
  // longitude.
  v["sky"] = Json::array({
      factRow("sunrise", w.t("row.sunrise"), w.marked(r.sun.riseLocal)),
      factRow("sunset", w.t("row.sunset"), w.marked(r.sun.setLocal)),
      factRow("moonrise", w.t("row.moonrise"), r.moon.riseLocal ? w.marked(r.moon.riseLocal) : w.t("no-value")),
      factRow("moonset", w.t("row.moonset"), r.moon.setLocal ? w.marked(r.moon.setLocal) : w.t("no-value")),
      factRow("moon-sign", w.t("row.moon-sign"), r.moon.rashi.name),
      factRow("sun-sign", w.t("row.sun-sign"), signName(r.sun.siderealLongitude, language)),
  });

  Json windows = Json::array();
  const auto& in = r.inauspicious;
  windows.push_back(factRow("rahu-kalam", w.t("row.rahu-kalam"), w.range(in.rahuKalam), std::nullopt, "inauspicious"));
  windows.push_back(factRow("yamaganda", w.t("row.yamaganda"), w.range(in.yamaganda), std::nullopt, "inauspicious"));
  windows.push_back(
      factRow("gulika-kalam", w.t("row.gulika-kalam"), w.range(in.gulikaKalam), std::nullopt, "inauspicious"));
  // The abhijit row stays in place when the day has none: it then shows the no-interval text and
  // an empty tone, so that it is not coloured as a favourable time.
  windows.push_back(factRow("abhijit", w.t("row.abhijit"),
                            r.muhurtas.abhijit ? w.range(*r.muhurtas.abhijit) : w.t("value.no-interval"), std::nullopt,
                            r.muhurtas.abhijit ? "auspicious" : ""));
  v["windows"] = std::move(windows);

  Json running = Json::array();
  // The almanac day runs from sunrise to sunrise, so at 3:50 AM the running period belongs to the
  // night half of the day before. From the instant of sunrise on, or when no earlier day is given,
  // the periods of `r` are used.
  const DailyPanchang& day = earlier && now < r.sun.rise ? *earlier : r;
  // Times read against the day shown: tonight's 3:50 AM of the day before is this morning's.
  if (const auto* c = runningIn(day.periods.choghadiya, now))
    running.push_back(factRow("choghadiya", w.t("row.choghadiya-now"), c->name, w.range(*c), toneOf(c->quality)));
  if (const auto* h = runningIn(day.periods.hora, now))
    running.push_back(factRow("hora", w.t("row.hora-now"), w.t("value.hora", {{"planet", h->planet}}), w.range(*h)));
  if (const auto* g = runningIn(day.periods.gowri, now))
    running.push_back(factRow("gowri", w.t("row.gowri-now"), g->name, w.range(*g), toneOf(g->quality)));
  v["running"] = std::move(running);

  Json balas = Json::array();
  std::vector<std::string> rashis, nakshatras;
  for (const auto& x : r.favourable.rashis) rashis.push_back(x.name);
  for (const auto& x : r.favourable.nakshatras) nakshatras.push_back(x.name);
  // The end time is attached to the chandra-balam row below; the tarabala row is given none.
  const std::optional<std::string> until =
      r.favourable.untilLocal ? std::optional(w.t("value.until", {{"time", w.marked(r.favourable.untilLocal)}}))
                              : std::nullopt;
  if (!rashis.empty())
    balas.push_back(factRow("chandra-balam", w.t("row.chandra-balam"), joined(rashis), until, "auspicious"));
  if (!nakshatras.empty())
    balas.push_back(factRow("tarabala", w.t("row.tarabala"), joined(nakshatras), std::nullopt, "auspicious"));
  if (!r.dishaShool.name.empty())
    balas.push_back(factRow("disha-shool", w.t("row.disha-shool"), r.dishaShool.name, std::nullopt, "inauspicious"));
  v["balas"] = std::move(balas);

  Json conditions = Json::array();
  for (const auto& y : r.timedYogas) {
    std::optional<std::string> span;
    // One known end is enough to show a span, with the no-value text on the other side. When both
    // are missing the row has no detail.
    if (y.startLocal || y.endLocal)
      span = w.t("value.range", {{"start", y.startLocal ? w.marked(y.startLocal) : w.t("no-value")},
                                 {"end", y.endLocal ? w.marked(y.endLocal) : w.t("no-value")}});
    // Row and message ids use hyphens where these two kinds use an underscore. Other kinds pass
    // through unchanged, so a new kind needs a message named "row." plus that kind.
    const std::string kindId = y.kind == "special_yoga" ? "special-yoga"
                               : y.kind == "ganda_mula" ? "ganda-mula"
                                                        : y.kind;
    conditions.push_back(factRow(kindId, w.t("row." + kindId), y.name, span, toneOf(y.quality)));
  }
  v["conditions"] = std::move(conditions);

  Json lagnas = Json::array();
  for (const auto& l : r.lagnas) {
    // range reads just the two local texts of a window, so the instants of this temporary one are
    // left unset.
    engine::Window span;
    span.startLocal = l.startLocal;
    span.endLocal = l.endLocal;
    lagnas.push_back(factRow("lagna", l.name, w.range(span)));
  }
  v["lagnas"] = std::move(lagnas);

  Json planets = Json::array();
  for (const auto& p : r.planets) {
    std::string detail = w.t("value.pada-of", {{"nakshatra", p.nakshatra.name}, {"n", std::to_string(p.pada)}});
    if (p.retrograde) detail += " · " + w.t("value.retrograde");
    planets.push_back(factRow(
        "planet", p.name,
        w.t("value.sign-degree", {{"sign", p.rashi.name}, {"degree", runtime::toFixed(p.degreeInRashi, 2)}}), detail));
  }
  v["planets"] = std::move(planets);
  return v;
}

// Works on cards that are already built, finding the "day-divisions" card and its sections by id.
// It sets "current" and never clears it, so cards marked for an earlier instant would keep their
// old flag.
void markRunningPeriods(Json& cards, const DailyPanchang& r, Instant now) {
  for (auto& card : cards) {
    if (card.value("id", "") != "day-divisions") continue;
    for (auto& section : card["sections"]) {
      const std::string id = section.value("id", "");
      // Rows are matched to periods by position, so row i must have been built from list[i];
      // reordering or filtering the rows would flag the wrong one. The loop stops at the shorter
      // of the two.
      const auto mark = [&](const auto& list) {
        auto& rows = section["rows"];
        for (std::size_t i = 0; i < list.size() && i < rows.size(); ++i)
          if (holds(list[i], now)) rows[i]["current"] = true;
      };
      const auto& p = r.periods;
      if (id == "choghadiya-day") mark(p.choghadiya.day);
      if (id == "choghadiya-night") mark(p.choghadiya.night);
      if (id == "hora-day") mark(p.hora.day);
      if (id == "hora-night") mark(p.hora.night);
      if (id == "gowri-day") mark(p.gowri.day);
      if (id == "gowri-night") mark(p.gowri.night);
    }
  }
}

// Takes the smallest start or end that is strictly later than now. Being strict, a call made
// exactly on a boundary returns the one after it and not the same instant again. Looking at both
// starts and ends also covers gaps between periods. Nothing is returned once all the boundaries
// have passed.
std::optional<Instant> nextPeriodChange(const DailyPanchang& r, Instant now) {
  std::optional<Instant> next;
  const auto consider = [&](const auto& list) {
    for (const auto* half : {&list.day, &list.night})
      for (const auto& p : *half)
        for (const Instant t : {p.start, p.end})
          if (t > now && (!next || t < *next)) next = t;
  };
  consider(r.periods.choghadiya);
  consider(r.periods.hora);
  consider(r.periods.gowri);
  return next;
}

}  // namespace kirav::app
