#include "kirav/shell/serve.hpp"

#include <arpa/inet.h>
#include <microhttpd.h>
#include <netinet/in.h>
#include <openssl/crypto.h>
#include <openssl/rand.h>
#include <signal.h>
#include <strings.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "kirav/app/bridge.hpp"
#include "kirav/app/report-controller.hpp"
#include "kirav/runtime/json-text.hpp"
#include "kirav/shell/app-services.hpp"
#include "kirav/shell/assets.hpp"

namespace kirav::shell {

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::string_view kInvokePrefix = "/bridge/invoke/";
constexpr std::string_view kEventsPath = "/bridge/events";
// A finished report PDF, handed out once per token (the page turns it into a download).
constexpr std::string_view kReportDownloadPrefix = "/bridge/report/";
constexpr std::size_t kMaxPathBytes = 2048;
constexpr std::size_t kMaxEventStreams = 4;
constexpr std::size_t kMaxQueuedEvents = 256;
constexpr auto kKeepAliveComment = std::chrono::seconds(15);
// How long a command may take to answer (a save dialog waits for the user).
constexpr auto kMaxCommandWait = std::chrono::minutes(10);
// Room for the request line and kMaxRequestHeaderBytes of headers with the server's own records
// of them; a request that does not fit is refused by the server itself.
constexpr std::size_t kConnectionMemoryBytes = 48 * 1024;
constexpr unsigned kListenBacklog = 256;
// A response that stops moving (a reader that never reads) is dropped after this.
constexpr unsigned kStalledConnectionSeconds = 30;
constexpr auto kSweepInterval = std::chrono::milliseconds(100);
// Threads that hand calls to the bridge, so the listener never waits for a command.
constexpr std::size_t kCallThreads = 4;
constexpr std::size_t kMaxQueuedCalls = 256;
// How long stop() waits for commands that are still running, and then for the answers it
// gave them ("failed") and the ends of the event streams to be written.
constexpr auto kMaxStopWait = std::chrono::milliseconds(1000);
constexpr auto kMaxDrainWait = std::chrono::milliseconds(500);

std::string randomToken() {
  unsigned char raw[32];
  if (RAND_bytes(raw, sizeof raw) != 1) throw std::runtime_error("no randomness for the token");
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (const unsigned char b : raw) {
    out += kHex[b >> 4];
    out += kHex[b & 15];
  }
  return out;
}

bool wellFormedToken(std::string_view token) {
  return token.size() == 64 && std::all_of(token.begin(), token.end(),
                                           [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

bool sameSecret(std::string_view given, std::string_view expected) {
  return given.size() == expected.size() && CRYPTO_memcmp(given.data(), expected.data(), given.size()) == 0;
}

bool acceptsBrotli(std::string_view accept) {
  for (std::size_t at = accept.find("br"); at != std::string::npos; at = accept.find("br", at + 2)) {
    const bool startOk = at == 0 || accept[at - 1] == ' ' || accept[at - 1] == ',';
    const bool endOk =
        at + 2 == accept.size() || accept[at + 2] == ',' || accept[at + 2] == ';' || accept[at + 2] == ' ';
    if (startOk && endOk) return accept.find("br;q=0", at) != at;
  }
  return false;
}

// The request's headers as the server read them (at most kMaxRequestHeaders, checked first).
struct Headers {
  std::vector<std::pair<std::string_view, std::string_view>> fields;
  std::size_t bytes = 0;

  static Headers of(MHD_Connection* connection) {
    Headers h;
    MHD_get_connection_values(
        connection, MHD_HEADER_KIND,
        [](void* cls, MHD_ValueKind, const char* key, const char* value) -> MHD_Result {
          auto* self = static_cast<Headers*>(cls);
          std::string_view k = key ? key : "";
          std::string_view v = value ? value : "";
          self->bytes += k.size() + v.size() + 4;  // ": " and CRLF
          // Counting goes on past the bound so the check sees it; nothing more is kept.
          if (self->fields.size() <= kMaxRequestHeaders) self->fields.emplace_back(k, v);
          return MHD_YES;
        },
        &h);
    return h;
  }

  bool tooLarge() const { return fields.size() > kMaxRequestHeaders || bytes > kMaxRequestHeaderBytes; }

  std::size_t count(std::string_view name) const {
    return static_cast<std::size_t>(std::count_if(fields.begin(), fields.end(), [&](const auto& f) {
      return f.first.size() == name.size() && strncasecmp(f.first.data(), name.data(), name.size()) == 0;
    }));
  }
  std::optional<std::string_view> get(std::string_view name) const {
    for (const auto& f : fields) {
      if (f.first.size() == name.size() && strncasecmp(f.first.data(), name.data(), name.size()) == 0) return f.second;
    }
    return std::nullopt;
  }
  std::string_view value(std::string_view name) const { return get(name).value_or(std::string_view()); }
};

// An answer being built: status, headers and body.
struct Answer {
  unsigned status = 200;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  std::span<const std::uint8_t> staticBody;  // an embedded asset, sent from where it lies
  bool useStatic = false;
  void set(std::string name, std::string value) { headers.emplace_back(std::move(name), std::move(value)); }
};

void errorAnswer(Answer& a, unsigned status, std::string_view code) {
  runtime::Json body = runtime::Json::object();
  body["ok"] = false;
  body["error"] = code;
  a.status = status;
  a.set("Cache-Control", "no-store");
  a.set("Content-Type", "application/json");
  a.body = runtime::writeJson(body);
}

void outcomeAnswer(Answer& a, const app::Outcome& outcome) {
  runtime::Json body = runtime::Json::object();
  body["ok"] = outcome.ok();
  if (outcome.ok()) {
    body["result"] = outcome.result();
    a.status = 200;
  } else {
    body["error"] = outcome.error();
    a.status = outcome.error() == app::kUnknownCommand ? 404 : outcome.error() == app::kInvalidArguments ? 400 : 200;
  }
  a.set("Cache-Control", "no-store");
  a.set("Content-Type", "application/json");
  a.body = runtime::writeJson(body);
}

// Hands the answer to the server. False when the connection cannot take it (it is then closed).
bool queue(MHD_Connection* connection, Answer& a) {
  MHD_Response* response =
      a.useStatic ? MHD_create_response_from_buffer(a.staticBody.size(),
                                                    const_cast<std::uint8_t*>(a.staticBody.data()),  // never written
                                                    MHD_RESPMEM_PERSISTENT)
                  : MHD_create_response_from_buffer(a.body.size(), a.body.data(), MHD_RESPMEM_MUST_COPY);
  if (!response) return false;
  for (const auto& [name, value] : a.headers) MHD_add_response_header(response, name.c_str(), value.c_str());
  const MHD_Result queued = MHD_queue_response(connection, a.status, response);
  MHD_destroy_response(response);
  return queued == MHD_YES;
}

// One connection, as the sweeper sees it.
struct Peer {
  int fd = -1;
  std::uint64_t serial = 0;
  Clock::time_point since;  // when the current request (or the wait for one) began
  bool reading = true;      // its headers or body are still arriving
  bool busy = false;        // a command of it runs, or it carries an event stream
  bool closing = false;
};

// A command call: the listener suspends the connection, a call thread invokes the bridge, the
// reply (from any thread) resumes the connection, and the listener answers.
struct Call {
  MHD_Connection* connection = nullptr;
  const app::CommandInfo* command = nullptr;
  std::string name;
  std::string body;
  std::size_t limit = 0;
  std::optional<std::string> ticket;
  bool dispatched = false;
  Clock::time_point waitingSince;

  std::mutex mutex;
  std::optional<app::Outcome> outcome;
  bool suspended = false;  // only the one who clears it may resume the connection

  // Records the outcome and wakes the connection; the first outcome wins.
  void finish(app::Outcome o) {
    bool wake = false;
    {
      std::lock_guard lock(mutex);
      if (outcome) return;
      outcome = std::move(o);
      wake = suspended;
      suspended = false;
    }
    // A suspended connection is never freed, so it is still there to resume.
    if (wake) MHD_resume_connection(connection);
  }
};

// One server-sent-event stream: the core's events wait here until the listener writes them.
class StreamSink : public app::EventSink {
 public:
  explicit StreamSink(MHD_Connection* connection) : connection_(connection) {}

  void deliver(const app::Event& event) override {
    runtime::Json record = runtime::Json::object();
    record["topic"] = event.topic;
    record["payload"] = event.payload;
    record["generation"] = event.generation;
    std::string frame = "data: " + runtime::writeJson(record) + "\n\n";
    std::unique_lock lock(mutex_);
    // A client that does not keep up loses its stream rather than the server its memory.
    if (queue_.size() >= kMaxQueuedEvents) {
      closed_ = true;
    } else {
      queue_.push_back(std::move(frame));
    }
    wakeLocked(lock);
  }

  void close() {
    std::unique_lock lock(mutex_);
    closed_ = true;
    wakeLocked(lock);
  }

  // A keep-alive comment is due when nothing was written for a while.
  void keepAliveIfQuiet(Clock::time_point now) {
    std::unique_lock lock(mutex_);
    if (now - lastWrite_ < kKeepAliveComment) return;
    keepAliveDue_ = true;
    wakeLocked(lock);
  }

  // The server's content reader, on the listener thread: copies pending bytes into `out`, or
  // suspends the connection until there are some.
  ssize_t read(char* out, std::size_t max) {
    std::lock_guard lock(mutex_);
    if (pending_.empty()) {
      if (!helloSent_) {
        helloSent_ = true;
        pending_ = ": connected\n\n";
      } else if (!queue_.empty()) {
        while (!queue_.empty()) {
          pending_ += queue_.front();
          queue_.pop_front();
        }
      } else if (closed_) {
        return MHD_CONTENT_READER_END_OF_STREAM;
      } else if (keepAliveDue_) {
        pending_ = ": keep-alive\n\n";
      }
    }
    keepAliveDue_ = false;
    if (pending_.empty()) {
      suspended_ = true;
      MHD_suspend_connection(connection_);
      return 0;
    }
    const std::size_t n = std::min(max, pending_.size());
    std::memcpy(out, pending_.data(), n);
    pending_.erase(0, n);
    lastWrite_ = Clock::now();
    return static_cast<ssize_t>(n);
  }

 private:
  void wakeLocked(std::unique_lock<std::mutex>& lock) {
    const bool wake = suspended_;
    suspended_ = false;
    lock.unlock();
    if (wake) MHD_resume_connection(connection_);
  }

  MHD_Connection* connection_;
  std::mutex mutex_;
  std::deque<std::string> queue_;
  std::string pending_;
  bool helloSent_ = false;
  bool closed_ = false;
  bool keepAliveDue_ = false;
  bool suspended_ = false;
  Clock::time_point lastWrite_ = Clock::now();
};

// What the server keeps per request.
struct Request {
  std::shared_ptr<Call> call;  // set for a command
  bool answered = false;
};

// A small pool that runs bridge calls off the listener thread.
class CallThreads {
 public:
  explicit CallThreads(std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) threads_.emplace_back([this] { run(); });
  }
  ~CallThreads() { stop(std::chrono::milliseconds::max()); }

  bool post(std::function<void()> job) {
    std::lock_guard lock(mutex_);
    if (stopping_ || jobs_.size() >= kMaxQueuedCalls) return false;
    jobs_.push_back(std::move(job));
    cv_.notify_one();
    return true;
  }

  // Stops taking jobs and waits up to `wait` for the running ones; returns false (and lets the
  // threads go) when some are still running then.
  bool stop(std::chrono::milliseconds wait) {
    {
      std::unique_lock lock(mutex_);
      stopping_ = true;
      jobs_.clear();
      cv_.notify_all();
      const bool idle = wait == std::chrono::milliseconds::max()
                            ? (cv_.wait(lock, [&] { return running_ == 0; }), true)
                            : cv_.wait_for(lock, wait, [&] { return running_ == 0; });
      if (!idle) {
        for (auto& t : threads_) t.detach();
        threads_.clear();
        return false;
      }
    }
    for (auto& t : threads_) t.join();
    threads_.clear();
    return true;
  }

 private:
  void run() {
    std::unique_lock lock(mutex_);
    ++running_;
    for (;;) {
      --running_;
      cv_.notify_all();
      cv_.wait(lock, [&] { return stopping_ || !jobs_.empty(); });
      if (stopping_) return;
      ++running_;
      auto job = std::move(jobs_.front());
      jobs_.pop_front();
      lock.unlock();
      try {
        job();
      } catch (...) {
        // The call's reply answers "failed" below; nothing escapes a pool thread.
      }
      lock.lock();
    }
  }

  std::mutex mutex_;
  std::condition_variable cv_;
  std::deque<std::function<void()>> jobs_;
  std::vector<std::thread> threads_;
  std::size_t running_ = 0;
  bool stopping_ = false;
};

}  // namespace

struct Server::Impl {
  ServeOptions options;
  std::unique_ptr<app::Bridge> ownBridge;
  app::Bridge* bridge = nullptr;
  MHD_Daemon* daemon = nullptr;
  int port = 0;
  std::string token;
  std::atomic<bool> stopping{false};
  std::unique_ptr<CallThreads> calls;

  // Every open connection and every command that waits, for the sweeper and for stop().
  std::mutex peersMutex;
  std::map<std::uint64_t, Peer*> peers;
  std::uint64_t nextSerial = 0;
  std::set<std::shared_ptr<Call>> waiting;
  std::vector<std::shared_ptr<StreamSink>> streams;

  std::thread sweeper;
  std::mutex sweepMutex;
  std::condition_variable sweepCv;
  bool sweepStop = false;

  std::string host() const { return "127.0.0.1:" + std::to_string(port); }

  // Only our own address: a page of another site that rebinds its name to 127.0.0.1 still
  // sends its own name as Host.
  bool hostAllowed(const Headers& h) const {
    if (h.count("Host") != 1) return false;
    const std::string_view given = h.value("Host");
    const std::string portText = ":" + std::to_string(port);
    return given == "127.0.0.1" + portText || given == "localhost" + portText;
  }

  bool originAllowed(const Headers& h) const {
    const std::size_t n = h.count("Origin");
    if (n == 0) return true;
    if (n != 1) return false;
    const std::string_view given = h.value("Origin");
    const std::string portText = ":" + std::to_string(port);
    return given == "http://127.0.0.1" + portText || given == "http://localhost" + portText;
  }

  bool tokenPresent(const Headers& h) const {
    if (h.count(kTokenHeader) != 1) return false;
    return sameSecret(h.value(kTokenHeader), token);
  }

  static Peer* peerOf(MHD_Connection* connection) {
    const MHD_ConnectionInfo* info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_SOCKET_CONTEXT);
    return info && info->socket_context ? static_cast<Peer*>(info->socket_context) : nullptr;
  }

  void setPeer(MHD_Connection* connection, bool reading, bool busy) {
    if (Peer* p = peerOf(connection)) {
      std::lock_guard lock(peersMutex);
      p->reading = reading;
      p->busy = busy;
      if (reading) p->since = Clock::now();
    }
  }

  // ---- Connections

  void connectionStarted(MHD_Connection* connection, void** context) {
    auto* peer = new Peer();
    const MHD_ConnectionInfo* info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CONNECTION_FD);
    peer->fd = info ? info->connect_fd : -1;
    peer->since = Clock::now();
    *context = peer;
    std::lock_guard lock(peersMutex);
    peer->serial = nextSerial++;
    peers.emplace(peer->serial, peer);
    // Past the cap the oldest idle connection makes room (a kept-alive one, or one whose
    // request is still trickling in); connections with a command or a stream stay.
    std::size_t open = 0;
    for (const auto& [serial, p] : peers) open += p->closing ? 0 : 1;
    if (open <= options.maxConnections) return;
    for (auto& [serial, p] : peers) {
      if (p != peer && !p->busy && !p->closing) {
        closePeerLocked(*p);
        return;
      }
    }
  }

