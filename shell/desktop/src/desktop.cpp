#include "kirav/shell/desktop.hpp"

#include <glib-unix.h>
#include <gtk/gtk.h>
#include <pthread.h>
#include <webkit2/webkit2.h>

#include <atomic>
#include <cstdio>
#include <ctime>
#include <exception>
#include <memory>
#include <vector>

#include "gtk-save.hpp"
#include "kirav/app/bridge.hpp"
#include "kirav/runtime/json-text.hpp"
#include "kirav/shell/assets.hpp"
#include "kirav/shell/navigation.hpp"
#include "kirav/shell/report-save.hpp"
#include "kirav/shell/serve.hpp"

namespace kirav::shell {
namespace {

// The JSON of the bridge, members in insertion order.
using Json = nlohmann::ordered_json;

constexpr const char* kBridgeHandler = "kirav";
// The handler lives in a world of its own, reached only by the script injected into the top
// frame: the signal names no sender frame, so no other frame may see the handler at all.
constexpr const char* kBridgeWorld = "kirav-bridge";

// Top frame, page world: window.webkit.messageHandlers.kirav as the page expects it, relaying
// each call as JSON text over DOM events to the bridge world and back. No handler may be
// registered in the page world: that would give every frame a window.webkit of WebKit's own.
constexpr const char* kPageBridgeScript = R"JS((() => {
  const pending = new Map();
  let next = 1;
  document.addEventListener("kirav-bridge:reply", (event) => {
    let answer;
    try { answer = JSON.parse(event.detail); } catch { return; }
    const call = answer && pending.get(answer.id);
    if (!call) return;
    pending.delete(answer.id);
    if (answer.ok) call.resolve(answer.result); else call.reject(new Error(answer.error));
  });
  const kirav = Object.freeze({
    postMessage(message) {
      return new Promise((resolve, reject) => {
        let text;
        try { text = JSON.stringify(message); } catch { text = undefined; }
        if (text === undefined) { reject(new Error("invalid_arguments")); return; }
        const id = next++;
        pending.set(id, {resolve, reject});
        document.dispatchEvent(new CustomEvent("kirav-bridge:call", {detail: JSON.stringify({id, message: text})}));
      });
    },
  });
  Object.defineProperty(window, "webkit", {
    value: Object.freeze({messageHandlers: Object.freeze({kirav})}), writable: false, configurable: false,
  });
})();)JS";

// Top frame, bridge world: hands each relayed call to the handler and relays the answer.
constexpr const char* kWorldBridgeScript = R"JS((() => {
  const handler = window.webkit.messageHandlers.kirav;
  document.addEventListener("kirav-bridge:call", (event) => {
    let call;
    try { call = JSON.parse(event.detail); } catch { return; }
    if (!call || typeof call.id !== "number" || typeof call.message !== "string") return;
    let message;
    try { message = JSON.parse(call.message); } catch { message = null; }
    const reply = (answer) => document.dispatchEvent(
        new CustomEvent("kirav-bridge:reply", {detail: JSON.stringify({id: call.id, ...answer})}));
    handler.postMessage(message).then(
        (result) => reply({ok: true, result: result === undefined ? null : result}),
        (error) => reply({ok: false, error: String((error && error.message) || "failed")}));
  });
})();)JS";
constexpr const char* kFrameHandler = "kiravFrame";
constexpr std::string_view kOpenUrlCommand = "open_url";
constexpr const char* kEntryUri = "kirav://app/index.html";
// A path the asset table does not hold: the entry document must answer it.
constexpr const char* kSelfTestUri = "kirav://app/self-test/deep/link?check=1#top";
constexpr guint kSelfTestTimeoutSeconds = 30;
constexpr int kMaxQueuedEvents = 1024;
constexpr int kMaxReloadsAfterCrash = 3;
constexpr gint64 kMaxExitWaitMicros = 30 * G_USEC_PER_SEC;

// The baseline of start-up measurements: a document as empty as the page can be.
constexpr std::string_view kBlankDocument =
    "<!doctype html><html lang=\"en\"><head><meta charset=\"utf-8\"><title>kirav.sh</title></head>"
    "<body></body></html>";

// Tells the shell when the first frame with the page's content was painted (diagnostic runs
// only): two animation frames after the load event, the page's first render is on screen.
constexpr const char* kFrameScript =
    "(() => { const h = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.kiravFrame;"
    " if (!h) return;"
    " addEventListener('load', () => requestAnimationFrame(() => requestAnimationFrame(() => h.postMessage('frame'))),"
    " {once: true}); })();";

std::int64_t monotonicNanos() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

// Runs `fn` on the main thread: at once when called there, else from its event loop.
void runOnMain(std::function<void()> fn) {
  auto* heap = new std::function<void()>(std::move(fn));
  g_main_context_invoke_full(
      nullptr, G_PRIORITY_DEFAULT,
      [](gpointer p) -> gboolean {
        (*static_cast<std::function<void()>*>(p))();
        return G_SOURCE_REMOVE;
      },
      heap, [](gpointer p) { delete static_cast<std::function<void()>*>(p); });
}

// What the context thread builds: the core's bridge and the decompressed asset table.
struct Context {
  std::unique_ptr<app::Bridge> bridge;
};

struct Desktop;

// Pushes the core's events into the page as a CustomEvent.
class ViewEventSink : public app::EventSink {
 public:
  explicit ViewEventSink(Desktop* desktop, std::shared_ptr<std::atomic<bool>> alive)
      : desktop_(desktop), alive_(std::move(alive)) {}
  void deliver(const app::Event& event) override;

 private:
  Desktop* desktop_;
  std::shared_ptr<std::atomic<bool>> alive_;
  std::atomic<int> queued_{0};
};

