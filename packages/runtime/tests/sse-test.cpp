#include "kirav/runtime/sse.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "kirav/runtime/bytes.hpp"
#include "kirav/runtime/cancellation.hpp"
#include "kirav/runtime/json-text.hpp"
#include "node-oracle.hpp"
#include "text-stream-support.hpp"

namespace kr = kirav::runtime;
namespace krt = kirav::runtime::testing;

namespace {

struct Outcome {
  std::vector<kr::SseEvent> events;
  std::optional<std::uint64_t> retry;
  std::optional<kr::TextStreamErrorKind> error;
  bool operator==(const Outcome&) const = default;
};

Outcome readChunks(const std::vector<std::string>& chunks, kr::SseLimits limits = {}) {
  kr::SseReader reader(limits);
  Outcome o;
  try {
    for (const auto& c : chunks) reader.push(c, o.events);
    reader.finish();
  } catch (const kr::TextStreamError& e) {
    o.error = e.kind();
  }
  o.retry = reader.retryMs();
  return o;
}

Outcome readWhole(std::string_view text, kr::SseLimits limits = {}) { return readChunks({std::string(text)}, limits); }

std::string describe(const Outcome& o) {
  kr::Json events = kr::Json::array();
  for (const auto& e : o.events) {
    kr::Json j = kr::Json::object();
    if (e.id) j["id"] = *e.id;
    if (e.event) j["event"] = *e.event;
    j["data"] = e.data;
    events.push_back(j);
  }
  kr::Json all = kr::Json::object();
  all["events"] = events;
  all["retry"] = o.retry ? kr::Json(*o.retry) : kr::Json(nullptr);
  return kr::writeJson(all);
}

// Streams that exercise the framing rules: line ends, the mark, comments, fields, ids.
const char* const kFramingCases[] = {
    "data: hi\n\n",
    "data:hi\r\n\r\ndata: two\rdata: lines\r\r",
    "\xEF\xBB\xBF"
    "data: after mark\n\n",
    "\xEF\xBB\xBF\xEF\xBB\xBF"
    "data: second mark stays\n\n",
    "\xEF\xBB"
    "data: half a mark\n\n",
    ": comment\ndata: a\n:another\n\n",
    "event: update\nid: 7\ndata: {\"x\":1}\n\nevent:\ndata: default type\n\n",
    "id: 1\n\ndata: id forgotten after a blank line\n\n",
    "id: a\0b\ndata: nul id dropped\n\n",
    "id\ndata\n\n",
    "data:  two spaces keep one\n\n",
    "retry: 1500\nretry: x1\nretry:\ndata: r\n\n",
    "unknown: field\nDATA: upper\ndata: kept\n\n",
    "data: no blank line at the end",
    "data: ends in a lone CR\n\r",
    "data: ends in CR LF\n\r\n",
    "data: bad \xFF\xC0 bytes \xE0\x80\n\n",
    "data: \xE0\xA4\xB8\xE0\xA4\x82\xF0\x9F\x98\x80\n\n",
    "\n\n\ndata: after blanks\n\n",
    "data: a\n\ndata: b\n\ndata: c\n\n",
};

// Random streams from the pieces the framing turns on.
std::vector<std::string> randomStreams(std::size_t count) {
  static const char* const pieces[] = {
      "data:", "data: ", "event:", "id:",          "retry:",       ":",    " ",     "\r",   "\n",
      "\r\n",  "x",      "42",     "\xE0\xA4\xB8", "\xEF\xBB\xBF", "\xFF", "(NUL)", "data", "ev"};
  std::mt19937 rng(7);
  std::vector<std::string> out;
  for (std::size_t n = 0; n < count; ++n) {
    std::string s;
    const std::size_t len = std::uniform_int_distribution<std::size_t>(0, 30)(rng);
    for (std::size_t k = 0; k < len; ++k) {
      const std::size_t p = std::uniform_int_distribution<std::size_t>(0, std::size(pieces) - 1)(rng);
      if (p == 15) {
        s.push_back('\0');
      } else {
        s += pieces[p];
      }
    }
    out.push_back(std::move(s));
  }
  return out;
}

TEST(SseReader, EveryCaseGivesTheSameEventsAtEverySplit) {
  std::vector<std::string> cases(std::begin(kFramingCases), std::end(kFramingCases));
  cases.push_back(std::string("id: a\0b\ndata: x\n\n", 17));
  for (const auto& text : cases) {
    const Outcome whole = readWhole(text);
    for (const auto& chunks : krt::splitsOf(text, 1000)) {
      ASSERT_EQ(readChunks(chunks), whole) << describe(whole) << " for " << text;
    }
  }
  for (const auto& text : randomStreams(200)) {
    const Outcome whole = readWhole(text);
    for (const auto& chunks : krt::splitsOf(text, 50)) ASSERT_EQ(readChunks(chunks), whole) << text;
  }
}

TEST(SseReader, FramingEqualsTheReferenceParser) {
  const auto node = krt::nodeBinary();
  const std::filesystem::path modules =
      std::filesystem::path(KIRAV_SOURCE_ROOT) / "packages/runtime/tests/node/sse/node_modules/eventsource-parser";
  if (!node || !std::filesystem::exists(modules)) GTEST_SKIP() << "node or the reference parser is not installed";
  std::vector<std::string> cases(std::begin(kFramingCases), std::end(kFramingCases));
  cases.push_back(std::string("id: a\0b\ndata: x\n\n", 17));
  for (auto& s : randomStreams(1000)) cases.push_back(std::move(s));
  std::string input;
  for (const auto& text : cases) {
    const std::string hex = kr::hexOf(kr::bytesOf(text));
    input += (hex.empty() ? "-" : hex) + "\n";
  }
  std::istringstream answers(krt::runNodeScript(*node, "sse/sse-oracle.mjs", input));
  std::string line;
  for (const auto& text : cases) {
    ASSERT_TRUE(std::getline(answers, line));
    const Outcome ours = readWhole(text);
    ASSERT_FALSE(ours.error);
    EXPECT_EQ(describe(ours), line) << kr::hexOf(kr::bytesOf(text));
  }
}

TEST(SseReader, EachLimitHoldsAtItsValueAndFailsOneBeyond) {
  struct Case {
    const char* name;
    kr::SseLimits limits;
    std::string atLimit;
    std::string beyond;
    kr::TextStreamErrorKind kind;
  };
  kr::SseLimits line{1000, 10, 100, 10};
  kr::SseLimits event{1000, 100, 5, 10};
  kr::SseLimits items{1000, 100, 100, 2};
  kr::SseLimits bytes{12, 100, 100, 10};
  const Case cases[] = {
      // "data:12345" is 10 units; a Devanagari letter is 3 bytes but one unit.
      {"line", line, "data:12345\n\n", "data:123456\n\n", kr::TextStreamErrorKind::LineTooLarge},
      {"line in units", line, "data:\xE0\xA4\xB8\xE0\xA4\xB8\xE0\xA4\xB8\xE0\xA4\xB8\xE0\xA4\xB8\n\n",
       "data:\xE0\xA4\xB8\xE0\xA4\xB8\xE0\xA4\xB8\xE0\xA4\xB8\xE0\xA4\xB8\xE0\xA4\xB8\n\n",
       kr::TextStreamErrorKind::LineTooLarge},
      {"unfinished line", line, "data:12345", "data:123456", kr::TextStreamErrorKind::LineTooLarge},
      // Joined data "ab\ncd" is 5 units.
      {"event", event, "data:ab\ndata:cd\n\n", "data:ab\ndata:cde\n\n", kr::TextStreamErrorKind::ItemTooLarge},
      {"events", items, "data:a\n\ndata:b\n\n", "data:a\n\ndata:b\n\ndata:c\n\n",
       kr::TextStreamErrorKind::TooManyItems},
      {"bytes", bytes, "data:abcde\n\n", "data:abcdef\n\n", kr::TextStreamErrorKind::StreamTooLarge},
  };
  for (const auto& c : cases) {
    const Outcome ok = readWhole(c.atLimit, c.limits);
    EXPECT_FALSE(ok.error) << c.name;
    const Outcome bad = readWhole(c.beyond, c.limits);
    EXPECT_EQ(bad.error, c.kind) << c.name;
    for (const auto& chunks : krt::splitsOf(c.beyond, 200)) ASSERT_EQ(readChunks(chunks, c.limits), bad) << c.name;
  }
}

TEST(SseReader, AFailedReaderStaysFailedAndTheStreamReaderCancels) {
  kr::SseReader reader(kr::SseLimits{4, 100, 100, 10});
  std::vector<kr::SseEvent> out;
  EXPECT_THROW(reader.push("data: x\n\n", out), kr::TextStreamError);
  EXPECT_THROW(reader.push("", out), kr::TextStreamError);
  EXPECT_THROW(reader.finish(), kr::TextStreamError);

  // The reader hands events over as they come and stops when told to.
  kr::MemoryByteStream stream({kr::bytesOf("data: a\n\nda"), kr::bytesOf("ta: b\n\n"), kr::bytesOf("data: c\n\n")});
  std::vector<std::string> seen;
  kr::readSseStream(stream, {}, [&](kr::SseEvent e) {
    seen.push_back(e.data);
    return seen.size() < 2;
  });
  EXPECT_EQ(seen, (std::vector<std::string>{"a", "b"}));
  EXPECT_TRUE(stream.cancelled());

  kr::MemoryByteStream tooLong({kr::bytesOf("data: a\n\n"), kr::bytesOf(std::string(200, 'x'))});
  seen.clear();
  EXPECT_THROW(kr::readSseStream(tooLong, kr::SseLimits{1000, 100, 100, 10},
                                 [&](kr::SseEvent e) {
                                   seen.push_back(e.data);
                                   return true;
                                 }),
               kr::TextStreamError);
  EXPECT_EQ(seen, (std::vector<std::string>{"a"}));
  EXPECT_TRUE(tooLong.cancelled());

  std::stop_source stop;
  stop.request_stop();
  kr::MemoryByteStream stopped({kr::bytesOf("data: a\n\n")});
  EXPECT_THROW(kr::readSseStream(
                   stopped, {}, [](kr::SseEvent) { return true; }, stop.get_token()),
               kr::AbortError);
  EXPECT_TRUE(stopped.cancelled());
}

}  // namespace
