/*
 * Turns a byte stream in the server-sent events format into events, under limits on line length,
 * event size, event count and total bytes. readSseStream feeds chunks to SseReader::push, which
 * cuts them into lines ending in LF, CR or CRLF; takeLine splits a line into name and value, field
 * collects them, and an empty line makes dispatch emit the event. Unfinished lines wait in
 * partial_ between chunks. A failure is stored and thrown again by later calls, and the callback
 * can end the reading early by returning false.
 */
#include "kirav/runtime/sse.hpp"

#include <limits>

#include "kirav/runtime/cancellation.hpp"
#include "kirav/runtime/js-string.hpp"

namespace kirav::runtime {
namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";

std::size_t countLeads(std::string_view bytes) {
  std::size_t n = 0;
  for (unsigned char c : bytes) n += (c & 0xC0) != 0x80 ? 1 : 0;
  return n;
}

}  // namespace

void SseReader::fail(TextStreamErrorKind kind, const char* message) {
  failed_ = true;
  failKind_ = kind;
  failMessage_ = message;
  partial_.clear();
  data_.clear();
  throw TextStreamError(kind, message);
}

// Runs at each empty line. Without a data field nothing is emitted and the item count stays the
// same, but the collected id and event name are still dropped, so neither carries over to the next
// event.
void SseReader::dispatch(std::vector<SseEvent>& out) {
  if (hasData_) {
    if (++items_ > limits_.maxItems) fail(TextStreamErrorKind::TooManyItems, "Too many events");
    if (!data_.empty()) data_.pop_back();  // the "\n" after the last data line
    SseEvent e;
    e.id = std::move(id_);
    if (!event_.empty()) e.event = std::move(event_);
    e.data = std::move(data_);
    out.push_back(std::move(e));
  }
  id_.reset();
  event_.clear();
  data_.clear();
  hasData_ = false;
  dataChars_ = 0;
}

void SseReader::field(std::string_view name, std::string_view value) {
  if (name == "data") {
    // Each line counts one extra unit for its "\n", and the check takes off the last one, which
    // dispatch removes. Lines "ab" and "c" add 3 and 2, and 5 - 1 = 4 is the length of "ab\nc".
    dataChars_ += utf16Length(value) + 1;
    if (dataChars_ - 1 > limits_.maxEventChars) fail(TextStreamErrorKind::ItemTooLarge, "Event too large");
    data_.append(value);
    data_.push_back('\n');
    hasData_ = true;
  } else if (name == "event") {
    event_ = value;
  } else if (name == "id") {
    // An id holding a NUL also discards an id set earlier in the same event.
    if (value.find('\0') != std::string_view::npos) {
      id_.reset();
    } else {
      id_ = std::string(value);
    }
  } else if (name == "retry") {
    if (value.empty()) return;
    std::uint64_t ms = 0;
    for (char c : value) {
      if (c < '0' || c > '9') return;
      const std::uint64_t digit = static_cast<std::uint64_t>(c - '0');
      // The test is made before multiplying, so a huge number stays at the maximum instead of
      // wrapping round. One non-digit anywhere leaves retry_ as it was.
      ms = ms > (std::numeric_limits<std::uint64_t>::max() - digit) / 10 ? std::numeric_limits<std::uint64_t>::max()
                                                                         : ms * 10 + digit;
    }
    retry_ = ms;
  }
  // Any other field is ignored.
}

void SseReader::takeLine(std::string_view raw, std::vector<SseEvent>& out) {
  if (raw.size() > limits_.maxLineChars && utf16Length(raw) > limits_.maxLineChars) {
    fail(TextStreamErrorKind::LineTooLarge, "Line too large");
  }
  if (raw.empty()) {
    dispatch(out);
    return;
  }
  // Declared out here because line may point into it until field returns.
  std::string decoded;
  std::string_view line = raw;
  if (!isWellFormedUtf8(raw)) {
    decoded = toWellFormedUtf8(raw);
    line = decoded;
  }
  if (line.front() == ':') return;  // a comment
  const std::size_t colon = line.find(':');
  if (colon == std::string_view::npos) {
    field(line, {});
    return;
  }
  std::string_view value = line.substr(colon + 1);
  // Only one space is dropped: a value written with two spaces after the colon keeps the second.
  if (!value.empty() && value.front() == ' ') value.remove_prefix(1);
  field(line.substr(0, colon), value);
}