struct Desktop {
  DesktopOptions options;
  Context context;
  ReportSaveState saveState;
  GTaskRunner runner;
  std::unique_ptr<GtkSaveDialog> dialog;
  std::unique_ptr<ReportSaveCommands> saveCommands;
  std::shared_ptr<std::atomic<bool>> alive = std::make_shared<std::atomic<bool>>(true);
  std::atomic<int> activeWrites{0};

  WebKitWebContext* webContext = nullptr;
  GtkWidget* window = nullptr;
  WebKitWebView* view = nullptr;
  std::string label{kMainWindowLabel};
  int exitStatus = 0;

  // Diagnostic runs.
  bool deepLinkServed = false;
  bool bridgeAnswered = false;
  bool framePainted = false;
  bool guardCheckStarted = false;
  int refusedNavigations = 0;
  int refusedWindows = 0;
  gulong drawHandler = 0;
  int reloadsAfterCrash = 0;
  int cancelledDownloads = 0;
};

bool onPackagedOrigin(WebKitWebView* view) {
  const char* uri = webkit_web_view_get_uri(view);
  return uri && same_origin(uri, kPackagedOrigin);
}

void quit(Desktop* d, int status) {
  d->exitStatus = status;
  if (gtk_main_level() > 0) gtk_main_quit();
}

// ---- Events

void ViewEventSink::deliver(const app::Event& event) {
  if (queued_.load() >= kMaxQueuedEvents) return;  // the page is not keeping up; drop
  Json detail = Json::object();
  detail["topic"] = event.topic;
  detail["payload"] = Json(event.payload);
  detail["generation"] = event.generation;
  std::string text = runtime::writeJson(detail);
  ++queued_;
  runOnMain([this, alive = alive_, text = std::move(text)]() {
    if (!alive->load()) return;
    --queued_;
    if (!desktop_->view || !onPackagedOrigin(desktop_->view)) return;
    GVariantDict args;
    g_variant_dict_init(&args, nullptr);
    g_variant_dict_insert_value(&args, "detail", g_variant_new_string(text.c_str()));
    webkit_web_view_call_async_javascript_function(
        desktop_->view, "window.dispatchEvent(new CustomEvent('kirav:event', {detail: JSON.parse(detail)}));", -1,
        g_variant_dict_end(&args), nullptr, nullptr, nullptr, nullptr, nullptr);
  });
}

// ---- Serving the embedded assets

void finishWith(WebKitURISchemeRequest* request, GBytes* body, std::string_view contentType, const char* policy) {
  GInputStream* stream = g_memory_input_stream_new_from_bytes(body);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, g_bytes_get_size(body));
  std::string mime(contentType.substr(0, contentType.find(';')));
  webkit_uri_scheme_response_set_content_type(response, mime.c_str());
  webkit_uri_scheme_response_set_status(response, 200, nullptr);
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  std::string type(contentType);
  soup_message_headers_append(headers, "Content-Type", type.c_str());
  for (const HeaderField& field : commonResponseHeaders()) {
    std::string name(field.name), value(field.value);
    soup_message_headers_append(headers, name.c_str(), value.c_str());
  }
  if (policy) soup_message_headers_append(headers, "Content-Security-Policy", policy);
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
}

void refuseRequest(WebKitURISchemeRequest* request) {
  GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "Not found");
  webkit_uri_scheme_request_finish_error(request, error);
  g_error_free(error);
}

// ---- Raw-body commands: POST kirav://app/bridge/invoke/NAME, the ticket in its header

void finishJson(WebKitURISchemeRequest* request, int status, const Json& body) {
  std::string text = runtime::writeJson(body);
  GBytes* bytes = g_bytes_new(text.data(), text.size());
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, g_bytes_get_size(bytes));
  webkit_uri_scheme_response_set_content_type(response, "application/json");
  webkit_uri_scheme_response_set_status(response, status, nullptr);
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", "application/json");
  soup_message_headers_append(headers, "Cache-Control", "no-store");
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

// The envelope the served transport answers with too: {ok, result} or {ok: false, error}.
void finishOutcome(WebKitURISchemeRequest* request, const app::Outcome& outcome) {
  Json body = Json::object();
  body["ok"] = outcome.ok();
  int status = 200;
  if (outcome.ok()) {
    body["result"] = Json(outcome.result());
  } else {
    body["error"] = outcome.error();
    if (outcome.error() == app::kUnknownCommand) status = 404;
    if (outcome.error() == app::kInvalidArguments) status = 400;
  }
  finishJson(request, status, body);
}

struct RawInvoke {
  Desktop* desktop;
  std::shared_ptr<std::atomic<bool>> alive;
  WebKitURISchemeRequest* request;
  GInputStream* stream;
  std::string name;
  std::optional<std::string> ticket;
  std::vector<std::uint8_t> body;
};

void finishRawInvoke(std::unique_ptr<RawInvoke> job) {
  if (job->stream) g_object_unref(job->stream);
  job->stream = nullptr;
  if (!job->alive->load()) {
    g_object_unref(job->request);
    return;
  }
  WebKitURISchemeRequest* request = job->request;
  app::Reply reply = [request](app::Outcome outcome) {
    runOnMain([request, outcome = std::move(outcome)]() {
      finishOutcome(request, outcome);
      g_object_unref(request);
    });
  };
  std::optional<std::string_view> header;
  if (job->ticket) header = *job->ticket;
  job->desktop->context.bridge->invokeRaw(job->name, header, job->body, std::move(reply));
}

