#pragma once
// The application's side of the report engine: one engine process per request (a fresh
// generation each time), found beside the running executable, fed one request on its standard
// input, and read only through its standard output. The exchange itself (begin, flush, the stall
// timer, receive, finish) is a state machine whose entry points tests can feed with texts; the
// blocking operations run it against a real child.
//
// Every check of a result runs before a byte lands in the PDF buffer, and the first violation
// ends the request with its code.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "kirav/reports/engine-protocol.hpp"
#include "kirav/reports/laid-out-report.hpp"
#include "kirav/runtime/bytes.hpp"

namespace kirav::reports {

inline constexpr std::int64_t kReportEngineStallMs = 120000;
// However lively an engine looks, a generation ends after this long or this many progress
// messages: an engine alternating two messages would otherwise re-arm the stall timer forever.
inline constexpr std::int64_t kReportEngineGenerationCapMs = 600000;
inline constexpr std::size_t kReportEngineProgressMessageLimit = 1000;

struct ReportPdf {
  runtime::Bytes bytes;
  std::string filename;
};

struct ReportEngineOutcome {
  std::optional<ReportPdf> pdf;
  std::optional<ReportEngineError> error;
  bool ok() const { return pdf.has_value(); }
};

struct ReportRequestOptions {
  std::stop_token stop;
  // stage (a failure code), completed, total; a throwing callback ends the request.
  std::function<void(std::string_view, std::optional<int>, std::optional<int>)> progress;
};

// The PDF's chunks put together in one buffer of the announced size, each chunk judged (order,
// canonical base64, exactly the slice still missing) before a byte of it is written.
class PdfChunkAssembler {
 public:
  // A transfer of `bytes` in `chunks`: false for a second transfer or a count that is not
  // bytes / 24576 rounded up.
  bool start(std::size_t chunks, std::size_t bytes);
  // The next chunk: false when out of order, past the count, not canonical or not the missing slice.
  bool add(std::size_t index, std::string_view base64);
  // Whether the counts of "complete" match what was announced and received.
  bool complete(std::size_t chunks, std::size_t bytes) const;
  bool started() const { return started_; }
  const runtime::Bytes& bytes() const { return buffer_; }
  runtime::Bytes take() { return std::move(buffer_); }

 private:
  bool started_ = false;
  std::size_t announced_ = 0;
  std::size_t chunks_ = 0;
  std::size_t received_ = 0;
  runtime::Bytes buffer_;
};

class ReportEngineBridge {
 public:
  struct Settings {
    // Empty: "kirav-report-engine" in the folder of the running executable.
    std::filesystem::path engine;
    // After "--generation N" (test engines take their part to play from here).
    std::vector<std::string> engineArguments;
    std::int64_t stallMs = kReportEngineStallMs;
    std::int64_t capMs = kReportEngineGenerationCapMs;
    std::size_t progressLimit = kReportEngineProgressMessageLimit;
    DocumentFactsTest facts = defaultDocumentFactsTest;
    std::string websiteBaseUrl = std::string(runtime::kWebsiteBaseUrl);
    std::function<std::int64_t()> clock;  // monotonic milliseconds; empty: the steady clock
    // Where the engine's one-line diagnostics go (its standard error); -1: nowhere. The bridge
    // never reads them.
    int diagnosticsFd = -1;
  };

  ReportEngineBridge();
  explicit ReportEngineBridge(Settings settings);
  ReportEngineBridge(const ReportEngineBridge&) = delete;
  ReportEngineBridge& operator=(const ReportEngineBridge&) = delete;

  // The blocking operations: start an engine, exchange, end it (by its pid) and reap it.
  ReportEngineOutcome render(const LaidOutReport& report, const ReportRequestOptions& options);
  ReportEngineOutcome generateReport(const runtime::Json& content, ReportDisplay display,
                                     const ReportRequestOptions& options);
  ReportEngineOutcome generateGuidebook(const runtime::Json& content, ReportDisplay display,
                                        const ReportRequestOptions& options);

  // ---- The exchange (one request at a time) ----
  using Send = std::function<void(std::string_view)>;  // throws when the text cannot be sent
  using Request = std::variant<RenderRequest, PrepareRequest>;

  // Starts a request: its generation, or at once an outcome ("cancelled" for a stopped token,
  // "worker_failed" while another is pending, "invalid_report" for a request the engine would
  // refuse).
  std::variant<std::int64_t, ReportEngineOutcome> begin(const Request& request, const ReportRequestOptions& options);
  // The engine of `generation` can take messages through `send`.
  void connect(std::int64_t generation, Send send);
  // One message text from the engine of `generation`.
  void receive(std::int64_t generation, std::string_view text);
  // Ends the pending request of `generation` with `code`.
  void fail(std::int64_t generation, std::string_view code = "worker_failed");
  // Ends the pending request when its stall time or its generation's cap has passed, or when its
  // stop token was triggered. Milliseconds until the next deadline (at least 0), or nothing when
  // no request is pending.
  std::optional<std::int64_t> checkTimers();

  bool pending() const { return pending_.has_value(); }
  std::int64_t generation() const { return generation_; }
  // The outcome of the request that ended last (taken once).
  std::optional<ReportEngineOutcome> takeOutcome();

 private:
  struct Pending {
    std::int64_t generation = 0;
    std::string id;
    std::string phase = "bootstrap";
    std::string filename;
    std::string requestText;
    ReportRequestOptions options;
    Send send;
    bool ready = false;
    bool sent = false;
    std::int64_t startedAt = 0;
    std::int64_t armedAt = 0;
    std::optional<ProgressResult> lastProgress;
    std::size_t progressMessages = 0;
    PdfChunkAssembler pdf;
  };

  ReportEngineOutcome exchange(const Request& request, const ReportRequestOptions& options);
  void flush();
  void arm();
  void finish(std::optional<std::string> code);
  std::int64_t now() const;
  std::filesystem::path enginePath() const;

  Settings settings_;
  std::int64_t generation_ = 0;
  std::optional<Pending> pending_;
  std::optional<ReportEngineOutcome> outcome_;
};

// Whether `bytes` look like a whole PDF: "%PDF-" first, and "%%EOF" followed only by white space
// within the last 1024 bytes.
bool isCompletePdf(runtime::ByteView bytes);

}  // namespace kirav::reports
