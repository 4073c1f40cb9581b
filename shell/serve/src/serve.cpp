#include "kirav/shell/serve.hpp"

#include "kirav/shell/app-services.hpp"

#include <httplib.h>
#include <openssl/crypto.h>
#include <openssl/rand.h>
#include <signal.h>
#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "kirav/app/bridge.hpp"
#include "kirav/runtime/json-text.hpp"
#include "kirav/shell/assets.hpp"

namespace kirav::shell {

namespace {

using httplib::Request;
using httplib::Response;
using Handled = httplib::Server::HandlerResponse;

constexpr std::string_view kInvokePrefix = "/bridge/invoke/";
constexpr std::string_view kEventsPath = "/bridge/events";
constexpr std::size_t kMaxPathBytes = 2048;
constexpr std::size_t kMaxEventStreams = 4;
constexpr std::size_t kMaxQueuedEvents = 256;
constexpr auto kKeepAliveComment = std::chrono::seconds(15);
// How long a command may take to answer (a save dialog waits for the user).
constexpr auto kMaxCommandWait = std::chrono::minutes(10);
constexpr std::size_t kWorkerThreads = 12;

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

void sendError(Response& res, int status, std::string_view code) {
  runtime::Json body = runtime::Json::object();
  body["ok"] = false;
  body["error"] = code;
  res.status = status;
  res.set_header("Cache-Control", "no-store");
  res.set_content(runtime::writeJson(body), "application/json");
}

void sendOutcome(Response& res, const app::Outcome& outcome) {
  runtime::Json body = runtime::Json::object();
  body["ok"] = outcome.ok();
  if (outcome.ok()) {
    body["result"] = outcome.result();
    res.status = 200;
  } else {
    body["error"] = outcome.error();
    res.status = outcome.error() == app::kUnknownCommand ? 404 : outcome.error() == app::kInvalidArguments ? 400 : 200;
  }
  res.set_header("Cache-Control", "no-store");
  res.set_content(runtime::writeJson(body), "application/json");
}

bool acceptsBrotli(const Request& req) {
  const std::string accept = req.get_header_value("Accept-Encoding");
  for (std::size_t at = accept.find("br"); at != std::string::npos; at = accept.find("br", at + 2)) {
    const bool startOk = at == 0 || accept[at - 1] == ' ' || accept[at - 1] == ',';
    const bool endOk =
        at + 2 == accept.size() || accept[at + 2] == ',' || accept[at + 2] == ';' || accept[at + 2] == ' ';
    if (startOk && endOk) return accept.find("br;q=0", at) != at;
  }
  return false;
}

// One server-sent-event stream: events wait here until the stream's thread writes them.
class StreamSink : public app::EventSink {
 public:
  void deliver(const app::Event& event) override {
    runtime::Json record = runtime::Json::object();
    record["topic"] = event.topic;
    record["payload"] = event.payload;
    record["generation"] = event.generation;
    std::string frame = "data: " + runtime::writeJson(record) + "\n\n";
    std::lock_guard lock(mutex_);
    // A client that does not keep up loses its stream rather than the server its memory.
    if (queue_.size() >= kMaxQueuedEvents) {
      closed_ = true;
    } else {
      queue_.push_back(std::move(frame));
    }
    cv_.notify_all();
  }

  void close() {
    std::lock_guard lock(mutex_);
    closed_ = true;
    cv_.notify_all();
  }

  // Waits for the next frames; an empty result with `open` true means "send a keep-alive".
  std::vector<std::string> next(bool& open) {
    std::unique_lock lock(mutex_);
    cv_.wait_for(lock, kKeepAliveComment, [&] { return closed_ || !queue_.empty(); });
    std::vector<std::string> frames(std::make_move_iterator(queue_.begin()), std::make_move_iterator(queue_.end()));
    queue_.clear();
    open = !closed_;
    return frames;
  }

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  std::deque<std::string> queue_;
  bool closed_ = false;
};

}  // namespace

struct Server::Impl {
  ServeOptions options;
  std::unique_ptr<app::Bridge> ownBridge;
  app::Bridge* bridge = nullptr;
  httplib::Server http;
  std::thread thread;
  int port = 0;
  std::string token;
  std::atomic<bool> stopping{false};
  std::mutex streamsMutex;
  std::vector<std::shared_ptr<StreamSink>> streams;

  std::string host() const { return "127.0.0.1:" + std::to_string(port); }

  // Only our own address: a page of another site that rebinds its name to 127.0.0.1 still
  // sends its own name as Host.
  bool hostAllowed(const Request& req) const {
    if (req.get_header_value_count("Host") != 1) return false;
    const std::string given = req.get_header_value("Host");
    const std::string portText = ":" + std::to_string(port);
    return given == "127.0.0.1" + portText || given == "localhost" + portText;
  }

