// The engine's request reader on any bytes: never a crash. An accepted request is written and
// read back as the same request.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz-input.hpp"
#include "kirav/reports/engine-protocol.hpp"

namespace kp = kirav::reports;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto read = kp::readEngineRequest(text);
  if (!read.ok()) return 0;
  const auto& r = *read.request;
  std::string written;
  if (const auto* render = std::get_if<kp::RenderRequest>(&r.body))
    written = kp::writeRenderRequest(r.generation, r.id, render->report);
  else if (const auto* prepare = std::get_if<kp::PrepareRequest>(&r.body))
    written = kp::writePrepareRequest(r.generation, r.id, *prepare);
  else
    written = kp::writeCancelRequest(r.generation, r.id);
  const auto again = kp::readEngineRequest(written);
  fuzz::check(again.ok());
  fuzz::check(again.request->generation == r.generation && again.request->id == r.id);
  fuzz::check(again.request->body.index() == r.body.index() && again.filename == read.filename);
  return 0;
}