void onRawBodyChunk(GObject* source, GAsyncResult* result, gpointer data) {
  std::unique_ptr<RawInvoke> job(static_cast<RawInvoke*>(data));
  GError* error = nullptr;
  GBytes* chunk = g_input_stream_read_bytes_finish(G_INPUT_STREAM(source), result, &error);
  if (!chunk) {
    g_error_free(error);
    if (job->alive->load()) finishJson(job->request, 400, Json{{"ok", false}, {"error", app::kFailed}});
    g_object_unref(job->stream);
    g_object_unref(job->request);
    return;
  }
  gsize size = 0;
  const auto* bytes = static_cast<const std::uint8_t*>(g_bytes_get_data(chunk, &size));
  if (size == 0) {
    g_bytes_unref(chunk);
    return finishRawInvoke(std::move(job));
  }
  if (job->body.size() + size > app::kMaxRawBodyBytes) {
    g_bytes_unref(chunk);
    if (job->alive->load()) finishJson(job->request, 413, Json{{"ok", false}, {"error", "too_large"}});
    g_object_unref(job->stream);
    g_object_unref(job->request);
    return;
  }
  job->body.insert(job->body.end(), bytes, bytes + size);
  g_bytes_unref(chunk);
  RawInvoke* next = job.release();
  g_input_stream_read_bytes_async(next->stream, 256 * 1024, G_PRIORITY_DEFAULT, nullptr, onRawBodyChunk, next);
}

void startRawInvoke(Desktop* d, WebKitURISchemeRequest* request) {
  // Only the window "main", on the packaged origin, may call.
  WebKitWebView* view = webkit_uri_scheme_request_get_web_view(request);
  if (view != d->view || d->label != kMainWindowLabel || !onPackagedOrigin(d->view)) {
    return finishJson(request, 403, Json{{"ok", false}, {"error", "forbidden"}});
  }
  std::string_view path = webkit_uri_scheme_request_get_path(request);
  constexpr std::string_view kPrefix = "/bridge/invoke/";
  std::string_view name = path.starts_with(kPrefix) ? path.substr(kPrefix.size()) : std::string_view();
  const app::CommandInfo* info = name.size() <= app::kMaxCommandNameBytes ? app::Bridge::findCommand(name) : nullptr;
  if (!info || info->input != app::CommandInput::RawBody) {
    return finishJson(request, 404, Json{{"ok", false}, {"error", app::kUnknownCommand}});
  }
  auto job = std::make_unique<RawInvoke>();
  job->desktop = d;
  job->alive = d->alive;
  job->request = WEBKIT_URI_SCHEME_REQUEST(g_object_ref(request));
  job->name = std::string(name);
  std::string headerName(app::kReportSaveTicketHeader);
  if (SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request)) {
    // A sandboxed frame (origin "null") or any other origin has no business here.
    const char* origin = soup_message_headers_get_one(headers, "Origin");
    if (origin && std::string_view(origin) != kPackagedOrigin) {
      g_object_unref(job->request);
      return finishJson(request, 403, Json{{"ok", false}, {"error", "forbidden"}});
    }
    if (const char* value = soup_message_headers_get_one(headers, headerName.c_str())) {
      job->ticket = std::string(value).substr(0, app::kMaxHeaderValueBytes + 1);
    }
  }
  job->stream = webkit_uri_scheme_request_get_http_body(request);
  if (!job->stream) return finishRawInvoke(std::move(job));
  RawInvoke* raw = job.release();
  g_input_stream_read_bytes_async(raw->stream, 256 * 1024, G_PRIORITY_DEFAULT, nullptr, onRawBodyChunk, raw);
}

void onSchemeRequest(WebKitURISchemeRequest* request, gpointer data) {
  auto* d = static_cast<Desktop*>(data);
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  const char* method = webkit_uri_scheme_request_get_http_method(request);
  // Another host on our scheme is another origin; it gets nothing.
  if (!uri || !same_origin(uri, kPackagedOrigin)) return refuseRequest(request);
  if (method && g_strcmp0(method, "POST") == 0) return startRawInvoke(d, request);
  if (method && g_strcmp0(method, "GET") != 0) return refuseRequest(request);
  if (d->options.blank) {
    GBytes* body = g_bytes_new_static(kBlankDocument.data(), kBlankDocument.size());
    finishWith(request, body, "text/html; charset=utf-8", nullptr);
    g_bytes_unref(body);
    return;
  }
  std::string_view path = webkit_uri_scheme_request_get_path(request);
  const Asset& asset = lookupAsset(path);
  if (asset.html) {
    if (findAsset(path.substr(0, path.find_first_of("?#"))) == nullptr) d->deepLinkServed = true;
    HtmlResponse html = renderHtml(asset);
    GBytes* body = g_bytes_new(html.body.data(), html.body.size());
    finishWith(request, body, asset.contentType, html.contentSecurityPolicy.c_str());
    g_bytes_unref(body);
  } else {
    std::span<const std::uint8_t> bytes = assetBytes(asset);
    GBytes* body = g_bytes_new_static(bytes.data(), bytes.size());
    finishWith(request, body, asset.contentType, nullptr);
    g_bytes_unref(body);
  }
}

// ---- The navigation guard

