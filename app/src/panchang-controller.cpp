/*
 * Keeps the screen state of a daily almanac and publishes it as numbered JSON snapshots. Actions
 * change state_ on the core thread, then either call changed() to publish at once or recalculate()
 * to start a pool job whose result is posted back to landed(), which publishes. Pool jobs work on
 * copies and never touch state_; a generation number drops results that a later action has
 * overtaken. While calculating_ is set nothing is published, so a calculation has to end in a
 * landing or be replaced by a newer one. Place searches run beside this with their own stop source
 * and answer their caller directly.
 */
#include "kirav/app/panchang-controller.hpp"

#include <chrono>

#include "kirav/app/panchang-glance.hpp"
#include "kirav/app/panchang-month.hpp"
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

namespace {

constexpr std::string_view kSomethingWentWrongId = "error.something-went-wrong";

// The order of the checks picks the message: a missing or invalid zone is named before a failed
// position. A report with status "denied" and an invalid zone gives error.no-device-zone, not
// error.location-unavailable. An empty result means that zone, status and coordinates all passed.
std::optional<std::string_view> deviceLocationErrorId(const DeviceLocationReport& report) {
  if (report.status == "unsupported") return "error.no-geolocation";
  if (!validTimezone(report.timezone)) return "error.no-device-zone";
  if (report.status != "ok" || !validCoordinates(report.latitude, report.longitude))
    return "error.location-unavailable";
  return std::nullopt;
}

}  // namespace

// Gives either a place or an English error text. The label shows four decimals, so 23.17654 and
// 75.78851 read "23.1765°, 75.7885°", while latitude and longitude keep their full precision for
// the calculation.
std::variant<ObserverLocation, std::string> deviceObserverLocation(const DeviceLocationReport& report) {
  if (const auto id = deviceLocationErrorId(report)) return std::string(messages().text(*id, Language::English));
  ObserverLocation p;
  p.label = runtime::toFixed(report.latitude, 4) + "°, " + runtime::toFixed(report.longitude, 4) + "°";
  p.detail = msg("place.current", Language::English);
  p.latitude = report.latitude;
  p.longitude = report.longitude;
  p.timezone = report.timezone;
  return p;
}

// self_ is a shared pointer to the raw this, and jobs and timers hold weak copies of it. Once the
// controller is destroyed, lock() fails and a late result is dropped. Lock and use both happen in
// core-thread tasks, so the controller has to be destroyed on that thread too.
PanchangController::PanchangController(PanchangServices services, CoreThreads threads)
    : services_(std::move(services)), threads_(std::move(threads)), self_(std::make_shared<PanchangController*>(this)) {
  // Without a given store, settings and place live in memory and last only as long as that store
  // object.
  if (!services_.store) services_.store = std::make_shared<runtime::MemoryKeyValueStore>();
  if (!services_.clock) {
    services_.clock = [] {
      using namespace std::chrono;
      return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
    };
  }
}

// Asks running work to stop but does not wait for it. A calculation that still posts finds self_
// gone; a place search still calls its done, with a cancelled answer.
PanchangController::~PanchangController() {
  if (tick_ && threads_.core) threads_.core->cancelTimer(tick_);
  monthRunning_.request_stop();
  running_.request_stop();
  search_.request_stop();
}

std::string PanchangController::today(std::string_view zone) const { return todayInTimezone(zone, services_.clock()); }

