#pragma once
// The almanac screen's logic: settings and observer state in device storage, the route's
// query, a place and a civil date turned into a daily almanac in the place's zone, local clock
// texts that stay right across a daylight-saving change, and the values and texts of each card.

#include <cstdint>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "kirav/app/messages.hpp"
#include "kirav/engine/panchang.hpp"
#include "kirav/runtime/json-schema.hpp"
#include "kirav/runtime/json-text.hpp"
#include "kirav/runtime/key-value-store.hpp"

namespace kirav::app {

inline constexpr std::string_view kPanchangSettingsKey = "panchang.settings.v1";
inline constexpr std::string_view kPanchangObserverKey = "panchang.observer.v1";
// The one home of a place's bounds (UTF-16 units): the bridge's schemas, the storage reader
// and the controller use these, and the page receives them as generated constants. A label
// from outside (a URL, a search answer) is cut to its bound.
inline constexpr std::size_t kMaxPlaceLabelUnits = 120;
inline constexpr std::size_t kMaxPlaceDetailUnits = 200;
inline constexpr std::size_t kMaxTimezoneUnits = 64;
inline constexpr std::size_t kMaxQueryBytes = 4096;

struct PanchangSettings {
  std::string ayanamsa = "lahiri";  // "lahiri" | "raman" | "krishnamurti" | "chitrapaksha"
  std::string timeFormat = "12h";   // "12h" | "24h"
  bool operator==(const PanchangSettings&) const = default;
};
PanchangSettings defaultPanchangSettings();
// "Lahiri", "Raman", "Krishnamurti", "Chitrapaksha"; the name itself for anything else.
std::string panchangAyanamsaLabel(std::string_view ayanamsa, Language language = Language::English);

using engine::ObserverLocation;
// {label, detail, latitude, longitude, timezone} within the bounds above (the zone's name is
// checked against the zone database separately, by isObserverLocation).
const runtime::schema::Schema& observerPlaceSchema();
using engine::isObserverLocation;
using engine::locationName;
using engine::panchangReferencePlaces;
using engine::validCoordinates;
using engine::validTimezone;

struct ObserverState {
  ObserverLocation place;
  std::string date;                        // YYYY-MM-DD
  std::string calendarMode = "gregorian";  // "gregorian" | "hindu"
};

// Storage: a value that fails its schema, or a store that fails, reads as absent.
PanchangSettings readPanchangSettings(runtime::KeyValueStore& store);
void writePanchangSettings(runtime::KeyValueStore& store, const PanchangSettings& settings);
std::optional<ObserverState> readObserverState(runtime::KeyValueStore& store);
void writeObserverState(runtime::KeyValueStore& store, const ObserverState& state);
runtime::Json toJson(const ObserverLocation& place);

// A real calendar date written YYYY-MM-DD (years 0001 to 9999).
bool validPanchangDate(std::string_view text);
// The almanac's own range: 1900-01-01 to 2100-12-31, the years its tables and checks cover.
inline constexpr std::string_view kFirstSupportedDate = "1900-01-01";
inline constexpr std::string_view kLastSupportedDate = "2100-12-31";
bool supportedPanchangDate(std::string_view date);
using engine::civilDateMs;
// The date `days` after `date` (YYYY-MM-DD); nothing for a malformed date.
std::optional<std::string> shiftCivilDate(std::string_view date, int days);
// The local date in `zone` at `t`.
std::string formatPanchangDateInTimezone(engine::Instant t, std::string_view zone);
std::string todayInTimezone(std::string_view zone, engine::Instant now);

struct ManualLocationTexts {
  std::string label, latitude, longitude, timezone;
};
// Coordinates as an optional sign, digits and an optional fraction (or a fraction alone).
std::optional<ObserverLocation> manualObserverLocation(const ManualLocationTexts& texts);

// The route's query: every present key checked; one bad or repeated key spoils the whole, and
// `faultId` (with `faultValue`, the text it names) says in words what was wrong.
struct PanchangQuery {
  bool valid = true;
  std::string faultId;     // "error.query-latitude", "error.date-range", "error.query-zone", ...
  std::string faultValue;  // the unknown zone's name, the repeated key, ...
  std::optional<std::string> date;
  std::optional<ObserverLocation> place;
  std::optional<std::string> calendarMode;
  std::optional<std::string> ayanamsa;
  std::optional<std::string> timeFormat;
};
PanchangQuery readPanchangQuery(std::string_view query);

struct PanchangBasis {
  ObserverLocation place;
  std::string date;
  std::string calendarMode = "gregorian";
  std::string ayanamsa = "lahiri";
  std::string timeFormat = "12h";
};
// "?date=...&lat=...&lng=...&tz=...&calendar=...&ayanamsa=...&time=...&place=..."
std::string panchangRouteSearch(const PanchangBasis& basis);

using engine::getDailyPanchangInZone;
using engine::localizePanchangClock;
using engine::observerOffsetMinutes;
using engine::panchangCivilNoon;

struct PanchangInput {
  std::string date, latitude, longitude, timezone, ayanamsa;
  std::string language = "en";
  std::string region = "all";  // of the festival rules
};
struct PanchangCalculation {
  std::optional<engine::DailyPanchang> result;
  std::string error;    // set exactly when result is absent
  std::string errorId;  // the error's message id ("error.no-sunrise", ...)
};
PanchangCalculation calculatePanchang(const PanchangInput& input,
                                      const std::function<void(const std::exception&)>& onError = {});

// calculatePanchang for a request that may be superseded: the stop is checked, the thread
// yields once, the stop is checked again, and only then does the calculation start. Throws
// runtime::AbortError when stopped.
PanchangCalculation calculateLocalDailyPanchang(const PanchangInput& input, std::stop_token stop);

// Hindu date input.
struct HinduDateDraft {
  int64_t vikramSamvat = 0;
  int masaIndex = 0;  // 0 = Chaitra
  std::string paksha = "shukla";
  int pakshaTithi = 1;  // 1..15
  bool isAdhika = false;
};
HinduDateDraft hinduDateDraft(std::string_view date, const engine::DailyPanchang* record);
std::optional<std::string> hinduDateInputError(const HinduDateDraft& draft, const ObserverLocation* place);
// The same fault by message id ("error.hindu-place", "error.hindu-day").
std::optional<std::string_view> hinduDateInputErrorId(const HinduDateDraft& draft, const ObserverLocation* place);
const std::vector<std::string>& hinduMonthNames();
struct HinduDateResolution {
  std::vector<std::string> dates;  // distinct local dates (YYYY-MM-DD) in the place's zone
  std::string error;               // set exactly when dates is empty
  std::string errorId;             // the error's message id
};
HinduDateResolution resolveHinduDate(const HinduDateDraft& draft, const ObserverLocation& place,
                                     std::string_view ayanamsa,
                                     const std::function<void(const std::exception&)>& onError = {});

// Formatting, in English or Hindi ("6:05 AM" / "6:05 पूर्वाह्न", "Sunday, 5 January 2025" /
// "रविवार, 5 जनवरी 2025"); digits are international in both.
std::string formatPanchangTime(const std::optional<std::string>& localIso, std::string_view format,
                               Language language = Language::English);
std::string formatPanchangEnd(const std::optional<std::string>& endLocal,
                              const std::optional<std::string>& sunriseLocal, std::string_view format,
                              Language language = Language::English);
// A time of the Hindu day with its next-day mark: "1:46 AM +1" when the local date is the one
// after the sunrise's date ("+2" two dates on); the bare time on the sunrise's date.
std::string formatPanchangTimeMarked(const std::optional<std::string>& localIso,
                                     const std::optional<std::string>& sunriseLocal, std::string_view format,
                                     Language language = Language::English);
// How many local dates the text's date lies after the sunrise's date (0 when either is absent).
int panchangDayOffset(const std::optional<std::string>& localIso, const std::optional<std::string>& sunriseLocal);
std::string formatPanchangLongDate(std::string_view date, Language language = Language::English);
std::string formatPanchangShortDate(std::string_view date, Language language = Language::English);  // "5 Jan 2025"
std::string formatPanchangDuration(double minutes, Language language = Language::English);          // "{h}h {m}m"
std::string formatPanchangHorizonMarker(engine::Instant start, engine::Instant end, double fraction,
                                        const engine::Timezone& zone, std::string_view format,
                                        Language language = Language::English);
// "ritu.vasanta", ... for a solar month 0..11.
std::optional<std::string_view> rituIdForMasaIndex(int solarMonth);
std::string getRituForMasaIndex(int solarMonth, Language language = Language::English);
int getTithiIllumination(int tithiIndex, double completionPercentage);
std::optional<std::string> lunarLandmark(std::string_view name);

// Day horizon: percentages of [sunrise, next sunrise].
struct HorizonBar {
  std::string id;  // "abhijit", "rahu-kalam", "yamaganda", "gulika-kalam", "varjyam"
  std::string label;
  double left = 0;
  double width = 1;
};
struct PanchangDayHorizon {
  double sunset = 0;
  std::vector<HorizonBar> bars;
  std::vector<std::pair<double, std::string>> markers;  // percent, clock text
};
PanchangDayHorizon panchangDayHorizon(const engine::DailyPanchang& record, std::string_view format,
                                      Language language = Language::English);

struct PanchangShare {
  std::string title, url, text;
};
PanchangShare panchangSharePayload(const PanchangBasis& basis, const engine::DailyPanchang& record,
                                   std::string_view websiteBase, Language language = Language::English);

// Card values, as rows {id, label, value, detail?, tone?} for the page. The id names the item
// ("sunrise", "rahu-kalam", "choghadiya.amrit", "hora.sun"); tone is the quality the page
// colours ("auspicious", "inauspicious", "neutral").
runtime::Json panchangSunriseValues(const engine::DailyPanchang& record, std::string_view format,
                                    Language language = Language::English);
runtime::Json panchangSunriseAngas(const engine::DailyPanchang& record, std::string_view format,
                                   Language language = Language::English);
runtime::Json panchangTransitions(const engine::DailyPanchang& record, std::string_view format,
                                  Language language = Language::English);
struct PanchangTimeWindows {
  runtime::Json main;        // Abhijit Muhurta, Rahu Kalam, Yamaganda, Gulika Kalam
  runtime::Json additional;  // Brahma, Godhuli, Nishita, Vijaya, Amrit Kala, the two sandhyas
};
PanchangTimeWindows panchangTimeWindows(const engine::DailyPanchang& record, std::string_view format,
                                        Language language = Language::English);
// Ganda Mula, Panchaka and an active Bhadra at sunrise, or the sentence that none is reported.
std::vector<std::string> panchangCautionMessages(const engine::DailyPanchang& record,
                                                 Language language = Language::English);
runtime::Json panchangCautionWindows(const engine::DailyPanchang& record, std::string_view format,
                                     Language language = Language::English);
struct PanchangDaySummary {
  std::string heading, description;
  runtime::Json limbs, sky, notes;  // rows
};
PanchangDaySummary panchangDaySummary(const PanchangBasis& basis, const engine::DailyPanchang& record,
                                      Language language = Language::English);
// "January 2025"
std::string formatPanchangMonth(std::string_view date, Language language = Language::English);
inline std::optional<std::string> adjustPanchangDate(std::string_view date, int days) {
  return shiftCivilDate(date, days);
}

// One row of a card: {id, label, value, detail?, tone?}.
runtime::Json factRow(std::string id, std::string label, std::string value,
                      std::optional<std::string> detail = std::nullopt, std::string_view tone = {});

// The screen's view model: header, the eight cards and the share summary, as JSON for the page.
runtime::Json panchangHeaderView(const PanchangBasis& basis, const engine::DailyPanchang& record,
                                 Language language = Language::English);
runtime::Json panchangCardsView(const PanchangBasis& basis, const engine::DailyPanchang& record,
                                Language language = Language::English);
runtime::Json horizonJson(const PanchangDayHorizon& horizon);
// A place as the screen names it: a reference place, or a label or detail the screen wrote
// itself ("Custom location", "Current location"), in `language`; any other text as it is.
std::string placeDisplayName(const ObserverLocation& place, Language language);
// The picker's choices in `language`: [{id, label}] of the months (id "masa.chaitra", ...),
// of the two pakshas and of the four ayanamsas (chitrapaksha with a "note" on how it differs
// from lahiri).
runtime::Json hinduMonthChoices(Language language);
runtime::Json pakshaChoices(Language language);
runtime::Json ayanamsaChoices(Language language);

}  // namespace kirav::app
