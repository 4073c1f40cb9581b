/*
 * Runs a separate engine process for one report at a time and turns its answers, one message to a
 * line, into a PDF or an error code. exchange drives the whole path: begin checks and stores the
 * request, EngineChild starts the process, connect supplies the sender, and a poll loop hands each
 * line to receive. The request goes out only when both the ready message and the sender are there.
 * Whatever ends the request goes through finish, which empties pending_ and leaves the outcome for
 * takeOutcome. Calls and messages with another generation number are ignored.
 */
#include "kirav/reports/engine-bridge.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <stdexcept>

namespace kirav::reports {

using runtime::Json;

bool isCompletePdf(runtime::ByteView bytes) {
  static constexpr std::string_view kHead = "%PDF-";
  static constexpr std::string_view kTail = "%%EOF";
  if (bytes.size() < kHead.size() || !std::equal(kHead.begin(), kHead.end(), bytes.begin())) return false;
  std::size_t end = bytes.size();
  // The end marker must lie wholly in the last 1024 bytes, after trailing white space is skipped.
  // For 3000 bytes floor is 1976, and the skip stops there too. Any other byte after the marker
  // makes the result false.
  const std::size_t floor = bytes.size() > 1024 ? bytes.size() - 1024 : 0;
  auto white = [](std::uint8_t b) { return b == ' ' || b == '\t' || b == '\n' || b == '\r' || b == '\f'; };
  while (end > floor && white(bytes[end - 1])) --end;
  return end - floor >= kTail.size() && std::equal(kTail.begin(), kTail.end(), bytes.begin() + (end - kTail.size()));
}

namespace {

ReportEngineOutcome failed(std::string code, std::string phase, std::string reason = {}) {
  return {std::nullopt, ReportEngineError{std::move(code), std::move(phase), std::move(reason)}};
}

// write(2) with SIGPIPE held back: a child that died must not take the application with it.
ssize_t writeQuietly(int fd, const char* data, std::size_t size) {
  sigset_t pipeSet, old;
  sigemptyset(&pipeSet);
  sigaddset(&pipeSet, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipeSet, &old);
  const ssize_t n = ::write(fd, data, size);
  // Kept at once, because the signal calls below may change errno and the caller decides by it
  // whether to retry.
  const int error = errno;
  if (n < 0 && error == EPIPE) {
    // The failed write left a SIGPIPE pending for this thread. It is taken here with a zero wait;
    // otherwise it would be delivered as soon as the old mask is restored.
    const timespec zero{};
    sigtimedwait(&pipeSet, nullptr, &zero);
  }
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  errno = error;
  return n;
}

// The engine process: its two pipe ends, and on destruction the end of the process by its pid
// and its reaping, so none outlives the request.
class EngineChild {
 public:
  EngineChild() = default;
  EngineChild(const EngineChild&) = delete;
  EngineChild& operator=(const EngineChild&) = delete;
  ~EngineChild() {
    closeInput();
    if (output >= 0) ::close(output);
    if (pid > 0) {
      ::kill(pid, SIGKILL);
      // The wait is repeated when a signal interrupts it, so that the killed child does not stay
      // behind as a zombie.
      while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
      }
    }
  }

