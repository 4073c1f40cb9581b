#pragma once
// Server-sent event streams read as they arrive, framed as the common page-side parser frames
// them: lines end at CR, LF or CRLF; one leading byte order mark is dropped; ":" starts a
// comment; "data" lines join with "\n"; "event" names the type; "id" is dropped when it holds
// NUL; "retry" is taken only as plain digits; a blank line ends an event, which is given only
// when it has data; every field is forgotten after a blank line; an unfinished event (or
// line, or a last lone CR) at the end of the stream is dropped. Ill-formed UTF-8 reads as
// U+FFFD. The events, and the point of failure, are the same whatever the split.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "kirav/runtime/byte-stream.hpp"
#include "kirav/runtime/ndjson.hpp"  // TextStreamError

namespace kirav::runtime {

struct SseEvent {
  std::optional<std::string> id;
  std::optional<std::string> event;  // absent for the default type (also when given empty)
  std::string data;
  bool operator==(const SseEvent&) const = default;
};

struct SseLimits {
  std::size_t maxStreamBytes = 256'000;
  std::size_t maxLineChars = 96'000;   // UTF-16 units of one line
  std::size_t maxEventChars = 96'000;  // UTF-16 units of one event's joined data
  std::size_t maxItems = 4'096;        // events given
};

class SseReader {
 public:
  explicit SseReader(SseLimits limits = {}) : limits_(limits) {}

  // Takes the next chunk and appends to `out` the events it completes, in order. Throws
  // TextStreamError (after appending the events before the fault).
  void push(std::string_view bytes, std::vector<SseEvent>& out);
  // The end of the stream (drops whatever is unfinished); throws if the reader had failed.
  void finish();

  // The last valid "retry" value seen, in milliseconds (saturating), if any.
  std::optional<std::uint64_t> retryMs() const noexcept { return retry_; }
  std::size_t bytesRead() const noexcept { return total_; }

 private:
  void fail(TextStreamErrorKind kind, const char* message);
  void takeLine(std::string_view line, std::vector<SseEvent>& out);
  void field(std::string_view name, std::string_view value);
  void dispatch(std::vector<SseEvent>& out);

  SseLimits limits_;
  std::string bom_;  // the first bytes while they may still be a byte order mark
  bool bomChecked_ = false;
  bool afterCr_ = false;  // the last chunk ended in a CR: partial_ is a whole line once more comes
  std::string partial_;
  std::size_t partialLeads_ = 0;
  std::optional<std::string> id_;
  std::string event_;
  std::string data_;
  bool hasData_ = false;
  std::size_t dataChars_ = 0;
  std::optional<std::uint64_t> retry_;
  std::size_t total_ = 0;
  std::size_t items_ = 0;
  bool failed_ = false;
  TextStreamErrorKind failKind_{};
  std::string failMessage_;
};

// Reads a whole stream, handing each event to `onEvent` as it arrives; `onEvent` returns
// false to stop reading (the stream is then cancelled, as it is on any failure). Throws
// TextStreamError, AbortError on `stop`, and whatever the stream's reads throw.
void readSseStream(ByteStream& stream, SseLimits limits, const std::function<bool(SseEvent)>& onEvent,
                   std::stop_token stop = {});

}  // namespace kirav::runtime