  void connectionClosed(void** context) {
    auto* peer = static_cast<Peer*>(*context);
    if (!peer) return;
    {
      std::lock_guard lock(peersMutex);
      peers.erase(peer->serial);
    }
    delete peer;
    *context = nullptr;
  }

  // Ends a connection from outside the listener: the listener sees the socket end and closes it.
  // The descriptor stays the server's until its close notice, which waits for peersMutex.
  static void closePeerLocked(Peer& p) {
    p.closing = true;
    if (p.fd >= 0) ::shutdown(p.fd, SHUT_RDWR);
  }

  void sweep() {
    std::unique_lock lock(sweepMutex);
    while (!sweepCv.wait_for(lock, kSweepInterval, [&] { return sweepStop; })) {
      const auto now = Clock::now();
      {
        std::lock_guard peersLock(peersMutex);
        for (auto& [serial, p] : peers) {
          if (p->reading && !p->closing && now - p->since > options.requestDeadline) closePeerLocked(*p);
        }
      }
      std::vector<std::shared_ptr<Call>> overdue;
      std::vector<std::shared_ptr<StreamSink>> sinks;
      {
        std::lock_guard peersLock(peersMutex);
        for (const auto& c : waiting) {
          if (now - c->waitingSince > kMaxCommandWait) overdue.push_back(c);
        }
        sinks = streams;
      }
      for (const auto& c : overdue) c->finish(app::Outcome::failure(std::string(app::kFailed)));
      for (const auto& s : sinks) s->keepAliveIfQuiet(now);
    }
  }

