#pragma once
// Byte streams read with a bound: a body from a service, a file, a child process's output.
// A reader never holds more than its limit, and a cancelled read also cancels the stream.

#include <cstddef>
#include <exception>
#include <optional>
#include <stdexcept>
#include <stop_token>
#include <string_view>
#include <vector>

#include "kirav/runtime/bytes.hpp"

namespace kirav::runtime {

// A source of byte chunks.
class ByteStream {
 public:
  virtual ~ByteStream() = default;
  // The next chunk (possibly empty), or std::nullopt at the end. May block; should return
  // soon (with anything) once `stop` is requested. Failures are thrown.
  virtual std::optional<Bytes> read(std::stop_token stop) = 0;
  // Tells the source that no more will be read (a transfer is abandoned); idempotent.
  virtual void cancel() noexcept = 0;
};

// A stream over chunks held in memory (for tests and for bodies already received).
class MemoryByteStream final : public ByteStream {
 public:
  explicit MemoryByteStream(std::vector<Bytes> chunks) : chunks_(std::move(chunks)) {}
  std::optional<Bytes> read(std::stop_token stop) override;
  void cancel() noexcept override { cancelled_ = true; }
  bool cancelled() const noexcept { return cancelled_; }

 private:
  std::vector<Bytes> chunks_;
  std::size_t next_ = 0;
  bool cancelled_ = false;
};

// A body or stream over its byte limit: name "ByteLimitError", message "Byte limit exceeded".
class ByteLimitError : public std::runtime_error {
 public:
  static constexpr std::string_view kName = "ByteLimitError";
  ByteLimitError() : std::runtime_error("Byte limit exceeded") {}
  std::string_view name() const noexcept { return kName; }
};

// Reads the stream to its end and returns the bytes joined (joinBytes). Fails as soon as the
// running total exceeds `limit` (a total equal to it is fine): cancels the stream and throws
// `limitError`, or ByteLimitError when that is null. A stop requested before or between
// reads cancels the stream and throws AbortError. A failing read passes through.
Bytes readStreamBytes(ByteStream& stream, std::size_t limit, std::stop_token stop = {},
                      std::exception_ptr limitError = nullptr);

}  // namespace kirav::runtime
