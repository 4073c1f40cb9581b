// kirav_serve_probe [--port N] [--lifetime SECONDS]: runs the loopback server alone, for the
// browser tests. The application itself offers the same as `kirav-sh --serve`.

#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "kirav/shell/serve.hpp"

int main(int argc, char** argv) {
  kirav::shell::ServeOptions options;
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
    } else {
      std::fputs("usage: kirav_serve_probe [--port N] [--lifetime SECONDS]\n", stderr);
      return 64;
    }
  }
  return kirav::shell::runServe(options);
}
