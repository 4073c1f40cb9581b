// The Vimshottari snapshot reader over any text: a card context's JSON or anything else. It
// gives a snapshot or nothing, never crashes; a snapshot it gives has the shape it promises.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz-input.hpp"
#include "kirav/jyotish/card-readers.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kirav;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (const auto s = jyotish::readDashaSnapshot(text)) {
    fuzz::check(s->kind == "active" || s->kind == "reference");
    if (s->kind == "reference")
      fuzz::check(s->groups.size() == 9);
    else
      fuzz::check(s->maha.sequence.size() == 9 && s->upcoming.size() == 2);
  }
  return 0;
}