// Builds a fresh State and swaps it in at the end. Only the language is carried over from the old
// one; the place comes from the address, then the store, then the first reference place.
void PanchangController::open(std::string_view search) {
  const PanchangQuery query = readPanchangQuery(search);
  if (!query.valid && state_.record) {
    // A bad address names its fault; the almanac already on screen stays there.
    state_.error = query.faultId;
    state_.errorValue = query.faultValue;
    state_.notice.clear();
    return changed();
  }
  State next;
  next.language = state_.language;
  next.settings = readPanchangSettings(*services_.store);
  next.region = readPanchangRegion(*services_.store);
  // Kept apart from anythingStored, which is also false after a failed read: a broken store must
  // not look like a first visit and trigger a location request. A stored value that yields no
  // observer state still counts as stored, since get() is asked first.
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
  // A fault of the address outranks a storage failure, as there is one error slot. The storage
  // failure goes unmentioned when the address brings its own place, because the stored one was not
  // needed.
  if (!query.valid) {
    next.error = query.faultId;
    next.errorValue = query.faultValue;
  } else if (storageFailed && !query.place) {
    next.error = std::string(kSomethingWentWrongId);
  }
  // Settings in the address replace the stored ones for later visits as well. They are written
  // only when they differ, and a failed write still leaves them in force for this state.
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
        next.error = std::string(kSomethingWentWrongId);
      }
    }
  }
  // The device location is asked for only when the store is empty and a valid address names no
  // place. A link that carries just a date sets keepDateOnLocate, so the answer in locate()
  // changes the place but not the linked date.
  if (!anythingStored && !storageFailed && query.valid && !query.place) {
    next.requestLocation = true;
    next.keepDateOnLocate = query.date.has_value();
  }
  if (!next.place) {
    // Nothing known yet: the first reference place stands in, so the screen is never empty.
    next.place = panchangReferencePlaces().front();
    next.placeIsDefault = true;
  }
  // Without a date in the address the almanac opens on today in the place's zone: a date
  // viewed earlier is never carried into a later visit.
  next.date = query.valid && query.date ? *query.date : today(next.place->timezone);
  next.calendarMode = query.valid && query.calendarMode ? *query.calendarMode
                      : stored                          ? stored->calendarMode
                                                        : "gregorian";
  // Replacing the whole state also removes old notices and Hindu date candidates. revision_ and
  // generation_ are not part of State, so they keep rising across visits.
  state_ = std::move(next);
  recalculate();
}

// Does not publish: the caller has to follow with changed() or recalculate(). It writes
// state_.error both ways, so a caller clears old errors before this call, not after it, or a
// failed write would go unseen.
void PanchangController::storeObserver() {
  if (!state_.place) return;
  try {
    // The place and the calendar mode are kept; the date never is (the next visit opens on today).
    writeObserverState(*services_.store, ObserverState{*state_.place, "", state_.calendarMode});
    state_.placeIsDefault = false;
    state_.error.clear();  // the store works again: an earlier failure no longer holds
  } catch (const std::exception&) {
    state_.error = std::string(kSomethingWentWrongId);
  }
}

void PanchangController::setPlace(const ObserverLocation& given) {
  // Stored places are read back with these bounds; a longer text would be lost on the next visit.
  ObserverLocation place = given;
  // Malformed UTF-8 is repaired first, then the text is cut by UTF-16 units. The check below
  // therefore judges the text exactly as it will be stored.
  place.label = runtime::truncateUtf16(runtime::toWellFormedUtf8(place.label), kMaxPlaceLabelUnits);
  place.detail = runtime::truncateUtf16(runtime::toWellFormedUtf8(place.detail), kMaxPlaceDetailUnits);
  state_.error.clear();
  state_.notice.clear();
  // A refused place leaves the previous place and its record on screen, with only the error added.
  if (!isObserverLocation(place)) {
    state_.error = std::string(kSomethingWentWrongId);
    return changed();
  }
  state_.place = place;
  state_.requestLocation = false;
  if (!validPanchangDate(state_.date)) state_.date = today(place.timezone);
  storeObserver();
  recalculate();
}

