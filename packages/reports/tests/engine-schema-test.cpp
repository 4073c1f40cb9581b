// The laid-out report and the engine's messages judged twice: by our strict readers and by ajv on
// the committed JSON Schemas (tests/engine-node), over generated valid records and records with
// one value removed, replaced or added. Both judges must agree on every one.
// KIRAV_LARGE_SWEEP=1 judges ten times as many.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "kirav/reports/engine-protocol.hpp"
#include "kirav/reports/laid-out-report.hpp"
#include "kirav/runtime/bytes.hpp"

namespace kirav::reports {
namespace {

using runtime::Json;

// Built from the source root, so the test finds judge.mjs and its node_modules from any working
// directory.
const std::filesystem::path kJudge = std::filesystem::path(KIRAV_SOURCE_ROOT) / "packages/reports/tests/engine-node";

// Makes random records of the three kinds, and damages them on request. Every draw comes from the
// one rng_, so the order of calls decides each record: adding or removing a draw changes all that
// follow, even with the same seed.
class Generator {
 public:
  explicit Generator(unsigned seed) : rng_(seed) {}

  // One draw in four is rounded to a whole number. That brings up integers and exact ends of a
  // range, which a continuous draw would hardly ever hit: number(0, 1) can then give plain 0 or 1.
  double number(double lo, double hi) {
    if (pick(4) == 0) return std::round(std::uniform_real_distribution<double>(lo, hi)(rng_));
    return std::uniform_real_distribution<double>(lo, hi)(rng_);
  }
  // The distribution includes both ends, hence n - 1. n must be at least 1, since n - 1 wraps
  // round to the largest size_t at 0.
  std::size_t pick(std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng_); }
  Json color() { return Json::array({number(0, 1), number(0, 1), number(0, 1)}); }
  std::string text() {
    // Chosen for the trouble they can give: an empty text, multi-byte UTF-8, and a quote,
    // backslash and newline that the JSON writer has to escape.
    static const char* kTexts[] = {"Lagna", "", "ॐ श्री गणेशाय नमः", "Sun 12°30′", "kirav", "a\"b\\c\n"};
    return kTexts[pick(6)];
  }

  Json operation() {
    // Fields common to all four kinds; the switch then overwrites the empty kind and adds what
    // that kind needs.
    Json op{{"kind", ""},
            {"x", number(-100, 600)},
            {"y", number(0, 5000)},
            {"width", number(0, 500)},
            {"height", number(0, 50)}};
    static const char* kFonts[] = {"regular", "bold", "sanskrit", "italic", "mono", "monoBold"};
    static const char* kHrefs[] = {"#birth-record", "#chart-D9", "https://kirav.sh/", "https://kirav.sh/jyotish",
                                   "https://kirav.sh/library/rigveda?verse=1#v1"};
    switch (pick(4)) {
      case 0:
        op["kind"] = "text";
        op["text"] = text();
        op["size"] = number(1, 100);
        op["font"] = kFonts[pick(6)];
        op["color"] = color();
        break;
      case 1:
        op["kind"] = "rect";
        op["color"] = color();
        op["radius"] = number(0, 100);
        // Each optional key is drawn on its own, so a rect comes up with any of the eight
        // combinations of stroke, strokeWidth and outline.
        if (pick(2)) op["stroke"] = color();
        if (pick(2)) op["strokeWidth"] = number(0.1, 20);
        if (pick(2)) op["outline"] = pick(2) == 1;
        break;
      case 2:
        op["kind"] = "path";
        op["d"] = "M0 0L10 10Z";
        op["matrix"] = Json::array({0.75, 0, 0, 0.75, number(0, 500), number(0, 500)});
        if (pick(2)) op["stroke"] = color();
        if (pick(2)) op["fill"] = color();
        op["strokeWidth"] = number(0, 20);
        break;
      default:
        op["kind"] = "link";
        op["href"] = kHrefs[pick(5)];
    }
    return op;
  }

