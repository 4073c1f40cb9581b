// A place and a civil date turned into the daily almanac in the place's zone.

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <exception>
#include <thread>

#include "kirav/app/errors.hpp"
#include "kirav/app/messages.hpp"
#include "kirav/app/panchang-screen.hpp"
#include "kirav/engine/hindu-calendar.hpp"
#include "kirav/engine/time-zones.hpp"
#include "kirav/runtime/cancellation.hpp"
#include "kirav/runtime/js-string.hpp"

namespace kirav::app {

namespace {

// Number(text) for the texts a form gives: blank is not a number here.
std::optional<double> numberFromText(std::string_view text) {
  const std::string trimmed = runtime::trimText(text);
  if (trimmed.empty() || trimmed.size() > 64) return std::nullopt;
  char* end = nullptr;
  const double v = std::strtod(trimmed.c_str(), &end);
  if (end != trimmed.c_str() + trimmed.size() || !std::isfinite(v)) return std::nullopt;
  return v;
}

class Localizer {
 public:
  explicit Localizer(std::string_view zone) : zone_(zone) {}

  void text(engine::Instant t, std::string& local) const { local = engine::formatInZone(t, offset(t)); }
  void text(engine::Instant t, std::optional<std::string>& local) const { local = engine::formatInZone(t, offset(t)); }
  void window(engine::Window& w) const {
    text(w.start, w.startLocal);
    text(w.end, w.endLocal);
  }
  template <class W>
  void windows(std::vector<W>& list) const {
    for (auto& w : list) window(w);
  }
  template <class W>
  void dayNight(engine::DayNight<W>& dn) const {
    windows(dn.day);
    windows(dn.night);
  }
  template <class R>
  void entries(std::vector<engine::ElementEntry<R>>& list) const {
    for (auto& e : list) {
      if (e.startTime) text(*e.startTime, e.startTimeLocal);
      if (e.element.endTime) text(*e.element.endTime, e.endTimeLocal);
      if (e.trueEndTime) text(*e.trueEndTime, e.trueEndTimeLocal);
    }
  }

