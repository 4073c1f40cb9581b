// kirav_serve_probe [--port N] [--lifetime SECONDS] [--tick]: runs the loopback server alone,
// for the browser tests. The application itself offers the same as `kirav-sh --serve`; --tick
// adds an event "probe.tick" every half second so that the page's event stream can be seen.

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <thread>

#include "kirav/app/bridge.hpp"
#include "kirav/shell/app-services.hpp"
#include "kirav/shell/serve.hpp"

int main(int argc, char** argv) {
  kirav::shell::ServeOptions options;
  bool tick = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if ((arg == "--port" || arg == "--lifetime") && i + 1 < argc) {
      char* end = nullptr;
      const unsigned long value = std::strtoul(argv[++i], &end, 10);
      if (*end != '\0' || (arg == "--port" && value > 65535) || value > 86400) {
        std::fprintf(stderr, "kirav_serve_probe: bad value for %s\n", argv[i - 1]);
        return 64;
      }
      if (arg == "--port") {
        options.port = static_cast<std::uint16_t>(value);
      } else {
        options.lifetimeSeconds = static_cast<unsigned>(value);
      }
    } else if (arg == "--tick") {
      tick = true;
    } else {
      std::fputs("usage: kirav_serve_probe [--port N] [--lifetime SECONDS] [--tick]\n", stderr);
      return 64;
    }
  }
  kirav::app::Bridge bridge;
  kirav::shell::installAppServices(bridge);
  options.bridge = &bridge;
  std::atomic<bool> done{false};
  std::thread ticker;
  if (tick) {
    ticker = std::thread([&] {
      for (int n = 1; !done; ++n) {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        bridge.events().publish("probe.tick", n, bridge.events().beginGeneration("probe.tick"));
      }
    });
  }
  const int status = kirav::shell::runServe(options);
  done = true;
  if (ticker.joinable()) ticker.join();
  return status;
}
