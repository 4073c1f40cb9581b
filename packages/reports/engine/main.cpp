// kirav-report-engine --generation N: draws one report per process. The application starts it
// for each generation, writes requests to its standard input and reads results from its standard
// output, one JSON text per line; the process locks itself down before it reads anything.

#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <string>
#include <string_view>

#include "kirav/reports/report-document.hpp"
#include "kirav/reports/report-engine.hpp"
#include "render-call.hpp"

namespace {

bool writeAll(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t n = ::write(fd, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    text.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace kirav::reports;
  std::int64_t generation = 0;
  if (argc == 3 && std::string_view(argv[1]) == "--generation") {
    const std::string_view value = argv[2];
    const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), generation);
    if (ec != std::errc() || end != value.data() + value.size()) generation = 0;
  }
  if (!isReportEngineGeneration(generation)) {
    writeEngineDiagnostic({"worker_failed", "", "Usage: kirav-report-engine --generation N (a positive integer)."});
    return 2;
  }
  if (auto failed = lockDownReportEngine()) {
    writeEngineDiagnostic({"worker_failed", "", "Lock-down failed at " + *failed + "."});
    return 3;
  }
  ReportEngineParts parts;
  parts.render = renderWithPdfWriter;
  parts.layout = layoutPreparedReport;
  std::string line;
  const auto send = [&line](std::string_view text) {
    line.assign(text);
    line.push_back('\n');
    return writeAll(STDOUT_FILENO, line);
  };
  return runReportEngine(generation, STDIN_FILENO, send, parts);
}