// A blank label becomes the standard custom name before parsing, so a missing name alone is no
// reason to refuse. A place that parses goes through setPlace() and its limits.
void PanchangController::setManualPlace(const ManualLocationTexts& given) {
  ManualLocationTexts texts = given;
  if (runtime::isBlank(texts.label)) texts.label = msg("place.custom", Language::English);
  const auto place = manualObserverLocation(texts);
  if (!place) {
    state_.error.clear();
    // The same texts the calculation gives for the same faults; they fail before any
    // astronomy starts, so this stays on the core thread.
    const auto check = calculatePanchang({"", texts.latitude, texts.longitude, texts.timezone, "lahiri", "en"});
    // The date passed above is empty on purpose, so a complaint about the date, or none at all,
    // says nothing about what the user typed. Both become the general coordinates notice; other
    // ids pass through.
    state_.notice = check.errorId.empty() || check.errorId == "error.civil-date" ? "error.coordinates" : check.errorId;
    return changed();
  }
  setPlace(*place);
}

// The keep-date wish is read before the flags are reset and serves one report only, even a failed
// one. After a failure the current place stays.
void PanchangController::locate(const DeviceLocationReport& report) {
  const bool keepDate = state_.keepDateOnLocate && validPanchangDate(state_.date);
  state_.requestLocation = false;
  state_.keepDateOnLocate = false;
  if (const auto id = deviceLocationErrorId(report)) {
    state_.notice = std::string(*id);
    return changed();
  }
  // std::get would throw on the error alternative. It holds a place here because
  // deviceObserverLocation() runs the same check that has just passed.
  auto place = std::get<ObserverLocation>(deviceObserverLocation(report));
  if (!keepDate) state_.date = today(place.timezone);
  state_.place = place;
  state_.error.clear();
  state_.notice.clear();
  storeObserver();
  recalculate();
}

// A malformed date and a well-formed one outside the supported range get different notices. Either
// way the shown date and record stay, and nothing is recalculated.
void PanchangController::setDate(std::string_view date) {
  if (!validPanchangDate(date)) {
    state_.notice = "error.civil-date";
    return changed();
  }
  if (!supportedPanchangDate(date)) {
    state_.notice = "error.date-range";
    return changed();
  }
  clearAddressFault();
  state_.notice.clear();
  // Candidates from resolveHindu() are dropped once a date is set, whether it was one of them or
  // not.
  state_.hinduDates.clear();
  state_.date = std::string(date);
  recalculate();
}

void PanchangController::stepDate(int days) {
  const auto next = shiftCivilDate(state_.date, days);
  if (!next) {
    state_.notice = "error.date-range";
    return changed();
  }
  setDate(*next);
}

// Matches address faults by id. A storage error is left standing, since choosing another date does
// not mend the store.
void PanchangController::clearAddressFault() {
  // A fault of the address is about the address; once the user moves on it no longer holds.
  if (state_.error.starts_with("error.query-") || state_.error == "error.date-range") {
    state_.error.clear();
    state_.errorValue.clear();
  }
}

void PanchangController::goToday() {
  if (!state_.place) return changed();
  setDate(today(state_.place->timezone));
}

// An unknown mode is ignored, yet the current state is still published. The mode is not an input
// of the calculation, so the record stays valid and only the snapshot differs.
void PanchangController::setCalendarMode(std::string_view mode) {
  if (mode == "gregorian" || mode == "hindu") {
    state_.calendarMode = std::string(mode);
    storeObserver();
  }
  changed();
}

// Turns a Hindu date into civil dates on the pool. The input check has to refuse a null place,
// because *place is read below without another test.
void PanchangController::resolveHindu(const HinduDateDraft& draft) {
  state_.hinduDates.clear();
  const auto* place = state_.place ? &*state_.place : nullptr;
  if (const auto id = hinduDateInputErrorId(draft, place)) {
    state_.notice = std::string(*id);
    return changed();
  }
  // The search over the year's lunar months takes a while: it runs on the pool.
  const std::uint64_t mine = supersede();
  calculating_ = true;
  running_ = threads_.calc->submit([draft, place = *place, ayanamsa = state_.settings.ayanamsa, core = threads_.core,
                                    self = std::weak_ptr(self_), mine](std::stop_token stop) {
    // resolveHinduDate() takes no stop token and runs to its end once begun. The flag is therefore
    // tested before it, to skip the work, and after it, to skip the post.
    if (stop.stop_requested()) return;
    auto resolved = resolveHinduDate(draft, place, ayanamsa);
    if (stop.stop_requested()) return;
    core->post([self, mine, resolved = std::move(resolved)]() mutable {
      if (auto alive = self.lock()) (*alive)->hinduResolved(mine, std::move(resolved));
    });
  });
}

