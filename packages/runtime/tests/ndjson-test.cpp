/*
 * Checks that newline-delimited JSON is read the same however the bytes are cut into chunks. A
 * helper pushes the chunks through a reader, finishes it and records the values and the kind of
 * error; reading the text whole gives the outcome that the split readings must match. The last
 * test covers the stream function, which hands values to a callback, and checks that the source is
 * cancelled on a failure or a stop request.
 */
#include "kirav/runtime/ndjson.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "kirav/runtime/bytes.hpp"
#include "kirav/runtime/cancellation.hpp"
#include "text-stream-support.hpp"

namespace kr = kirav::runtime;
namespace krt = kirav::runtime::testing;

namespace {

// Values and error stand side by side because a failing text still yields the values before the
// fault; comparing both shows that a split changes neither.
struct Outcome {
  std::vector<std::string> values;  // each value written back as JSON text
  std::optional<kr::TextStreamErrorKind> error;
  bool operator==(const Outcome&) const = default;
};

// The values live outside the try block, so those added before a throw are kept. The call to
// finish is needed for a last line without a line break, which push alone cannot know to be
// complete.
Outcome readChunks(const std::vector<std::string>& chunks, kr::NdjsonLimits limits = {}) {
  kr::NdjsonReader reader(limits);
  std::vector<kr::Json> values;
  Outcome o;
  try {
    for (const auto& c : chunks) reader.push(c, values);
    reader.finish(values);
  } catch (const kr::TextStreamError& e) {
    o.error = e.kind();
  }
  for (const auto& v : values) o.values.push_back(kr::writeJson(v));
  return o;
}

Outcome readWhole(std::string_view text, kr::NdjsonLimits limits = {}) {
  return readChunks({std::string(text)}, limits);
}

TEST(NdjsonReader, LinesGiveTheirValuesTheSameAtEverySplit) {
  struct Case {
    std::string text;
    std::vector<std::string> values;
    std::optional<kr::TextStreamErrorKind> error;
  };
  // The failing rows keep the value of the good line before the fault. In the junk row the second
  // line starts with a complete object, yet gives no value, because the line as a whole must be
  // JSON.
  const Case cases[] = {
      {"{\"a\":1}\n{\"b\":\"\xE0\xA4\xB8\"}\n", {R"({"a":1})", "{\"b\":\"\xE0\xA4\xB8\"}"}, std::nullopt},
      {"{\"a\":1}\r\n\r\n  \n[2]", {R"({"a":1})", "[2]"}, std::nullopt},  // CRLF, blank lines, no last "\n"
      {"", {}, std::nullopt},
      {"1\n\"\xFF\"\n", {"1", "\"\xEF\xBF\xBD\""}, std::nullopt},  // ill-formed bytes read as U+FFFD
      {"{\"a\":1}\n{\"a\":\n", {R"({"a":1})"}, kr::TextStreamErrorKind::InvalidJson},
      {"{\"a\":1}\n{\"a\":1}junk", {R"({"a":1})"}, kr::TextStreamErrorKind::InvalidJson},
      {"[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[1]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]\n",
       {},
       kr::TextStreamErrorKind::InvalidJson},
  };
  for (const auto& c : cases) {
    const Outcome whole = readWhole(c.text);
    EXPECT_EQ(whole.values, c.values) << c.text;
    EXPECT_EQ(whole.error, c.error) << c.text;
    // A cut may fall inside a UTF-8 sequence or between CR and LF, where a reader without
    // carried-over state would go wrong.
    for (const auto& chunks : krt::splitsOf(c.text, 1000)) ASSERT_EQ(readChunks(chunks), whole) << c.text;
  }
}

TEST(NdjsonReader, EachLimitHoldsAtItsValueAndFailsOneBeyond) {
  struct Case {
    const char* name;
    // In order: bytes in the whole stream, units in a line, number of values, nesting depth.
    kr::NdjsonLimits limits;
    std::string atLimit;
    std::string beyond;
    kr::TextStreamErrorKind kind;
  };
  const std::string deva = "\xE0\xA4\xB8";  // 3 bytes, one unit
  // With a line limit of 5, "abc" and its two quotes just fit, and a CR before the line break is
  // not counted. Three Devanagari letters in quotes take 11 bytes but only 5 units, so they fit
  // too. The bytes row does count line breaks: three digits and three breaks make 6, and the final
  // 4 is the seventh byte.
  const Case cases[] = {
      {"line", {1000, 5, 10, 8}, "\"abc\"\n", "\"abcd\"\n", kr::TextStreamErrorKind::LineTooLarge},
      {"line with CR", {1000, 5, 10, 8}, "\"abc\"\r\n", "\"abcd\"\r\n", kr::TextStreamErrorKind::LineTooLarge},
      {"line in units",
       {1000, 5, 10, 8},
       "\"" + deva + deva + deva + "\"\n",
       "\"" + deva + deva + deva + deva + "\"\n",
       kr::TextStreamErrorKind::LineTooLarge},
      {"unfinished line", {1000, 5, 10, 8}, "\"abc\"", "\"abcd\"", kr::TextStreamErrorKind::LineTooLarge},
      {"values", {1000, 100, 2, 8}, "1\n2\n", "1\n2\n3\n", kr::TextStreamErrorKind::TooManyItems},
      {"bytes", {6, 100, 10, 8}, "1\n2\n3\n", "1\n2\n3\n4", kr::TextStreamErrorKind::StreamTooLarge},
      {"depth", {1000, 100, 10, 2}, "[[1]]\n", "[[[1]]]\n", kr::TextStreamErrorKind::InvalidJson},
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(readWhole(c.atLimit, c.limits).error) << c.name;
    // The values read before the limit was passed are part of this outcome, so the splits must
    // agree on them too.
    const Outcome bad = readWhole(c.beyond, c.limits);
    EXPECT_EQ(bad.error, c.kind) << c.name;
    for (const auto& chunks : krt::splitsOf(c.beyond, 200)) ASSERT_EQ(readChunks(chunks, c.limits), bad) << c.name;
  }
  // A long unfinished line fails before the line is whole: the reader holds at most its limit.
  kr::NdjsonReader reader({1'000'000, 100, 10, 8});
  std::vector<kr::Json> values;
  // There is no line break and no call to finish, so the error has to come from push itself.
  EXPECT_THROW(reader.push(std::string(102, 'x'), values), kr::TextStreamError);
}

TEST(NdjsonReader, TheStreamReaderGivesValuesAsTheyComeAndCancelsOnFailure) {
  // The second object is cut after its key and completed by the next chunk. The third chunk is not
  // JSON, so the read fails after two values have already reached the callback.
  kr::MemoryByteStream stream({kr::bytesOf("{\"t\":1}\n{\"t\""), kr::bytesOf(":2}\n"), kr::bytesOf("oops\n")});
  std::vector<std::string> seen;
  EXPECT_THROW(kr::readNdjsonStream(stream, {}, [&](kr::Json v) { seen.push_back(kr::writeJson(v)); }),
               kr::TextStreamError);
  EXPECT_EQ(seen, (std::vector<std::string>{R"({"t":1})", R"({"t":2})"}));
  EXPECT_TRUE(stream.cancelled());

  std::stop_source stop;
  // The stop is requested before reading begins; the call must then end in AbortError, and the
  // stream must be cancelled as it is after bad input.
  stop.request_stop();
  kr::MemoryByteStream stopped({kr::bytesOf("1\n")});
  EXPECT_THROW(kr::readNdjsonStream(
                   stopped, {}, [](kr::Json) {}, stop.get_token()),
               kr::AbortError);
  EXPECT_TRUE(stopped.cancelled());
}

}  // namespace
