#pragma once
// The two readers that parse card texts back for display: the Vimshottari snapshot (active
// and reference cards) and the daily Moon display. Both are linear scanners over texts of
// bounded size and give nothing for any text that is not exactly what the builders write.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kirav/jyotish/card-texts.hpp"

namespace kirav::jyotish {

inline constexpr std::string_view kInvalidDashaFacts = "Invalid selected Dasha facts.";
// A context whose JSON is longer than this is refused before any scanning.
inline constexpr std::size_t kCardReaderMaxBytes = 64 * 1024;

struct DashaSnapshotPeriod {
  std::string lord;
  std::string start, end;  // study date labels
  bool operator==(const DashaSnapshotPeriod&) const = default;
};
struct DashaSnapshotEntry {
  DashaSnapshotPeriod period;
  std::string status;  // "Completed", "Active" or "Upcoming"
  bool operator==(const DashaSnapshotEntry&) const = default;
};
struct DashaSnapshotLevel {
  std::optional<DashaSnapshotPeriod> active;  // nothing for "Unavailable"
  std::vector<DashaSnapshotEntry> sequence;
  std::optional<std::string> progress;  // "N days remaining; P% complete"
  bool operator==(const DashaSnapshotLevel&) const = default;
};
struct DashaSnapshotPlacement {
  std::string planet, sign;
  int house = 1;
  bool operator==(const DashaSnapshotPlacement&) const = default;
};
struct DashaSnapshotUpcoming {
  std::string heading;                        // "Next Antardasha" or "Next Mahadasha"
  std::optional<DashaSnapshotPeriod> period;  // nothing for "Unavailable"
  bool operator==(const DashaSnapshotUpcoming&) const = default;
};
struct DashaReferenceRow {
  DashaSnapshotPeriod period;
  std::string state;  // "Before birth", or the status
  bool fromBirth = false, beforeBirth = false;
  bool operator==(const DashaReferenceRow&) const = default;
};
struct DashaReferenceGroup {
  std::string lord;
  int years = 0;
  std::string start, end, status;
  std::vector<DashaReferenceRow> rows;
  std::optional<std::string> progress;  // of the active antardasha
  bool operator==(const DashaReferenceGroup&) const = default;
};
struct DashaSnapshot {
  std::string kind;  // "active" or "reference"
  std::string asOf, basis;
  // active
  std::string status;
  bool selected = false;  // a mahadasha is active
  std::vector<DashaSnapshotPlacement> placements;
  DashaSnapshotLevel maha, antar, pratyantar;
  std::vector<DashaSnapshotUpcoming> upcoming;
  // reference, in Vimshottari order from Ketu
  std::vector<DashaReferenceGroup> groups;
  bool operator==(const DashaSnapshot&) const = default;
};

// A vimshottari-dasha or vimshottari-reference card context read back, or nothing.
std::optional<DashaSnapshot> readDashaSnapshot(const Json& context);
// The same from the context's JSON text (refused over kCardReaderMaxBytes).
std::optional<DashaSnapshot> readDashaSnapshot(std::string_view contextJson);
// The daily Moon display from a daily-moon-study context's JSON text, or nothing.
std::optional<DailyMoonDisplay> readDailyMoonContext(std::string_view contextJson);

// An ISO 8601 date-time with "Z" or a "+HH:MM" offset.
bool isIsoDateTimeWithOffset(std::string_view text) noexcept;

}  // namespace kirav::jyotish