gboolean onDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer data) {
  auto* d = static_cast<Desktop*>(data);
  switch (type) {
    case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION: {
      WebKitNavigationAction* action =
          webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
      const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
      if (decideNavigation(d->label, uri ? uri : "", NavigationRequest::Navigation) == NavigationDecision::Allow) {
        webkit_policy_decision_use(decision);
      } else {
        ++d->refusedNavigations;
        webkit_policy_decision_ignore(decision);
      }
      return TRUE;
    }
    case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION:
      ++d->refusedWindows;
      webkit_policy_decision_ignore(decision);
      return TRUE;
    case WEBKIT_POLICY_DECISION_TYPE_RESPONSE:
      // What the view cannot show would become a download; the page never asks for one.
      if (webkit_response_policy_decision_is_mime_type_supported(WEBKIT_RESPONSE_POLICY_DECISION(decision))) {
        webkit_policy_decision_use(decision);
      } else {
        webkit_policy_decision_ignore(decision);
      }
      return TRUE;
  }
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

// The page never writes files by itself (reports go through the save dialog): a download,
// say from a link with a download attribute, is cancelled before it picks a destination.
void onDownloadStarted(WebKitWebContext*, WebKitDownload* download, gpointer data) {
  ++static_cast<Desktop*>(data)->cancelledDownloads;
  webkit_download_cancel(download);
}

// window.open and the like: no second view, ever.
GtkWidget* onCreate(WebKitWebView*, WebKitNavigationAction*, gpointer data) {
  ++static_cast<Desktop*>(data)->refusedWindows;
  return nullptr;
}

// ---- The bridge transport

app::Outcome toOutcome(const SaveReply& reply) {
  if (reply.error) return app::Outcome::failure(std::string(saveErrorText(*reply.error)));
  if (reply.ticket) return app::Outcome::success(Json(*reply.ticket));
  return app::Outcome::success(Json(nullptr));
}

void installReportHandlers(Desktop* d) {
  app::ReportCommandHandlers handlers;
  auto alive = d->alive;
  handlers.chooseDestination = [d, alive](std::string filename, app::Reply reply) {
    runOnMain([d, alive, filename = std::move(filename), reply = std::move(reply)]() {
      if (!alive->load()) return reply(app::Outcome::failure("failed"));
      d->saveCommands->chooseDestination(filename, [reply](SaveReply r) { reply(toOutcome(r)); });
    });
  };
  handlers.commit = [d, alive](std::optional<std::string> ticket, std::vector<std::uint8_t> bytes, app::Reply reply) {
    runOnMain([d, alive, ticket = std::move(ticket), bytes = std::move(bytes), reply = std::move(reply)]() mutable {
      if (!alive->load()) return reply(app::Outcome::failure("failed"));
      ++d->activeWrites;
      std::optional<std::string_view> header;
      if (ticket) header = *ticket;
      d->saveCommands->commit(header, std::move(bytes), [d, reply](SaveReply r) {
        --d->activeWrites;
        reply(toOutcome(r));
      });
    });
  };
  handlers.discard = [d, alive](std::string ticket, app::Reply reply) {
    runOnMain([d, alive, ticket = std::move(ticket), reply = std::move(reply)]() {
      if (!alive->load()) return reply(app::Outcome::failure("failed"));
      reply(toOutcome(d->saveCommands->discard(ticket)));
    });
  };
  d->context.bridge->setReportHandlers(std::move(handlers));
}

void startGuardCheck(Desktop* d);

void checkSelfTestProgress(Desktop* d) {
  if (d->options.selfTest && !d->guardCheckStarted && d->deepLinkServed && d->bridgeAnswered && d->framePainted) {
    startGuardCheck(d);
  }
}

void answer(Desktop* d, WebKitScriptMessageReply* reply, JSCContext* jsc, const app::Outcome& outcome) {
  if (outcome.ok()) {
    std::string text = runtime::writeJson(Json(outcome.result()));
    if (JSCValue* value = jsc_value_new_from_json(jsc, text.c_str())) {
      webkit_script_message_reply_return_value(reply, value);
      g_object_unref(value);
      d->bridgeAnswered = true;
      checkSelfTestProgress(d);
      return;
    }
    webkit_script_message_reply_return_error_message(reply, "failed");
    return;
  }
  webkit_script_message_reply_return_error_message(reply, outcome.error().c_str());
}

std::optional<std::string> stringProperty(JSCValue* object, const char* name) {
  JSCValue* v = jsc_value_object_get_property(object, name);
  std::optional<std::string> out;
  if (jsc_value_is_string(v)) {
    char* s = jsc_value_to_string(v);
    out = s;
    g_free(s);
  }
  g_object_unref(v);
  return out;
}

// The message's own keys: a command name and its JSON arguments.
bool onlyKnownKeys(JSCValue* message) {
  gchar** keys = jsc_value_object_enumerate_properties(message);
  bool ok = true;
  for (gchar** k = keys; k && *k; ++k) {
    std::string_view key = *k;
    if (key != "command" && key != "args") ok = false;
  }
  g_strfreev(keys);
  return ok;
}

// open_url: the window's own grant, beside the core's commands. {command, args: {url}} only;
// the address leaves through the desktop's default handler, never through a shell.
void openUrl(JSCValue* message, WebKitScriptMessageReply* reply) {
  JSCValue* args = jsc_value_object_get_property(message, "args");
  bool shapeOk = jsc_value_is_object(args);
  if (shapeOk) {
    gchar** keys = jsc_value_object_enumerate_properties(args);
    shapeOk = keys && keys[0] && std::string_view(keys[0]) == "url" && !keys[1];
    g_strfreev(keys);
  }
  std::optional<std::string> url = shapeOk ? stringProperty(args, "url") : std::nullopt;
  g_object_unref(args);
  if (!url) {
    webkit_script_message_reply_return_error_message(reply, std::string(app::kInvalidArguments).c_str());
    return;
  }
  std::optional<std::string> address = checkExternalUrl(*url);
  if (!address) {
    webkit_script_message_reply_return_error_message(reply, std::string(kExternalUrlUnavailable).c_str());
    return;
  }
  GError* error = nullptr;
  if (!g_app_info_launch_default_for_uri(address->c_str(), nullptr, &error)) {
    // The system's message may name local paths; the page gets the plain text only.
    g_error_free(error);
    webkit_script_message_reply_return_error_message(reply, "failed");
    return;
  }
  JSCValue* null = jsc_value_new_null(jsc_value_get_context(message));
  webkit_script_message_reply_return_value(reply, null);
  g_object_unref(null);
}

gboolean onBridgeMessage(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply, gpointer data) {
  auto* d = static_cast<Desktop*>(data);
  // The signal names no sender: the bridge script is injected into the top frame only, and
  // only a view of the window "main" that shows the packaged origin may call.
  if (d->label != kMainWindowLabel || !onPackagedOrigin(d->view)) {
    webkit_script_message_reply_return_error_message(reply, "forbidden");
    return TRUE;
  }
  if (!jsc_value_is_object(message) || !onlyKnownKeys(message)) {
    webkit_script_message_reply_return_error_message(reply, std::string(app::kInvalidArguments).c_str());
    return TRUE;
  }
  std::optional<std::string> name = stringProperty(message, "command");
  if (name == kOpenUrlCommand) {
    openUrl(message, reply);
    return TRUE;
  }
  const app::CommandInfo* info =
      name && name->size() <= app::kMaxCommandNameBytes ? app::Bridge::findCommand(*name) : nullptr;
  if (!info) {
    webkit_script_message_reply_return_error_message(reply, std::string(app::kUnknownCommand).c_str());
    return TRUE;
  }

  // Raw bodies do not survive the message channel (typed arrays arrive as plain objects):
  // raw-body commands come as a POST to the packaged origin instead.
  if (info->input != app::CommandInput::JsonArguments) {
    webkit_script_message_reply_return_error_message(reply, std::string(app::kInvalidArguments).c_str());
    return TRUE;
  }
  JSCValue* args = jsc_value_object_get_property(message, "args");
  std::optional<std::string> text = "{}";
  if (!jsc_value_is_undefined(args) && !jsc_value_is_null(args)) {
    char* json = jsc_value_to_json(args, 0);
    text = json ? std::optional<std::string>(json) : std::nullopt;
    g_free(json);
  }
  g_object_unref(args);
  if (!text) {
    webkit_script_message_reply_return_error_message(reply, std::string(app::kInvalidArguments).c_str());
    return TRUE;
  }

  JSCContext* jsc = jsc_value_get_context(message);
  webkit_script_message_reply_ref(reply);
  g_object_ref(jsc);
  auto alive = d->alive;
  app::Reply done = [d, alive, reply, jsc](app::Outcome outcome) {
    runOnMain([d, alive, reply, jsc, outcome = std::move(outcome)]() {
      if (alive->load()) answer(d, reply, jsc, outcome);
      webkit_script_message_reply_unref(reply);
      g_object_unref(jsc);
    });
  };
  d->context.bridge->invokeText(*name, *text, std::move(done));
  return TRUE;
}

// ---- Diagnostics: first frame and self-test

gboolean onDrawAfterFrame(GtkWidget* widget, cairo_t*, gpointer data) {
  auto* d = static_cast<Desktop*>(data);
  g_signal_handler_disconnect(widget, d->drawHandler);
  d->drawHandler = 0;
  if (d->options.measure) {
    std::printf("first-frame %lld\n", static_cast<long long>(monotonicNanos()));
    std::fflush(stdout);
  }
  d->framePainted = true;
  checkSelfTestProgress(d);
  return FALSE;
}

void onFrameMessage(WebKitUserContentManager*, WebKitJavascriptResult*, gpointer data) {
  auto* d = static_cast<Desktop*>(data);
  if (d->framePainted || d->drawHandler) return;
  d->drawHandler = g_signal_connect_after(d->view, "draw", G_CALLBACK(onDrawAfterFrame), d);
  gtk_widget_queue_draw(GTK_WIDGET(d->view));
}

// Calls the bridge as the page does, with refusals that must hold and, with a save check, the
// whole report save: a second dialog while one shows, the raw-body commit, a used-up ticket.
constexpr const char* kBridgeCheckScript = R"JS(
const h = window.webkit.messageHandlers.kirav;
const code = async (p) => { try { await p; return "ok"; } catch (e) { return String(e && e.message); } };
const r = {};
r.unknown = await code(h.postMessage({command: "no_such_command", args: {}}));
r.extraKey = await code(h.postMessage({command: "app_info", args: {}, extra: 1}));
r.notObject = await code(h.postMessage("app_info"));
r.http = await code(h.postMessage({command: "open_url", args: {url: "http://example.invalid/"}}));
r.userInfo = await code(h.postMessage({command: "open_url", args: {url: "https://user@example.invalid/"}}));
r.lineBreak = await code(h.postMessage({command: "open_url", args: {url: "https://example.invalid/\nx"}}));
// Accepted addresses leave for the desktop's handler; without one, that fails as "failed".
const opened = async (url) => { const c = await code(h.postMessage({command: "open_url", args: {url}}));
                                return c === "ok" || c === "failed" ? "accepted" : c; };
r.openHttps = await opened("HTTPS://Example.Invalid:443/report?kind=kundali#top");
r.openMailto = await opened("mailto:hello@example.invalid?subject=kirav.sh");
const info = await h.postMessage({command: "app_info"});
r.appInfo = info && info.name === "kirav.sh" && info.version === "1.6.0";
if (save === "yes") {
  const first = h.postMessage({command: "choose_report_pdf_destination", args: {filename: "self-test-kundali.pdf"}});
  r.secondDialog = await code(h.postMessage({command: "choose_report_pdf_destination", args: {filename: "b.pdf"}}));
  const ticket = await first;
  r.ticket = typeof ticket === "string" && /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/.test(ticket);
  const pdf = new TextEncoder().encode("%PDF-1.7\n% kirav.sh self-test\n%%EOF\n");
  const post = async (t, body) => {
    const res = await fetch("/bridge/invoke/commit_report_pdf", {method: "POST", body,
                                                                 headers: {"x-report-save-ticket": t}});
    const answer = await res.json();
    if (!answer.ok) throw new Error(answer.error);
    return answer.result;
  };
  const commit = (t) => post(t, pdf);
  r.viaMessage = await code(h.postMessage({command: "commit_report_pdf", args: {}}));
  r.badTicket = await code(post("0", pdf));
  r.commit = await code(commit(ticket));
  r.again = await code(commit(ticket));
  r.discard = await code(h.postMessage({command: "discard_report_pdf_destination", args: {ticket}}));
}
return JSON.stringify(r);
)JS";