void SseReader::push(std::string_view bytes, std::vector<SseEvent>& out) {
  if (failed_) throw TextStreamError(failKind_, failMessage_);
  const std::size_t room = limits_.maxStreamBytes - total_;
  const bool over = bytes.size() > room;
  if (over) bytes = bytes.substr(0, room);
  total_ += bytes.size();

  std::string joined;
  // A byte order mark may be spread over several chunks, so the first bytes are held in bom_ while
  // they could still be the start of one. As soon as they differ or the mark is complete,
  // everything held becomes the input, less the mark if there was one.
  if (!bomChecked_) {
    bom_.append(bytes);
    if (bom_.size() < kBom.size() && kBom.starts_with(bom_)) {
      if (over) fail(TextStreamErrorKind::StreamTooLarge, "Stream too large");
      return;
    }
    bomChecked_ = true;
    joined = std::move(bom_);
    bom_.clear();
    if (std::string_view(joined).starts_with(kBom)) joined.erase(0, kBom.size());
    bytes = joined;
  }

  std::size_t i = 0;
  if (afterCr_ && !bytes.empty()) {
    // The line before a CR that ended the last chunk is complete only now that the next
    // byte shows the stream goes on; at the end of the stream it is dropped unseen.
    afterCr_ = false;
    std::string line = std::move(partial_);
    partial_.clear();
    partialLeads_ = 0;
    takeLine(line, out);
    // CRLF split across two chunks is one line end; without this skip the LF would read as an
    // empty line and dispatch too early.
    if (bytes[0] == '\n') i = 1;
  }
  std::size_t start = i;
  for (; i < bytes.size(); ++i) {
    const char c = bytes[i];
    if (c != '\n' && c != '\r') continue;
    std::string_view piece = bytes.substr(start, i - start);
    // Whether this CR stands alone or begins a CRLF depends on the next chunk, so the line is
    // parked with afterCr_ set.
    if (c == '\r' && i + 1 == bytes.size()) {
      partial_.append(piece);
      partialLeads_ += countLeads(piece);
      if (partialLeads_ > limits_.maxLineChars) fail(TextStreamErrorKind::LineTooLarge, "Line too large");
      afterCr_ = true;
      start = bytes.size();
      break;
    }
    if (partial_.empty()) {
      takeLine(piece, out);
    } else {
      partial_.append(piece);
      std::string line = std::move(partial_);
      partial_.clear();
      partialLeads_ = 0;
      takeLine(line, out);
    }
    // The next byte exists here, since a CR in last place has left the loop above.
    if (c == '\r' && bytes[i + 1] == '\n') ++i;
    start = i + 1;
  }
  if (start < bytes.size()) {
    std::string_view rest = bytes.substr(start);
    partial_.append(rest);
    partialLeads_ += countLeads(rest);
    if (partialLeads_ > limits_.maxLineChars) fail(TextStreamErrorKind::LineTooLarge, "Line too large");
  }
  if (over) fail(TextStreamErrorKind::StreamTooLarge, "Stream too large");
}

// Drops whatever is unfinished: an event whose closing empty line was not processed is not
// emitted, even if its data lines were complete.
void SseReader::finish() {
  if (failed_) throw TextStreamError(failKind_, failMessage_);
  partial_.clear();
  afterCr_ = false;
  data_.clear();
  hasData_ = false;
}

void readSseStream(ByteStream& stream, SseLimits limits, const std::function<bool(SseEvent)>& onEvent,
                   std::stop_token stop) {
  SseReader reader(limits);
  std::vector<SseEvent> events;
  // Gives the events read so far; false when the caller wants no more.
  auto deliver = [&] {
    for (SseEvent& e : events) {
      if (!onEvent(std::move(e))) {
        events.clear();
        return false;
      }
    }
    events.clear();
    return true;
  };
  auto abortIfStopped = [&] {
    if (!stop.stop_requested()) return;
    stream.cancel();
    throw AbortError();
  };
  try {
    for (;;) {
      abortIfStopped();
      std::optional<Bytes> chunk = stream.read(stop);
      abortIfStopped();
      if (!chunk) break;
      std::string_view view(reinterpret_cast<const char*>(chunk->data()), chunk->size());
      try {
        reader.push(view, events);
      } catch (const TextStreamError&) {
        // If the caller declines one of the events read before the failure, reading ends quietly
        // and the error is not raised.
        if (!deliver()) {
          stream.cancel();
          return;
        }
        throw;
      }
      if (!deliver()) {
        stream.cancel();
        return;
      }
    }
    reader.finish();
  } catch (const AbortError&) {
    throw;
  } catch (...) {
    stream.cancel();
    throw;
  }
}

}  // namespace kirav::runtime
