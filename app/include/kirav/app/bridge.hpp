#pragma once
// The bridge between the page and the core: one table of commands, each with a strict schema
// for its arguments and its result, and a hub of events pushed from the core to the page.
// Transports (the desktop web view, the loopback HTTP server) only move bytes; every check
// lives here so that both transports behave alike.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kirav/app/jyotish-controller.hpp"
#include "kirav/app/labs-controller.hpp"
#include "kirav/app/literature-controller.hpp"
#include "kirav/app/panchang-controller.hpp"
#include "kirav/app/search-controller.hpp"
#include "kirav/app/session.hpp"
#include "kirav/runtime/executor.hpp"
#include "kirav/runtime/json-text.hpp"

namespace kirav::app {

struct ReportServices;  // report-controller.hpp

// Error texts of the bridge itself (a command's own errors are its own plain texts).
inline constexpr std::string_view kUnknownCommand = "unknown_command";
inline constexpr std::string_view kInvalidArguments = "invalid_arguments";
inline constexpr std::string_view kFailed = "failed";

// Names of the commands the page may call.
inline constexpr std::string_view kAppInfo = "app_info";
inline constexpr std::string_view kTimeNow = "time_now";
inline constexpr std::string_view kChooseReportPdfDestination = "choose_report_pdf_destination";
inline constexpr std::string_view kCommitReportPdf = "commit_report_pdf";
inline constexpr std::string_view kDiscardReportPdfDestination = "discard_report_pdf_destination";
// The application frame and the almanac screen.
inline constexpr std::string_view kRouteResolve = "route_resolve";
inline constexpr std::string_view kAppTexts = "app_texts";
inline constexpr std::string_view kReaderBootstrap = "reader_bootstrap";
inline constexpr std::string_view kReaderBootstrapRetry = "reader_bootstrap_retry";
inline constexpr std::string_view kPanchangOpen = "panchang_open";
inline constexpr std::string_view kPanchangSetPlace = "panchang_set_place";
inline constexpr std::string_view kPanchangManualPlace = "panchang_manual_place";
inline constexpr std::string_view kPanchangLocate = "panchang_locate";
inline constexpr std::string_view kPanchangSetDate = "panchang_set_date";
inline constexpr std::string_view kPanchangStepDate = "panchang_step_date";
inline constexpr std::string_view kPanchangToday = "panchang_today";
inline constexpr std::string_view kPanchangMonthOpen = "panchang_month_open";
inline constexpr std::string_view kPanchangMonthStep = "panchang_month_step";
inline constexpr std::string_view kPanchangSetRegion = "panchang_set_region";
inline constexpr std::string_view kPanchangSetCalendar = "panchang_set_calendar";
inline constexpr std::string_view kPanchangSetSettings = "panchang_set_settings";
inline constexpr std::string_view kPanchangSetLanguage = "panchang_set_language";
inline constexpr std::string_view kPanchangRefresh = "panchang_refresh";
inline constexpr std::string_view kPanchangResolveHindu = "panchang_resolve_hindu";
inline constexpr std::string_view kPanchangSearchPlaces = "panchang_search_places";
// The Jyotish workspace.
inline constexpr std::string_view kJyotishOpen = "jyotish_open";
inline constexpr std::string_view kJyotishSetView = "jyotish_set_view";
inline constexpr std::string_view kJyotishSetFocus = "jyotish_set_focus";
inline constexpr std::string_view kJyotishSetLanguage = "jyotish_set_language";
inline constexpr std::string_view kJyotishEdit = "jyotish_edit";
inline constexpr std::string_view kJyotishReload = "jyotish_reload";
inline constexpr std::string_view kJyotishSave = "jyotish_save";
inline constexpr std::string_view kJyotishSetOrder = "jyotish_set_order";
inline constexpr std::string_view kJyotishRemovePartner = "jyotish_remove_partner";
inline constexpr std::string_view kJyotishRemovePersonal = "jyotish_remove_personal";
inline constexpr std::string_view kJyotishSelectChart = "jyotish_select_chart";
inline constexpr std::string_view kJyotishSetNameDisplay = "jyotish_set_name_display";
inline constexpr std::string_view kJyotishRetry = "jyotish_retry";
inline constexpr std::string_view kJyotishSetStudyView = "jyotish_set_study_view";
inline constexpr std::string_view kJyotishSetChalitComparison = "jyotish_set_chalit_comparison";
inline constexpr std::string_view kJyotishCheckPlace = "jyotish_check_place";
// The verse search screen.
inline constexpr std::string_view kSearchOpen = "search_open";
inline constexpr std::string_view kSearchLeave = "search_leave";
inline constexpr std::string_view kSearchType = "search_type";
inline constexpr std::string_view kSearchSubmit = "search_submit";
inline constexpr std::string_view kSearchToggleLiterature = "search_toggle_literature";
inline constexpr std::string_view kSearchClearLiterature = "search_clear_literature";
inline constexpr std::string_view kSearchMore = "search_more";
inline constexpr std::string_view kSearchPrevious = "search_previous";
inline constexpr std::string_view kSearchSetControls = "search_set_controls";
inline constexpr std::string_view kSearchRetry = "search_retry";
inline constexpr std::string_view kSearchOpenHit = "search_open_hit";
inline constexpr std::string_view kSearchSetPanel = "search_set_panel";
inline constexpr std::string_view kSearchSetReferenceVisibility = "search_set_reference_visibility";
// The literature screens.
inline constexpr std::string_view kLibraryOpen = "library_open";
inline constexpr std::string_view kLibrarySearch = "library_search";
inline constexpr std::string_view kLibraryToggleTag = "library_toggle_tag";
inline constexpr std::string_view kLibrarySort = "library_sort";
inline constexpr std::string_view kReaderOpen = "reader_open";
inline constexpr std::string_view kReaderSetPreferences = "reader_set_preferences";
inline constexpr std::string_view kReaderEditLayers = "reader_edit_layers";
inline constexpr std::string_view kReaderSetPanel = "reader_set_panel";
inline constexpr std::string_view kFavouriteToggle = "favourite_toggle";
inline constexpr std::string_view kFavouriteLoad = "favourite_load";
inline constexpr std::string_view kFavouritesOpen = "favourites_open";
inline constexpr std::string_view kDocumentsOpen = "documents_open";
inline constexpr std::string_view kBlogOpen = "blog_open";
inline constexpr std::string_view kAuthoredSetScript = "authored_set_script";
// The report panel.
inline constexpr std::string_view kReportOpen = "report_open";
inline constexpr std::string_view kReportSelect = "report_select";
inline constexpr std::string_view kReportGenerate = "report_generate";
inline constexpr std::string_view kReportCancel = "report_cancel";
inline constexpr std::string_view kReportClear = "report_clear";
inline constexpr std::string_view kReportClearGeneration = "report_clear_generation";
inline constexpr std::string_view kReportOutput = "report_output";
inline constexpr std::string_view kReportPageHidden = "report_page_hidden";
inline constexpr std::string_view kReportDetach = "report_detach";
// Header that carries the ticket of a raw-body commit.
inline constexpr std::string_view kReportSaveTicketHeader = "x-report-save-ticket";

// Bounds on what a transport hands the bridge.
inline constexpr std::size_t kMaxCommandNameBytes = 64;
inline constexpr std::size_t kMaxArgumentsBytes = 64 * 1024;       // JSON text of one call
inline constexpr std::size_t kMaxRawBodyBytes = 16 * 1024 * 1024;  // a report PDF
inline constexpr std::size_t kMaxHeaderValueBytes = 256;

// The outcome of one command: a result value or a plain error text, never both.
class Outcome {
 public:
  static Outcome success(kirav::runtime::Json result);
  static Outcome failure(std::string errorText);

