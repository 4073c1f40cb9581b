/*
 * Records more faults than the ring can hold, and texts longer than their fields, then reads back
 * what was kept. An observer installed for the test sees each fault as it is recorded, including
 * those the ring later drops. The ring is shared by the process, so the test clears it before and
 * after use.
 */
#include "kirav/runtime/diagnostics.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kirav::runtime {
namespace {

// Installs itself for one scope and puts the previous observer back in its destructor. The
// callback holds this, so an Observed must stay where it was built.
struct Observed {
  std::vector<Fault> seen;
  FaultObserver previous;
  Observed() {
    previous = setFaultObserver([this](const Fault& f) { seen.push_back(f); });
  }
  ~Observed() { setFaultObserver(previous); }
};

TEST(Diagnostics, TheRingKeepsTheNewestFaultsWithinTheirBounds) {
  Observed observed;
  clearFaults();
  // Three faults too many push out cmd0, cmd1 and cmd2, so cmd3 becomes the oldest one left.
  for (std::size_t i = 0; i < kMaxFaults + 3; ++i) recordFault("invalid_result", "cmd" + std::to_string(i), "m");
  const auto faults = recentFaults();
  ASSERT_EQ(faults.size(), kMaxFaults);
  EXPECT_EQ(faults.front().where, "cmd3");
  EXPECT_EQ(faults.back().where, "cmd" + std::to_string(kMaxFaults + 2));
  EXPECT_EQ(observed.seen.size(), kMaxFaults + 3);

  // Texts are cut in UTF-16 units, never inside a character.
  clearFaults();
  std::string longMessage;
  for (int i = 0; i < 150; ++i) longMessage += "\xF0\x9F\x99\x8F";  // U+1F64F, two units each
  recordFault(std::string(100, 'c'), "w", longMessage);
  const Fault f = recentFaults().at(0);
  EXPECT_EQ(f.code.size(), kMaxFaultFieldUnits);
  // Two units take four bytes here, so the byte count is half the unit limit times four. The 150
  // characters give 300 units.
  EXPECT_EQ(f.message.size(), kMaxFaultMessageUnits / 2 * 4);
  clearFaults();
  EXPECT_TRUE(recentFaults().empty());
}

}  // namespace
}  // namespace kirav::runtime
