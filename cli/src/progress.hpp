#pragma once
// A progress bar on standard error for long commands: drawn only when standard error is a
// terminal and the work has run for about a second, so piped output stays clean.

#include <chrono>
#include <ostream>
#include <string>
#include <string_view>

namespace kirav::cli {

class Progress {
 public:
  // `total` steps; nothing is drawn unless standard error is a terminal.
  Progress(std::ostream& err, long total);
  ~Progress();
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;

  // `done` steps finished, the last being `reached` ("1990", "2024-03-01").
  void step(long done, std::string_view reached);
  // Draws 100 % and ends the line when a bar was drawn.
  void finish();

 private:
  void draw(long done, std::string_view reached);

  std::ostream& err_;
  long total_;
  bool enabled_;
  bool drawn_ = false;
  bool finished_ = false;
  std::string last_;
  std::chrono::steady_clock::time_point start_, lastDraw_;
  std::chrono::milliseconds after_;
};

}  // namespace kirav::cli
