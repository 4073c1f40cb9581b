#include <cstdio>
#include <string_view>

#include "desktop-window.hpp"

namespace kirav::shell::desktop {

// Top frame, page world: window.webkit.messageHandlers.kirav as the page expects it, relaying
// each call as JSON text over DOM events to the bridge world and back. No handler may be
// registered in the page world: that would give every frame a window.webkit of WebKit's own.
const char* const kPageBridgeScript = R"JS((() => {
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
const char* const kWorldBridgeScript = R"JS((() => {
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

namespace {

constexpr std::string_view kOpenUrlCommand = "open_url";
constexpr int kMaxQueuedEvents = 1024;

app::Outcome toOutcome(const SaveReply& reply) {
  if (reply.error) return app::Outcome::failure(std::string(saveErrorText(*reply.error)));
  if (reply.ticket) return app::Outcome::success(Json(*reply.ticket));
  return app::Outcome::success(Json(nullptr));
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

}  // namespace

void ViewEventSink::deliver(const app::Event& event) {
  if (queued_.load() >= kMaxQueuedEvents) return;  // the page is not keeping up; drop
  // Written around the payload's own text: a snapshot is large, and a copy of its tree would
  // only delay the event.
  Json head = Json::object();
  head["topic"] = event.topic;
  head["generation"] = event.generation;
  head["sentAtMs"] = event.sentAtMs;
  std::string text = runtime::writeJson(head);
  text.pop_back();  // the closing brace
  text += ",\"payload\":";
  text += runtime::writeJson(event.payload);
  text += '}';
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

namespace {

void handleBridgeMessage(JSCValue* message, WebKitScriptMessageReply* reply, Desktop* d) {
  // The signal names no sender: the bridge script is injected into the top frame only, and
  // only a view of the window "main" that shows the packaged origin may call.
  if (d->label != kMainWindowLabel || !onPackagedOrigin(d->view)) {
    webkit_script_message_reply_return_error_message(reply, "forbidden");
    return;
  }
  if (!jsc_value_is_object(message) || !onlyKnownKeys(message)) {
    webkit_script_message_reply_return_error_message(reply, std::string(app::kInvalidArguments).c_str());
    return;
  }
  std::optional<std::string> name = stringProperty(message, "command");
  if (name == kOpenUrlCommand) {
    openUrl(message, reply);
    return;
  }
  const app::CommandInfo* info =
      name && name->size() <= app::kMaxCommandNameBytes ? app::Bridge::findCommand(*name) : nullptr;
  if (!info) {
    webkit_script_message_reply_return_error_message(reply, std::string(app::kUnknownCommand).c_str());
    return;
  }

  // Raw bodies do not survive the message channel (typed arrays arrive as plain objects):
  // raw-body commands come as a POST to the packaged origin instead.
  if (info->input != app::CommandInput::JsonArguments) {
    webkit_script_message_reply_return_error_message(reply, std::string(app::kInvalidArguments).c_str());
    return;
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
    return;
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
}

}  // namespace

// A call whose handling faulted answers "failed" rather than ending the application.
gboolean onBridgeMessage(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply, gpointer data) {
  guarded(
      "bridge message", [&] { handleBridgeMessage(message, reply, static_cast<Desktop*>(data)); },
      [&] { webkit_script_message_reply_return_error_message(reply, "failed"); });
  return TRUE;
}

}  // namespace kirav::shell::desktop
