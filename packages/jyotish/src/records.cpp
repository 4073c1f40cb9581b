#include "kirav/jyotish/records.hpp"

#include <exception>

namespace kirav::jyotish {

namespace {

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
  const double start = clock.monotonicMs();
  JyotishRecordsState s;
  s.personal = readJyotishProfile(store);
  s.partner = readJyotishPartnerProfile(store);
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
    if (!records) records = readAll(store, clock);
    step(*records);
    return true;
  } catch (const std::exception&) {
    try {
      records = readAll(store, clock);
    } catch (const std::exception&) {
    }
    storageError = kSomethingWentWrong;
    return false;
  }
}

}  // namespace

bool JyotishRecords::savePersonal(const JyotishProfile& profile) {
  return runOperation(records_, storageError_, store_, clock_, [&](JyotishRecordsState& s) {
    saveJyotishProfile(store_, profile);
    if (s.partner) clearPartnerStudyOrder(store_);
    s.personal = profile;
    s.order = kSelfVara;
    s.confirmedOrder.reset();
  });
}

bool JyotishRecords::savePartner(const JyotishProfile& profile) {
  return runOperation(records_, storageError_, store_, clock_, [&](JyotishRecordsState& s) {
    saveJyotishPartnerProfile(store_, profile);
    clearPartnerStudyOrder(store_);
    s.partner = profile;
    s.order = kSelfVara;
    s.confirmedOrder.reset();
  });
}

bool JyotishRecords::setOrder(std::string_view order) {
  return runOperation(records_, storageError_, store_, clock_, [&](JyotishRecordsState& s) {
    if (!s.personal || !s.partner) throw std::runtime_error(std::string(kBothRecordsRequired));
    if (order != kSelfVara && order != kPartnerVara) throw std::invalid_argument("unknown pairing order");
    savePartnerStudyOrder(store_, order, *s.personal, *s.partner);
    s.order = order;
    s.confirmedOrder = std::string(order);
  });
}

bool JyotishRecords::removePartner() {
  return runOperation(records_, storageError_, store_, clock_, [&](JyotishRecordsState& s) {
    removeJyotishPartnerProfile(store_);
    clearPartnerStudyOrder(store_);
    s.partner.reset();
    s.order = kSelfVara;
    s.confirmedOrder.reset();
  });
}

bool JyotishRecords::removePersonal() {
  return runOperation(records_, storageError_, store_, clock_, [&](JyotishRecordsState& s) {
    removeJyotishPartnerProfile(store_);
    clearPartnerStudyOrder(store_);
    removeJyotishProfile(store_);
    s = JyotishRecordsState{};
  });
}

}  // namespace kirav::jyotish
