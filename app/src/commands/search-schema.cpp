// The verse search screen's snapshot as the page receives it, every text and list bounded.

#include "kirav/literature/search.hpp"
#include "schemas.hpp"

namespace kirav::app {

using namespace runtime::schema;

// Built on the first call and then shared by the search commands and the event, so both are held
// to the same limits.
const Schema& searchSnapshotSchema() {
  static const Schema schema = [] {
    // 256 × 1024 = 262,144 for a single piece of text. The limit applies to each piece, not to the
    // sum of a verse's pieces.
    constexpr std::size_t kVerseText = 256 * 1024;
    const Schema name = text({.max = literature::MAX_LITERATURE_NAME_LENGTH});
    // A text is sent as a run of pieces, each with its own marked flag, so the page can highlight
    // parts without searching the text itself. An empty list is allowed.
    const Schema pieces =
        list(object({required("text", text({.max = kVerseText})), required("marked", boolean())}), {.max = 4096});
    const Schema hit = object({
        required("loc", text({.min = 1, .max = 8192})),
        required("label", text({.max = 8400})),
        required("literatureName", name),
        required("language", text({.max = 32})),
        required("original", pieces),
        required("transliteration", pieces),
        required("translation", pieces),
    });
    // One literature name with its number of hits and whether it is selected. The name has the
    // same limit as in the route's filter, so a name offered here also fits there.
    const Schema count = object({required("value", name), required("count", integer(0, 9'007'199'254'740'991)),
                                 required("selected", boolean())});
    const Schema tuning = number({.min = 0.1, .max = 1});
    // firstPage starts at 1 but lastPage at 0, so a snapshot that holds no page yet can say 1 to
    // 0, an empty range. With pages 2 to 4 held it says 2 and 4. anchor, error and errorId are
    // required but may be null: the page can count on the keys being there and needs to test only
    // their values.
    return object({
        required("generation", integer(0, 9'007'199'254'740'991)),
        required("configured", boolean()),
        required("language", oneOf({"en", "hi"})),
        required("phase", oneOf({"loading", "ready", "failed"})),
        required("loading", oneOf({"none", "replace", "more", "previous"})),
        required("typed", text({.max = literature::maxSearchQueryLength})),
        required("composing", boolean()),
        required("sentQuery", text({.max = literature::maxSearchQueryLength})),
        required("route", object({
                              required("query", text({.max = literature::maxSearchQueryLength})),
                              required("page", integer(1, literature::MAX_SEARCH_PAGE)),
                              required("literature", list(name, {.max = literature::MAX_LITERATURE_FILTER})),
                              required("alpha", tuning),
                              required("similarity", tuning),
                              required("script", oneOf({"hk", "devanagari"})),
                          })),
        // 256 names of 512 characters, each percent-encoded: the longest address there is.
        required("url", text({.min = 1, .max = 2'000'000})),
        required("urlRevision", integer(0, 9'007'199'254'740'991)),
        required("hits", list(hit, {.max = literature::MAX_HELD_HITS})),
        required("found", integer(0, 9'007'199'254'740'991)),
        required("firstPage", integer(1, literature::MAX_SEARCH_PAGE)),
        required("lastPage", integer(0, literature::MAX_SEARCH_PAGE)),
        required("hasPrevious", boolean()),
        required("hasMore", boolean()),
        required("literature", list(count, {.max = 1300})),
        required("anchor", nullable(text({.max = 8192}))),
        required("error", nullable(text({.max = 400}))),
        required("errorId", nullable(text({.max = 64}))),
        required("panels", object({required("literature", boolean()), required("language", boolean()),
                                   required("queryTools", boolean()), required("settings", boolean())})),
        required("referenceVisibility", boolean()),
    });
  }();
  return schema;
}

}  // namespace kirav::app
