// The report engine's costs outside the PDF writer: pagination of a full-size report, the
// chunks of a 16 MiB PDF decoded into the buffer, an engine from its start to "ready", a cancel
// from the request to the end of the exchange, and the peak memory of a 16 MiB render.

#include <benchmark/benchmark.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "kirav/reports/engine-bridge.hpp"
#include "kirav/reports/laid-out-report.hpp"

namespace kp = kirav::reports;
namespace kr = kirav::runtime;

namespace {

// Follows the link to the running program and goes up two levels, so a benchmark at build/bench/x
// yields build. The engines are then found in its bin and tests folders whatever the working
// directory is, provided the benchmark stays exactly one folder below the root.
std::filesystem::path buildFolder() {
  return std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path();
}

// Spreads the text operations evenly, in rising y, over 80 page heights; 100,000 of them make
// 1,250 for each height. The keeps argument is an upper limit, not a promise, because the rows
// also stop at the end of that height.
kp::LaidOutReport syntheticReport(std::size_t operations, std::size_t keeps) {
  kp::LaidOutReport r;
  const double height = 80 * kp::kStandardPageGeometry.contentHeight();
  r.operations.reserve(operations);
  for (std::size_t i = 0; i < operations; ++i) {
    kp::TextOperation t;
    t.y = height * static_cast<double>(i) / static_cast<double>(operations);
    t.height = 11;
    t.text = "Lagna";
    t.size = 9;
    r.operations.push_back(t);
  }
  // Nested as a layout makes them: lines and rows of 14 points, groups of five rows, sections
  // of fifty.
  for (std::size_t row = 0; r.keep.size() < keeps && row * 14 + 12 < height; ++row) {
    // Fifty rows give 150 line keeps, 10 group keeps and 1 section keep, 161 in all. A limit of
    // 20,000 therefore needs about 6,200 rows, or some 87,000 points, unless the height runs out
    // first.
    const double top = static_cast<double>(row) * 14;
    // The three ranges of a row are identical, so pagination also meets duplicates.
    for (int line = 0; line < 3 && r.keep.size() < keeps; ++line) r.keep.push_back({top, top + 12});
    // Five rows end at 4 * 14 + 12 = 68, and the fifty of the next line at 49 * 14 + 12 = 698.
    // Each range thus closes exactly with its last row and stays nested; a change to the row pitch
    // must change both numbers.
    if (row % 5 == 0 && r.keep.size() < keeps) r.keep.push_back({top, top + 68});
    if (row % 50 == 0 && r.keep.size() < keeps) r.keep.push_back({top, top + 698});
  }
  // 1400 points are 100 rows, or two sections of 700. Each forced break thus falls on the top of a
  // section and never inside a keep range.
  for (int i = 1; i <= 40; ++i) r.breaks.push_back(1400.0 * i);  // chapters start at sections
  return r;
}

// One operation and no keeps, though the 40 breaks of syntheticReport remain. The text is replaced
// before the operation is copied into header and footer, so all three places carry it.
kp::LaidOutReport smallReport(std::string text) {
  kp::LaidOutReport r = syntheticReport(1, 0);
  std::get<kp::TextOperation>(r.operations[0]).text = std::move(text);
  r.header.height = 30;
  r.header.operations.push_back(r.operations[0]);
  r.footer.height = 18;
  r.footer.operations.push_back(r.operations[0]);
  return r;
}

}  // namespace

static void BM_Paginate100kOperations20kKeeps(benchmark::State& state) {
  const auto report = syntheticReport(100000, 20000);
  std::size_t pages = 0;
  for (auto _ : state) {
    const auto p = kp::paginateReport(report);
    pages = p.pages.size();
    benchmark::DoNotOptimize(pages);
  }
  state.counters["pages"] = static_cast<double>(pages);
}
BENCHMARK(BM_Paginate100kOperations20kKeeps)->Unit(benchmark::kMillisecond);

