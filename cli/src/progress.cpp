/*
 * Redraws a single terminal line in place. step() remembers the latest label and draws once the
 * threshold has passed, at most every 100 ms; finish(), which the destructor also runs, completes
 * a bar that was drawn. The flags drawn_ and finished_ make a second finish() do nothing and
 * silence a later step().
 */
#include "progress.hpp"

#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cstring>

namespace kirav::cli {
namespace {

constexpr int kBarWidth = 40;
constexpr std::chrono::milliseconds kDefaultAfter{1000}, kRedrawEvery{100};

// KIRAV_PROGRESS_AFTER_MS moves the one-second threshold (0 draws at once), for tests.
std::chrono::milliseconds threshold() {
  const char* text = std::getenv("KIRAV_PROGRESS_AFTER_MS");
  if (!text) return kDefaultAfter;
  long ms = 0;
  const auto r = std::from_chars(text, text + std::strlen(text), ms);
  // Text that is not a number, a negative value or more than an hour falls back to the default.
  if (r.ec != std::errc() || ms < 0 || ms > 3'600'000) return kDefaultAfter;
  return std::chrono::milliseconds(ms);
}

}  // namespace

// A total below 1 is raised to 1 because draw() divides by total_.
Progress::Progress(std::ostream& err, long total)
    : err_(err),
      total_(std::max(total, 1L)),
      enabled_(::isatty(STDERR_FILENO) == 1),
      start_(std::chrono::steady_clock::now()),
      lastDraw_(start_),
      after_(threshold()) {}

Progress::~Progress() { finish(); }

void Progress::step(long done, std::string_view reached) {
  if (!enabled_ || finished_) return;
  // Stored before the time checks, so finish() shows the newest label even when its step was not
  // drawn.
  last_ = reached;
  const auto now = std::chrono::steady_clock::now();
  if (now - start_ < after_) return;
  if (drawn_ && now - lastDraw_ < kRedrawEvery) return;
  lastDraw_ = now;
  draw(done, reached);
}

void Progress::finish() {
  if (finished_) return;
  finished_ = true;
  if (!drawn_) return;
  draw(total_, last_);
  err_ << "\n" << std::flush;
}

void Progress::draw(long done, std::string_view reached) {
  done = std::clamp(done, 0L, total_);
  // Multiplying first keeps the fraction: 20 of 80 steps give 20 * 40 / 80 = 10 cells.
  const int filled = static_cast<int>(done * kBarWidth / total_);
  const long percent = done * 100 / total_;
  // The carriage return goes back to the line start, and the closing escape erases what a longer
  // earlier label left behind.
  err_ << "\r[" << std::string(static_cast<std::size_t>(filled), '#')
       << std::string(static_cast<std::size_t>(kBarWidth - filled), '.') << "] "
       << (percent < 10    ? "  "
           : percent < 100 ? " "
                           : "")
       << percent << " % " << reached << "\x1b[K" << std::flush;
  drawn_ = true;
}

}  // namespace kirav::cli