void onBridgeCheckDone(GObject* object, GAsyncResult* result, gpointer data) {
  auto* d = static_cast<Desktop*>(data);
  GError* error = nullptr;
  JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(object), result, &error);
  std::string text;
  if (value && jsc_value_is_string(value)) {
    char* s = jsc_value_to_string(value);
    text = s;
    g_free(s);
  }
  if (value) g_object_unref(value);
  if (error) {
    std::fprintf(stderr, "self-test: the bridge check threw: %s\n", error->message);
    g_error_free(error);
    return quit(d, 1);
  }
  Json expected = {{"unknown", "unknown_command"},
                   {"extraKey", "invalid_arguments"},
                   {"notObject", "invalid_arguments"},
                   {"http", kExternalUrlUnavailable},
                   {"userInfo", kExternalUrlUnavailable},
                   {"lineBreak", kExternalUrlUnavailable},
                   {"openHttps", "accepted"},
                   {"openMailto", "accepted"},
                   {"appInfo", true}};
  if (d->options.selfTestSave) {
    expected.update(Json{{"secondDialog", "busy"},
                         {"ticket", true},
                         {"viaMessage", "invalid_arguments"},
                         {"badTicket", "cancelled"},
                         {"commit", "ok"},
                         {"again", "cancelled"},
                         {"discard", "ok"}});
  }
  Json got = Json::parse(text, nullptr, false);
  if (!got.is_object()) got = Json::object();
  bool ok = true;
  for (const auto& [key, want] : expected.items()) {
    if (!got.contains(key) || got[key] != want) {
      std::fprintf(stderr, "self-test: bridge check %s: expected %s\n", key.c_str(), want.dump().c_str());
      ok = false;
    }
  }
  if (!ok) {
    std::fprintf(stderr, "self-test: bridge answers %s\n", text.c_str());
    return quit(d, 1);
  }
  std::printf("self-test: ok (deep link served, bridge answered, frame painted, guard and bridge checks passed%s)\n",
              d->options.selfTestSave ? ", report saved" : "");
  std::fflush(stdout);
  quit(d, 0);
}

