// Any bytes through any pair of maps, detection and the text operations: no fault, and the
// output stays within a fixed multiple of the input (no runaway expansion).
#include <string>

#include "fuzz-input.hpp"
#include "kirav/sanskrit/text.hpp"

namespace ks = kirav::sanskrit;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const auto engine = ks::loadEngine();
  static const auto maps = engine->maps();
  fuzz::Reader in{data, size};
  const auto from = in.take<uint8_t>() % maps.size();
  const auto to = in.take<uint8_t>() % maps.size();
  const std::string text(reinterpret_cast<const char*>(in.p), in.n);
  const auto out = engine->transliterate(text, maps[from], maps[to]);
  fuzz::check(out.has_value() && out->size() <= 64 * text.size() + 64);
  (void)engine->detect(text);
  const auto scheme = static_cast<ks::Scheme>(from % ks::kSchemeCount);
  (void)ks::transliterateVidyutReader(*engine, text, scheme, static_cast<ks::Scheme>(to % ks::kSchemeCount));
  (void)ks::vidyutInputWords(text);
  (void)ks::sanitizeTranslation(text);
  (void)ks::sanitizeSanskrit(text);
  return 0;
}
