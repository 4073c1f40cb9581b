// Any text as a place query on the embedded table: no fault, at most the asked number of
// results, each a sound place; and any bytes as a packed table: refused or searchable.
#include <cmath>
#include <string>

#include "fuzz-input.hpp"
#include "kirav/gazetteer/gazetteer.hpp"

namespace kg = kirav::gazetteer;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Reader in{data, size};
  const auto mode = in.take<uint8_t>();
  const std::string text(reinterpret_cast<const char*>(in.p), in.n);
  if (mode & 1) {
    if (const auto g = kg::Gazetteer::fromBytes(text)) (void)g->search("a", 5);
    return 0;
  }
  static const auto world = kg::embeddedGazetteer();
  if (!world) return 0;
  const std::size_t limit = mode >> 1;
  const auto found =
      world->search(text, limit, (mode & 2) ? kirav::runtime::Language::Hindi : kirav::runtime::Language::English);
  fuzz::check(found.size() <= limit && found.size() <= kg::kMaxResults);
  for (const auto& p : found)
    fuzz::check(!p.label.empty() && !p.timezone.empty() && std::fabs(p.latitude) <= 90 &&
                std::fabs(p.longitude) <= 180);
  return 0;
}
