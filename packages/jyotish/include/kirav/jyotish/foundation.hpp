#pragma once
// The birth foundation of a profile (its D1 chart and birth panchang), the pair of two
// foundations, and their comparison. The birth panchang is the instant panchang of the birth
// with the weekday of the Hindu day it falls in: a vara runs from sunrise to sunrise, so a
// birth before dawn belongs to the previous day's vara.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "kirav/engine/chart.hpp"
#include "kirav/engine/compatibility.hpp"
#include "kirav/engine/panchang.hpp"
#include "kirav/engine/vargas.hpp"
#include "kirav/jyotish/profile.hpp"
#include "kirav/jyotish/study-slot.hpp"

namespace kirav::jyotish {

// What the foundation reads of a birth profile.
struct BirthRecord {
  engine::Instant birthInstant = 0;
  double latitude = 0;
  double longitude = 0;
  std::string timezone;  // IANA zone of the birthplace
  engine::BirthMoment moment() const { return {birthInstant, latitude, longitude}; }
  engine::GeoLocation location() const { return {latitude, longitude, std::nullopt}; }
};

// The birth of a saved profile; InvalidSavedRecord when its birthDate is not an ISO instant.
BirthRecord birthRecordOf(const JyotishProfile& profile);
// The instant of an ISO 8601 UTC text as profiles store it ("2001-04-05T06:07:08.000Z", the
// milliseconds optional), or nothing.
std::optional<engine::Instant> parseProfileInstant(std::string_view text);

using BirthPanchang = engine::InstantPanchang;

struct BirthFoundation {
  std::shared_ptr<const engine::RashiChart> chart;  // chartOptions
  BirthPanchang panchang;
};

// The D1 chart with chartOptions after a check, one yield and a check; chart errors raise.
engine::RashiChart calculateLocalNatalChart(engine::Instant birth, double latitude, double longitude,
                                            const StudySignal& signal);

// The first sunrise at or after an instant, or nothing.
using SunriseFunction = std::function<std::optional<engine::Instant>(engine::Instant)>;
// The engine's sunrise at a place, any failure (polar day or night) as nothing.
SunriseFunction engineSunriseAt(const engine::GeoLocation& location);
// The last sunrise at or before `t`: from the sunrise at or after t - 26 h, stepping to the
// next sunrise (searched from one hour after the last) up to four times; nothing when a step
// finds no later sunrise.
std::optional<engine::Instant> precedingBirthSunrise(engine::Instant t, const SunriseFunction& sunriseAtOrAfter);

// The daily almanac of the Hindu day that begins at a sunrise (getDailyPanchangInZone).
using DailyPanchangFunction = std::function<std::optional<engine::DailyPanchang>(
    engine::Instant, const engine::GeoLocation&, const engine::PanchangOptions&)>;
// The instant panchang (Lahiri, "en", Purnimanta) with the vara of the day of the preceding
// sunrise and the Anandadi yoga recomputed from that vara; nothing when either is unavailable.
// Errors of the functions pass through.
std::optional<BirthPanchang> computeBirthPanchang(const BirthRecord& birth, const DailyPanchangFunction& daily,
                                                  const SunriseFunction& sunrise = {});
// computeBirthPanchang over the engine's functions; never raises (any failure is nothing).
std::optional<BirthPanchang> calculateBirthPanchang(const BirthRecord& birth);
// The same after a check, one yield and a check (a cancellation raises AbortError).
std::optional<BirthPanchang> calculateLocalBirthPanchang(const BirthRecord& birth, const StudySignal& signal);
std::optional<BirthPanchang> calculateBirthPanchang(const JyotishProfile& profile);
std::optional<BirthPanchang> calculateLocalBirthPanchang(const JyotishProfile& profile, const StudySignal& signal);

// The foundation, or nothing when the birth panchang is unavailable; chart failures and
// cancellation raise.
std::optional<BirthFoundation> calculatePersonalJyotishAsync(const BirthRecord& birth, const StudySignal& signal);
std::optional<BirthFoundation> calculatePersonalJyotishAsync(const JyotishProfile& profile, const StudySignal& signal);

struct PairedFoundations {
  BirthFoundation personal, partner;
};
// Both foundations one after the other; nothing when either is nothing or raises (only a
// cancellation still raises AbortError).
std::optional<PairedFoundations> calculatePairedJyotishAsync(const BirthRecord& personal, const BirthRecord& partner,
                                                             const StudySignal& signal);
std::optional<PairedFoundations> calculatePairedJyotishAsync(const JyotishProfile& personal,
                                                             const JyotishProfile& partner, const StudySignal& signal);

// Who is the Vara: "self-vara" (the user) or "partner-vara".
enum class PairingOrder { SelfVara, PartnerVara };
std::string_view pairingOrderName(PairingOrder order);
std::optional<PairingOrder> pairingOrderOf(std::string_view name);

struct JyotishComparison {
  PairingOrder order = PairingOrder::SelfVara;
  engine::AshtakootResult ashtakoot;
  engine::PairMangal mangal;
  BirthFoundation partner;
  engine::PathuPoruthamResult pathuPorutham;
  BirthFoundation personal;
};
// The matching of the Vara chart with the Vadhu chart; nothing when it raises.
std::optional<JyotishComparison> compareJyotishStudies(const BirthFoundation& personal, const BirthFoundation& partner,
                                                       PairingOrder order);

struct PartnerComparison {
  engine::ComparisonIndex vara;
  std::optional<engine::ComparisonIndex> vadhu;  // nothing when the swapped matching raises
};
// The comparison index seen from the Vara, and from the Vadhu (charts swapped, Mangal axes
// named from the Vadhu).
PartnerComparison calculatePartnerComparison(const JyotishComparison& comparison, PairingOrder order);

}  // namespace kirav::jyotish
