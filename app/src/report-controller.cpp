/*
 * Runs one PDF report at a time from the user's input to a finished file and hands that file out.
 * Slow steps run on the calc thread and post their results to the core thread, where the
 * controller's state changes. A run goes from preparing, through research and summary for one kind
 * of report, to rendering and ready; its callbacks carry a revision, so stale ones are dropped.
 * Separate parts remember the chosen kind and keep finished files under one-time tokens for the
 * served page. State goes out as snapshots, with progress updates held to a limited rate.
 */
#include "kirav/app/report-controller.hpp"

#include <algorithm>
#include <cmath>
#include <exception>
#include <utility>

#include "kirav/app/messages.hpp"
#include "kirav/reports/report-filename.hpp"
#include "kirav/reports/report-options.hpp"
#include "kirav/runtime/bytes.hpp"
#include "kirav/runtime/js-string.hpp"

namespace kirav::app {

using runtime::Json;

namespace {

constexpr std::string_view kSomethingWrongId = "report.something-wrong";

// Makes a new bridge for each report, so runs share nothing here but the engine's path. The
// guidebook has its own entry point; other kinds go through generateReport.
class NativeEngine final : public ReportEngine {
 public:
  explicit NativeEngine(std::filesystem::path engine) : engine_(std::move(engine)) {}
  reports::ReportEngineOutcome generate(const reports::PreparedReport& content, std::string_view kind,
                                        reports::ReportDisplay display,
                                        const reports::ReportRequestOptions& options) override {
    reports::ReportEngineBridge::Settings settings;
    settings.engine = engine_;
    reports::ReportEngineBridge bridge(settings);
    if (kind == reports::kGuidebookReport) return bridge.generateGuidebook(*content, display, options);
    return bridge.generateReport(*content, display, options);
  }

 private:
  std::filesystem::path engine_;
};

// The message id of an engine failure code ("report.engine.layout_failed").
std::string engineErrorId(std::string_view code) {
  return "report.engine." + std::string(reports::isReportEngineFailureCode(code) ? code : "worker_failed");
}

std::string stageMessageId(std::string_view stage) {
  // The stage names end in _failed even while the work is going well; here they only choose a
  // progress message, and an unlisted stage reads as drawing.
  if (stage == "fonts_failed") return "report.fonts";
  if (stage == "artwork_failed") return "report.artwork";
  if (stage == "encoding_failed") return "report.saving";
  return "report.drawing";
}

// completed / total x span, rounded; nothing without counts (a total of 0 gives no number).
std::optional<int> share(std::optional<int> completed, std::optional<int> total, int base, int span) {
  // With base 30 and span 65, 5 of 10 gives 30 + lround(32.5) = 63. A completed count above the
  // total is capped, so the result stays between base and base + span.
  if (!completed || !total || *total <= 0 || *completed < 0) return std::nullopt;
  const double fraction = std::min(1.0, static_cast<double>(*completed) / *total);
  return base + static_cast<int>(std::lround(fraction * span));
}

}  // namespace

std::shared_ptr<ReportEngine> nativeReportEngine(std::filesystem::path engine) {
  return std::make_shared<NativeEngine>(std::move(engine));
}

// ---- Downloads of the served page ----

std::string ReportDownloads::offer(reports::ReportPdf pdf, double nowMs) {
  std::lock_guard lock(mutex_);
  // Expired entries go first, so that a live file is given up for space only when the list is
  // still full. New entries are added at the end, which makes the first one the oldest.
  std::erase_if(entries_, [&](const Entry& e) { return nowMs - e.offeredAt >= kLifetimeMs; });
  while (entries_.size() >= kMaxWaiting) entries_.erase(entries_.begin());
  Entry entry{runtime::randomUuid(), std::move(pdf), nowMs};
  std::string token = entry.token;
  entries_.push_back(std::move(entry));
  return token;
}

// A token works once: the file is moved out and its entry erased under the same lock, so two
// requests with one token cannot both get it. An unknown, used or expired token gives nothing.
std::optional<reports::ReportPdf> ReportDownloads::take(std::string_view token, double nowMs) {
  std::lock_guard lock(mutex_);
  std::erase_if(entries_, [&](const Entry& e) { return nowMs - e.offeredAt >= kLifetimeMs; });
  const auto it = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.token == token; });
  if (it == entries_.end()) return std::nullopt;
  reports::ReportPdf pdf = std::move(it->pdf);
  entries_.erase(it);
  return pdf;
}

