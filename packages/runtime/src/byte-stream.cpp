/*
 * Collects a chunked byte stream into one buffer, cancelling the stream when the caller stops or
 * the limit is passed.
 */
#include "kirav/runtime/byte-stream.hpp"

#include "kirav/runtime/cancellation.hpp"

namespace kirav::runtime {

std::optional<Bytes> MemoryByteStream::read(std::stop_token) {
  // Chunks are moved out, so each is delivered once.
  if (cancelled_ || next_ >= chunks_.size()) return std::nullopt;
  return std::move(chunks_[next_++]);
}

Bytes readStreamBytes(ByteStream& stream, std::size_t limit, std::stop_token stop, std::exception_ptr limitError) {
  std::vector<Bytes> chunks;
  std::size_t total = 0;
  auto abortIfStopped = [&] {
    if (!stop.stop_requested()) return;
    stream.cancel();
    throw AbortError();
  };
  for (;;) {
    abortIfStopped();
    std::optional<Bytes> chunk = stream.read(stop);
    abortIfStopped();  // whatever a read returns after a stop is not used
    if (!chunk) break;
    total += chunk->size();
    // Tested before the chunk is kept. With a limit of 10, chunks of 6 and 4 pass, 6 and 5 do not.
    if (total > limit) {
      stream.cancel();
      if (limitError) std::rethrow_exception(limitError);
      throw ByteLimitError();
    }
    if (!chunk->empty()) chunks.push_back(std::move(*chunk));
  }
  if (chunks.size() == 1) return std::move(chunks.front());
  return joinBytes(chunks);
}

}  // namespace kirav::runtime