  Json band() {
    Json ops = Json::array();
    // Between one and three operations, never none, because the reader refuses a band with an
    // empty list.
    for (std::size_t i = 0, n = 1 + pick(3); i < n; ++i) ops.push_back(operation());
    return Json{{"height", number(1, 40)}, {"operations", ops}};
  }

  Json report() {
    Json r{{"version", 3}};
    // The key is left out for the ordinary layout instead of naming it: the reader refuses
    // "standard" as a value.
    if (pick(3) == 0) r["layout"] = "one-page";
    if (pick(2)) r["filename"] = pick(2) ? "ravi-1990-guidebook.pdf" : "राम-कुमार-२०२४.pdf";
    if (pick(2)) {
      r["brandLogos"] = Json::array();
      // Gives zero, one or two logos; a list of three is refused.
      for (std::size_t i = 0, n = pick(3); i < n; ++i)
        r["brandLogos"].push_back({{"asset", "tarnwick-futuretech-v1"},
                                   {"x", number(0, 507.28)},
                                   {"y", number(0, 5000)},
                                   {"width", number(1, 180)},
                                   {"height", number(1, 180)}});
    }
    r["header"] = band();
    r["footer"] = band();
    r["width"] = 523.28;
    r["height"] = number(100, 5000);
    r["operations"] = Json::array();
    for (std::size_t i = 0, n = 1 + pick(8); i < n; ++i) r["operations"].push_back(operation());
    r["breaks"] = Json::array();
    for (std::size_t i = 0, n = pick(4); i < n; ++i) r["breaks"].push_back(number(0, 5000));
    r["keep"] = Json::array();
    for (std::size_t i = 0, n = pick(4); i < n; ++i) {
      const double top = number(0, 5000);
      // The bottom is the top plus a distance that is not negative, so a generated range is never
      // upside down.
      r["keep"].push_back({{"top", top}, {"bottom", top + number(0, 100)}});
    }
    r["anchors"] = Json::object();
    for (std::size_t i = 0, n = pick(4); i < n; ++i) r["anchors"]["section-" + std::to_string(i)] = number(0, 5000);
    r["artworkVersion"] = "temples-f9928ee5a0667a6a";
    return r;
  }

  Json request() {
    // pick(1000) gives 0 to 999, so generations run from 1 to 1000. The id repeats the number:
    // generation 7 goes with "report-7".
    const std::int64_t g = 1 + static_cast<std::int64_t>(pick(1000));
    Json r{{"version", 1}, {"generation", g}, {"id", "report-" + std::to_string(g)}};
    switch (pick(4)) {
      case 0:
        r["type"] = "render";
        r["report"] = report();
        break;
      case 1:
      // Shares its body with case 1, so about half of the requests are prepare messages, a quarter
      // render and a quarter cancel.
      case 2:
        r["type"] = pick(2) ? "prepare-report" : "prepare-guidebook";
        r["content"] = {{"version", 2},
                        {"job", {{"version", 1}, {"kind", pick(3) ? "guidebook" : "d1-phaladesh"}}},
                        {"filename", pick(2) ? "asha-1990-guidebook.pdf" : "राम-कुमार-२०२४.pdf"}};
        r["display"] = {{"sanskrit", pick(2) == 1}, {"devanagari", pick(2) == 1}};
        break;
      default:
        r["type"] = "cancel";
    }
    return r;
  }

