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
  // The trimmed copy is also what gives strtod its terminating zero, which a string_view does not
  // promise.
  const std::string trimmed = runtime::trimText(text);
  if (trimmed.empty() || trimmed.size() > 64) return std::nullopt;
  char* end = nullptr;
  const double v = std::strtod(trimmed.c_str(), &end);
  // strtod stops at the first character it cannot use, so "12.5N" leaves end short of the text and
  // is refused. It also accepts "nan" and "inf" and turns "1e999" into infinity, which is why the
  // finite check is needed as well.
  if (end != trimmed.c_str() + trimmed.size() || !std::isfinite(v)) return std::nullopt;
  return v;
}

}  // namespace

namespace {

// The message is in English whatever language the input asks for; the id beside it lets a caller
// look the text up in another one.
PanchangCalculation failedCalculation(std::string_view id) {
  return {std::nullopt, std::string(messages().text(id, Language::English)), std::string(id)};
}

}  // namespace

// Checks run in the order coordinates, zone, date, and the first that fails decides the message.
// The result holds either a record with both error fields empty or no record with both filled.
PanchangCalculation calculatePanchang(const PanchangInput& input,
                                      const std::function<void(const std::exception&)>& onError) {
  const auto lat = numberFromText(input.latitude);
  const auto lng = numberFromText(input.longitude);
  // The two emptiness tests must stay ahead of validCoordinates, since they guard the
  // dereferences.
  if (!lat || !lng || !validCoordinates(*lat, *lng)) return failedCalculation("error.coordinates");
  const std::string zone = runtime::trimText(input.timezone);
  if (!validTimezone(zone)) return failedCalculation("error.timezone");
  // The zone has to be accepted before this call, because the civil noon is worked out in it.
  const auto noon = panchangCivilNoon(input.date, zone);
  if (!noon) return failedCalculation("error.civil-date");
  try {
    engine::PanchangOptions options;
    options.ayanamsa = input.ayanamsa;
    options.language = input.language;
    options.timezone = engine::Timezone(zone);
    auto record = getDailyPanchangInZone(*noon, engine::GeoLocation{*lat, *lng, std::nullopt}, options);
    // A day without a record is an ordinary result with its own message, kept apart from the
    // exceptions handled below.
    if (!record) return failedCalculation("error.no-sunrise");
    return {std::move(record), {}, {}};
  } catch (const std::exception& e) {
    // Calling an empty std::function would throw, so the handler is tested first. It receives the
    // exception itself, before that is reduced to an id.
    if (onError) onError(e);
    return failedCalculation(panchangFailureId(e));
  }
}

// The token is looked at only before the work, once on each side of the yield, so a stop requested
// while other threads ran is still noticed. calculatePanchang does not receive it, so a
// calculation that has begun runs to its end.
PanchangCalculation calculateLocalDailyPanchang(const PanchangInput& input, std::stop_token stop) {
  runtime::checkCancellation(stop);
  std::this_thread::yield();
  runtime::checkCancellation(stop);
  return calculatePanchang(input);
}

// ---- Hindu date input

const std::vector<std::string>& hinduMonthNames() {
  // Built once on first use, so the returned reference stays valid. Positions 0 to 11 are the
  // range hinduDateInputErrorId accepts for masaIndex.
  static const std::vector<std::string> names{"Chaitra",      "Vaishakha",  "Jyeshtha", "Ashadha",
                                              "Shravana",     "Bhadrapada", "Ashwin",   "Kartika",
                                              "Margashirsha", "Pausha",     "Magha",    "Phalguna"};
  return names;
}

// Prefers the first tithi of a record, then falls back to the civil date, and with neither returns
// the draft's defaults.
HinduDateDraft hinduDateDraft(std::string_view date, const engine::DailyPanchang* record) {
  HinduDateDraft d;
  if (record && !record->tithis.empty()) {
    const auto& tithi = record->tithis.front().element;
    d.vikramSamvat = record->samvat.vikramSamvat;
    d.masaIndex = record->chandramasa.index;
    d.paksha = tithi.paksha;
    // Folds the index into a day from 1 to 15 within its half: 0 gives 1, 14 gives 15, 15 gives 1
    // again and 29 gives 15. The paksha field tells the halves apart.
    d.pakshaTithi = tithi.index % 15 + 1;
    d.isAdhika = record->chandramasa.isAdhika;
    return d;
  }
  // The date must be validated before it is cut, as substr throws when its start lies past the
  // end.
  if (validPanchangDate(date)) {
    const int year = std::atoi(std::string(date.substr(0, 4)).c_str());
    const int month = std::atoi(std::string(date.substr(5, 2)).c_str());
    // The year is an estimate that steps up in April: 2024-03 gives 2080 and 2024-04 gives 2081.
    d.vikramSamvat = year + (month >= 4 ? 57 : 56);
    d.masaIndex = month - 1;
  }
  return d;
}

// The place is checked before the day, so a draft with both wrong reports the place. A null place
// is allowed and counts as missing. The returned views point at string literals and never dangle.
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

// One Hindu day can match several civil dates, so the result is a list. A failure has an empty
// list and a message with its id.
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
    // The casts are required because brace initialisation refuses an implicit integer to double
    // conversion.
    const engine::HinduDateInput input{static_cast<double>(draft.masaIndex), static_cast<double>(draft.pakshaTithi),
                                       draft.paksha, static_cast<double>(draft.vikramSamvat), draft.isAdhika};
    HinduDateResolution out;
    for (const engine::Instant t :
         engine::convertHinduToGregorian(input, {place.latitude, place.longitude, std::nullopt}, options)) {
      std::string date = formatPanchangDateInTimezone(t, place.timezone);
      // Different instants can fall on the same civil date in the place's zone; each date is kept
      // once, in the order first met.
      if (std::find(out.dates.begin(), out.dates.end(), date) == out.dates.end()) out.dates.push_back(std::move(date));
    }
    // A search that finds nothing reports the month, while an exception reports the day.
    if (out.dates.empty()) return failed("error.hindu-month");
    return out;
  } catch (const std::exception& e) {
    if (onError) onError(e);
    return failed("error.hindu-day");
  }
}

}  // namespace kirav::app
