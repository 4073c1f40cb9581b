#pragma once
// The Jyotish workspace's controller: the two birth records and their pairing order, the birth
// details form's saves, the birth foundation of each record and the chart sheet. It lives on
// the core thread (no lock); the records are read and every calculation runs on the
// calculation pool, stopped when superseded, its result dropped unless its generation is still
// current. Each settled state is published as a snapshot.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "kirav/app/core-threads.hpp"
#include "kirav/app/jyotish-study-views.hpp"
#include "kirav/app/jyotish-study.hpp"
#include "kirav/engine/chart-tables.hpp"
#include "kirav/jyotish/foreground-run.hpp"
#include "kirav/jyotish/records.hpp"
#include "kirav/runtime/key-value-store.hpp"

namespace kirav::app {

struct JyotishServices {
  std::shared_ptr<runtime::KeyValueStore> store;  // device storage, shared with the almanac
  std::function<std::int64_t()> clock;            // UTC milliseconds
};

// How long the records may take to read, and a foundation to calculate.
inline constexpr double kRecordsLimitMs = 5000;
inline constexpr double kForegroundLimitMs = jyotish::kForegroundRunLimitMs;

enum class Subject { Personal, Partner };

struct BirthSave {
  Subject subject = Subject::Personal;
  JyotishForm form;
  bool consent = false;
  bool searchPending = false;            // a place search was still under way
  std::optional<std::int64_t> chosenMs;  // the instant picked for a repeated hour
};

class JyotishController {
 public:
  using Done = std::function<void(const runtime::Json&)>;
  // `threads.core` and `threads.calc` must outlive the controller; destroy it on the core
  // thread, or once that thread has stopped.
  JyotishController(JyotishServices services, CoreThreads threads);
  ~JyotishController();
  JyotishController(const JyotishController&) = delete;
  JyotishController& operator=(const JyotishController&) = delete;

  // The page shows the workspace with this top view ("you", "partner", "panchang"); the records
  // are read the first time a view other than "panchang" is shown.
  void setTopView(std::string_view view);
  void setFocus(bool focused);
  void setLanguage(std::string_view language);
  // A form is open for this subject (nothing: no form); foundations wait while one is.
  void setEditing(std::optional<Subject> subject);
  void reload();
  // Answers {ok, messageId?, message?, choices?}; the records change only on success.
  void save(const BirthSave& save, Done done);
  void setOrder(std::string_view order, Done done);
  void removePartner(Done done);
  void removePersonal(Done done);
  void selectChart(Subject subject, std::string_view chartId);
  void setNameDisplay(const engine::NameDisplayPreference& names);
  // The study view of the "you" or "partner" switcher; false for a view not in its list.
  bool setStudyView(Subject subject, std::string_view view);
  // Opens or closes the Bhava Chalit comparison and stores the choice.
  void setChalitComparison(bool open);
  // A new run of each foundation that ended in "error".
  void retry();
  // Calls `done` with the snapshot once no work is under way: at once when none is.
  void whenSettled(Done done);
  runtime::Json snapshot() const;

  bool busy() const;
  // The saved record of "you" (nothing before the records are read, or when none is saved) and
  // the name display setting: what a report is made from.
  const JyotishProfile* personalRecord() const { return recordOf(Subject::Personal); }
  const engine::NameDisplayPreference& nameDisplay() const { return state_.names; }
  // How many overview runs and pair comparisons were calculated (not read from a cache).
  int studyCalculations() const { return studyCalculations_; }
  int pairCalculations() const { return *pairCalculations_; }
  int comparisonIndexCalculations() const { return *indexCalculations_; }
  Language language() const { return runtime::languageOrEnglish(state_.language); }

 private:
  using FoundationRunner = jyotish::ForegroundRunner<std::optional<WorkspaceFoundation>>;
  struct Foundation {
    // The foreground run of the foundation; the members below mirror its state.
    std::unique_ptr<FoundationRunner> runner;
    std::string phase = "idle";  // idle, loading, ready, error
    std::string key;             // the record it was calculated from
    std::string errorName;       // "TimeoutError" or "" (unavailable)
    std::optional<WorkspaceFoundation> value;
    // The chart sheet.
    std::string chartId = "D1";
    std::string chartKey;  // what the view was made for
    runtime::Json chart;   // null until made, or when it cannot be
    bool chartPending = false;
    std::uint64_t chartGeneration = 0;
    std::stop_source chartStop{std::nostopstate};
  };
  struct State {
    std::string topView = "you";
    bool focused = true;
    std::string language = "en";
    std::optional<Subject> editing;
    bool recordsRequested = false;
    bool recordsLoading = false;
    bool recordsLoaded = false;
    jyotish::JyotishRecordsState records;
    std::string storageError;  // message id
    bool loadingError = false;
    engine::NameDisplayPreference names;
    std::string personalStudy = "details";
    std::string partnerStudy = "details";
    bool chalitOpen = false;
  };

  void loadRecords();
  void recordsLanded(std::uint64_t generation, std::optional<StoredRecords> records,
                     const engine::NameDisplayPreference& names, bool chalitOpen);
  // Starts or keeps the study of the open view and the pair's comparison.
  void updateStudies();
  std::string pairKey() const;
  runtime::Json studyDisplay() const;
  void recordsTimedOut(std::uint64_t generation);
  // Re-reads after a failed write (a second failure is ignored) and says so.
  void storageFailed();
  // One write of the records, answered with its outcome once the work it starts has settled; a
  // failing store is re-read and said so.
  void writeRecords(const std::function<void()>& write, Done done);
  Foundation& foundationOf(Subject subject);
  const JyotishProfile* recordOf(Subject subject) const;
  bool wanted(Subject subject) const;
  // Starts, keeps or stops each foundation and chart as the state now asks.
  void update();
  // The runner of `subject` changed its state.
  void foundationChanged(Subject subject);
  void startChart(Subject subject);
  void chartLanded(Subject subject, std::uint64_t generation, runtime::Json chart);
  std::string chartKeyOf(const Foundation& f) const;
  void changed();
  runtime::Json subjectView(Subject subject) const;
  runtime::Json buildSnapshot() const;
  std::int64_t now() const { return services_.clock(); }

  JyotishServices services_;
  CoreThreads threads_;
  State state_;
  Foundation personal_, partner_;
  std::uint64_t recordsGeneration_ = 0;
  std::uint64_t recordsTimer_ = 0;
  std::uint64_t revision_ = 0;
  bool updating_ = false;
  std::vector<Done> waiting_;
  std::shared_ptr<StudyCache> studyCache_;
  std::string studyCacheKey_;
  std::unique_ptr<jyotish::ForegroundRunner<PersonalStudy>> personalStudy_;
  std::unique_ptr<jyotish::ForegroundRunner<PairStudy>> pairStudy_;
  std::unique_ptr<jyotish::ForegroundRunner<jyotish::PartnerComparison>> pairIndex_;
  int studyCalculations_ = 0;
  std::shared_ptr<std::atomic<int>> pairCalculations_ = std::make_shared<std::atomic<int>>(0);
  std::shared_ptr<std::atomic<int>> indexCalculations_ = std::make_shared<std::atomic<int>>(0);
  std::shared_ptr<JyotishController*> self_;
};

}  // namespace kirav::app