std::size_t ReportDownloads::waiting() const {
  std::lock_guard lock(mutex_);
  return entries_.size();
}

ReportDownloads& reportDownloads() {
  static ReportDownloads downloads;
  return downloads;
}

// ---- Input ----

std::string reportInputKey(const ReportInput& input) {
  // generate() compares this text to tell a new request from a repeated one, so a field that
  // affects the report has to be in it. A change of account or display also makes a new key.
  const auto& p = input.profile;
  Json profile{{"name", p.name},         {"birthDate", p.birthDate},
               {"latitude", p.latitude}, {"longitude", p.longitude},
               {"timezone", p.timezone}, {"timezoneOffsetMinutes", p.timezoneOffsetMinutes},
               {"location", p.location}};
  if (p.gender) profile["gender"] = *p.gender;
  Json key{{"profile", std::move(profile)},
           {"display", {{"sanskrit", input.display.sanskrit}, {"devanagari", input.display.devanagari}}},
           {"kind", input.kind},
           {"account", input.account ? Json(*input.account) : Json(nullptr)}};
  return key.dump();
}

// ---- The remembered kind ----

ReportSelection::ReportSelection(std::shared_ptr<runtime::KeyValueStore> store, CoreThreads threads)
    : store_(std::move(store)), threads_(std::move(threads)), self_(std::make_shared<ReportSelection*>(this)) {}

ReportSelection::~ReportSelection() {
  // Comes first: callbacks still queued hold only a weak pointer, and with self_ gone their lock
  // fails instead of reaching a destroyed object.
  self_.reset();
  if (timer_) threads_.core->cancelTimer(timer_);
}

void ReportSelection::start() {
  if (started_) return;
  started_ = true;
  std::weak_ptr<ReportSelection*> weak = self_;
  // The timer and the store read race, and the first to land decides. A store that hangs therefore
  // ends as a failed read after the limit, and the screen is not left waiting.
  timer_ = threads_.core->postDelayed(kReportSelectionReadLimitMs, [weak] {
    if (auto self = weak.lock()) (*self)->readLanded(0, std::nullopt, true);
  });
  // The task holds the store and the core thread by itself, not through this object, which may be
  // gone when the read returns.
  threads_.calc->submit([weak, store = store_, core = threads_.core](std::stop_token) {
    std::optional<std::string> stored;
    bool failed = false;
    try {
      stored = store->get(reports::kReportKindKey);
    } catch (const std::exception&) {
      failed = true;
    }
    core->post([weak, stored = std::move(stored), failed] {
      if (auto self = weak.lock()) (*self)->readLanded(1, stored, failed);
    });
  });
}

void ReportSelection::readLanded(std::uint64_t, std::optional<std::string> stored, bool failed) {
  if (ready_) return;  // the read came too late, or the user chose first
  if (timer_) threads_.core->cancelTimer(timer_);
  timer_ = 0;
  ready_ = true;
  // A failed read still gives a usable choice, the guidebook, along with a message. Nothing stored
  // is no failure and leaves kind_ as it was.
  if (failed) {
    kind_ = std::string(reports::kGuidebookReport);
    error_ = std::string(kSomethingWrongId);
  } else if (stored) {
    // Stored as a JSON text; a bare word (an older page's) reads the same.
    std::string value = *stored;
    if (auto parsed = runtime::parseJson(*stored, {.maxBytes = 1024, .maxDepth = 2});
        parsed && parsed.value().is_string())
      value = parsed.value().get<std::string>();
    kind_ = std::string(reports::resolveNativeReportKind(value, true));
  }
  if (changed_) changed_();
}

void ReportSelection::select(std::string_view kind) {
  kind_ = std::string(reports::resolveNativeReportKind(kind, true));
  // A choice made before the stored kind arrives settles the question: ready_ makes readLanded
  // ignore the late answer.
  if (!ready_) {
    ready_ = true;
    if (timer_) threads_.core->cancelTimer(timer_);
    timer_ = 0;
  }
  queued_.push_back(kind_);
  if (changed_) changed_();
  writeNext();
}

