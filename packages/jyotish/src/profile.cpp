// Birth profiles: creation from the form, the stored record and its strict reading, the pair
// key of the pairing order, and the derived texts.

#include "kirav/jyotish/profile.hpp"

#include <cmath>
#include <cstdint>

#include "kirav/engine/errors.hpp"
#include "kirav/engine/time-zones.hpp"
#include "kirav/engine/validation.hpp"
#include "kirav/jyotish/study-date.hpp"
#include "kirav/runtime/clock.hpp"
#include "kirav/runtime/js-string.hpp"
#include "kirav/runtime/number-text.hpp"

namespace kirav::jyotish {

using engine::Instant;
using runtime::Json;

namespace {

constexpr std::string_view kUnavailable = "Unavailable";

// Leaves ok at its default; createJyotishProfile sets it when it succeeds.
JyotishProfileResult refused(std::string_view reason, std::string_view error) {
  JyotishProfileResult r;
  r.reason = reason;
  r.error = error;
  return r;
}

// A plain comparison does not depend on the locale and accepts negative char values, which
// std::isdigit does not allow.
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Does no checking: callers make sure that the text is all digits, and they pass at most four, so
// the sum cannot overflow.
int digitsValue(std::string_view s) {
  int v = 0;
  for (char c : s) v = v * 10 + (c - '0');
  return v;
}

bool allDigits(std::string_view s) {
  for (char c : s)
    if (!isDigit(c)) return false;
  // Empty text has no wrong character but is not a number, so it is refused here.
  return !s.empty();
}

// YYYY-MM-DD and HH:MM[:S[S]], each field surviving a round trip through a UTC date.
std::optional<BirthWallTime> parseClock(std::string_view dateText, std::string_view timeText) {
  const std::string date = runtime::trimText(dateText), time = runtime::trimText(timeText);
  // The exact length comes first, so the fixed positions read below exist.
  if (date.size() != 10 || date[4] != '-' || date[7] != '-') return std::nullopt;
  if (!allDigits(std::string_view(date).substr(0, 4)) || !allDigits(std::string_view(date).substr(5, 2)) ||
      !allDigits(std::string_view(date).substr(8, 2)))
    return std::nullopt;
  if (time.size() < 5 || time[2] != ':' || !allDigits(std::string_view(time).substr(0, 2)) ||
      !allDigits(std::string_view(time).substr(3, 2)))
    return std::nullopt;
  int second = 0;
  if (time.size() > 5) {
    // For "12:30:" the position equals the length, which gives an empty view rather than an
    // exception, and the next line refuses it. One digit is enough, so "12:30:7" means second 7.
    const std::string_view rest = std::string_view(time).substr(6);
    if (time[5] != ':' || rest.empty() || rest.size() > 2 || !allDigits(rest)) return std::nullopt;
    second = digitsValue(rest);
  }
  const BirthWallTime w{digitsValue(date.substr(0, 4)), digitsValue(date.substr(5, 2)), digitsValue(date.substr(8, 2)),
                        digitsValue(time.substr(0, 2)), digitsValue(time.substr(3, 2)), second};
  // The digits alone could spell an impossible time. 30 February cannot come back from a UTC date
  // as itself, so the comparison refuses it.
  if (wallTimeFromUtcMs(wallTimeAsUtcMs(w)) != w) return std::nullopt;
  return w;
}

// "UTC+05:30", "UTC−05:00" (U+2212), seconds appended when the clock has them.
std::string offsetLabel(int seconds) {
  std::string out = seconds < 0 ? "UTC\u2212" : "UTC+";
  // The sign is already written, so the fields are cut from the absolute value. -12600 gives 3
  // hours and 30 minutes, "UTC−03:30"; 19270 leaves 10 seconds over and gives "UTC+05:21:10".
  const int a = std::abs(seconds);
  auto two = [](int v) { return std::string{static_cast<char>('0' + v / 10), static_cast<char>('0' + v % 10)}; };
  out += two(a / 3600) + ":" + two(a / 60 % 60);
  if (a % 60) out += ":" + two(a % 60);
  return out;
}

// The limit counts UTF-16 units, not bytes: a character above the BMP takes four bytes but counts
// as two. Malformed text is refused before it is measured.
bool withinUnits(std::string_view text, std::size_t units) {
  return runtime::isWellFormedUtf8(text) && runtime::utf16Length(text) <= units;
}

// YYYY-MM-DDTHH:MM:SS.mmmZ exactly as written by toIsoString, within the date range.
std::optional<Instant> parseIsoInstant(std::string_view t) {
  if (t.size() != 24 || t[4] != '-' || t[7] != '-' || t[10] != 'T' || t[13] != ':' || t[16] != ':' || t[19] != '.' ||
      t[23] != 'Z')
    return std::nullopt;
  // Covers every position that is not a separator, so digitsValue receives digits only.
  for (std::size_t i : {0, 1, 2, 3, 5, 6, 8, 9, 11, 12, 14, 15, 17, 18, 20, 21, 22})
    if (!isDigit(t[i])) return std::nullopt;
  const BirthWallTime w{digitsValue(t.substr(0, 4)),  digitsValue(t.substr(5, 2)),  digitsValue(t.substr(8, 2)),
                        digitsValue(t.substr(11, 2)), digitsValue(t.substr(14, 2)), digitsValue(t.substr(17, 2))};
  // BirthWallTime ends at whole seconds, so the milliseconds are added separately.
  const Instant ms = wallTimeAsUtcMs(w) + digitsValue(t.substr(20, 3));
  // Writing the instant back catches well-shaped but impossible dates such as month 13, whose text
  // cannot come out the same.
  if (engine::toIsoString(ms) != t) return std::nullopt;
  return ms;
}

// Number(text) for a decimal text (JavaScript whitespace trimmed); nothing when blank or not a
// number.
std::optional<double> decimalNumber(std::string_view text) {
  const std::string s = runtime::trimText(text);
  if (s.empty() || s.size() > kMaxCoordinateTextBytes) return std::nullopt;
  std::size_t i = 0;
  if (s[i] == '+' || s[i] == '-') ++i;
  if (s.compare(i, std::string::npos, "Infinity") == 0) return std::nullopt;  // never finite
  // Counts digits on both sides of the point, so "5." and ".5" pass while "." and a lone sign do
  // not.
  std::size_t digits = 0;
  while (i < s.size() && isDigit(s[i])) ++i, ++digits;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && isDigit(s[i])) ++i, ++digits;
  }
  if (digits == 0) return std::nullopt;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    std::size_t exponent = 0;
    while (i < s.size() && isDigit(s[i])) ++i, ++exponent;
    if (exponent == 0) return std::nullopt;
  }
  // Anything left over, as in "12abc", refuses the whole text; strtod would quietly stop at the
  // "a".
  if (i != s.size()) return std::nullopt;
  // The scan above has ruled out the hexadecimal and "nan" forms that strtod also accepts. A huge
  // exponent such as "1e999" still gives infinity, so callers that need a finite value must test
  // for it.
  return std::strtod(s.c_str(), nullptr);
}