void PanchangController::hinduResolved(std::uint64_t generation, HinduDateResolution resolved) {
  // If the search took number 5 and the user then changed the date, generation_ is 6 and this
  // result is ignored. calculating_ is left alone, since it now belongs to number 6.
  if (generation != generation_) return;  // superseded
  calculating_ = false;
  if (!resolved.error.empty()) {
    state_.notice = resolved.errorId;
    return changed();
  }
  state_.notice.clear();
  // Several matches are published for the user to choose from, and the date stays as it was. A
  // single match goes to setDate() as if picked, which starts the daily calculation.
  if (resolved.dates.size() > 1) {
    state_.hinduDates = std::move(resolved.dates);
    return changed();
  }
  setDate(resolved.dates.front());
}

// An absent argument leaves its setting unchanged. When the write fails the new values still apply
// in memory and the error is shown.
void PanchangController::setSettings(std::optional<std::string> ayanamsa, std::optional<std::string> timeFormat) {
  if (ayanamsa) state_.settings.ayanamsa = *ayanamsa;
  if (timeFormat) state_.settings.timeFormat = *timeFormat;
  try {
    writePanchangSettings(*services_.store, state_.settings);
    state_.error.clear();
  } catch (const std::exception&) {
    state_.error = std::string(kSomethingWentWrongId);
  }
  // Only the ayanamsa enters PanchangInput. The time format matters when the snapshot is built, so
  // publishing again is enough.
  if (ayanamsa) return recalculate();
  changed();
}

// The language is part of the calculation input, so a change needs a new record, not just new
// labels. An unknown code keeps the present language.
void PanchangController::setLanguage(std::string_view language) {
  if (language == "en" || language == "hi") state_.language = std::string(language);
  recalculate();
}

void PanchangController::refresh() { recalculate(); }

Json PanchangController::snapshot() const { return buildSnapshot(); }

// Calls back at once when nothing is running, otherwise from the next changed() that publishes. If
// the running calculation is superseded, the callback waits for its successor.
void PanchangController::whenSettled(Done done) {
  if (!done) return;
  if (!calculating_) return done(buildSnapshot());
  waiting_.push_back(std::move(done));
}

// Stopping is cooperative and an old job may already have posted its result, so the rising
// generation is what finally shuts it out. The empty stop source makes further stop requests
// harmless until a new job is stored in running_.
std::uint64_t PanchangController::supersede() {
  running_.request_stop();
  running_ = std::stop_source(std::nostopstate);
  return ++generation_;
}