void ReportSelection::writeNext() {
  // One write runs at a time and the rest wait in order, so the last choice is also the last one
  // written when the user switches quickly. Each finished write starts the next.
  if (writing_ || queued_.empty()) return;
  writing_ = true;
  std::string kind = std::move(queued_.front());
  queued_.erase(queued_.begin());
  std::weak_ptr<ReportSelection*> weak = self_;
  threads_.calc->submit([weak, store = store_, core = threads_.core, kind = std::move(kind)](std::stop_token) {
    bool failed = false;
    try {
      store->set(reports::kReportKindKey, Json(kind).dump());
    } catch (const std::exception&) {
      failed = true;
    }
    core->post([weak, failed] {
      auto self = weak.lock();
      if (!self) return;
      auto& s = **self;
      s.writing_ = false;
      s.error_ = failed ? std::string(kSomethingWrongId) : std::string();
      if (s.changed_) s.changed_();
      s.writeNext();
    });
  });
}

// ---- The controller ----

ReportController::ReportController(ReportServices services, CoreThreads threads)
    : services_(std::move(services)),
      threads_(std::move(threads)),
      selection_(services_.store ? services_.store : std::make_shared<runtime::MemoryKeyValueStore>(), threads_),
      self_(std::make_shared<ReportController*>(this)) {
  if (!services_.engine) services_.engine = nativeReportEngine();
  if (!services_.clock) services_.clock = [this] { return threads_.core->clock().wallMs(); };
  selection_.onChange([this] { changed(); });
}

ReportController::~ReportController() {
  self_.reset();
  if (stop_.stop_possible()) stop_.request_stop();
  if (publishTimer_) threads_.core->cancelTimer(publishTimer_);
}

// The phases in which a run is under way. Methods such as cancel, select, generate and settle
// depend on this list, so a new working phase must be added to it.
bool ReportController::working() const {
  return phase_ == "preparing" || phase_ == "research" || phase_ == "summary" || phase_ == "rendering";
}

void ReportController::open(runtime::Language language) {
  language_ = language;
  selection_.start();
  changed();
}

void ReportController::select(std::string_view kind) {
  if (working() || phase_ == "output" || phase_ == "clearing") return;
  selection_.select(kind);
  // A new choice drops the finished PDF of the old one.
  if (output_) {
    output_.reset();
    phase_ = "idle";
    progress_.reset();
    message_.clear();
  }
  changed();
}

void ReportController::reset() {
  // Raising the revision makes callbacks already queued by the old run stale; the stop request
  // alone would not hold those back. Nothing is published here, which is left to generate().
  ++revision_;
  if (stop_.stop_possible()) stop_.request_stop();
  stop_ = std::stop_source(std::nostopstate);
  output_.reset();
  phase_ = "idle";
  message_.clear();
  progress_.reset();
  error_.clear();
  attempt_.reset();
  key_.clear();
}

void ReportController::emit(std::string_view name, std::optional<std::size_t> bytes) {
  if (!services_.observer || !attempt_) return;
  // The event carries phase_ as it stands at the call, so the order of emit() and a phase change
  // matters. Elapsed time uses the monotonic clock, which a change of the wall clock does not
  // affect.
  ReportLifecycleEvent event{
      std::string(name), attempt_->id, attempt_->kind, phase_, monotonicMs() - attempt_->startedMs, bytes};
  try {
    services_.observer(event);
  } catch (...) {
    // An observer never disturbs the generation.
  }
}

