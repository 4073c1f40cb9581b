// A stand-in for kirav-report-engine that the bridge tests start in its place.
//   --generation N --script STEP...   plays the steps: a result line to send ("{g}" and "{id}" are
//                                     replaced by the generation and the request's id), or
//                                     @read (wait for a request line), @sleep MS, @stop (SIGSTOP
//                                     itself), @close (close standard output, then wait), @exit,
//                                     @hang (wait for ever).
//   --generation N --pdf BYTES        the real request loop, locked down, with a writer that
//                                     makes a PDF-shaped file of BYTES bytes.
//   --generation N --probe PORT       locks down, then tries what the lock-down refuses and prints
//                                     one JSON line of errno values.

#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "kirav/reports/report-engine.hpp"

extern char** environ;

namespace {

using namespace kirav::reports;

// A write may take only part of the text, so the rest is offered again until nothing is left, and
// a call interrupted by a signal is repeated. False can come after some of the text has already
// gone out.
bool writeAll(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t n = ::write(fd, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    text.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

std::string replaceAll(std::string text, std::string_view from, std::string_view to) {
  // The search goes on behind the inserted text, so a replacement that contains `from` is not
  // replaced again. `from` must not be empty: it would match at every position and the loop would
  // not end.
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

// The id of the request line, read without the protocol's rules (the script plays against it).
std::string requestId(const std::string& line) {
  // The marker is 6 characters long, quotes included, hence the offsets below. It has to appear
  // without blanks, otherwise the id is `none`.
  const auto at = line.find("\"id\":\"");
  if (at == std::string::npos) return "none";
  const auto end = line.find('"', at + 6);
  return line.substr(at + 6, end - at - 6);
}

// Reads one byte at a time so that nothing behind the newline leaves the pipe; a following request
// waits there for the next @read. At the end of input it returns what has arrived, which may be
// nothing.
std::string readLine() {
  std::string line;
  char c = 0;
  while (::read(STDIN_FILENO, &c, 1) == 1 && c != '\n') line.push_back(c);
  return line;
}

int script(const std::string& generation, char** steps, int count) {
  // Used for {id} until the first @read, so a script can answer before any request has come.
  std::string id = "report-" + generation;
  for (int i = 0; i < count; ++i) {
    const std::string_view step = steps[i];
    if (step == "@read") {
      id = requestId(readLine());
    } else if (step.starts_with("@sleep ")) {
      // The 7 skips `@sleep ` with its blank. atoi needs the NUL-ended argument, which is why it
      // gets steps[i] and not the view.
      std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(steps[i] + 7)));
    } else if (step == "@stop") {
      ::raise(SIGSTOP);
    } else if (step == "@close") {
      ::close(STDOUT_FILENO);
      // The reader sees the end of the stream while the process is still alive; after 30 seconds
      // the script goes on with its next step.
      std::this_thread::sleep_for(std::chrono::seconds(30));
    } else if (step == "@exit") {
      return 0;
    } else if (step == "@hang") {
      for (;;) ::pause();
    } else {
      // Whatever matches no step above is sent as a line, a misspelt @ step included.
      const std::string line = replaceAll(replaceAll(std::string(step), "{g}", generation), "{id}", id) + "\n";
      if (!writeAll(STDOUT_FILENO, line)) return 1;
    }
  }
  for (;;) ::pause();  // stays until the bridge ends it
}

// `size` has to be at least 16, the 9 bytes of the head and the 7 of the tail, for both to stand
// whole.
kirav::runtime::Bytes fakePdf(std::size_t size) {
  kirav::runtime::Bytes bytes(size, 'x');
  static constexpr std::string_view kHead = "%PDF-1.7\n", kTail = "\n%%EOF\n";
  std::copy(kHead.begin(), kHead.end(), bytes.begin());
  std::copy(kTail.begin(), kTail.end(), bytes.end() - static_cast<long>(kTail.size()));
  // The filler depends only on the position, so equal sizes give equal files: byte 9 is 9 * 131 +
  // 7 = 1186, cut to 162. Adding on the left, instead of subtracting from `size`, keeps the
  // unsigned bound from wrapping when the size is small.
  for (std::size_t i = kHead.size(); i + kTail.size() < size; ++i) bytes[i] = static_cast<std::uint8_t>(i * 131 + 7);
  return bytes;
}

int pdf(std::int64_t generation, std::size_t size) {
  // Comes before the first request is read, so the whole loop runs under the restrictions. Exit
  // code 3 tells a failed lock-down from the 2 of wrong arguments.
  if (auto failed = lockDownReportEngine()) return 3;
  ReportEngineParts parts;
  parts.render = [size](const LaidOutReport& report, const EngineProgress& progress, std::stop_token stop) {
    // `fonts_failed` and `layout_failed` are passed here as names of stages on the way to a
    // success; they don't end the render.
    progress("fonts_failed", std::nullopt, std::nullopt);
    for (int page = 1; page <= 3; ++page) {
      // Looked at before each of the three pages; a cancelled render returns no bytes, only the
      // code.
      if (stop.stop_requested()) return EngineRenderOutcome{std::nullopt, {"cancelled", "", "stopped"}};
      progress("layout_failed", page, 3);
    }
    // A report whose first operation is the text `slow` waits here until a stop is requested,
    // looking every 5 ms. It then still returns the finished file, so the loop receives a success
    // after the stop.
    if (!report.operations.empty())
      if (const auto* text = std::get_if<TextOperation>(&report.operations.front()); text && text->text == "slow")
        while (!stop.stop_requested()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return EngineRenderOutcome{fakePdf(size), {}};
  };
  std::string line;
  // Text and newline go out from one buffer, which is kept outside the lambda so its storage
  // serves every message.
  const auto send = [&line](std::string_view text) {
    line.assign(text);
    line.push_back('\n');
    return writeAll(STDOUT_FILENO, line);
  };
  return runReportEngine(generation, STDIN_FILENO, send, parts);
}

int probe(int port) {
  if (auto failed = lockDownReportEngine()) {
    writeAll(STDOUT_FILENO, "{\"lockdown\":\"" + *failed + "\"}\n");
    return 3;
  }
  // Gives 0 for a call that was allowed. errno is read in here, so nothing that may change it can
  // stand between a call and its err.
  auto err = [](bool ok) { return ok ? 0 : errno; };
  const int s = ::socket(AF_INET, SOCK_STREAM, 0);
  const int socketErrno = err(s >= 0);
  // Stays -1 when there was no socket to connect with; errno values are positive, so the two can't
  // be confused.
  int connectErrno = -1;
  if (s >= 0) {
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connectErrno = err(::connect(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0);
  }
  int pair[2];
  const int pairErrno = err(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair) == 0);
  const int writeOpen = ::open("/tmp/kirav-engine-probe", O_WRONLY | O_CREAT, 0600);
  const int openErrno = err(writeOpen >= 0);
  const int readOpen = ::open("/proc/self/status", O_RDONLY);
  const int readErrno = err(readOpen >= 0);
  char* argv[] = {const_cast<char*>("/bin/true"), nullptr};
  char* envp[] = {nullptr};
  // A successful execve does not return, so the 0 is never printed: had it been allowed, the JSON
  // line would be absent altogether.
  const int execErrno = err(::execve("/bin/true", argv, envp) == 0);
  int environment = 0;
  for (char** e = environ; e && *e; ++e) ++environment;
  // Descriptors beyond the three pipes (the probe's own read-only open excepted).
  int extra = 0;
  // F_GETFD fails for a number that is not open. A socket, pair or writable file that was granted
  // above is still open and counts here as well.
  for (int fd = 3; fd < 64; ++fd)
    if (fd != readOpen && ::fcntl(fd, F_GETFD) != -1) ++extra;
  // Reports the soft limit, with -1 for no limit.
  auto limitOf = [](int resource) {
    rlimit r{};
    getrlimit(resource, &r);
    return r.rlim_cur == RLIM_INFINITY ? std::string("-1") : std::to_string(r.rlim_cur);
  };
  int deathSignal = 0;
  // This call writes its answer through the pointer, where 0 means that no signal is set;
  // PR_GET_NO_NEW_PRIVS below returns its answer instead.
  prctl(PR_GET_PDEATHSIG, &deathSignal, 0, 0, 0);
  const std::string limits = ",\"fsize\":" + limitOf(RLIMIT_FSIZE) + ",\"nofile\":" + limitOf(RLIMIT_NOFILE) +
                             ",\"cpu\":" + limitOf(RLIMIT_CPU) + ",\"as\":" + limitOf(RLIMIT_AS) +
                             ",\"noNewPrivs\":" + std::to_string(prctl(PR_GET_NO_NEW_PRIVS, 0, 0, 0, 0)) +
                             ",\"deathSignal\":" + std::to_string(deathSignal);
  const std::string line =
      "{\"socket\":" + std::to_string(socketErrno) + ",\"connect\":" + std::to_string(connectErrno) +
      ",\"socketpair\":" + std::to_string(pairErrno) + ",\"openWrite\":" + std::to_string(openErrno) +
      ",\"openRead\":" + std::to_string(readErrno) + ",\"execve\":" + std::to_string(execErrno) +
      ",\"environment\":" + std::to_string(environment) + ",\"descriptors\":" + std::to_string(extra) + limits + "}\n";
  writeAll(STDOUT_FILENO, line);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // Four entries are the least, which makes argv[3] valid below; `--script` may then have no steps
  // at all, while the other two modes need exactly one value.
  if (argc < 4 || std::string_view(argv[1]) != "--generation") return 2;
  const std::string generation = argv[2];
  const std::string_view mode = argv[3];
  if (mode == "--script") return script(generation, argv + 4, argc - 4);
  if (mode == "--pdf" && argc == 5) return pdf(std::atoll(argv[2]), static_cast<std::size_t>(std::atoll(argv[4])));
  if (mode == "--probe" && argc == 5) return probe(std::atoi(argv[4]));
  return 2;
}
