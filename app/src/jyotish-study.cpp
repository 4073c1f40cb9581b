#include "kirav/app/jyotish-form.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

#include "kirav/engine/chart-tables.hpp"
#include "kirav/engine/panchang.hpp"
#include "kirav/engine/time-scales.hpp"
#include "kirav/engine/time-zones.hpp"
#include "kirav/engine/validation.hpp"
#include "kirav/runtime/cancellation.hpp"
#include "kirav/runtime/js-string.hpp"
#include "kirav/runtime/number-text.hpp"

namespace kirav::app {

namespace {

using runtime::Json;
using engine::Instant;

constexpr std::int64_t kMinuteMs = 60'000;
constexpr std::int64_t kHourMs = 3'600'000;
constexpr std::int64_t kDayMs = 86'400'000;

struct Wall {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};

Instant wallAsUtc(const Wall& w) {
  return engine::daysFromCivil(w.year, static_cast<unsigned>(w.month), static_cast<unsigned>(w.day)) * kDayMs + w.hour * kHourMs + w.minute * kMinuteMs +
         w.second * 1000LL;
}

Wall utcFields(Instant t) {
  const std::int64_t days = engine::floorDiv(t, kDayMs);
  const std::int64_t ms = t - days * kDayMs;
  const auto civil = engine::civilFromDays(days);
  Wall w;
  w.year = static_cast<int>(civil.year);
  w.month = static_cast<int>(civil.month);
  w.day = static_cast<int>(civil.day);
  w.hour = static_cast<int>(ms / kHourMs);
  w.minute = static_cast<int>(ms / kMinuteMs % 60);
  w.second = static_cast<int>(ms / 1000 % 60);
  return w;
}

int offsetAt(const std::string& zone, Instant t) { return engine::resolveUtcOffset(engine::Timezone(zone), t); }

Wall wallAt(const std::string& zone, Instant t) { return utcFields(t + offsetAt(zone, t) * kMinuteMs); }

bool digits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

int number(std::string_view s) {
  int n = 0;
  for (char c : s) n = n * 10 + (c - '0');
  return n;
}

// YYYY-MM-DD and HH:MM[:S[S]], surviving a round trip through a UTC date.
std::optional<Wall> parseClock(std::string_view dateText, std::string_view timeText) {
  const std::string date = runtime::trimText(dateText), time = runtime::trimText(timeText);
  if (date.size() != 10 || date[4] != '-' || date[7] != '-') return std::nullopt;
  if (!digits(std::string_view(date).substr(0, 4)) || !digits(std::string_view(date).substr(5, 2)) ||
      !digits(std::string_view(date).substr(8, 2)))
    return std::nullopt;
  if (time.size() < 5 || time[2] != ':' || !digits(std::string_view(time).substr(0, 2)) ||
      !digits(std::string_view(time).substr(3, 2)))
    return std::nullopt;
  Wall w{number(date.substr(0, 4)), number(date.substr(5, 2)), number(date.substr(8, 2)), number(time.substr(0, 2)),
         number(time.substr(3, 2)), 0};
  if (time.size() > 5) {
    const std::string_view sec = std::string_view(time).substr(6);
    if (time[5] != ':' || sec.empty() || sec.size() > 2 || !digits(sec)) return std::nullopt;
    w.second = number(sec);
  }
  const Wall back = utcFields(wallAsUtc(w));
  if (back.year != w.year || back.month != w.month || back.day != w.day || back.hour != w.hour ||
      back.minute != w.minute || back.second != w.second)
    return std::nullopt;
  return w;
}

// Every instant at which the zone's clock shows the wall time: probes a day and a half either
// side for the offsets in force and keeps the candidates whose clock reads back the same.
std::vector<Instant> wallInstants(const Wall& wall, const std::string& zone) {
  const Instant u = wallAsUtc(wall);
  std::vector<int> offsets;
  for (int k = -36; k <= 36; k += 6) {
    const int o = offsetAt(zone, u + k * kHourMs);
    if (std::find(offsets.begin(), offsets.end(), o) == offsets.end()) offsets.push_back(o);
  }
  std::vector<Instant> out;
  for (int o : offsets) {
    const Instant c = u - o * kMinuteMs;
    const Wall back = wallAt(zone, c);
    if (back.year == wall.year && back.month == wall.month && back.day == wall.day && back.hour == wall.hour &&
        back.minute == wall.minute && back.second == wall.second &&
        std::find(out.begin(), out.end(), c) == out.end())
      out.push_back(c);
  }
  std::sort(out.begin(), out.end());
  return out;
}

std::optional<Instant> parseIsoInstant(std::string_view s) {
  // 2001-04-05T06:07:08.000Z
  if (s.size() != 24 || s[4] != '-' || s[7] != '-' || s[10] != 'T' || s[13] != ':' || s[16] != ':' || s[19] != '.' ||
      s[23] != 'Z')
    return std::nullopt;
  for (int i : {0, 1, 2, 3, 5, 6, 8, 9, 11, 12, 14, 15, 17, 18, 20, 21, 22})
    if (s[i] < '0' || s[i] > '9') return std::nullopt;
  const auto wall = parseClock(s.substr(0, 10), s.substr(11, 8));
  if (!wall) return std::nullopt;
  return wallAsUtc(*wall) + number(s.substr(20, 3));
}

std::string two(int n) { return (n < 10 ? "0" : "") + std::to_string(n); }

std::string civilDate(const Wall& w) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", w.year, w.month, w.day);
  return buf;
}

std::string twelveHour(const Wall& w) {
  const int h = w.hour % 12 == 0 ? 12 : w.hour % 12;
  return std::to_string(h) + ":" + two(w.minute) + (w.hour < 12 ? " am" : " pm");
}

std::string signName(std::string_view name, const engine::NameDisplayPreference& names) {
  return engine::getJyotishName(engine::nameQueryFor(names, name));
}

}  // namespace

