// The study date label validator over any text: it returns the label or raises
// InvalidCalendarLabel, never crashes; a label it accepts splits into its parts, and every
// label formatted from an instant passes it.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz-input.hpp"
#include "kirav/jyotish/study-date.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kirav;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  try {
    fuzz::check(jyotish::validateJyotishStudyDateLabel(text) == text);
    const auto parts = jyotish::jyotishPeriodLabelParts(text);
    fuzz::check(!parts.date.empty() && !parts.time.empty() && !parts.day.empty());
  } catch (const jyotish::InvalidCalendarLabel&) {
  }
  fuzz::Reader r{data, size};
  // Instants from 1900 to 2220.
  const int64_t span = 10'098'000'000'000;
  const int64_t t = -2'208'988'800'000 + static_cast<int64_t>(r.take<uint64_t>() % static_cast<uint64_t>(span));
  static const char* kZones[] = {"Asia/Kolkata", "Pacific/Apia", "Australia/Lord_Howe", "America/St_Johns"};
  const char* zone = kZones[r.take<uint8_t>() % 4];
  (void)jyotish::validateJyotishStudyDateLabel(jyotish::formatJyotishStudyDate(t, zone));
  return 0;
}
