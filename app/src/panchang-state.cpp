// Settings, observer locations, stored state, dates and the route's query of the almanac
// screen.

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <map>

#include "kirav/app/panchang-screen.hpp"
#include "kirav/engine/locale.hpp"
#include "kirav/engine/time-scales.hpp"
#include "kirav/engine/time-zones.hpp"
#include "kirav/runtime/js-string.hpp"
#include "kirav/runtime/number-text.hpp"

namespace kirav::app {

namespace {

using runtime::Json;

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// [+-]?(digits(.digits?)?|.digits)
bool coordinateText(std::string_view s) {
  std::size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  std::size_t intDigits = 0;
  while (i < s.size() && isDigit(s[i])) ++i, ++intDigits;
  std::size_t fracDigits = 0;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && isDigit(s[i])) ++i, ++fracDigits;
    if (intDigits == 0 && fracDigits == 0) return false;
  }
  // The scan must have used up the whole text, so "12N", "1e3" and "4.5.6" fail here, and so does
  // an empty text, which has no digits. Anything longer than 64 bytes is refused too.
  return i == s.size() && (intDigits > 0 || fracDigits > 0) && s.size() <= 64;
}

// The plain decimal form is checked before strtod sees the text, because strtod would also take
// "inf", "nan", hex and exponents, and would stop quietly at trailing letters.
std::optional<double> parseCoordinate(std::string_view text) {
  const std::string trimmed = runtime::trimText(text);
  if (!coordinateText(trimmed)) return std::nullopt;
  const double v = std::strtod(trimmed.c_str(), nullptr);
  if (!std::isfinite(v)) return std::nullopt;
  return v;
}

std::string boundedText(std::string_view text, std::size_t maxUnits) {
  return runtime::truncateUtf16(runtime::toWellFormedUtf8(text), maxUnits);
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// application/x-www-form-urlencoded decoding, as URLSearchParams reads a query.
std::string formDecode(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  // A '%' without two hex digits after it stays as a plain character, so "50%" and "%zz" come out
  // unchanged.
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '+') {
      out += ' ';
    } else if (s[i] == '%' && i + 2 < s.size() && hexValue(s[i + 1]) >= 0 && hexValue(s[i + 2]) >= 0) {
      out += static_cast<char>(hexValue(s[i + 1]) * 16 + hexValue(s[i + 2]));
      i += 2;
    } else {
      out += s[i];
    }
  }
  // The repair waits until the end because one character can be spread over several escapes, as in
  // "%C3%A9"; its first byte alone would look broken.
  return runtime::toWellFormedUtf8(out);
}

// The bytes are read as unsigned, so c >> 4 stays within 0 to 15 for non-ASCII text. A real plus
// sign becomes "%2B", which keeps it apart from the "+" that formDecode reads as a space.
std::string formEncode(std::string_view s) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : s) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || isDigit(static_cast<char>(c)) || c == '*' || c == '-' ||
        c == '.' || c == '_') {
      out += static_cast<char>(c);
    } else if (c == ' ') {
      out += '+';
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

template <class Options>
bool oneOfTexts(std::string_view v, const Options& options) {
  for (std::string_view o : options)
    if (v == o) return true;
  return false;
}
// A braced list cannot be deduced as a template argument, so it needs this overload. The explicit
// template argument in the call selects the template; without it this function would call itself
// without end.
bool oneOfTexts(std::string_view v, std::initializer_list<std::string_view> options) {
  return oneOfTexts<std::initializer_list<std::string_view>>(v, options);
}

// The picker shows the choices in this order. readPanchangSettings and readPanchangQuery spell out
// the same three ids, so a new id has to be added there as well.
constexpr std::array<std::string_view, 3> kAyanamsas{"lahiri", "raman", "krishnamurti"};

std::string twoDigits(unsigned v) {
  return std::string{static_cast<char>('0' + v / 10), static_cast<char>('0' + v % 10)};
}

std::string dateText(int64_t days) {
  const engine::CivilDate ymd = engine::civilFromDays(days);
  std::string year = std::to_string(ymd.year);
  while (year.size() < 4) year.insert(year.begin(), '0');
  return year + "-" + twoDigits(ymd.month) + "-" + twoDigits(ymd.day);
}

using engine::daysFromCivil;
using engine::floorDiv;
using engine::kDayMs;
using engine::kMinuteMs;

std::optional<ObserverLocation> placeFromJson(const Json& v) {
  // The schema check comes first, because the reads below rely on each field being present and of
  // its type. isObserverLocation then judges the place as a whole.
  const auto checked = observerPlaceSchema().check(v);
  if (!checked) return std::nullopt;
  const Json& c = checked.value();
  ObserverLocation p{c["label"].get<std::string>(), c["detail"].get<std::string>(), c["latitude"].get<double>(),
                     c["longitude"].get<double>(), c["timezone"].get<std::string>()};
  if (!isObserverLocation(p)) return std::nullopt;
  return p;
}

}  // namespace