// A value that is already a double passes through as it is; range and finiteness are left to the
// caller.
std::optional<double> coordinate(const std::variant<double, std::string>& v) {
  if (const double* d = std::get_if<double>(&v)) return *d;
  return decimalNumber(std::get<std::string>(v));
}

// The part of a profile that counts for the pair key. Name, gender and location are left out, so
// changing them does not affect a saved study order.
std::string profileText(const JyotishProfile& p) {
  std::string out = p.birthDate;
  out += '|';
  runtime::appendNumberText(out, p.latitude);
  out += '|';
  runtime::appendNumberText(out, p.longitude);
  out += '|';
  out += p.timezone;
  return out;
}

// Keeps two cases apart: nothing stored gives an empty result, while a stored text that cannot be
// read as a profile throws.
std::optional<JyotishProfile> readStrict(runtime::KeyValueStore& store, std::string_view key) {
  const std::optional<std::string> text = store.get(key);
  if (!text) return std::nullopt;
  auto profile = parseJyotishProfile(*text);
  if (!profile) throw InvalidSavedRecord();
  return profile;
}

// Gives the same empty result for a missing record and an unreadable one.
std::optional<JyotishProfile> readTolerant(runtime::KeyValueStore& store, std::string_view key) {
  const std::optional<std::string> text = store.get(key);
  if (!text) return std::nullopt;
  return parseJyotishProfile(*text);
}

}  // namespace