  // ---- Requests

  MHD_Result handle(MHD_Connection* connection, std::string_view url, std::string_view method, const char* upload,
                    std::size_t* uploadSize, void** context) {
    auto* request = static_cast<Request*>(*context);
    if (!request) {
      request = new Request();
      *context = request;
      Answer a;
      if (!first(connection, url, method, *request, a)) return MHD_YES;  // a body follows
      request->answered = true;
      setPeer(connection, false, false);
      return queue(connection, a) ? MHD_YES : MHD_NO;
    }
    Call* call = request->call.get();
    if (!call) return MHD_NO;
    if (*uploadSize > 0) {
      // The length was checked against the bound before the first byte was read.
      if (call->body.size() + *uploadSize > call->limit) return MHD_NO;
      call->body.append(upload, *uploadSize);
      *uploadSize = 0;
      return MHD_YES;
    }
    if (!call->dispatched) return dispatch(connection, *request);
    std::unique_lock lock(call->mutex);
    if (!call->outcome) {
      // A resume without an outcome: wait again.
      call->suspended = true;
      MHD_suspend_connection(connection);
      return MHD_YES;
    }
    lock.unlock();
    {
      std::lock_guard peersLock(peersMutex);
      waiting.erase(request->call);
    }
    Answer a;
    for (const auto& h : commonResponseHeaders()) a.set(std::string(h.name), std::string(h.value));
    outcomeAnswer(a, *call->outcome);
    request->answered = true;
    return queue(connection, a) ? MHD_YES : MHD_NO;
  }