void PanchangController::recalculate() {
  const std::uint64_t mine = supersede();
  // The old record goes before the new job starts, so a snapshot taken meanwhile cannot pair the
  // new date or place with old results.
  state_.record.reset();
  state_.earlierRecord.reset();
  state_.calculationError.clear();
  if (!state_.place) {
    calculating_ = false;
    return changed();
  }
  calculating_ = true;
  // The job gets its own copy of every input. Coordinates are turned into text because
  // PanchangInput takes them in the form the user would type.
  PanchangInput input{state_.date,
                      runtime::numberToString(state_.place->latitude),
                      runtime::numberToString(state_.place->longitude),
                      state_.place->timezone,
                      state_.settings.ayanamsa,
                      state_.language,
                      state_.region};
  // The month, once opened, follows a change of place, settings, language or region.
  if (month_.year != 0 && monthBasisKey() != monthKey_) recalculateMonth();
  // Between midnight and sunrise today's periods are still those of yesterday's Hindu day: its
  // record is calculated too, so the period running now can be shown.
  const auto now = services_.clock();
  const bool today = state_.date == this->today(state_.place->timezone);
  running_ = threads_.calc->submit([input = std::move(input), core = threads_.core, self = std::weak_ptr(self_), mine,
                                    now, today](std::stop_token stop) {
    const auto started = std::chrono::steady_clock::now();
    PanchangCalculation calc;
    std::optional<engine::DailyPanchang> earlier;
    try {
      calc = calculateLocalDailyPanchang(input, stop);
      // With sunrise at 06:12, a calculation at 03:00 also works out the previous date, while one
      // at 07:00 does not. If the date cannot be shifted back, or that day gives no result,
      // earlier stays empty and today's record is still delivered.
      if (today && calc.result && now < calc.result->sun.rise) {
        PanchangInput before = input;
        if (const auto date = shiftCivilDate(input.date, -1)) {
          before.date = *date;
          earlier = calculateLocalDailyPanchang(before, stop).result;
        }
      }
    } catch (const runtime::AbortError&) {
      return;  // a later action has its own calculation under way
    }
    if (stop.stop_requested()) return;
    // Covers both days when the earlier one was calculated too. The steady clock keeps adjustments
    // of the system time out of the figure.
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
    core->post([self, mine, calc = std::move(calc), earlier = std::move(earlier), ms]() mutable {
      if (auto alive = self.lock()) (*alive)->landed(mine, std::move(calc), std::move(earlier), ms);
    });
  });
}

void PanchangController::landed(std::uint64_t generation, PanchangCalculation calc,
                                std::optional<engine::DailyPanchang> earlier, double ms) {
  if (generation != generation_) return;  // superseded: never published
  // Has to be cleared before changed(), which publishes nothing while it is set. A failed
  // calculation lands here too, with an empty record and its error id.
  calculating_ = false;
  state_.calculationMs = ms;
  state_.record = std::move(calc.result);
  state_.earlierRecord = std::move(earlier);
  state_.calculationError = std::move(calc.errorId);
  changed();
}

// Keeps at most one timer: the old one is cancelled before a new one is considered, and without a
// record none is set.
void PanchangController::scheduleTick() {
  if (tick_) threads_.core->cancelTimer(tick_);
  tick_ = 0;
  if (!state_.record || !threads_.core) return;
  const auto now = services_.clock();
  auto next = nextPeriodChange(*state_.record, now);
  // The earlier change wins. If today's record next changes at 06:12 but yesterday's at 04:30, the
  // timer is set for 04:30.
  if (state_.earlierRecord) {
    const auto before = nextPeriodChange(*state_.earlierRecord, now);
    if (before && (!next || *before < *next)) next = before;
  }
  if (!next) return;
  // The period running now changes at `next`: the snapshot is published again then, so the
  // highlighted choghadiya, hora and Gowri period follow the clock.
  const double delay = static_cast<double>(*next - now) + 1;
  // The extra millisecond lands the callback just past the boundary: 60000 ms to go gives a delay
  // of 60001. tick_ is zeroed first because this timer has already fired; changed() then sets the
  // next one, so the chain carries on by itself.
  tick_ = threads_.core->postDelayed(delay, [self = std::weak_ptr(self_)] {
    if (auto alive = self.lock()) {
      (*alive)->tick_ = 0;
      (*alive)->changed();
    }
  });
}

// The one place where snapshots are published. revision_ is raised before the snapshot is built,
// because the snapshot carries that number.
void PanchangController::changed() {
  if (calculating_) return;  // the calculation's landing publishes
  scheduleTick();
  ++revision_;
  Json s = buildSnapshot();
  if (threads_.publish) threads_.publish(s, revision_);
  // The list is moved out before the callbacks run, since a callback may call whenSettled() again
  // and add to waiting_ during the loop. clear() gives the moved-from vector a known empty state.
  auto waiting = std::move(waiting_);
  waiting_.clear();
  for (auto& done : waiting) done(s);
}

