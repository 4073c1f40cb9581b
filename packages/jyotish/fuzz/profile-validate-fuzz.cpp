// validateJyotishProfile over any wall time, zone and coordinate texts: a message or nothing,
// never a crash; approximateJyotishAge and the pair key over the same bytes.

#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz-input.hpp"
#include "kirav/jyotish/profile.hpp"

// Cuts the fuzzer's bytes into a fixed-width head for the wall time, flags, latitude and instant,
// and a free tail that serves as zone, coordinate and profile text, so one input reaches all three
// functions.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kirav;
  fuzz::Reader r{data, size};
  jyotish::JyotishProfileDraft draft;
  // Braced initializers run left to right, so the six numbers leave the input in a fixed order and
  // a saved input replays the same draft.
  draft.birthDate = {r.take<int32_t>(), r.take<int32_t>(), r.take<int32_t>(),
                     r.take<int32_t>(), r.take<int32_t>(), r.take<int32_t>()};
  const uint8_t flags = r.take<uint8_t>();
  const double lat = r.take<double>();
  const int64_t now = r.take<int64_t>();
  const std::string text(reinterpret_cast<const char*>(r.p), r.n);
  const std::size_t cut = text.find('\n');
  draft.timezone = (flags & 1) ? std::string("Europe/Amsterdam") : text.substr(0, cut);
  draft.latitude = (flags & 2) ? std::variant<double, std::string>(text) : std::variant<double, std::string>(lat);
  // Without a newline this is the whole text; with "ab", a newline and "12", the zone above gets
  // "ab" and this keeps the newline before "12".
  draft.longitude = (flags & 4) ? std::variant<double, std::string>(text.substr(cut == std::string::npos ? 0 : cut))
                                : std::variant<double, std::string>(lat * 2);
  const auto message = jyotish::validateJyotishProfile(draft);
  fuzz::check(!message || !message->empty());
  (void)jyotish::approximateJyotishAge(text, now);
  jyotish::JyotishProfile p{text, std::nullopt, text, lat, lat, text, 0, text};
  const std::string key = jyotish::relationshipPairKey(p, p);
  fuzz::check(key.rfind("pair-", 0) == 0 && key.size() <= 12);
  return 0;
}
