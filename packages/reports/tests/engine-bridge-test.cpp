// The bridge against engines that misbehave (a stand-in process plays each fault from a table),
// the PDF's reassembly at the chunk bounds, the stall timer on a stopped child, the lock-down as
// the child sees it, and the exchange's rules fed as texts.

#include "kirav/reports/engine-bridge.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "kirav/reports/report-engine.hpp"

namespace kirav::reports {
namespace {

using runtime::Bytes;
using runtime::Json;

// Reads the running binary's own path through /proc, so both engine paths hold whatever the
// working directory is. This works only where /proc exists; read_symlink throws if the link cannot
// be read.
std::filesystem::path testsFolder() { return std::filesystem::read_symlink("/proc/self/exe").parent_path(); }
std::filesystem::path testEngine() { return testsFolder() / "kirav_reports_test_engine"; }
// Expects the layout <build>/tests beside <build>/bin: the program is looked up one level above
// the tests folder, then under bin.
std::filesystem::path realEngine() { return testsFolder().parent_path() / "bin" / "kirav-report-engine"; }

// The same text operation goes into the body, the header and the footer, so a report counts as
// filled in all three places. The file name is fixed because several tests compare the PDF's name
// with it.
LaidOutReport smallReport(std::string text = "Lagna") {
  LaidOutReport r;
  TextOperation t;
  t.height = 12;
  t.text = std::move(text);
  t.size = 10;
  r.operations.push_back(t);
  r.header.height = 30;
  r.header.operations.push_back(t);
  r.footer.height = 18;
  r.footer.operations.push_back(t);
  r.filename = "ravi-guidebook.pdf";
  return r;
}

// The size must be at least 16: the head takes 9 bytes and the tail 7, and both are copied without
// a check.
Bytes fakePdf(std::size_t size) {  // the stand-in engine's writer, byte for byte
  Bytes bytes(size, 'x');
  static constexpr std::string_view kHead = "%PDF-1.7\n", kTail = "\n%%EOF\n";
  std::copy(kHead.begin(), kHead.end(), bytes.begin());
  std::copy(kTail.begin(), kTail.end(), bytes.end() - static_cast<long>(kTail.size()));
  // Fills only what lies between head and tail. For size 100 that is offsets 9 to 92, with the
  // tail at 93 to 99. The byte follows from its offset, so a shifted or lost byte changes the
  // hash.
  for (std::size_t i = kHead.size(); i + kTail.size() < size; ++i) bytes[i] = static_cast<std::uint8_t>(i * 131 + 7);
  return bytes;
}

// Builds one result message with the placeholders {g} and {id} still in it, since the generation
// is not known when the test tables are written. `rest` is raw JSON without its leading comma; an
// empty one adds nothing.
std::string line(std::string_view type, std::string_view rest = "") {
  std::string out = R"({"version":1,"generation":{g},"id":"{id}","type":")" + std::string(type) + "\"";
  if (!rest.empty()) out += "," + std::string(rest);
  return out + "}";
}
// Carries no id: "ready" comes before the engine has been given a request whose id it could
// repeat.
const std::string kReady = R"({"version":1,"generation":{g},"type":"ready"})";
// The smallest document these tests use: 9 bytes of head and 6 of end marker, sharing one newline.
// That is where the 15 in the transfer and complete messages comes from.
const std::string kPdf15 = "%PDF-1.7\n%%EOF\n";
std::string b64(std::string_view bytes) { return runtime::base64Encode(bytes); }
// The base64 text goes in unchecked, which lets the tables send wrong padding and oversized chunks
// through the same helper.
std::string chunk(int index, std::string_view base64) {
  return line("chunk", "\"index\":" + std::to_string(index) + ",\"base64\":\"" + std::string(base64) + "\"");
}
std::string transfer(int chunks, std::size_t bytes) {
  return line("transfer", "\"chunks\":" + std::to_string(chunks) + ",\"bytes\":" + std::to_string(bytes));
}
// Repeats the numbers of transfer(). They are passed separately so that a case can make the two
// messages disagree.
std::string complete(int chunks, std::size_t bytes) {
  return line("complete", "\"chunks\":" + std::to_string(chunks) + ",\"bytes\":" + std::to_string(bytes));
}
// A negative count leaves its key out of the message, so progress without numbers and progress
// with "completed" and "total" both come from here.
std::string progress(std::string_view stage, int completed = -1, int total = -1) {
  std::string rest = "\"stage\":\"" + std::string(stage) + "\"";
  if (completed >= 0) rest += ",\"completed\":" + std::to_string(completed);
  if (total >= 0) rest += ",\"total\":" + std::to_string(total);
  return line("progress", rest);
}

// waitpid gives 0 for a child that still runs and a pid for one that ended but was not collected.
// Only -1 with ECHILD means there are no children at all, so this checks that the bridge both
// ended its process and reaped it.
bool noChildLeft() { return ::waitpid(-1, nullptr, WNOHANG) == -1 && errno == ECHILD; }

struct Played {
  ReportEngineOutcome outcome;
  std::vector<std::string> stages;
};

// Runs one request against the test engine, with each step passed as one command-line argument
// after --script. The engine path and arguments in `settings` are overwritten; the timers and
// limits of the caller are kept.
Played play(std::vector<std::string> steps, ReportEngineBridge::Settings settings = {}) {
  settings.engine = testEngine();
  settings.engineArguments = {"--script"};
  settings.engineArguments.insert(settings.engineArguments.end(), steps.begin(), steps.end());
  ReportEngineBridge bridge(settings);
  Played played;
  ReportRequestOptions options;
  options.progress = [&](std::string_view stage, std::optional<int>, std::optional<int>) {
    played.stages.emplace_back(stage);
  };
  played.outcome = bridge.render(smallReport(), options);
  return played;
}

TEST(ReportEngineBridge, EachMisbehaviourEndsWithItsCode) {
  const std::string good = b64(kPdf15);
  // One complete, valid transfer. Cases that expect a message to be ignored append it: if the PDF
  // still arrives, the extra message had no effect.
  const std::vector<std::string> goodTail = {transfer(1, 15), chunk(0, good), complete(1, 15)};
  auto with = [](std::vector<std::string> head, const std::vector<std::string>& tail) {
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
  };
  // The default limits are two minutes of stall and ten minutes in total, so a row that does not
  // lower them cannot run into a timer during a normal run. Rows about timeouts lower just the
  // limit they are meant to hit.
  struct Case {
    const char* name;
    std::vector<std::string> steps;
    const char* code;  // nullptr: the PDF arrives
    std::int64_t stallMs = 120000;
    std::int64_t capMs = 600000;
    std::size_t progressLimit = 1000;
  };
  // Thirty messages without a pause, each different from the one before. With a limit of 20 the
  // count ends the request, long before the stall timer of 120000 ms could.
  std::vector<std::string> alternating = {kReady, "@read"};
  for (int i = 0; i < 30; ++i) alternating.push_back(progress(i % 2 ? "fonts_failed" : "layout_failed"));
  alternating.push_back("@hang");
  // Forty changes 50 ms apart take about 2 seconds. Each one re-arms the stall timer, so only the
  // cap on the whole generation, set to 500 ms, can stop this engine.
  std::vector<std::string> slowAlternating = {kReady, "@read"};
  for (int i = 0; i < 40; ++i) {
    slowAlternating.push_back(progress(i % 2 ? "fonts_failed" : "layout_failed"));
    slowAlternating.push_back("@sleep 50");
  }
  // The same message every 50 ms for about a second, under a stall limit of 300 ms. If repeats
  // re-armed the timer, the 50 ms gaps would never reach the limit and the request would not time
  // out.
  std::vector<std::string> repeating = {kReady, "@read"};
  for (int i = 0; i < 20; ++i) {
    repeating.push_back(progress("layout_failed", 1, 3));
    repeating.push_back("@sleep 50");
  }
  // Some rows rest on arithmetic. 15 bytes fit one chunk, so announcing two is wrong, while 24577
  // bytes need two. "QQ==" is the one byte 'A'; "QR==" gives the same byte but leaves the unused
  // bits as 0001. "QUJD" decodes to three bytes where two were announced. Order, count and content
  // errors of the transfer give "encoding_failed"; broken messages and an engine that goes away
  // give "worker_failed".
  const std::vector<Case> cases = {
      {"well behaved", with({kReady, "@read", progress("fonts_failed")}, goodTail), nullptr},
      {"a second ready is ignored", with({kReady, kReady, "@read", kReady}, goodTail), nullptr},
      {"another generation is ignored",
       with({kReady, "@read", R"({"version":1,"generation":987654,"id":"{id}","type":"error","code":"fonts_failed"})"},
            goodTail),
       nullptr},
      {"another id is ignored",
       with({kReady, "@read", R"({"version":1,"generation":{g},"id":"report-0","type":"error","code":"fonts_failed"})"},
            goodTail),
       nullptr},
      {"an error before the request is sent is ignored",
       with({R"({"version":1,"generation":{g},"id":"{id}","type":"error","code":"fonts_failed"})", kReady, "@read"},
            goodTail),
       nullptr},
      {"never ready", {"@hang"}, "worker_timeout", 300},
      {"silent after the request", {kReady, "@read", "@hang"}, "worker_timeout", 300},
      {"not JSON", {kReady, "@read", "{not json"}, "worker_failed"},
      {"an unknown key", {kReady, "@read", line("progress", R"("stage":"fonts_failed","extra":1)")}, "worker_failed"},
      {"version 2",
       {kReady, "@read", R"({"version":2,"generation":{g},"id":"{id}","type":"progress","stage":"fonts_failed"})"},
       "worker_failed"},
      {"a stage that is no failure code", {kReady, "@read", progress("drawing")}, "worker_failed"},
      {"a message past 34816 characters", {kReady, "@read", chunk(0, std::string(40000, 'A'))}, "worker_failed"},
      {"a bootstrap error",
       {R"({"version":1,"generation":{g},"id":"bootstrap","type":"error","code":"fonts_failed"})"},
       "worker_failed"},
      {"an error with its code", {kReady, "@read", line("error", R"("code":"artwork_failed")")}, "artwork_failed"},
      {"completed above total", {kReady, "@read", progress("layout_failed", 4, 3)}, "worker_failed"},
      {"progress after the transfer began",
       {kReady, "@read", transfer(1, 15), progress("layout_failed")},
       "worker_failed"},
      {"a second transfer", {kReady, "@read", transfer(1, 15), transfer(1, 15)}, "encoding_failed"},
      {"a chunk count that does not fit the bytes", {kReady, "@read", transfer(2, 15)}, "encoding_failed"},
      {"a chunk before the transfer", {kReady, "@read", chunk(0, good)}, "encoding_failed"},
      {"chunk 1 before chunk 0", {kReady, "@read", transfer(2, 24577), chunk(1, "QQ==")}, "encoding_failed"},
      {"non-zero bits before the padding", {kReady, "@read", transfer(1, 1), chunk(0, "QR==")}, "encoding_failed"},
      {"a final chunk longer than what is missing",
       {kReady, "@read", transfer(1, 2), chunk(0, "QUJD")},
       "encoding_failed"},
      {"a chunk past the count", {kReady, "@read", transfer(1, 15), chunk(0, good), chunk(1, good)}, "encoding_failed"},
      {"complete before every chunk", {kReady, "@read", transfer(2, 24577), complete(2, 24577)}, "encoding_failed"},
      {"complete with other bytes",
       {kReady, "@read", transfer(1, 15), chunk(0, good), complete(1, 14)},
       "encoding_failed"},
      {"bytes that are no PDF",
       {kReady, "@read", transfer(1, 15), chunk(0, b64("hello, world!!!")), complete(1, 15)},
       "encoding_failed"},
      {"no end marker at the end",
       {kReady, "@read", transfer(1, 16), chunk(0, b64("%PDF-1.7\n%%EOFx")), complete(1, 16)},
       "encoding_failed"},
      {"exits before complete", {kReady, "@read", transfer(1, 15), "@exit"}, "worker_failed"},
      {"closes its output before complete", {kReady, "@read", "@close"}, "worker_failed"},
      {"alternating progress past the message cap", alternating, "worker_timeout", 120000, 600000, 20},
      {"alternating progress past the generation cap", slowAlternating, "worker_timeout", 120000, 500},
      {"a repeated progress message does not re-arm", repeating, "worker_timeout", 300},
  };
  // Each case gets its own bridge and its own process, so a failure in one row cannot leave state
  // behind for the next.
  for (const auto& c : cases) {
    ReportEngineBridge::Settings settings;
    settings.stallMs = c.stallMs;
    settings.capMs = c.capMs;
    settings.progressLimit = c.progressLimit;
    const auto played = play(c.steps, settings);
    if (!c.code) {
      ASSERT_TRUE(played.outcome.ok()) << c.name << ": " << played.outcome.error->code;
      // The bytes come from the engine but the file name comes from the report that was sent, as
      // no scripted message carries a name.
      EXPECT_EQ(runtime::textOf(played.outcome.pdf->bytes), kPdf15) << c.name;
      EXPECT_EQ(played.outcome.pdf->filename, "ravi-guidebook.pdf") << c.name;
    } else {
      ASSERT_FALSE(played.outcome.ok()) << c.name;
      EXPECT_EQ(played.outcome.error->code, c.code) << c.name;
    }
    // Checked on success and on failure alike, as each way out of render has to collect the child
    // before it returns.
    EXPECT_TRUE(noChildLeft()) << c.name;
  }
}

// Three progress messages are sent but 1 of 3 appears twice in a row, so the callback sees two: 1
// of 3 and 2 of 3.
TEST(ReportEngineBridge, RepeatedProgressIsPassedOnOnce) {
  const std::string good = b64(kPdf15);
  const auto played = play({kReady, "@read", progress("layout_failed", 1, 3), progress("layout_failed", 1, 3),
                            progress("layout_failed", 2, 3), transfer(1, 15), chunk(0, good), complete(1, 15)});
  ASSERT_TRUE(played.outcome.ok());
  EXPECT_EQ(played.stages.size(), 2u);
}

// A stopped process handles no ordinary signal and does not react to its input closing until it is
// continued; SIGKILL still ends it. The bridge must therefore neither ask politely nor wait for an
// exit by itself.
TEST(ReportEngineBridge, StoppedChildTimesOutAndLeavesNoProcess) {
  ReportEngineBridge::Settings settings;
  settings.stallMs = 300;
  const auto started = std::chrono::steady_clock::now();
  const auto played = play({kReady, "@read", "@stop"}, settings);
  ASSERT_FALSE(played.outcome.ok());
  EXPECT_EQ(played.outcome.error->code, "worker_timeout");
  // The engine had reported ready and read the request, so the timeout belongs to "render" and no
  // longer to "bootstrap".
  EXPECT_EQ(played.outcome.error->phase, "render");
  // Leaves wide room above the 300 ms stall limit, yet far below the usual 120000 ms, so the test
  // fails if the shorter setting is not used.
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
  EXPECT_TRUE(noChildLeft());
}

TEST(ReportEngineBridge, PdfReassemblesAtTheChunkBounds) {
  // One byte below a full chunk, exactly one chunk, one byte into a second chunk, and 16 MiB,
  // which is the largest size accepted and takes 683 chunks.
  for (std::size_t size : {std::size_t{24575}, std::size_t{24576}, std::size_t{24577}, std::size_t{16777216}}) {
    ReportEngineBridge::Settings settings;
    settings.engine = testEngine();
    settings.engineArguments = {"--pdf", std::to_string(size)};
    ReportEngineBridge bridge(settings);
    std::vector<std::string> stages;
    ReportRequestOptions options;
    options.progress = [&](std::string_view stage, std::optional<int>, std::optional<int>) {
      stages.emplace_back(stage);
    };
    const auto outcome = bridge.render(smallReport(), options);
    ASSERT_TRUE(outcome.ok()) << size << ": " << outcome.error->code;
    // Comparing hashes keeps the failure text to two short strings; comparing the arrays could
    // print megabytes.
    EXPECT_EQ(runtime::sha256Hex(outcome.pdf->bytes), runtime::sha256Hex(fakePdf(size))) << size;
    EXPECT_EQ(stages.size(), 4u) << size;  // fonts, then three pages
    EXPECT_TRUE(noChildLeft());
  }
}

// The same bounds without a process: the test cuts the bytes itself and feeds them in order
// through start, add and complete. Size 1 can be used here because the assembler does not ask for
// a PDF head or end marker.
TEST(ReportEngineBridge, AssemblerTakesExactlyTheAnnouncedBytes) {
  for (std::size_t size :
       {std::size_t{1}, std::size_t{24575}, std::size_t{24576}, std::size_t{24577}, std::size_t{16777216}}) {
    Bytes bytes(size);
    // Takes bits 13 to 20 of the product, so the pattern repeats only after 2097152 bytes.
    // Neighbouring chunks of 24576 bytes differ, and two swapped chunks would change the hash.
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>((i * 2654435761u) >> 13);
    // Division rounded up: 24576 bytes give 1 chunk, 24577 give 2.
    const std::size_t chunks = (size + kReportEngineChunkBytes - 1) / kReportEngineChunkBytes;
    PdfChunkAssembler assembler;
    ASSERT_TRUE(assembler.start(chunks, size)) << size;
    for (std::size_t i = 0; i < chunks; ++i) {
      // Every chunk but the last is full; the last takes what is left. For 24577 bytes, chunk 1
      // starts at 24576 and holds a single byte.
      const std::size_t from = i * kReportEngineChunkBytes;
      const auto text =
          runtime::base64Encode(runtime::ByteView(bytes.data() + from, std::min(kReportEngineChunkBytes, size - from)));
      ASSERT_TRUE(assembler.add(i, text)) << size << " chunk " << i;
    }
    EXPECT_TRUE(assembler.complete(chunks, size)) << size;
    EXPECT_EQ(runtime::sha256Hex(assembler.bytes()), runtime::sha256Hex(bytes)) << size;
  }
  PdfChunkAssembler tooLarge;
  // One byte above the limit. 683 full chunks could hold 16785408 bytes, so the count fits the
  // size and only the byte limit can refuse it. The message reader has to refuse the same numbers.
  EXPECT_FALSE(tooLarge.start(683, 16777217));
  EXPECT_FALSE(readEngineResult(
                   R"({"version":1,"generation":1,"id":"report-1","type":"transfer","chunks":683,"bytes":16777217})")
                   .ok());
}

TEST(ReportEngineBridge, LockedDownChildReachesNothing) {
  // A loopback listener, left inheritable on purpose: the child must neither keep it nor connect.
  const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(listener, 0);
  // The port stays zero, so the kernel picks a free one at bind; getsockname then tells which, and
  // the probe gets that number. A fixed port could clash with another process.
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  ASSERT_EQ(::listen(listener, 4), 0);
  socklen_t length = sizeof addr;
  ::getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &length);
  // The probe runs in the locked-down process and reports as JSON what each attempt gave: 0 where
  // it went through, an errno where it was refused.
  const std::string command =
      testEngine().string() + " --generation 1 --probe " + std::to_string(ntohs(addr.sin_port)) + " 2>/dev/null";
  FILE* pipe = ::popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  char buffer[2048] = {};
  // Only the first line is read, so the whole JSON report must stand on one line and fit into 2047
  // characters.
  ASSERT_NE(std::fgets(buffer, sizeof buffer, pipe), nullptr);
  ::pclose(pipe);
  const auto probe = runtime::parseJson(buffer);
  ASSERT_TRUE(probe.ok()) << buffer;
  const Json& p = probe.value();
  EXPECT_EQ(p["socket"], EPERM) << buffer;
  EXPECT_EQ(p["connect"], -1) << buffer;  // no socket to connect with
  EXPECT_EQ(p["socketpair"], EPERM) << buffer;
  EXPECT_EQ(p["openWrite"], EPERM) << buffer;
  // Reading a file still has to work after the lock-down, in contrast to opening one for writing,
  // which gives EPERM.
  EXPECT_EQ(p["openRead"], 0) << buffer;
  EXPECT_EQ(p["execve"], EPERM) << buffer;
  // popen hands the shell's environment on to the child, so a count of 0 means the engine cleared
  // it itself.
  EXPECT_EQ(p["environment"], 0) << buffer;
  EXPECT_EQ(p["descriptors"], 0) << buffer;
  EXPECT_EQ(p["fsize"], 0) << buffer;
  EXPECT_EQ(p["nofile"], 16) << buffer;
  EXPECT_EQ(p["cpu"], 600) << buffer;
  EXPECT_EQ(p["noNewPrivs"], 1) << buffer;
  EXPECT_EQ(p["deathSignal"], SIGKILL) << buffer;
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
  // 6 GiB. Left out under the address and thread sanitizers, which reserve far more address space
  // than that for their own bookkeeping.
  EXPECT_EQ(p["as"], 6LL << 30) << buffer;
#endif
  // A listening socket becomes readable when a connection waits to be accepted. A result of 0
  // after 50 ms means that none came in, which confirms from outside what the probe said about
  // itself.
  pollfd pending{listener, POLLIN, 0};
  EXPECT_EQ(::poll(&pending, 1, 50), 0);  // nobody knocked
  ::close(listener);
  EXPECT_FALSE(std::filesystem::exists("/tmp/kirav-engine-probe"));
}