  // The checks on the request head. True when `a` holds the answer; false when the body is to
  // be read (a command's call is set up in `request`).
  bool first(MHD_Connection* connection, std::string_view url, std::string_view method, Request& request, Answer& a) {
    for (const auto& f : commonResponseHeaders()) a.set(std::string(f.name), std::string(f.value));
    const Headers h = Headers::of(connection);
    if (h.tooLarge()) {
      errorAnswer(a, 431, "headers_too_large");
      a.set("Connection", "close");
      return true;
    }
    const bool hasBody = h.get("Transfer-Encoding") || (h.get("Content-Length") && h.value("Content-Length") != "0");
    // Whatever is answered before the body is read must not let that body become a request.
    const auto refuse = [&](unsigned status, std::string_view code) {
      errorAnswer(a, status, code);
      if (hasBody) a.set("Connection", "close");
      return true;
    };
    if (!hostAllowed(h)) return refuse(421, "forbidden_host");
    if (!originAllowed(h) || h.value("Sec-Fetch-Site") == "cross-site") return refuse(403, "forbidden_origin");
    if (url.size() > kMaxPathBytes) return refuse(414, "path_too_long");
    // The page never sends a chunked body, and a body of unknown length cannot be bounded.
    if (h.get("Transfer-Encoding")) return refuse(411, "length_required");
    if (url.starts_with("/bridge/")) return routeBridge(connection, h, url, method, request, a, refuse);
    if (method != "GET" && method != "HEAD") {
      a.set("Allow", "GET, HEAD");
      return refuse(405, "method_not_allowed");
    }
    serveAsset(h, url, a);
    if (hasBody) a.set("Connection", "close");
    return true;
  }

