/*
 * Drives the self-test inside the live web view as a chain of main-loop callbacks, and reports the
 * first painted frame. Once the deep link was served, the bridge has answered and a frame was
 * painted, one script tries to leave the packaged origin, a timer then reads the refusal counters,
 * and a second script calls the bridge and has its answers compared. A failed step quits with 1,
 * the last one with 0. The steps share their state through Desktop, which must outlive the pending
 * callbacks.
 */
#include <cstdio>
#include <ctime>
#include <string>

#include "desktop-window.hpp"

namespace kirav::shell::desktop {

// Tells the shell when the first frame with the page's content was painted (diagnostic runs
// only): two animation frames after the load event, the page's first render is on screen.
const char* const kFrameScript =
    "(() => { const h = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.kiravFrame;"
    " if (!h) return;"
    " addEventListener('load', () => requestAnimationFrame(() => requestAnimationFrame(() => h.postMessage('frame'))),"
    " {once: true}); })();";

namespace {

// Connected to run after the view's own draw handler, so the content has been drawn by the time
// the clock is read. It disconnects itself and so runs for one draw; returning FALSE lets the
// signal go on to other handlers.
gboolean onDrawAfterFrame(GtkWidget* widget, cairo_t*, gpointer data) {
  auto* d = static_cast<Desktop*>(data);
  g_signal_handler_disconnect(widget, d->drawHandler);
  // Zero means that no handler is connected, which onFrameMessage relies on.
  d->drawHandler = 0;
  if (d->options.measure) {
    std::printf("first-frame %lld\n", static_cast<long long>(monotonicNanos()));
    // Output to a pipe is buffered, so without the flush a program reading it would not see the
    // line until later.
    std::fflush(stdout);
  }
  d->framePainted = true;
  checkSelfTestProgress(d);
  return FALSE;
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

// Receives the script's answers as one JSON string and compares them with the expected ones.
// Refusals that the script catches arrive as strings in that JSON; a call it does not catch, such
// as the plain app_info one, arrives as an error and ends the test.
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
                   {"appInfo", true}};
  if (d->options.selfTestSave) {
    // The save answers depend on the script's order. The second dialog is asked for while the
    // first is still open, hence "busy". The commit sent as a message is refused because that
    // command takes a raw body. The ticket "0" is unknown and does not spoil the real one, which
    // then commits once; its second use is "cancelled". Discarding the used ticket still answers
    // "ok".
    expected.update(Json{{"secondDialog", "busy"},
                         {"ticket", true},
                         {"viaMessage", "invalid_arguments"},
                         {"badTicket", "cancelled"},
                         {"commit", "ok"},
                         {"again", "cancelled"},
                         {"discard", "ok"}});
  }
  runtime::JsonResult parsed = runtime::parseJson(text);
  // Text that is not a JSON object becomes an empty object, so every expected key is reported as
  // missing instead of the lookup failing.
  Json got = parsed && parsed.value().is_object() ? parsed.value() : Json::object();
  bool ok = true;
  // Goes on after a mismatch so that one run lists all of them. Keys that the script returns but
  // nobody expects are not compared.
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
  // The key is the name under which the script sees the value: it tests save === "yes".
  g_variant_dict_insert_value(&args, "save", g_variant_new_string(d->options.selfTestSave ? "yes" : "no"));
  webkit_web_view_call_async_javascript_function(d->view, kBridgeCheckScript, -1, g_variant_dict_end(&args), nullptr,
                                                 nullptr, nullptr, &Guarded<&onBridgeCheckDone>::call, d);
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

// The guard had its time: the page must still be on the packaged origin.
gboolean onGuardCheckDue(gpointer p) {
  auto* d = static_cast<Desktop*>(p);
  // The script's last attempt is to move the top-level page, so the address is checked along with
  // the counters.
  bool stayed = onPackagedOrigin(d->view);
  // The top-level address (the outside frame is already refused by the page's policy); the
  // pop-up and the _blank link.
  if (stayed && d->refusedNavigations >= 1 && d->refusedWindows >= 2 && d->cancelledDownloads >= 1) {
    std::printf("self-test: guard ok (%d navigation(s), %d window(s) and %d download(s) refused)\n",
                d->refusedNavigations, d->refusedWindows, d->cancelledDownloads);
    std::fflush(stdout);
    // The bridge check has to come after the guard check, since it needs the page still loaded on
    // the packaged origin.
    startBridgeCheck(d);
  } else {
    std::fprintf(stderr,
                 "self-test: the guard let the page leave (uri %s, refused %d navigations, %d windows, %d "
                 "downloads)\n",
                 webkit_web_view_get_uri(d->view), d->refusedNavigations, d->refusedWindows, d->cancelledDownloads);
    quit(d, 1);
  }
  // Makes the timer fire once.
  return G_SOURCE_REMOVE;
}

void onEscapeDone(GObject* object, GAsyncResult* result, gpointer data) {
  auto* d = static_cast<Desktop*>(data);
  GError* error = nullptr;
  JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(object), result, &error);
  // True needs all three findings of the script: window.open gave null, the inline frame loaded
  // its text, and that frame saw no bridge. A script that threw leaves no value and counts as a
  // failure too.
  bool openRefused = value && jsc_value_is_boolean(value) && jsc_value_to_boolean(value);
  if (value) g_object_unref(value);
  if (error) g_error_free(error);
  if (!openRefused) {
    std::fprintf(stderr,
                 "self-test: window.open returned a window, or the inline frame did not load or saw the bridge\n");
    return quit(d, 1);
  }
  // The script returns before its own 50 ms timer moves the top-level page, so its answer can
  // arrive ahead of that attempt. Reading the counters at once could miss the refusal; the 1500 ms
  // leave time for it.
  g_timeout_add(1500, &Guarded<&onGuardCheckDue>::call, d);
}

void startGuardCheck(Desktop* d) {
  // Set before the script starts, so a later progress call cannot begin a second check.
  d->guardCheckStarted = true;
  webkit_web_view_call_async_javascript_function(d->view, kEscapeScript, -1, nullptr, nullptr, nullptr, nullptr,
                                                 &Guarded<&onEscapeDone>::call, d);
}

}  // namespace

