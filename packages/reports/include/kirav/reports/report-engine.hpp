#pragma once
// The report engine's side: the request loop of the `kirav-report-engine` process and the
// lock-down it applies to itself before the first request. The loop is a library function over
// a descriptor and a send function, with the layout and the PDF writer handed in, so that tests
// can run it with fakes.

#include <cstdint>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

#include "kirav/reports/engine-protocol.hpp"
#include "kirav/reports/laid-out-report.hpp"
#include "kirav/runtime/bytes.hpp"

namespace kirav::reports {

// A step's progress: the stage (a failure code) and optional counts.
using EngineProgress =
    std::function<void(std::string_view stage, std::optional<int> completed, std::optional<int> total)>;

// What the PDF writer gives back: the bytes, or a failure with its code and diagnostics.
struct EngineRenderOutcome {
  std::optional<runtime::Bytes> pdf;
  ReportFailure failure;
};
using EngineRenderer = std::function<EngineRenderOutcome(const LaidOutReport&, const EngineProgress&, std::stop_token)>;

// The native layout of prepared content into a laid-out report.
struct EngineLayoutOutcome {
  std::optional<LaidOutReport> report;
  ReportFailure failure;
};
using EngineLayout = std::function<EngineLayoutOutcome(const PrepareRequest&, const EngineProgress&, std::stop_token)>;

struct ReportEngineParts {
  EngineRenderer render;
  EngineLayout layout;  // empty: this build has no layout, prepare requests end in "layout_failed"
  DocumentFactsTest facts = defaultDocumentFactsTest;
  std::string websiteBaseUrl = std::string(runtime::kWebsiteBaseUrl);
};

// Sends "ready", then answers the requests read from `inputFd` (one per line, each bounded
// before it is buffered) through `send` (one result text per call, without the line end; false
// when the output is gone) until the input ends. One job at a time on its own thread; a "cancel"
// with its id stops it. Returns the process exit status.
int runReportEngine(std::int64_t generation, int inputFd, const std::function<bool(std::string_view)>& send,
                    const ReportEngineParts& parts);

// Locks the calling process down for good: no new privileges, a seccomp filter refusing
// sockets, connections, program execution and opens for writing, no file growth, bounded
// descriptors, processor time and (outside AddressSanitizer and ThreadSanitizer) address space,
// death with the parent, an empty environment and no descriptor beyond 0, 1 and 2. The failed
// step on failure.
std::optional<std::string> lockDownReportEngine();

// One bounded JSON line of diagnostics on standard error: {"code","reason","message"}.
void writeEngineDiagnostic(const ReportFailure& failure);

}  // namespace kirav::reports