  bool spawn(const std::filesystem::path& path, const std::vector<std::string>& arguments, int diagnosticsFd) {
    // Close-on-exec keeps these ends out of other processes started meanwhile, where a stray copy
    // could hide the end of a pipe. The copies made by dup2 on 0 and 1 do not carry the flag, so
    // the engine keeps those.
    int toChild[2], fromChild[2];
    if (::pipe2(toChild, O_CLOEXEC) != 0) return false;
    if (::pipe2(fromChild, O_CLOEXEC) != 0) {
      ::close(toChild[0]);
      ::close(toChild[1]);
      return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, toChild[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, fromChild[1], STDOUT_FILENO);
    if (diagnosticsFd >= 0)
      posix_spawn_file_actions_adddup2(&actions, diagnosticsFd, STDERR_FILENO);
    else
      posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    // File actions run in the order they were added, so this must follow the dup2 actions, whose
    // source descriptors it may close.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    std::vector<char*> argv;
    // argv holds pointers into program and args, so both must stay unchanged until posix_spawn has
    // returned.
    std::string program = path.string();
    argv.push_back(program.data());
    std::vector<std::string> args = arguments;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    char* noEnvironment[] = {nullptr};
    const int rc = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), noEnvironment);
    posix_spawn_file_actions_destroy(&actions);
    ::close(toChild[0]);
    ::close(fromChild[1]);
    // Only the parent's own ends are kept. If its copy of fromChild[1] stayed open, the exit of
    // the engine would never show as end of file on output.
    input = toChild[1];
    output = fromChild[0];
    if (rc != 0) {
      // After a failed spawn the value of pid is not defined; -1 keeps the destructor from
      // signalling some process by it. The pipe ends are already stored, so the destructor closes
      // them.
      pid = -1;
      return false;
    }
    ::fcntl(input, F_SETFL, O_NONBLOCK);
    ::fcntl(output, F_SETFL, O_NONBLOCK);
    return true;
  }

  void closeInput() {
    if (input >= 0) ::close(input);
    input = -1;
  }

  pid_t pid = -1;
  int input = -1;
  int output = -1;
};

}  // namespace

bool PdfChunkAssembler::start(std::size_t chunks, std::size_t bytes) {
  if (started_ || bytes < 1 || bytes > kReportEnginePdfLimit) return false;
  // The division rounds up: twice the chunk size in bytes needs 2 chunks, and one byte more needs
  // 3.
  if (chunks != (bytes + kReportEngineChunkBytes - 1) / kReportEngineChunkBytes) return false;
  try {
    // The full size is taken up front, so add can decode each chunk straight into its place.
    buffer_.assign(bytes, 0);
  } catch (const std::bad_alloc&) {
    return false;
  }
  started_ = true;
  announced_ = chunks;
  return true;
}

bool PdfChunkAssembler::add(std::size_t index, std::string_view base64) {
  if (!started_ || index != chunks_ || index >= announced_) return false;
  // This is a full chunk except for the last one, which takes what is left of the announced size.
  const std::size_t want = std::min(kReportEngineChunkBytes, buffer_.size() - received_);
  // The decoded length must be exactly the slice still missing; judged before decoding.
  const std::size_t padding = base64.ends_with("==") ? 2 : base64.ends_with('=') ? 1 : 0;
  // Eight characters ending in one "=" stand for 8 / 4 * 3 - 1 = 5 bytes, and want must then be 5.
  if (base64.size() < 4 || base64.size() % 4 != 0 || base64.size() / 4 * 3 - padding != want) return false;
  const auto written = runtime::base64DecodeInto(base64, std::span<std::uint8_t>(buffer_.data() + received_, want));
  if (!written || *written != want) return false;
  // The counters move only after a full decode, so a refused chunk never counts as received.
  received_ += want;
  ++chunks_;
  return true;
}

bool PdfChunkAssembler::complete(std::size_t chunks, std::size_t bytes) const {
  return started_ && chunks == announced_ && chunks == chunks_ && bytes == buffer_.size() && bytes == received_;
}

ReportEngineBridge::ReportEngineBridge() : ReportEngineBridge(Settings{}) {}
ReportEngineBridge::ReportEngineBridge(Settings settings) : settings_(std::move(settings)) {}