  template <typename Refuse>
  bool routeBridge(MHD_Connection* connection, const Headers& h, std::string_view path, std::string_view method,
                   Request& request, Answer& a, const Refuse& refuse) {
    if (!tokenPresent(h)) return refuse(401, "unauthorized");
    if (path == kEventsPath) {
      if (method != "GET") return refuse(405, "method_not_allowed");
      if (h.get("Content-Length") && h.value("Content-Length") != "0") return refuse(413, "too_large");
      return false;  // answered by startEvents once the (empty) body is in
    }
    if (path.starts_with(kReportDownloadPrefix)) {
      if (method != "GET") {
        a.set("Allow", "GET");
        return refuse(405, "method_not_allowed");
      }
      const double now = runtime::systemClock().monotonicMs();  // the core offers on this clock
      auto pdf = app::reportDownloads().take(path.substr(kReportDownloadPrefix.size()), now);
      if (!pdf) return refuse(404, "not_found");
      a.set("Cache-Control", "no-store");
      a.set("Content-Type", "application/pdf");
      // The name passed the save's rule: letters, marks, digits, "-", "_" and blanks only.
      a.set("Content-Disposition", "attachment");
      a.body.assign(pdf->bytes.begin(), pdf->bytes.end());
      if (h.get("Content-Length") && h.value("Content-Length") != "0") a.set("Connection", "close");
      return true;
    }
    if (!path.starts_with(kInvokePrefix)) return refuse(404, "not_found");
    if (method != "POST") {
      a.set("Allow", "POST");
      return refuse(405, "method_not_allowed");
    }
    const std::string_view name = path.substr(kInvokePrefix.size());
    const app::CommandInfo* command = app::Bridge::findCommand(name);
    if (!command) {
      outcomeAnswer(a, app::Outcome::failure(std::string(app::kUnknownCommand)));
      if (h.get("Content-Length") && h.value("Content-Length") != "0") a.set("Connection", "close");
      return true;
    }
    // The body is read only after these checks, and only up to the command's bound.
    if (h.count("Content-Length") != 1) return refuse(411, "length_required");
    const std::size_t limit =
        command->input == app::CommandInput::RawBody ? app::kMaxRawBodyBytes : app::kMaxArgumentsBytes;
    const std::string_view lengthText = h.value("Content-Length");
    if (lengthText.empty() || lengthText.size() > 9 ||
        lengthText.find_first_not_of("0123456789") != std::string_view::npos ||
        std::stoul(std::string(lengthText)) > limit) {
      return refuse(413, "too_large");
    }
    auto call = std::make_shared<Call>();
    call->connection = connection;
    call->command = command;
    call->name = std::string(name);
    call->limit = limit;
    const std::string ticketHeader(app::kReportSaveTicketHeader);
    if (h.count(ticketHeader) == 1) call->ticket = std::string(h.value(ticketHeader));
    request.call = std::move(call);
    return false;
  }

