#pragma once
// kirav-sh: the desktop application. One window "main" with a web view that shows the embedded
// page from the packaged origin, the bridge between that page and the core, the navigation
// guard and the report save service.
//
// The page's side of the desktop bridge, in the top frame only (the view must show the packaged
// origin; subframes have no bridge):
//   window.webkit.messageHandlers.kirav.postMessage({command, args})
//       JSON commands; a Promise of the result that rejects with Error(errorText)
//   window.webkit.messageHandlers.kirav.postMessage({command: "open_url", args: {url}})
//       "https:" and "mailto:" addresses to the desktop's default handler; a refused address
//       rejects with "External URL is unavailable."
//   fetch("/bridge/invoke/NAME", {method: "POST", headers: {"x-report-save-ticket": t}, body})
//       raw-body commands (commit_report_pdf): the bytes travel once, as the request body;
//       the answer is {ok: true, result} or {ok: false, error}, as in the served transport
//   window "kirav:event" CustomEvent, detail {topic, payload, generation}: events of the core.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace kirav::shell {

// Application identity, fixed at build time.
inline constexpr std::string_view kProductName = "kirav.sh";
inline constexpr std::string_view kProductVersion = "1.6.0";
inline constexpr std::string_view kPackageName = "kirav-sh";
inline constexpr std::string_view kBundleIdentifier = "sh.kirav.desktop";
inline constexpr std::string_view kShortDescription = "kirav.sh desktop client";

// The window "main".
inline constexpr int kWindowWidth = 1280;
inline constexpr int kWindowHeight = 800;
inline constexpr int kMinWindowWidth = 390;
inline constexpr int kMinWindowHeight = 640;

// The stack of the thread that builds the application context.
inline constexpr std::size_t kContextThreadStackBytes = 8u * 1024 * 1024;

struct DesktopOptions {
  enum class Mode { Window, Serve, Help, Version } mode = Mode::Window;
  std::uint16_t port = 0;        // --serve --port N
  unsigned lifetimeSeconds = 0;  // --lifetime N: quit by itself after N seconds
  // Diagnostics and test hooks, not in the usage text:
  bool selfTest = false;      // open a deep link, exit 0 once the page answered through the bridge
  bool selfTestSave = false;  // the self-test also saves a report through the save dialog
  bool blank = false;         // a blank document instead of the page (the baseline of measurements)
  bool measure = false;       // print "first-frame <CLOCK_MONOTONIC ns>" once the first frame painted
  bool automation = false;    // --automation: WebDriver (WebKitWebDriver) may drive the window
};

// Parses the arguments after the program name; nullopt and `error` set on a usage error.
std::optional<DesktopOptions> parseDesktopArgs(std::span<const std::string_view> args, std::string& error);

inline constexpr std::string_view kDesktopUsage =
    "kirav.sh desktop client\n"
    "usage: kirav-sh [--serve [--port N]] [--lifetime N]\n"
    "  (no option)    open the desktop window\n"
    "  --serve        serve the page and the bridge on 127.0.0.1 for a browser\n"
    "  --port N       the port to serve on (default: any free port)\n"
    "  --lifetime N   quit by itself after N seconds (at most 86400)\n"
    "  --help         show this text\n"
    "  --version      show the version\n"
    "environment:\n"
    "  KIRAV_PLACE_SEARCH_URL  https origin of a hosted place search (optional)\n"
    "  XDG_DATA_HOME           has kirav-sh/storage.sqlite3 (default ~/.local/share)\n"
    "  HOME                    the home folder, which holds the default data folder\n";

// The manual page kirav-sh(1) in roff, made of kDesktopUsage: its options and environment
// settings, one entry each.
std::string desktopManualPage();

// The whole application: parses the arguments, builds the context, opens the window and runs
// the event loop. Returns the process exit status.
int run(int argc, char** argv);

}  // namespace kirav::shell