const std::vector<ObserverLocation>& jyotishBirthplaces() {
  static const std::vector<ObserverLocation> places = {
      {"Ujjain", "Madhya Pradesh, India", 23.1765, 75.7885, "Asia/Kolkata"},
      {"Varanasi", "Uttar Pradesh, India", 25.3176, 82.9739, "Asia/Kolkata"},
      {"Bengaluru", "Karnataka, India", 12.9716, 77.5946, "Asia/Kolkata"},
  };
  return places;
}

std::optional<std::int64_t> birthInstant(const BirthRecord& record) { return parseIsoInstant(record.birthDate); }

std::string utcOffsetLabel(int offsetMinutes) {
  const int m = std::abs(offsetMinutes);
  return std::string(offsetMinutes < 0 ? "\u2212" : "+") + two(m / 60) + ":" + two(m % 60);
}

std::string birthCity(std::string_view location) {
  const std::string city = runtime::trimText(location.substr(0, location.find(',')));
  if (city.empty() || runtime::utf16Length(city) > 80) return "Unavailable";
  return city;
}

BirthRecordCreation createBirthRecord(const BirthForm& form, std::int64_t nowMs, std::optional<std::int64_t> chosenMs) {
  BirthRecordCreation out;
  const auto fail = [&](std::string reason, std::string error) {
    out.reason = std::move(reason);
    out.error = std::move(error);
    return out;
  };
  if (!isObserverLocation(form.birthplace) || runtime::utf16Length(locationName(form.birthplace)) > kMaxBirthLocationUnits)
    return fail("location", "Select a place with valid coordinates and an IANA timezone.");
  const auto wall = parseClock(form.birthDate, form.birthTime);
  if (!wall) return fail("clock", "Enter a valid birth date and time in the shown format.");
  std::vector<Instant> instants;
  try {
    instants = wallInstants(*wall, form.birthplace.timezone);
  } catch (const std::exception&) {
    return fail("timezone", "The selected birthplace has an invalid timezone.");
  }
  if (instants.empty()) return fail("nonexistent-time", "That local birth time does not exist at the selected birthplace.");
  Instant instant = instants.front();
  if (instants.size() > 1) {
    if (!chosenMs || std::find(instants.begin(), instants.end(), *chosenMs) == instants.end()) {
      for (Instant i : instants)
        out.choices.push_back({i, static_cast<int>((wallAsUtc(*wall) - i) / kMinuteMs)});
      return fail("ambiguous-time",
                  "That local birth time occurs twice at the selected birthplace. An exact instant needs the recorded "
                  "UTC offset.");
    }
    instant = *chosenMs;
  }
  if (instant > nowMs) return fail("future-time", "Birth date and time cannot be in the future.");
  try {
    engine::validateDate(instant);
  } catch (const std::exception&) {
    return fail("out-of-range", "Enter a birth date from 1900 onwards.");
  }
  BirthRecord r;
  r.name = runtime::trimText(form.name);
  if (form.gender == "male" || form.gender == "female") r.gender = form.gender;
  r.birthDate = engine::toIsoString(instant);
  r.latitude = form.birthplace.latitude;
  r.longitude = form.birthplace.longitude;
  r.timezone = form.birthplace.timezone;
  r.timezoneOffsetMinutes =
      static_cast<int>(std::lround(static_cast<double>(wallAsUtc(*wall) - instant) / kMinuteMs));
  r.location = locationName(form.birthplace);
  out.record = std::move(r);
  return out;
}