  // The whole body is in: the connection waits for the command's reply off this thread.
  MHD_Result dispatch(MHD_Connection* connection, Request& request) {
    std::shared_ptr<Call> call = request.call;
    call->dispatched = true;
    call->waitingSince = Clock::now();
    setPeer(connection, false, true);
    {
      std::lock_guard lock(peersMutex);
      waiting.insert(call);
    }
    {
      std::lock_guard lock(call->mutex);
      call->suspended = true;
      MHD_suspend_connection(connection);
    }
    app::Bridge* b = bridge;
    const bool posted = !stopping && calls->post([b, call] {
      app::Reply reply = [call](app::Outcome o) { call->finish(std::move(o)); };
      try {
        if (call->command->input == app::CommandInput::RawBody) {
          std::optional<std::string_view> ticket;
          if (call->ticket) ticket = *call->ticket;
          b->invokeRaw(call->name, ticket,
                       {reinterpret_cast<const std::uint8_t*>(call->body.data()), call->body.size()}, reply);
        } else {
          b->invokeText(call->name, call->body, reply);
        }
      } catch (...) {
        call->finish(app::Outcome::failure(std::string(app::kFailed)));
      }
    });
    if (!posted) call->finish(app::Outcome::failure(std::string(app::kFailed)));
    return MHD_YES;
  }

  void serveAsset(const Headers& h, std::string_view path, Answer& a) {
    const Asset& asset = lookupAsset(path);
    if (asset.html) {
      HtmlResponse html = renderHtml(asset);
      a.set("Content-Security-Policy", html.contentSecurityPolicy);
      a.set("Cache-Control", "no-store");
      a.set("Content-Type", std::string(asset.contentType));
      a.body = std::move(html.body);
      return;
    }
    a.set("Cache-Control", "no-cache");
    a.set("Vary", "Accept-Encoding");
    a.set("Content-Type", std::string(asset.contentType));
    // The embedded form is already brotli: browsers that take it get it as it is.
    if (acceptsBrotli(h.value("Accept-Encoding"))) {
      a.set("Content-Encoding", "br");
      a.staticBody = asset.compressed;
    } else {
      a.staticBody = assetBytes(asset);
    }
    a.useStatic = true;
  }