void ReportController::generate(const ReportInput& input) {
  const std::string key = reportInputKey(input);
  // New input abandons a run in progress, and the reset leaves the phase idle, so the next test
  // passes. The same input is ignored while busy; when its PDF is ready, the report is made again.
  if (key != key_) reset();
  if (working() || phase_ == "output" || phase_ == "clearing") return;
  output_.reset();
  key_ = key;
  ++revision_;
  const std::uint64_t revision = revision_;
  stop_ = std::stop_source();
  error_.clear();
  const std::string kind(reports::resolveNativeReportKind(input.kind, true));
  const bool research = kind == reports::kPhaladeshReport;
  attempt_ = Attempt{runtime::randomUuid(), kind, monotonicMs()};
  phase_ = "preparing";
  message_ = "report.preparing";
  // The report with research shows no number while preparing, because its scale starts with the
  // research phase. The others count from 0 to 30 here.
  progress_ = research ? std::nullopt : std::optional<int>(0);
  emit("pdf_generation_started");
  if (research && !input.account) {
    fail("report.session-expired", false);
    return;
  }
  changed();

  reports::NativeReportJob job;
  try {
    job = reports::createNativeReportJob(kind, input.profile, engine::Instant(services_.clock()));
  } catch (const reports::ReportJobError&) {
    fail("report.job-invalid", false);
    return;
  }
  std::weak_ptr<ReportController*> weak = self_;
  auto* core = threads_.core;
  input_ = input;
  threads_.calc->submit(
      [weak, core, job = std::move(job), revision, research, stop = stop_.get_token()](std::stop_token) {
        reports::PreparedReport content;
        // Failures cross the threads as message ids, not as exceptions, and cancellation has its
        // own flag so that it is not shown as an error.
        std::string error;
        bool cancelled = false;
        try {
          jyotish::StudySignal signal;
          signal.stop = stop;
          content = reports::prepareNativeReportContent(job, signal, [&](const reports::ReportProgress& p) {
            if (research) return;
            // Runs during the calc task, so it only posts. The phase is tested as well as the
            // revision, because a progress callback that lands late would otherwise overwrite the
            // number of a later phase.
            core->post([weak, revision, completed = p.completed, total = p.total] {
              auto self = weak.lock();
              if (!self || !(*self)->current(revision) || (*self)->phase_ != "preparing") return;
              (*self)->progress_ = share(completed, total, 0, 30);
              (*self)->changed(true);
            });
          });
        } catch (const runtime::AbortError&) {
          cancelled = true;
        } catch (const reports::ReportJobError&) {
          error = "report.job-invalid";
        } catch (const std::exception&) {
          error = "report.worker-failed";
        }
        core->post([weak, revision, content = std::move(content), error = std::move(error), cancelled] {
          if (auto self = weak.lock()) (*self)->prepared(revision, content, error, cancelled);
        });
      });
}

void ReportController::prepared(std::uint64_t revision, reports::PreparedReport content, std::string error,
                                bool cancelled) {
  if (!current(revision)) return;
  if (cancelled) return fail({}, true);
  if (!content) return fail(error.empty() ? "report.worker-failed" : error, false);
  if (attempt_ && attempt_->kind != reports::kPhaladeshReport) return startRendering(revision, std::move(content));

  // The verse research of the natal chart, then its balanced reading.
  if (!services_.research) return fail("report.session-expired", false);
  phase_ = "research";
  message_ = "report.research";
  progress_ = 0;
  emit("pdf_generation_stage");
  changed();
  std::weak_ptr<ReportController*> weak = self_;
  auto* core = threads_.core;
  threads_.calc->submit(
      [weak, core, revision, content, research = services_.research, stop = stop_.get_token()](std::stop_token) {
        ReportResearch::Outcome outcome;
        try {
          outcome = research->run(content->at("natal"), stop, [&](int done, std::string_view) {
            // The research counts to 10 and fills the first half of the scale: 4 done gives 20.
            core->post([weak, revision, done] {
              auto self = weak.lock();
              if (!self || !(*self)->current(revision) || (*self)->phase_ != "research") return;
              (*self)->progress_ = share(done, 10, 0, 50);
              (*self)->changed(true);
            });
          });
        } catch (const std::exception&) {
          outcome.error = "report.research-incomplete";
        }
        reports::PreparedReport attached;
        std::string error = outcome.error;
        // When a stop was requested and no error came back, attached and error both stay empty;
        // the last callback reads that pair as a cancellation.
        if (error.empty() && !stop.stop_requested()) {
          if (!outcome.results || !outcome.summary || outcome.summary->is_null()) {
            error = "report.research-incomplete";
          } else {
            // Posted before the work starts, so the screen can show the summary phase while the
            // research is being attached on this thread.
            core->post([weak, revision] {
              auto self = weak.lock();
              if (!self || !(*self)->current(revision)) return;
              (*self)->phase_ = "summary";
              (*self)->message_ = "report.summary";
              (*self)->progress_ = 45;
              (*self)->changed();
            });
            try {
              attached = reports::attachNativeReportResearch(content, *outcome.results, *outcome.summary);
            } catch (const std::exception&) {
              // A research record that does not fit the chart is refused before layout.
              error = "report.engine.invalid_report";
            }
          }
        }
        core->post([weak, revision, attached = std::move(attached), error = std::move(error)] {
          auto self = weak.lock();
          if (!self || !(*self)->current(revision)) return;
          if (!attached) return (*self)->fail(error, error.empty());
          (*self)->startRendering(revision, attached);
        });
      });
}