// Only reads, so it may run at any time and does not raise the revision. During a calculation the
// record is empty and the views that need it stay null or empty.
Json PanchangController::buildSnapshot() const {
  Json s = Json::object();
  // The page keeps the snapshot of the highest number, whether it came as an event or a reply.
  s["generation"] = revision_;
  s["language"] = state_.language;
  const Language language = runtime::languageOrEnglish(state_.language);
  s["settings"] = settingsJson(state_.settings);
  s["date"] = state_.date;
  s["calendarMode"] = state_.calendarMode;
  s["place"] = state_.place ? toJson(*state_.place) : Json(nullptr);
  s["placeName"] = state_.place ? placeDisplayName(*state_.place, language) : std::string();
  s["placeIsDefault"] = state_.placeIsDefault;
  addScreenMessage(s, "error", state_.error, language);
  // Replaces the plain text just added with one that quotes the faulty value from the address.
  if (!state_.error.empty() && !state_.errorValue.empty())
    s["error"] = msg(state_.error, language, {{"value", state_.errorValue}});
  addScreenMessage(s, "notice", state_.notice, language);
  s["requestLocation"] = state_.requestLocation;
  s["hinduDates"] = Json::array();
  for (const auto& d : state_.hinduDates)
    s["hinduDates"].push_back({{"date", d}, {"longDate", formatPanchangLongDate(d, language)}});
  s["referencePlaces"] = Json::array();
  s["referenceChoices"] = Json::array();
  // The id keeps the full trimmed label, while the visible label is made from a copy without its
  // detail.
  for (const auto& p : panchangReferencePlaces()) {
    s["referencePlaces"].push_back(toJson(p));
    ObserverLocation name = p;  // the chip names the place alone
    name.detail.clear();
    s["referenceChoices"].push_back({{"id", runtime::trimText(p.label)}, {"label", placeDisplayName(name, language)}});
  }
  // Hosted search takes precedence: the offline flag is set only when there is no hosted search
  // and a local table source exists.
  s["placeSearchAvailable"] = hostedPlaceSearch() || static_cast<bool>(services_.places);
  s["placeSearchOffline"] = !hostedPlaceSearch() && static_cast<bool>(services_.places);
  s["hinduMonths"] = Json::array();
  for (const auto& m : hinduMonthChoices(language)) s["hinduMonths"].push_back(m["label"]);
  s["hinduMonthChoices"] = hinduMonthChoices(language);
  s["pakshaChoices"] = pakshaChoices(language);
  s["ayanamsaChoices"] = ayanamsaChoices(language);
  s["calculationMs"] = state_.calculationMs;
  addScreenMessage(s, "calculationError", state_.calculationError, language);
  // These keys are set in advance, so the page finds them in every snapshot, with or without a
  // record.
  s["header"] = nullptr;
  s["glance"] = nullptr;
  s["cards"] = Json::array();
  s["share"] = nullptr;
  s["routeSearch"] = nullptr;
  s["longDate"] = formatPanchangLongDate(state_.date, language);
  const std::string todayDate = state_.place ? today(state_.place->timezone) : std::string();
  s["today"] = todayDate;
  s["isToday"] = !todayDate.empty() && todayDate == state_.date;
  s["dateRange"] = Json{{"min", kFirstSupportedDate}, {"max", kLastSupportedDate}};
  s["regionId"] = state_.region;
  s["regionChoices"] = regionChoices(language);
  s["hinduDraft"] = draftJson(hinduDateDraft(state_.date, state_.record ? &*state_.record : nullptr));
  if (state_.place) {
    const PanchangBasis basis{*state_.place, state_.date, state_.calendarMode, state_.settings.ayanamsa,
                              state_.settings.timeFormat};
    // The route needs only the place, date and settings, so it is present even while the record is
    // still being calculated.
    s["routeSearch"] = panchangRouteSearch(basis);
    if (state_.record) {
      s["header"] = panchangHeaderView(basis, *state_.record, language);
      s["cards"] = panchangCardsView(basis, *state_.record, language);
      // One reading of the clock serves both the cards and the glance, so they cannot disagree
      // about the running period at a boundary.
      const auto now = services_.clock();
      markRunningPeriods(s["cards"], *state_.record, now);
      s["glance"] = panchangGlanceView(basis, *state_.record, now, language,
                                       state_.earlierRecord ? &*state_.earlierRecord : nullptr);
      // A record that yields no cards is reported as an error, overriding the calculation error
      // set above.
      if (s["cards"].empty()) {
        s["calculationError"] = msg("error.missing-angas", language);
        s["calculationErrorId"] = "error.missing-angas";
      }
      const auto share = panchangSharePayload(basis, *state_.record, services_.websiteBaseUrl, language);
      s["share"] = Json{{"title", share.title}, {"url", share.url}, {"text", share.text}};
    }
  }
  return s;
}

