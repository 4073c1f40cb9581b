// The almanac snapshot as the page receives it: every member, every text and list bounded.

#include "kirav/app/panchang-screen.hpp"
#include "schemas.hpp"

namespace kirav::app {
namespace {

using namespace runtime::schema;

// UTF-16 units. A label names a thing; a value is a clock text or a short phrase; prose is a
// card's description or the share text.
constexpr std::size_t kLabel = 400;
// The same number as kLabel but a separate limit, so values can be given more room without
// lengthening names.
constexpr std::size_t kValue = 400;
// Also the cap for error and notice messages and for a row's detail.
constexpr std::size_t kProse = 4000;
constexpr std::size_t kId = 64;
constexpr std::size_t kDate = 10;   // YYYY-MM-DD
constexpr std::size_t kUrl = 8192;  // the site address plus the route's query
constexpr std::size_t kRows = 64;   // a section; the longest is a day's 24 horas
// Multiplied out, the cards may carry up to 16 x 16 x 64 = 16384 rows; doubling any one of the
// three caps doubles that total.
constexpr std::size_t kCards = 16;
constexpr std::size_t kSections = 16;

// One list of tones serves rows and horizon bars, so a new tone is added once. Rows may leave the
// tone out; bars must have one.
const Schema& tone() {
  static const Schema s = oneOf({"auspicious", "inauspicious", "neutral"});
  return s;
}

// Optional members are left out when there is nothing to say; null does not fit, since none is
// wrapped in nullable. id needs at least one character, while label and value may be empty.
Schema rowSchema() {
  return object({
      required("label", text({.max = kLabel})),
      required("value", text({.max = kValue})),
      optional("detail", text({.max = kProse})),
      required("id", text({.min = 1, .max = kId})),
      optional("tone", tone()),
      optional("current", boolean()),
  });
}

// A section without a heading still has its id to be told apart by. rows has no minimum, so an
// empty list passes.
Schema sectionSchema() {
  return object({
      optional("heading", text({.max = kLabel})),
      required("rows", list(rowSchema(), {.max = kRows})),
      optional("collapsible", boolean()),
      required("id", text({.min = 1, .max = kId})),
  });
}

// Positions and widths are percentages, each checked alone: left 80 with width 40 would pass
// although the bar ends at 120. Keeping left plus width within 100 is up to the code that builds
// the bars.
Schema horizonSchema() {
  const Schema percent = number({.min = 0, .max = 100});
  return object({
      required("sunset", percent),
      required("bars", list(object({
                                required("label", text({.max = kLabel})),
                                required("left", percent),
                                required("width", percent),
                                required("id", text({.min = 1, .max = kId})),
                                required("tone", tone()),
                            }),
                            {.max = kRows})),
      required("markers",
               list(object({required("at", percent), required("text", text({.max = kValue}))}), {.max = kRows})),
  });
}

// A card without a horizon leaves the member out instead of sending null. sections must be present
// but may be empty.
Schema cardSchema() {
  return object({
      required("id", text({.min = 1, .max = kId})),
      required("title", text({.max = kLabel})),
      required("description", text({.max = kProse})),
      optional("subtitles", list(text({.max = kLabel}), {.max = 8})),
      required("sections", list(sectionSchema(), {.max = kSections})),
      optional("horizon", horizonSchema()),
  });
}

// Eight groups, each required, so a group with nothing in it is sent as an empty list. Each has
// its own cap of 64, which makes 512 rows in all. description is held to kLabel here, while a
// card's may run to kProse.
Schema glanceSchema() {
  const Schema rows = list(rowSchema(), {.max = kRows});
  return object({
      required("title", text({.max = kLabel})),
      required("description", text({.max = kLabel})),
      required("limbs", rows),
      required("sky", rows),
      required("windows", rows),
      required("running", rows),
      required("balas", rows),
      required("conditions", rows),
      required("lagnas", rows),
      required("planets", rows),
  });
}

Schema snapshotSchema() {
  // Used for required members, so "no error" is an explicit null and not a missing member. A
  // message and its id are checked separately; the schema does not demand that both be null
  // together.
  const Schema message = nullable(text({.max = kProse}));
  const Schema messageId = nullable(text({.max = kId}));
  const Schema choice = object({required("id", text({.max = kId})), required("label", text({.max = kLabel}))});
  // An ayanamsa may carry a line on how it differs from its namesake (chitrapaksha and lahiri).
  const Schema ayanamsaChoice = object({required("id", text({.max = kId})), required("label", text({.max = kLabel})),
                                        optional("note", text({.max = kProse}))});
  // header, glance and share may be null and cards empty, so a snapshot without a calculated day
  // still fits. The fixed-length lists (12 months, 2 pakshas, 4 ayanamsas) must be sent in full
  // even then. placeName gets two units beyond label and detail, enough for a separator such as ",
  // ".
  return object({
      required("generation", integer(0, 9'007'199'254'740'991)),
      required("language", oneOf({"en", "hi"})),
      required("settings", object({required("ayanamsa", oneOf({"lahiri", "raman", "krishnamurti", "chitrapaksha"})),
                                   required("timeFormat", oneOf({"12h", "24h"}))})),
      required("date", text({.max = kDate})),
      required("calendarMode", oneOf({"gregorian", "hindu"})),
      required("place", nullable(observerPlaceSchema())),
      required("placeName", text({.max = kMaxPlaceLabelUnits + kMaxPlaceDetailUnits + 2})),
      required("placeIsDefault", boolean()),
      required("error", message),
      required("errorId", messageId),
      required("notice", message),
      required("noticeId", messageId),
      required("requestLocation", boolean()),
      required("hinduDates",
               list(object({required("date", text({.max = kDate})), required("longDate", text({.max = kLabel}))}),
                    {.max = 8})),
      required("referencePlaces", list(observerPlaceSchema(), {.max = 8})),
      required("referenceChoices", list(choice, {.max = 8})),
      required("placeSearchAvailable", boolean()),
      required("placeSearchOffline", boolean()),
      required("hinduMonths", list(text({.max = kLabel}), {.min = 12, .max = 12})),
      required("hinduMonthChoices", list(choice, {.min = 12, .max = 12})),
      required("pakshaChoices", list(choice, {.min = 2, .max = 2})),
      required("ayanamsaChoices", list(ayanamsaChoice, {.min = 4, .max = 4})),
      required("calculationMs", number({.min = 0, .max = 1e9})),
      required("calculationError", message),
      required("calculationErrorId", messageId),
      required("header", nullable(object({
                             required("title", text({.max = kLabel})),
                             required("place", text({.max = kLabel})),
                             required("longDate", text({.max = kLabel})),
                             required("basis", text({.max = kLabel})),
                             required("zone", text({.max = kMaxTimezoneUnits})),
                             required("ayanamsa", text({.max = kLabel})),
                             required("ayanamsaAtSunrise", text({.max = kLabel})),
                         }))),
      required("glance", nullable(glanceSchema())),
      required("cards", list(cardSchema(), {.max = kCards})),
      required("share", nullable(object({required("title", text({.max = kLabel})), required("url", text({.max = kUrl})),
                                         required("text", text({.max = kProse}))}))),
      required("routeSearch", nullable(text({.max = kUrl}))),
      required("longDate", text({.max = kLabel})),
      required("today", text({.max = kDate})),
      required("isToday", boolean()),
      required("dateRange", object({required("min", text({.max = kDate})), required("max", text({.max = kDate}))})),
      required("regionId", text({.max = kId})),
      required("regionChoices", list(choice, {.max = 64})),
      required("hinduDraft", object({
                                 required("vikramSamvat", integer(-1'000'000, 1'000'000)),
                                 required("masaIndex", integer(0, 11)),
                                 required("paksha", oneOf({"shukla", "krishna"})),
                                 required("pakshaTithi", integer(1, 15)),
                                 required("isAdhika", boolean()),
                             })),
  });
}

}  // namespace

// Shared as the result schema by the day commands and the region command, so a change here alters
// what all of them may answer. The static local is built once, on the first call, even if several
// threads arrive together.
const Schema& panchangSnapshotSchema() {
  static const Schema schema = snapshotSchema();
  return schema;
}

}  // namespace kirav::app
