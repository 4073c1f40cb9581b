#pragma once
// The report panel's controller: one kundali generation at a time (prepare the facts on the
// calculation pool, research for the largest kind, then the report engine), its phases,
// progress and messages, and the finished PDF, which stays in the core: the page only ever
// sees its file name. It lives on the core thread (no lock); every callback of a generation
// carries the generation's revision and is dropped once a newer one began.
//
// Beside it, the remembered kind (`ReportSelection`) over device storage.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "kirav/app/bridge.hpp"
#include "kirav/app/core-threads.hpp"
#include "kirav/reports/engine-bridge.hpp"
#include "kirav/reports/prepare-report.hpp"
#include "kirav/reports/report-job.hpp"
#include "kirav/reports/report-output.hpp"
#include "kirav/runtime/key-value-store.hpp"
#include "kirav/runtime/messages.hpp"

namespace kirav::app {

// The texts of a generation are the catalogue's "report.*" messages (English as the panel
// shows them, Hindi in our own words); snapshots carry their ids beside the texts.

// The bound on reading the remembered kind, and on progress snapshots (at most 20 a second).
inline constexpr double kReportSelectionReadLimitMs = 15000;
inline constexpr double kReportProgressIntervalMs = 50;

// The report engine as the controller drives it: blocking, called on the calculation pool.
class ReportEngine {
 public:
  virtual ~ReportEngine() = default;
  virtual reports::ReportEngineOutcome generate(const reports::PreparedReport& content, std::string_view kind,
                                                reports::ReportDisplay display,
                                                const reports::ReportRequestOptions& options) = 0;
};
// A fresh engine process per request: `engine`, or by default the one beside the running
// executable.
std::shared_ptr<ReportEngine> nativeReportEngine(std::filesystem::path engine = {});

// The verse research of the largest kind. Until sign-in exists nobody has an account, and the
// kind ends at its second step with the session text, as for any signed-out user.
class ReportResearch {
 public:
  virtual ~ReportResearch() = default;
  // The signed-in user's id, or nothing.
  virtual std::optional<std::string> account() = 0;
  // Blocking, on the calculation pool: {results, summary} of the completed research of the natal
  // chart, or an error text.
  struct Outcome {
    std::optional<runtime::Json> results;
    std::optional<runtime::Json> summary;
    std::string error;
  };
  virtual Outcome run(const runtime::Json& natal, std::stop_token stop,
                      const std::function<void(int done, std::string_view status)>& progress) = 0;
};

// One lifecycle event for an observer (none by default).
struct ReportLifecycleEvent {
  std::string name;  // "pdf_generation_started", ..., "pdf_output_" + outcome
  std::string attemptId;
  std::string kind;
  std::string stage;
  double elapsedMs = 0;
  std::optional<std::size_t> pdfBytes;
};

// Where a finished PDF goes when the page asks for it.
struct ReportOutputServices {
  // The window: the shell's save dialog and atomic write (tickets, one dialog at a time).
  std::function<ReportCommandHandlers()> saveHandlers;
  // A browser (the served page): the PDF is handed out once on a GET route; true when it is.
  bool browserDownloads = false;
};

struct ReportServices {
  std::shared_ptr<runtime::KeyValueStore> store;  // device storage (the remembered kind)
  std::function<std::int64_t()> clock;            // UTC milliseconds (the study date)
  std::shared_ptr<ReportEngine> engine;           // default: nativeReportEngine()
  std::shared_ptr<ReportResearch> research;       // default: nobody signed in
  std::function<void(const ReportLifecycleEvent&)> observer;
  ReportOutputServices outputs;
};

// PDFs waiting for their one GET under the served page: each token hands its bytes out once.
class ReportDownloads {
 public:
  inline static constexpr std::size_t kMaxWaiting = 4;
  inline static constexpr double kLifetimeMs = 60000;
  // A fresh token (a UUID) for these bytes; the oldest waiting download goes past kMaxWaiting.
  std::string offer(reports::ReportPdf pdf, double nowMs);
  // The bytes of the token, once; nothing for an unknown, used or expired token.
  std::optional<reports::ReportPdf> take(std::string_view token, double nowMs);
  std::size_t waiting() const;