// Turns the form into a profile or a refusal with a reason. Sizes are checked first, then the
// place, because the wall time can be resolved only with a valid zone; the future and range checks
// need the resolved instant and so come last.
JyotishProfileResult createJyotishProfile(const JyotishForm& form, Instant now, std::optional<Instant> chosenInstant) {
  const engine::ObserverLocation& place = form.birthplace;
  const bool genderKnown = !form.gender || *form.gender == "male" || *form.gender == "female";
  // Label and detail are checked one by one before their lengths are added, so the sum is taken
  // over well-formed text. A missing gender is allowed, but one that is given must be a known
  // value.
  if (!withinUnits(form.name, kMaxProfileNameUnits) || !genderKnown || form.birthDate.size() > kMaxClockTextBytes ||
      form.birthTime.size() > kMaxClockTextBytes || !withinUnits(place.label, kMaxLocationUnits) ||
      !withinUnits(place.detail, kMaxLocationUnits) ||
      runtime::utf16Length(place.label) + runtime::utf16Length(place.detail) > kMaxLocationUnits ||
      place.timezone.size() > kMaxCoordinateTextBytes || !runtime::isWellFormedUtf8(place.timezone))
    return refused(kReasonInvalidArguments, "Shorten the name or the birthplace and try again.");
  if (!engine::isObserverLocation(place))
    return refused(kReasonLocation, "Select a place with valid coordinates and an IANA timezone.");
  const std::optional<BirthWallTime> wall = parseClock(form.birthDate, form.birthTime);
  if (!wall) return refused(kReasonClock, "Enter a valid birth date and time in the shown format.");

  std::vector<Instant> instants;
  try {
    // Gives every instant at which the zone's clocks show this time: none when they skip it, two
    // when they are set back over it.
    instants = birthWallTimeToInstants(*wall, place.timezone);
  } catch (const WallClockError&) {
    return refused(kReasonTimezone, "The selected birthplace has an invalid timezone.");
  }
  if (instants.empty())
    return refused(kReasonNonexistentTime, "That local birth time does not exist at the selected birthplace.");
  Instant instant = instants.front();
  if (instants.size() > 1) {
    // The caller's choice counts only if it is one of the two candidates. A choice left over from
    // another date or place leads to the refusal that lists the current ones. For a time that
    // occurs once, the choice is ignored.
    if (chosenInstant && (*chosenInstant == instants[0] || *chosenInstant == instants[1])) {
      instant = *chosenInstant;
    } else {
      JyotishProfileResult r = refused(kReasonAmbiguousTime,
                                       "That local birth time occurs twice at the selected birthplace. An exact "
                                       "instant needs the recorded UTC offset.");
      for (Instant t : instants) {
        // The offset is the wall time read as UTC minus the true instant. For a wall time of
        // 01:30, the instant 00:30 UTC gives 3600 seconds and 01:30 UTC gives 0.
        const int offset = static_cast<int>((wallTimeAsUtcMs(*wall) - t) / 1000);
        r.choices.push_back({t, offset, offsetLabel(offset)});
      }
      return r;
    }
  }
  if (instant > now) return refused(kReasonFutureTime, "Birth date and time cannot be in the future.");
  try {
    engine::validateDate(instant);
  } catch (const engine::PanchangError&) {
    return refused(kReasonOutOfRange, "Enter a birth date from 1900 onwards.");
  }

  JyotishProfileResult r;
  r.ok = true;
  JyotishProfile p;
  p.name = runtime::trimText(form.name);
  p.gender = form.gender;
  // Stored as the UTC instant, not as the entered clock time; profileToJyotishForm recovers the
  // clock time by means of the timezone.
  p.birthDate = engine::toIsoString(instant);
  p.latitude = place.latitude;
  p.longitude = place.longitude;
  p.timezone = place.timezone;
  // Historical offsets can include seconds, so the value is rounded to whole minutes: 19270
  // seconds are about 321.17 minutes and are stored as 321. Dividing as double keeps the fraction
  // for the rounding.
  p.timezoneOffsetMinutes = static_cast<int>(runtime::mathRound(static_cast<double>(wallTimeAsUtcMs(*wall) - instant) /
                                                                static_cast<double>(engine::kMinuteMs)));
  p.location = engine::locationName(place);
  r.profile = std::move(p);
  return r;
}