  bool ok() const noexcept { return ok_; }
  const kirav::runtime::Json& result() const noexcept { return result_; }
  const std::string& error() const noexcept { return error_; }

 private:
  bool ok_ = false;
  kirav::runtime::Json result_;
  std::string error_;
};

// Called exactly once per call, now or later, from any thread. Copyable; cheap.
using Reply = std::function<void(Outcome)>;

// How a command takes its input.
enum class CommandInput {
  JsonArguments,  // a JSON object checked against the command's schema
  RawBody,        // raw bytes plus the named header (commit_report_pdf)
};

// One row of the command table as the transports see it.
struct CommandInfo {
  std::string_view name;
  CommandInput input;
};

// Handlers for the three report commands; the shell supplies them (the core cannot show a
// dialog or write a file). Each receives arguments that already passed their schema and must
// call `reply` exactly once with a ticket text / null, or one of "invalid_pdf", "busy",
// "cancelled", "failed".
struct ReportCommandHandlers {
  // args: {"filename": text}
  std::function<void(std::string filename, Reply reply)> chooseDestination;
  // ticket: the header's raw value, absent when the call had none; bytes: the raw body.
  std::function<void(std::optional<std::string> ticket, std::vector<std::uint8_t> bytes, Reply reply)> commit;
  // args: {"ticket": text}
  std::function<void(std::string ticket, Reply reply)> discard;
};

// An event from the core to the page. `generation` orders work on one topic: a later
// generation supersedes every earlier one.
struct Event {
  std::string topic;
  kirav::runtime::Json payload;
  std::uint64_t generation = 0;
  // Wall time of publishing, UTC milliseconds with a fraction: the page measures delivery with it.
  double sentAtMs = 0;
};

// Where events go (the desktop view, each server-sent-event client). Called from the
// publishing thread; implementations hand the event on without blocking.
class EventSink {
 public:
  virtual ~EventSink() = default;
  virtual void deliver(const Event& event) = 0;
};

// Fans events out to the connected sinks and drops events of superseded generations. The
// controllers publish on the core thread; sinks connect and leave from the transports' threads
// (the window's main thread, each event stream of the served mode), so the hub keeps a lock of
// its own instead of moving every connect onto the core executor.
class EventHub {
 public:
  using SinkId = std::uint64_t;
  inline static constexpr std::size_t kMaxSinks = 16;
  inline static constexpr std::size_t kMaxTopics = 256;
  inline static constexpr std::size_t kMaxTopicBytes = 64;