void startBridgeCheck(Desktop* d) {
  GVariantDict args;
  g_variant_dict_init(&args, nullptr);
  g_variant_dict_insert_value(&args, "save", g_variant_new_string(d->options.selfTestSave ? "yes" : "no"));
  webkit_web_view_call_async_javascript_function(d->view, kBridgeCheckScript, -1, g_variant_dict_end(&args), nullptr,
                                                 nullptr, nullptr, onBridgeCheckDone, d);
}

// Tries to leave the packaged origin in every way a page can; none may succeed.
constexpr const char* kEscapeScript =
    "const opened = window.open('https://example.invalid/'); "
    "const a = document.createElement('a'); a.href = 'https://example.invalid/blank'; a.target = '_blank'; "
    "document.body.appendChild(a); a.click(); "
    "const inline = document.createElement('iframe'); inline.srcdoc = '<p>inline</p>'; inline.hidden = true; "
    "document.body.appendChild(inline); "
    "const outside = document.createElement('iframe'); outside.src = 'https://example.invalid/frame'; "
    "outside.hidden = true; document.body.appendChild(outside); "
    "const saveAs = document.createElement('a'); saveAs.download = 'x.txt'; "
    "saveAs.href = URL.createObjectURL(new Blob(['x'], {type: 'text/plain'})); document.body.appendChild(saveAs); "
    "saveAs.click(); "
    "await new Promise((resolve) => setTimeout(resolve, 300)); "
    "const inlineText = inline.contentDocument && inline.contentDocument.body.textContent; "
    "const frameBridge = inline.contentWindow.webkit && inline.contentWindow.webkit.messageHandlers.kirav; "
    "setTimeout(() => { location.href = 'https://example.invalid/top'; }, 50); "
    "return opened === null && inlineText === 'inline' && frameBridge === undefined;";

void onEscapeDone(GObject* object, GAsyncResult* result, gpointer data) {
  auto* d = static_cast<Desktop*>(data);
  GError* error = nullptr;
  JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(object), result, &error);
  bool openRefused = value && jsc_value_is_boolean(value) && jsc_value_to_boolean(value);
  if (value) g_object_unref(value);
  if (error) g_error_free(error);
  if (!openRefused) {
    std::fprintf(stderr,
                 "self-test: window.open returned a window, or the inline frame did not load or saw the bridge\n");
    return quit(d, 1);
  }
  g_timeout_add(
      1500,
      [](gpointer p) -> gboolean {
        auto* d = static_cast<Desktop*>(p);
        bool stayed = onPackagedOrigin(d->view);
        // The top-level address (the outside frame is already refused by the page's policy); the
        // pop-up and the _blank link.
        if (stayed && d->refusedNavigations >= 1 && d->refusedWindows >= 2 && d->cancelledDownloads >= 1) {
          std::printf("self-test: guard ok (%d navigation(s), %d window(s) and %d download(s) refused)\n",
                      d->refusedNavigations, d->refusedWindows, d->cancelledDownloads);
          std::fflush(stdout);
          startBridgeCheck(d);
        } else {
          std::fprintf(stderr,
                       "self-test: the guard let the page leave (uri %s, refused %d navigations, %d windows, %d "
                       "downloads)\n",
                       webkit_web_view_get_uri(d->view), d->refusedNavigations, d->refusedWindows,
                       d->cancelledDownloads);
          quit(d, 1);
        }
        return G_SOURCE_REMOVE;
      },
      d);
}