JyotishProfileResult createJyotishProfile(const JyotishForm& form) {
  return createJyotishProfile(form, runtime::systemClock().wallMs());
}

// Near inverse of createJyotishProfile. A birth time that occurs twice loses its choice here,
// since the form has no field for the offset, so creating from this form needs the chosen instant
// again. An unreadable birthDate leaves date and time unset.
JyotishForm profileToJyotishForm(const JyotishProfile& profile) {
  JyotishForm form;
  form.name = profile.name;
  form.gender = profile.gender;
  const std::optional<Instant> birth = parseIsoInstant(profile.birthDate);
  if (birth) {
    const BirthWallTime w = instantToBirthWallTime(*birth, profile.timezone);
    auto two = [](int v) { return std::string{static_cast<char>('0' + v / 10), static_cast<char>('0' + v % 10)}; };
    // Padded to four digits, because parseClock accepts no other length.
    std::string year = std::to_string(w.year);
    while (year.size() < 4) year.insert(year.begin(), '0');
    form.birthDate = year + "-" + two(w.month) + "-" + two(w.day);
    form.birthTime = two(w.hour) + ":" + two(w.minute);
    // Seconds are kept when present, so that submitting the form again gives the same instant.
    if (w.second != 0) form.birthTime += ":" + two(w.second);
  }
  // An exact match on zone and coordinates brings back the reference place with its label and
  // detail. Otherwise the stored location goes whole into the label.
  for (const engine::ObserverLocation& place : jyotishBirthplaces())
    if (place.timezone == profile.timezone && place.latitude == profile.latitude &&
        place.longitude == profile.longitude) {
      form.birthplace = place;
      return form;
    }
  form.birthplace = {profile.location, "", profile.latitude, profile.longitude, profile.timezone};
  return form;
}

const std::vector<engine::ObserverLocation>& jyotishBirthplaces() { return engine::panchangReferencePlaces(); }
// Relies on the list of reference places not being empty.
const engine::ObserverLocation& defaultJyotishBirthplace() { return jyotishBirthplaces().front(); }

Json jyotishProfileJson(const JyotishProfile& p) {
  Json j = Json::object();
  j["name"] = p.name;
  // Left out when unset rather than written as null, because jyotishProfileFromJson refuses a
  // gender that is not a string.
  if (p.gender) j["gender"] = *p.gender;
  j["birthDate"] = p.birthDate;
  j["latitude"] = p.latitude;
  j["longitude"] = p.longitude;
  j["timezone"] = p.timezone;
  j["timezoneOffsetMinutes"] = p.timezoneOffsetMinutes;
  j["location"] = p.location;
  return j;
}