  MHD_Result startEvents(MHD_Connection* connection) {
    Answer a;
    for (const auto& f : commonResponseHeaders()) a.set(std::string(f.name), std::string(f.value));
    auto sink = std::make_shared<StreamSink>(connection);
    {
      std::lock_guard lock(peersMutex);
      std::erase_if(streams, [](const auto& s) { return s.use_count() == 1; });
      if (streams.size() >= kMaxEventStreams || stopping) {
        errorAnswer(a, 503, "too_many_streams");
        return queue(connection, a) ? MHD_YES : MHD_NO;
      }
      streams.push_back(sink);
    }
    const auto id = bridge->events().connect(sink);
    if (id == 0) {
      errorAnswer(a, 503, "too_many_streams");
      return queue(connection, a) ? MHD_YES : MHD_NO;
    }
    struct Stream {
      Impl* impl;
      std::shared_ptr<StreamSink> sink;
      std::uint64_t id;
    };
    auto* stream = new Stream{this, sink, id};
    MHD_Response* response = MHD_create_response_from_callback(
        MHD_SIZE_UNKNOWN, 4096,
        [](void* cls, std::uint64_t, char* buf, std::size_t max) -> ssize_t {
          return static_cast<Stream*>(cls)->sink->read(buf, max);
        },
        stream,
        [](void* cls) {
          auto* s = static_cast<Stream*>(cls);
          s->impl->bridge->events().disconnect(s->id);
          s->sink->close();
          {
            std::lock_guard lock(s->impl->peersMutex);
            std::erase(s->impl->streams, s->sink);
          }
          delete s;
        });
    if (!response) {
      bridge->events().disconnect(id);
      delete stream;
      return MHD_NO;
    }
    for (const auto& [name, value] : a.headers) MHD_add_response_header(response, name.c_str(), value.c_str());
    MHD_add_response_header(response, "Cache-Control", "no-store");
    MHD_add_response_header(response, "Content-Type", "text/event-stream");
    setPeer(connection, false, true);
    const MHD_Result queued = MHD_queue_response(connection, 200, response);
    MHD_destroy_response(response);
    return queued;
  }