 private:
  double offset(engine::Instant t) const { return observerOffsetMinutes(t, zone_); }
  std::string zone_;
};

}  // namespace

void localizePanchangClock(engine::DailyPanchang& r, std::string_view zone) {
  const Localizer l(zone);
  l.text(r.sun.rise, r.sun.riseLocal);
  l.text(r.sun.set, r.sun.setLocal);
  l.text(r.sun.nextRise, r.sun.nextRiseLocal);
  if (r.moon.rise) l.text(*r.moon.rise, r.moon.riseLocal);
  if (r.moon.set) l.text(*r.moon.set, r.moon.setLocal);
  l.entries(r.tithis);
  l.entries(r.nakshatras);
  l.entries(r.yogas);
  l.entries(r.karanas);
  auto& m = r.muhurtas;
  if (m.abhijit) l.window(*m.abhijit);
  for (auto* w : {&m.brahma, &m.vijaya, &m.godhuli, &m.nishita, &m.madhyahna, &m.pratahSandhya, &m.sayahnaSandhya})
    l.window(*w);
  l.windows(m.amritKala);
  l.dayNight(m.doGhati);
  auto& in = r.inauspicious;
  for (auto* w : {&in.rahuKalam, &in.gulikaKalam, &in.yamaganda}) l.window(*w);
  l.windows(in.durMuhurta);
  l.windows(in.varjyam);
  l.windows(in.panchakaRahita);
  if (in.bhadra) {
    l.window(*in.bhadra);
    l.windows(in.bhadra->vasa);
  }
  l.dayNight(r.periods.choghadiya);
  l.dayNight(r.periods.gowri);
  for (auto& y : r.timedYogas) {
    if (y.start) l.text(*y.start, y.startLocal);
    if (y.end) l.text(*y.end, y.endLocal);
  }
  for (auto& span : r.lagnas) {
    l.text(span.start, span.startLocal);
    l.text(span.end, span.endLocal);
  }
  if (r.favourable.until) l.text(*r.favourable.until, r.favourable.untilLocal);
  l.dayNight(r.periods.hora);
}

std::optional<engine::DailyPanchang> getDailyPanchangInZone(engine::Instant noon, const engine::GeoLocation& location,
                                                            const engine::PanchangOptions& options) {
  if (!options.timezone.isNamed()) return engine::getDailyPanchang(noon, location, options);
  const std::string zone = options.timezone.name();
  engine::PanchangOptions fixed = options;
  fixed.timezone = engine::Timezone(observerOffsetMinutes(noon, zone));
  auto record = engine::getDailyPanchang(noon, location, fixed);
  if (!record) return record;
  record->offsetMinutes = observerOffsetMinutes(noon, zone);
  record->zone = zone;
  localizePanchangClock(*record, zone);
  return record;
}

namespace {

PanchangCalculation failedCalculation(std::string_view id) {
  return {std::nullopt, std::string(messages().text(id, Language::English)), std::string(id)};
}

}  // namespace

PanchangCalculation calculatePanchang(const PanchangInput& input,
                                      const std::function<void(const std::exception&)>& onError) {
  const auto lat = numberFromText(input.latitude);
  const auto lng = numberFromText(input.longitude);
  if (!lat || !lng || !validCoordinates(*lat, *lng)) return failedCalculation("error.coordinates");
  const std::string zone = runtime::trimText(input.timezone);
  if (!validTimezone(zone)) return failedCalculation("error.timezone");
  const auto noon = panchangCivilNoon(input.date, zone);
  if (!noon) return failedCalculation("error.civil-date");
  try {
    engine::PanchangOptions options;
    options.ayanamsa = input.ayanamsa;
    options.language = input.language;
    options.region = input.region;
    options.timezone = engine::Timezone(zone);
    auto record = getDailyPanchangInZone(*noon, engine::GeoLocation{*lat, *lng, std::nullopt}, options);
    if (!record) return failedCalculation("error.no-sunrise");
    return {std::move(record), {}, {}};
  } catch (const std::exception& e) {
    if (onError) onError(e);
    return failedCalculation(panchangFailureId(e));
  }
}

PanchangCalculation calculateLocalDailyPanchang(const PanchangInput& input, std::stop_token stop) {
  runtime::checkCancellation(stop);
  std::this_thread::yield();
  runtime::checkCancellation(stop);
  return calculatePanchang(input);
}

// ---- Hindu date input

const std::vector<std::string>& hinduMonthNames() {
  static const std::vector<std::string> names{"Chaitra",      "Vaishakha",  "Jyeshtha", "Ashadha",
                                              "Shravana",     "Bhadrapada", "Ashwin",   "Kartika",
                                              "Margashirsha", "Pausha",     "Magha",    "Phalguna"};
  return names;
}

HinduDateDraft hinduDateDraft(std::string_view date, const engine::DailyPanchang* record) {
  HinduDateDraft d;
  if (record && !record->tithis.empty()) {
    const auto& tithi = record->tithis.front().element;
    d.vikramSamvat = record->samvat.vikramSamvat;
    d.masaIndex = record->chandramasa.index;
    d.paksha = tithi.paksha;
    d.pakshaTithi = tithi.index % 15 + 1;
    d.isAdhika = record->chandramasa.isAdhika;
    return d;
  }
  if (validPanchangDate(date)) {
    const int year = std::atoi(std::string(date.substr(0, 4)).c_str());
    const int month = std::atoi(std::string(date.substr(5, 2)).c_str());
    d.vikramSamvat = year + (month >= 4 ? 57 : 56);
    d.masaIndex = month - 1;
  }
  return d;
}

std::optional<std::string_view> hinduDateInputErrorId(const HinduDateDraft& draft, const ObserverLocation* place) {
  if (!place || !isObserverLocation(*place)) return "error.hindu-place";
  if (draft.vikramSamvat <= 0 || draft.pakshaTithi < 1 || draft.pakshaTithi > 15 || draft.masaIndex < 0 ||
      draft.masaIndex > 11 || (draft.paksha != "shukla" && draft.paksha != "krishna"))
    return "error.hindu-day";
  return std::nullopt;
}

std::optional<std::string> hinduDateInputError(const HinduDateDraft& draft, const ObserverLocation* place) {
  const auto id = hinduDateInputErrorId(draft, place);
  if (!id) return std::nullopt;
  return std::string(messages().text(*id, Language::English));
}

HinduDateResolution resolveHinduDate(const HinduDateDraft& draft, const ObserverLocation& place,
                                     std::string_view ayanamsa,
                                     const std::function<void(const std::exception&)>& onError) {
  const auto failed = [](std::string_view id) {
    return HinduDateResolution{{}, std::string(messages().text(id, Language::English)), std::string(id)};
  };
  if (const auto id = hinduDateInputErrorId(draft, &place)) return failed(*id);
  try {
    engine::CalendarOptions options;
    options.ayanamsa = std::string(ayanamsa);
    options.timezone = engine::Timezone(place.timezone);
    const engine::HinduDateInput input{static_cast<double>(draft.masaIndex), static_cast<double>(draft.pakshaTithi),
                                       draft.paksha, static_cast<double>(draft.vikramSamvat), draft.isAdhika};
    HinduDateResolution out;
    for (const engine::Instant t :
         engine::convertHinduToGregorian(input, {place.latitude, place.longitude, std::nullopt}, options)) {
      std::string date = formatPanchangDateInTimezone(t, place.timezone);
      if (std::find(out.dates.begin(), out.dates.end(), date) == out.dates.end()) out.dates.push_back(std::move(date));
    }
    if (out.dates.empty()) return failed("error.hindu-month");
    return out;
  } catch (const std::exception& e) {
    if (onError) onError(e);
    return failed("error.hindu-day");
  }
}

}  // namespace kirav::app
