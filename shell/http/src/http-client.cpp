/*
 * Sends checked HTTP requests through a curl multi handle that one transfer thread drives. A
 * request is validated, given a place and posted as a command; that thread adds it to curl, and
 * the curl callbacks fill a shared record under its mutex and wake the caller. The caller first
 * waits for the headers, then takes the body piece by piece, and a slow reader pauses the
 * transfer. Once a request has started, only the transfer thread works on its easy handle, so
 * cancelling and resuming also travel as commands. No transfer mutex is held while a command is
 * posted or a handle is torn down, because both take locks of their own.
 */
#include "kirav/shell/http-client.hpp"

#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "kirav/runtime/service-policy.hpp"
#include "kirav/runtime/url.hpp"

namespace kirav::shell {
namespace {

using runtime::Bytes;
using runtime::HttpError;
using runtime::HttpErrorCode;

// A reader that falls behind pauses the transfer at this many queued bytes and resumes it
// once half of them are read, so a slow consumer never makes the queue grow without bound.
constexpr std::size_t kPauseQueuedBytes = 1024 * 1024;
// The gap below the pause mark keeps a reader near the limit from pausing and resuming curl with
// every piece.
constexpr std::size_t kResumeQueuedBytes = kPauseQueuedBytes / 2;
constexpr std::size_t kMaxRequestHeaders = 100;
constexpr std::size_t kMaxRequestHeaderBytes = 64 * 1024;
constexpr std::size_t kMaxResponseHeaders = 200;
// Counts raw lines, status lines and line ends included, and runs on across interim answers, whose
// stored headers are dropped.
constexpr std::size_t kMaxResponseHeaderBytes = 256 * 1024;

// ASCII only and independent of the locale; bytes outside A-Z pass unchanged.
std::string lower(std::string_view s) {
  std::string out(s);
  for (auto& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  }
  return out;
}

// The back also loses CR and LF because curl hands over header lines with their line end; a bare
// "\r\n" becomes empty, which onHeader takes as the end of the headers.
std::string_view trimSpaces(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
    s.remove_suffix(1);
  return s;
}

// Headers that set the message's framing or connection: a caller's value could split or
// smuggle requests, and curl sets them itself.
bool isFramingHeader(std::string_view name) {
  static const char* const kNames[] = {
      "host",    "content-length", "transfer-encoding", "connection", "keep-alive", "upgrade", "te",
      "trailer", "expect",         "proxy-connection"};
  const std::string l = lower(name);
  return std::any_of(std::begin(kNames), std::end(kNames), [&](const char* n) { return l == n; });
}

// 304 is not in the list, so it reaches the caller as an ordinary answer.
bool isRedirectStatus(int status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

class Engine;

// The state one request shares between the caller's threads and the transfer thread.
struct Transfer {
  std::mutex mutex;
  // The _any variant, since only its wait accepts a stop_token.
  std::condition_variable_any changed;
  // Set before the Add command is posted; afterwards the transfer thread owns it and sets it to
  // null under the mutex, so a late Cancel or Resume finds nothing to do.
  CURL* easy = nullptr;
  // curl keeps this pointer instead of copying the list, so it is freed only after the easy
  // handle.
  curl_slist* headerList = nullptr;
  // CURLOPT_POSTFIELDS does not copy: these bytes must stay in place until the easy handle is
  // gone.
  Bytes requestBody;
  std::string url;
  bool head = false;
  std::uint64_t limit = 0;

  // Guarded by `mutex`.
  bool headersDone = false;
  bool finished = false;  // the whole body has arrived
  bool cancelled = false;
  bool paused = false;
  // Set by a successful send(). From then on a second send() is refused and the destructor of
  // CurlTransfer no longer cancels.
  bool bodyTaken = false;
  std::optional<HttpError> error;
  int status = 0;
  std::string statusText;
  runtime::HttpHeaders headers;
  std::size_t headerBytes = 0;
  bool noBody = false;
  std::deque<Bytes> pieces;
  // The sum of the sizes in `pieces`; it falls as the caller reads, while `received` only grows
  // and is held against `limit`.
  std::size_t queued = 0;
  std::uint64_t received = 0;
  bool anyByte = false;
  std::chrono::steady_clock::time_point lastByte;  // or when the request was sent, before any byte

  // Transfer thread only.
  bool sent = false;

  // The caller holds `mutex`. The first error stays: when onHeader reports a redirect and returns
  // 0, curl ends with a write error, and the Network error that completed() then offers is
  // ignored.
  void fail(HttpError e) {
    if (!error) error = std::move(e);
    changed.notify_all();
  }
};

// Owns the curl multi handle and the transfer thread. Callers talk to it by commands.
class Engine : public std::enable_shared_from_this<Engine> {
 public:
  explicit Engine(HttpClientOptions options) : options_(std::move(options)) {
    multi_ = curl_multi_init();
    if (multi_ == nullptr) throw HttpError(HttpErrorCode::Network, "The HTTP client could not start.");
    thread_ = std::thread([this] { run(); });
  }
  ~Engine() { shutdown(); }

  // Marks the engine as stopped, wakes the poll and joins before the multi handle is freed,
  // because the thread uses that handle to its last step. A later call returns at once.
  void shutdown() {
    {
      std::lock_guard lock(commandsMutex_);
      if (stopping_) return;
      stopping_ = true;
      curl_multi_wakeup(multi_);
    }
    if (thread_.joinable()) thread_.join();
    curl_multi_cleanup(multi_);
    multi_ = nullptr;
  }

  const HttpClientOptions& options() const { return options_; }

  // False once the engine is stopping; the easy handle, the header list and the reserved place
  // then remain the caller's to give back.
  bool start(std::shared_ptr<Transfer> transfer) { return post({Command::Add, std::move(transfer)}); }
  void cancel(const std::shared_ptr<Transfer>& transfer) { post({Command::Cancel, transfer}); }
  void resume(const std::shared_ptr<Transfer>& transfer) { post({Command::Resume, transfer}); }

  // Reserves a place for a transfer, or refuses when too many are under way.
  bool reserve() {
    // A failed exchange reloads `now`, so the limit is tested again against the current count.
    // With 32 places, two callers that both see 31 cannot both get in: one moves it to 32, the
    // other reads 32 and is refused.
    std::size_t now = active_.load();
    while (now < options_.maxTransfers) {
      if (active_.compare_exchange_weak(now, now + 1)) return true;
    }
    return false;
  }
  // Must match one successful reserve(): through finish() for a running transfer, in handle() when
  // adding fails, or in open() when the request never got to the thread.
  void release() { active_.fetch_sub(1); }

 private:
  struct Command {
    enum Kind { Add, Cancel, Resume } kind;
    std::shared_ptr<Transfer> transfer;
  };

  bool post(Command command) {
    {
      std::lock_guard lock(commandsMutex_);
      if (stopping_) return false;
      commands_.push_back(std::move(command));
      // Under the lock: after `stopping_` the multi handle may be gone.
      curl_multi_wakeup(multi_);
    }
    return true;
  }

  // Ends a running transfer and gives its place back. A handle no longer in `running_` is ignored,
  // so the place is released once. The caller must not hold the transfer's mutex, which is taken
  // here.
  void finish(CURL* easy) {
    auto it = running_.find(easy);
    if (it == running_.end()) return;
    curl_multi_remove_handle(multi_, easy);
    // A copy, since erasing the entry may drop the last other reference while the transfer is
    // still needed below.
    auto transfer = it->second;
    running_.erase(it);
    curl_easy_cleanup(easy);
    curl_slist_free_all(transfer->headerList);
    transfer->headerList = nullptr;
    {
      std::lock_guard lock(transfer->mutex);
      transfer->easy = nullptr;
    }
    release();
  }

  void run() {
    for (;;) {
      std::vector<Command> commands;
      bool stopping;
      {
        std::lock_guard lock(commandsMutex_);
        // Taken under the same lock as `stopping_`: every command that post() accepted is handled
        // before the loop ends, so an Add accepted just before the stop is still cleaned up below.
        commands.swap(commands_);
        stopping = stopping_;
      }
      for (auto& command : commands) handle(command);
      if (stopping) break;
      int runningCount = 0;
      // Calls onHeader and onBody on this thread, and both lock the transfer's mutex, so no such
      // lock may be held here.
      curl_multi_perform(multi_, &runningCount);
      int left = 0;
      while (CURLMsg* message = curl_multi_info_read(multi_, &left)) {
        if (message->msg == CURLMSG_DONE) completed(message->easy_handle, message->data.result);
      }
      // Comes after the finished transfers have left `running_`, so an answer completed in this
      // round cannot be timed out.
      checkAnswerTimes();
      // While transfers are under way the answer clocks are read often enough to keep them.
      curl_multi_poll(multi_, nullptr, 0, running_.empty() ? 1000 : 100, nullptr);
    }
    // Shutting down: every transfer still under way ends as cancelled.
    while (!running_.empty()) {
      auto transfer = running_.begin()->second;
      // Before the lock below, because finish() locks the same mutex.
      finish(running_.begin()->first);
      std::lock_guard lock(transfer->mutex);
      transfer->cancelled = true;
      transfer->fail(HttpError(HttpErrorCode::Cancelled, "The request was cancelled."));
    }
  }

  void handle(const Command& command) {
    auto& transfer = command.transfer;
    switch (command.kind) {
      case Command::Add:
        // A transfer that curl refuses never enters `running_`, so finish() would not find it; its
        // handle, list and place are given back here.
        if (curl_multi_add_handle(multi_, transfer->easy) != CURLM_OK) {
          std::lock_guard lock(transfer->mutex);
          transfer->fail(HttpError(HttpErrorCode::Network, "The request could not be started."));
          curl_easy_cleanup(transfer->easy);
          curl_slist_free_all(transfer->headerList);
          transfer->headerList = nullptr;
          transfer->easy = nullptr;
          release();
          return;
        }
        // This reference keeps the Transfer alive while curl holds the raw pointer that the
        // callbacks get.
        running_[transfer->easy] = transfer;
        break;
      case Command::Cancel: {
        CURL* easy;
        {
          std::lock_guard lock(transfer->mutex);
          easy = transfer->easy;
        }
        // Removing a transfer in the middle closes its connection: it cannot be reused.
        if (easy != nullptr) finish(easy);
        break;
      }
      case Command::Resume: {
        CURL* easy;
        {
          std::lock_guard lock(transfer->mutex);
          // Only a paused transfer is resumed. The reader may post several Resume commands before
          // the first is handled; the later ones find the flag cleared and do nothing.
          easy = transfer->paused ? transfer->easy : nullptr;
          transfer->paused = false;
        }
        if (easy != nullptr) {
          {
            std::lock_guard lock(transfer->mutex);
            transfer->lastByte = std::chrono::steady_clock::now();  // the pause was ours
          }
          // curl may call onBody from inside this call. That is why the mutex is free and `paused`
          // was cleared beforehand: onBody can set it again, and clearing it afterwards would lose
          // that pause.
          curl_easy_pause(easy, CURLPAUSE_CONT);
        }
        break;
      }
    }
  }

  // Ends transfers whose answer does not start, or stops arriving, in time.
  void checkAnswerTimes() {
    const auto now = std::chrono::steady_clock::now();
    std::vector<CURL*> late;
    for (auto& [easy, transfer] : running_) {
      if (!transfer->sent) {
        // The clock for the first byte starts once the request has left.
        curl_off_t pretransfer = 0;
        // Still zero while the connection is being made; that phase is bounded by the connect
        // timeout set in configure().
        if (curl_easy_getinfo(easy, CURLINFO_PRETRANSFER_TIME_T, &pretransfer) != CURLE_OK || pretransfer <= 0)
          continue;
        transfer->sent = true;
        std::lock_guard lock(transfer->mutex);
        // Headers may have arrived before this check; their later time stamp is then kept.
        if (!transfer->anyByte) transfer->lastByte = now;
        continue;
      }
      std::lock_guard lock(transfer->mutex);
      // While paused, the wait is for the reader and not the server, so the clock does not count.
      if (transfer->paused || transfer->finished || transfer->error) continue;
      // Before the first header line the first-byte limit applies, afterwards the stall limit.
      // With the default 15,000 ms a silent server is given up at the first check after 15 s, and
      // checks come at most about 100 ms apart while curl is idle.
      if (!transfer->anyByte && now - transfer->lastByte > options_.firstByteTimeout) {
        transfer->fail(HttpError(HttpErrorCode::Timeout, "The server did not answer in time."));
        // Finished after the loop: finish() erases from the map being walked and locks the mutex
        // held here.
        late.push_back(easy);
      } else if (transfer->anyByte && now - transfer->lastByte > options_.stallTimeout) {
        transfer->fail(HttpError(HttpErrorCode::Timeout, "The answer stopped arriving."));
        late.push_back(easy);
      }
    }
    for (CURL* easy : late) finish(easy);
  }

  // Turns curl's result into the end state the caller sees. If a callback or a timeout has already
  // recorded an error, fail() keeps that one.
  void completed(CURL* easy, CURLcode result) {
    auto it = running_.find(easy);
    if (it == running_.end()) return;
    auto transfer = it->second;
    {
      std::lock_guard lock(transfer->mutex);
      // A successful result counts only if the final header block was seen; a connection that
      // closed after an interim answer is an error.
      if (result == CURLE_OK && transfer->headersDone) {
        transfer->finished = true;
        transfer->changed.notify_all();
      } else if (result == CURLE_OK) {
        transfer->fail(HttpError(HttpErrorCode::Network, "The server sent no complete answer."));
      } else if (result == CURLE_OPERATION_TIMEDOUT && !transfer->headersDone) {
        transfer->fail(HttpError(HttpErrorCode::Timeout, "The connection timed out."));
      } else if (result == CURLE_UNSUPPORTED_PROTOCOL) {
        transfer->fail(HttpError(HttpErrorCode::Refused, "The request's scheme is not allowed."));
      } else {
        // curl_easy_strerror depends on the code alone, so the text holds neither the URL nor a
        // header value.
        transfer->fail(
            HttpError(HttpErrorCode::Network, std::string("The request failed: ") + curl_easy_strerror(result)));
      }
    }
    finish(easy);
  }

  HttpClientOptions options_;
  CURLM* multi_ = nullptr;
  std::thread thread_;
  // Guards `commands_` and `stopping_`, and keeps the multi handle in existence during a wakeup.
  std::mutex commandsMutex_;
  std::vector<Command> commands_;
  bool stopping_ = false;
  std::map<CURL*, std::shared_ptr<Transfer>> running_;  // transfer thread only
  // Counts reserved places, so it includes transfers that are posted but not yet in `running_`.
  std::atomic<std::size_t> active_{0};
};

// --- curl callbacks (transfer thread) ---------------------------------------------------

std::size_t onHeader(char* data, std::size_t size, std::size_t count, void* user) {
  // curl calls this once per complete header line. Any return value other than `n` aborts the
  // transfer, so the error is recorded before 0 is returned.
  auto* transfer = static_cast<Transfer*>(user);
  const std::size_t n = size * count;
  std::string_view line(data, n);
  std::lock_guard lock(transfer->mutex);
  if (transfer->cancelled) return 0;
  transfer->anyByte = true;
  transfer->lastByte = std::chrono::steady_clock::now();
  if (transfer->headersDone) return n;  // trailers after a chunked body: not part of the answer
  transfer->headerBytes += n;
  if (transfer->headerBytes > kMaxResponseHeaderBytes) {
    transfer->fail(HttpError(HttpErrorCode::Network, "The answer's headers are too large."));
    return 0;
  }
  if (line.starts_with("HTTP/")) {
    // A new status line: an interim (1xx) answer's headers are dropped.
    transfer->headers.clear();
    // "HTTP/1.1 200 OK" gives status 200 and text "OK"; a status line without a reason gives an
    // empty text, and one without a space gives status 0.
    std::size_t sp = line.find(' ');
    std::string_view rest = sp == std::string_view::npos ? std::string_view() : line.substr(sp + 1);
    int status = 0;
    std::size_t i = 0;
    while (i < rest.size() && i < 3 && rest[i] >= '0' && rest[i] <= '9') status = status * 10 + (rest[i++] - '0');
    transfer->status = status;
    transfer->statusText = std::string(trimSpaces(rest.substr(std::min(rest.size(), i))));
    return n;
  }
  if (trimSpaces(line).empty()) {
    // The final answer's status line is still to come, so the caller is not woken yet; 101 is
    // taken as the final answer.
    if (transfer->status >= 100 && transfer->status < 200 && transfer->status != 101) return n;
    if (isRedirectStatus(transfer->status)) {
      transfer->fail(HttpError(HttpErrorCode::Redirect, "The server answered with a redirect."));
      return 0;
    }
    transfer->noBody = transfer->head || runtime::isNullBodyStatus(transfer->status);
    // Borrowed only for its contentLength(), which reads the headers collected so far.
    runtime::HttpResponse probe;
    probe.headers = transfer->headers;
    // Refuses an oversized answer before any body arrives; a length equal to the limit passes. A
    // HEAD answer may state the length of a body it does not send, so it is exempt.
    if (auto length = probe.contentLength(); length && *length > transfer->limit && !transfer->noBody) {
      transfer->fail(HttpError(HttpErrorCode::TooLarge, "The answer is larger than allowed."));
      return 0;
    }
    // From here on status and headers no longer change, since trailers return early above.
    transfer->headersDone = true;
    transfer->changed.notify_all();
    return n;
  }
  // The 200th header is stored, the 201st ends the request.
  if (transfer->headers.size() >= kMaxResponseHeaders) {
    transfer->fail(HttpError(HttpErrorCode::Network, "The answer has too many headers."));
    return 0;
  }
  // The first colon splits the line, so a value may contain more of them; a line without one is
  // skipped. "Content-Type: text/html" is stored as "content-type" and "text/html".
  std::size_t colon = line.find(':');
  if (colon != std::string_view::npos) {
    transfer->headers.push_back(
        {lower(trimSpaces(line.substr(0, colon))), std::string(trimSpaces(line.substr(colon + 1)))});
  }
  return n;
}

std::size_t onBody(char* data, std::size_t size, std::size_t count, void* user) {
  auto* transfer = static_cast<Transfer*>(user);
  const std::size_t n = size * count;
  std::lock_guard lock(transfer->mutex);
  if (transfer->cancelled) return 0;
  if (transfer->noBody) return n;
  transfer->lastByte = std::chrono::steady_clock::now();
  // Tested before the new bytes are added, so the queue may pass the mark by one delivery:
  // 1,048,575 queued bytes still accept a 16,384-byte one.
  if (transfer->queued >= kPauseQueuedBytes) {
    transfer->paused = true;
    return CURL_WRITEFUNC_PAUSE;  // curl hands the same bytes again after the resume
  }
  // Counted only after the pause test; bytes that curl delivers again would otherwise count twice
  // against the limit.
  transfer->received += n;
  // Catches answers that state no length. Pieces queued earlier stay readable, and the reader
  // meets the error after them.
  if (transfer->received > transfer->limit) {
    transfer->fail(HttpError(HttpErrorCode::TooLarge, "The answer is larger than allowed."));
    return 0;
  }
  if (n > 0) {
    transfer->pieces.emplace_back(reinterpret_cast<const std::uint8_t*>(data),
                                  reinterpret_cast<const std::uint8_t*>(data) + n);
    transfer->queued += n;
    transfer->changed.notify_all();
  }
  return n;
}

// --- the caller's side ------------------------------------------------------------------

void cancelTransfer(Engine& engine, const std::shared_ptr<Transfer>& transfer) {
  {
    std::lock_guard lock(transfer->mutex);
    // Nothing is left to stop, so no command is posted; the flag still makes later reads throw. A
    // body destroyed after being read to its end takes this path.
    if (transfer->cancelled || (transfer->finished && !transfer->error)) {
      transfer->cancelled = true;
      transfer->changed.notify_all();
      return;
    }
    transfer->cancelled = true;
    transfer->pieces.clear();
    transfer->queued = 0;
    transfer->fail(HttpError(HttpErrorCode::Cancelled, "The request was cancelled."));
  }
  // Posted after the lock is released. The waiting caller is already awake by then and does not
  // depend on the transfer thread.
  engine.cancel(transfer);
}

// Owns the rest of the answer: dropping it half read cancels the transfer.
class CurlBody final : public runtime::HttpBody {
 public:
  CurlBody(std::shared_ptr<Engine> engine, std::shared_ptr<Transfer> transfer)
      : engine_(std::move(engine)), transfer_(std::move(transfer)) {}
  ~CurlBody() override { cancel(); }

  runtime::HttpBodyPiece read(std::stop_token stop) override {
    std::unique_lock lock(transfer_->mutex);
    auto ready = [&] {
      return !transfer_->pieces.empty() || transfer_->finished || transfer_->error || transfer_->cancelled;
    };
    // A stop already requested wins over data already queued.
    if (stop.stop_requested() || !transfer_->changed.wait(lock, stop, ready)) {
      // cancel() locks the same mutex.
      lock.unlock();
      cancel();
      throw HttpError(HttpErrorCode::Cancelled, "The request was cancelled.");
    }
    if (transfer_->cancelled) throw HttpError(HttpErrorCode::Cancelled, "The request was cancelled.");
    // Queued pieces come before a recorded error, so the caller gets everything that arrived
    // before the failure.
    if (!transfer_->pieces.empty()) {
      runtime::HttpBodyPiece piece{std::move(transfer_->pieces.front()), false};
      transfer_->pieces.pop_front();
      transfer_->queued -= piece.bytes.size();
      // True only if the end is already known. If curl reports it later, the next read returns an
      // empty piece marked last.
      piece.last = transfer_->finished && transfer_->pieces.empty();
      // Reading from 1 MiB down to 524,288 queued bytes triggers the resume; at 524,289 it does
      // not.
      const bool resume = transfer_->paused && transfer_->queued <= kResumeQueuedBytes;
      lock.unlock();
      if (resume) engine_->resume(transfer_);
      return piece;
    }
    if (transfer_->error) throw *transfer_->error;
    return {{}, true};
  }

  void cancel() override { cancelTransfer(*engine_, transfer_); }

 private:
  std::shared_ptr<Engine> engine_;
  std::shared_ptr<Transfer> transfer_;
};

class CurlTransfer final : public runtime::HttpTransfer {
 public:
  CurlTransfer(std::shared_ptr<Engine> engine, std::shared_ptr<Transfer> transfer)
      : engine_(std::move(engine)), transfer_(std::move(transfer)) {}
  ~CurlTransfer() override {
    bool taken;
    {
      std::lock_guard lock(transfer_->mutex);
      taken = transfer_->bodyTaken;
    }
    // After a successful send() the CurlBody is responsible for cancelling; before that nobody
    // else would end the transfer.
    if (!taken) cancel();
  }

  // The request is already under way since open(); this only waits for the final headers. After an
  // error it may be called again and throws the same error.
  runtime::HttpResponse send(std::stop_token stop) override {
    std::unique_lock lock(transfer_->mutex);
    if (transfer_->bodyTaken) throw HttpError(HttpErrorCode::InvalidRequest, "The request was already sent.");
    auto ready = [&] { return transfer_->headersDone || transfer_->error.has_value() || transfer_->cancelled; };
    // A stop already requested wins over data already queued.
    if (stop.stop_requested() || !transfer_->changed.wait(lock, stop, ready)) {
      lock.unlock();
      cancel();
      throw HttpError(HttpErrorCode::Cancelled, "The request was cancelled.");
    }
    if (transfer_->cancelled) throw HttpError(HttpErrorCode::Cancelled, "The request was cancelled.");
    if (transfer_->error) throw *transfer_->error;
    runtime::HttpResponse response;
    response.status = transfer_->status;
    response.statusText = transfer_->statusText;
    response.url = transfer_->url;
    response.headers = transfer_->headers;
    transfer_->bodyTaken = true;
    const bool noBody = transfer_->noBody;
    lock.unlock();
    // Without a body `response.body` is left unset, and curl ends the transfer by itself.
    if (!noBody) response.body = std::make_unique<CurlBody>(engine_, transfer_);
    return response;
  }

  void cancel() override { cancelTransfer(*engine_, transfer_); }

 private:
  std::shared_ptr<Engine> engine_;
  std::shared_ptr<Transfer> transfer_;
};

class CurlHttpClient final : public runtime::HttpClient {
 public:
  explicit CurlHttpClient(HttpClientOptions options) : engine_(std::make_shared<Engine>(std::move(options))) {}
  // Transfers and bodies share the engine and may outlive the client, so it is stopped explicitly
  // here; those still running end as cancelled.
  ~CurlHttpClient() override { engine_->shutdown(); }

  // Runs all checks before a place is reserved, so a refused request costs none. On return the
  // transfer has been handed to the thread.
  std::unique_ptr<runtime::HttpTransfer> open(runtime::HttpRequest request) override {
    const auto& options = engine_->options();
    // The URL: the policy first, then the scheme, on the same parse that the policy made.
    auto url = runtime::parseUrl(request.url);
    if (!url || url->opaque || !options.allows || !options.allows(request.url)) {
      throw HttpError(HttpErrorCode::Refused, "The request's URL is not allowed.");
    }
    const bool secure = url->scheme == "https";
    const bool localDev = options.development && url->scheme == "http" && runtime::isLoopbackHost(url->host);
    if (!secure && !localDev) throw HttpError(HttpErrorCode::Refused, "The request's scheme is not allowed.");
    // As fetch: credentials never travel inside a URL.
    if (!url->username.empty() || !url->password.empty()) {
      throw HttpError(HttpErrorCode::Refused, "The request's URL is not allowed.");
    }
    // A fragment is never sent to a server; it is dropped before href() builds the address for
    // curl and for the response.
    url->fragment.reset();

    if (!runtime::isHttpToken(request.method)) throw HttpError(HttpErrorCode::InvalidRequest, "Invalid method.");
    // Only for comparisons; a custom method is sent in the caller's own spelling.
    const std::string method = lower(request.method);
    if (method == "connect" || method == "trace" || method == "track") {
      throw HttpError(HttpErrorCode::InvalidRequest, "Invalid method.");
    }
    const bool bodyless = method == "get" || method == "head";
    if (bodyless && request.body) throw HttpError(HttpErrorCode::InvalidRequest, "A GET or HEAD request has no body.");
    if (request.body && request.body->size() > options.maxRequestBodyBytes) {
      throw HttpError(HttpErrorCode::TooLarge, "The request body is larger than allowed.");
    }
    if (request.headers.size() > kMaxRequestHeaders)
      throw HttpError(HttpErrorCode::InvalidRequest, "Too many headers.");
    std::size_t headerBytes = 0;
    for (const auto& header : request.headers) {
      headerBytes += header.name.size() + header.value.size();
      if (!runtime::isHttpToken(header.name) || isFramingHeader(header.name) ||
          !runtime::isHttpFieldValue(header.value) || headerBytes > kMaxRequestHeaderBytes) {
        // The header's name may be shown; its value (a token, perhaps) never is.
        throw HttpError(HttpErrorCode::InvalidRequest, "Invalid request header.");
      }
    }

    auto transfer = std::make_shared<Transfer>();
    transfer->url = url->href();
    transfer->head = method == "head";
    transfer->limit = request.maxBodyBytes.value_or(options.maxBodyBytes);
    // From here each failing path must release the place.
    if (!engine_->reserve()) throw HttpError(HttpErrorCode::Busy, "Too many requests are under way.");
    CURL* easy = curl_easy_init();
    if (easy == nullptr) {
      engine_->release();
      throw HttpError(HttpErrorCode::Network, "The request could not be started.");
    }
    transfer->easy = easy;
    // Must be complete before start(), after which the handle belongs to the transfer thread.
    configure(*transfer, request, method);
    if (!engine_->start(transfer)) {
      curl_easy_cleanup(easy);
      curl_slist_free_all(transfer->headerList);
      engine_->release();
      throw HttpError(HttpErrorCode::Cancelled, "The HTTP client has stopped.");
    }
    return std::make_unique<CurlTransfer>(engine_, transfer);
  }

 private:
  void configure(Transfer& transfer, runtime::HttpRequest& request, const std::string& method) {
    const auto& options = engine_->options();
    CURL* easy = transfer.easy;
    curl_easy_setopt(easy, CURLOPT_URL, transfer.url.c_str());
    // The path was normalised by the same parser the policy used: send it as it is.
    curl_easy_setopt(easy, CURLOPT_PATH_AS_IS, 1L);
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, options.development ? "http,https" : "https");
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
    // At least 1 ms, because curl reads 0 as its own default timeout.
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS,
                     static_cast<long>(std::max<std::int64_t>(1, request.connectTimeout.count())));
    // curl must not use signals for timeouts in a process with several threads.
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!options.caFile.empty()) curl_easy_setopt(easy, CURLOPT_CAINFO, options.caFile.c_str());
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &onHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, &transfer);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &onBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &transfer);

    if (method == "get") {
      curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    } else if (method == "head") {
      // Tells curl to expect no body; merely renaming the method to HEAD would leave it waiting
      // for one.
      curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
    } else {
      transfer.requestBody = request.body ? std::move(*request.body) : Bytes{};
      curl_easy_setopt(easy, CURLOPT_POST, 1L);
      // The explicit size lets the body contain zero bytes.
      curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(transfer.requestBody.size()));
      // An empty body passes "" because a null pointer would make curl ask a read callback for the
      // data.
      curl_easy_setopt(easy, CURLOPT_POSTFIELDS,
                       transfer.requestBody.empty() ? "" : reinterpret_cast<const char*>(transfer.requestBody.data()));
      // Replaces only the method's name; PUT or DELETE still sends its body the way a POST does.
      if (method != "post") curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, request.method.c_str());
    }
    // No "Expect: 100-continue" round trip, and no Content-Type curl would invent for a POST.
    curl_slist* list = curl_slist_append(nullptr, "Expect:");
    bool hasContentType = false;
    for (const auto& header : request.headers) {
      std::string_view value = trimSpaces(header.value);
      if (lower(header.name) == "content-type") hasContentType = true;
      // "Name;" is how curl sends a header with an empty value ("Name:" would remove it).
      std::string line = value.empty() ? header.name + ";" : header.name + ": " + std::string(value);
      list = curl_slist_append(list, line.c_str());
    }
    if (!hasContentType && method != "get" && method != "head") list = curl_slist_append(list, "Content-Type:");
    transfer.headerList = list;
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, list);
  }

  std::shared_ptr<Engine> engine_;
};

struct CurlGlobal {
  CurlGlobal() { curl_global_init(CURL_GLOBAL_DEFAULT); }
};

}  // namespace

std::unique_ptr<runtime::HttpClient> createHttpClient(HttpClientOptions options) {
  // Initialised once, even with concurrent first calls, and before the first multi handle is made.
  static CurlGlobal global;
  return std::make_unique<CurlHttpClient>(std::move(options));
}

}  // namespace kirav::shell
