/*
 * Runs PDF report jobs for a host process, one at a time, reading requests as lines from a
 * descriptor and answering through a send callback. The read loop hands each line to the engine,
 * which starts layout and rendering on a separate thread so that a cancel can still be read
 * meanwhile. A finished PDF goes out as a transfer result, then its chunks, then a complete
 * result; a failure produces an error result and a diagnostic on stderr. Both threads send
 * results, so one mutex guards output and another guards which job is running.
 */
#include "kirav/reports/report-engine.hpp"

#include <unistd.h>

#include <atomic>
#include <mutex>
#include <thread>

#include "kirav/runtime/js-string.hpp"
#include "line-reader.hpp"

namespace kirav::reports {

using runtime::Json;

void writeEngineDiagnostic(const ReportFailure& failure) {
  // Bounded so that a failure carrying a huge text cannot flood the parent's log.
  Json line{{"code", runtime::truncateUtf16(failure.code, 40)},
            {"reason", runtime::truncateUtf16(failure.reason, 40)},
            {"message", runtime::truncateUtf16(failure.message, 400)}};
  std::string text = runtime::writeJson(line) + "\n";
  std::size_t done = 0;
  // A write may accept only part of the text, so the loop carries on from what was taken. An
  // interrupted write is repeated; on other errors the rest is dropped.
  while (done < text.size()) {
    const ssize_t n = ::write(STDERR_FILENO, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    done += static_cast<std::size_t>(n);
  }
}

namespace {

class Engine {
 public:
  Engine(std::int64_t generation, const std::function<bool(std::string_view)>& send, const ReportEngineParts& parts)
      : generation_(generation), sendLine_(send), parts_(parts) {}

  ~Engine() {
    // Stopping is cooperative: without the request, the join would wait for the whole job, and
    // with it until the job next looks at its token.
    if (job_.joinable()) {
      job_.request_stop();
      job_.join();
    }
  }

  // Stamps the generation on each result, which is why callers pass 0. Returns false when the
  // result cannot be written as text or the callback refuses the line.
  bool send(EngineResult result) {
    result.generation = generation_;
    std::string text;
    try {
      text = writeEngineResult(result);
    } catch (const std::exception& e) {
      writeEngineDiagnostic({"worker_failed", "", e.what()});
      return false;
    }
    // The reading thread and the job thread both send; the lock keeps their calls to the callback
    // apart.
    std::lock_guard lock(sendMutex_);
    return sendLine_(text);
  }

  void request(std::string_view text) {
    auto read = readEngineRequest(text, parts_.facts, parts_.websiteBaseUrl);
    if (!read.ok() || read.request->generation != generation_) return;  // not ours: ignored
    EngineRequest& req = *read.request;
    if (std::holds_alternative<CancelRequest>(req.body)) {
      std::lock_guard lock(jobMutex_);
      // A cancel that names another job, or arrives after the job has ended, does nothing. The job
      // thread itself reports "cancelled" once it notices.
      if (busy_ && jobId_ == req.id) job_.request_stop();
      return;
    }
    {
      std::lock_guard lock(jobMutex_);
      if (busy_) {
        // Refuses the new request under its own id while the running job goes on. This takes
        // sendMutex_ inside jobMutex_; run sends before it locks jobMutex_, so the two are not
        // taken in opposite order.
        send({0, req.id, ErrorResult{"worker_failed"}});
        return;
      }
      busy_ = true;
      jobId_ = req.id;
    }
    // busy_ was already cleared, so the previous thread has nothing left to do but return and this
    // wait is short.
    if (job_.joinable()) job_.join();
    job_ = std::jthread([this, r = std::move(req)](std::stop_token stop) mutable { run(std::move(r), stop); });
  }

 private:
  void run(EngineRequest req, std::stop_token stop) {
    // The fallback error code. job updates it through a reference as it advances, so an exception
    // thrown during layout is reported as layout_failed.
    std::string phase = "worker_failed";
    std::optional<ReportFailure> failure;
    try {
      failure = job(req, stop, phase);
    } catch (const std::exception& e) {
      failure = ReportFailure{phase, "", e.what()};
    } catch (...) {
      failure = ReportFailure{phase, "", "unknown failure"};
    }
    if (failure) {
      // A requested stop outranks whatever error it led to, and a code outside the known set is
      // replaced by the current phase.
      const std::string code = stop.stop_requested()                      ? "cancelled"
                               : isReportEngineFailureCode(failure->code) ? failure->code
                                                                          : phase;
      writeEngineDiagnostic({code, failure->reason, failure->message});
      send({0, req.id, ErrorResult{code}});
    }
    std::lock_guard lock(jobMutex_);
    busy_ = false;
  }

  std::optional<ReportFailure> job(EngineRequest& req, std::stop_token stop, std::string& phase) {
    LaidOutReport laidOut;
    if (auto* prepare = std::get_if<PrepareRequest>(&req.body)) {
      phase = "layout_failed";
      if (!parts_.layout) return ReportFailure{"layout_failed", "", "Local document package unavailable"};
      // Layout progress reaches the host only as one of two stage names, and its counts are
      // dropped.
      EngineProgress stageOnly = [&](std::string_view stage, std::optional<int>, std::optional<int>) {
        send({0, req.id, ProgressResult{stage == "fonts_failed" ? "fonts_failed" : "layout_failed", {}, {}}});
      };
      auto laid = parts_.layout(*prepare, stageOnly, stop);
      if (!laid.report) return laid.failure;
      laidOut = std::move(*laid.report);
    } else {
      laidOut = std::move(std::get<RenderRequest>(req.body).report);
    }
    if (stop.stop_requested()) return ReportFailure{"cancelled", "", "cancelled"};
    phase = "worker_failed";
    EngineProgress forward = [&](std::string_view stage, std::optional<int> completed, std::optional<int> total) {
      send({0, req.id, ProgressResult{std::string(stage), completed, total}});
    };
    if (!parts_.render) return ReportFailure{"worker_failed", "", "PDF writer unavailable"};
    auto rendered = parts_.render(laidOut, forward, stop);
    if (!rendered.pdf) return rendered.failure;
    const runtime::Bytes& pdf = *rendered.pdf;
    // Checked before the transfer result is sent, so a refused PDF never starts a transfer.
    if (pdf.empty() || pdf.size() > kReportEnginePdfLimit)
      return ReportFailure{phase, "", "Local PDF exceeds its limit."};
    // Rounds up so that a short last chunk is counted: with a chunk size of 4, 10 bytes give (10 +
    // 3) / 4 = 3 chunks of 4, 4 and 2 bytes.
    const std::size_t chunks = (pdf.size() + kReportEngineChunkBytes - 1) / kReportEngineChunkBytes;
    if (!send({0, req.id, TransferResult{chunks, pdf.size()}})) return ReportFailure{phase, "", "output closed"};
    for (std::size_t i = 0; i < chunks; ++i) {
      // Checked before each chunk, so a cancel can end a transfer partway, with an error result in
      // place of the complete one.
      if (stop.stop_requested()) return ReportFailure{"cancelled", "", "cancelled"};
      const std::size_t from = i * kReportEngineChunkBytes;
      const std::size_t size = std::min(kReportEngineChunkBytes, pdf.size() - from);
      if (!send({0, req.id, ChunkResult{i, runtime::base64Encode(runtime::ByteView(pdf.data() + from, size))}}))
        return ReportFailure{phase, "", "output closed"};
    }
    if (!send({0, req.id, CompleteResult{chunks, pdf.size()}})) return ReportFailure{phase, "", "output closed"};
    return std::nullopt;
  }

  std::int64_t generation_;
  // These two are references, so the caller's callback and parts must outlive the engine and its
  // job thread.
  const std::function<bool(std::string_view)>& sendLine_;
  const ReportEngineParts& parts_;
  std::mutex sendMutex_;
  std::mutex jobMutex_;
  bool busy_ = false;
  std::string jobId_;
  std::jthread job_;
};

}  // namespace

int runReportEngine(std::int64_t generation, int inputFd, const std::function<bool(std::string_view)>& send,
                    const ReportEngineParts& parts) {
  // Returns 2 for an invalid generation, 1 when the ready line cannot be sent and 0 at the end of
  // input.
  if (!isReportEngineGeneration(generation)) return 2;
  Engine engine(generation, send, parts);
  if (!engine.send({0, {}, ReadyResult{}})) return 1;
  detail::LineReader reader(inputFd, kReportEngineRequestByteLimit);
  std::string line;
  for (;;) {
    const auto outcome = reader.next(line);
    if (outcome == detail::LineReader::Outcome::end) break;
    if (outcome == detail::LineReader::Outcome::tooLong) continue;  // fails the request rules: ignored
    engine.request(line);
  }
  return 0;  // the host closed our input; the destructor stops and joins a running job
}

}  // namespace kirav::reports
