#pragma once
// The almanac screen's controller: its state, one method per action of the page, and the
// snapshot the page renders. Storage, clock and the place-search client are injected, so the
// tests need no browser, no network and no sleep. Safe to call from several threads (one
// lock; a calculation takes a few milliseconds).

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>

#include "kirav/app/panchang-screen.hpp"
#include "kirav/runtime/http.hpp"
#include "kirav/runtime/key-value-store.hpp"

namespace kirav::app {

inline constexpr std::string_view kSomethingWentWrong = "Something went wrong";
inline constexpr std::string_view kLocationUnavailable =
    "Current location was unavailable. Choose a reference place or enter coordinates.";
inline constexpr std::string_view kNoGeolocation = "This browser cannot provide a current location.";
inline constexpr std::string_view kNoDeviceZone = "This device has no resolved timezone for the calculation.";

struct PanchangServices {
  std::shared_ptr<runtime::KeyValueStore> store;  // device storage
  std::function<std::int64_t()> clock;            // UTC milliseconds
  // The HTTP client for place search (null: place search is unavailable).
  std::shared_ptr<runtime::HttpClient> http;
  std::string placeSearchBaseUrl;  // empty: place search is unavailable
  std::string websiteBaseUrl = "https://kirav.sh";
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
  explicit PanchangController(PanchangServices services);

  // Entering the screen, or the address's query changed from outside.
  runtime::Json open(std::string_view search);
  runtime::Json setPlace(const ObserverLocation& place);
  runtime::Json setManualPlace(const ManualLocationTexts& texts);
  runtime::Json locate(const DeviceLocationReport& report);
  runtime::Json setDate(std::string_view date);
  runtime::Json stepDate(int days);
  runtime::Json setCalendarMode(std::string_view mode);
  // One matching day becomes the date; several are offered as choices (hinduDates).
  runtime::Json resolveHindu(const HinduDateDraft& draft);
  runtime::Json setSettings(std::optional<std::string> ayanamsa, std::optional<std::string> timeFormat);
  runtime::Json setLanguage(std::string_view language);
  runtime::Json refresh();
  runtime::Json snapshot();
  // {results: [...]} or {error: text}; blocks on the network (call it off the page's thread).
  runtime::Json searchPlaces(std::string_view text, std::stop_token stop = {});

  std::uint64_t generation() const;

 private:
  struct State {
    std::optional<ObserverLocation> place;
    bool placeIsDefault = false;
    std::string date;
    std::string calendarMode = "gregorian";
    PanchangSettings settings;
    std::string language = "en";
    std::string error;   // shown as an alert
    std::string notice;  // a softer message (location, place search)
    bool requestLocation = false;
    bool keepDateOnLocate = false;  // the first visit's request keeps a date the address named
    std::vector<std::string> hinduDates;
    std::optional<engine::DailyPanchang> record;
    std::string calculationError;
    double calculationMs = 0;
  };
  void recalculate();
  void storeObserver();
  runtime::Json snapshotLocked();
  std::string today(std::string_view zone) const;

  PanchangServices services_;
  mutable std::mutex mutex_;
  State state_;
  std::uint64_t generation_ = 0;
};

}  // namespace kirav::app