  Json result() {
    static const char* kCodes[] = {"worker_timeout", "invalid_report",  "fonts_failed",  "artwork_failed",
                                   "layout_failed",  "encoding_failed", "worker_failed", "cancelled"};
    const std::int64_t g = 1 + static_cast<std::int64_t>(pick(1000));
    // The id is not set here because "ready" goes without one; each other type adds it in its own
    // case.
    Json r{{"version", 1}, {"generation", g}};
    const std::string id = "report-" + std::to_string(g);
    switch (pick(6)) {
      case 0:
        r["type"] = "ready";
        break;
      case 1:
        r["id"] = id;
        r["type"] = "progress";
        r["stage"] = kCodes[pick(8)];
        // The two counts are drawn apart, each from 0 to 150, so one may be present without the
        // other and completed may exceed total.
        if (pick(2)) r["completed"] = pick(151);
        if (pick(2)) r["total"] = pick(151);
        break;
      case 2:
      case 3:
        r["id"] = id;
        r["type"] = pick(2) ? "transfer" : "complete";
        // Chunk counts run from 1 to 683, and the index of a chunk below from 0 to 682.
        r["chunks"] = 1 + pick(683);
        r["bytes"] = 1 + pick(16777216);
        break;
      case 4: {
        r["id"] = id;
        r["type"] = "chunk";
        r["index"] = pick(683);
        // Lengths from 1 to 60 cover all three remainders on division by 3, which is where the
        // endings of Base64 differ.
        runtime::Bytes bytes(1 + pick(60));
        for (auto& b : bytes) b = static_cast<std::uint8_t>(pick(256));
        r["base64"] = runtime::base64Encode(bytes);
        break;
      }
      default:
        r["id"] = pick(8) ? id : "bootstrap";
        r["type"] = "error";
        r["code"] = kCodes[pick(8)];
    }
    return r;
  }

  // One value removed, replaced by another of some other shape, or a stranger added beside it.
  void mutate(Json& root) {
    std::vector<Json*> nodes;
    collect(root, nodes);
    // Chosen evenly among all nodes. The first is the root, so now and then the whole record is
    // replaced or loses one of its top keys.
    Json& target = *nodes[pick(nodes.size())];
    // Other shapes, plus numbers close to the limits the generator respects: 40 still fits as a
    // band height, while 101 is just over a text size, 181 over a logo width and 16777217 over a
    // byte count. A replacement may happen to suit its place and leave the record valid, which is
    // why both judges are asked and no verdict is assumed.
    static const Json kValues[] = {nullptr,
                                   true,
                                   false,
                                   "x",
                                   "#a",
                                   "",
                                   0,
                                   -0.5,
                                   0.5,
                                   1,
                                   2,
                                   3,
                                   40,
                                   101,
                                   181,
                                   501,
                                   1000001,
                                   -1000001,
                                   16777217,
                                   Json::array(),
                                   Json::object(),
                                   "one-page",
                                   "regular",
                                   "https://kirav.sh/x",
                                   "https://elsewhere.example/",
                                   "a b.pdf",
                                   Json::array({0, 0}),
                                   Json::array({0, 0, 2}),
                                   "==AA"};
    switch (pick(3)) {
      case 0:
        // Removal needs something inside to remove. A plain value or an empty container falls
        // through and is replaced instead.
        if (target.is_object() && !target.empty()) {
          auto it = target.begin();
          std::advance(it, static_cast<long>(pick(target.size())));
          target.erase(it.key());
          return;
        }
        if (target.is_array() && !target.empty()) {
          target.erase(target.begin() + static_cast<long>(pick(target.size())));
          return;
        }
        [[fallthrough]];
      case 1:
        target = kValues[pick(std::size(kValues))];
        return;
      default:
        // A strict reader refuses an unknown key, but the anchors object takes free names: there
        // the stranger is one more anchor at 1 and the record stays valid.
        if (target.is_object())
          target["stranger"] = 1;
        else
          target = kValues[pick(std::size(kValues))];
    }
  }