void ReportController::startRendering(std::uint64_t revision, reports::PreparedReport content) {
  phase_ = "rendering";
  message_ = "report.preparing";
  progress_.reset();
  emit("pdf_generation_stage");
  changed();
  std::weak_ptr<ReportController*> weak = self_;
  auto* core = threads_.core;
  // The task gets its own copies of the engine pointer, kind, display and stop token, so it does
  // not read the controller's state from another thread.
  threads_.calc->submit([weak, core, revision, content = std::move(content), engine = services_.engine,
                         kind = attempt_ ? attempt_->kind : std::string(reports::kGuidebookReport),
                         display = input_.display, stop = stop_.get_token()](std::stop_token) {
    reports::ReportRequestOptions options;
    options.stop = stop;
    options.progress = [weak, core, revision](std::string_view stage, std::optional<int> completed,
                                              std::optional<int> total) {
      // The stage is copied into a string because the view may point at text that ends with the
      // call.
      core->post([weak, revision, stage = std::string(stage), completed, total] {
        if (auto self = weak.lock()) (*self)->engineProgress(revision, stage, completed, total);
      });
    };
    reports::ReportEngineOutcome outcome;
    try {
      outcome = engine->generate(content, kind, display, options);
    } catch (const std::exception&) {
      outcome.error = reports::ReportEngineError{"worker_failed", "", ""};
    }
    core->post([weak, revision, outcome = std::move(outcome)]() mutable {
      if (auto self = weak.lock()) (*self)->rendered(revision, std::move(outcome));
    });
  });
}

void ReportController::engineProgress(std::uint64_t revision, std::string stage, std::optional<int> completed,
                                      std::optional<int> total) {
  if (!current(revision) || phase_ != "rendering") return;
  // Rendering goes on from 50 after research, otherwise from 30, and ends at 95. With research,
  // half done gives 50 + lround(22.5) = 73. The step to 100 is left to rendered(). Without counts
  // the number disappears while the message stays.
  const int base = attempt_ && attempt_->kind == reports::kPhaladeshReport ? 50 : 30;
  message_ = stageMessageId(stage);
  progress_ = share(completed, total, base, 95 - base);
  changed(true);
}

void ReportController::rendered(std::uint64_t revision, reports::ReportEngineOutcome outcome) {
  if (!current(revision)) return;  // a stale PDF is dropped with the outcome
  if (!outcome.ok()) {
    const std::string code = outcome.error ? outcome.error->code : std::string("worker_failed");
    if (code == "cancelled") return fail({}, true);
    return fail(engineErrorId(code), false);
  }
  auto pdf = std::make_shared<reports::ReportPdf>(std::move(*outcome.pdf));
  // A file that fails these checks does not become output_. snapshot() relies on that, because it
  // dereferences the filename without testing it.
  if (!isReportOutputPdf(pdf->bytes) || !reportOutputFilename(pdf->filename)) return fail("report.invalid", false);
  output_ = std::move(pdf);
  phase_ = "ready";
  message_.clear();
  progress_ = 100;
  emit("pdf_generation_succeeded", output_->bytes.size());
  changed();
}

void ReportController::fail(std::string error, bool cancelled) {
  // Emitted while phase_ still names the step that ended. The revision then goes up, so that
  // callbacks of this run that are still queued count as stale.
  emit(cancelled ? "pdf_generation_cancelled" : "pdf_generation_failed");
  ++revision_;
  if (stop_.stop_possible()) stop_.request_stop();
  phase_ = "idle";
  message_.clear();
  progress_.reset();
  error_ = cancelled ? std::string() : std::move(error);
  changed();
}

void ReportController::refuse(std::string_view errorId) {
  if (working() || phase_ == "output" || phase_ == "clearing") return;
  error_ = std::string(errorId);
  changed();
}

void ReportController::cancel() {
  // Only an interrupted run counts as cancelled; dropping a finished PDF sends no event. The save
  // sequence compares its file with output_ after the dialog and so notices that the file was
  // dropped here.
  if (working()) emit("pdf_generation_cancelled");
  ++revision_;
  if (stop_.stop_possible()) stop_.request_stop();
  output_.reset();
  phase_ = "idle";
  message_.clear();
  progress_.reset();
  error_.clear();
  changed();
}