std::string writeJyotishProfile(const JyotishProfile& profile) {
  return runtime::writeJson(jyotishProfileJson(profile));
}

// Must accept whatever jyotishProfileJson writes, so a change to the keys or limits belongs in
// both. Unknown keys are ignored; a wrong type or value refuses the whole record.
std::optional<JyotishProfile> jyotishProfileFromJson(const Json& v) {
  if (!v.is_object()) return std::nullopt;
  // Returns a pointer into v, so no text is copied until the record has passed its checks.
  auto text = [&](const char* key) -> const std::string* {
    auto it = v.find(key);
    return it != v.end() && it->is_string() ? it->get_ptr<const std::string*>() : nullptr;
  };
  auto number = [&](const char* key) -> std::optional<double> {
    auto it = v.find(key);
    if (it == v.end() || !it->is_number()) return std::nullopt;
    return it->get<double>();
  };
  const std::string *name = text("name"), *birthDate = text("birthDate"), *zone = text("timezone"),
                    *location = text("location");
  const auto latitude = number("latitude"), longitude = number("longitude"), offset = number("timezoneOffsetMinutes");
  if (!name || !birthDate || !zone || !location || !latitude || !longitude || !offset) return std::nullopt;
  JyotishProfile p;
  if (auto g = v.find("gender"); g != v.end()) {
    if (!g->is_string() || (*g != "male" && *g != "female")) return std::nullopt;
    p.gender = g->get<std::string>();
  }
  // What creation can produce: anything else is not a record of ours.
  const std::optional<Instant> birth = parseIsoInstant(*birthDate);
  if (!birth || *birth < engine::kSupportedStartMs || *birth > engine::kSupportedEndMs) return std::nullopt;
  // The location may be two units longer than the form's limit, which applies to label plus
  // detail, while the profile holds the single text built from them.
  if (!withinUnits(*name, kMaxProfileNameUnits) || !withinUnits(*location, kMaxLocationUnits + 2)) return std::nullopt;
  if (!engine::validCoordinates(*latitude, *longitude) || !engine::validTimezone(*zone)) return std::nullopt;
  // Whole minutes, at most a day either way: 330 passes, 330.5 and 1441 do not. This also keeps
  // the cast to int below within range.
  if (std::trunc(*offset) != *offset || std::fabs(*offset) > 24 * 60) return std::nullopt;
  p.name = *name;
  p.birthDate = *birthDate;
  p.latitude = *latitude;
  p.longitude = *longitude;
  p.timezone = *zone;
  p.timezoneOffsetMinutes = static_cast<int>(*offset);
  p.location = *location;
  return p;
}

std::optional<JyotishProfile> parseJyotishProfile(std::string_view text) {
  const runtime::JsonResult parsed =
      runtime::parseJson(text, runtime::JsonLimits{runtime::MAX_STORAGE_VALUE_BYTES, 16});
  if (!parsed) return std::nullopt;
  return jyotishProfileFromJson(parsed.value());
}

// The load functions throw on a damaged record, while the read functions further down treat it as
// absent.
std::optional<JyotishProfile> loadJyotishProfile(runtime::KeyValueStore& store) {
  return readStrict(store, kProfileKey);
}
std::optional<JyotishProfile> loadJyotishPartnerProfile(runtime::KeyValueStore& store) {
  return readStrict(store, kPartnerProfileKey);
}
std::optional<JyotishProfile> readJyotishProfile(runtime::KeyValueStore& store) {
  return readTolerant(store, kProfileKey);
}
std::optional<JyotishProfile> readJyotishPartnerProfile(runtime::KeyValueStore& store) {
  return readTolerant(store, kPartnerProfileKey);
}
// Leaves the saved study order alone. If the birth data changed, the pair key no longer matches
// and the old order is ignored when loaded.
void saveJyotishProfile(runtime::KeyValueStore& store, const JyotishProfile& profile) {
  store.set(kProfileKey, writeJyotishProfile(profile));
}
void saveJyotishPartnerProfile(runtime::KeyValueStore& store, const JyotishProfile& profile) {
  store.set(kPartnerProfileKey, writeJyotishProfile(profile));
}
void removeJyotishProfile(runtime::KeyValueStore& store) { store.remove(kProfileKey); }
void removeJyotishPartnerProfile(runtime::KeyValueStore& store) { store.remove(kPartnerProfileKey); }

