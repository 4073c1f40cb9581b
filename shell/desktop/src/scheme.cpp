/*
 * Answers the web view's requests on the app's own URI scheme. Requests for another host are
 * refused; a POST goes to the raw-body commands and a GET to the embedded assets or the blank
 * document. A POST is checked first, then its body is gathered in a RawInvoke that travels from
 * one asynchronous read to the next, until the end of the stream hands it to the bridge and the
 * reply is sent as JSON. That path outlives the scheme callback, so it holds its own references
 * and must drop them on every way out.
 */
#include <string_view>

#include "desktop-window.hpp"
#include "kirav/shell/assets.hpp"

namespace kirav::shell::desktop {
namespace {

// The baseline of start-up measurements: a document as empty as the page can be.
constexpr std::string_view kBlankDocument =
    "<!doctype html><html lang=\"en\"><head><meta charset=\"utf-8\"><title>kirav.sh</title></head>"
    "<body></body></html>";

// ---- Serving the embedded assets

void finishWith(WebKitURISchemeRequest* request, GBytes* body, std::string_view contentType, const char* policy) {
  // The stream takes its own reference to the bytes; the caller still owns the one it passed in.
  GInputStream* stream = g_memory_input_stream_new_from_bytes(body);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, g_bytes_get_size(body));
  // The response wants the bare media type, so "text/html; charset=utf-8" is cut to "text/html"
  // here, while the header below carries the full value. Without a semicolon find gives npos and
  // the whole text stays.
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
  // The response takes over the headers, which is why they are not unreferenced below with the
  // response and the stream.
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
}

// The page sees a failed load here, not an HTTP answer with a status.
void refuseRequest(WebKitURISchemeRequest* request) {
  GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "Not found");
  webkit_uri_scheme_request_finish_error(request, error);
  g_error_free(error);
}

// ---- Raw-body commands: POST kirav://app/bridge/invoke/NAME, the ticket in its header

