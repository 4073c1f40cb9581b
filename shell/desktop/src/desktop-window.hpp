#pragma once
// The parts of kirav-sh that share the window's state: start-up (desktop.cpp), the packaged
// origin's scheme (scheme.cpp), the bridge transport (bridge-transport.cpp) and the
// diagnostic runs (self-test.cpp).

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "gtk-save.hpp"
#include "guarded.hpp"
#include "kirav/app/bridge.hpp"
#include "kirav/runtime/json-text.hpp"
#include "kirav/shell/desktop.hpp"
#include "kirav/shell/navigation.hpp"
#include "kirav/shell/report-save.hpp"

namespace kirav::shell::desktop {

// The JSON of the bridge, members in insertion order.
using Json = nlohmann::ordered_json;

inline constexpr const char* kBridgeHandler = "kirav";
// The handler lives in a world of its own, reached only by the script injected into the top
// frame: the signal names no sender frame, so no other frame may see the handler at all.
inline constexpr const char* kBridgeWorld = "kirav-bridge";
inline constexpr const char* kFrameHandler = "kiravFrame";
// The home route: the page's router knows "/" (the asset table answers it with the entry
// document); "/index.html" would be a path the router has no screen for.
inline constexpr const char* kEntryUri = "kirav://app/";
// A path the asset table does not hold: the entry document must answer it.
inline constexpr const char* kSelfTestUri = "kirav://app/self-test/deep/link?check=1#top";
inline constexpr unsigned kSelfTestTimeoutSeconds = 30;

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

std::int64_t monotonicNanos();
// Runs `fn` on the main thread: at once when called there, else from its event loop.
void runOnMain(std::function<void()> fn);
bool onPackagedOrigin(WebKitWebView* view);
void quit(Desktop* d, int status);

// scheme.cpp: the embedded assets on the packaged origin, and raw-body commands as POSTs.
void onSchemeRequest(WebKitURISchemeRequest* request, gpointer desktop);

// bridge-transport.cpp
extern const char* const kPageBridgeScript;
extern const char* const kWorldBridgeScript;
void installReportHandlers(Desktop* d);
gboolean onBridgeMessage(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                         gpointer desktop);

// self-test.cpp: --measure and --self-test.
extern const char* const kFrameScript;
void onFrameMessage(WebKitUserContentManager*, WebKitJavascriptResult*, gpointer desktop);
void checkSelfTestProgress(Desktop* d);
gboolean onSelfTestTimeout(gpointer desktop);

}  // namespace kirav::shell::desktop