// The three conditions may come true in any order. A caller sets its flag first and then calls
// this, as onDrawAfterFrame does, and the call that finds all of them set starts the check.
void checkSelfTestProgress(Desktop* d) {
  if (d->options.selfTest && !d->guardCheckStarted && d->deepLinkServed && d->bridgeAnswered && d->framePainted) {
    startGuardCheck(d);
  }
}

void onFrameMessage(WebKitUserContentManager*, WebKitJavascriptResult*, gpointer data) {
  auto* d = static_cast<Desktop*>(data);
  // Ignores a message when the frame was already seen or a handler is waiting for it. A second
  // connection would overwrite the first handler's id, which could then no longer be disconnected.
  if (d->framePainted || d->drawHandler) return;
  d->drawHandler = g_signal_connect_after(d->view, "draw", G_CALLBACK(&Guarded<&onDrawAfterFrame>::call), d);
  // A page at rest may not draw again by itself, and the handler would then wait for a draw that
  // does not come.
  gtk_widget_queue_draw(GTK_WIDGET(d->view));
}

// The three printed flags show where the run stood: a 0 names the condition that never came true,
// while 1, 1, 1 means that the time ran out in the guard or bridge check.
gboolean onSelfTestTimeout(gpointer data) {
  auto* d = static_cast<Desktop*>(data);
  std::fprintf(stderr, "self-test: timed out (deep link served %d, bridge answered %d, frame painted %d)\n",
               d->deepLinkServed, d->bridgeAnswered, d->framePainted);
  quit(d, 1);
  return G_SOURCE_REMOVE;
}

}  // namespace kirav::shell::desktop
