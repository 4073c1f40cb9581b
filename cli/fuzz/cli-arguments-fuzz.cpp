// The command line's argument parsing and ISO instants: NUL-separated arguments are run
// through the real command tree. An internal failure ("Something went wrong") is a crash.

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

// The command frame, the wall-time options and the time and positions commands (--tz,
// --offset, gaps and overlaps), compiled into the target.
#include "../src/cmd-positions.cpp"
#include "../src/cmd-time.cpp"
#include "../src/command.cpp"
#include "../src/instant-args.cpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);

  // ISO text alone: accepted instants print and parse back to themselves.
  try {
    const int64_t t = kirav::cli::parseIsoInstant(input);
    if (t >= -kirav::engine::kMaxDateMs && t <= kirav::engine::kMaxDateMs) {
      const std::string iso = kirav::engine::toIsoString(t);
      if (kirav::cli::parseIsoInstant(iso) != t) __builtin_trap();
    }
  } catch (const kirav::engine::PanchangError&) {
  }

  std::vector<std::string> args;
  size_t start = 0;
  while (start <= input.size() && args.size() < 12) {
    const size_t end = std::min(input.find('\0', start), input.size());
    args.push_back(input.substr(start, end - start));
    start = end + 1;
  }
  // The clock of "time now" is real: keep the run reproducible by skipping it.
  for (const auto& a : args)
    if (a == "now") return 0;
  std::ostringstream out, err;
  const int status = kirav::cli::runMain(args, out, err);
  if (status != 0 && status != 2 && status != 64) __builtin_trap();
  // Every message begins with fixed text, so user text cannot fake the internal one.
  if (out.str().starts_with("{\"error\":{\"name\":\"Error\"") || err.str().starts_with("Something went wrong"))
    __builtin_trap();
  return 0;
}
