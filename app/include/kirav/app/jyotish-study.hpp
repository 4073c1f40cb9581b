#pragma once
// What the Jyotish workspace reads of the study layer, in the shape its controller uses: the
// two stored records with their pairing order, the birth foundation with its facts, and the view
// of one chart of the divisional sheet with both diagrams. Everything here is synchronous; the
// controller runs it on the calculation pool.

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
#include "kirav/jyotish/foundation.hpp"
#include "kirav/jyotish/profile.hpp"
#include "kirav/runtime/json-text.hpp"
#include "kirav/runtime/key-value-store.hpp"

namespace kirav::app {

using jyotish::JyotishForm;
using jyotish::JyotishProfile;

// The workspace's texts, joined into the application's catalogue.
std::span<const runtime::Message> jyotishMessages();

struct StoredRecords {
  std::optional<JyotishProfile> personal;
  std::optional<JyotishProfile> partner;
  std::optional<std::string> order;  // established for exactly this pair
};
// Both records and the order. A record that fails its check reads as absent, the other
// stays; a store that cannot be read raises runtime::StorageError.
StoredRecords readStoredRecords(runtime::KeyValueStore& store);

// One fact of the birth record, in display order.
struct BirthFact {
  std::string id;  // stable: "birth-date", "lagna", ...
  std::string value;
};
struct WorkspaceFoundation {
  jyotish::BirthFoundation foundation;
  std::vector<BirthFact> facts;
};
// Nothing when the birth has no findable preceding sunrise; raises AbortError when stopped
// and passes on the chart engine's errors.
std::optional<WorkspaceFoundation> calculateWorkspaceFoundation(const JyotishProfile& profile, std::stop_token stop);

// The chart sheet's sixteen choices: {id, label} as "D9 Navamsa".
runtime::Json chartChoices();
bool knownChartId(std::string_view id);
// The sheet of one chart: heading, facts, both diagrams and the house list, names through the
// display preference; null when the chart cannot be computed.
runtime::Json chartSheetView(const JyotishProfile& profile, const WorkspaceFoundation& foundation,
                             std::string_view chartId, const engine::NameDisplayPreference& names, Language language);
// The facts with labels and details in `language`, sign names through the display preference.
runtime::Json birthFactsView(const WorkspaceFoundation& foundation, const engine::NameDisplayPreference& names,
                             Language language);
// The form that edits a record, as the page fills it in.
runtime::Json formJson(const JyotishForm& form);

}  // namespace kirav::app