std::int64_t ReportEngineBridge::now() const {
  if (settings_.clock) return settings_.clock();
  // The steady clock does not jump when the system time is set, so the deadlines keep their
  // length.
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

std::filesystem::path ReportEngineBridge::enginePath() const {
  if (!settings_.engine.empty()) return settings_.engine;
  std::error_code ec;
  // Without a configured path the engine is looked for beside the running program. An unreadable
  // link gives an empty path, which exchange reports as worker_failed.
  const auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return {};
  return self.parent_path() / "kirav-report-engine";
}

std::optional<ReportEngineOutcome> ReportEngineBridge::takeOutcome() {
  auto out = std::move(outcome_);
  // A moved-from optional still counts as holding a value, so without the reset the same outcome
  // could be taken twice.
  outcome_.reset();
  return out;
}

std::variant<std::int64_t, ReportEngineOutcome> ReportEngineBridge::begin(const Request& request,
                                                                          const ReportRequestOptions& options) {
  if (options.stop.stop_requested()) return failed("cancelled", "bootstrap");
  if (pending_) return failed("worker_failed", "bootstrap");
  const std::int64_t generation = ++generation_;
  const std::string id = "report-" + std::to_string(generation);
  // Written and read back with the engine's own rules, so a request the engine would ignore
  // fails here, before any process starts.
  std::string text;
  try {
    if (const auto* render = std::get_if<RenderRequest>(&request))
      text = writeRenderRequest(generation, id, render->report);
    else
      text = writePrepareRequest(generation, id, std::get<PrepareRequest>(request));
  } catch (const std::exception&) {
    return failed("invalid_report", "bootstrap");
  }
  // Reading the text back also yields the file name that finish later gives to the PDF.
  auto read = readEngineRequest(text, settings_.facts, settings_.websiteBaseUrl);
  if (!read.ok()) return failed("invalid_report", "bootstrap", read.error);
  Pending p;
  p.generation = generation;
  p.id = id;
  p.filename = read.filename;
  p.requestText = std::move(text);
  p.options = options;
  p.startedAt = p.armedAt = now();
  // Set only after the checks have passed, so a refused request leaves the bridge free for the
  // next one. The generation number is used up all the same.
  pending_ = std::move(p);
  outcome_.reset();
  return generation;
}

void ReportEngineBridge::connect(std::int64_t generation, Send send) {
  if (!pending_ || pending_->generation != generation) return;
  pending_->send = std::move(send);
  flush();
}

void ReportEngineBridge::flush() {
  // connect and the ready message may come in either order; whichever comes second gets past this
  // test, and sent stops a further pass.
  if (!pending_ || pending_->sent || !pending_->ready || !pending_->send) return;
  pending_->phase = "render";
  // Set before the call, because send may throw and finish then reads both phase and sent.
  pending_->sent = true;
  const std::string text = std::move(pending_->requestText);
  pending_->requestText = std::string();
  try {
    pending_->send(text);
  } catch (...) {
    finish("worker_failed");
  }
}

void ReportEngineBridge::arm() {
  // Only the stall limit starts again; startedAt stays, so progress cannot extend the total time
  // past capMs.
  if (pending_) pending_->armedAt = now();
}

void ReportEngineBridge::fail(std::int64_t generation, std::string_view code) {
  if (!pending_ || pending_->generation != generation) return;
  finish(isReportEngineFailureCode(code) ? std::string(code) : "worker_failed");
}

std::optional<std::int64_t> ReportEngineBridge::checkTimers() {
  if (!pending_) return std::nullopt;
  if (pending_->options.stop.stop_requested()) {
    finish("cancelled");
    return std::nullopt;
  }
  const std::int64_t t = now();
  // With stallMs 30 and capMs 100, a request started at 0 and last armed at 80 ends at min(110,
  // 100) = 100. At time 90 the result is 10.
  const std::int64_t deadline = std::min(pending_->armedAt + settings_.stallMs, pending_->startedAt + settings_.capMs);
  if (t >= deadline) {
    finish("worker_timeout");
    return std::nullopt;
  }
  return deadline - t;
}

void ReportEngineBridge::receive(std::int64_t generation, std::string_view text) {
  if (!pending_ || pending_->generation != generation) return;
  if (pending_->options.stop.stop_requested()) return finish("cancelled");
  auto read = readEngineResult(text);
  if (!read.ok()) return finish("worker_failed");
  const EngineResult& result = *read.result;
  if (result.generation != generation) return;  // another engine's message
  Pending& p = *pending_;

  if (std::holds_alternative<ReadyResult>(result.body)) {
    if (p.ready) return;
    p.ready = true;
    arm();
    return flush();
  }
  if (const auto* error = std::get_if<ErrorResult>(&result.body)) {
    // The engine failed before it took up any request, so its own code is not passed on.
    if (result.id == "bootstrap") return finish("worker_failed");
    if (result.id != p.id || !p.sent) return;
    return finish(error->code);
  }
  // From here on, a message for another id, or one that comes before the request was sent, is
  // ignored without restarting the stall time.
  if (result.id != p.id || !p.sent) return;

  if (const auto* progress = std::get_if<ProgressResult>(&result.body)) {
    // Progress belongs before the transfer; once start has succeeded it breaks the order of
    // messages and ends the request.
    if (p.pdf.started()) return finish("worker_failed");
    if (progress->completed && progress->total && *progress->completed > *progress->total)
      return finish("worker_failed");
    if (p.lastProgress && *p.lastProgress == *progress) return;  // a repeat neither re-arms nor is passed on
    if (++p.progressMessages > settings_.progressLimit) return finish("worker_timeout");
    p.lastProgress = *progress;
    arm();
    if (p.options.progress) {
      try {
        p.options.progress(progress->stage, progress->completed, progress->total);
      } catch (...) {
        return finish("worker_failed");
      }
    }
    return;
  }
  if (const auto* transfer = std::get_if<TransferResult>(&result.body)) {
    // A second transfer message fails here as well, since start refuses to run twice.
    if (!p.pdf.start(transfer->chunks, transfer->bytes)) return finish("encoding_failed");
    p.phase = "transfer";
    arm();
    return;
  }
  if (const auto* chunk = std::get_if<ChunkResult>(&result.body)) {
    if (!p.pdf.add(chunk->index, chunk->base64)) return finish("encoding_failed");
    arm();
    return;
  }
  if (const auto* complete = std::get_if<CompleteResult>(&result.body)) {
    if (!p.pdf.complete(complete->chunks, complete->bytes) || !isCompletePdf(p.pdf.bytes()))
      return finish("encoding_failed");
    return finish(std::nullopt);
  }
}

void ReportEngineBridge::finish(std::optional<std::string> code) {
  if (!pending_) return;
  // Moved out before send is called, so a call back into the bridge finds nothing pending and
  // cannot finish the request twice.
  Pending p = std::move(*pending_);
  pending_.reset();
  // A cancel goes out only for a failed request that was already sent. If it cannot be sent, the
  // outcome stays the same.
  if (code && p.sent && p.send) {
    try {
      p.send(writeCancelRequest(p.generation, p.id));
    } catch (...) {
    }
  }
  if (code)
    outcome_ = failed(*code, p.phase);
  else
    outcome_ = ReportEngineOutcome{ReportPdf{p.pdf.take(), std::move(p.filename)}, std::nullopt};
}

ReportEngineOutcome ReportEngineBridge::render(const LaidOutReport& report, const ReportRequestOptions& options) {
  return exchange(RenderRequest{report}, options);
}

ReportEngineOutcome ReportEngineBridge::generateReport(const Json& content, ReportDisplay display,
                                                       const ReportRequestOptions& options) {
  return exchange(PrepareRequest{false, content, display}, options);
}

ReportEngineOutcome ReportEngineBridge::generateGuidebook(const Json& content, ReportDisplay display,
                                                          const ReportRequestOptions& options) {
  return exchange(PrepareRequest{true, content, display}, options);
}

ReportEngineOutcome ReportEngineBridge::exchange(const Request& request, const ReportRequestOptions& options) {
  auto begun = begin(request, options);
  if (auto* outcome = std::get_if<ReportEngineOutcome>(&begun)) return std::move(*outcome);
  const std::int64_t generation = std::get<std::int64_t>(begun);

  EngineChild child;
  std::vector<std::string> arguments{"--generation", std::to_string(generation)};
  arguments.insert(arguments.end(), settings_.engineArguments.begin(), settings_.engineArguments.end());
  const auto path = enginePath();
  if (path.empty() || !child.spawn(path, arguments, settings_.diagnosticsFd)) {
    fail(generation, "worker_failed");
    return *takeOutcome();
  }

  // Requests go out as the pipe takes them, so a child that stops reading cannot block us.
  std::string outgoing;
  std::size_t outgoingAt = 0;
  bool inputBroken = false;
  auto drain = [&] {
    while (!inputBroken && outgoingAt < outgoing.size()) {
      const ssize_t n = writeQuietly(child.input, outgoing.data() + outgoingAt, outgoing.size() - outgoingAt);
      if (n < 0 && errno == EINTR) continue;
      // The pipe is full; the rest stays in outgoing and the loop calls drain again when poll
      // reports room.
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
      if (n <= 0) {
        inputBroken = true;  // the child is gone; its output's end tells the rest
        return;
      }
      outgoingAt += static_cast<std::size_t>(n);
    }
    if (outgoingAt == outgoing.size() && !outgoing.empty()) {
      outgoing = std::string();  // the request text leaves memory once it is out
      outgoingAt = 0;
    }
  };
  // The sender holds references to locals of this function. That works because the loop below ends
  // only once finish has dropped the pending request, and the sender with it.
  connect(generation, [&](std::string_view text) {
    if (inputBroken) throw std::runtime_error("engine input closed");
    outgoing.append(text);
    outgoing.push_back('\n');
    drain();
  });

  const int wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  {
    // The callback may run on another thread and wakes poll through the eventfd. It must be
    // destroyed before wake is closed, hence the inner block: its destructor waits for a callback
    // still running, so none writes to a closed descriptor.
    std::stop_callback onStop(options.stop, [wake] {
      const std::uint64_t one = 1;
      [[maybe_unused]] const auto n = ::write(wake, &one, sizeof one);
    });
    std::string line;
    std::vector<char> buffer(65536);
    while (pending()) {
      const auto timeout = checkTimers();
      if (!pending()) break;
      pollfd fds[3] = {{child.output, POLLIN, 0}, {wake, POLLIN, 0}, {child.input, POLLOUT, 0}};
      // The input end is watched only while text is waiting. An idle pipe is nearly always
      // writable and would make poll return at once, again and again.
      const nfds_t count = (!inputBroken && outgoingAt < outgoing.size()) ? 3 : 2;
      const int ready = ::poll(fds, count, static_cast<int>(std::min<std::int64_t>(*timeout, 1000)));
      if (ready < 0 && errno != EINTR) {
        fail(generation, "worker_failed");
        break;
      }
      if (ready <= 0) continue;
      if (fds[1].revents) {
        std::uint64_t value = 0;
        [[maybe_unused]] const auto n = ::read(wake, &value, sizeof value);
        continue;  // checkTimers sees the stop
      }
      if (count == 3 && fds[2].revents) drain();
      if (fds[0].revents) {
        const ssize_t n = ::read(child.output, buffer.data(), buffer.size());
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n <= 0) {
          fail(generation, "worker_failed");  // exited or closed its output before "complete"
          break;
        }
        std::size_t at = 0;
        // A read may hold several messages or part of one: "a\nb" passes "a" to receive and leaves
        // "b" in line for the next read. Once a message ends the request, the remaining bytes are
        // dropped.
        while (pending() && at < static_cast<std::size_t>(n)) {
          const char* begin = buffer.data() + at;
          const void* nl = std::memchr(begin, '\n', static_cast<std::size_t>(n) - at);
          const std::size_t take = nl ? static_cast<const char*>(nl) - begin : static_cast<std::size_t>(n) - at;
          if (line.size() + take > kReportEngineMessageLimit) {
            fail(generation, "worker_failed");  // a message past its bound is not buffered
            break;
          }
          line.append(begin, take);
          at += take;
          if (nl) {
            ++at;
            receive(generation, line);
            line.clear();
          }
        }
      }
    }
  }
  // One attempt only, since the destructor of child kills the engine when this function returns.
  drain();  // a "cancel" queued by finish, if the pipe takes it
  ::close(wake);
  // The loop has ended, so finish has run and an outcome is there to dereference.
  return *takeOutcome();
}

}  // namespace kirav::reports