BirthForm birthRecordForm(const BirthRecord& record) {
  BirthForm form;
  form.name = record.name;
  form.gender = record.gender.value_or("");
  if (const auto t = birthInstant(record)) {
    try {
      const Wall w = wallAt(record.timezone, *t);
      form.birthDate = civilDate(w);
      form.birthTime = two(w.hour) + ":" + two(w.minute) + (w.second ? ":" + two(w.second) : "");
    } catch (const std::exception&) {
    }
  }
  for (const auto& p : jyotishBirthplaces()) {
    if (p.timezone == record.timezone && p.latitude == record.latitude && p.longitude == record.longitude) {
      form.birthplace = p;
      return form;
    }
  }
  form.birthplace = ObserverLocation{record.location, "", record.latitude, record.longitude, record.timezone};
  return form;
}

std::string birthRecordJson(const BirthRecord& r) {
  Json j = Json::object();
  j["name"] = r.name;
  if (r.gender) j["gender"] = *r.gender;
  j["birthDate"] = r.birthDate;
  j["latitude"] = r.latitude;
  j["longitude"] = r.longitude;
  j["timezone"] = r.timezone;
  j["timezoneOffsetMinutes"] = r.timezoneOffsetMinutes;
  j["location"] = r.location;
  return runtime::writeJson(j);
}