// The host's whole receive path for the chunk messages of a 16 MiB PDF: each line read by the
// result rules and decoded straight into the buffer.
static void BM_ReceiveChunks16MiB(benchmark::State& state) {
  const std::size_t size = kp::kReportEnginePdfLimit;
  kr::Bytes pdf(size);
  std::mt19937 rng(3);
  // The fixed seed gives the same bytes on every run, so results can be compared.
  for (auto& b : pdf) b = static_cast<std::uint8_t>(rng());
  // Rounds up so that a partial last chunk counts: 10 bytes in chunks of 4 give (10 + 3) / 4 = 3.
  // The std::min below then cuts that last chunk to the 2 bytes left.
  const std::size_t chunks = (size + kp::kReportEngineChunkBytes - 1) / kp::kReportEngineChunkBytes;
  std::vector<std::string> lines;
  for (std::size_t i = 0; i < chunks; ++i) {
    const std::size_t from = i * kp::kReportEngineChunkBytes;
    lines.push_back(kp::writeEngineResult(
        {1, "report-1",
         kp::ChunkResult{i, kr::base64Encode(kr::ByteView(pdf.data() + from,
                                                          std::min(kp::kReportEngineChunkBytes, size - from)))}}));
  }
  for (auto _ : state) {
    // A fresh assembler each round. It is told the chunk count and total size before the first
    // add, and the chunks then arrive in index order.
    kp::PdfChunkAssembler assembler;
    assembler.start(chunks, size);
    for (const auto& line : lines) {
      const auto read = kp::readEngineResult(line);
      // This reference points into read, which must therefore stay alive until add has returned.
      const auto& chunk = std::get<kp::ChunkResult>(read.result->body);
      if (!assembler.add(chunk.index, chunk.base64)) state.SkipWithError("chunk refused");
    }
    benchmark::DoNotOptimize(assembler.bytes().data());
  }
}
BENCHMARK(BM_ReceiveChunks16MiB)->Unit(benchmark::kMillisecond);

// Only the decoding into the buffer, as the chunk texts come out of the parsed messages.
static void BM_DecodeChunks16MiB(benchmark::State& state) {
  const std::size_t size = kp::kReportEnginePdfLimit;
  kr::Bytes pdf(size);
  std::mt19937 rng(5);
  for (auto& b : pdf) b = static_cast<std::uint8_t>(rng());
  const std::size_t chunks = (size + kp::kReportEngineChunkBytes - 1) / kp::kReportEngineChunkBytes;
  // Holds bare base64 texts instead of whole message lines. Sizes and chunk count equal those of
  // the benchmark above, so the difference between the two times is roughly the cost of reading
  // the messages.
  std::vector<std::string> texts;
  for (std::size_t i = 0; i < chunks; ++i) {
    const std::size_t from = i * kp::kReportEngineChunkBytes;
    texts.push_back(
        kr::base64Encode(kr::ByteView(pdf.data() + from, std::min(kp::kReportEngineChunkBytes, size - from))));
  }
  for (auto _ : state) {
    kp::PdfChunkAssembler assembler;
    assembler.start(chunks, size);
    for (std::size_t i = 0; i < chunks; ++i)
      if (!assembler.add(i, texts[i])) state.SkipWithError("chunk refused");
    benchmark::DoNotOptimize(assembler.bytes().data());
  }
}
BENCHMARK(BM_DecodeChunks16MiB)->Unit(benchmark::kMillisecond);

// The real engine from posix_spawn until its "ready" line has arrived (lock-down included).
static void BM_EngineStartToReady(benchmark::State& state) {
  const auto engine = buildFolder() / "bin" / "kirav-report-engine";
  if (!std::filesystem::exists(engine)) return state.SkipWithError("kirav-report-engine is not built");
  const std::string program = engine.string();
  for (auto _ : state) {
    // Named from the host's side: out carries the engine's standard output to the host, in carries
    // the host's data to the engine's standard input. Index 0 is the read end, index 1 the write
    // end.
    int out[2], in[2];
    if (::pipe(out) != 0 || ::pipe(in) != 0) return state.SkipWithError("pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    std::string g = "1";
    char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>("--generation"), g.data(), nullptr};
    // The engine starts with an empty environment, so nothing set in the host's shell affects the
    // figure.
    char* envp[] = {nullptr};
    pid_t pid = 0;
    ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, envp);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    ::close(in[0]);
    char c = 0;
    // Reads one byte at a time to stop right at the newline that ends the first line.
    while (::read(out[0], &c, 1) == 1 && c != '\n') {
    }
    // Shutting the engine down is not part of its start, so the clock stands still until the child
    // has been waited for.
    state.PauseTiming();
    ::close(in[1]);
    ::close(out[0]);
    ::waitpid(pid, nullptr, 0);
    state.ResumeTiming();
  }
}
// Real time is needed because the work happens in another process, which the host's own CPU time
// does not include.
BENCHMARK(BM_EngineStartToReady)->Unit(benchmark::kMillisecond)->UseRealTime();