// The key is saved with the study order, so a change to the text, the separators, the seed or the
// multiplier would make saved orders stop matching. It depends on who comes first: swapping the
// two people hashes a different text.
std::string relationshipPairKey(const JyotishProfile& personal, const JyotishProfile& partner) {
  const std::string text = profileText(personal) + "::" + profileText(partner);
  int32_t h = 5381;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const char32_t cp = runtime::readCodePoint(text, pos);
    // The first UTF-16 unit of the code point: the high surrogate above the BMP.
    const uint32_t unit = cp > 0xFFFF ? 0xD800 + ((cp - 0x10000) >> 10) : cp;
    // Multiplies as unsigned because the product is meant to wrap, and signed overflow is
    // undefined. A text starting with "1" (49) turns 5381 into 177573 and then, after the
    // exclusive or, 177556.
    h = static_cast<int32_t>(static_cast<uint32_t>(h) * 33u) ^ static_cast<int32_t>(unit);
  }
  // Taken as unsigned so that the remainder below cannot be negative.
  uint32_t u = static_cast<uint32_t>(h);
  std::string digits;
  // Digits come out lowest first and are put in front: 71 gives "z", then "1z". The do loop writes
  // "0" for zero, where a while loop would write nothing.
  do {
    digits.insert(digits.begin(), "0123456789abcdefghijklmnopqrstuvwxyz"[u % 36]);
    u /= 36;
  } while (u);
  return "pair-" + digits;
}

std::optional<std::string> establishedPartnerStudyOrder(std::optional<std::string_view> order,
                                                        std::optional<std::string_view> pairKey,
                                                        const JyotishProfile* personal, const JyotishProfile* partner) {
  if (!personal || !partner || !order || !pairKey) return std::nullopt;
  if (*order != kSelfVara && *order != kPartnerVara) return std::nullopt;
  // The key is recomputed from the current profiles, so an order chosen for other birth data does
  // not carry over.
  if (*pairKey != relationshipPairKey(*personal, *partner)) return std::nullopt;
  // Returned as a copy because the view may point into parsed JSON that its owner is about to
  // release.
  return std::string(*order);
}