 private:
  struct Entry {
    std::string token;
    reports::ReportPdf pdf;
    double offeredAt = 0;
  };
  mutable std::mutex mutex_;
  std::vector<Entry> entries_;
};
ReportDownloads& reportDownloads();

// The output checks, shared with the command line.
using reports::isReportOutputPdf;
using reports::reportOutputFilename;
inline constexpr std::size_t kReportOutputMaxBytes = reports::kReportPdfMaxBytes;

// The generation's input: whose report, which kind, how names are shown.
struct ReportInput {
  reports::ReportProfile profile;
  reports::ReportDisplay display;
  std::string kind;
  std::optional<std::string> account;
};
std::string reportInputKey(const ReportInput& input);

class ReportSelection {
 public:
  ReportSelection(std::shared_ptr<runtime::KeyValueStore> store, CoreThreads threads);
  ~ReportSelection();
  ReportSelection(const ReportSelection&) = delete;
  ReportSelection& operator=(const ReportSelection&) = delete;

  // Starts the one read of the stored kind (the first subscriber); later calls do nothing.
  void start();
  // Sets the kind at once (resolved), then queues its write.
  void select(std::string_view kind);
  bool ready() const { return ready_; }
  const std::string& kind() const { return kind_; }
  const std::string& error() const { return error_; }
  // Called on the core thread after every change.
  void onChange(std::function<void()> changed) { changed_ = std::move(changed); }

 private:
  void readLanded(std::uint64_t attempt, std::optional<std::string> stored, bool failed);
  void writeNext();

  std::shared_ptr<runtime::KeyValueStore> store_;
  CoreThreads threads_;
  bool started_ = false;
  bool ready_ = false;
  std::string kind_ = "guidebook";
  std::string error_;
  std::uint64_t timer_ = 0;
  std::vector<std::string> queued_;
  bool writing_ = false;
  std::function<void()> changed_;
  std::shared_ptr<ReportSelection*> self_;
};

class ReportController {
 public:
  using Done = std::function<void(const runtime::Json&)>;
  ReportController(ReportServices services, CoreThreads threads);
  ~ReportController();
  ReportController(const ReportController&) = delete;
  ReportController& operator=(const ReportController&) = delete;

  // The panel is shown (starts reading the remembered kind).
  void open(runtime::Language language);
  void select(std::string_view kind);
  // Does nothing while working, clearing or handing out output; a new input resets first.
  void generate(const ReportInput& input);
  // A generation that cannot start (no birth record): idle with this message id.
  void refuse(std::string_view errorId);
  void cancel();
  void clear();
  void clearGeneration();
  // "save", "share", "print", "preview": answers {ok, code?, download?} once the action ended.
  void output(std::string_view action, Done done);
  // The page went out of sight: a working generation is cancelled.
  void pageHidden();
  // The panel detached: the controller clears itself.
  void detach();

  // Calls `done` with the snapshot once nothing is under way (at once when idle or ready).
  void whenSettled(Done done);
  runtime::Json snapshot() const;
  const std::string& phase() const { return phase_; }
  bool working() const;
  // The output's bytes (tests and the command line).
  std::optional<reports::ReportPdf> outputPdf() const;

 private:
  struct Attempt {
    std::string id;
    std::string kind;
    double startedMs = 0;
  };
  void reset();
  void prepared(std::uint64_t revision, reports::PreparedReport content, std::string error, bool cancelled);
  void startRendering(std::uint64_t revision, reports::PreparedReport content);
  void engineProgress(std::uint64_t revision, std::string stage, std::optional<int> completed,
                      std::optional<int> total);
  void rendered(std::uint64_t revision, reports::ReportEngineOutcome outcome);
  void fail(std::string error, bool cancelled);
  void finishOutput(const std::string& action, const std::string& code, runtime::Json download, const Done& done);
  void saveInWindow(std::shared_ptr<reports::ReportPdf> pdf, Done done);
  bool current(std::uint64_t revision) const { return revision == revision_ && !stop_.stop_requested(); }
  void emit(std::string_view name, std::optional<std::size_t> bytes = std::nullopt);
  void changed(bool progressOnly = false);
  void publishNow();
  void settle();
  double monotonicMs() const { return threads_.core->clock().monotonicMs(); }

  ReportServices services_;
  CoreThreads threads_;
  ReportSelection selection_;
  runtime::Language language_ = runtime::Language::English;
  std::string key_;
  ReportInput input_;
  std::string phase_ = "idle";
  std::string message_;
  std::optional<int> progress_;
  std::string error_;
  std::shared_ptr<reports::ReportPdf> output_;
  std::uint64_t revision_ = 0;
  std::stop_source stop_{std::nostopstate};
  std::optional<Attempt> attempt_;
  std::uint64_t publishRevision_ = 0;
  double lastPublishMs_ = -1e18;
  std::uint64_t publishTimer_ = 0;
  std::vector<Done> waiting_;
  std::shared_ptr<ReportController*> self_;
};

}  // namespace kirav::app
