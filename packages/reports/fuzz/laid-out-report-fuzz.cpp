// The laid-out report reader and the pagination on any bytes: never a crash or a hang. A record
// the reader accepts is written and read back unchanged, and its pages (when it has any) are
// ordered, non-empty and at most 150.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz-input.hpp"
#include "kirav/reports/laid-out-report.hpp"

namespace kp = kirav::reports;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto read = kp::readLaidOutReport(text);
  if (!read.ok()) return 0;
  const std::string written = kirav::runtime::writeJson(kp::laidOutReportJson(*read.report));
  const auto again = kp::readLaidOutReport(std::string_view(written));
  fuzz::check(again.ok());
  fuzz::check(kirav::runtime::writeJson(kp::laidOutReportJson(*again.report)) == written);
  const auto pages = kp::paginateReport(*read.report);
  if (pages.ok()) {
    fuzz::check(!pages.pages.empty() && pages.pages.size() <= kp::kReportPageLimit);
    for (std::size_t i = 0; i < pages.pages.size(); ++i) {
      fuzz::check(pages.pages[i].bottom > pages.pages[i].top);
      if (i > 0) fuzz::check(pages.pages[i].top >= pages.pages[i - 1].bottom);
    }
  } else {
    fuzz::check(pages.pages.empty() && pages.failure->code == "layout_failed");
  }
  return 0;
}