// Calls done with results, an error text or a cancelled mark. The language is fixed when the
// search is asked, not when it is answered. done may run after the controller is gone, so it must
// not depend on it.
void PanchangController::searchPlaces(std::string text, Done done) {
  // An error of the answer reads in the screen's language, with its id beside it.
  done = [done = std::move(done), language = runtime::languageOrEnglish(state_.language)](const Json& answer) {
    if (!answer.contains("errorId")) return done(answer);
    Json shown = Json::object();
    addScreenMessage(shown, "error", answer["errorId"].get<std::string>(), language);
    done(shown);
  };
  // Runs before the blank check, so emptying the search box also cancels the search under way. Its
  // own stop source keeps it from disturbing the daily calculation.
  search_.request_stop();
  search_ = std::stop_source(std::nostopstate);
  if (runtime::trimText(text).empty()) return done(Json{{"results", Json::array()}});
  if (!hostedPlaceSearch()) {
    if (!services_.places) return done(Json{{"errorId", "error.place-search"}});
    // The first search unpacks the gazetteer (tens of milliseconds): on the pool too.
    search_ = threads_.calc->submit([places = services_.places, text = std::move(text), core = threads_.core,
                                     language = runtime::languageOrEnglish(state_.language),
                                     done = std::move(done)](std::stop_token stop) {
      // Starts as the failure answer, so a null table or an exception needs no further handling.
      Json answer = Json{{"errorId", "error.place-search"}};
      try {
        if (const auto table = places()) {
          Json results = Json::array();
          for (const auto& p : searchOfflineLocations(*table, text, language)) results.push_back(toJson(p));
          answer = Json{{"results", std::move(results)}};
        }
      } catch (const std::exception&) {
        // Out of memory unpacking the table: the search is unavailable, the screen stays.
      }
      // The offline search is not given the token, so a stop is noticed only here; finished
      // results are then replaced by the cancelled mark.
      if (stop.stop_requested()) answer = Json{{"error", "cancelled"}};
      core->post([done, answer = std::move(answer)] { done(answer); });
    });
    return;
  }
  // The request waits on the network: on the pool, answered back on the core thread.
  search_ = threads_.calc->submit([http = services_.http, base = services_.placeSearchBaseUrl, text = std::move(text),
                                   core = threads_.core, done = std::move(done)](std::stop_token stop) {
    Json answer;
    try {
      Json results = Json::array();
      for (const auto& p : searchObserverLocations(*http, base, text, stop)) results.push_back(toJson(p));
      answer = Json{{"results", std::move(results)}};
    } catch (const runtime::AbortError&) {
      answer = Json{{"error", "cancelled"}};
    } catch (const std::exception&) {
      answer = Json{{"errorId", "error.place-search"}};
    }
    // Catches a stop that came after the last result, or one that surfaced as some other
    // exception, so an outdated search does not show an error.
    if (stop.stop_requested()) answer = Json{{"error", "cancelled"}};
    core->post([done, answer = std::move(answer)] { done(answer); });
  });
}

}  // namespace kirav::app
