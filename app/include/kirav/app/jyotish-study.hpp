#pragma once
// What the Jyotish workspace needs of the study layer, in the shape its controller uses: the
// birth record and its form, the two stored records with their pairing order, the birth
// foundation (D1 chart and birth facts) and the view of one chart of the divisional sheet with
// both diagrams. Everything here is synchronous; the controller runs it on the calculation pool.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "kirav/app/messages.hpp"
#include "kirav/engine/chart-tables.hpp"
#include "kirav/runtime/json-text.hpp"
#include "kirav/runtime/key-value-store.hpp"

namespace kirav::engine {
struct RashiChart;
}

namespace kirav::app {

// The workspace's texts, joined into the application's catalogue.
std::span<const runtime::Message> jyotishMessages();

// Bounds of the form's texts (UTF-16 units for the name and the place, bytes for the rest).
inline constexpr std::size_t kMaxBirthNameUnits = 200;
inline constexpr std::size_t kMaxBirthClockBytes = 64;
inline constexpr std::size_t kMaxBirthLocationUnits = 2000;

// The saved birth record, stored as JSON with its members in this order.
struct BirthRecord {
  std::string name;
  std::optional<std::string> gender;  // "male", "female"; absent: not specified
  std::string birthDate;              // ISO 8601 UTC with milliseconds
  double latitude = 0;
  double longitude = 0;
  std::string timezone;
  int timezoneOffsetMinutes = 0;
  std::string location;
  bool operator==(const BirthRecord&) const = default;
};

// One of the two instants of a wall time the birthplace's clock shows twice.
struct RepeatedHourChoice {
  std::int64_t instantMs = 0;
  int offsetMinutes = 0;
};

// Instant of the record's birthDate, or nothing when it does not read as one.
std::optional<std::int64_t> birthInstant(const BirthRecord& record);
std::string birthRecordJson(const BirthRecord& record);
// A stored text read back strictly: anything else is no record.
std::optional<BirthRecord> readBirthRecord(std::string_view text);
// "+05:30", "−04:00": the offset as the form labels a choice.
std::string utcOffsetLabel(int offsetMinutes);
// The text before the first ",", or "" (the page then shows the whole location).
std::string birthCity(std::string_view location);

inline constexpr std::string_view kPersonalProfileKey = "jyotish.profile.v1";
inline constexpr std::string_view kPartnerProfileKey = "jyotish.partner-profile.v1";
inline constexpr std::string_view kPartnerStudyKey = "jyotish.partner-study.v1";

struct StoredRecords {
  std::optional<BirthRecord> personal;
  std::optional<BirthRecord> partner;
  std::optional<std::string> order;  // established for exactly this pair: "self-vara" / "partner-vara"
};
// Both records and the order. A record that fails its check reads as absent, the other
// stays; a store that cannot be read raises runtime::StorageError.
StoredRecords readStoredRecords(runtime::KeyValueStore& store);
std::string relationshipPairKey(const BirthRecord& personal, const BirthRecord& partner);
void writePartnerOrder(runtime::KeyValueStore& store, std::string_view order, const BirthRecord& personal,
                       const BirthRecord& partner);

// The birth foundation: the D1 chart and the facts of the birth record, in display order.
struct BirthFact {
  std::string id;     // stable: "birth-date", "lagna", ...
  std::string label;  // English label
  std::string value;
  std::string detail;
};
struct BirthFoundation {
  std::shared_ptr<const engine::RashiChart> chart;
  std::vector<BirthFact> facts;
};
// Nothing when the birth has no findable preceding sunrise; raises AbortError when stopped.
std::optional<BirthFoundation> calculateBirthFoundation(const BirthRecord& record, std::stop_token stop);
// The record's birth facts with the signs of its Moon and lagna; nothing without a birth panchang.
std::optional<std::vector<BirthFact>> birthRecordFactsFor(const BirthRecord& record, int moonSign, int lagnaSign);

// The chart sheet's sixteen choices: {id, label} as "D9 Navamsa".
runtime::Json chartChoices();
bool knownChartId(std::string_view id);
// The sheet of one chart: heading, facts, both diagrams and the house list, names through the
// display preference; null when the chart cannot be computed.
runtime::Json chartSheetView(const BirthRecord& record, const BirthFoundation& foundation, std::string_view chartId,
                             const engine::NameDisplayPreference& names, Language language);
// The foundation's facts with sign names through the display preference.
runtime::Json birthFactsView(const BirthFoundation& foundation, const engine::NameDisplayPreference& names,
                             Language language);

}  // namespace kirav::app
