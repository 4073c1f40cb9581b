#pragma once
// The almanac screen's controller: its state, one method per action of the page, and the
// snapshot the page renders. Storage, clock, place-search client and threads are injected, so
// the tests need no browser, no network and no sleep. It lives on the core thread (no lock):
// the daily calculation, the Hindu-date resolution and the place search run on the calculation
// pool, and an action that supersedes them stops them; their results come back through the
// core executor and are dropped when a later action superseded them. Each settled state is
// published as a snapshot.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>

#include "kirav/app/core-threads.hpp"
#include "kirav/app/panchang-screen.hpp"
#include "kirav/engine/almanac-month.hpp"
#include "kirav/gazetteer/gazetteer.hpp"
#include "kirav/runtime/http.hpp"
#include "kirav/runtime/key-value-store.hpp"
#include "kirav/runtime/website.hpp"

namespace kirav::app {

inline constexpr std::string_view kSomethingWentWrong = "Something went wrong";
inline constexpr std::string_view kLocationUnavailable =
    "Current location was unavailable. Choose a reference place or enter coordinates.";
inline constexpr std::string_view kNoGeolocation = "This browser cannot provide a current location.";
inline constexpr std::string_view kNoDeviceZone = "This device has no resolved timezone for the calculation.";

struct PanchangServices {
  std::shared_ptr<runtime::KeyValueStore> store;  // device storage
  std::function<std::int64_t()> clock;            // UTC milliseconds
  // The HTTP client for the hosted place search, used only when both are set; otherwise the
  // offline gazetteer answers.
  std::shared_ptr<runtime::HttpClient> http;
  std::string placeSearchBaseUrl;
  std::string websiteBaseUrl = std::string(runtime::kWebsiteBaseUrl);
  // The offline gazetteer, loaded at the first search (null: offline search is unavailable).
  std::function<std::shared_ptr<const gazetteer::Gazetteer>()> places = gazetteer::embeddedGazetteer;
};

// What the page reports of the device's position.
struct DeviceLocationReport {
  std::string status;  // "ok", "unsupported" (no geolocation), "unavailable" (error or time-out)
  double latitude = 0, longitude = 0;
  std::string timezone;  // the device's resolved zone
};
// The observer location of a device report, or the error text.
std::variant<ObserverLocation, std::string> deviceObserverLocation(const DeviceLocationReport& report);

class PanchangController {
 public:
  using Done = std::function<void(const runtime::Json&)>;
  // `threads.core` and `threads.calc` must outlive the controller; destroy it on the core
  // thread, or once that thread has stopped.
  PanchangController(PanchangServices services, CoreThreads threads);
  ~PanchangController();
  PanchangController(const PanchangController&) = delete;
  PanchangController& operator=(const PanchangController&) = delete;

  // Entering the screen, or the address's query changed from outside.
  void open(std::string_view search);
  void setPlace(const ObserverLocation& place);
  void setManualPlace(const ManualLocationTexts& texts);
  void locate(const DeviceLocationReport& report);
  void setDate(std::string_view date);
  void stepDate(int days);
  // Back to today in the place's zone.
  void goToday();
  void setCalendarMode(std::string_view mode);
  // One matching day becomes the date; several are offered as choices (hinduDates).
  void resolveHindu(const HinduDateDraft& draft);
  void setSettings(std::optional<std::string> ayanamsa, std::optional<std::string> timeFormat);
  void setLanguage(std::string_view language);
  void refresh();
  // Calls `done` with the snapshot once no calculation is under way: at once when none is.
  void whenSettled(Done done);
  runtime::Json snapshot() const;
  // `done` gets {results: [...]} or {error: text}; a newer search stops this one ({error:
  // "cancelled"}).
  void searchPlaces(std::string text, Done done);

  // The month calendar ("grid") or the festival list of a month or a year ("festivals-month",
  // "festivals-year") at the place, settings and region of the day shown, on the calculation
  // pool, published on "panchang.month". Year and month 0: the month of the date shown.
  void openMonth(int year, int month, std::string_view kind);
  void stepMonth(int months);
  // The festival region (stored; an unknown one reads as "all"): the day's festivals and the
  // month follow it.
  void setRegion(std::string_view region);
  void whenMonthSettled(Done done);
  runtime::Json monthSnapshot() const;
  void setMonthPublisher(std::function<void(const runtime::Json&, std::uint64_t)> publish);

  std::uint64_t generation() const { return generation_; }
  bool calculating() const { return calculating_; }

 private:
  bool hostedPlaceSearch() const { return services_.http && !services_.placeSearchBaseUrl.empty(); }
  struct State {
    std::optional<ObserverLocation> place;
    bool placeIsDefault = false;
    std::string date;
    std::string calendarMode = "gregorian";
    PanchangSettings settings;
    std::string language = "en";
    std::string error;           // message id, shown as an alert
    std::string errorValue;      // what the error names ({value}: a zone, a key), or empty
    std::string region = "all";  // the festival rules' region
    std::string notice;          // message id of a softer message (location, place search)
    bool requestLocation = false;
    bool keepDateOnLocate = false;  // the first visit's request keeps a date the address named
    std::vector<std::string> hinduDates;
    std::optional<engine::DailyPanchang> record;
    // Yesterday's Hindu day, while today's sunrise is still to come (its periods run now).
    std::optional<engine::DailyPanchang> earlierRecord;
    std::string calculationError;  // message id
    double calculationMs = 0;
  };
  struct MonthState {
    int year = 0, month = 0;  // 0: not opened yet
    std::string kind = "grid";
    std::optional<engine::MonthGrid> grid;
    std::optional<engine::FestivalList> list;
    std::string errorId;
    double ms = 0;
  };
  struct MonthResult {
    std::optional<engine::MonthGrid> grid;
    std::optional<engine::FestivalList> list;
    std::string errorId;
    double ms = 0;
  };
  void recalculateMonth();
  void monthLanded(std::uint64_t generation, MonthResult result);
  void monthChanged();
  // What the month depends on beside its own year and month.
  std::string monthBasisKey() const;
  // Starts a new generation of work: stops the calculation under way.
  std::uint64_t supersede();
  void recalculate();
  void landed(std::uint64_t generation, PanchangCalculation calc, std::optional<engine::DailyPanchang> earlier,
              double ms);
  void hinduResolved(std::uint64_t generation, HinduDateResolution resolved);
  // Publishes the state and answers the waiting callers unless a calculation is under way.
  void changed();
  // Arms the timer for the next change of the running period (one at a time).
  void scheduleTick();
  void clearAddressFault();
  void storeObserver();
  runtime::Json buildSnapshot() const;
  std::string today(std::string_view zone) const;

  PanchangServices services_;
  CoreThreads threads_;
  State state_;
  std::uint64_t generation_ = 0;
  std::uint64_t revision_ = 0;
  bool calculating_ = false;
  std::uint64_t tick_ = 0;  // the executor timer of the next period change, or 0
  MonthState month_;
  std::string monthKey_;
  std::uint64_t monthGeneration_ = 0;
  std::uint64_t monthRevision_ = 0;
  bool monthCalculating_ = false;
  std::stop_source monthRunning_;
  std::vector<Done> monthWaiting_;
  std::function<void(const runtime::Json&, std::uint64_t)> monthPublish_;
  std::stop_source running_;
  std::stop_source search_;
  std::vector<Done> waiting_;
  // Tasks posted back from the pool hold a weak copy: a result for a destroyed controller is dropped.
  std::shared_ptr<PanchangController*> self_;
};

}  // namespace kirav::app