 private:
  // Lists a node before its children, all the way down. The pointers lead into the tree itself, so
  // they hold only until it is changed; mutate makes a single change and then drops them.
  static void collect(Json& node, std::vector<Json*>& out) {
    out.push_back(&node);
    if (node.is_object() || node.is_array())
      for (auto& child : node) collect(child, out);
  }
  std::mt19937 rng_;
};

// Returns one character per verdict, '1' or '0', in the order the script prints them. Output lines
// that start otherwise are skipped. If the pipe cannot be opened the result is empty, which the
// caller notices by comparing lengths.
std::string verdictsOf(const std::filesystem::path& input) {
  const std::string command = "node " + (kJudge / "judge.mjs").string() + " " + input.string();
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return {};
  std::string verdicts;
  char buffer[4096];
  while (std::fgets(buffer, sizeof buffer, pipe))
    if (buffer[0] == '0' || buffer[0] == '1') verdicts.push_back(buffer[0]);
  ::pclose(pipe);
  return verdicts;
}

TEST(EngineSchemas, ReadersAgreeWithAjvOnValidAndMutatedRecords) {
  if (std::system("node --version >/dev/null 2>&1") != 0) GTEST_SKIP() << "node is not installed";
  if (!std::filesystem::exists(kJudge / "node_modules/ajv")) GTEST_SKIP() << "run npm ci in " << kJudge.string();
  const bool large = std::getenv("KIRAV_LARGE_SWEEP") && std::string(std::getenv("KIRAV_LARGE_SWEEP")) == "1";
  // Counted for each of the three kinds, so a normal run judges 6000 records and a large one
  // 60000.
  const std::size_t perKind = large ? 20000 : 2000;
  // A fixed seed, so a disagreement comes back on the next run.
  Generator gen(20270104);
  struct Line {
    std::string kind;
    std::string text;
  };
  std::vector<Line> lines;
  for (std::size_t i = 0; i < perKind; ++i) {
    for (const char* kind : {"report", "request", "result"}) {
      const std::string k = kind;
      Json value = k == "report" ? gen.report() : k == "request" ? gen.request() : gen.result();
      if (i % 2 == 1) gen.mutate(value);  // half stay valid
      lines.push_back({k, runtime::writeJson(value)});
    }
  }
  // The random part of the name keeps test runs going on at the same time from writing to one
  // another's file.
  const auto input = std::filesystem::temp_directory_path() / ("kirav-engine-schema-" + runtime::randomUuid());
  {
    // The inner block closes the stream, and so flushes it, before node opens the file. Without it
    // the last records could still be in the buffer.
    std::ofstream out(input, std::ios::binary);
    // One record per line, with a tab between kind and JSON. This relies on the writer escaping
    // newlines inside texts; a raw one would split a record and shift the verdicts after it.
    for (const auto& l : lines) out << l.kind << '\t' << l.text << '\n';
  }
  const std::string verdicts = verdictsOf(input);
  std::filesystem::remove(input);
  // Verdicts are matched to records by position alone, so a differing count makes the comparison
  // meaningless and verdicts[i] could run past the end.
  ASSERT_EQ(verdicts.size(), lines.size());
  std::size_t valid = 0, disagreements = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const auto& l = lines[i];
    bool ours = false;
    if (l.kind == "report")
      ours = readLaidOutReport(std::string_view(l.text)).ok();
    else if (l.kind == "request")
      ours = readEngineRequest(l.text).ok();
    else
      ours = readEngineResult(l.text).ok();
    const bool ajv = verdicts[i] == '1';
    valid += ours;
    // The counter goes up only when the judges differ, as && stops early otherwise. Ten records
    // are printed at most, but the total stays complete for the check below.
    if (ours != ajv && ++disagreements <= 10)
      ADD_FAILURE() << l.kind << ": ours " << ours << ", ajv " << ajv << "\n" << l.text.substr(0, 2000);
  }
  EXPECT_EQ(disagreements, 0u);
  // The two bounds keep agreement from being empty. If nearly all records were refused, or nearly
  // all accepted, the judges would agree without being tested; of 6000 records more than 3000 and
  // fewer than 5400 must be valid.
  EXPECT_GT(valid, lines.size() / 2);  // all the unmutated ones, and the harmless mutations
  EXPECT_LT(valid, lines.size() * 9 / 10);
}

}  // namespace
}  // namespace kirav::reports
