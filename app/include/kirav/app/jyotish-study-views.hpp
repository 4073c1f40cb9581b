#pragma once
// The study and partner views of the Jyotish workspace: the calculation of one personal view
// (an overview run for that view, or its cached studies) and of a pair's comparison, both on
// the calculation pool, and the display each view shows, made on the core thread from the
// card contexts so the page reads exactly what the cards say. Headings and fixed texts come
// from the message catalogue; card texts are passed as the study layer writes them; sign and
// graha names outside card texts follow the name display preference.

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "kirav/app/messages.hpp"
#include "kirav/engine/chart-tables.hpp"
#include "kirav/jyotish/foundation.hpp"
#include "kirav/jyotish/overview.hpp"
#include "kirav/jyotish/study-contexts.hpp"
#include "kirav/runtime/json-text.hpp"

namespace kirav::app {

// The stored preference of the Bhava Chalit disclosure ("Compare planet houses").
inline constexpr std::string_view kChalitComparisonKey = "jyotish.chalit-comparison.v1";
// A stored value that is not a JSON boolean reads as closed.
bool readChalitComparison(const std::optional<std::string>& stored);

std::span<const runtime::Message> jyotishStudyMessages();

bool isPersonalStudyView(std::string_view view);
bool isPartnerStudyView(std::string_view view);

// The overview cache of one (profile, D1 chart) pair; runs of superseded views may still be
// finishing on the pool, so every access goes through the lock.
struct StudyCache {
  std::mutex lock;
  std::shared_ptr<jyotish::OverviewStudyCache> cache = jyotish::createOverviewStudyCache();
};

struct PersonalStudy {
  std::string view;
  jyotish::OverviewStudies studies;
  jyotish::OverviewChatContexts contexts;
  bool cached = false;  // read from the cache, not calculated
};
// The studies of `view` at `now`: the cache's entry when valid, else an overview run for the
// view (written back). A cancellation raises AbortError.
PersonalStudy calculatePersonalStudy(const jyotish::JyotishProfile& profile, const jyotish::BirthFoundation& foundation,
                                     std::string_view view, engine::Instant now, StudyCache& cache,
                                     const jyotish::StudySignal& signal);

struct PairStudy {
  std::optional<jyotish::JyotishComparison> comparison;  // nothing when the matching failed
  jyotish::PartnerStudyData data;
};
PairStudy calculatePairStudy(const jyotish::JyotishProfile& personal,
                             const jyotish::BirthFoundation& personalFoundation,
                             const jyotish::BirthFoundation& partnerFoundation, jyotish::PairingOrder order,
                             engine::Instant now);

struct DisplayInputs {
  const engine::NameDisplayPreference& names;
  Language language;
};
// {view, phase, title, error, sections}: see the snapshot schema.
runtime::Json loadingStudyDisplay(std::string_view view, std::string_view title);
runtime::Json failedStudyDisplay(std::string_view view, std::string_view title, std::string_view error);
runtime::Json reportStudyDisplay(const DisplayInputs& in);
runtime::Json personalStudyDisplay(const PersonalStudy& study, const jyotish::JyotishProfile& profile,
                                   const jyotish::BirthFoundation& foundation, bool chalitOpen,
                                   const DisplayInputs& in);
// `index` is the two-sided comparison index (the "comparison" view only; nothing while it is
// being calculated, `indexPending`).
runtime::Json partnerStudyDisplay(std::string_view view, const PairStudy& pair, jyotish::PairingOrder order,
                                  const jyotish::PartnerComparison* index, bool indexPending, const DisplayInputs& in);
// The label of a study view of the switcher in `language`.
std::string studyViewLabel(std::string_view view, bool partner, Language language);

}  // namespace kirav::app
