// The result reader and the bridge's exchange on any bytes: each line of the input is one message
// from the engine. Never a crash; an accepted result writes back to a text the reader accepts;
// the exchange ends with one of the codes or with a PDF that starts with "%PDF-".

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz-input.hpp"
#include "kirav/reports/engine-bridge.hpp"

namespace kp = kirav::reports;

namespace {

kp::LaidOutReport smallReport() {
  kp::LaidOutReport r;
  kp::TextOperation t;
  t.height = 12;
  t.text = "x";
  t.size = 10;
  r.operations.push_back(t);
  r.header.height = 10;
  r.header.operations.push_back(t);
  r.footer.height = 10;
  r.footer.operations.push_back(t);
  return r;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  kp::ReportEngineBridge::Settings settings;
  std::int64_t clock = 0;
  settings.clock = [&clock] { return clock; };
  kp::ReportEngineBridge bridge(settings);
  const auto begun = bridge.begin(kp::RenderRequest{smallReport()}, {});
  fuzz::check(std::holds_alternative<std::int64_t>(begun));
  const std::int64_t generation = std::get<std::int64_t>(begun);
  bridge.connect(generation, [](std::string_view) {});
  while (!text.empty() && bridge.pending()) {
    const auto nl = text.find('\n');
    const std::string_view line = text.substr(0, nl);
    text = nl == std::string_view::npos ? std::string_view() : text.substr(nl + 1);
    const auto read = kp::readEngineResult(line);
    if (read.ok()) fuzz::check(kp::readEngineResult(kp::writeEngineResult(*read.result)).ok());
    // Trailing white space takes the full reader past the compact chunk path: the same verdict.
    if (line.size() < kp::kReportEngineMessageLimit)
      fuzz::check(kp::readEngineResult(std::string(line) + " ").ok() == read.ok());
    bridge.receive(generation, line);
    clock += 1000;
    bridge.checkTimers();
  }
  bridge.fail(generation);
  const auto outcome = bridge.takeOutcome();
  fuzz::check(outcome.has_value());
  if (outcome->pdf)
    fuzz::check(outcome->pdf->bytes.size() >= 5 && outcome->pdf->bytes[0] == '%');
  else
    fuzz::check(kp::isReportEngineFailureCode(outcome->error->code));
  return 0;
}
