#pragma once
// Lines from a descriptor, each cut at a byte bound before it is kept: a peer that never sends a
// line end cannot make the reader hold more than the bound.

#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

namespace kirav::reports::detail {

class LineReader {
 public:
  enum class Outcome { line, tooLong, end };

  LineReader(int fd, std::size_t limit) : fd_(fd), limit_(limit), buffer_(65536) {}

  // Blocks until a whole line (without "\n"), a line past the bound (dropped up to its end), or
  // the end of input (also on a read error).
  Outcome next(std::string& line) {
    line.clear();
    bool overflow = false;
    for (;;) {
      while (start_ < filled_) {
        const char* begin = buffer_.data() + start_;
        const void* nl = memchr(begin, '\n', filled_ - start_);
        const std::size_t take = nl ? static_cast<const char*>(nl) - begin : filled_ - start_;
        if (!overflow) {
          if (line.size() + take > limit_) {
            overflow = true;
            line.clear();
            line.shrink_to_fit();
          } else {
            line.append(begin, take);
          }
        }
        start_ += take;
        if (nl) {
          ++start_;
          return overflow ? Outcome::tooLong : Outcome::line;
        }
      }
      start_ = filled_ = 0;
      const ssize_t n = ::read(fd_, buffer_.data(), buffer_.size());
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return Outcome::end;
      filled_ = static_cast<std::size_t>(n);
    }
  }

 private:
  int fd_;
  std::size_t limit_;
  std::vector<char> buffer_;
  std::size_t start_ = 0, filled_ = 0;
};

}  // namespace kirav::reports::detail
