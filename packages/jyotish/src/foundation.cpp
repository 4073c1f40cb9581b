// The birth foundation: D1 chart, birth panchang with its sunrise-to-sunrise vara, pairs and
// their comparison.

#include "kirav/jyotish/foundation.hpp"

#include <cmath>
#include <exception>

#include "kirav/engine/errors.hpp"
#include "kirav/engine/panchang-elements.hpp"
#include "kirav/engine/rise-set.hpp"
#include "study-compat.hpp"

namespace kirav::jyotish {
namespace {

constexpr engine::Instant kHourMs = 3'600'000;
// Longer than a day, so that the search normally starts before the sunrise preceding the birth.
constexpr engine::Instant kSunriseLookBackMs = 26 * kHourMs;
constexpr int kSunriseRounds = 4;

// A value that an Instant can hold and a Date could: the sunrise functions of tests may give
// anything.
bool validInstant(engine::Instant t) { return t >= -8'640'000'000'000'000 && t <= 8'640'000'000'000'000; }

// Repeats the ayanamsa, language and month system that computeBirthPanchang sets for the birth
// instant, and adds the birth timezone for the day's panchang. Change the two sets together.
engine::PanchangOptions birthPanchangOptions(const std::string& zone) {
  engine::PanchangOptions o;
  o.ayanamsa = "lahiri";
  o.language = "en";
  o.masaSystem = "purnimanta";
  o.timezone = engine::Timezone(zone);
  return o;
}

void yieldBetweenChecks(const StudySignal& signal) { runtime::yieldMainTask(signal.stop, signal.yield); }

}  // namespace

engine::RashiChart calculateLocalNatalChart(engine::Instant birth, double latitude, double longitude,
                                            const StudySignal& signal) {
  yieldBetweenChecks(signal);
  return engine::computeRashiChart(birth, {latitude, longitude, std::nullopt}, engine::chartOptions);
}

// The location is captured by value, so the returned function may outlive the argument. A
// std::exception from the engine becomes an empty result, which precedingBirthSunrise treats as no
// sunrise found.
SunriseFunction engineSunriseAt(const engine::GeoLocation& location) {
  return [location](engine::Instant t) -> std::optional<engine::Instant> {
    try {
      return engine::getSunrise(t, location);
    } catch (const std::exception&) {
      return std::nullopt;
    }
  };
}

// Walks forward from 26 hours before the birth until the next sunrise falls after it. With sunrise
// at 06:00 and birth at 05:00, the search starts at 03:00 the day before, finds 06:00 that day,
// sees that the next one is past the birth and returns the first. A sunrise exactly at the birth
// counts as preceding it.
std::optional<engine::Instant> precedingBirthSunrise(engine::Instant t, const SunriseFunction& sunriseAtOrAfter) {
  std::optional<engine::Instant> s = sunriseAtOrAfter(t - kSunriseLookBackMs);
  if (!s || !validInstant(*s) || *s > t) return std::nullopt;
  for (int round = 0; round < kSunriseRounds; ++round) {
    // The added hour moves the search past the sunrise already found, which would otherwise be
    // returned again.
    const std::optional<engine::Instant> next = sunriseAtOrAfter(*s + kHourMs);
    // A result that does not advance ends the walk, so a faulty sunrise function cannot yield a
    // wrong day.
    if (!next || !validInstant(*next) || *next <= *s) return std::nullopt;
    if (*next > t) return s;
    s = next;
  }
  return std::nullopt;
}

// Takes the elements at the birth instant but the vara from the day that began at the preceding
// sunrise, because the vara runs from sunrise to sunrise and not from midnight. Any missing part
// leaves the whole result empty.
std::optional<BirthPanchang> computeBirthPanchang(const BirthRecord& birth, const DailyPanchangFunction& daily,
                                                  const SunriseFunction& sunrise) {
  const engine::GeoLocation location = birth.location();
  engine::PanchangOptions instantOptions;
  instantOptions.ayanamsa = "lahiri";
  instantOptions.language = "en";
  instantOptions.masaSystem = "purnimanta";
  std::optional<BirthPanchang> instant = engine::getInstantPanchang(birth.birthInstant, location, instantOptions);
  if (!instant) return std::nullopt;
  const std::optional<engine::Instant> rise =
      precedingBirthSunrise(birth.birthInstant, sunrise ? sunrise : engineSunriseAt(location));
  if (!rise) return std::nullopt;
  engine::PanchangOptions dayOptions = birthPanchangOptions(birth.timezone);
  // Only the vara is read from this day, so end times are turned off and no sections are listed.
  dayOptions.computeEndTimes = false;
  dayOptions.sections = std::vector<std::string>{};
  const std::optional<engine::DailyPanchang> day = daily(*rise, location, dayOptions);
  if (!day) return std::nullopt;
  instant->vara = day->vara;
  // Depends on both vara and nakshatra, so it must be worked out again once the vara has been
  // replaced.
  instant->anandadiYoga = engine::computeAnandadiYoga(day->vara.index, instant->nakshatra.index, "en");
  return instant;
}

std::optional<BirthPanchang> calculateBirthPanchang(const BirthRecord& birth) {
  try {
    return computeBirthPanchang(birth, engineDailyPanchangInZone());
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// The yield stays outside the try block of calculateBirthPanchang, so an exception it raises
// reaches the caller instead of turning into an empty panchang.
std::optional<BirthPanchang> calculateLocalBirthPanchang(const BirthRecord& birth, const StudySignal& signal) {
  yieldBetweenChecks(signal);
  return calculateBirthPanchang(birth);
}

std::optional<BirthFoundation> calculatePersonalJyotishAsync(const BirthRecord& input, const StudySignal& signal) {
  runtime::checkCancellation(signal.stop);
  // A private copy keeps chart and panchang on the same birth data even if the caller's record
  // changes during a yield.
  const BirthRecord birth = input;
  auto chart = std::make_shared<const engine::RashiChart>(
      calculateLocalNatalChart(birth.birthInstant, birth.latitude, birth.longitude, signal));
  // Checked between the steps so that a stopped request does not go on to the panchang.
  runtime::checkCancellation(signal.stop);
  std::optional<BirthPanchang> panchang = calculateLocalBirthPanchang(birth, signal);
  runtime::checkCancellation(signal.stop);
  if (!panchang) return std::nullopt;
  return BirthFoundation{std::move(chart), std::move(*panchang)};
}

// Works through the two people in turn and skips the partner if the first has no result.
std::optional<PairedFoundations> calculatePairedJyotishAsync(const BirthRecord& personal, const BirthRecord& partner,
                                                             const StudySignal& signal) {
  try {
    std::optional<BirthFoundation> a = calculatePersonalJyotishAsync(personal, signal);
    if (!a) return std::nullopt;
    std::optional<BirthFoundation> b = calculatePersonalJyotishAsync(partner, signal);
    if (!b) return std::nullopt;
    return PairedFoundations{std::move(*a), std::move(*b)};
  } catch (...) {
    // Raises the cancellation again if a stop was requested; other failures become an empty
    // result.
    runtime::checkCancellation(signal.stop);
    return std::nullopt;
  }
}

std::string_view pairingOrderName(PairingOrder order) {
  return order == PairingOrder::SelfVara ? "self-vara" : "partner-vara";
}

// Inverse of pairingOrderName; the match is exact and case-sensitive.
std::optional<PairingOrder> pairingOrderOf(std::string_view name) {
  if (name == "self-vara") return PairingOrder::SelfVara;
  if (name == "partner-vara") return PairingOrder::PartnerVara;
  return std::nullopt;
}

std::optional<JyotishComparison> compareJyotishStudies(const BirthFoundation& personal, const BirthFoundation& partner,
                                                       PairingOrder order) {
  try {
    const bool selfVara = order == PairingOrder::SelfVara;
    const engine::RashiChart& vara = selfVara ? *personal.chart : *partner.chart;
    const engine::RashiChart& vadhu = selfVara ? *partner.chart : *personal.chart;
    // Argument order matters: the vara's chart goes first. The order changes only these roles,
    // while personal and partner are stored unswapped.
    engine::RelationshipMatching m = studyRelationshipMatching(vara, vadhu);
    return JyotishComparison{order,   std::move(m.ashtakoot),     std::move(m.mangal),
                             partner, std::move(m.pathuPorutham), personal};
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// The order must be the one the comparison was made with. The stored matching supplies the vara
// index, and the charts are matched again with roles exchanged for the vadhu index; a different
// order would repeat the stored direction.
PartnerComparison calculatePartnerComparison(const JyotishComparison& comparison, PairingOrder order) {
  const engine::RelationshipMatching matching{comparison.ashtakoot, comparison.mangal, comparison.pathuPorutham};
  PartnerComparison out;
  out.vara = engine::relationshipComparisonIndex(matching, "vara");
  const bool selfVara = order == PairingOrder::SelfVara;
  const engine::RashiChart& vara = selfVara ? *comparison.personal.chart : *comparison.partner.chart;
  const engine::RashiChart& vadhu = selfVara ? *comparison.partner.chart : *comparison.personal.chart;
  try {
    out.vadhu = engine::relationshipComparisonIndex(studyRelationshipMatching(vadhu, vara), "vadhu");
  } catch (const std::exception&) {
    // A failed reverse matching empties only this side and keeps the vara index.
    out.vadhu = std::nullopt;
  }
  return out;
}

}  // namespace kirav::jyotish

namespace kirav::jyotish {
namespace {

// Reads exactly n ASCII digits, without sign or spaces. After a false return, out may hold a
// partial value.
bool digits(std::string_view s, std::size_t at, std::size_t n, int& out) {
  if (at + n > s.size()) return false;
  out = 0;
  for (std::size_t i = at; i < at + n; ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
    out = out * 10 + (s[i] - '0');
  }
  return true;
}

}  // namespace

std::optional<engine::Instant> parseProfileInstant(std::string_view s) {
  // YYYY-MM-DDTHH:MM:SS[.mmm]Z
  int y, mo, d, h, mi, se, ms = 0;
  // The two lengths are the forms without and with milliseconds, so the fixed positions read below
  // exist.
  if (s.size() != 20 && s.size() != 24) return std::nullopt;
  if (!digits(s, 0, 4, y) || s[4] != '-' || !digits(s, 5, 2, mo) || s[7] != '-' || !digits(s, 8, 2, d) ||
      s[10] != 'T' || !digits(s, 11, 2, h) || s[13] != ':' || !digits(s, 14, 2, mi) || s[16] != ':' ||
      !digits(s, 17, 2, se))
    return std::nullopt;
  if (s.size() == 24 && (s[19] != '.' || !digits(s, 20, 3, ms))) return std::nullopt;
  if (s.back() != 'Z') return std::nullopt;
  if (mo < 1 || mo > 12 || d < 1 || h > 23 || mi > 59 || se > 59) return std::nullopt;
  const int64_t days = engine::daysFromCivil(y, static_cast<unsigned>(mo), static_cast<unsigned>(d));
  // Converting back catches days the month lacks: 30 February 2023 comes back as 2 March, and 2
  // differs from 30.
  if (engine::civilFromDays(days).day != static_cast<unsigned>(d)) return std::nullopt;
  // 1970-01-02T01:00:00Z gives 86,400,000 + 3,600,000 = 90,000,000 ms.
  return days * 86'400'000 + h * 3'600'000LL + mi * 60'000LL + se * 1000LL + ms;
}

// Throws InvalidSavedRecord for an unreadable date or a coordinate that is not finite; coordinate
// ranges are not checked here.
BirthRecord birthRecordOf(const JyotishProfile& profile) {
  const std::optional<engine::Instant> t = parseProfileInstant(profile.birthDate);
  if (!t || !std::isfinite(profile.latitude) || !std::isfinite(profile.longitude)) throw InvalidSavedRecord();
  return {*t, profile.latitude, profile.longitude, profile.timezone};
}

std::optional<BirthPanchang> calculateBirthPanchang(const JyotishProfile& profile) {
  try {
    return calculateBirthPanchang(birthRecordOf(profile));
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

std::optional<BirthPanchang> calculateLocalBirthPanchang(const JyotishProfile& profile, const StudySignal& signal) {
  yieldBetweenChecks(signal);
  return calculateBirthPanchang(profile);
}

// A bad profile throws from here, whereas the paired overload below returns an empty result.
std::optional<BirthFoundation> calculatePersonalJyotishAsync(const JyotishProfile& profile, const StudySignal& signal) {
  runtime::checkCancellation(signal.stop);
  return calculatePersonalJyotishAsync(birthRecordOf(profile), signal);
}

std::optional<PairedFoundations> calculatePairedJyotishAsync(const JyotishProfile& personal,
                                                             const JyotishProfile& partner, const StudySignal& signal) {
  try {
    // Both profiles are converted before any calculation starts, so a bad one costs no chart work.
    return calculatePairedJyotishAsync(birthRecordOf(personal), birthRecordOf(partner), signal);
  } catch (...) {
    runtime::checkCancellation(signal.stop);
    return std::nullopt;
  }
}

}  // namespace kirav::jyotish