// A stop requested while the engine draws, until render() has returned "cancelled" and the
// child is reaped.
static void BM_CancelSeen(benchmark::State& state) {
  const auto engine = buildFolder() / "tests" / "kirav_reports_test_engine";
  if (!std::filesystem::exists(engine)) return state.SkipWithError("kirav_reports_test_engine is not built");
  kp::ReportEngineBridge::Settings settings;
  settings.engine = engine;
  settings.engineArguments = {"--pdf", "100"};
  kp::ReportEngineBridge bridge(settings);
  const auto report = smallReport("slow");
  for (auto _ : state) {
    // A stop request cannot be taken back, so each round needs its own source.
    std::stop_source source;
    std::chrono::steady_clock::time_point stopped;
    kp::ReportRequestOptions options;
    options.stop = source.get_token();
    options.progress = [&](std::string_view, std::optional<int> completed, std::optional<int>) {
      // Waiting for the third completed step places the request in the middle of the work. An
      // empty optional never equals 3, so progress without a count is passed over. The time is
      // taken before request_stop, so whatever that call runs is included.
      if (completed == 3) {
        stopped = std::chrono::steady_clock::now();
        source.request_stop();
      }
    };
    const auto outcome = bridge.render(report, options);
    const auto seen = std::chrono::steady_clock::now() - stopped;
    // Only a "cancelled" outcome counts. The ok() test comes first so that error is read only when
    // there is one.
    if (outcome.ok() || outcome.error->code != "cancelled") state.SkipWithError("not cancelled");
    // Reports just the span from request to return; UseManualTime below makes the library use it
    // instead of timing the whole round, drawing included.
    state.SetIterationTime(std::chrono::duration<double>(seen).count());
  }
}
BENCHMARK(BM_CancelSeen)->Unit(benchmark::kMillisecond)->UseManualTime();

// The engine's peak resident memory (VmHWM of its own image, read before it is reaped) for one
// request, and the host's over the exchange. RUSAGE_CHILDREN would count the host's pages that a
// child shares while it is being spawned, so the engine's figure comes from /proc.
namespace {

// Runs one exchange by hand instead of through the bridge, because the child must still exist when
// its /proc entry is read. Returns KiB, or 0 when a pipe cannot be made or no VmHWM line is found.
std::size_t engineHighWaterKiB(const std::filesystem::path& engine, const std::vector<std::string>& extra,
                               const std::string& request) {
  int out[2], in[2];
  if (::pipe(out) != 0 || ::pipe(in) != 0) return 0;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  // The child drops the host's ends of both pipes. With its own copy of the write end of in, it
  // could never see the end of its standard input.
  posix_spawn_file_actions_addclose(&actions, in[1]);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  const std::string program = engine.string();
  std::vector<std::string> args = {program, "--generation", "1"};
  args.insert(args.end(), extra.begin(), extra.end());
  std::vector<char*> argv;
  // The pointers refer to the strings inside args, so args must be complete before this loop and
  // unchanged until the spawn; a later insertion could move the strings.
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  char* envp[] = {nullptr};
  pid_t pid = 0;
  ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp);
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  ::close(in[0]);
  // Writing needs its own thread. A request larger than the pipe's buffer blocks until the engine
  // reads, and an engine blocked on its own output waits for the host to read, so one thread doing
  // both in turn could hang.
  std::thread writer([&] {
    std::string line = request + "\n";
    std::size_t done = 0;
    while (done < line.size()) {
      // A pipe may take only part of the data, so the loop continues from the number of bytes
      // accepted.
      const ssize_t n = ::write(in[1], line.data() + done, line.size() - done);
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
  });
  // Read until the exchange's last line ("complete" or "error").
  std::string text;
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(out[0], buffer, sizeof buffer);
    if (n <= 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
    // The marker can arrive before the rest of its line, so the loop ends only once the text also
    // closes with a newline.
    if (text.find("\"type\":\"complete\"") != std::string::npos || text.find("\"type\":\"error\"") != std::string::npos)
      if (text.back() == '\n') break;
    // Keeps the host from storing the whole PDF text: past 1 MiB only the last 4,096 bytes stay.
    // That tail is far longer than either marker, so one split between two reads is still found.
    if (text.size() > (1u << 20)) text.erase(0, text.size() - 4096);
  }
  writer.join();
  std::size_t kib = 0;
  // Must come before the kill and waitpid below, since an exited process no longer shows its
  // memory lines.
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmHWM:", 0) == 0) kib = std::stoul(line.substr(6));
  ::close(in[1]);
  ::close(out[0]);
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
  return kib;
}

}  // namespace