  // Returns 0 (and keeps nothing) when kMaxSinks are connected.
  SinkId connect(std::shared_ptr<EventSink> sink);
  void disconnect(SinkId id);
  std::size_t sinkCount() const;

  // Starts a new generation of work on `topic` and returns its number (1, 2, ...).
  std::uint64_t beginGeneration(std::string_view topic);
  // The latest generation begun on `topic` (0 if none).
  std::uint64_t currentGeneration(std::string_view topic) const;
  // Delivers the event unless a later generation has begun on its topic; true if delivered
  // to the sinks (also when none is connected). Generation 0 means "not tied to work".
  bool publish(std::string_view topic, kirav::runtime::Json payload, std::uint64_t generation = 0);

  // Checks every payload before publishing (and may normalise it); false drops the event. The
  // bridge's hub checks against its table of topics; a hub without a check delivers anything.
  using PayloadCheck = std::function<bool(std::string_view topic, kirav::runtime::Json& payload)>;
  void setPayloadCheck(PayloadCheck check);

 private:
  PayloadCheck check_;  // set before the first publish
  mutable std::mutex mutex_;
  SinkId nextId_ = 1;
  std::vector<std::pair<SinkId, std::shared_ptr<EventSink>>> sinks_;
  std::vector<std::pair<std::string, std::uint64_t>> generations_;
  std::uint64_t floor_ = 0;  // generations at or below this were handed out before a reset
};

// Facts the core reports about itself.
struct AppIdentity {
  std::string_view name = "kirav.sh";
  std::string_view version = "1.6.0";
};
AppIdentity appIdentity();

// Where the bridge's core runs: the core executor (controllers, stores, core rows of the table)
// and the calculation pool. Tests give manual ones; empty members get real threads.
struct BridgeThreads {
  std::shared_ptr<kirav::runtime::Executor> core;
  std::shared_ptr<kirav::runtime::CalculationPool> calc;
};

class Bridge {
 public:
  // clock: UTC milliseconds since the epoch (injected so tests need no real time).
  using Clock = std::function<std::int64_t()>;
  explicit Bridge(Clock clock = {}, BridgeThreads threads = {});
  ~Bridge();
  Bridge(const Bridge&) = delete;
  Bridge& operator=(const Bridge&) = delete;

  // The shell installs these before the first call (and the services below before the page
  // loads); until then the report commands fail with "failed".
  void setReportHandlers(ReportCommandHandlers handlers);
  // Storage, clock and place search of the almanac screen (default: memory storage, the
  // bridge's clock, no place search).
  void setPanchangServices(PanchangServices services);
  // Storage and clock of the Jyotish workspace (default: memory storage, the bridge's clock).
  void setJyotishServices(JyotishServices services);
  // Storage, engine, research and outputs of the report panel (default: memory storage, the
  // native engine, nobody signed in, saves through the report handlers above).
  void setReportServices(ReportServices services);
  // The application API for the anonymous reading token (default: none, so reading access is
  // unavailable). The first request starts at the page's first reader_bootstrap call.
  void setReaderServices(ReaderBootstrapStore::Options options);
  // The search service and device storage of the verse search screen (default: no service, so
  // the screen says search is not set up).
  void setSearchServices(SearchServices services);
  // The literature service (default: none, so its screens say the service is unavailable).
  // `readingToken` is filled in by the bridge from the reading access above.
  void setLiteratureServices(LiteratureServices services);
  // Storage of the Labs workspace (default: memory storage).
  void setLabsServices(LabsServices services);

  // The command table, for transports that route by input kind. nullptr for unknown names.
  static const CommandInfo* findCommand(std::string_view name);
  static std::span<const CommandInfo> commands();

  // A JSON command. `args` must be an object (null counts as {}).
  void invoke(std::string_view name, const kirav::runtime::Json& args, Reply reply);
  // Parses `argsText` (bounded by kMaxArgumentsBytes) and invokes; bad JSON is
  // "invalid_arguments".
  void invokeText(std::string_view name, std::string_view argsText, Reply reply);
  // A raw-body command (commit_report_pdf). `ticketHeader` is the header's value if present.
  void invokeRaw(std::string_view name, std::optional<std::string_view> ticketHeader,
                 std::span<const std::uint8_t> body, Reply reply);

  EventHub& events() noexcept { return events_; }

 private:
  struct Impl;
  std::shared_ptr<Impl> impl_;  // shared with handlers posted to the executor
  EventHub events_;
};

}  // namespace kirav::app