  bool originAllowed(const Request& req) const {
    if (!req.has_header("Origin")) return true;
    if (req.get_header_value_count("Origin") != 1) return false;
    const std::string given = req.get_header_value("Origin");
    const std::string portText = ":" + std::to_string(port);
    return given == "http://127.0.0.1" + portText || given == "http://localhost" + portText;
  }

  bool tokenPresent(const Request& req) const {
    if (req.get_header_value_count(std::string(kTokenHeader)) != 1) return false;
    return sameSecret(req.get_header_value(std::string(kTokenHeader)), token);
  }

  Handled route(const Request& req, Response& res) {
    for (const auto& h : commonResponseHeaders()) res.set_header(std::string(h.name), std::string(h.value));
    if (!hostAllowed(req)) {
      sendError(res, 421, "forbidden_host");
      return Handled::Handled;
    }
    if (!originAllowed(req) || req.get_header_value("Sec-Fetch-Site") == "cross-site") {
      sendError(res, 403, "forbidden_origin");
      return Handled::Handled;
    }
    if (req.path.size() > kMaxPathBytes) {
      sendError(res, 414, "path_too_long");
      return Handled::Handled;
    }
    const std::string_view path = req.path;
    if (path.starts_with("/bridge/")) return routeBridge(req, res);
    if (req.method != "GET" && req.method != "HEAD") {
      res.set_header("Allow", "GET, HEAD");
      sendError(res, 405, "method_not_allowed");
      return Handled::Handled;
    }
    serveAsset(req, res);
    return Handled::Handled;
  }

  Handled routeBridge(const Request& req, Response& res) {
    if (!tokenPresent(req)) {
      sendError(res, 401, "unauthorized");
      return Handled::Handled;
    }
    const std::string_view path = req.path;
    if (path == kEventsPath) {
      if (req.method != "GET") {
        sendError(res, 405, "method_not_allowed");
      } else {
        serveEvents(res);
      }
      return Handled::Handled;
    }
    if (!path.starts_with(kInvokePrefix)) {
      sendError(res, 404, "not_found");
      return Handled::Handled;
    }
    if (req.method != "POST") {
      res.set_header("Allow", "POST");
      sendError(res, 405, "method_not_allowed");
      return Handled::Handled;
    }
    const app::CommandInfo* command = app::Bridge::findCommand(path.substr(kInvokePrefix.size()));
    if (!command) {
      sendOutcome(res, app::Outcome::failure(std::string(app::kUnknownCommand)));
      return Handled::Handled;
    }
    // The body is read only after these checks, and only up to the command's bound.
    if (!req.has_header("Content-Length")) {
      sendError(res, 411, "length_required");
      return Handled::Handled;
    }
    const std::size_t limit =
        command->input == app::CommandInput::RawBody ? app::kMaxRawBodyBytes : app::kMaxArgumentsBytes;
    const std::string lengthText = req.get_header_value("Content-Length");
    if (lengthText.empty() || lengthText.size() > 9 ||
        lengthText.find_first_not_of("0123456789") != std::string::npos || std::stoul(lengthText) > limit) {
      sendError(res, 413, "too_large");
      return Handled::Handled;
    }
    // The route registered for exactly this command's path reads the body.
    return Handled::Unhandled;
  }

  void invoke(const Request& req, Response& res) {
    const std::string_view name = std::string_view(req.path).substr(kInvokePrefix.size());
    const app::CommandInfo* command = app::Bridge::findCommand(name);
    if (!command) {
      sendOutcome(res, app::Outcome::failure(std::string(app::kUnknownCommand)));
      return;
    }
    struct Waiter {
      std::mutex mutex;
      std::condition_variable cv;
      std::optional<app::Outcome> outcome;
    };
    auto waiter = std::make_shared<Waiter>();
    app::Reply reply = [waiter](app::Outcome o) {
      std::lock_guard lock(waiter->mutex);
      if (!waiter->outcome) waiter->outcome = std::move(o);
      waiter->cv.notify_all();
    };
    if (command->input == app::CommandInput::RawBody) {
      std::optional<std::string_view> ticket;
      const std::string header(app::kReportSaveTicketHeader);
      std::string ticketValue;
      if (req.get_header_value_count(header) == 1) {
        ticketValue = req.get_header_value(header);
        ticket = ticketValue;
      }
      bridge->invokeRaw(name, ticket, {reinterpret_cast<const std::uint8_t*>(req.body.data()), req.body.size()}, reply);
    } else {
      bridge->invokeText(name, req.body, reply);
    }
    std::unique_lock lock(waiter->mutex);
    if (!waiter->cv.wait_for(lock, kMaxCommandWait, [&] { return waiter->outcome.has_value(); })) {
      waiter->outcome = app::Outcome::failure(std::string(app::kFailed));
    }
    sendOutcome(res, *waiter->outcome);
  }