std::optional<BirthRecord> readBirthRecord(std::string_view text) {
  auto parsed = runtime::parseJson(text, {.maxBytes = 64 * 1024, .maxDepth = 4});
  if (!parsed) return std::nullopt;
  const Json& j = parsed.value();
  if (!j.is_object()) return std::nullopt;
  for (const auto& [key, value] : j.items()) {
    static constexpr std::array<std::string_view, 8> known = {"name",     "gender",   "birthDate",
                                                              "latitude", "longitude", "timezone",
                                                              "timezoneOffsetMinutes", "location"};
    if (std::find(known.begin(), known.end(), key) == known.end()) return std::nullopt;
  }
  const auto isText = [&](const char* k) { return j.contains(k) && j[k].is_string(); };
  const auto isNumber = [&](const char* k) { return j.contains(k) && j[k].is_number(); };
  if (!isText("name") || !isText("birthDate") || !isText("timezone") || !isText("location") || !isNumber("latitude") ||
      !isNumber("longitude") || !isNumber("timezoneOffsetMinutes"))
    return std::nullopt;
  BirthRecord r;
  r.name = j["name"].get<std::string>();
  if (j.contains("gender")) {
    if (!j["gender"].is_string()) return std::nullopt;
    const auto g = j["gender"].get<std::string>();
    if (g != "male" && g != "female") return std::nullopt;
    r.gender = g;
  }
  r.birthDate = j["birthDate"].get<std::string>();
  r.latitude = j["latitude"].get<double>();
  r.longitude = j["longitude"].get<double>();
  r.timezone = j["timezone"].get<std::string>();
  r.timezoneOffsetMinutes = static_cast<int>(j["timezoneOffsetMinutes"].get<double>());
  r.location = j["location"].get<std::string>();
  // Outside what the form can create: the record is not ours to compute from.
  if (runtime::utf16Length(r.name) > kMaxBirthNameUnits || runtime::utf16Length(r.location) > kMaxBirthLocationUnits ||
      !validCoordinates(r.latitude, r.longitude) || !validTimezone(r.timezone) || !birthInstant(r))
    return std::nullopt;
  return r;
}

