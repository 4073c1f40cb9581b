// The report panel's snapshot: the result of its commands and the "report" event.

#include "kirav/runtime/json-schema.hpp"
#include "schemas.hpp"

namespace kirav::app {

const runtime::schema::Schema& reportSnapshotSchema() {
  using namespace runtime::schema;
  // The lambda runs once, on the first call, and later calls return the same object, so callers
  // may keep the reference.
  static const Schema schema = [] {
    const Schema message = nullable(text({.max = 400}));
    const Schema messageId = nullable(text({.max = 64}));
    const Schema option = object({required("id", oneOf({"one-page", "guidebook", "d1-phaladesh"})),
                                  required("title", text({.max = 200})), required("description", text({.max = 400}))});
    // generation ends at 2^53 - 1, the largest integer up to which a JavaScript number is exact.
    // bytes ends at 16 MiB (16 × 1,048,576) and starts at 1, so a missing size must be sent as
    // null and not as 0. options must hold exactly three entries, though the schema does not check
    // that their ids differ.
    return object({
        required("generation", integer(0, 9'007'199'254'740'991)),
        required("phase",
                 oneOf({"idle", "preparing", "research", "summary", "rendering", "ready", "output", "clearing"})),
        required("generating", boolean()),
        required("progress", nullable(integer(0, 100))),
        required("kind", oneOf({"one-page", "guidebook", "d1-phaladesh"})),
        required("selectionReady", boolean()),
        required("filename", nullable(text({.min = 5, .max = 4000}))),
        required("bytes", nullable(integer(1, 16777216))),
        required("browserDownloads", boolean()),
        required("options", list(option, {.min = 3, .max = 3})),
        required("message", message),
        required("messageId", messageId),
        required("error", message),
        required("errorId", messageId),
        required("selectionError", message),
        required("selectionErrorId", messageId),
    });
  }();
  return schema;
}

}  // namespace kirav::app
