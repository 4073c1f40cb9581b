// The bounded JSON reader and the strict schema walk on any bytes: never a crash, a hang or an
// unbounded allocation. A document the reader accepts is written and read back unchanged, and
// the schema walk's result is itself a document its schema accepts.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz-input.hpp"
#include "kirav/runtime/json-schema.hpp"
#include "kirav/runtime/json-text.hpp"

namespace kr = kirav::runtime;
namespace ks = kirav::runtime::schema;

namespace {

// The shape of a typical command argument: texts, numbers, a bounded list, a nested object,
// a dictionary and a tagged choice.
const ks::Schema& argumentSchema() {
  static const ks::Schema schema = ks::object({
      ks::required("name", ks::text({.min = 1, .max = 80, .trim = true})),
      ks::optional("count", ks::integer(0, 1000)),
      ks::withDefault("ratio", ks::number({.min = -1, .max = 1}), kr::Json(0)),
      ks::optional("tags", ks::list(ks::text({.max = 16}), {.max = 8})),
      ks::optional("place", ks::object({ks::required("lat", ks::number({.min = -90, .max = 90})),
                                        ks::required("zone", ks::oneOf({"UTC", "Asia/Kolkata"}))})),
      ks::optional("extra", ks::dictionary(ks::text({.max = 8}), ks::nullable(ks::boolean()), 4)),
      ks::optional("kind", ks::tagged("type", {{"a", ks::object({ks::required("type", ks::literal("a"))})},
                                               {"b", ks::object({ks::required("type", ks::literal("b")),
                                                                 ks::required("v", ks::boolean())})}})),
  });
  return schema;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const kr::JsonLimits limits{.maxBytes = 4096, .maxDepth = 16};
  const kr::JsonResult parsed = kr::parseJson(text, limits);
  if (parsed) {
    const std::string written = kr::writeJson(parsed.value());
    const kr::JsonResult again = kr::parseJson(written, {.maxBytes = 1 << 20, .maxDepth = 16});
    fuzz::check(again.ok());
    fuzz::check(kr::writeJson(again.value()) == written);
  } else {
    fuzz::check(!parsed.error().message.empty());
  }
  const kr::JsonResult checked = ks::parse(argumentSchema(), text, limits);
  if (checked) {
    fuzz::check(parsed.ok());
    const kr::JsonResult twice = ks::parse(argumentSchema(), kr::writeJson(checked.value()), limits);
    fuzz::check(twice.ok());
  }
  return 0;
}