std::string relationshipPairKey(const BirthRecord& personal, const BirthRecord& partner) {
  const auto part = [](const BirthRecord& r) {
    return r.birthDate + "|" + runtime::numberToString(r.latitude) + "|" + runtime::numberToString(r.longitude) + "|" +
           r.timezone;
  };
  const std::string text = part(personal) + "::" + part(partner);
  std::int32_t h = 5381;
  // One step per code point, with its first UTF-16 unit.
  for (std::size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    std::uint32_t cp = c;
    std::size_t len = 1;
    if (c >= 0xF0) cp = c & 0x07, len = 4;
    else if (c >= 0xE0) cp = c & 0x0F, len = 3;
    else if (c >= 0xC0) cp = c & 0x1F, len = 2;
    for (std::size_t k = 1; k < len && i + k < text.size(); ++k)
      cp = (cp << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    i += len;
    const std::uint32_t unit = cp >= 0x10000 ? 0xD800 + ((cp - 0x10000) >> 10) : cp;
    h = static_cast<std::int32_t>(static_cast<std::uint32_t>(h) * 33u) ^ static_cast<std::int32_t>(unit);
  }
  std::uint32_t u = static_cast<std::uint32_t>(h);
  std::string digits36;
  do {
    digits36.insert(digits36.begin(), "0123456789abcdefghijklmnopqrstuvwxyz"[u % 36]);
    u /= 36;
  } while (u);
  return "pair-" + digits36;
}

StoredRecords readStoredRecords(runtime::KeyValueStore& store) {
  StoredRecords out;
  const auto personal = store.get(kPersonalProfileKey);
  const auto partner = store.get(kPartnerProfileKey);
  if (personal) out.personal = readBirthRecord(*personal);
  if (partner) out.partner = readBirthRecord(*partner);
  std::optional<std::string> order;
  try {
    order = store.get(kPartnerStudyKey);
  } catch (const runtime::StorageError&) {
  }
  if (order && out.personal && out.partner) {
    auto parsed = runtime::parseJson(*order, {.maxBytes = 4096, .maxDepth = 2});
    if (parsed && parsed.value().is_object()) {
      const Json& j = parsed.value();
      if (j.size() == 2 && j.contains("order") && j["order"].is_string() && j.contains("pairKey") &&
          j["pairKey"].is_string()) {
        const auto o = j["order"].get<std::string>();
        if ((o == "self-vara" || o == "partner-vara") &&
            j["pairKey"].get<std::string>() == relationshipPairKey(*out.personal, *out.partner))
          out.order = o;
      }
    }
  }
  return out;
}

void writePartnerOrder(runtime::KeyValueStore& store, std::string_view order, const BirthRecord& personal,
                       const BirthRecord& partner) {
  Json j = Json::object();
  j["order"] = std::string(order);
  j["pairKey"] = relationshipPairKey(personal, partner);
  store.set(kPartnerStudyKey, runtime::writeJson(j));
}

std::optional<std::vector<BirthFact>> birthRecordFactsFor(const BirthRecord& record, int moonSign, int lagnaSign) {
  const auto t = birthInstant(record);
  if (!t) return std::nullopt;
  const engine::GeoLocation where{record.latitude, record.longitude, std::nullopt};
  engine::PanchangOptions options;
  options.ayanamsa = "lahiri";
  options.language = "en";
  options.masaSystem = "purnimanta";
  options.computeEndTimes = false;
  options.timezone = engine::Timezone(record.timezone);
  const auto panchang = engine::getInstantPanchang(*t, where, options);
  if (!panchang) return std::nullopt;
  std::vector<BirthFact> facts;
  const Wall wall = wallAt(record.timezone, *t);
  const auto fact = [&](std::string id, std::string label, std::string value, std::string detail) {
    facts.push_back({std::move(id), std::move(label), std::move(value), std::move(detail)});
  };
  fact("birth-date", "Birth date", formatPanchangLongDate(civilDate(wall)), "The date of birth in the Gregorian calendar.");
  fact("birth-time", "Birth time", twelveHour(wall), "Sets the rising sign and house positions.");
  fact("birthplace", "Birthplace", record.location, "The location used to calculate the birth chart.");
  fact("timezone", "Timezone", record.timezone, "Converts local birth time to universal time.");
  fact("coordinates", "Coordinates",
       runtime::toFixed(record.latitude, 4) + "°, " + runtime::toFixed(record.longitude, 4) + "°",
       "Latitude and longitude of the birthplace.");
  fact("ayanamsa", "Ayanamsa", "Lahiri", "The correction that aligns zodiac positions with the stars.");
  fact("tithi", "Tithi", panchang->tithi.name, "The lunar day, measured by the Moon’s angle from the Sun.");
  fact("vara", "Vara", panchang->vara.name, "The weekday counted from the preceding local sunrise.");
  fact("nakshatra", "Nakshatra", panchang->nakshatra.name + ", Pada " + std::to_string(panchang->nakshatra.pada),
       "The Moon’s star division; Pada identifies one of its four quarters.");
  fact("yoga", "Yoga", panchang->yoga.name, "One of 27 divisions of the Sun and Moon’s combined zodiac positions.");
  fact("karana", "Karana", panchang->karana.name, "Half of a Tithi, or lunar day.");
  fact("chandra-masa", "Chandra Masa", panchang->chandramasa.name + (panchang->chandramasa.isAdhika ? " (Adhika)" : ""),
       "The lunar month in the Purnimanta calendar, where months end at full Moon.");
  fact("vikram-samvat", "Vikram Samvat",
       "VS " + std::to_string(panchang->samvat.vikramSamvat) + " (" + panchang->samvat.vikramSamvatsara + ")",
       "The calendar year and its name in a repeating 60 year cycle.");
  fact("chandra-rashi", "Chandra Rashi", std::string(engine::rashiNames[moonSign]),
       "The Moon’s zodiac sign at birth.");
  fact("lagna", "Lagna", std::string(engine::rashiNames[lagnaSign]),
       "The zodiac sign rising on the eastern horizon at birth.");
  return facts;
}

runtime::Json birthFactsView(const BirthFoundation& foundation, const engine::NameDisplayPreference& names,
                             Language language) {
  Json out = Json::array();
  for (const auto& f : foundation.facts) {
    std::string value = f.value;
    if (f.id == "chandra-rashi" || f.id == "lagna") value = signName(value, names);
    out.push_back({{"id", f.id},
                   {"label", msg("jyotish.fact." + f.id, language)},
                   {"value", value},
                   {"detail", msg("jyotish.fact." + f.id + ".detail", language)}});
  }
  return out;
}

}  // namespace kirav::app