// The order is optional, so a standard exception from the store, like unreadable JSON, ends as no
// order.
std::optional<std::string> loadPartnerStudyOrder(runtime::KeyValueStore& store, const JyotishProfile* personal,
                                                 const JyotishProfile* partner) {
  try {
    const std::optional<std::string> text = store.get(kPartnerStudyOrderKey);
    if (!text) return std::nullopt;
    const runtime::JsonResult parsed = runtime::parseJson(*text, runtime::JsonLimits{64 * 1024, 8});
    if (!parsed || !parsed.value().is_object()) return std::nullopt;
    const Json& v = parsed.value();
    auto member = [&](const char* key) -> std::optional<std::string_view> {
      auto it = v.find(key);
      if (it == v.end() || !it->is_string()) return std::nullopt;
      return std::string_view(*it->get_ptr<const std::string*>());
    };
    return establishedPartnerStudyOrder(member("order"), member("pairKey"), personal, partner);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// The order is written unchecked; one that is neither kSelfVara nor kPartnerVara is dropped when
// loaded.
void savePartnerStudyOrder(runtime::KeyValueStore& store, std::string_view order, const JyotishProfile& personal,
                           const JyotishProfile& partner) {
  Json j = Json::object();
  j["order"] = std::string(order);
  j["pairKey"] = relationshipPairKey(personal, partner);
  store.set(kPartnerStudyOrderKey, runtime::writeJson(j));
}

void clearPartnerStudyOrder(runtime::KeyValueStore& store) { store.remove(kPartnerStudyOrderKey); }

// Date and time succeed or fail together: an exception or an empty result makes both texts
// "Unavailable".
JyotishBirthTexts formatJyotishBirth(const JyotishProfile& profile) {
  try {
    if (auto texts = formatJyotishBirthRecord(profile)) return {texts->date, texts->time};
  } catch (const std::exception&) {
  }
  return {std::string(kUnavailable), std::string(kUnavailable)};
}

// Returns the message of the first check that fails, or nothing when the draft is valid. Unlike
// createJyotishProfile it does not compare the time with now.
std::optional<std::string> validateJyotishProfile(const JyotishProfileDraft& draft) {
  const BirthWallTime& w = draft.birthDate;
  if (w.year < 1 || w.year > 275'760 || wallTimeFromUtcMs(wallTimeAsUtcMs(w)) != w)
    return "Enter a valid local birth date and time.";
  if (draft.timezone.size() > kMaxCoordinateTextBytes)
    return "Select a birthplace with a valid timezone from the search results.";
  try {
    // A time skipped by a clock change has no instant of its own, so converting there and back
    // gives a different clock time.
    if (instantToBirthWallTime(birthWallTimeToInstant(w, draft.timezone), draft.timezone) != w)
      return "That local birth time does not exist in the selected timezone.";
  } catch (const WallClockError&) {
    return "Select a birthplace with a valid timezone from the search results.";
  }
  const auto lat = coordinate(draft.latitude);
  // The finite test is needed for NaN, which would pass the range comparison. Exactly 90 is
  // accepted.
  if (!lat || !std::isfinite(*lat) || std::fabs(*lat) > 90)
    return "Latitude must be a number from \u221290\u00b0 to 90\u00b0.";
  const auto lng = coordinate(draft.longitude);
  if (!lng || !std::isfinite(*lng) || std::fabs(*lng) > 180)
    return "Longitude must be a number from \u2212180\u00b0 to 180\u00b0.";
  return std::nullopt;
}

std::optional<int> approximateJyotishAge(std::string_view birthDate, Instant now) {
  const std::optional<Instant> birth = parseIsoInstant(birthDate);
  if (!birth || now > engine::kMaxDateMs || now < -engine::kMaxDateMs) return std::nullopt;
  const BirthWallTime b = wallTimeFromUtcMs(*birth), n = wallTimeFromUtcMs(now);
  int years = n.year - b.year;
  BirthWallTime birthday = b;
  // The birthday is placed in the current year to decide whether the last year is complete: born
  // 15 June 1990, on 14 June 2020 the difference of 30 becomes 29. Both dates are taken in UTC.
  birthday.year = n.year;
  // Puts back the milliseconds that BirthWallTime drops. floorMod keeps them positive before 1970:
  // -1 gives 999, where % would give -1.
  const Instant birthdayMs = wallTimeAsUtcMs(birthday) + engine::floorMod(*birth, 1000);
  if (now < birthdayMs) --years;
  // A birth later than now ends below zero and has no age.
  if (years < 0) return std::nullopt;
  return years;
}

std::string jyotishProfileCity(std::string_view location) {
  // Without a comma, find returns npos and the whole location is used.
  const std::string city = runtime::trimText(location.substr(0, location.find(',')));
  // Tests whether the text is a number, not its value, so "0" counts too. A location such as
  // "12.97, 77.59" would otherwise show "12.97" as a city.
  if (city.empty() || !runtime::isWellFormedUtf8(city) || runtime::utf16Length(city) > 80 || decimalNumber(city))
    return std::string(kUnavailable);
  return city;
}

}  // namespace kirav::jyotish
