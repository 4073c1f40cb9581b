/*
 * Splits a byte stream into lines and parses each non-blank line as one JSON value, under limits
 * on line length, item count, depth and total bytes. readNdjsonStream pulls chunks from the stream
 * and pushes them into an NdjsonReader, which keeps the unfinished tail of a chunk in partial_
 * until its newline arrives or finish takes it as the last line. The first failure is stored, and
 * later calls to push or finish throw it again.
 */
#include "kirav/runtime/ndjson.hpp"

#include <cstring>

#include "kirav/runtime/cancellation.hpp"
#include "kirav/runtime/js-string.hpp"

namespace kirav::runtime {
namespace {

bool isLead(unsigned char c) { return (c & 0xC0) != 0x80; }

// Counts the bytes that start a character, which is a lower bound on the UTF-16 length: a
// four-byte emoji counts once here but takes two units. The count can be summed chunk by chunk
// even when a chunk boundary cuts a character in half.
std::size_t countLeads(std::string_view bytes) {
  std::size_t n = 0;
  for (unsigned char c : bytes) n += isLead(c) ? 1 : 0;
  return n;
}

bool isJsonBlank(std::string_view line) {
  for (char c : line) {
    if (c != ' ' && c != '\t' && c != '\r') return false;
  }
  return true;
}

}  // namespace

void NdjsonReader::fail(TextStreamErrorKind kind, const char* message) {
  failed_ = true;
  failKind_ = kind;
  failMessage_ = message;
  partial_.clear();
  throw TextStreamError(kind, message);
}

void NdjsonReader::takeLine(std::string_view line, std::vector<Json>& out) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  // Each character is at least one byte and reads as at least one unit, so the byte count
  // decides most lines without decoding them.
  if (line.size() > limits_.maxLineChars && utf16Length(line) > limits_.maxLineChars) {
    fail(TextStreamErrorKind::LineTooLarge, "Line too large");
  }
  if (isJsonBlank(line)) return;
  // Blank lines have returned above, so they use up none of the item allowance.
  if (++items_ > limits_.maxItems) fail(TextStreamErrorKind::TooManyItems, "Too many items");
  std::string text = isWellFormedUtf8(line) ? std::string(line) : toWellFormedUtf8(line);
  JsonResult parsed = parseJson(text, JsonLimits{text.size() + 1, limits_.maxDepth});
  if (!parsed) fail(TextStreamErrorKind::InvalidJson, "Invalid JSON line");
  out.push_back(std::move(parsed).value());
}

void NdjsonReader::push(std::string_view bytes, std::vector<Json>& out) {
  if (failed_) throw TextStreamError(failKind_, failMessage_);
  // Bytes beyond the limit are never looked at, so the stream fails at the same byte (with
  // the same values before it) however it was split.
  const std::size_t room = limits_.maxStreamBytes - total_;
  const bool over = bytes.size() > room;
  if (over) bytes = bytes.substr(0, room);
  total_ += bytes.size();
  while (!bytes.empty()) {
    const void* nl = std::memchr(bytes.data(), '\n', bytes.size());
    if (nl == nullptr) break;
    const std::size_t at = static_cast<const char*>(nl) - bytes.data();
    if (partial_.empty()) {
      takeLine(bytes.substr(0, at), out);
    } else {
      partial_.append(bytes.substr(0, at));
      std::string line = std::move(partial_);
      // The buffer and its count are reset before takeLine runs, so the next line starts from
      // nothing.
      partial_.clear();
      partialLeads_ = 0;
      takeLine(line, out);
    }
    bytes.remove_prefix(at + 1);
  }
  if (!bytes.empty()) {
    partial_.append(bytes);
    partialLeads_ += countLeads(bytes);
    // A "\r" still to be dropped counts one unit here, so allow for it.
    if (partialLeads_ > limits_.maxLineChars + 1) fail(TextStreamErrorKind::LineTooLarge, "Line too large");
  }
  // Lines that end within the allowed bytes are already in out; the unfinished tail is never
  // parsed.
  if (over) fail(TextStreamErrorKind::StreamTooLarge, "Stream too large");
}

void NdjsonReader::finish(std::vector<Json>& out) {
  if (failed_) throw TextStreamError(failKind_, failMessage_);
  // The last line may lack a newline, so what is left counts as a full line.
  if (!partial_.empty()) {
    std::string line = std::move(partial_);
    partial_.clear();
    partialLeads_ = 0;
    takeLine(line, out);
  }
}

void readNdjsonStream(ByteStream& stream, NdjsonLimits limits, const std::function<void(Json)>& onValue,
                      std::stop_token stop) {
  NdjsonReader reader(limits);
  std::vector<Json> values;
  auto deliver = [&] {
    for (Json& value : values) onValue(std::move(value));
    values.clear();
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
        reader.push(view, values);
      } catch (const TextStreamError&) {
        // Values parsed before the failure are still in the vector, so the caller gets them ahead
        // of the error.
        deliver();
        throw;
      }
      deliver();
    }
    try {
      reader.finish(values);
    } catch (const TextStreamError&) {
      deliver();
      throw;
    }
    deliver();
  } catch (const AbortError&) {
    // abortIfStopped cancels the stream before it throws, so its error passes on without a second
    // cancel.
    throw;
  } catch (...) {
    stream.cancel();
    throw;
  }
}

}  // namespace kirav::runtime
