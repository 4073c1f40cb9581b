#include "kirav/app/panchang-controller.hpp"

#include <chrono>

#include "kirav/app/place-search.hpp"
#include "kirav/runtime/cancellation.hpp"
#include "kirav/runtime/js-string.hpp"
#include "kirav/runtime/number-text.hpp"

namespace kirav::app {

namespace {

using runtime::Json;

Json settingsJson(const PanchangSettings& s) { return Json{{"ayanamsa", s.ayanamsa}, {"timeFormat", s.timeFormat}}; }

Json draftJson(const HinduDateDraft& d) {
  return Json{{"vikramSamvat", d.vikramSamvat},
              {"masaIndex", d.masaIndex},
              {"paksha", d.paksha},
              {"pakshaTithi", d.pakshaTithi},
              {"isAdhika", d.isAdhika}};
}

}  // namespace

std::variant<ObserverLocation, std::string> deviceObserverLocation(const DeviceLocationReport& report) {
  if (report.status == "unsupported") return std::string(kNoGeolocation);
  if (!validTimezone(report.timezone)) return std::string(kNoDeviceZone);
  if (report.status != "ok" || !validCoordinates(report.latitude, report.longitude))
    return std::string(kLocationUnavailable);
  ObserverLocation p;
  p.label = runtime::toFixed(report.latitude, 4) + "°, " + runtime::toFixed(report.longitude, 4) + "°";
  p.detail = "Current location";
  p.latitude = report.latitude;
  p.longitude = report.longitude;
  p.timezone = report.timezone;
  return p;
}

PanchangController::PanchangController(PanchangServices services) : services_(std::move(services)) {
  if (!services_.store) services_.store = std::make_shared<runtime::MemoryKeyValueStore>();
  if (!services_.clock) {
    services_.clock = [] {
      using namespace std::chrono;
      return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
    };
  }
}

std::string PanchangController::today(std::string_view zone) const { return todayInTimezone(zone, services_.clock()); }

std::uint64_t PanchangController::generation() const {
  std::lock_guard lock(mutex_);
  return generation_;
}

Json PanchangController::open(std::string_view search) {
  std::lock_guard lock(mutex_);
  State next;
  next.language = state_.language;
  const PanchangQuery query = readPanchangQuery(search);
  next.settings = readPanchangSettings(*services_.store);
  bool storageFailed = false;
  std::optional<ObserverState> stored;
  bool anythingStored = false;
  try {
    anythingStored = services_.store->get(kPanchangObserverKey).has_value();
    stored = readObserverState(*services_.store);
  } catch (const std::exception&) {
    storageFailed = true;
  }
  if (query.valid && query.place) {
    next.place = query.place;
  } else if (stored) {
    next.place = stored->place;
  }
  if (!query.valid || (storageFailed && !(query.valid && query.place))) next.error = std::string(kSomethingWentWrong);
  if (query.valid) {
    bool changed = false;
    if (query.ayanamsa && *query.ayanamsa != next.settings.ayanamsa)
      next.settings.ayanamsa = *query.ayanamsa, changed = true;
    if (query.timeFormat && *query.timeFormat != next.settings.timeFormat)
      next.settings.timeFormat = *query.timeFormat, changed = true;
    if (changed) {
      try {
        writePanchangSettings(*services_.store, next.settings);
      } catch (const std::exception&) {
        next.error = std::string(kSomethingWentWrong);
      }
    }
  }
  if (!anythingStored && !storageFailed && query.valid && !query.place) {
    next.requestLocation = true;
    next.keepDateOnLocate = query.date.has_value();
  }
  if (!next.place) {
    // Nothing known yet: the first reference place stands in, so the screen is never empty.
    next.place = panchangReferencePlaces().front();
    next.placeIsDefault = true;
  }
  if (query.valid && query.date) {
    next.date = *query.date;
  } else if (stored && !stored->date.empty()) {
    next.date = stored->date;
  } else {
    next.date = today(next.place->timezone);
  }
  next.calendarMode = query.valid && query.calendarMode ? *query.calendarMode
                      : stored                          ? stored->calendarMode
                                                        : "gregorian";
  state_ = std::move(next);
  recalculate();
  return snapshotLocked();
}

void PanchangController::storeObserver() {
  if (!state_.place) return;
  try {
    writeObserverState(*services_.store, ObserverState{*state_.place, state_.date, state_.calendarMode});
    state_.placeIsDefault = false;
    state_.error.clear();  // the store works again: an earlier failure no longer holds
  } catch (const std::exception&) {
    state_.error = std::string(kSomethingWentWrong);
  }
}

Json PanchangController::setPlace(const ObserverLocation& given) {
  std::lock_guard lock(mutex_);
  // Stored places are read back with these bounds; a longer text would be lost on the next visit.
  ObserverLocation place = given;
  place.label = runtime::truncateUtf16(runtime::toWellFormedUtf8(place.label), kMaxPlaceLabelUnits);
  place.detail = runtime::truncateUtf16(runtime::toWellFormedUtf8(place.detail), kMaxPlaceDetailUnits);
  state_.error.clear();
  state_.notice.clear();
  if (!isObserverLocation(place)) {
    state_.error = std::string(kSomethingWentWrong);
    return snapshotLocked();
  }
  state_.place = place;
  state_.requestLocation = false;
  if (!validPanchangDate(state_.date)) state_.date = today(place.timezone);
  storeObserver();
  recalculate();
  return snapshotLocked();
}

Json PanchangController::setManualPlace(const ManualLocationTexts& given) {
  std::unique_lock lock(mutex_);
  ManualLocationTexts texts = given;
  if (runtime::isBlank(texts.label)) texts.label = "Custom location";
  const auto place = manualObserverLocation(texts);
  if (!place) {
    state_.error.clear();
    // The same texts the calculation gives for the same faults.
    const auto check = calculatePanchang({"", texts.latitude, texts.longitude, texts.timezone, "lahiri", "en"});
    state_.notice = check.error.empty() || check.error.starts_with("Enter a valid civil")
                        ? "Enter a latitude from −90° to 90° and a longitude from −180° to 180°."
                        : check.error;
    return snapshotLocked();
  }
  lock.unlock();
  return setPlace(*place);
}

Json PanchangController::locate(const DeviceLocationReport& report) {
  std::unique_lock lock(mutex_);
  const bool keepDate = state_.keepDateOnLocate && validPanchangDate(state_.date);
  state_.requestLocation = false;
  state_.keepDateOnLocate = false;
  auto located = deviceObserverLocation(report);
  if (auto* text = std::get_if<std::string>(&located)) {
    state_.notice = *text;
    return snapshotLocked();
  }
  auto place = std::get<ObserverLocation>(located);
  if (!keepDate) state_.date = today(place.timezone);
  state_.place = place;
  state_.error.clear();
  state_.notice.clear();
  storeObserver();
  recalculate();
  return snapshotLocked();
}

Json PanchangController::setDate(std::string_view date) {
  std::lock_guard lock(mutex_);
  if (!validPanchangDate(date)) {
    state_.notice = "Enter a valid civil date for this location.";
    return snapshotLocked();
  }
  state_.notice.clear();
  state_.hinduDates.clear();
  state_.date = std::string(date);
  storeObserver();
  recalculate();
  return snapshotLocked();
}

Json PanchangController::stepDate(int days) {
  std::unique_lock lock(mutex_);
  const auto next = shiftCivilDate(state_.date, days);
  if (!next) return snapshotLocked();
  lock.unlock();
  return setDate(*next);
}

Json PanchangController::setCalendarMode(std::string_view mode) {
  std::lock_guard lock(mutex_);
  if (mode == "gregorian" || mode == "hindu") {
    state_.calendarMode = std::string(mode);
    storeObserver();
  }
  return snapshotLocked();
}

Json PanchangController::resolveHindu(const HinduDateDraft& draft) {
  std::unique_lock lock(mutex_);
  state_.hinduDates.clear();
  const auto* place = state_.place ? &*state_.place : nullptr;
  if (const auto error = hinduDateInputError(draft, place)) {
    state_.notice = *error;
    return snapshotLocked();
  }
  auto resolved = resolveHinduDate(draft, *place, state_.settings.ayanamsa);
  if (!resolved.error.empty()) {
    state_.notice = resolved.error;
    return snapshotLocked();
  }
  state_.notice.clear();
  if (resolved.dates.size() > 1) {
    state_.hinduDates = std::move(resolved.dates);
    return snapshotLocked();
  }
  lock.unlock();
  return setDate(resolved.dates.front());
}

Json PanchangController::setSettings(std::optional<std::string> ayanamsa, std::optional<std::string> timeFormat) {
  std::lock_guard lock(mutex_);
  if (ayanamsa) state_.settings.ayanamsa = *ayanamsa;
  if (timeFormat) state_.settings.timeFormat = *timeFormat;
  try {
    writePanchangSettings(*services_.store, state_.settings);
    state_.error.clear();
  } catch (const std::exception&) {
    state_.error = std::string(kSomethingWentWrong);
  }
  if (ayanamsa) recalculate();
  return snapshotLocked();
}

Json PanchangController::setLanguage(std::string_view language) {
  std::lock_guard lock(mutex_);
  if (language == "en" || language == "hi") state_.language = std::string(language);
  recalculate();
  return snapshotLocked();
}

Json PanchangController::refresh() {
  std::lock_guard lock(mutex_);
  recalculate();
  return snapshotLocked();
}

Json PanchangController::snapshot() {
  std::lock_guard lock(mutex_);
  return snapshotLocked();
}

void PanchangController::recalculate() {
  ++generation_;
  state_.record.reset();
  state_.calculationError.clear();
  if (!state_.place) return;
  const auto started = std::chrono::steady_clock::now();
  auto calc = calculatePanchang({state_.date, runtime::numberToString(state_.place->latitude),
                                 runtime::numberToString(state_.place->longitude), state_.place->timezone,
                                 state_.settings.ayanamsa, state_.language});
  state_.calculationMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
  state_.record = std::move(calc.result);
  state_.calculationError = std::move(calc.error);
}

Json PanchangController::snapshotLocked() {
  Json s = Json::object();
  s["generation"] = generation_;
  s["language"] = state_.language;
  s["settings"] = settingsJson(state_.settings);
  s["date"] = state_.date;
  s["calendarMode"] = state_.calendarMode;
  s["place"] = state_.place ? toJson(*state_.place) : Json(nullptr);
  s["placeName"] = state_.place ? locationName(*state_.place) : std::string();
  s["placeIsDefault"] = state_.placeIsDefault;
  s["error"] = state_.error.empty() ? Json(nullptr) : Json(state_.error);
  s["notice"] = state_.notice.empty() ? Json(nullptr) : Json(state_.notice);
  s["requestLocation"] = state_.requestLocation;
  s["hinduDates"] = Json::array();
  for (const auto& d : state_.hinduDates)
    s["hinduDates"].push_back({{"date", d}, {"longDate", formatPanchangLongDate(d)}});
  s["referencePlaces"] = Json::array();
  for (const auto& p : panchangReferencePlaces()) s["referencePlaces"].push_back(toJson(p));
  s["placeSearchAvailable"] = services_.http && !services_.placeSearchBaseUrl.empty();
  s["hinduMonths"] = hinduMonthNames();
  s["calculationMs"] = state_.calculationMs;
  s["calculationError"] = state_.calculationError.empty() ? Json(nullptr) : Json(state_.calculationError);
  s["header"] = nullptr;
  s["cards"] = Json::array();
  s["share"] = nullptr;
  s["routeSearch"] = nullptr;
  s["longDate"] = formatPanchangLongDate(state_.date);
  s["hinduDraft"] = draftJson(hinduDateDraft(state_.date, state_.record ? &*state_.record : nullptr));
  if (state_.place) {
    const PanchangBasis basis{*state_.place, state_.date, state_.calendarMode, state_.settings.ayanamsa,
                              state_.settings.timeFormat};
    s["routeSearch"] = panchangRouteSearch(basis);
    if (state_.record) {
      s["header"] = panchangHeaderView(basis, *state_.record);
      s["cards"] = panchangCardsView(basis, *state_.record);
      localizePanchangView(s["header"], s["cards"], state_.language);
      if (s["cards"].empty())
        s["calculationError"] =
            "The selected day does not provide every required Panchang Anga: Tithi, Nakshatra, Yoga, and Karana.";
      const auto share = panchangSharePayload(basis, *state_.record, services_.websiteBaseUrl);
      s["share"] = Json{{"title", share.title}, {"url", share.url}, {"text", share.text}};
    }
  }
  return s;
}

Json PanchangController::searchPlaces(std::string_view text, std::stop_token stop) {
  std::shared_ptr<runtime::HttpClient> http;
  std::string base;
  {
    std::lock_guard lock(mutex_);
    http = services_.http;
    base = services_.placeSearchBaseUrl;
  }
  if (runtime::trimText(text).empty()) return Json{{"results", Json::array()}};
  if (!http || base.empty()) return Json{{"error", std::string(kPlaceSearchUnavailable)}};
  try {
    Json results = Json::array();
    for (const auto& p : searchObserverLocations(*http, base, text, stop)) results.push_back(toJson(p));
    return Json{{"results", std::move(results)}};
  } catch (const runtime::AbortError&) {
    return Json{{"error", "cancelled"}};
  } catch (const std::exception&) {
    return Json{{"error", std::string(kPlaceSearchUnavailable)}};
  }
}

}  // namespace kirav::app
