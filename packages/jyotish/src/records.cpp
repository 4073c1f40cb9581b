/*
 * Keeps the two stored profiles and their pairing order in memory, in step with the key-value
 * store. reload reads everything at once, while a save, order change or removal passes one apply
 * function to runOperation, which loads the records first if none are held. The apply functions
 * write to the store before they change the state. An exception on the way becomes a false return
 * plus a general text in storageError_, and after a failed operation the records are read again.
 */
#include "kirav/jyotish/records.hpp"

#include <exception>
#include <stdexcept>

namespace kirav::jyotish {

namespace {

// Derives from a standard exception so the std::exception handlers below treat a slow read like
// any other storage failure.
class StorageTimeout : public std::runtime_error {
 public:
  StorageTimeout() : std::runtime_error(std::string(kStorageUnavailable)) {}
};

}  // namespace

JyotishRecords::JyotishRecords(runtime::KeyValueStore& store, const runtime::Clock& clock)
    : store_(store), clock_(clock) {}

namespace {

// Both records and the order, read together. A record that is not valid reads as absent and
// leaves the other one standing.
JyotishRecordsState readAll(runtime::KeyValueStore& store, const runtime::Clock& clock) {
  // The time is checked after the reads, so a slow read is not cut short; its result is discarded.
  const double start = clock.monotonicMs();
  JyotishRecordsState s;
  s.personal = readJyotishProfile(store);
  s.partner = readJyotishPartnerProfile(store);
  // An absent profile is passed as a null pointer. confirmedOrder stays empty when no order was
  // loaded, while order falls back to kSelfVara, so a default can be told from a stored choice.
  s.confirmedOrder =
      loadPartnerStudyOrder(store, s.personal ? &*s.personal : nullptr, s.partner ? &*s.partner : nullptr);
  s.order = s.confirmedOrder.value_or(std::string(kSelfVara));
  // The store answers synchronously; a read that took longer than the limit is treated as a
  // store that did not answer.
  if (clock.monotonicMs() - start > kRecordsReadLimitMs) throw StorageTimeout();
  return s;
}

}  // namespace

bool JyotishRecords::reload() {
  storageError_.clear();
  try {
    records_ = readAll(store_, clock_);
    loadingError_ = false;
    return true;
  } catch (const std::exception&) {
    // The old records are dropped rather than kept. loadingError_ tells this empty state from a
    // store that was read and held nothing.
    records_ = JyotishRecordsState{};
    loadingError_ = true;
    storageError_ = kSomethingWentWrong;
    return false;
  }
}

namespace {

// One operation: on failure the records are read afresh (a second failure ignored).
template <class Step>
bool runOperation(std::optional<JyotishRecordsState>& records, std::string& storageError, runtime::KeyValueStore& store,
                  const runtime::Clock& clock, Step&& step) {
  storageError.clear();
  try {
    // An operation called before any reload reads the store here, and a failure of that read is
    // handled like a failure of the step.
    if (!records) records = readAll(store, clock);
    step(*records);
    return true;
  } catch (const std::exception&) {
    // The step may have written part of its changes before it threw, so the state in memory can
    // differ from the store. If this second read throws too, records keeps what it had. The result
    // is false even when the second read succeeds.
    try {
      records = readAll(store, clock);
    } catch (const std::exception&) {
    }
    storageError = kSomethingWentWrong;
    return false;
  }
}

}  // namespace

void applySavePersonal(runtime::KeyValueStore& store, JyotishRecordsState& state, const JyotishProfile& profile) {
  saveJyotishProfile(store, profile);
  // An order is saved together with both profiles, so replacing one of them drops it.
  if (state.partner) clearPartnerStudyOrder(store);
  state.personal = profile;
  state.order = kSelfVara;
  state.confirmedOrder.reset();
}

void applySavePartner(runtime::KeyValueStore& store, JyotishRecordsState& state, const JyotishProfile& profile) {
  saveJyotishPartnerProfile(store, profile);
  clearPartnerStudyOrder(store);
  state.partner = profile;
  state.order = kSelfVara;
  state.confirmedOrder.reset();
}

void applySetOrder(runtime::KeyValueStore& store, JyotishRecordsState& state, std::string_view order) {
  // Both checks come before the write, so a refused order leaves the stored one as it was.
  if (!state.personal || !state.partner) throw std::runtime_error(std::string(kBothRecordsRequired));
  if (order != kSelfVara && order != kPartnerVara) throw std::invalid_argument("unknown pairing order");
  savePartnerStudyOrder(store, order, *state.personal, *state.partner);
  state.order = order;
  state.confirmedOrder = std::string(order);
}

void applyRemovePartner(runtime::KeyValueStore& store, JyotishRecordsState& state) {
  removeJyotishPartnerProfile(store);
  clearPartnerStudyOrder(store);
  state.partner.reset();
  state.order = kSelfVara;
  state.confirmedOrder.reset();
}

void applyRemovePersonal(runtime::KeyValueStore& store, JyotishRecordsState& state) {
  // The personal profile goes last: if an earlier removal throws, it is still in the store.
  removeJyotishPartnerProfile(store);
  clearPartnerStudyOrder(store);
  removeJyotishProfile(store);
  state = JyotishRecordsState{};
}

bool JyotishRecords::savePersonal(const JyotishProfile& profile) {
  return runOperation(records_, storageError_, store_, clock_,
                      [&](JyotishRecordsState& s) { applySavePersonal(store_, s, profile); });
}

bool JyotishRecords::savePartner(const JyotishProfile& profile) {
  return runOperation(records_, storageError_, store_, clock_,
                      [&](JyotishRecordsState& s) { applySavePartner(store_, s, profile); });
}

bool JyotishRecords::setOrder(std::string_view order) {
  return runOperation(records_, storageError_, store_, clock_,
                      [&](JyotishRecordsState& s) { applySetOrder(store_, s, order); });
}

bool JyotishRecords::removePartner() {
  return runOperation(records_, storageError_, store_, clock_,
                      [&](JyotishRecordsState& s) { applyRemovePartner(store_, s); });
}

bool JyotishRecords::removePersonal() {
  return runOperation(records_, storageError_, store_, clock_,
                      [&](JyotishRecordsState& s) { applyRemovePersonal(store_, s); });
}

}  // namespace kirav::jyotish