PanchangSettings defaultPanchangSettings() { return {}; }

std::string panchangAyanamsaLabel(std::string_view ayanamsa, Language language) {
  if (!oneOfTexts(ayanamsa, kAyanamsas)) return std::string(ayanamsa);
  return msg("ayanamsa." + std::string(ayanamsa), language);
}

Json ayanamsaChoices(Language language) {
  Json out = Json::array();
  for (auto id : kAyanamsas) out.push_back({{"id", id}, {"label", panchangAyanamsaLabel(id, language)}});
  return out;
}

Json pakshaChoices(Language language) {
  Json out = Json::array();
  for (const char* id : {"shukla", "krishna"})
    out.push_back({{"id", id}, {"label", msg(std::string("paksha.") + id, language)}});
  return out;
}

Json hinduMonthChoices(Language language) {
  Json out = Json::array();
  // i counts only the "masa." messages, so their order in the message table has to match
  // hinduMonthNames(). More such messages than names would make at() throw.
  std::size_t i = 0;
  for (const runtime::Message& m : engine::localeMessages()) {
    if (!m.id.starts_with("masa.")) continue;
    // The picker's English names are its own ("Ashwin"); Hindi has one name for each month.
    const std::string label = language == Language::English ? hinduMonthNames().at(i) : std::string(m.hi);
    out.push_back({{"id", m.id}, {"label", label}});
    ++i;
  }
  return out;
}