  void serveAsset(const Request& req, Response& res) {
    const Asset& asset = lookupAsset(req.path);
    if (asset.html) {
      HtmlResponse html = renderHtml(asset);
      res.set_header("Content-Security-Policy", html.contentSecurityPolicy);
      res.set_header("Cache-Control", "no-store");
      res.set_content(std::move(html.body), std::string(asset.contentType));
      return;
    }
    res.set_header("Cache-Control", "no-cache");
    res.set_header("Vary", "Accept-Encoding");
    std::span<const std::uint8_t> bytes;
    // The embedded form is already brotli: browsers that take it get it as it is.
    if (acceptsBrotli(req)) {
      res.set_header("Content-Encoding", "br");
      bytes = asset.compressed;
    } else {
      bytes = assetBytes(asset);
    }
    res.set_content_provider(bytes.size(), std::string(asset.contentType),
                             [bytes](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                               const std::size_t n = std::min(length, bytes.size() - offset);
                               return sink.write(reinterpret_cast<const char*>(bytes.data() + offset), n);
                             });
  }

  void serveEvents(Response& res) {
    auto sink = std::make_shared<StreamSink>();
    {
      std::lock_guard lock(streamsMutex);
      std::erase_if(streams, [](const auto& s) { return s.use_count() == 1; });
      if (streams.size() >= kMaxEventStreams || stopping) {
        sendError(res, 503, "too_many_streams");
        return;
      }
      streams.push_back(sink);
    }
    const auto id = bridge->events().connect(sink);
    if (id == 0) {
      sendError(res, 503, "too_many_streams");
      return;
    }
    res.set_header("Cache-Control", "no-store");
    auto first = std::make_shared<bool>(true);
    res.set_chunked_content_provider(
        "text/event-stream",
        [this, sink, first](std::size_t, httplib::DataSink& out) {
          if (*first) {
            *first = false;
            static constexpr std::string_view kHello = ": connected\n\n";
            return out.write(kHello.data(), kHello.size());
          }
          bool open = true;
          const auto frames = sink->next(open);
          if (!open || stopping) {
            out.done();
            return true;
          }
          if (frames.empty()) {
            static constexpr std::string_view kComment = ": keep-alive\n\n";
            return out.write(kComment.data(), kComment.size());
          }
          for (const auto& f : frames) {
            if (!out.write(f.data(), f.size())) return false;
          }
          return true;
        },
        [this, sink, id](bool) {
          bridge->events().disconnect(id);
          sink->close();
        });
  }

  void closeStreams() {
    std::lock_guard lock(streamsMutex);
    for (const auto& s : streams) s->close();
    streams.clear();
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
    installAppServices(*impl_->ownBridge);
    impl_->bridge = impl_->ownBridge.get();
  }
}

Server::~Server() { stop(); }

bool Server::start() {
  Impl& d = *impl_;
  if (d.thread.joinable()) return true;
  decompressAllAssets();
  // The library's default also sets SO_REUSEPORT, which would let a second server on the same
  // port share (and split) our connections; a fixed port must be ours alone.
  d.http.set_socket_options([](socket_t sock) {
    int yes = 1;
    setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  });
  d.http.new_task_queue = [] { return new httplib::ThreadPool(kWorkerThreads); };
  d.http.set_payload_max_length(app::kMaxRawBodyBytes);
  d.http.set_read_timeout(10, 0);
  d.http.set_write_timeout(10, 0);
  d.http.set_keep_alive_timeout(5);
  d.http.set_keep_alive_max_count(100);
  d.http.set_pre_routing_handler([&d](const Request& req, Response& res) { return d.route(req, res); });
  // Only paths that passed the pre-routing checks (exactly one command's path) get here.
  for (const auto& command : app::Bridge::commands()) {
    d.http.Post(std::string(kInvokePrefix) + std::string(command.name),
                [&d](const Request& req, Response& res) { d.invoke(req, res); });
  }
  d.http.set_exception_handler(
      [](const Request&, Response& res, std::exception_ptr) { sendError(res, 500, "failed"); });
  if (d.options.port == 0) {
    d.port = d.http.bind_to_any_port("127.0.0.1");
    if (d.port <= 0) return false;
  } else {
    if (!d.http.bind_to_port("127.0.0.1", d.options.port)) return false;
    d.port = d.options.port;
  }
  d.thread = std::thread([&d] { d.http.listen_after_bind(); });
  // stop() only reaches a server that is already accepting: wait for that, briefly.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!d.http.is_running() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

void Server::stop() {
  Impl& d = *impl_;
  if (!d.thread.joinable()) return;
  d.stopping = true;
  d.closeStreams();
  d.http.stop();
  d.thread.join();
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
    std::printf("kirav.sh is serving at %s\n", server->url().c_str());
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