void ReportController::clear() {
  // Has to run before the attempt is dropped, since the cancelled event needs its id and start
  // time.
  cancel();
  key_.clear();
  attempt_.reset();
}

void ReportController::clearGeneration() {
  if (phase_ == "clearing" || phase_ == "output") return;
  // The research keeps no checkpoint of its own here, so clearing the generation is clearing.
  clear();
}

void ReportController::pageHidden() {
  // A finished PDF survives hiding the page; only a run is stopped.
  if (working()) cancel();
}

void ReportController::detach() { clear(); }

void ReportController::output(std::string_view action, Done done) {
  // A second request during an output is told "busy"; with no file ready the answer is
  // "unavailable". Neither changes the state.
  if (phase_ != "ready" || !output_) {
    done(Json{{"ok", false}, {"code", phase_ == "output" ? "busy" : "unavailable"}, {"download", nullptr}});
    return;
  }
  const std::string name(action);
  phase_ = "output";
  emit("pdf_output_requested");
  changed();
  // This shared pointer keeps the bytes alive if cancel() drops output_ while a save dialog is
  // open.
  auto pdf = output_;
  const auto filename = reportOutputFilename(pdf->filename);
  if (!isReportOutputPdf(pdf->bytes) || !filename) return finishOutput(name, "invalid_pdf", nullptr, done);
  // In a browser save, print, preview and share all become a download token. In a window only save
  // goes further; print and preview are answered with popup_blocked, and other actions with
  // unavailable.
  const bool browser = services_.outputs.browserDownloads;
  // In a browser every action needs the bytes in the page: share, print and preview too.
  if (name == "save" || ((name == "print" || name == "preview" || name == "share") && browser)) {
    if (!browser && name == "save") return saveInWindow(std::move(pdf), std::move(done));
    // The served page fetches the bytes once by this token and holds its object URL for 60 s.
    const std::string token = reportDownloads().offer(reports::ReportPdf{pdf->bytes, *filename}, monotonicMs());
    return finishOutput(name, {}, Json{{"token", token}, {"filename", *filename}}, done);
  }
  // The window refuses new windows, and nothing here can share files.
  finishOutput(name, name == "print" || name == "preview" ? "popup_blocked" : "unavailable", nullptr, done);
}

void ReportController::finishOutput(const std::string& action, const std::string& code, Json download,
                                    const Done& done) {
  (void)action;
  // cancel() may have run during the output; the phase has then moved on and is left alone.
  if (phase_ == "output") phase_ = output_ ? "ready" : "idle";
  // Closing the save dialog shows no error on the screen, though the answer still has ok false and
  // the code "cancelled".
  if (code.empty() || code == "cancelled")
    error_.clear();
  else
    error_ = code == "invalid_pdf" ? "report.invalid" : std::string(kSomethingWrongId);
  emit("pdf_output_" + (code.empty() ? std::string("succeeded") : code));
  changed();
  Json answer{{"ok", code.empty()}, {"code", code.empty() ? Json(nullptr) : Json(code)}, {"download", download}};
  done(answer);
}

void ReportController::saveInWindow(std::shared_ptr<reports::ReportPdf> pdf, Done done) {
  const ReportCommandHandlers handlers =
      services_.outputs.saveHandlers ? services_.outputs.saveHandlers() : ReportCommandHandlers{};
  if (!handlers.chooseDestination || !handlers.commit || !handlers.discard)
    return finishOutput("save", "failed", nullptr, done);
  std::weak_ptr<ReportController*> weak = self_;
  auto* core = threads_.core;
  const std::string filename = *reportOutputFilename(pdf->filename);
  // Each reply may come on the shell's thread: the sequence goes on on the core thread.
  handlers.chooseDestination(filename, [weak, core, handlers, pdf, done](Outcome chosen) {
    core->post([weak, core, handlers, pdf, done, chosen = std::move(chosen)] {
      auto self = weak.lock();
      if (!self) return;
      auto& c = **self;
      if (!chosen.ok()) return c.finishOutput("save", chosen.error() == "busy" ? "busy" : "failed", nullptr, done);
      // A null result means that no destination was chosen. Otherwise the result must be a UUID
      // text, which serves as the ticket for commit and discard.
      if (chosen.result().is_null()) return c.finishOutput("save", "cancelled", nullptr, done);
      if (!chosen.result().is_string() || !runtime::isUuid(chosen.result().get<std::string>(), true))
        return c.finishOutput("save", "failed", nullptr, done);
      const std::string ticket = chosen.result().get<std::string>();
      const auto discard = [handlers, ticket] { handlers.discard(ticket, [](Outcome) {}); };
      // The output may have been disposed while the dialog was open.
      if (c.output_ != pdf) {
        discard();
        return c.finishOutput("save", "cancelled", nullptr, done);
      }
      handlers.commit(ticket, pdf->bytes, [weak, core, done, discard](Outcome committed) {
        core->post([weak, done, discard, committed = std::move(committed)] {
          // Runs before the controller is looked up, so the ticket is released after success,
          // after failure and when the controller no longer exists.
          discard();
          auto self = weak.lock();
          if (!self) return;
          const std::string code =
              committed.ok() ? std::string() : (committed.error() == "cancelled" ? "cancelled" : "failed");
          (*self)->finishOutput("save", code, nullptr, done);
        });
      });
    });
  });
}