void finishJson(WebKitURISchemeRequest* request, int status, const Json& body) {
  std::string text = runtime::writeJson(body);
  // Copies the text, so the stream does not depend on the local string.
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
  // Errors without a status of their own stay at 200, and the page learns of them from "ok": a
  // "cancelled" answer is a 200 with ok false.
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

// The state of one POST while its body is read. It has one owner at a time: a unique_ptr inside a
// callback, or the pending read, which carries it as a plain pointer. The alive flag is shared so
// that it can still be read when the desktop is gone; test it before touching desktop. The request
// and stream references are not dropped by the destructor.
struct RawInvoke {
  Desktop* desktop;
  std::shared_ptr<std::atomic<bool>> alive;
  WebKitURISchemeRequest* request;
  GInputStream* stream;
  std::string name;
  // Empty when the header was missing, which differs from a header with an empty value.
  std::optional<std::string> ticket;
  std::vector<std::uint8_t> body;
};

// Hands the complete body to the bridge. The stream is null when the request had no body. If the
// desktop is gone, the request is let go without an answer.
void finishRawInvoke(std::unique_ptr<RawInvoke> job) {
  if (job->stream) g_object_unref(job->stream);
  job->stream = nullptr;
  if (!job->alive->load()) {
    g_object_unref(job->request);
    return;
  }
  WebKitURISchemeRequest* request = job->request;
  // The reply captures the request and not the job, because the job ends with this function and
  // the answer may come later. It also takes over the reference made in startRawInvoke, so it must
  // run exactly once: without a call the request leaks, and a second call would drop a reference
  // it does not hold.
  app::Reply reply = [request](app::Outcome outcome) {
    runOnMain([request, outcome = std::move(outcome)]() {
      finishOutcome(request, outcome);
      g_object_unref(request);
    });
  };
  std::optional<std::string_view> header;
  // This view points into the job's ticket and is valid until the function returns.
  if (job->ticket) header = *job->ticket;
  job->desktop->context.bridge->invokeRaw(job->name, header, job->body, std::move(reply));
}

// One step of the read loop: a null chunk is a read error, an empty one the end of the stream, and
// anything else is appended before the next read starts. Taking the job back into a unique_ptr
// frees it on each return.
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
  // Tested before the append, so the body never grows past the limit; a body of exactly
  // kMaxRawBodyBytes passes.
  if (job->body.size() + size > app::kMaxRawBodyBytes) {
    g_bytes_unref(chunk);
    if (job->alive->load()) finishJson(job->request, 413, Json{{"ok", false}, {"error", "too_large"}});
    g_object_unref(job->stream);
    g_object_unref(job->request);
    return;
  }
  job->body.insert(job->body.end(), bytes, bytes + size);
  g_bytes_unref(chunk);
  // From here the pending read owns the job, and the next callback takes it back.
  RawInvoke* next = job.release();
  g_input_stream_read_bytes_async(next->stream, 256 * 1024, G_PRIORITY_DEFAULT, nullptr,
                                  &Guarded<&onRawBodyChunk>::call, next);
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
  // An overlong name is not looked up at all. A command that exists but takes its input another
  // way gets the same 404 as an unknown one.
  const app::CommandInfo* info = name.size() <= app::kMaxCommandNameBytes ? app::Bridge::findCommand(name) : nullptr;
  if (!info || info->input != app::CommandInput::RawBody) {
    return finishJson(request, 404, Json{{"ok", false}, {"error", app::kUnknownCommand}});
  }
  auto job = std::make_unique<RawInvoke>();
  job->desktop = d;
  job->alive = d->alive;
  // The reads go on after the scheme callback has returned, so the job needs a reference of its
  // own.
  job->request = WEBKIT_URI_SCHEME_REQUEST(g_object_ref(request));
  job->name = std::string(name);
  std::string headerName(app::kReportSaveTicketHeader);
  if (SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request)) {
    // A sandboxed frame (origin "null") or any other origin has no business here.
    const char* origin = soup_message_headers_get_one(headers, "Origin");
    if (origin && std::string_view(origin) != kPackagedOrigin) {
      // The job's destructor does not drop this reference, so the early return has to.
      g_object_unref(job->request);
      return finishJson(request, 403, Json{{"ok", false}, {"error", "forbidden"}});
    }
    if (const char* value = soup_message_headers_get_one(headers, headerName.c_str())) {
      // Keeps one byte more than the limit, so an overlong value stays overlong and is not cut
      // down to an allowed length.
      job->ticket = std::string(value).substr(0, app::kMaxHeaderValueBytes + 1);
    }
  }
  job->stream = webkit_uri_scheme_request_get_http_body(request);
  // A request without a body goes straight to the bridge with an empty one.
  if (!job->stream) return finishRawInvoke(std::move(job));
  RawInvoke* raw = job.release();
  g_input_stream_read_bytes_async(raw->stream, 256 * 1024, G_PRIORITY_DEFAULT, nullptr, &Guarded<&onRawBodyChunk>::call,
                                  raw);
}

}  // namespace

namespace {

void serveSchemeRequest(WebKitURISchemeRequest* request, Desktop* d) {
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  const char* method = webkit_uri_scheme_request_get_http_method(request);
  // Another host on our scheme is another origin; it gets nothing.
  if (!uri || !same_origin(uri, kPackagedOrigin)) return refuseRequest(request);
  if (method && g_strcmp0(method, "POST") == 0) return startRawInvoke(d, request);
  // A missing method counts as GET.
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
    // The path names no asset, yet lookupAsset gave an HTML one: this is a deep link answered with
    // a page. The self-test waits for this flag.
    if (findAsset(path.substr(0, path.find_first_of("?#"))) == nullptr) d->deepLinkServed = true;
    HtmlResponse html = renderHtml(asset);
    // The rendered page is a local and must be copied. The embedded bytes in the other branch are
    // wrapped without a copy, so they have to outlive the response.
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

}  // namespace

// A request whose handling faulted is refused, so it never hangs unanswered.
void onSchemeRequest(WebKitURISchemeRequest* request, gpointer data) {
  guarded(
      "scheme request", [&] { serveSchemeRequest(request, static_cast<Desktop*>(data)); },
      [&] { refuseRequest(request); });
}

}  // namespace kirav::shell::desktop
