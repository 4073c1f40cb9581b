// Bounded stream reading: the limit, the caller's own limit error, cancellation before,
// during and between reads (the stream is cancelled every time), and failures passing through.

#include "kirav/runtime/byte-stream.hpp"

#include <gtest/gtest.h>

#include <condition_variable>
#include <latch>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "kirav/runtime/cancellation.hpp"

namespace kr = kirav::runtime;

namespace {

// Counts reads and cancels; can request a stop inside a read, or fail.
class ScriptedStream final : public kr::ByteStream {
 public:
  explicit ScriptedStream(std::vector<kr::Bytes> chunks) : chunks_(std::move(chunks)) {}
  // The order matters: the stop is requested first and the chunk is still returned, which lets a
  // test see whether the caller discards data that arrives after a stop.
  std::optional<kr::Bytes> read(std::stop_token) override {
    ++reads;
    if (stopDuringRead) stopDuringRead->request_stop();
    // Reads count from 1 because the counter has already been raised, so the default of 0 never
    // matches.
    if (failOnRead == reads) throw std::runtime_error("connection reset");
    if (next_ >= chunks_.size()) return std::nullopt;
    return chunks_[next_++];
  }
  void cancel() noexcept override { ++cancels; }
  int reads = 0;
  int cancels = 0;
  int failOnRead = 0;
  std::stop_source* stopDuringRead = nullptr;

 private:
  std::vector<kr::Bytes> chunks_;
  std::size_t next_ = 0;
};

TEST(ByteStream, ReadsEveryChunkJoined) {
  // The empty second chunk must not be taken for the end of the stream; only nullopt marks that.
  ScriptedStream s({{1, 2}, {}, {3}, {4, 5, 6}});
  EXPECT_EQ(kr::readStreamBytes(s, 6), (kr::Bytes{1, 2, 3, 4, 5, 6}));  // exactly at the limit
  EXPECT_EQ(s.cancels, 0);
  ScriptedStream empty({});
  EXPECT_EQ(kr::readStreamBytes(empty, 0), kr::Bytes{});
}

TEST(ByteStream, FailsAsSoonAsTheTotalExceedsTheLimit) {
  // The running total goes 2, then 4, which passes the limit of 3 on the second read.
  ScriptedStream s({{1, 2}, {3, 4}, {5}, {6}});
  try {
    kr::readStreamBytes(s, 3);
    FAIL() << "no error";
  } catch (const kr::ByteLimitError& e) {
    EXPECT_EQ(e.name(), "ByteLimitError");
    EXPECT_STREQ(e.what(), "Byte limit exceeded");
  }
  EXPECT_EQ(s.reads, 2);  // the second chunk crossed the limit: nothing more was read
  EXPECT_EQ(s.cancels, 1);
}

TEST(ByteStream, RaisesTheCallersOwnLimitError) {
  struct TooLarge : std::runtime_error {
    TooLarge() : std::runtime_error("Dharmamitra response too large.") {}
  };
  ScriptedStream s({kr::Bytes(10)});
  EXPECT_THROW(kr::readStreamBytes(s, 9, {}, std::make_exception_ptr(TooLarge())), TooLarge);
  EXPECT_EQ(s.cancels, 1);
}

TEST(ByteStream, AStopBeforeReadingCancelsTheStreamWithoutReading) {
  std::stop_source source;
  source.request_stop();
  ScriptedStream s(std::vector<kr::Bytes>{{1}});
  EXPECT_THROW(kr::readStreamBytes(s, 10, source.get_token()), kr::AbortError);
  EXPECT_EQ(s.reads, 0);
  EXPECT_EQ(s.cancels, 1);
}

TEST(ByteStream, AStopDuringAReadDropsItsChunkAndCancels) {
  std::stop_source source;
  ScriptedStream s({{1}, {2}});
  s.stopDuringRead = &source;
  // The first read succeeds and returns its byte with the stop already requested, so the token
  // must be checked after a read as well as before it.
  EXPECT_THROW(kr::readStreamBytes(s, 10, source.get_token()), kr::AbortError);
  EXPECT_EQ(s.reads, 1);
  EXPECT_EQ(s.cancels, 1);
}

TEST(ByteStream, ReadFailuresPassThrough) {
  ScriptedStream s({{1}, {2}});
  s.failOnRead = 2;
  EXPECT_THROW(kr::readStreamBytes(s, 10), std::runtime_error);
}

// A stream whose read blocks until data arrives or the stop is requested.
class BlockingStream final : public kr::ByteStream {
 public:
  std::optional<kr::Bytes> read(std::stop_token stop) override {
    std::unique_lock lock(mutex_);
    // The latch starts at 1 and may be counted down only once, so each instance supports a single
    // read.
    entered.count_down();
    // The predicate is constantly false, so neither a notification nor a spurious wake-up ends the
    // wait; only the stop does. The byte returned afterwards must not turn the abort into a
    // success.
    wake_.wait(lock, stop, [] { return false; });  // no data ever comes
    return kr::Bytes{9};
  }
  void cancel() noexcept override { cancelled = true; }
  std::latch entered{1};
  // Atomic because read and cancel may be called on different threads.
  std::atomic<bool> cancelled = false;

 private:
  std::mutex mutex_;
  std::condition_variable_any wake_;
};

TEST(ByteStream, AStopFromAnotherThreadEndsABlockedRead) {
  BlockingStream s;
  std::stop_source source;
  // A plain bool is enough: the reader thread writes it, and join() orders that write before the
  // check.
  bool aborted = false;
  std::thread reader([&] {
    try {
      kr::readStreamBytes(s, 100, source.get_token());
    } catch (const kr::AbortError&) {
      aborted = true;
    }
  });
  // Without this wait the stop could come before the read begins, and the test would no longer
  // cover a blocked read.
  s.entered.wait();
  source.request_stop();
  reader.join();
  EXPECT_TRUE(aborted);
  EXPECT_TRUE(s.cancelled);
}

TEST(ByteStream, MemoryStreamHandsOutItsChunksUntilCancelled) {
  kr::MemoryByteStream s({{1}, {2}, {3}});
  EXPECT_EQ(s.read({}), kr::Bytes{1});
  // Two chunks are still queued here; cancelling drops them, so the next read reports the end.
  s.cancel();
  EXPECT_TRUE(s.cancelled());
  EXPECT_EQ(s.read({}), std::nullopt);
  kr::MemoryByteStream whole({{1}, {2, 3}});
  EXPECT_EQ(kr::readStreamBytes(whole, 3), (kr::Bytes{1, 2, 3}));
}

}  // namespace