void startGuardCheck(Desktop* d) {
  d->guardCheckStarted = true;
  webkit_web_view_call_async_javascript_function(d->view, kEscapeScript, -1, nullptr, nullptr, nullptr, nullptr,
                                                 onEscapeDone, d);
}

gboolean onSelfTestTimeout(gpointer data) {
  auto* d = static_cast<Desktop*>(data);
  std::fprintf(stderr, "self-test: timed out (deep link served %d, bridge answered %d, frame painted %d)\n",
               d->deepLinkServed, d->bridgeAnswered, d->framePainted);
  quit(d, 1);
  return G_SOURCE_REMOVE;
}

// A crashed page is loaded again, a few times; a page that keeps crashing stays blank rather
// than spin.
void onWebProcessTerminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason, gpointer data) {
  std::fprintf(stderr, "kirav-sh: the web process ended (%s)\n",
               reason == WEBKIT_WEB_PROCESS_CRASHED ? "crashed" : "out of memory or terminated");
  auto* d = static_cast<Desktop*>(data);
  if (d->options.selfTest) return quit(d, 1);
  if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API || d->reloadsAfterCrash >= kMaxReloadsAfterCrash) return;
  ++d->reloadsAfterCrash;
  d->framePainted = false;  // measured runs report the reloaded page's first frame too
  webkit_web_view_load_uri(view, kEntryUri);
}

// ---- Start-up

void* buildContextThread(void* data) {
  auto* job = static_cast<std::pair<Context*, std::exception_ptr>*>(data);
  try {
    // The packaged origin is a constant; the guard cannot work without it.
    if (!allows_packaged_navigation(kPackagedOrigin)) g_error("constant packaged origin");
    decompressAllAssets();
    job->first->bridge = std::make_unique<app::Bridge>();
  } catch (...) {
    job->second = std::current_exception();
  }
  return nullptr;
}

// Builds the context on a thread of its own with an 8 MiB stack and waits for it.
int buildContext(Context& context) {
  std::pair<Context*, std::exception_ptr> job{&context, nullptr};
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_t thread{};
  bool created = pthread_attr_setstacksize(&attr, kContextThreadStackBytes) == 0 &&
                 pthread_create(&thread, &attr, buildContextThread, &job) == 0;
  pthread_attr_destroy(&attr);
  if (!created) {
    std::fputs("unable to create thread with 8MiB stack\n", stderr);
    return 101;
  }
  pthread_setname_np(thread, "kirav-context");
  pthread_join(thread, nullptr);
  if (job.second || !context.bridge) {
    std::fputs("kirav-sh: the generated application context panicked during creation\n", stderr);
    return 101;
  }
  return 0;
}

void createWindow(Desktop* d, bool automation);

// WebDriver asks for the window: it is the same window "main", controlled by automation.
WebKitWebView* onAutomationCreateView(WebKitAutomationSession*, gpointer data) {
  auto* d = static_cast<Desktop*>(data);
  if (!d->view) createWindow(d, true);
  return d->view;
}

void onAutomationStarted(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, std::string(kPackageName).c_str());
  webkit_application_info_set_version(info, 1, 6, 0);
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(onAutomationCreateView), data);
}

// Nothing the web view keeps (caches, storage of its own) outlives the process: the page keeps
// its data in the core's device storage.
WebKitWebContext* createWebContext(Desktop* d) {
  WebKitWebContext* web = webkit_web_context_new_ephemeral();
  // Each web process runs in a bubblewrap sandbox.
  webkit_web_context_set_sandbox_enabled(web, TRUE);
  webkit_web_context_set_cache_model(web, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  std::string scheme(kPackagedScheme);
  webkit_web_context_register_uri_scheme(web, scheme.c_str(), onSchemeRequest, d, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(web);
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
  g_signal_connect(web, "download-started", G_CALLBACK(onDownloadStarted), d);
  if (d->options.automation) {
    webkit_web_context_set_automation_allowed(web, TRUE);
    g_signal_connect(web, "automation-started", G_CALLBACK(onAutomationStarted), d);
  }
  return web;
}

WebKitWebView* createWebView(Desktop* d, bool automation) {
  WebKitWebContext* web = d->webContext;

  WebKitUserContentManager* content = webkit_user_content_manager_new();
  g_signal_connect(content, "script-message-with-reply-received::kirav", G_CALLBACK(onBridgeMessage), d);
  webkit_user_content_manager_register_script_message_handler_with_reply(content, kBridgeHandler, kBridgeWorld);
  WebKitUserScript* scripts[] = {
      webkit_user_script_new_for_world(kWorldBridgeScript, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                       WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, kBridgeWorld, nullptr, nullptr),
      webkit_user_script_new(kPageBridgeScript, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr)};
  for (WebKitUserScript* script : scripts) {
    webkit_user_content_manager_add_script(content, script);
    webkit_user_script_unref(script);
  }
  if (d->options.measure || d->options.selfTest) {
    g_signal_connect(content, "script-message-received::kiravFrame", G_CALLBACK(onFrameMessage), d);
    webkit_user_content_manager_register_script_message_handler_in_world(content, kFrameHandler, kBridgeWorld);
    WebKitUserScript* script =
        webkit_user_script_new_for_world(kFrameScript, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                         WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, kBridgeWorld, nullptr, nullptr);
    webkit_user_content_manager_add_script(content, script);
    webkit_user_script_unref(script);
  }

  WebKitSettings* settings = webkit_settings_new();
  webkit_settings_set_enable_developer_extras(settings, FALSE);
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  webkit_settings_set_enable_write_console_messages_to_stdout(settings, FALSE);
  webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);

  auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web, "user-content-manager", content,
                                            "settings", settings, "is-controlled-by-automation",
                                            automation ? TRUE : FALSE, nullptr));
  g_object_unref(settings);
  g_object_unref(content);
  g_signal_connect(view, "decide-policy", G_CALLBACK(onDecidePolicy), d);
  g_signal_connect(view, "create", G_CALLBACK(onCreate), d);
  g_signal_connect(view, "web-process-terminated", G_CALLBACK(onWebProcessTerminated), d);
  return view;
}

