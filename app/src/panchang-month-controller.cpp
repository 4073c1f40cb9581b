// The almanac controller's month calendar and festival list: computed on the calculation pool
// for the place, settings and region of the day shown, published on "panchang.month".

#include <chrono>
#include <cstdio>

#include "kirav/app/panchang-controller.hpp"
#include "kirav/app/panchang-month.hpp"
#include "kirav/runtime/cancellation.hpp"
#include "kirav/runtime/number-text.hpp"

namespace kirav::app {

namespace {

using runtime::Json;

bool knownKind(std::string_view kind) {
  return kind == "grid" || kind == "festivals-month" || kind == "festivals-year";
}

}  // namespace

void PanchangController::setMonthPublisher(std::function<void(const Json&, std::uint64_t)> publish) {
  monthPublish_ = std::move(publish);
}

// Joins the inputs, apart from year, month and kind, that the month's content depends on, so two
// equal keys mean the same basis. The language counts because the engine receives it for the
// calculation. Without a place the key is empty.
std::string PanchangController::monthBasisKey() const {
  if (!state_.place) return {};
  return runtime::numberToString(state_.place->latitude) + "," + runtime::numberToString(state_.place->longitude) +
         "," + state_.place->timezone + "," + state_.settings.ayanamsa + "," + state_.settings.timeFormat + "," +
         state_.language + "," + state_.region;
}

void PanchangController::openMonth(int year, int month, std::string_view kind) {
  // A zero in either argument replaces both, so a year given with month 0 is not kept.
  if (year == 0 || month == 0) {
    // The month of the day shown.
    year = std::stoi(state_.date.substr(0, 4));
    month = std::stoi(state_.date.substr(5, 2));
  }
  month_.year = year;
  month_.month = month;
  // An unknown kind is ignored and the view keeps the kind it had.
  if (knownKind(kind)) month_.kind = std::string(kind);
  recalculateMonth();
}

void PanchangController::stepMonth(int months) {
  // With no month open yet, the step is dropped and the month of the day shown is opened instead.
  if (month_.year == 0) return openMonth(0, 0, month_.kind);
  // Counts months from year 0 so that a step can cross years in either direction: December 2024
  // plus 1 is 2024 * 12 + 11 + 1 = 24300, which splits back into 2025 and month 1.
  int index = month_.year * 12 + (month_.month - 1) + months;
  const int first = 1900 * 12, last = 2100 * 12 + 11;
  if (index < first || index > last) {
    // The open month stays as it was; the error remains until recalculateMonth clears it.
    month_.errorId = "error.date-range";
    return monthChanged();
  }
  month_.year = index / 12;
  month_.month = index % 12 + 1;
  recalculateMonth();
}

void PanchangController::setRegion(std::string_view region) {
  const std::string known = engine::festivalRegionOrDefault(region);
  state_.region = known;
  try {
    // The region is already set in the state, so when the store fails the choice still applies to
    // this session and the error is shown beside it.
    writePanchangRegion(*services_.store, known);
  } catch (const std::exception&) {
    state_.error = "error.something-went-wrong";
  }
  recalculate();  // the day's festivals follow the region; the month follows in recalculate
}

// Asks the running job to stop, then raises the generation. The stop is only a request, and a
// result may already be on its way, so the generation is what lets monthLanded turn it away. This
// comes before the early returns, so that an old result cannot land after them either.
void PanchangController::recalculateMonth() {
  monthRunning_.request_stop();
  // An empty source, so that on the early returns below no job is left to stop.
  monthRunning_ = std::stop_source(std::nostopstate);
  const std::uint64_t mine = ++monthGeneration_;
  month_.errorId.clear();
  if (!state_.place || month_.year == 0) {
    monthCalculating_ = false;
    return monthChanged();
  }
  if (month_.year < 1900 || month_.year > 2100) {
    month_.errorId = "error.date-range";
    monthCalculating_ = false;
    return monthChanged();
  }
  monthCalculating_ = true;
  monthKey_ = monthBasisKey();
  engine::PanchangOptions options;
  options.ayanamsa = state_.settings.ayanamsa;
  options.language = state_.language;
  options.region = state_.region;
  options.timezone = engine::Timezone(state_.place->timezone);
  const engine::GeoLocation location{state_.place->latitude, state_.place->longitude, std::nullopt};
  // The job works on copies of its inputs and never reads the controller's members from the pool.
  // It holds the controller weakly, so a result that arrives after the controller is gone is
  // dropped.
  monthRunning_ =
      threads_.calc->submit([options, location, year = month_.year, month = month_.month, kind = month_.kind,
                             core = threads_.core, self = std::weak_ptr(self_), mine](std::stop_token stop) {
        if (stop.stop_requested()) return;
        const auto started = std::chrono::steady_clock::now();
        MonthResult result;
        try {
          if (kind == "grid")
            result.grid = engine::computeMonthGrid(year, month, location, options);
          else if (kind == "festivals-month")
            result.list = engine::computeFestivalListForMonth(year, month, location, options);
          else
            result.list = engine::computeFestivalListForYear(year, location, options);
        } catch (const std::exception&) {
          result.errorId = "error.month";
        }
        // The engine call is given no stop token, so a cancelled job runs it to the end and is
        // discarded here, before anything is posted.
        if (stop.stop_requested()) return;
        result.ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
        core->post([self, mine, result = std::move(result)]() mutable {
          if (auto alive = self.lock()) (*alive)->monthLanded(mine, std::move(result));
        });
      });
}

void PanchangController::monthLanded(std::uint64_t generation, MonthResult result) {
  if (generation != monthGeneration_) return;  // superseded
  monthCalculating_ = false;
  // Both results are replaced, including the one this kind did not compute, so a list from an
  // earlier kind does not stay beside a new grid.
  month_.grid = std::move(result.grid);
  month_.list = std::move(result.list);
  month_.errorId = std::move(result.errorId);
  month_.ms = result.ms;
  monthChanged();
}

void PanchangController::monthChanged() {
  // Nothing is published during a calculation; monthLanded calls again when the result is in, and
  // the waiting callbacks stay queued until then.
  if (monthCalculating_) return;
  // Raised before the snapshot is taken, because the snapshot carries it as "generation" and the
  // publisher is handed the same number.
  ++monthRevision_;
  Json s = monthSnapshot();
  if (monthPublish_) monthPublish_(s, monthRevision_);
  // The queue is moved out before the callbacks run, so one that calls whenMonthSettled again adds
  // to the new queue and does not disturb this loop.
  auto waiting = std::move(monthWaiting_);
  monthWaiting_.clear();
  for (auto& done : waiting) done(s);
}

void PanchangController::whenMonthSettled(Done done) {
  if (!done) return;
  // When nothing is being calculated, the callback runs at once, inside this call.
  if (!monthCalculating_) return done(monthSnapshot());
  monthWaiting_.push_back(std::move(done));
}

Json PanchangController::monthSnapshot() const {
  const Language language = runtime::languageOrEnglish(state_.language);
  Json s = Json::object();
  s["generation"] = monthRevision_;
  s["language"] = state_.language;
  s["kind"] = month_.kind;
  // Eight characters hold "2024-07" and its terminator. With no month open the text stays empty.
  char ym[8] = "";
  if (month_.year) std::snprintf(ym, sizeof ym, "%04d-%02d", month_.year, month_.month);
  s["month"] = std::string(ym);
  s["regionId"] = state_.region;
  s["regionChoices"] = regionChoices(language);
  s["calculationMs"] = month_.ms;
  addScreenMessage(s, "error", month_.errorId, language);
  s["grid"] = nullptr;
  s["festivals"] = nullptr;
  // While a calculation runs or an error stands, month_ can still hold the previous result; this
  // keeps it out of the snapshot, and both views stay null.
  const bool fresh = month_.errorId.empty() && !monthCalculating_;
  if (fresh && month_.kind == "grid" && month_.grid) {
    const std::string today = state_.place ? todayInTimezone(state_.place->timezone, services_.clock()) : "";
    s["grid"] = monthGridView(*month_.grid, today, state_.date, state_.settings.timeFormat, language);
  }
  if (fresh && month_.kind != "grid" && month_.list) {
    char first[11];
    std::snprintf(first, sizeof first, "%04d-%02d-01", month_.year, month_.month);
    const std::string title = month_.kind == "festivals-year"
                                  ? msg("festivals.year", language, {{"year", std::to_string(month_.year)}})
                                  : msg("festivals.month", language, {{"month", formatPanchangMonth(first, language)}});
    s["festivals"] = festivalListView(*month_.list, title, state_.settings.timeFormat, language);
  }
  return s;
}

}  // namespace kirav::app