  // Waits, at most `limit`, until no connection has a command or a stream of ours left: the
  // server drops its connections when it stops, so their last answers must be out by then.
  void drain(std::chrono::milliseconds limit) {
    const auto deadline = Clock::now() + limit;
    for (;;) {
      {
        std::lock_guard lock(peersMutex);
        if (std::none_of(peers.begin(), peers.end(), [](const auto& p) { return p.second->busy; })) return;
      }
      if (Clock::now() >= deadline) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }

  void stopAll() {
    stopping = true;
    std::vector<std::shared_ptr<Call>> calls;
    std::vector<std::shared_ptr<StreamSink>> sinks;
    {
      std::lock_guard lock(peersMutex);
      calls.assign(waiting.begin(), waiting.end());
      sinks = streams;
    }
    // Every suspended connection is resumed (the server may not stop with one), and answers.
    for (const auto& c : calls) c->finish(app::Outcome::failure(std::string(app::kFailed)));
    for (const auto& s : sinks) s->close();
  }
};

Server::Server(ServeOptions options) : impl_(std::make_unique<Impl>()) {
  impl_->options = std::move(options);
  impl_->token = impl_->options.token.empty() ? randomToken() : impl_->options.token;
  if (!wellFormedToken(impl_->token)) throw std::invalid_argument("a token is 64 lower-case hex digits");
  if (impl_->options.bridge) {
    impl_->bridge = impl_->options.bridge;
  } else {
    impl_->ownBridge = std::make_unique<app::Bridge>();
    installAppServices(*impl_->ownBridge, true);
    impl_->bridge = impl_->ownBridge.get();
  }
}

Server::~Server() { stop(); }

bool Server::start() {
  Impl& d = *impl_;
  if (d.daemon) return true;
  decompressAllAssets();
  // The server's callbacks; Impl is this class's own, so they are defined here.
  using Impl = Server::Impl;
  auto onRequest = +[](void* cls, MHD_Connection* connection, const char* url, const char* method, const char*,
                       const char* upload, std::size_t* uploadSize, void** context) -> MHD_Result {
    auto* self = static_cast<Impl*>(cls);
    try {
      auto* request = static_cast<Request*>(*context);
      // An event stream has no body: it starts on the call that follows its head.
      if (request && !request->call && !request->answered) {
        request->answered = true;
        return self->startEvents(connection);
      }
      return self->handle(connection, url ? url : "", method ? method : "", upload, uploadSize, context);
    } catch (...) {
      // A fault ends this connection, never the server.
      return MHD_NO;
    }
  };
  auto onCompleted = +[](void* cls, MHD_Connection* connection, void** context, MHD_RequestTerminationCode) {
    auto* self = static_cast<Impl*>(cls);
    if (auto* request = static_cast<Request*>(*context)) {
      if (request->call) {
        std::lock_guard lock(self->peersMutex);
        self->waiting.erase(request->call);
      }
      delete request;
      *context = nullptr;
    }
    // The wait for the next request on this connection starts now, under the same deadline.
    self->setPeer(connection, true, false);
  };
  auto onConnection = +[](void* cls, MHD_Connection* connection, void** context, MHD_ConnectionNotificationCode code) {
    auto* self = static_cast<Impl*>(cls);
    if (code == MHD_CONNECTION_NOTIFY_STARTED) {
      self->connectionStarted(connection, context);
    } else {
      self->connectionClosed(context);
    }
  };
  d.stopping = false;
  d.calls = std::make_unique<CallThreads>(kCallThreads);
  // No SO_REUSEPORT: a second server on the same port would share (and split) our connections.
  const unsigned flags = MHD_USE_EPOLL_INTERNAL_THREAD | MHD_ALLOW_SUSPEND_RESUME | MHD_USE_ITC;
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(d.options.port);
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // A few connections beyond the cap, so that a new one can arrive and make room.
  const unsigned hardLimit = static_cast<unsigned>(d.options.maxConnections + 16);
  d.daemon =
      MHD_start_daemon(flags, d.options.port, nullptr, nullptr, onRequest, &d, MHD_OPTION_SOCK_ADDR, &addr,
                       MHD_OPTION_CONNECTION_MEMORY_LIMIT, static_cast<std::size_t>(kConnectionMemoryBytes),
                       MHD_OPTION_CONNECTION_LIMIT, hardLimit, MHD_OPTION_CONNECTION_TIMEOUT, kStalledConnectionSeconds,
                       MHD_OPTION_LISTEN_BACKLOG_SIZE, kListenBacklog, MHD_OPTION_NOTIFY_COMPLETED, onCompleted, &d,
                       MHD_OPTION_NOTIFY_CONNECTION, onConnection, &d, MHD_OPTION_END);
  if (!d.daemon) {
    d.calls.reset();
    return false;
  }
  const MHD_DaemonInfo* info = MHD_get_daemon_info(d.daemon, MHD_DAEMON_INFO_BIND_PORT);
  d.port = info ? info->port : d.options.port;
  d.sweepStop = false;
  d.sweeper = std::thread([&d] { d.sweep(); });
  return true;
}

void Server::stop() {
  Impl& d = *impl_;
  if (!d.daemon) return;
  d.stopAll();
  // Commands still running after the wait keep the bridge: it is then never freed.
  if (!d.calls->stop(std::chrono::duration_cast<std::chrono::milliseconds>(kMaxStopWait))) {
    static_cast<void>(d.ownBridge.release());
  }
  d.drain(kMaxDrainWait);
  {
    std::lock_guard lock(d.sweepMutex);
    d.sweepStop = true;
  }
  d.sweepCv.notify_all();
  d.sweeper.join();
  MHD_stop_daemon(d.daemon);
  d.daemon = nullptr;
  d.calls.reset();
}

std::uint16_t Server::port() const { return static_cast<std::uint16_t>(impl_->port); }
const std::string& Server::token() const { return impl_->token; }
std::string Server::url() const { return "http://" + impl_->host() + "/?token=" + impl_->token; }

int runServe(ServeOptions options) {
  // Signals are taken by this thread alone, so block them before any server thread starts.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
  // A client that goes away mid-answer must not end the process.
  signal(SIGPIPE, SIG_IGN);

  const unsigned lifetime = options.lifetimeSeconds;
  auto onListening = options.onListening;
  std::unique_ptr<Server> server;
  try {
    server = std::make_unique<Server>(std::move(options));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "kirav-sh: %s\n", e.what());
    return 1;
  }
  if (!server->start()) {
    std::fputs("kirav-sh: cannot listen on 127.0.0.1 at that port\n", stderr);
    return 1;
  }
  if (onListening) {
    onListening(server->url());
  } else {
    std::printf("Open %s in a browser\n", server->url().c_str());
    std::fflush(stdout);
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(lifetime);
  for (;;) {
    timespec wait{1, 0};
    if (sigtimedwait(&stopSignals, nullptr, &wait) > 0) break;
    if (lifetime != 0 && std::chrono::steady_clock::now() >= deadline) break;
  }
  server->stop();
  return 0;
}

}  // namespace kirav::shell
