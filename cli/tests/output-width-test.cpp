// Human output fits 100 columns, and the chart's diagram and table stand side by side only
// when COLUMNS leaves room for both.

#include <gtest/gtest.h>

#include "run-kirav.hpp"

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace {

using cli_test::kirav;
using cli_test::Result;

// Runs the program and measures its standard output line by line, in display columns instead of
// bytes. COLUMNS is set or cleared in this process and reaches the child through the inherited
// environment, so a value left behind would change later runs. One shared birth is appended to the
// commands that need one, and widest() turns captured text into the number that is compared with
// the limit.
class OutputWidth : public cli_test::KiravCommandTest {};

// Display columns of the widest line: code points less Devanagari combining marks.
std::size_t widest(const std::string& text) {
  std::size_t most = 0;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < line.size(); ++i) {
      const auto b = static_cast<unsigned char>(line[i]);
      if ((b & 0xC0) == 0x80) continue;
      // Letters in this block take three bytes, and the bytes after a skipped lead byte fall to
      // the continuation test above. For कि the bytes are E0 A4 95, E0 A4 BF: 95 is counted, BF is
      // a vowel sign and is not, so six bytes give one column. BD is a spacing letter and stays
      // counted.
      if (b == 0xE0 && i + 2 < line.size() && static_cast<unsigned char>(line[i + 1]) == 0xA4) {
        const auto c = static_cast<unsigned char>(line[i + 2]);  // U+0900..U+093F
        if (c <= 0x83 || (c >= 0xBA && c != 0xBD)) continue;
      }
      // The second half of the block works the same way; 0x90 (U+0950) lies between the two
      // skipped ranges because it is a full sign with its own column.
      if (b == 0xE0 && i + 2 < line.size() && static_cast<unsigned char>(line[i + 1]) == 0xA5) {
        const auto c = static_cast<unsigned char>(line[i + 2]);  // U+0940..U+097F
        if (c <= 0x8F || (c >= 0x91 && c <= 0x97) || c == 0xA2 || c == 0xA3) continue;
      }
      ++n;
    }
    most = std::max(most, n);
  }
  return most;
}

const std::vector<std::string> kBirth = {"--birth", "1985-08-15T06:30", "--tz",  "Asia/Kolkata",
                                         "--lat",   "19.076",           "--lon", "72.8777"};

std::vector<std::string> birth(std::vector<std::string> head) {
  head.insert(head.end(), kBirth.begin(), kBirth.end());
  return head;
}

TEST_F(OutputWidth, HumanOutputFitsOneHundredColumns) {
  ::unsetenv("COLUMNS");
  const std::vector<std::vector<std::string>> cases = {
      birth({"chart"}),
      birth({"dasha", "--levels", "3"}),
      birth({"strength"}),
      birth({"dosha"}),
      birth({"kp"}),
      {"panchang", "--date", "2025-01-01"},
      {"panchang", "--date", "2025-01-01", "--lang", "hi"},
      {"positions", "--at", "2025-01-01T00:00Z"},
      {"tables", "festivals", "--from-year", "2025", "--to-year", "2025"},
      {"festivals", "--from", "2025-01-01", "--to", "2025-03-31"},
  };
  for (const auto& args : cases) {
    const Result r = kirav(args);
    // Checked before the width, since a failed run with little or no output would fit the limit
    // easily.
    ASSERT_EQ(r.status, 0) << args[0] << r.err;
    EXPECT_LE(widest(r.out), 100u) << args[0] << "\n" << r.out;
  }
}

TEST_F(OutputWidth, TheChartStandsBesideItsTableOnlyWhenThereIsRoom) {
  const auto besideTable = [](const Result& r) { return r.out.find("|   Graha") != std::string::npos; };
  ::setenv("COLUMNS", "160", 1);
  const Result wide = kirav(birth({"chart"}));
  ::setenv("COLUMNS", "80", 1);
  const Result narrow = kirav(birth({"chart"}));
  ::unsetenv("COLUMNS");
  // COLUMNS is already cleared here because a failing ASSERT returns at once and would leave it
  // set for later tests.
  ASSERT_EQ(wide.status, 0) << wide.err;
  EXPECT_TRUE(besideTable(wide)) << wide.out;
  EXPECT_FALSE(besideTable(narrow)) << narrow.out;
  // Shows that the narrow page still has its table, now starting a line; the check above would
  // also pass if the table were missing.
  EXPECT_NE(narrow.out.find("\nGraha"), std::string::npos) << narrow.out;
}

}  // namespace