// The engine dies with the process that started it, even when nobody ends it by its pid.
TEST(ReportEngineBridge, EngineDiesWithItsParent) {
  // The death signal fires when the parent ends, and the test cannot end itself, so a process in
  // between starts the engine and exits. pidPipe brings the engine's pid back, because the engine
  // is a grandchild the test does not know.
  int pidPipe[2], in[2];
  ASSERT_EQ(::pipe(pidPipe), 0);
  // The engine's input stays open here, so only the death signal can end it.
  ASSERT_EQ(::pipe(in), 0);
  const pid_t middle = ::fork();
  ASSERT_GE(middle, 0);
  if (middle == 0) {
    // The parent of the engine: start it, wait for its "ready" (the lock-down is done by then),
    // tell the test its pid and go away without ending it.
    int out[2];
    // _exit rather than exit: the forked copy must not run the test program's exit handlers or
    // write out buffered output a second time.
    if (::pipe(out) != 0) ::_exit(1);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    // The engine must not hold the write end of its own input. The test keeps that end open until
    // the last line, so end of input cannot be what ends the engine.
    posix_spawn_file_actions_addclose(&actions, in[1]);
    const std::string program = testEngine().string();
    char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>("--generation"), const_cast<char*>("1"),
                    const_cast<char*>("--pdf"),         const_cast<char*>("100"),          nullptr};
    char* envp[] = {nullptr};
    pid_t engine = 0;
    if (::posix_spawn(&engine, program.c_str(), &actions, nullptr, argv, envp) != 0) ::_exit(1);
    char c = 0;
    // Reads byte by byte up to the newline that ends the "ready" message. It also stops when read
    // fails or finds the end, so the loop does not spin on an engine that has gone.
    while (::read(out[0], &c, 1) == 1 && c != '\n') {
    }
    // The pid travels as raw bytes, which works because both ends are the same program. The result
    // is kept only to satisfy the compiler.
    [[maybe_unused]] const auto n = ::write(pidPipe[1], &engine, sizeof engine);
    ::_exit(0);
  }
  ::close(pidPipe[1]);
  ::close(in[0]);
  pid_t engine = 0;
  // The test closed its own write end above. If the process in between exits without sending a
  // pid, read returns 0 and the assertion fails at once; with that end open it would wait forever.
  ASSERT_EQ(::read(pidPipe[0], &engine, sizeof engine), static_cast<ssize_t>(sizeof engine));
  ::close(pidPipe[0]);
  ::waitpid(middle, nullptr, 0);
  // Gone, or a zombie waiting for whoever adopted it.
  auto dead = [engine] {
    // The line begins with the pid, the name in parentheses and the state letter. Splitting at
    // white space finds the state only because the engine's name has no space in it.
    std::ifstream stat("/proc/" + std::to_string(engine) + "/stat");
    std::string pid, name, state;
    // No file, or nothing left to read, means the process is gone and already collected.
    if (!(stat >> pid >> name >> state)) return true;
    return state == "Z" || state == "X";
  };
  // The signal arrives some time after the parent's exit, so this polls for up to 2 seconds, 200
  // rounds of 10 ms, and stops as soon as the engine is dead.
  for (int i = 0; i < 200 && !dead(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_TRUE(dead());
  // The engine is not a child of the test and nothing else here would end it, so a failed check
  // must not leave it running.
  if (!dead()) ::kill(engine, SIGKILL);
  ::close(in[1]);
}

TEST(ReportEngineBridge, CancelStopsTheEngineAndItsProcess) {
  ReportEngineBridge::Settings settings;
  settings.engine = testEngine();
  settings.engineArguments = {"--pdf", "100"};
  ReportEngineBridge bridge(settings);
  std::stop_source source;
  ReportRequestOptions options;
  options.stop = source.get_token();
  options.progress = [&](std::string_view, std::optional<int> completed, std::optional<int>) {
    // The stop is requested from inside the progress callback, while render is still on the stack.
    // The bridge has to notice it after the callback returns and end with "cancelled" although the
    // pages were already reported.
    if (completed == 3) source.request_stop();
  };
  const auto outcome = bridge.render(smallReport("slow"), options);
  ASSERT_FALSE(outcome.ok());
  EXPECT_EQ(outcome.error->code, "cancelled");
  EXPECT_TRUE(noChildLeft());
}

TEST(ReportEngineBridge, RefusedRequestsStartNoProcess) {
  ReportEngineBridge::Settings settings;
  // With a path that cannot start, the code tells how far a request got: "invalid_report" or
  // "cancelled" proves that the check came before any start.
  settings.engine = "/nonexistent/engine";  // a start would end in "worker_failed"
  ReportEngineBridge bridge(settings);
  LaidOutReport empty = smallReport();
  empty.operations.clear();
  EXPECT_EQ(bridge.render(empty, {}).error->code, "invalid_report");
  EXPECT_EQ(bridge.generateReport(Json{{"version", 1}}, {}, {}).error->code, "invalid_report");
  std::stop_source stopped;
  stopped.request_stop();
  // The stop was requested before render was called, so even a good report is not worth starting
  // an engine for.
  EXPECT_EQ(bridge.render(smallReport(), {stopped.get_token(), {}}).error->code, "cancelled");
  // The counterpart: the same bridge with a good report and no stop does reach the start, which
  // shows that the refusals above came from the checks.
  const auto missing = bridge.render(smallReport(), {});
  EXPECT_EQ(missing.error->code, "worker_failed");
  EXPECT_EQ(missing.error->phase, "bootstrap");
}

TEST(ReportEngineBridge, RealEngineEndsPrepareWithoutLayoutAndRendersThroughTheWriter) {
  if (!std::filesystem::exists(realEngine())) GTEST_SKIP() << "kirav-report-engine is not built";
  ReportEngineBridge::Settings settings;
  settings.engine = realEngine();
  ReportEngineBridge bridge(settings);
  // A job kind other than a guidebook, which generateGuidebook refuses but generateReport takes as
  // far as the engine.
  const Json content{{"version", 2}, {"job", {{"kind", "d1-phaladesh"}}}, {"filename", "asha-d1-phaladesh.pdf"}};
  EXPECT_EQ(bridge.generateGuidebook(content, {true, false}, {}).error->code, "invalid_report");  // not a guidebook job
  EXPECT_EQ(bridge.generation(), 1);  // refused before any engine started
  const auto prepared = bridge.generateReport(content, {true, false}, {});
  ASSERT_FALSE(prepared.ok());
  EXPECT_EQ(prepared.error->code, "layout_failed");
  // The number moves by one for each request that ran: 2 after the prepare, 3 after the render
  // below. The refused one did not count.
  EXPECT_EQ(bridge.generation(), 2);
  std::vector<std::string> stages;
  ReportRequestOptions options;
  options.progress = [&](std::string_view stage, std::optional<int>, std::optional<int>) {
    stages.emplace_back(stage);
  };
  // Uses the bridge that has just failed, so a failed request must leave it ready for the next one
  // with a new process.
  const auto rendered = bridge.render(smallReport(), options);
  ASSERT_TRUE(rendered.ok()) << rendered.error->code;
  EXPECT_TRUE(isCompletePdf(rendered.pdf->bytes));
  EXPECT_EQ(rendered.pdf->filename, "ravi-guidebook.pdf");
  EXPECT_FALSE(stages.empty());
  EXPECT_EQ(bridge.generation(), 3);
  EXPECT_TRUE(noChildLeft());
}

// ---- The exchange's rules, fed as texts ----

struct Fed {
  // Holds a bridge without a process or a loop. A test calls begin, then connect, then receive, in
  // that order, and checks what lands in `sent` and `stages`.
  ReportEngineBridge bridge;
  std::vector<std::string> sent;
  // Time in milliseconds, moved only by the tests, so a stall of two minutes costs nothing and
  // hits the limit exactly.
  std::int64_t clock = 1000;
  std::int64_t generation = 0;
  std::vector<std::string> stages;

  explicit Fed(std::int64_t stallMs = 120000) : bridge(settings(stallMs)) {}
  ReportEngineBridge::Settings settings(std::int64_t stallMs) {
    ReportEngineBridge::Settings s;
    s.stallMs = stallMs;
    // Keeps the address of this object, as the other callbacks do, so a Fed must stay where it was
    // built: a copy's bridge would go on reading the first one's clock.
    s.clock = [this] { return clock; };
    return s;
  }
  // Replaces the caller's progress callback with one that records stages; the stop token is kept.
  // If the bridge refuses the request, std::get throws, as the variant then holds an outcome and
  // no generation.
  void begin(ReportRequestOptions options = {}) {
    options.progress = [this](std::string_view stage, std::optional<int>, std::optional<int>) {
      stages.emplace_back(stage);
    };
    generation = std::get<std::int64_t>(bridge.begin(RenderRequest{smallReport()}, options));
  }
  void connect() {
    bridge.connect(generation, [this](std::string_view text) { sent.emplace_back(text); });
  }
  void receive(std::string text) {
    // Puts in the number begin returned and the id built from it. For generation 1, "{id}" becomes
    // "report-1". Both loops end because the inserted text contains no placeholder.
    for (std::size_t at; (at = text.find("{g}")) != std::string::npos;) text.replace(at, 3, std::to_string(generation));
    for (std::size_t at; (at = text.find("{id}")) != std::string::npos;)
      text.replace(at, 4, "report-" + std::to_string(generation));
    bridge.receive(generation, text);
  }
};

TEST(ReportEngineExchange, RequestGoesOutOnceAfterReadyAndCancelFollowsAFailure) {
  Fed f;
  f.begin();
  f.connect();
  EXPECT_TRUE(f.sent.empty());  // not before "ready"
  f.receive(kReady);
  ASSERT_EQ(f.sent.size(), 1u);
  // What was sent is read back with the engine's own request reader, so both sides are held to the
  // same format.
  EXPECT_TRUE(readEngineRequest(f.sent[0]).ok());
  f.receive(kReady);
  EXPECT_EQ(f.sent.size(), 1u);
  f.receive(line("error", R"("code":"fonts_failed")"));
  EXPECT_FALSE(f.bridge.pending());
  // The failure came from the engine, yet the bridge still sends a cancel as its second message,
  // carrying the same generation and id as the request.
  ASSERT_EQ(f.sent.size(), 2u);
  EXPECT_EQ(f.sent[1], writeCancelRequest(f.generation, "report-" + std::to_string(f.generation)));
  const auto outcome = f.bridge.takeOutcome();
  ASSERT_TRUE(outcome);
  EXPECT_EQ(outcome->error->code, "fonts_failed");
  EXPECT_EQ(outcome->error->message(), "Report fonts could not be loaded. Retry generation to resume saved progress.");
}

TEST(ReportEngineExchange, TimersStopTokenAndEntryPoints) {
  // Each row drives one Fed after begin and names the code and the phase expected. The phase is
  // "bootstrap" until the engine is ready, "render" once the request goes out and "transfer" once
  // bytes are announced.
  struct Case {
    const char* name;
    void (*drive)(Fed&);
    const char* code;
    const char* phase;
  };
  const Case cases[] = {
      {"stall passes",
       [](Fed& f) {
         f.connect();
         f.receive(kReady);
         // Exactly the stall limit: reaching it is enough, it need not be exceeded.
         f.clock += 120000;
         f.bridge.checkTimers();
       },
       "worker_timeout", "render"},
      {"a changed progress re-arms",
       [](Fed& f) {
         f.connect();
         f.receive(kReady);
         f.clock += 100000;
         f.receive(progress("fonts_failed"));
         f.clock += 100000;
         // 200000 ms have passed since the request but only 100000 since the progress, so the
         // request is still running and a value comes back. The next 20000 ms complete the 120000
         // and end it.
         EXPECT_TRUE(f.bridge.checkTimers().has_value());
         f.clock += 20000;
         f.bridge.checkTimers();
       },
       "worker_timeout", "render"},
      {"fail of the generation", [](Fed& f) { f.bridge.fail(f.generation); }, "worker_failed", "bootstrap"},
      {"fail with a code", [](Fed& f) { f.bridge.fail(f.generation, "cancelled"); }, "cancelled", "bootstrap"},
      {"a throwing send",
       [](Fed& f) {
         // The callback throws when "ready" makes the bridge send the request. The exception must
         // not leave receive; it becomes "worker_failed", with the phase already at "render".
         f.bridge.connect(f.generation, [](std::string_view) { throw std::runtime_error("gone"); });
         f.receive(kReady);
       },
       "worker_failed", "render"},
      {"a transfer moves the phase",
       [](Fed& f) {
         f.connect();
         f.receive(kReady);
         f.receive(transfer(1, 15));
         // "QQ==" holds one byte, but the only chunk of a 15-byte transfer has to hold all 15.
         f.receive(chunk(0, "QQ=="));
       },
       "encoding_failed", "transfer"},
  };
  for (const auto& c : cases) {
    Fed f;
    // Every row starts with a request under way. The two rows that call fail do so without
    // connecting, which is why their phase is "bootstrap".
    f.begin();
    c.drive(f);
    EXPECT_FALSE(f.bridge.pending()) << c.name;
    const auto outcome = f.bridge.takeOutcome();
    ASSERT_TRUE(outcome && outcome->error) << c.name;
    EXPECT_EQ(outcome->error->code, c.code) << c.name;
    EXPECT_EQ(outcome->error->phase, c.phase) << c.name;
  }

  Fed other;
  other.begin();
  other.bridge.fail(other.generation + 1);  // another generation's failure changes nothing
  EXPECT_TRUE(other.bridge.pending());
  // A second begin while the first request is pending returns an outcome in place of a generation.
  EXPECT_EQ(std::get<ReportEngineOutcome>(other.bridge.begin(RenderRequest{smallReport()}, {})).error->code,
            "worker_failed");  // one request at a time

  std::stop_source source;
  Fed stopped;
  stopped.begin({source.get_token(), {}});
  source.request_stop();
  // No loop watches the token here, so the test makes the call that gives the bridge its chance to
  // see the stop.
  stopped.bridge.checkTimers();
  EXPECT_EQ(stopped.bridge.takeOutcome()->error->code, "cancelled");
}

// Builds its own bridge because Fed::begin would replace the throwing callback. The messages are
// put together by hand for the same reason: the placeholders are filled in only by Fed::receive.
TEST(ReportEngineExchange, ThrowingProgressCallbackFailsTheRequest) {
  ReportEngineBridge bridge;
  ReportRequestOptions options;
  options.progress = [](std::string_view, std::optional<int>, std::optional<int>) { throw std::runtime_error("x"); };
  const auto g = std::get<std::int64_t>(bridge.begin(RenderRequest{smallReport()}, options));
  bridge.connect(g, [](std::string_view) {});
  const std::string gs = std::to_string(g);
  bridge.receive(g, R"({"version":1,"generation":)" + gs + R"(,"type":"ready"})");
  bridge.receive(g, R"({"version":1,"generation":)" + gs + R"(,"id":"report-)" + gs +
                        R"(","type":"progress","stage":"fonts_failed"})");
  EXPECT_EQ(bridge.takeOutcome()->error->code, "worker_failed");
}

