/*
 * Reads the command line into a DesktopOptions in two stages: a left-to-right scan fills the
 * fields, then the combinations are checked, so the order of the options does not matter to those
 * checks. Failure is an empty optional with the reason in error; success leaves error as it was.
 * Help and version return from inside the scan and so skip what follows them, but a bad option
 * before them still fails.
 */
#include "kirav/shell/desktop.hpp"

#include <charconv>

namespace kirav::shell {
namespace {

// The whole text must be digits: from_chars takes no sign for an unsigned type, so "-1" fails, and
// "80x" stops at the x and fails the end check. The value is compared with max before the cast, so
// 65536 is refused and not wrapped to port 0. On failure out is unchanged.
template <typename T>
bool parseNumber(std::string_view text, T max, T& out) {
  if (text.empty() || text.size() > 10) return false;
  unsigned long value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || value > static_cast<unsigned long>(max)) return false;
  out = static_cast<T>(value);
  return true;
}

}  // namespace

std::optional<DesktopOptions> parseDesktopArgs(std::span<const std::string_view> args, std::string& error) {
  DesktopOptions options;
  // Kept apart from the port itself, whose value does not tell whether the option was given.
  bool portGiven = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string_view arg = args[i];
    auto value = [&](std::string_view name) -> std::optional<std::string_view> {
      if (i + 1 >= args.size()) {
        error = std::string(name) + " needs a value";
        return std::nullopt;
      }
      // Moves the loop's own index, so the value is not read again as an option. In "--port
      // --serve" the text "--serve" is taken as the port and refused as a number.
      return args[++i];
    };
    if (arg == "--serve") {
      options.mode = DesktopOptions::Mode::Serve;
    } else if (arg == "--port") {
      auto v = value(arg);
      if (!v) return std::nullopt;
      if (!parseNumber<std::uint16_t>(*v, 65535, options.port)) {
        error = "--port needs a number from 0 to 65535";
        return std::nullopt;
      }
      portGiven = true;
    } else if (arg == "--help" || arg == "-h") {
      options.mode = DesktopOptions::Mode::Help;
      return options;
    } else if (arg == "--version") {
      options.mode = DesktopOptions::Mode::Version;
      return options;
    } else if (arg == "--self-test") {
      options.selfTest = true;
    } else if (arg == "--self-test-save") {
      options.selfTest = true;
      options.selfTestSave = true;
    } else if (arg == "--automation") {
      options.automation = true;
    } else if (arg == "--blank") {
      options.blank = true;
    } else if (arg == "--measure") {
      options.measure = true;
    } else if (arg == "--lifetime") {
      auto v = value(arg);
      if (!v) return std::nullopt;
      if (!parseNumber<unsigned>(*v, 86400, options.lifetimeSeconds)) {
        error = "--lifetime needs a number of seconds up to 86400";
        return std::nullopt;
      }
    } else {
      error = "unknown option: " + std::string(arg.substr(0, 64));
      return std::nullopt;
    }
  }
  if (portGiven && options.mode != DesktopOptions::Mode::Serve) {
    error = "--port goes with --serve";
    return std::nullopt;
  }
  if (options.mode == DesktopOptions::Mode::Serve &&
      (options.selfTest || options.blank || options.measure || options.automation)) {
    error = "--serve takes only --port and --lifetime";
    return std::nullopt;
  }
  if (options.selfTest && options.blank) {
    error = "--self-test needs the page, not --blank";
    return std::nullopt;
  }
  if (options.automation && (options.selfTest || options.measure)) {
    error = "--automation leaves the page to the driver";
    return std::nullopt;
  }
  return options;
}

}  // namespace kirav::shell