void createWindow(Desktop* d, bool automation) {
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  std::string title(kProductName);
  gtk_window_set_title(GTK_WINDOW(window), title.c_str());
  gtk_window_set_default_size(GTK_WINDOW(window), kWindowWidth, kWindowHeight);
  GdkGeometry hints{};
  hints.min_width = kMinWindowWidth;
  hints.min_height = kMinWindowHeight;
  gtk_window_set_geometry_hints(GTK_WINDOW(window), nullptr, &hints, GDK_HINT_MIN_SIZE);
  gtk_widget_set_name(window, d->label.c_str());
  g_signal_connect(window, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer) {
                     if (gtk_main_level() > 0) gtk_main_quit();
                   }),
                   nullptr);

  d->view = createWebView(d, automation);
  // WebDriver closes its window by closing the view.
  g_signal_connect(d->view, "close", G_CALLBACK(+[](WebKitWebView*, gpointer w) { gtk_widget_destroy(GTK_WIDGET(w)); }),
                   window);
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(d->view));
  d->window = window;
  d->dialog = std::make_unique<GtkSaveDialog>(GTK_WINDOW(window));
  d->saveCommands = std::make_unique<ReportSaveCommands>(d->saveState, *d->dialog, d->runner);
  gtk_widget_show_all(window);
  if (!automation) webkit_web_view_load_uri(d->view, d->options.selfTest ? kSelfTestUri : kEntryUri);
}

int runWindow(const DesktopOptions& options) {
  auto d = std::make_unique<Desktop>();
  d->options = options;
  if (int status = buildContext(d->context); status != 0) return status;

  g_set_prgname(std::string(kPackageName).c_str());
  g_set_application_name(std::string(kProductName).c_str());
  if (!gtk_init_check(nullptr, nullptr)) {
    std::fputs("kirav-sh: an error occurred while running the application: no display\n", stderr);
    return 1;
  }
  installReportHandlers(d.get());
  auto sink = std::make_shared<ViewEventSink>(d.get(), d->alive);
  app::EventHub::SinkId sinkId = d->context.bridge->events().connect(sink);

  d->webContext = createWebContext(d.get());
  if (!options.automation) createWindow(d.get(), false);
  auto onSignal = +[](gpointer p) -> gboolean {
    quit(static_cast<Desktop*>(p), 0);
    return G_SOURCE_REMOVE;
  };
  g_unix_signal_add(SIGINT, onSignal, d.get());
  g_unix_signal_add(SIGTERM, onSignal, d.get());
  if (options.selfTest) g_timeout_add_seconds(kSelfTestTimeoutSeconds, onSelfTestTimeout, d.get());
  if (options.lifetimeSeconds > 0) g_timeout_add_seconds(options.lifetimeSeconds, onSignal, d.get());

  gtk_main();

  // A report being written is finished before the process ends, so no save is cut short.
  gint64 deadline = g_get_monotonic_time() + kMaxExitWaitMicros;
  while (d->activeWrites.load() > 0 && g_get_monotonic_time() < deadline) g_main_context_iteration(nullptr, TRUE);

  d->context.bridge->events().disconnect(sinkId);
  d->alive->store(false);
  if (d->window && GTK_IS_WIDGET(d->window)) gtk_widget_destroy(d->window);
  d->view = nullptr;
  if (d->webContext) g_object_unref(d->webContext);
  return d->exitStatus;
}

}  // namespace

int run(int argc, char** argv) {
  std::vector<std::string_view> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  std::string error;
  std::optional<DesktopOptions> options = parseDesktopArgs(args, error);
  if (!options) {
    std::fprintf(stderr, "kirav-sh: %s\n%s", error.c_str(), std::string(kDesktopUsage).c_str());
    return 64;
  }
  switch (options->mode) {
    case DesktopOptions::Mode::Help:
      std::fputs(std::string(kDesktopUsage).c_str(), stdout);
      return 0;
    case DesktopOptions::Mode::Version:
      std::printf("%s %s\n", std::string(kProductName).c_str(), std::string(kProductVersion).c_str());
      return 0;
    case DesktopOptions::Mode::Serve: {
      ServeOptions serve;
      serve.port = options->port;
      serve.lifetimeSeconds = options->lifetimeSeconds;
      return runServe(std::move(serve));
    }
    case DesktopOptions::Mode::Window:
      break;
  }
  try {
    return runWindow(*options);
  } catch (const std::exception&) {
    std::fputs("kirav-sh: an error occurred while running the application\n", stderr);
    return 101;
  }
}

}  // namespace kirav::shell
