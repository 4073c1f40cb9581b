// The daily Moon reader over any text: a display or nothing, never a crash; a display it gives
// keeps its bounds.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz-input.hpp"
#include "kirav/jyotish/card-readers.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kirav;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (const auto d = jyotish::readDailyMoonContext(text)) {
    fuzz::check(d->houseFromNatalMoon >= 1 && d->houseFromNatalMoon <= 12);
    fuzz::check(d->nakshatraPada >= 1 && d->nakshatraPada <= 4);
    fuzz::check(!d->tithi.empty() && !d->calendarDate.empty());
  }
  return 0;
}
