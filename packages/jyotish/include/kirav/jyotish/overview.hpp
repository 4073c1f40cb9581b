#pragma once
// The overview run: the eleven personal studies of a birth at a study instant, each as a
// slot, in a fixed order with 4 ms checkpoints between them; the views of the workspace and
// the task keys each view needs; and the per-profile cache of finished views.

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kirav/jyotish/natal-studies.hpp"
#include "kirav/jyotish/study-slot.hpp"

namespace kirav::jyotish {

// The task keys, in run order.
enum class OverviewTask {
  Mangal,
  Chalit,
  Ashtakavarga,
  JaiminiSeven,
  JaiminiEight,
  KpCusps,
  AnnualReturns,
  Dasha,
  SadeSati,
  Transits,
  DailyMoon
};
inline constexpr std::array<OverviewTask, 11> OVERVIEW_TASKS = {
    OverviewTask::Mangal,       OverviewTask::Chalit,   OverviewTask::Ashtakavarga,  OverviewTask::JaiminiSeven,
    OverviewTask::JaiminiEight, OverviewTask::KpCusps,  OverviewTask::AnnualReturns, OverviewTask::Dasha,
    OverviewTask::SadeSati,     OverviewTask::Transits, OverviewTask::DailyMoon};
// "mangal", "chalit", "ashtakavarga", "jaiminiSeven", "jaiminiEight", "kpCusps",
// "annualReturns", "dasha", "sadeSati", "transits", "dailyMoon".
std::string_view overviewTaskName(OverviewTask task);
std::optional<OverviewTask> overviewTaskOf(std::string_view name);

struct OverviewStudies {
  engine::Instant asOf = 0;
  StudySlot<engine::MangalDosha> mangal;
  StudySlot<ChalitResult> chalit;
  StudySlot<engine::AshtakavargaResult> ashtakavarga;
  StudySlot<engine::KarakaAssignment> jaiminiSeven;
  StudySlot<engine::KarakaAssignment> jaiminiEight;
  StudySlot<KpCusps> kpCusps;
  StudySlot<AnnualReturnsResult> annualReturns;
  StudySlot<engine::VimshottariStudy> dasha;
  StudySlot<engine::SadeSatiStudy> sadeSati;
  StudySlot<engine::PlanetaryPositions> transits;
  StudySlot<engine::DailyPanchang> dailyMoon;
  // Whether the task's slot holds data, and its failure text (nothing when it has data).
  bool hasData(OverviewTask task) const;
  std::optional<std::string> error(OverviewTask task) const;
};

// The study views that run overview tasks: mangal, chalit, ashtakavarga, jaimini (both
// karaka schemes), kp, annual, dasha and dashaReference (both "dasha"), sadeSati, transits,
// dailyMoon. An unknown view gives an empty list.
std::vector<OverviewTask> overviewStudyKeys(std::string_view view);
bool isOverviewStudyView(std::string_view view);

struct StudyView {
  std::string_view id;
  std::string_view label;
};
// The view switcher's entries, in order.
extern const std::array<StudyView, 13> personalStudyViews;
extern const std::array<StudyView, 7> partnerStudyViews;

// The eleven calculators of one run, each a deferred call under the signal (the annual,
// Sade Sati and daily Moon studies yield and check on their own).
struct OverviewStudyCalculators {
  std::function<engine::MangalDosha()> mangal;
  NatalStudyCalculators natal;
  std::function<AnnualReturnsResult()> annualReturns;
  std::function<engine::VimshottariStudy()> dasha;
  std::function<engine::SadeSatiStudy()> sadeSati;
  std::function<engine::PlanetaryPositions()> transits;
  std::function<engine::DailyPanchang()> dailyMoon;  // raises "Birth Nakshatra unavailable" without one
};
OverviewStudyCalculators createAsyncOverviewStudyCalculators(const BirthRecord& birth,
                                                             std::shared_ptr<const engine::RashiChart> d1,
                                                             std::optional<int> birthNakshatra,
                                                             engine::Instant studyInstant, const StudySignal& signal);

// Runs the tasks in order (only those of `view` when given; the rest "This calculation was
// not requested."), a checkpoint before each and one at the end. A failing task is the
// default failure slot, except the annual study's first-return message; a cancellation
// raises AbortError and nothing partial is returned.
OverviewStudies calculateOverviewStudiesAsync(const BirthRecord& birth, std::shared_ptr<const engine::RashiChart> d1,
                                              std::optional<int> birthNakshatra, engine::Instant studyInstant,
                                              const StudySignal& signal,
                                              std::optional<std::string_view> view = std::nullopt);
// The same for a saved profile (InvalidSavedRecord when its birthDate is not an instant).
OverviewStudies calculateOverviewStudiesAsync(const JyotishProfile& profile,
                                              std::shared_ptr<const engine::RashiChart> d1,
                                              std::optional<int> birthNakshatra, engine::Instant studyInstant,
                                              const StudySignal& signal,
                                              std::optional<std::string_view> view = std::nullopt);

// Finished views of one (profile, D1 chart) pair. Sade Sati, transits and the daily Moon are
// never kept; annual is valid until the next solar return, dasha and dashaReference (one
// entry) until the active pratyantar ends; the others never expire.
class OverviewStudyCache {
 public:
  // Kept only when every task key of the view has data.
  void write(std::string_view view, const OverviewStudies& studies);
  // The cached studies with asOf (and the Vimshottari study's asOf) replaced by now, or
  // nothing (no entry, stale, or a missing boundary).
  std::optional<OverviewStudies> read(std::string_view view, engine::Instant now) const;
  std::size_t size() const { return entries_.size(); }

 private:
  std::map<std::string, OverviewStudies, std::less<>> entries_;
};
std::shared_ptr<OverviewStudyCache> createOverviewStudyCache();

}  // namespace kirav::jyotish
