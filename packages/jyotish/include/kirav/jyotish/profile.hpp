#pragma once
// Birth profiles: the record of one birth (instant, birthplace, display name), its creation
// from the birth details form, the form values of a saved record, the checks and derived
// texts, and the device storage of the personal record, the partner's and the pairing order.

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "kirav/engine/locations.hpp"
#include "kirav/engine/time-scales.hpp"
#include "kirav/jyotish/wall-time.hpp"
#include "kirav/runtime/json-text.hpp"
#include "kirav/runtime/key-value-store.hpp"

namespace kirav::jyotish {

inline constexpr std::string_view kProfileKey = "jyotish.profile.v1";
inline constexpr std::string_view kPartnerProfileKey = "jyotish.partner-profile.v1";
inline constexpr std::string_view kPartnerStudyOrderKey = "jyotish.partner-study.v1";

// Bounds of the form's texts (the name in UTF-16 units, the others in bytes).
inline constexpr std::size_t kMaxProfileNameUnits = 200;
inline constexpr std::size_t kMaxClockTextBytes = 64;
inline constexpr std::size_t kMaxCoordinateTextBytes = 64;
inline constexpr std::size_t kMaxLocationUnits = 2000;

// Stored as JSON with the members in this order; `gender` absent when not specified.
struct JyotishProfile {
  std::string name;
  std::optional<std::string> gender;  // "male" | "female"
  std::string birthDate;              // ISO 8601 UTC with milliseconds: 2001-04-05T06:07:08.000Z
  double latitude = 0;
  double longitude = 0;
  std::string timezone;
  int timezoneOffsetMinutes = 0;  // east positive, at the birth instant
  std::string location;           // label, then ", " and detail when the detail is not empty
  bool operator==(const JyotishProfile&) const = default;
};

// The birth details form's values.
struct JyotishForm {
  std::string name;
  std::optional<std::string> gender;  // "male" | "female"; absent: not specified
  std::string birthDate;              // YYYY-MM-DD
  std::string birthTime;              // HH:MM or HH:MM:SS (one or two second digits)
  engine::ObserverLocation birthplace;
  bool operator==(const JyotishForm&) const = default;
};

// Reasons of a refused form, in the order they are checked.
inline constexpr std::string_view kReasonInvalidArguments = "invalid_arguments";  // a text over its bound
inline constexpr std::string_view kReasonLocation = "location";
inline constexpr std::string_view kReasonClock = "clock";
inline constexpr std::string_view kReasonNonexistentTime = "nonexistent-time";
inline constexpr std::string_view kReasonAmbiguousTime = "ambiguous-time";
inline constexpr std::string_view kReasonTimezone = "timezone";
inline constexpr std::string_view kReasonOutOfRange = "out-of-range";
inline constexpr std::string_view kReasonFutureTime = "future-time";

// One of the two instants of a wall time the birthplace's clock shows twice.
struct BirthInstantChoice {
  engine::Instant instant = 0;
  int offsetSeconds = 0;  // of the birthplace's clock at the instant, east positive
  std::string label;      // "UTC+01:00", "UTC\u221205:00", "UTC+05:21:10"
  bool operator==(const BirthInstantChoice&) const = default;
};

struct JyotishProfileResult {
  bool ok = false;
  std::optional<JyotishProfile> profile;  // when ok
  std::string reason;                     // one of the reasons above, when not ok
  std::string error;                      // the text to show, when not ok
  // For "ambiguous-time": the two instants, the earlier first, to offer as a choice.
  std::vector<BirthInstantChoice> choices;
};

// `chosenInstant`: for a wall time shown twice, the instant the user picked from `choices`
// (any other value keeps the refusal). Ignored when the wall time has one instant.
JyotishProfileResult createJyotishProfile(const JyotishForm& form, engine::Instant now,
                                          std::optional<engine::Instant> chosenInstant = std::nullopt);
JyotishProfileResult createJyotishProfile(const JyotishForm& form);  // now: the system clock

// Raises WallClockError when the record's zone cannot be read.
JyotishForm profileToJyotishForm(const JyotishProfile& profile);

// The built-in birthplaces (the almanac's reference places); the first is the default.
const std::vector<engine::ObserverLocation>& jyotishBirthplaces();
const engine::ObserverLocation& defaultJyotishBirthplace();

// The JSON of a record, members in their order, and its strict reading: nothing for a text
// that is not JSON, fails the record's schema or lies outside what creation produces.
std::string writeJyotishProfile(const JyotishProfile& profile);
runtime::Json jyotishProfileJson(const JyotishProfile& profile);
std::optional<JyotishProfile> parseJyotishProfile(std::string_view text);
std::optional<JyotishProfile> jyotishProfileFromJson(const runtime::Json& value);

// Raised by the strict loaders for a stored value that is not a valid record.
inline constexpr std::string_view kInvalidSavedRecord = "Saved birth record is invalid";
class InvalidSavedRecord : public std::runtime_error {
 public:
  InvalidSavedRecord() : std::runtime_error(std::string(kInvalidSavedRecord)) {}
};

// Storage. The loaders raise InvalidSavedRecord for an invalid value (and pass on the store's
// StorageError); the readers give nothing for it instead.
std::optional<JyotishProfile> loadJyotishProfile(runtime::KeyValueStore& store);
std::optional<JyotishProfile> loadJyotishPartnerProfile(runtime::KeyValueStore& store);
std::optional<JyotishProfile> readJyotishProfile(runtime::KeyValueStore& store);
std::optional<JyotishProfile> readJyotishPartnerProfile(runtime::KeyValueStore& store);
void saveJyotishProfile(runtime::KeyValueStore& store, const JyotishProfile& profile);
void saveJyotishPartnerProfile(runtime::KeyValueStore& store, const JyotishProfile& profile);
void removeJyotishProfile(runtime::KeyValueStore& store);
void removeJyotishPartnerProfile(runtime::KeyValueStore& store);

// Pairing order: "self-vara" (the user is the Vara) or "partner-vara".
inline constexpr std::string_view kSelfVara = "self-vara";
inline constexpr std::string_view kPartnerVara = "partner-vara";
// "pair-" and a base-36 hash of both records (personal first; the order matters).
std::string relationshipPairKey(const JyotishProfile& personal, const JyotishProfile& partner);
// `order` when both records exist, it is one of the two orders and `pairKey` is their key.
std::optional<std::string> establishedPartnerStudyOrder(std::optional<std::string_view> order,
                                                        std::optional<std::string_view> pairKey,
                                                        const JyotishProfile* personal, const JyotishProfile* partner);
// The stored order when it is established for exactly this pair; nothing on any failure.
std::optional<std::string> loadPartnerStudyOrder(runtime::KeyValueStore& store, const JyotishProfile* personal,
                                                 const JyotishProfile* partner);
void savePartnerStudyOrder(runtime::KeyValueStore& store, std::string_view order, const JyotishProfile& personal,
                           const JyotishProfile& partner);
void clearPartnerStudyOrder(runtime::KeyValueStore& store);

// The birth's date and time texts in the birthplace's zone, or "Unavailable" for both.
struct JyotishBirthTexts {
  std::string date, time;
  bool operator==(const JyotishBirthTexts&) const = default;
};
JyotishBirthTexts formatJyotishBirth(const JyotishProfile& profile);

// Input of validateJyotishProfile: coordinates as numbers or as the form's texts.
struct JyotishProfileDraft {
  BirthWallTime birthDate;
  std::string timezone;
  std::variant<double, std::string> latitude = 0.0, longitude = 0.0;
};
// Nothing when valid, else the first failing message.
std::optional<std::string> validateJyotishProfile(const JyotishProfileDraft& draft);

// Whole years completed at `now`, or nothing for an invalid instant text or a negative age.
std::optional<int> approximateJyotishAge(std::string_view birthDate, engine::Instant now);
// The text before the first ",", trimmed; "Unavailable" when that is empty, longer than 80
// characters or reads as a number (a manual label of coordinates).
std::string jyotishProfileCity(std::string_view location);

}  // namespace kirav::jyotish
