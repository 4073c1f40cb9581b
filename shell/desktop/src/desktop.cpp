/*
 * Turns command-line arguments into a run of the shell: usage or version text, a server, or a GTK
 * window around one WebKit view. For a window, the core's context is built first on its own
 * thread, then the web context, view and window are set up around one heap-allocated Desktop.
 * Callbacks receive that Desktop as a raw pointer, so it must outlive the main loop. Policy and
 * download handlers filter what the page may open, and work from other threads enters through
 * runOnMain. quit stores a status and stops the loop, after which runWindow waits for report
 * writes, tears down and returns the status.
 */
#include "kirav/shell/desktop.hpp"

#include <glib-unix.h>
#include <pthread.h>

#include <cstdio>
#include <ctime>
#include <exception>
#include <memory>
#include <vector>

#include "desktop-window.hpp"
#include "kirav/shell/app-services.hpp"
#include "kirav/shell/assets.hpp"
#include "kirav/shell/serve.hpp"

namespace kirav::shell {
namespace desktop {

std::atomic<int> containedFaults{0};

void recordContainedFault(const char* where) noexcept {
  ++containedFaults;
  std::fprintf(stderr, "kirav-sh: a fault in a %s was contained\n", where);
}

std::int64_t monotonicNanos() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  // The cast widens the seconds before the multiplication, so the product is computed in 64 bits:
  // 12 s and 5 ns give 12,000,000,005.
  return static_cast<std::int64_t>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

// Runs `fn` on the main thread: at once when called there, else from its event loop, ahead of
// drawing and input (replies and events of the core are what the page is waiting for).
void runOnMain(std::function<void()> fn) {
  // The task needs a heap copy because it may run after this call has returned. The destroy
  // callback below frees it on both paths, immediate or queued.
  auto* heap = new std::function<void()>(std::move(fn));
  g_main_context_invoke_full(
      nullptr, G_PRIORITY_HIGH,
      [](gpointer p) -> gboolean {
        guarded(
            "main-thread task", [p] { (*static_cast<std::function<void()>*>(p))(); }, [] {});
        // Any other answer would run the same task again.
        return G_SOURCE_REMOVE;
      },
      heap, [](gpointer p) { delete static_cast<std::function<void()>*>(p); });
}

bool onPackagedOrigin(WebKitWebView* view) {
  // The URI is null until something has been loaded, which counts as not being on the packaged
  // origin.
  const char* uri = webkit_web_view_get_uri(view);
  return uri && same_origin(uri, kPackagedOrigin);
}

void quit(Desktop* d, int status) {
  d->exitStatus = status;
  // gtk_main_quit needs a running loop, hence the level test. The status is stored first because
  // runWindow reads it once the loop has ended.
  if (gtk_main_level() > 0) gtk_main_quit();
}

namespace {

constexpr int kMaxReloadsAfterCrash = 3;
// In microseconds, to be added to g_get_monotonic_time: 30 * 1,000,000 = 30,000,000.
constexpr gint64 kMaxExitWaitMicros = 30 * G_USEC_PER_SEC;

// ---- The navigation guard

gboolean decidePolicy(WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, Desktop* d) {
  // Each branch settles the decision with use or ignore and returns TRUE, which keeps WebKit's
  // default handler from deciding as well.
  switch (type) {
    case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION: {
      WebKitNavigationAction* action =
          webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
      const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
      // A missing URI is judged as an empty string, so the guard still gives the verdict.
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
  // Reached only for a decision type outside the three cases above, which is refused.
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

// A decision that faulted is a refusal.
gboolean onDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer data) {
  // The plain Guarded wrapper does not fit here: its zero answer, FALSE, would pass the decision
  // on to WebKit's default handler, which lets it proceed. The fallback therefore ignores the
  // decision and claims it with TRUE.
  return guarded(
      "navigation decision", [&] { return decidePolicy(decision, type, static_cast<Desktop*>(data)); },
      [&] {
        webkit_policy_decision_ignore(decision);
        return TRUE;
      });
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

// A crashed page is loaded again, a few times; a page that keeps crashing stays blank rather
// than spin.
void onWebProcessTerminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason, gpointer data) {
  std::fprintf(stderr, "kirav-sh: the web process ended (%s)\n",
               reason == WEBKIT_WEB_PROCESS_CRASHED ? "crashed" : "out of memory or terminated");
  auto* d = static_cast<Desktop*>(data);
  // In a self-test a lost web process is a failed run, so it ends with status 1 instead of
  // reloading.
  if (d->options.selfTest) return quit(d, 1);
  // The counter is compared before it is raised: the first three crashes reload the page, and the
  // fourth finds it at 3 and returns.
  if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API || d->reloadsAfterCrash >= kMaxReloadsAfterCrash) return;
  ++d->reloadsAfterCrash;
  d->framePainted = false;  // measured runs report the reloaded page's first frame too
  webkit_web_view_load_uri(view, kEntryUri);
}

// ---- Start-up

void* buildContextThread(void* data) {
  // The pair carries the target in and any exception out. No lock is needed, since buildContext
  // reads both only after joining this thread.
  auto* job = static_cast<std::pair<Context*, std::exception_ptr>*>(data);
  try {
    // The packaged origin is a constant; the guard cannot work without it.
    if (!allows_packaged_navigation(kPackagedOrigin)) g_error("constant packaged origin");
    decompressAllAssets();
    job->first->bridge = std::make_unique<app::Bridge>();
    installAppServices(*job->first->bridge);
  } catch (...) {
    // An exception leaving a thread's start function would end the process, so it is stored for
    // buildContext to turn into an exit status.
    job->second = std::current_exception();
  }
  return nullptr;
}

// Builds the context on a thread of its own with an 8 MiB stack and waits for it.
int buildContext(Context& context) {
  // The job lives on this stack frame, which the new thread may use only because the join below
  // comes before every return once the thread exists.
  std::pair<Context*, std::exception_ptr> job{&context, nullptr};
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_t thread{};
  // The thread is created only if the stack size was accepted, so the context is never built on a
  // default-sized stack.
  bool created = pthread_attr_setstacksize(&attr, kContextThreadStackBytes) == 0 &&
                 pthread_create(&thread, &attr, buildContextThread, &job) == 0;
  pthread_attr_destroy(&attr);
  if (!created) {
    std::fputs("unable to create thread with 8MiB stack\n", stderr);
    return 101;
  }
  pthread_setname_np(thread, "kirav-context");
  pthread_join(thread, nullptr);
  // Two signs of failure are checked: a stored exception and a bridge that was never set.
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
  // A repeated request gets the existing view, so automation cannot open a second window.
  if (!d->view) createWindow(d, true);
  return d->view;
}

void onAutomationStarted(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, std::string(kPackageName).c_str());
  webkit_application_info_set_version(info, 1, 6, 0);
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(&Guarded<&onAutomationCreateView>::call), data);
}

// Nothing the web view keeps (caches, storage of its own) outlives the process: the page keeps
// its data in the core's device storage.
WebKitWebContext* createWebContext(Desktop* d) {
  // The order matters below: the sandbox setting and the scheme must be in place before a view of
  // this context starts a web process.
  WebKitWebContext* web = webkit_web_context_new_ephemeral();
  // Each web process runs in a bubblewrap sandbox.
  webkit_web_context_set_sandbox_enabled(web, TRUE);
  webkit_web_context_set_cache_model(web, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  std::string scheme(kPackagedScheme);
  webkit_web_context_register_uri_scheme(web, scheme.c_str(), onSchemeRequest, d, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(web);
  // Marks the scheme as secure, so WebKit does not treat its content as insecure the way it does
  // plain HTTP. The next call lets requests to the scheme take part in CORS.
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
  g_signal_connect(web, "download-started", G_CALLBACK(&Guarded<&onDownloadStarted>::call), d);
  if (d->options.automation) {
    webkit_web_context_set_automation_allowed(web, TRUE);
    g_signal_connect(web, "automation-started", G_CALLBACK(&Guarded<&onAutomationStarted>::call), d);
  }
  return web;
}

WebKitWebView* createWebView(Desktop* d, bool automation) {
  WebKitWebContext* web = d->webContext;

  WebKitUserContentManager* content = webkit_user_content_manager_new();
  // The signal is connected before the handler is registered, so no early message is missed. The
  // detail after the colons must equal kBridgeHandler.
  g_signal_connect(content, "script-message-with-reply-received::kirav", G_CALLBACK(onBridgeMessage), d);
  webkit_user_content_manager_register_script_message_handler_with_reply(content, kBridgeHandler, kBridgeWorld);
  // One script runs in the bridge's private world and one in the page's own. Both are injected at
  // document start, ahead of the page's scripts, and in the top frame only.
  WebKitUserScript* scripts[] = {
      webkit_user_script_new_for_world(kWorldBridgeScript, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                       WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, kBridgeWorld, nullptr, nullptr),
      webkit_user_script_new(kPageBridgeScript, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr)};
  for (WebKitUserScript* script : scripts) {
    webkit_user_content_manager_add_script(content, script);
    webkit_user_script_unref(script);
  }
  // The frame handler exists only in diagnostic runs, in the same private world as the bridge.
  if (d->options.measure || d->options.selfTest) {
    g_signal_connect(content, "script-message-received::kiravFrame", G_CALLBACK(&Guarded<&onFrameMessage>::call), d);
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

  // The web context, content manager and automation flag are construct-only properties, so they
  // must be given here and cannot be set on a finished view.
  auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web, "user-content-manager", content,
                                            "settings", settings, "is-controlled-by-automation",
                                            automation ? TRUE : FALSE, nullptr));
  // The view holds its own references to both objects, so the local ones are dropped.
  g_object_unref(settings);
  g_object_unref(content);
  // Connected directly, because onDecidePolicy brings its own guard with a refusing fallback.
  g_signal_connect(view, "decide-policy", G_CALLBACK(onDecidePolicy), d);
  g_signal_connect(view, "create", G_CALLBACK(&Guarded<&onCreate>::call), d);
  g_signal_connect(view, "web-process-terminated", G_CALLBACK(&Guarded<&onWebProcessTerminated>::call), d);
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
                     // This also fires when runWindow destroys the window after the loop has
                     // ended; the level is then 0 and nothing is left to quit. Closing the window
                     // leaves exitStatus as it was.
                     if (gtk_main_level() > 0) gtk_main_quit();
                   }),
                   nullptr);