static void BM_PeakMemory16MiB(benchmark::State& state) {
  const auto engine = buildFolder() / "tests" / "kirav_reports_test_engine";
  if (!std::filesystem::exists(engine)) return state.SkipWithError("kirav_reports_test_engine is not built");
  kp::ReportEngineBridge::Settings settings;
  settings.engine = engine;
  // Asks for a PDF of exactly the bridge's limit, the largest size this exchange is meant to
  // carry.
  settings.engineArguments = {"--pdf", std::to_string(kp::kReportEnginePdfLimit)};
  kp::ReportEngineBridge bridge(settings);
  const auto report = smallReport("Lagna");
  for (auto _ : state) {
    const auto outcome = bridge.render(report, {});
    if (!outcome.ok()) state.SkipWithError("render failed");
    benchmark::DoNotOptimize(outcome.pdf->bytes.data());
  }
  rusage self{};
  // Taken before the extra engine run below, so the buffers of that run do not raise the host's
  // figure. It is still the peak of the whole process, so earlier benchmarks count; run this one
  // alone for a figure of its own.
  getrusage(RUSAGE_SELF, &self);
  state.counters["hostPeakMiB"] = static_cast<double>(self.ru_maxrss) / 1024;
  // Starts a second engine with the same arguments and report, outside the timed loop, because the
  // bridge's own child is already reaped when render returns.
  state.counters["enginePeakMiB"] =
      static_cast<double>(
          engineHighWaterKiB(engine, settings.engineArguments, kp::writeRenderRequest(1, "report-1", report))) /
      1024;
}
BENCHMARK(BM_PeakMemory16MiB)->Unit(benchmark::kMillisecond)->Iterations(3);

// A 150-page report through the real, locked-down engine: the whole exchange from the request to
// the reassembled PDF, and the engine's peak resident memory for it.
namespace {

// Gives 9,000 text operations, 600 of them Sanskrit, with 3,000 rectangles and 150 links. All y
// values run on through one column of 150 page heights.
kp::LaidOutReport report150Pages() {
  kp::LaidOutReport r;
  r.header.height = 30;
  r.header.operations.push_back(
      kp::TextOperation{200, 4, 120, 16, "ॐ श्री गणेशाय नमः", 12, kp::ReportFont::sanskrit, {}});
  r.footer.height = 18;
  r.footer.operations.push_back(kp::TextOperation{470, 2, 40, 12, "kirav", 9, kp::ReportFont::mono, {}});
  const double h = kp::kStandardPageGeometry.contentHeight();
  for (int p = 0; p < 150; ++p) {
    const double top = p * h;
    r.anchors["p" + std::to_string(p)] = top;
    for (int i = 0; i < 60; ++i) {
      const double y = top + 10 + i * 11.5;
      if (i % 15 == 0)
        r.operations.push_back(kp::TextOperation{12, y, 300, 11, "अग्निमीळे पुरोहितं", 9, kp::ReportFont::sanskrit, {}});
      else
        r.operations.push_back(
            kp::TextOperation{12,
                              y,
                              300,
                              11,
                              "Planet " + std::to_string(i) + " in house " + std::to_string(p % 12 + 1),
                              8,
                              kp::ReportFont::regular,
                              {}});
      // Ranges of 11 at a pitch of 11.5 leave 0.5 between them, so each line is kept whole without
      // being tied to the next.
      r.keep.push_back({y, y + 11});
    }
    for (int i = 0; i < 20; ++i)
      r.operations.push_back(kp::RectOperation{0, top + i * 34, 523, 30, {0.95, 0.94, 0.9}, 0, {}, {}, false});
    // The modulo wraps the last pages to the first, page 143 to p0, so each link has its anchor.
    r.operations.push_back(kp::LinkOperation{12, top + 300, 80, 10, "#p" + std::to_string((p + 7) % 150)});
  }
  r.width = 523.28;
  r.height = 150 * h;
  return r;
}

}  // namespace

static void BM_Engine150PagesEndToEnd(benchmark::State& state) {
  const auto engine = buildFolder() / "bin" / "kirav-report-engine";
  if (!std::filesystem::exists(engine)) return state.SkipWithError("kirav-report-engine is not built");
  kp::ReportEngineBridge::Settings settings;
  settings.engine = engine;
  kp::ReportEngineBridge bridge(settings);
  const auto report = report150Pages();
  std::size_t bytes = 0;
  for (auto _ : state) {
    const auto outcome = bridge.render(report, {});
    // Returns at once, so pdf is read only after a successful render and no counters are set for a
    // failed one.
    if (!outcome.ok()) return state.SkipWithError(outcome.error->code.c_str());
    bytes = outcome.pdf->bytes.size();
  }
  state.counters["pdfMiB"] = static_cast<double>(bytes) / (1 << 20);
  // The peak comes from one more engine run after the timing. It uses the same report and no extra
  // arguments, as the bridge's settings have none here.
  state.counters["enginePeakMiB"] =
      static_cast<double>(engineHighWaterKiB(engine, {}, kp::writeRenderRequest(1, "report-1", report))) / 1024;
}
BENCHMARK(BM_Engine150PagesEndToEnd)->Unit(benchmark::kMillisecond)->Iterations(3);