std::string placeDisplayName(const ObserverLocation& p, Language language) {
  ObserverLocation shown = p;
  for (const auto& reference : panchangReferencePlaces()) {
    // A reference place keeps its name when it comes back through an address without detail.
    if (runtime::trimText(p.label) != reference.label || p.latitude != reference.latitude ||
        p.longitude != reference.longitude || p.timezone != reference.timezone)
      continue;
    // A label "Ujjain" would give "place.ujjain" and "place.ujjain.detail", so a new reference
    // place needs both messages.
    std::string id = "place." + reference.label;
    std::transform(id.begin(), id.end(), id.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    shown.label = msg(id, language);
    if (runtime::trimText(p.detail) == reference.detail) shown.detail = msg(id + ".detail", language);
    return locationName(shown);
  }
  // Words the screen wrote itself read in the chosen language; what the user typed stays.
  if (runtime::trimText(p.label) == msg("place.custom", Language::English)) shown.label = msg("place.custom", language);
  // Label and detail are matched separately, so a name the user typed stays while the detail
  // beside it is translated.
  if (runtime::trimText(p.detail) == msg("place.current", Language::English))
    shown.detail = msg("place.current", language);
  return locationName(shown);
}

const runtime::schema::Schema& observerPlaceSchema() {
  using namespace runtime::schema;
  static const Schema schema = object({
      required("label", text({.max = kMaxPlaceLabelUnits})),
      required("detail", text({.max = kMaxPlaceDetailUnits})),
      required("latitude", number({.min = -90, .max = 90})),
      required("longitude", number({.min = -180, .max = 180})),
      required("timezone", text({.min = 1, .max = kMaxTimezoneUnits})),
  });
  return schema;
}

Json toJson(const ObserverLocation& p) {
  Json j = Json::object();
  j["label"] = p.label;
  j["detail"] = p.detail;
  j["latitude"] = p.latitude;
  j["longitude"] = p.longitude;
  j["timezone"] = p.timezone;
  return j;
}

PanchangSettings readPanchangSettings(runtime::KeyValueStore& store) {
  const runtime::StoredSchema<PanchangSettings> schema =
      [](const nlohmann::json& v) -> std::optional<PanchangSettings> {
    // Exactly two entries with both names found means that there is no unknown key. One bad field
    // discards both, so a good ayanamsa beside an unknown time format also falls back to the
    // default.
    if (!v.is_object() || v.size() != 2) return std::nullopt;
    const auto a = v.find("ayanamsa");
    const auto t = v.find("timeFormat");
    if (a == v.end() || t == v.end() || !a->is_string() || !t->is_string()) return std::nullopt;
    PanchangSettings s{a->get<std::string>(), t->get<std::string>()};
    if (!oneOfTexts(s.ayanamsa, {"lahiri", "raman", "krishnamurti"}) || !oneOfTexts(s.timeFormat, {"12h", "24h"}))
      return std::nullopt;
    return s;
  };
  return runtime::readStoredValue(store, kPanchangSettingsKey, schema).value_or(defaultPanchangSettings());
}

void writePanchangSettings(runtime::KeyValueStore& store, const PanchangSettings& settings) {
  Json j = Json::object();
  j["ayanamsa"] = settings.ayanamsa;
  j["timeFormat"] = settings.timeFormat;
  store.set(kPanchangSettingsKey, runtime::writeJson(j));
}

std::optional<ObserverState> readObserverState(runtime::KeyValueStore& store) {
  const runtime::StoredSchema<ObserverState> schema = [](const nlohmann::json& v) -> std::optional<ObserverState> {
    if (!v.is_object()) return std::nullopt;
    // A key outside these four rejects the whole state. locationRequested is accepted because
    // writeObserverState writes it, but its value is not used.
    for (const auto& [key, _] : v.items()) {
      if (!oneOfTexts(key, {"place", "date", "calendarMode", "locationRequested"})) return std::nullopt;
    }
    // contains() has to come first, since operator[] on a const JSON object must not be given a
    // missing key. Without a usable place the rest is not kept either.
    const auto place = v.contains("place") ? placeFromJson(v["place"]) : std::nullopt;
    if (!place) return std::nullopt;
    ObserverState s;
    s.place = *place;
    if (v.contains("date")) {
      if (!v["date"].is_string()) return std::nullopt;
      s.date = v["date"].get<std::string>();
      if (!validPanchangDate(s.date)) s.date.clear();  // an unreadable date falls back to today
    }
    // An unknown mode rejects the state, place included, whereas a bad date text only empties the
    // date. A missing mode leaves the struct's default.
    if (v.contains("calendarMode")) {
      if (!v["calendarMode"].is_string()) return std::nullopt;
      s.calendarMode = v["calendarMode"].get<std::string>();
      if (!oneOfTexts(s.calendarMode, {"gregorian", "hindu"})) return std::nullopt;
    }
    return s;
  };
  return runtime::readStoredValue(store, kPanchangObserverKey, schema);
}

void writeObserverState(runtime::KeyValueStore& store, const ObserverState& state) {
  Json j = Json::object();
  j["place"] = toJson(state.place);
  j["date"] = state.date;
  j["calendarMode"] = state.calendarMode;
  j["locationRequested"] = true;
  store.set(kPanchangObserverKey, runtime::writeJson(j));
}

bool validPanchangDate(std::string_view t) { return engine::civilDateMs(t).has_value(); }

std::optional<std::string> shiftCivilDate(std::string_view date, int days) {
  const auto ms = civilDateMs(date);
  if (!ms) return std::nullopt;
  // Counting in days leaves month ends and leap years to the calendar conversion: "2024-02-28"
  // shifted by 2 gives "2024-03-01". The result is checked again because a shift can leave the
  // range that validPanchangDate accepts.
  const std::string shifted = dateText(*ms / kDayMs + days);
  if (!validPanchangDate(shifted)) return std::nullopt;
  return shifted;
}

std::string formatPanchangDateInTimezone(engine::Instant t, std::string_view zone) {
  // The zone's offset at this instant is added before the day is cut off: with +330 minutes, 20:00
  // UTC becomes 01:30 of the next day. floorDiv rounds down, so 1 ms before day 0 falls on day -1,
  // where plain division would give day 0.
  const int offset = observerOffsetMinutes(t, zone);
  return dateText(floorDiv(t + static_cast<int64_t>(offset) * kMinuteMs, kDayMs));
}

std::string todayInTimezone(std::string_view zone, engine::Instant now) {
  return formatPanchangDateInTimezone(now, zone);
}

std::optional<ObserverLocation> manualObserverLocation(const ManualLocationTexts& texts) {
  const auto lat = parseCoordinate(texts.latitude);
  const auto lng = parseCoordinate(texts.longitude);
  // Tests whether the texts could be read, not their values, so 0 is accepted as a coordinate.
  if (!lat || !lng) return std::nullopt;
  ObserverLocation p{boundedText(runtime::trimText(texts.label), kMaxPlaceLabelUnits), "", *lat, *lng,
                     runtime::trimText(texts.timezone)};
  if (!isObserverLocation(p)) return std::nullopt;
  return p;
}

// The query stands or falls as a whole: one bad value, one repeated key or too many bytes makes it
// invalid, and none of its values are returned. Unknown keys have no effect as long as they are
// not repeated.
PanchangQuery readPanchangQuery(std::string_view query) {
  PanchangQuery q;
  if (query.size() > kMaxQueryBytes) {
    q.valid = false;
    return q;
  }
  if (!query.empty() && query.front() == '?') query.remove_prefix(1);
  std::map<std::string, std::string, std::less<>> values;
  while (!query.empty()) {
    const auto amp = query.find('&');
    const std::string_view pair = query.substr(0, amp);
    // The npos case is handled apart because npos + 1 wraps to 0: substr would return the same
    // query and the loop would not end.
    query = amp == std::string_view::npos ? std::string_view{} : query.substr(amp + 1);
    if (pair.empty()) continue;
    const auto eq = pair.find('=');
    // Only the first "=" splits the pair, so a value may contain more of them. Keys are compared
    // after decoding, which makes "l%61t" a repeat of "lat".
    std::string key = formDecode(pair.substr(0, eq));
    std::string value = eq == std::string_view::npos ? std::string() : formDecode(pair.substr(eq + 1));
    if (!values.emplace(std::move(key), std::move(value)).second) q.valid = false;  // a repeated key
  }
  auto get = [&](std::string_view key) -> const std::string* {
    const auto it = values.find(key);
    return it == values.end() ? nullptr : &it->second;
  };
  if (const auto* date = get("date")) {
    if (validPanchangDate(*date))
      q.date = *date;
    else
      q.valid = false;
  }
  // One location key asks for a whole location. A missing latitude or longitude is passed on as an
  // empty text, which parseCoordinate refuses, so "place=X" alone makes the query invalid.
  if (get("lat") || get("lng") || get("tz") || get("place")) {
    const std::string* place = get("place");
    std::string label = place ? runtime::trimText(*place) : std::string();
    // The default label is stored in English whatever the screen language, because
    // placeDisplayName recognises it by that wording.
    if (label.empty()) label = msg("place.custom", Language::English);
    q.place = manualObserverLocation(
        {label, get("lat") ? *get("lat") : "", get("lng") ? *get("lng") : "", get("tz") ? *get("tz") : ""});
    if (!q.place) q.valid = false;
  }
  if (const auto* a = get("ayanamsa")) {
    if (oneOfTexts(*a, {"lahiri", "raman", "krishnamurti"}))
      q.ayanamsa = *a;
    else
      q.valid = false;
  }
  if (const auto* t = get("time")) {
    if (oneOfTexts(*t, {"12h", "24h"}))
      q.timeFormat = *t;
    else
      q.valid = false;
  }
  if (const auto* c = get("calendar")) {
    if (oneOfTexts(*c, {"gregorian", "hindu"}))
      q.calendarMode = *c;
    else
      q.valid = false;
  }
  // Parts read before the fault was found are dropped here, so a caller cannot pick up half a
  // query.
  if (!q.valid) return PanchangQuery{false, {}, {}, {}, {}, {}};
  return q;
}

std::string panchangRouteSearch(const PanchangBasis& b) {
  // The keys are the ones readPanchangQuery understands. The place's detail is not carried, so a
  // place read back from this text has an empty one.
  const std::array<std::pair<const char*, std::string>, 8> pairs{{
      {"date", b.date},
      {"lat", runtime::numberToString(b.place.latitude)},
      {"lng", runtime::numberToString(b.place.longitude)},
      {"tz", b.place.timezone},
      {"calendar", b.calendarMode},
      {"ayanamsa", b.ayanamsa},
      {"time", b.timeFormat},
      {"place", b.place.label},
  }};
  std::string out = "?";
  for (const auto& [key, value] : pairs) {
    if (out.size() > 1) out += '&';
    out += key;
    out += '=';
    out += formEncode(value);
  }
  return out;
}

}  // namespace kirav::app