  // The view starts with a floating reference, which the container takes over below. From then on
  // the window owns it and d->view only borrows it.
  d->view = createWebView(d, automation);
  // WebDriver closes its window by closing the view.
  g_signal_connect(d->view, "close", G_CALLBACK(+[](WebKitWebView*, gpointer w) { gtk_widget_destroy(GTK_WIDGET(w)); }),
                   window);
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(d->view));
  d->window = window;
  // The dialog needs the window as its parent, and the save commands are built from the dialog, so
  // this order is fixed.
  d->dialog = std::make_unique<GtkSaveDialog>(GTK_WINDOW(window));
  d->saveCommands = std::make_unique<ReportSaveCommands>(d->saveState, *d->dialog, d->runner);
  gtk_widget_show_all(window);
  // Under automation nothing is loaded here, which leaves the first navigation to the WebDriver
  // client.
  if (!automation) webkit_web_view_load_uri(d->view, d->options.selfTest ? kSelfTestUri : kEntryUri);
}

int runWindow(const DesktopOptions& options) {
  auto d = std::make_unique<Desktop>();
  d->options = options;
  // Built before GTK starts, so a failure returns its status without a window or display.
  if (int status = buildContext(d->context); status != 0) return status;

  g_set_prgname(std::string(kPackageName).c_str());
  g_set_application_name(std::string(kProductName).c_str());
  // Unlike gtk_init, this reports a missing display instead of ending the process.
  if (!gtk_init_check(nullptr, nullptr)) {
    std::fputs("kirav-sh: an error occurred while running the application: no display\n", stderr);
    return 1;
  }
  installReportHandlers(d.get());
  auto sink = std::make_shared<ViewEventSink>(d.get(), d->alive);
  // The sink is connected before a window exists, so it is in place when the page first loads.
  app::EventHub::SinkId sinkId = d->context.bridge->events().connect(sink);

  d->webContext = createWebContext(d.get());
  // With automation the window is created later, by onAutomationCreateView.
  if (!options.automation) createWindow(d.get(), false);
  auto onSignal = +[](gpointer p) -> gboolean {
    quit(static_cast<Desktop*>(p), 0);
    return G_SOURCE_REMOVE;
  };
  // GLib dispatches these from the main loop rather than inside the signal handler, so calling GTK
  // from onSignal is allowed.
  g_unix_signal_add(SIGINT, onSignal, d.get());
  g_unix_signal_add(SIGTERM, onSignal, d.get());
  if (options.selfTest) g_timeout_add_seconds(kSelfTestTimeoutSeconds, &Guarded<&onSelfTestTimeout>::call, d.get());
  // The same callback ends a timed run with status 0; a lifetime of 0 sets no limit.
  if (options.lifetimeSeconds > 0) g_timeout_add_seconds(options.lifetimeSeconds, onSignal, d.get());

  gtk_main();

  // A report being written is finished before the process ends, so no save is cut short.
  gint64 deadline = g_get_monotonic_time() + kMaxExitWaitMicros;
  while (d->activeWrites.load() > 0 && g_get_monotonic_time() < deadline) g_main_context_iteration(nullptr, TRUE);

  // The sink leaves the hub before the alive flag it shares turns false, and both happen before
  // the view goes away.
  d->context.bridge->events().disconnect(sinkId);
  d->alive->store(false);
  if (d->window && GTK_IS_WIDGET(d->window)) gtk_widget_destroy(d->window);
  d->view = nullptr;
  if (d->webContext) g_object_unref(d->webContext);
  return d->exitStatus;
}

}  // namespace
}  // namespace desktop

int run(int argc, char** argv) {
  // Skips the program name: argc 3 gives two arguments, and argc 0 gives an empty list instead of
  // stepping past the end.
  std::vector<std::string_view> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  std::string error;
  std::optional<DesktopOptions> options = parseDesktopArgs(args, error);
  if (!options) {
    std::fprintf(stderr, "kirav-sh: %s\n%s", error.c_str(), std::string(kDesktopUsage).c_str());
    // Bad arguments send the usage to stderr with 64, while Help prints the same text to stdout
    // with 0.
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
  // Failures that runWindow detects come back as its return value; an exception becomes 101, the
  // status buildContext also uses.
  try {
    return desktop::runWindow(*options);
  } catch (const std::exception&) {
    std::fputs("kirav-sh: an error occurred while running the application\n", stderr);
    return 101;
  }
}

}  // namespace kirav::shell
