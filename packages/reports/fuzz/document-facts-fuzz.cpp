// readReportDocumentFacts over any text: the facts, or the one refusal, never another
// exception, a crash or a hang.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz-input.hpp"
#include "kirav/reports/document-facts.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kirav;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  try {
    const reports::ReportDocumentFacts facts = reports::readReportDocumentFacts(text);
    fuzz::check(!facts.filename.empty() && facts.charts.is_array());
  } catch (const reports::PreparedReportError& e) {
    fuzz::check(!e.reason().empty());
  }
  return 0;
}
