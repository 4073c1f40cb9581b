#pragma once
// The records state of the workspace: the personal and partner records and the pairing order,
// read together and kept in step with the store by each operation.

#include <optional>
#include <string>
#include <string_view>

#include "kirav/jyotish/profile.hpp"
#include "kirav/runtime/clock.hpp"
#include "kirav/runtime/key-value-store.hpp"

namespace kirav::jyotish {

inline constexpr double kRecordsReadLimitMs = 5000;
inline constexpr std::string_view kStorageUnavailable = "Local storage is unavailable";
inline constexpr std::string_view kSomethingWentWrong = "Something went wrong";
inline constexpr std::string_view kBothRecordsRequired = "Both birth records are required for pairing order.";

struct JyotishRecordsState {
  std::optional<JyotishProfile> personal;
  std::optional<JyotishProfile> partner;
  std::string order = std::string(kSelfVara);  // the order shown
  std::optional<std::string> confirmedOrder;   // the established order
  bool operator==(const JyotishRecordsState&) const = default;
};

// Each operation's store writes, in their order, and the state they leave. They raise on a store
// failure (and setOrder on missing records or an unknown order), leaving `state` as it was.
// JyotishRecords and the workspace's controller both run their operations through these.
void applySavePersonal(runtime::KeyValueStore& store, JyotishRecordsState& state, const JyotishProfile& profile);
void applySavePartner(runtime::KeyValueStore& store, JyotishRecordsState& state, const JyotishProfile& profile);
void applySetOrder(runtime::KeyValueStore& store, JyotishRecordsState& state, std::string_view order);
void applyRemovePartner(runtime::KeyValueStore& store, JyotishRecordsState& state);
void applyRemovePersonal(runtime::KeyValueStore& store, JyotishRecordsState& state);

// Single-threaded: the caller's thread drives every operation. A read that takes longer than
// kRecordsReadLimitMs on `clock` counts as failed. An invalid stored record reads as absent and
// the other record stays; nothing is rewritten until a save.
class JyotishRecords {
 public:
  explicit JyotishRecords(runtime::KeyValueStore& store, const runtime::Clock& clock = runtime::systemClock());

  // Nothing before the first reload.
  const std::optional<JyotishRecordsState>& records() const { return records_; }
  const std::string& storageError() const { return storageError_; }
  bool loadingError() const { return loadingError_; }

  bool reload();
  bool savePersonal(const JyotishProfile& profile);
  bool savePartner(const JyotishProfile& profile);
  bool setOrder(std::string_view order);
  bool removePartner();
  bool removePersonal();

 private:
  runtime::KeyValueStore& store_;
  const runtime::Clock& clock_;
  std::optional<JyotishRecordsState> records_;
  std::string storageError_;
  bool loadingError_ = false;
};

}  // namespace kirav::jyotish