std::optional<reports::ReportPdf> ReportController::outputPdf() const {
  if (!output_) return std::nullopt;
  return *output_;
}

Json ReportController::snapshot() const {
  Json options = Json::array();
  for (const auto& o : reports::kundaliReportOptions) {
    const std::string id(o.id);
    options.push_back(Json{{"id", id},
                           {"title", msg("report.kind." + id + ".title", language_)},
                           {"description", msg("report.kind." + id + ".description", language_)}});
  }
  // "generation" is the number of the published snapshot, not of a PDF. publishNow raises it
  // before it calls snapshot(), so the two numbers it sends agree.
  Json view{{"generation", publishRevision_},
            {"phase", phase_},
            {"generating", working()},
            {"progress", progress_ ? Json(*progress_) : Json(nullptr)},
            {"kind", selection_.kind()},
            {"selectionReady", selection_.ready()},
            {"filename", output_ ? Json(*reportOutputFilename(output_->filename)) : Json(nullptr)},
            {"bytes", output_ ? Json(output_->bytes.size()) : Json(nullptr)},
            {"browserDownloads", services_.outputs.browserDownloads},
            {"options", std::move(options)}};
  addScreenMessage(view, "message", message_, language_);
  addScreenMessage(view, "error", error_, language_);
  addScreenMessage(view, "selectionError", selection_.error(), language_);
  return view;
}

void ReportController::whenSettled(Done done) {
  // Answers at once when nothing is under way; otherwise the callback waits until changed() runs
  // settle() in an idle or ready phase.
  if (!working() && phase_ != "output" && phase_ != "clearing") return done(snapshot());
  waiting_.push_back(std::move(done));
}

void ReportController::settle() {
  if (working() || phase_ == "output" || phase_ == "clearing" || waiting_.empty()) return;
  // The list is taken over first, because a callback may call whenSettled() again and change
  // waiting_ during the loop.
  auto waiting = std::move(waiting_);
  waiting_.clear();
  const Json snap = snapshot();
  for (auto& done : waiting) done(snap);
}

void ReportController::changed(bool progressOnly) {
  settle();
  if (!threads_.publish) return;
  const double now = monotonicMs();
  if (progressOnly && now - lastPublishMs_ < kReportProgressIntervalMs) {
    // At most 20 progress snapshots a second: the latest one follows when the interval ends.
    if (publishTimer_) return;
    std::weak_ptr<ReportController*> weak = self_;
    // With a 50 ms interval and the last snapshot 20 ms ago, the timer waits 30 ms. The snapshot
    // is built when the timer fires, so updates that came meanwhile are in it.
    publishTimer_ = threads_.core->postDelayed(kReportProgressIntervalMs - (now - lastPublishMs_), [weak] {
      if (auto self = weak.lock()) {
        (*self)->publishTimer_ = 0;
        (*self)->publishNow();
      }
    });
    return;
  }
  // A change of state is sent at once and carries the newest progress too, so the waiting timer is
  // no longer needed.
  if (publishTimer_) threads_.core->cancelTimer(publishTimer_);
  publishTimer_ = 0;
  publishNow();
}

void ReportController::publishNow() {
  lastPublishMs_ = monotonicMs();
  ++publishRevision_;
  threads_.publish(snapshot(), publishRevision_);
}

}  // namespace kirav::app
