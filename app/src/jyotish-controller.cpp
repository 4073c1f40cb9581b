/*
 * Keeps the Jyotish workspace's state on the core thread and moves slow work to the pool. Stored
 * records are read first; then update() decides from records, view, focus and editing which runs
 * are wanted, starting with the birth foundations and going on to the charts and studies built on
 * them. Results are posted back to the core and lead to update() again, until nothing is left to
 * start. changed() publishes a snapshot after each step and answers the waiting commands once
 * busy() is false. Generations and keys made from the inputs keep late results of an older state
 * out.
 */
#include "kirav/app/jyotish-controller.hpp"

#include <chrono>

#include "kirav/app/panchang-screen.hpp"
#include "kirav/runtime/cancellation.hpp"

namespace kirav::app {

namespace {

using runtime::Json;

constexpr std::string_view kSomethingWentWrongId = "error.something-went-wrong";

// The key is the record's whole written form, so an edit that changes what is stored also changes
// the key and makes the old foundation stale.
std::string recordKey(const JyotishProfile& r) { return jyotish::writeJyotishProfile(r); }

Json result(bool ok, std::string_view messageId = {}, Language language = Language::English) {
  Json out = Json::object();
  out["ok"] = ok;
  addScreenMessage(out, "message", messageId, language);
  return out;
}

}  // namespace

// self_ holds a pointer to this controller, and posted work keeps only a weak reference to it.
// Once the controller is gone the lock fails and the late result is dropped, without the work
// having kept the controller alive.
JyotishController::JyotishController(JyotishServices services, CoreThreads threads)
    : services_(std::move(services)), threads_(std::move(threads)), self_(std::make_shared<JyotishController*>(this)) {
  for (Subject subject : {Subject::Personal, Subject::Partner}) {
    foundationOf(subject).runner = std::make_unique<FoundationRunner>(
        *threads_.core, *threads_.calc, [this, subject](const auto&) { foundationChanged(subject); });
  }
  // update() starts and stops runs itself, and a state change reported during that must not enter
  // update() again. The flag leaves such a change to the pass under way, which publishes at its
  // end.
  const auto settled = [this](const auto&) {
    if (!updating_) update();
  };
  personalStudy_ = std::make_unique<jyotish::ForegroundRunner<PersonalStudy>>(
      *threads_.core, *threads_.calc, [this](const jyotish::RunState<PersonalStudy>& run) {
        // A study taken from the cache is not counted, so the number tells how many were really
        // calculated.
        if (run.phase == jyotish::RunPhase::Ready && run.data && !run.data->cached) ++studyCalculations_;
        if (!updating_) update();
      });
  pairStudy_ = std::make_unique<jyotish::ForegroundRunner<PairStudy>>(*threads_.core, *threads_.calc, settled);
  pairIndex_ =
      std::make_unique<jyotish::ForegroundRunner<jyotish::PartnerComparison>>(*threads_.core, *threads_.calc, settled);
  // Without a given store the records live in memory and are lost with it, but the code below
  // never has to test for a missing store.
  if (!services_.store) services_.store = std::make_shared<runtime::MemoryKeyValueStore>();
  if (!services_.clock) {
    services_.clock = [] {
      using namespace std::chrono;
      return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
    };
  }
}

JyotishController::~JyotishController() {
  // The runners' callbacks hold a bare this, so the runners go first, while the members those
  // callbacks use still exist.
  personalStudy_.reset();
  pairStudy_.reset();
  pairIndex_.reset();
  for (Foundation* f : {&personal_, &partner_}) {
    f->chartStop.request_stop();
    f->runner.reset();  // stops its run; nothing it posts reaches this controller
  }
  // 0 means that no timer is running.
  if (recordsTimer_) threads_.core->cancelTimer(recordsTimer_);
}

// An unknown view leaves the current one in place. The records are read on the first visit to a
// view that needs them; a start on the panchang view reads nothing. loadRecords() publishes by
// itself, hence the return.
void JyotishController::setTopView(std::string_view view) {
  if (view == "you" || view == "partner" || view == "panchang") state_.topView = std::string(view);
  if (state_.topView != "panchang" && !state_.recordsRequested) return loadRecords();
  update();
}

// Losing the focus makes wanted() false, so update() stops runs under way but keeps finished
// results for the return.
void JyotishController::setFocus(bool focused) {
  state_.focused = focused;
  update();
}

// The language is part of the chart key, so a change makes update() start the chart again with the
// new names.
void JyotishController::setLanguage(std::string_view language) {
  if (language == "en" || language == "hi") state_.language = std::string(language);
  update();
}

// While a form is open nothing is wanted, so runs under way stop. Closing the form with an empty
// subject lets them start again.
void JyotishController::setEditing(std::optional<Subject> subject) {
  state_.editing = subject;
  update();
}

void JyotishController::reload() { loadRecords(); }

void JyotishController::loadRecords() {
  state_.recordsRequested = true;
  state_.recordsLoading = true;
  state_.storageError.clear();
  // Each load has its own number. A second reload raises it, and the answer of the first is then
  // ignored.
  const std::uint64_t mine = ++recordsGeneration_;
  if (recordsTimer_) threads_.core->cancelTimer(recordsTimer_);
  // The timer carries the same number as the read, so it can only end the load it was set for.
  recordsTimer_ = threads_.core->postDelayed(kRecordsLimitMs, [self = std::weak_ptr(self_), mine] {
    if (auto alive = self.lock()) (*alive)->recordsTimedOut(mine);
  });
  // The database may be slow or locked: the read runs on the pool, under the time limit.
  threads_.calc->submit(
      [store = services_.store, core = threads_.core, self = std::weak_ptr(self_), mine](std::stop_token stop) {
        // Stays empty when the read throws, which recordsLanded() takes as a failed load. Two
        // missing records in a successful read are something else and no error.
        std::optional<StoredRecords> records;
        try {
          records = readStoredRecords(*store);
        } catch (const std::exception&) {
        }
        // Unreadable or malformed reads as the default.
        const auto names = engine::loadNameDisplayPreference(*store);
        // The three reads fail apart from each other: an unreadable comparison setting just leaves
        // it closed and does not cost the user the records.
        bool chalitOpen = false;
        try {
          chalitOpen = readChalitComparison(store->get(kChalitComparisonKey));
        } catch (const std::exception&) {
        }
        if (stop.stop_requested()) return;
        // The results are moved to the core thread, as state_ is touched only there.
        core->post([self, mine, records = std::move(records), names, chalitOpen]() mutable {
          if (auto alive = self.lock()) (*alive)->recordsLanded(mine, std::move(records), names, chalitOpen);
        });
      });
  // Shows the loading state at once. Which runs to start is decided when the records land.
  changed();
}

void JyotishController::recordsLanded(std::uint64_t generation, std::optional<StoredRecords> records,
                                      const engine::NameDisplayPreference& names, bool chalitOpen) {
  // Drops the answer of an older load, and one that comes after this load was already closed.
  if (generation != recordsGeneration_ || !state_.recordsLoading) return;
  if (recordsTimer_) threads_.core->cancelTimer(recordsTimer_);
  recordsTimer_ = 0;
  state_.recordsLoading = false;
  // Set on failure too: the load is over, the snapshot shows empty records with an error, and
  // save() accepts a new record.
  state_.recordsLoaded = true;
  state_.names = names;
  state_.chalitOpen = chalitOpen;
  if (!records) {
    state_.loadingError = true;
    state_.storageError = std::string(kSomethingWentWrongId);
    state_.records.personal.reset();
    state_.records.partner.reset();
    state_.records.order = "self-vara";
    state_.records.confirmedOrder.reset();
  } else {
    state_.loadingError = false;
    state_.records.personal = std::move(records->personal);
    state_.records.partner = std::move(records->partner);
    // order has a value in any case, confirmedOrder only when one was stored. With nothing stored
    // the page sees "self-vara" and null, and can tell the default from a choice.
    state_.records.order = records->order.value_or("self-vara");
    state_.records.confirmedOrder = records->order;
  }
  update();
}

void JyotishController::recordsTimedOut(std::uint64_t generation) {
  recordsTimer_ = 0;
  if (generation != recordsGeneration_ || !state_.recordsLoading) return;
  // If the slow read carries 3, the number becomes 4 and the failure lands with 4. The read that
  // still arrives with 3 no longer matches.
  ++recordsGeneration_;  // the read, should it still land, is too late
  // Names and comparison setting were not read in time, so the present values are passed through
  // and stay as they are.
  recordsLanded(recordsGeneration_, std::nullopt, state_.names, state_.chalitOpen);
}

// A failed write may have changed part of the store or of the state, so the records are read back
// and memory follows what is really stored. If that read fails too, the records in memory stay.
void JyotishController::storageFailed() {
  try {
    const auto records = readStoredRecords(*services_.store);
    state_.records.personal = records.personal;
    state_.records.partner = records.partner;
    state_.records.order = records.order.value_or("self-vara");
    state_.records.confirmedOrder = records.order;
  } catch (const std::exception&) {
  }
  state_.storageError = std::string(kSomethingWentWrongId);
}

void JyotishController::save(const BirthSave& save, Done done) {
  const Language language = runtime::languageOrEnglish(state_.language);
  state_.storageError.clear();
  // Until the stored records are known, a save could replace one the user has not seen yet.
  if (!state_.recordsLoaded) {
    done(result(false, kSomethingWentWrongId, language));
    return changed();
  }
  if (save.searchPending) return done(result(false, "jyotish.form.search-pending", language));
  if (save.subject == Subject::Partner && !save.consent)
    return done(result(false, "jyotish.form.consent-required", language));
  // chosenMs lets the form settle a local time that occurs twice. The first attempt fails as
  // ambiguous, and the next names the instant that was meant.
  const auto created = jyotish::createJyotishProfile(save.form, now(), save.chosenMs);
  if (!created.ok || !created.profile) {
    // The general message stands unless one of the tests below finds a more exact reason.
    std::string_view id = "jyotish.form.invalid-time";
    if (created.reason == jyotish::kReasonNonexistentTime) id = "jyotish.form.nonexistent-time";
    if (created.reason == jyotish::kReasonLocation || created.reason == jyotish::kReasonTimezone ||
        created.reason == jyotish::kReasonInvalidArguments)
      id = kSomethingWentWrongId;
    if (created.reason == jyotish::kReasonOutOfRange) id = "jyotish.form.out-of-range";
    if (created.reason == jyotish::kReasonAmbiguousTime) id = "jyotish.form.ambiguous-time";
    Json out = result(false, id, language);
    // Each choice carries its instant, offset and label, so the page can offer the possible
    // moments without working out time zones.
    if (!created.choices.empty()) {
      out["choices"] = Json::array();
      for (const auto& c : created.choices)
        out["choices"].push_back({{"instantMs", c.instant}, {"offsetSeconds", c.offsetSeconds}, {"label", c.label}});
    }
    return done(out);
  }
  // writeRecords() calls the lambda before it returns, so capturing by reference is fine here; the
  // lambda must not be stored.
  writeRecords(
      [&] {
        if (save.subject == Subject::Personal)
          jyotish::applySavePersonal(*services_.store, state_.records, *created.profile);
        else
          jyotish::applySavePartner(*services_.store, state_.records, *created.profile);
        // Comes after the write on purpose: if the write throws, this line is skipped and the form
        // stays open with the user's entries.
        state_.editing.reset();
      },
      std::move(done));
}

void JyotishController::setOrder(std::string_view order, Done done) {
  const Language language = runtime::languageOrEnglish(state_.language);
  state_.storageError.clear();
  // An order says which of two people takes which role, so it has no meaning until both records
  // exist.
  if (!state_.records.personal || !state_.records.partner) {
    done(result(false, "jyotish.order.both-required", language));
    return changed();
  }
  if (order != "self-vara" && order != "partner-vara") return done(result(false, kSomethingWentWrongId, language));
  writeRecords([&] { jyotish::applySetOrder(*services_.store, state_.records, order); }, std::move(done));
}

void JyotishController::removePartner(Done done) {
  state_.storageError.clear();
  writeRecords(
      [&] {
        jyotish::applyRemovePartner(*services_.store, state_.records);
        // Only the partner's form is closed. An open form for the user's own details is not
        // affected by this removal.
        if (state_.editing == Subject::Partner) state_.editing.reset();
      },
      std::move(done));
}

void JyotishController::removePersonal(Done done) {
  state_.storageError.clear();
  writeRecords(
      [&] {
        jyotish::applyRemovePersonal(*services_.store, state_.records);
        // Closes either form, as nothing in the workspace is calculated without the personal
        // record.
        state_.editing.reset();
      },
      std::move(done));
}

// The common path of the record changes. It turns an exception from the store into a failed
// answer, so callers need no handling of their own, and it calls done once in both cases.
void JyotishController::writeRecords(const std::function<void()>& write, Done done) {
  try {
    write();
  } catch (const std::exception&) {
    storageFailed();
    update();
    return done(result(false, kSomethingWentWrongId, runtime::languageOrEnglish(state_.language)));
  }
  // The answer waits for the work the change starts, so it carries the settled snapshot.
  update();
  // update() has to come first: once it has started the new runs, busy() is true, and a caller
  // that now asks whenSettled gets the snapshot with the finished work.
  done(result(true));
}

void JyotishController::selectChart(Subject subject, std::string_view chartId) {
  // An unknown id leaves the chosen chart as it is. A known one changes the chart key, by which
  // update() sees that a new chart is due.
  if (knownChartId(chartId)) foundationOf(subject).chartId = std::string(chartId);
  update();
}

void JyotishController::setNameDisplay(const engine::NameDisplayPreference& names) {
  state_.storageError.clear();
  try {
    engine::saveNameDisplayPreference(*services_.store, names);
  } catch (const std::exception&) {
    state_.storageError = std::string(kSomethingWentWrongId);
  }
  // The choice applies even when it could not be stored: the user sees the names asked for,
  // together with the storage error.
  state_.names = names;
  update();
}

bool JyotishController::setStudyView(Subject subject, std::string_view view) {
  // Each subject has its own list of views. A wrong one is refused before anything changes, so
  // nothing is published.
  if (subject == Subject::Personal ? !isPersonalStudyView(view) : !isPartnerStudyView(view)) return false;
  (subject == Subject::Personal ? state_.personalStudy : state_.partnerStudy) = std::string(view);
  update();
  return true;
}

void JyotishController::setChalitComparison(bool open) {
  state_.storageError.clear();
  try {
    services_.store->set(kChalitComparisonKey, open ? "true" : "false");
  } catch (const std::exception&) {
    state_.storageError = std::string(kSomethingWentWrongId);
  }
  state_.chalitOpen = open;
  update();
}

void JyotishController::retry() {
  if (personalStudy_->state().phase == jyotish::RunPhase::Error) personalStudy_->retry();
  // A run of an unchanged key is kept even when it failed, so update() alone would not start it
  // again; retry() does so explicitly.
  for (Foundation* f : {&personal_, &partner_})
    if (f->phase == "error") f->runner->retry();
  update();
}

JyotishController::Foundation& JyotishController::foundationOf(Subject subject) {
  return subject == Subject::Personal ? personal_ : partner_;
}

// The pointer leads into state_ and is null without a record. It holds only until the records
// change, which is why work for the pool copies the record.
const JyotishProfile* JyotishController::recordOf(Subject subject) const {
  const auto& r = subject == Subject::Personal ? state_.records.personal : state_.records.partner;
  return r ? &*r : nullptr;
}

// The personal foundation is wanted in the partner view as well, because a pair study needs both.
// Without a partner record that view wants neither.
bool JyotishController::wanted(Subject subject) const {
  if (!state_.recordsLoaded || !state_.focused || state_.editing || !state_.records.personal) return false;
  if (subject == Subject::Personal)
    return state_.topView == "you" || (state_.topView == "partner" && state_.records.partner.has_value());
  return state_.topView == "partner" && state_.records.partner.has_value();
}

void JyotishController::update() {
  updating_ = true;
  for (Subject subject : {Subject::Personal, Subject::Partner}) {
    Foundation& f = foundationOf(subject);
    const JyotishProfile* record = recordOf(subject);
    const auto& run = f.runner->state();
    const std::string key = record ? recordKey(*record) : std::string();
    // Two cases stop a run: the record is gone, or nobody wants the subject now and its run is
    // loading or belongs to another record.
    if (!record || (!wanted(subject) && (run.phase == jyotish::RunPhase::Loading || run.key != key))) {
      // The record went or changed, or the view that wanted a run under way went away: the run
      // stops. A finished foundation of the current record stays.
      if (run.phase != jyotish::RunPhase::Idle) f.runner->run(std::nullopt, {}, {});
      continue;
    }
    if (!wanted(subject)) continue;
    // The runner keeps a run of the same record as it is (loading, ready or failed).
    f.runner->run(key, "foundation", [record = *record](const jyotish::StudySignal& signal) {
      return calculateWorkspaceFoundation(record, signal.stop);
    });
    // One chart runs at a time for each subject. If the language changes meanwhile, the running
    // chart lands under its old key, chartLanded() calls update(), and the mismatch found here
    // starts the next one.
    if (f.phase == "ready" && !f.chartPending && f.chartKey != chartKeyOf(f)) startChart(subject);
  }
  // Comes after the foundations, since the studies are built from them and their keys.
  updateStudies();
  // Cleared before changed(), because a waiting command answered there may call the controller
  // again, and its changes must count.
  updating_ = false;
  changed();
}

// Copies the runner's state into the foundation, so that the snapshot and the studies have one
// place to read. The old value is dropped first, so a run that is loading or has failed leaves no
// outdated facts behind.
void JyotishController::foundationChanged(Subject subject) {
  Foundation& f = foundationOf(subject);
  const auto& run = f.runner->state();
  f.phase = std::string(jyotish::runPhaseName(run.phase));
  f.key = run.key.value_or("");
  f.errorName.clear();
  f.value.reset();
  if (run.phase == jyotish::RunPhase::Ready) {
    // No foundation (a birth without a findable sunrise) is not calculable.
    if (run.data && *run.data)
      f.value = **run.data;
    else
      f.phase = "error";
  }
  if (run.phase == jyotish::RunPhase::Error && run.error && run.error->name == jyotish::kTimeoutErrorName)
    f.errorName = std::string(jyotish::kTimeoutErrorName);
  // A chart without its foundation is worthless. Raising the generation also turns away a chart
  // that was already posted and can no longer be stopped.
  if (!f.value) {
    f.chartStop.request_stop();
    f.chartStop = std::stop_source(std::nostopstate);
    f.chartPending = false;
    ++f.chartGeneration;
    f.chart = nullptr;
    f.chartKey.clear();
  }
  if (!updating_) update();
}

// Holds what the sheet depends on, so an equal key means an equal chart. For chart D9 in Hindi
// with Sanskrit names in Devanagari, the part after the record's key reads "|D9|hi|sd".
std::string JyotishController::chartKeyOf(const Foundation& f) const {
  return f.key + "|" + f.chartId + "|" + state_.language + "|" + (state_.names.sanskrit ? "s" : "e") +
         (state_.names.devanagari ? "d" : "r");
}

// Needs the subject's record and a finished foundation, as both are read without a test. update()
// calls it only when they are there.
void JyotishController::startChart(Subject subject) {
  Foundation& f = foundationOf(subject);
  f.chartStop.request_stop();
  const std::uint64_t mine = ++f.chartGeneration;
  f.chartPending = true;
  // Taken now, together with the values copied for the task. If it were made on landing, a chart
  // in the old language could pass for one in the new.
  const std::string key = chartKeyOf(f);
  f.chartStop =
      threads_.calc->submit([record = *recordOf(subject), foundation = *f.value, id = f.chartId, names = state_.names,
                             language = runtime::languageOrEnglish(state_.language), core = threads_.core,
                             self = std::weak_ptr(self_), subject, mine, key](std::stop_token stop) {
        if (stop.stop_requested()) return;
        Json chart = chartSheetView(record, foundation, id, names, language);
        if (stop.stop_requested()) return;
        core->post([self, subject, mine, chart = std::move(chart), key]() mutable {
          auto alive = self.lock();
          if (!alive) return;
          Foundation& f = (*alive)->foundationOf(subject);
          // A stop request may come after the task's last check, so the number decides in the end
          // whether this chart is still the awaited one.
          if (mine != f.chartGeneration) return;
          // Set only when a chart lands, so the key describes the chart that is held and not the
          // one on its way.
          f.chartKey = key;
          (*alive)->chartLanded(subject, mine, std::move(chart));
        });
      });
}

void JyotishController::chartLanded(Subject subject, std::uint64_t, Json chart) {
  Foundation& f = foundationOf(subject);
  f.chartPending = false;
  f.chartStop = std::stop_source(std::nostopstate);
  f.chart = std::move(chart);
  update();
}

// Names both foundations and the order, so swapping the roles calls for a new pair study although
// no record has changed.
std::string JyotishController::pairKey() const {
  return personal_.key + "|" + partner_.key + "|" + state_.records.order;
}

void JyotishController::updateStudies() {
  const JyotishProfile* personal = recordOf(Subject::Personal);
  const std::string& view = state_.personalStudy;
  // Views without a calculated study, such as the report, leave this false, so nothing runs for
  // them.
  const bool personalWanted = personal && personal_.value && state_.topView == "you" && wanted(Subject::Personal) &&
                              jyotish::isOverviewStudyView(view);
  const bool pairWanted =
      personal && personal_.value && partner_.value && state_.topView == "partner" && wanted(Subject::Partner);
  // A run whose view went away stops; finished studies stay for a return to their view.
  if (!personalWanted && personalStudy_->state().phase == jyotish::RunPhase::Loading)
    personalStudy_->run(std::nullopt, {}, {});
  if (!pairWanted) {
    if (pairStudy_->state().phase == jyotish::RunPhase::Loading) pairStudy_->run(std::nullopt, {}, {});
    if (pairIndex_->state().phase == jyotish::RunPhase::Loading) pairIndex_->run(std::nullopt, {}, {});
  }
  if (!personal || !personal_.value) return;
  // The new cache is a new object. A run for the old record still holds the old one and cannot put
  // its results among those of the new record.
  if (studyCacheKey_ != personal_.key || !studyCache_) {
    // A new record or foundation starts with an empty cache.
    studyCache_ = std::make_shared<StudyCache>();
    studyCacheKey_ = personal_.key;
  }
  if (personalWanted) {
    // The view is part of the key: a change of view starts another run, while the same view again
    // keeps the one there is.
    personalStudy_->run(personal_.key + "|" + view, "study",
                        [profile = *personal, foundation = personal_.value->foundation, view, at = now(),
                         cache = studyCache_](const jyotish::StudySignal& signal) {
                          return calculatePersonalStudy(profile, foundation, view, at, *cache, signal);
                        });
  }
  if (!pairWanted) return;
  // An order that cannot be read counts as "self-vara", as in studyDisplay(), so calculation and
  // display agree.
  const auto order = jyotish::pairingOrderOf(state_.records.order).value_or(jyotish::PairingOrder::SelfVara);
  const std::string key = pairKey();
  // Once per pair of foundations and order: the runner keeps a finished run of the same key.
  pairStudy_->run(key, "pair",
                  [profile = *personal, mine = personal_.value->foundation, theirs = partner_.value->foundation, order,
                   at = now(), count = pairCalculations_](const jyotish::StudySignal& signal) {
                    runtime::checkCancellation(signal.stop);
                    // Counted after the check, so a run stopped before its work began does not add
                    // to the number.
                    ++*count;
                    return calculatePairStudy(profile, mine, theirs, order, at);
                  });
  const auto& pair = pairStudy_->state();
  // The two-sided index only once the comparison view opens; it stays for the pair and order.
  if (state_.partnerStudy == "comparison" && pair.phase == jyotish::RunPhase::Ready && pair.key == key && pair.data &&
      pair.data->comparison) {
    // Starts from a copy of the comparison in the finished pair study, under the same key, so the
    // index can be matched to its pair later.
    pairIndex_->run(
        key, "index",
        [comparison = *pair.data->comparison, order, count = indexCalculations_](const jyotish::StudySignal& signal) {
          runtime::checkCancellation(signal.stop);
          ++*count;
          return jyotish::calculatePartnerComparison(comparison, order);
        });
  }
}

// Gives null when the view has no study, and otherwise a failed, a loading or a finished display.
// A failed foundation is tested before missing data, or the page would show loading for ever.
Json JyotishController::studyDisplay() const {
  const Language language = runtime::languageOrEnglish(state_.language);
  const DisplayInputs in{state_.names, language};
  if (!state_.recordsLoaded || !state_.records.personal) return nullptr;
  if (state_.topView == "you") {
    const std::string& view = state_.personalStudy;
    if (view == "details") return nullptr;
    if (view == "report") return reportStudyDisplay(in);
    const std::string title = studyViewLabel(view, false, language);
    if (personal_.phase == "error") return failedStudyDisplay(view, title, msg("jyotish.unavailable", language));
    const auto& run = personalStudy_->state();
    // The runner may still hold the study of the former view. Unless the keys match it is shown as
    // loading, so the title never stands over another view's content.
    if (!personal_.value || run.key != personal_.key + "|" + view) return loadingStudyDisplay(view, title);
    if (run.phase == jyotish::RunPhase::Error)
      return failedStudyDisplay(view, title, msg("jyotish.unavailable", language));
    if (run.phase != jyotish::RunPhase::Ready || !run.data) return loadingStudyDisplay(view, title);
    return personalStudyDisplay(*run.data, *state_.records.personal, personal_.value->foundation, state_.chalitOpen,
                                in);
  }
  if (state_.topView != "partner" || !state_.records.partner) return nullptr;
  const std::string& view = state_.partnerStudy;
  if (view == "details") return nullptr;
  const std::string title = studyViewLabel(view, true, language);
  if (personal_.phase == "error" || partner_.phase == "error")
    return failedStudyDisplay(view, title, msg("jyotish.unavailable", language));
  const auto& pair = pairStudy_->state();
  const std::string key = pairKey();
  if (!personal_.value || !partner_.value || pair.key != key) return loadingStudyDisplay(view, title);
  if (pair.phase == jyotish::RunPhase::Error)
    return failedStudyDisplay(view, title, msg("jyotish.unavailable", language));
  if (pair.phase != jyotish::RunPhase::Ready || !pair.data) return loadingStudyDisplay(view, title);
  const auto order = jyotish::pairingOrderOf(state_.records.order).value_or(jyotish::PairingOrder::SelfVara);
  const auto& index = pairIndex_->state();
  // The index is optional: the pair study is shown without it, and the display is told whether it
  // is still awaited. A failed index of this key does not count as loading.
  const bool indexHere = index.key == key && index.phase == jyotish::RunPhase::Ready && index.data;
  return partnerStudyDisplay(view, *pair.data, order, indexHere ? index.data.get() : nullptr,
                             index.key != key || index.phase == jyotish::RunPhase::Loading, in);
}

// Answers waiting in whenSettled() depend on this. A new kind of background work has to be added
// here, or commands will answer before it has finished.
bool JyotishController::busy() const {
  if (state_.recordsLoading) return true;
  if (personalStudy_->state().phase == jyotish::RunPhase::Loading) return true;
  if (pairStudy_->state().phase == jyotish::RunPhase::Loading) return true;
  if (pairIndex_->state().phase == jyotish::RunPhase::Loading) return true;
  for (const Foundation* f : {&personal_, &partner_})
    if (f->phase == "loading" || f->chartPending) return true;
  return false;
}

void JyotishController::whenSettled(Done done) {
  if (!done) return;
  // With nothing under way the answer comes within the call; otherwise it waits for changed().
  if (!busy()) return done(buildSnapshot());
  waiting_.push_back(std::move(done));
}

void JyotishController::changed() {
  // Raised before the snapshot is built, so the generation in the snapshot equals the number it is
  // published with.
  ++revision_;
  Json s = buildSnapshot();
  if (threads_.publish) threads_.publish(s, revision_);
  if (busy()) return;
  // The list is emptied before the callbacks run. One of them may call the controller and add a
  // new waiter, which would otherwise disturb the loop.
  auto waiting = std::move(waiting_);
  waiting_.clear();
  for (auto& done : waiting) done(s);
}

Json JyotishController::snapshot() const { return buildSnapshot(); }

Json JyotishController::subjectView(Subject subject) const {
  const JyotishProfile* record = recordOf(subject);
  if (!record) return nullptr;
  const Language language = runtime::languageOrEnglish(state_.language);
  const Foundation& f = subject == Subject::Personal ? personal_ : partner_;
  const JyotishForm form = jyotish::profileToJyotishForm(*record);
  Json v = Json::object();
  v["name"] = record->name;
  v["location"] = record->location;
  v["form"] = formJson(form);
  v["phase"] = f.phase;
  v["errorName"] = f.errorName;
  addScreenMessage(v, "error", f.phase == "error" ? "jyotish.unavailable" : "", language);
  v["facts"] = f.value ? birthFactsView(*f.value, state_.names, language) : Json::array();
  v["chartId"] = f.chartId;
  // Also true when no task runs yet but the chart held has another key, so the page sees no gap
  // between a change and the start of the new chart.
  v["chartPending"] = f.chartPending || (f.phase == "ready" && f.chartKey != chartKeyOf(f));
  // A chart with an outdated key is left out and not shown under the new settings. The copy
  // matters too: the title is extended below, and on f.chart itself the suffix would grow with
  // each snapshot.
  Json chart = f.phase == "ready" && f.chartKey == chartKeyOf(f) ? f.chart : Json(nullptr);
  if (chart.is_object() && subject == Subject::Partner) {
    // The partner's chart says which role the pairing order gives them.
    chart["title"] =
        chart["title"].get<std::string>() +
        msg(state_.records.order == "partner-vara" ? "jyotish.role.vara-suffix" : "jyotish.role.vadhu-suffix",
            language);
  }
  v["chart"] = chart;
  // Reported only when a task has ended for the current key and left null, which is how
  // chartSheetView() tells of a failure. A chart still awaited is null as well but is no error.
  addScreenMessage(v, "chartError",
                   f.phase == "ready" && !f.chartPending && f.chartKey == chartKeyOf(f) && f.chart.is_null()
                       ? "jyotish.unavailable"
                       : "",
                   language);
  return v;
}

Json JyotishController::buildSnapshot() const {
  const Language language = runtime::languageOrEnglish(state_.language);
  Json s = Json::object();
  s["generation"] = revision_;
  s["language"] = state_.language;
  s["topView"] = state_.topView;
  s["focused"] = state_.focused;
  s["editing"] = state_.editing ? Json(state_.editing == Subject::Personal ? "personal" : "partner") : Json(nullptr);
  s["topViews"] = Json::array();
  for (const char* id : {"you", "partner", "panchang"})
    s["topViews"].push_back({{"id", id}, {"label", msg(std::string("jyotish.view.") + id, language)}});
  // The panchang view has no studies of its own, so it gets the personal views.
  const bool partner = state_.topView == "partner";
  s["studyViews"] = Json::array();
  if (partner) {
    for (const auto& v : jyotish::partnerStudyViews)
      s["studyViews"].push_back({{"id", std::string(v.id)}, {"label", studyViewLabel(v.id, true, language)}});
  } else {
    for (const auto& v : jyotish::personalStudyViews)
      s["studyViews"].push_back({{"id", std::string(v.id)}, {"label", studyViewLabel(v.id, false, language)}});
  }
  s["studyView"] = partner ? state_.partnerStudy : state_.personalStudy;
  s["study"] = studyDisplay();
  s["chalitComparisonOpen"] = state_.chalitOpen;
  // True before the first read as well, when nothing has been asked for yet, as the records are
  // unknown then too.
  s["loading"] = state_.recordsLoading || !state_.recordsLoaded;
  s["loadingError"] = state_.loadingError;
  addScreenMessage(s, "storageError", state_.storageError, language);
  if (state_.recordsLoaded) {
    s["records"] = {
        {"personal", subjectView(Subject::Personal)},
        {"partner", subjectView(Subject::Partner)},
        {"order", state_.records.order},
        {"confirmedOrder", state_.records.confirmedOrder ? Json(*state_.records.confirmedOrder) : Json(nullptr)}};
  } else {
    // Null says that the records are not known yet, while an object with null subjects says that
    // none are saved.
    s["records"] = nullptr;
  }
  s["nameDisplay"] = {{"sanskrit", state_.names.sanskrit}, {"devanagari", state_.names.devanagari}};
  s["chartChoices"] = chartChoices();
  s["defaultBirthplace"] = toJson(jyotish::defaultJyotishBirthplace());
  return s;
}

}  // namespace kirav::app
