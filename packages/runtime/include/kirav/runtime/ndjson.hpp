#pragma once
// Newline-delimited JSON read as it arrives: one JSON value per line, from chunks split
// anywhere (inside a line, inside a UTF-8 sequence). The values, and the point of failure,
// are the same whatever the split, and the reader never holds more than one line.

#include <cstddef>
#include <functional>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "kirav/runtime/byte-stream.hpp"
#include "kirav/runtime/json-text.hpp"

namespace kirav::runtime {

enum class TextStreamErrorKind {
  StreamTooLarge,  // more bytes than maxStreamBytes
  LineTooLarge,    // a line (or an unfinished one) longer than maxLineChars
  TooManyItems,    // more values (or events) than maxItems
  ItemTooLarge,    // an event's data longer than its limit (server-sent events)
  InvalidJson,     // a line that is not one strict JSON value
};

// A stream that broke one of its bounds or its format. Once thrown, every later call of the
// same reader throws it again.
class TextStreamError : public std::runtime_error {
 public:
  TextStreamError(TextStreamErrorKind kind, const std::string& message) : std::runtime_error(message), kind_(kind) {}
  TextStreamErrorKind kind() const noexcept { return kind_; }

 private:
  TextStreamErrorKind kind_;
};

struct NdjsonLimits {
  std::size_t maxStreamBytes = 256'000;
  std::size_t maxLineChars = 96'000;  // UTF-16 units of one line, without its "\n"
  std::size_t maxItems = 4'098;       // values
  int maxDepth = 32;
};

// Lines end at "\n"; a "\r" before it is dropped; lines of only white space are skipped;
// ill-formed UTF-8 reads as U+FFFD (as TextDecoder reads it). The last line needs no "\n".
class NdjsonReader {
 public:
  explicit NdjsonReader(NdjsonLimits limits = {}) : limits_(limits) {}

  // Takes the next chunk and appends to `out` the values of the lines it completes, in order.
  // Throws TextStreamError, after appending the values of the lines before the fault.
  void push(std::string_view bytes, std::vector<Json>& out);
  // The end of the stream: appends the value of an unfinished last line, if any.
  void finish(std::vector<Json>& out);

  std::size_t bytesRead() const noexcept { return total_; }
  std::size_t itemsRead() const noexcept { return items_; }

 private:
  void fail(TextStreamErrorKind kind, const char* message);
  void takeLine(std::string_view line, std::vector<Json>& out);

  NdjsonLimits limits_;
  std::string partial_;
  std::size_t partialLeads_ = 0;  // bytes of partial_ that start a character: a lower bound of its length
  std::size_t total_ = 0;
  std::size_t items_ = 0;
  bool failed_ = false;
  TextStreamErrorKind failKind_{};
  std::string failMessage_;
};

// Reads a whole stream through a reader, handing each value to `onValue` as it arrives (for
// text shown while it streams). Throws TextStreamError, AbortError on `stop`, and whatever
// the stream's reads throw; the stream is cancelled on any failure.
void readNdjsonStream(ByteStream& stream, NdjsonLimits limits, const std::function<void(Json)>& onValue,
                      std::stop_token stop = {});

}  // namespace kirav::runtime
