#pragma once
// The messages between the application and the report engine process: one compact JSON text per
// line, requests on the engine's standard input, results on its standard output. Both readers are
// strict (unknown keys, wrong types and out-of-range values refuse the message) and bounded
// before anything is parsed.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "kirav/reports/laid-out-report.hpp"
#include "kirav/runtime/json-text.hpp"

namespace kirav::reports {

inline constexpr std::size_t kReportEngineRequestLimit = 33554432;  // characters of one request
inline constexpr std::size_t kReportEnginePdfLimit = 16777216;      // bytes of the PDF
inline constexpr std::size_t kReportEngineChunkBytes = 24576;       // PDF bytes per chunk
inline constexpr std::size_t kReportEngineMessageLimit = 34816;     // characters of one result
inline constexpr std::size_t kReportEngineChunkLimit = 683;         // 16 MiB / 24 KiB rounded up
inline constexpr std::size_t kReportEngineBase64Limit = 32768;      // base64 characters of one chunk
inline constexpr int kReportEngineProgressLimit = 150;              // completed and total
inline constexpr int kReportEngineVersion = 1;
// A request may hold Devanagari (three UTF-8 bytes per UTF-16 unit); lines are cut at this many
// bytes before their characters are counted.
inline constexpr std::size_t kReportEngineRequestByteLimit = 3 * kReportEngineRequestLimit;

// The failure codes, in this order, and their user-facing messages.
inline constexpr std::array<std::string_view, 8> kReportEngineFailureCodes = {
    "worker_timeout", "invalid_report",  "fonts_failed",  "artwork_failed",
    "layout_failed",  "encoding_failed", "worker_failed", "cancelled"};
bool isReportEngineFailureCode(std::string_view code);
// The message of a failure code ("PDF generation cancelled." for "cancelled"); the one of
// "worker_failed" for anything else.
std::string_view reportEngineFailureMessage(std::string_view code);

// How a request ended badly: the code, the phase the request was in ("bootstrap", "render",
// "transfer") and, for diagnostics only, a reason.
struct ReportEngineError {
  std::string code;
  std::string phase;
  std::string reason;
  std::string message() const { return std::string(reportEngineFailureMessage(code)); }
};

// ---- Requests (application to engine) ----

struct ReportDisplay {
  bool sanskrit = false;
  bool devanagari = false;
};

struct RenderRequest {
  LaidOutReport report;
};
struct PrepareRequest {
  bool guidebook = false;  // "prepare-guidebook" rather than "prepare-report"
  runtime::Json content;   // the prepared report, checked by the document facts test
  ReportDisplay display;
};
struct CancelRequest {};

struct EngineRequest {
  std::int64_t generation = 0;
  std::string id;
  std::variant<RenderRequest, PrepareRequest, CancelRequest> body;
};

// The document facts test of prepared content: the report's file name, or nothing when the
// content is refused. The default checks the shape the layout starts from (version 2, the job's
// kind, guidebook jobs only for "prepare-guidebook", a valid `filename`); the application hands
// in the full test.
using DocumentFactsTest = std::function<std::optional<std::string>(const runtime::Json& content, bool guidebook)>;
std::optional<std::string> defaultDocumentFactsTest(const runtime::Json& content, bool guidebook);

struct EngineRequestResult {
  std::optional<EngineRequest> request;
  std::string filename;  // of the PDF the request makes ("kundali-report.pdf" when the report names none)
  std::string error;
  bool ok() const { return request.has_value(); }
};
EngineRequestResult readEngineRequest(std::string_view text, const DocumentFactsTest& facts = defaultDocumentFactsTest,
                                      std::string_view websiteBaseUrl = runtime::kWebsiteBaseUrl);

std::string writeRenderRequest(std::int64_t generation, std::string_view id, const LaidOutReport& report);
std::string writePrepareRequest(std::int64_t generation, std::string_view id, const PrepareRequest& request);
std::string writeCancelRequest(std::int64_t generation, std::string_view id);

// ---- Results (engine to application) ----

struct ReadyResult {};
struct ProgressResult {
  std::string stage;  // a failure code: the one that follows if this step fails
  std::optional<int> completed;
  std::optional<int> total;
  bool operator==(const ProgressResult&) const = default;
};
struct TransferResult {
  std::size_t chunks = 0;
  std::size_t bytes = 0;
};
struct ChunkResult {
  std::size_t index = 0;
  std::string base64;
};
struct CompleteResult {
  std::size_t chunks = 0;
  std::size_t bytes = 0;
};
struct ErrorResult {
  std::string code;
};

struct EngineResult {
  std::int64_t generation = 0;
  std::string id;  // empty for "ready"; "bootstrap" for an engine that failed to start
  std::variant<ReadyResult, ProgressResult, TransferResult, ChunkResult, CompleteResult, ErrorResult> body;
};

struct EngineResultRead {
  std::optional<EngineResult> result;
  std::string error;
  bool ok() const { return result.has_value(); }
};
EngineResultRead readEngineResult(std::string_view text);
// The compact JSON text of a result (without the line end). Throws std::invalid_argument when the
// text would break the result rules, so the engine can never send what the host must refuse.
std::string writeEngineResult(const EngineResult& result);

// 1 to 80 letters, digits and "-".
bool isReportEngineId(std::string_view id);
// A positive integer no larger than 2^53 - 1.
bool isReportEngineGeneration(std::int64_t generation);

}  // namespace kirav::reports
