// The month calendar's and the festival list's snapshot as the page receives it, every text
// and list bounded.

#include "schemas.hpp"

namespace kirav::app {
namespace {

using namespace runtime::schema;

constexpr std::size_t kLabel = 400;
constexpr std::size_t kId = 64;

Schema monthGridSchema() {
  const Schema label = text({.max = kLabel});
  // Nullable members must still be present: a day with no phase sends null. illumination and
  // waxing take no null, so they need a value even when available is false. marks has five
  // possible values and a cap of five, room for each once.
  const Schema day = object({
      required("date", text({.max = 10})),
      required("day", integer(1, 31)),
      required("available", boolean()),
      required("isToday", boolean()),
      required("isSelected", boolean()),
      required("tithi", nullable(label)),
      required("tithiEnd", nullable(label)),
      required("secondTithi", nullable(label)),
      required("nakshatra", nullable(label)),
      required("phase", nullable(oneOf({"new_moon", "first_quarter", "full_moon", "last_quarter"}))),
      required("illumination", integer(0, 100)),
      required("waxing", boolean()),
      required("festivals", list(label, {.max = 6})),
      required("marks", list(oneOf({"purnima", "amavasya", "ekadashi", "sankranti", "eclipse"}), {.max = 5})),
  });
  // At most 31 entries fit in days, so the blank cells of a 42-cell page cannot be sent as days.
  // firstWeekday, 0 to 6, spans the indexes of the seven weekday labels.
  return object({
      required("title", label),
      required("month", text({.max = 7})),
      required("amanta", label),
      required("purnimanta", label),
      required("samvat", label),
      required("weekdays", list(label, {.min = 7, .max = 7})),
      required("firstWeekday", integer(0, 6)),
      required("days", list(day, {.max = 31})),
  });
}

Schema festivalListSchema() {
  const Schema label = text({.max = kLabel});
  const Schema window =
      object({required("id", text({.max = kId})), required("label", label), required("value", label)});
  // type is free text up to kId, unlike the closed list in a day's marks, so a new festival type
  // needs no change here.
  const Schema entry = object({
      required("date", text({.max = 10})),
      required("longDate", label),
      required("name", label),
      required("type", text({.max = kId})),
      required("typeLabel", label),
      required("observance", nullable(label)),
      required("windows", list(window, {.max = 8})),
  });
  // One cap serves the month and the year list: 1000 entries allow about 2.7 for each of 366 days.
  return object({required("title", label), required("entries", list(entry, {.max = 1000}))});
}

}  // namespace

const Schema& panchangMonthSchema() {
  // Built on the first call and kept, so the returned reference stays valid. generation stops at
  // 2^53 - 1, the limit up to which JavaScript numbers hold every integer exactly. Nothing here
  // ties kind to grid or festivals: either may be null whatever kind says.
  static const Schema schema = object({
      required("generation", integer(0, 9'007'199'254'740'991)),
      required("language", oneOf({"en", "hi"})),
      required("kind", oneOf({"grid", "festivals-month", "festivals-year"})),
      required("month", text({.max = 7})),
      required("regionId", text({.max = kId})),
      required(
          "regionChoices",
          list(object({required("id", text({.max = kId})), required("label", text({.max = kLabel}))}), {.max = 64})),
      required("calculationMs", number({.min = 0, .max = 1e9})),
      required("error", nullable(text({.max = 4000}))),
      required("errorId", nullable(text({.max = kId}))),
      required("grid", nullable(monthGridSchema())),
      required("festivals", nullable(festivalListSchema())),
  });
  return schema;
}

}  // namespace kirav::app