// ---- The engine's loop, in process ----

TEST(ReportEngineLoop, OneJobAtATimeCancelAndForeignRequests) {
  int input[2];
  ASSERT_EQ(::pipe(input), 0);
  std::vector<std::string> out;
  // The sink is called while the engine runs on its own thread, so writes to `out` take the lock.
  // The test reads it only after join and needs none.
  std::mutex outMutex;
  std::atomic<bool> rendering{false};
  ReportEngineParts parts;
  parts.render = [&](const LaidOutReport&, const EngineProgress& progress, std::stop_token stop) {
    // Reported before the flag is set. The test waits for the flag before it sends more, so this
    // line is sure to stand ahead of the answer to "report-x" in the output.
    progress("layout_failed", 1, 1);
    rendering = true;
    while (!stop.stop_requested()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    // Only the code reaches the output; the text "stopped" does not appear in the expected lines.
    return EngineRenderOutcome{std::nullopt, {"cancelled", "", "stopped"}};
  };
  std::thread engine([&] {
    runReportEngine(
        7, input[0],
        [&](std::string_view text) {
          std::lock_guard lock(outMutex);
          out.emplace_back(text);
          return true;
        },
        parts);
  });
  // Every message ends with a newline, which is how the loop tells one from the next on the pipe.
  auto send = [&](const std::string& text) {
    const std::string l = text + "\n";
    ASSERT_EQ(::write(input[1], l.data(), l.size()), static_cast<ssize_t>(l.size()));
  };
  send(writeRenderRequest(8, "report-8", smallReport()));  // another generation: ignored
  send("{\"broken\"");                                     // not a request: ignored
  send(writeRenderRequest(7, "report-7", smallReport()));
  while (!rendering) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  // A second request during a job is answered with an error under its own id, while the running
  // job goes on.
  send(writeRenderRequest(7, "report-x", smallReport()));  // while busy
  send(writeCancelRequest(7, "report-other"));             // not the job's id
  // The job ends only after this cancel, so its "cancelled" line comes last.
  send(writeCancelRequest(7, "report-7"));
  ::close(input[1]);
  // The write end was closed just before, so the loop meets the end of its input and the thread
  // can finish. The job's last message must be out by then.
  engine.join();
  ::close(input[0]);
  std::vector<std::string> expected = {
      R"({"version":1,"generation":7,"type":"ready"})",
      R"({"version":1,"generation":7,"id":"report-7","type":"progress","stage":"layout_failed","completed":1,"total":1})",
      R"({"version":1,"generation":7,"id":"report-x","type":"error","code":"worker_failed"})",
      R"({"version":1,"generation":7,"id":"report-7","type":"error","code":"cancelled"})"};
  EXPECT_EQ(out, expected);
}

}  // namespace
}  // namespace kirav::reports
