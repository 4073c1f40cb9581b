#pragma once
// The almanac's month calendar and festival list as the page shows them: view models built
// from the engine's month grid and festival list, in the screen's language and clock format,
// and the festival region kept in device storage.

#include <optional>
#include <string>
#include <string_view>

#include "kirav/app/messages.hpp"
#include "kirav/engine/almanac-month.hpp"
#include "kirav/runtime/json-text.hpp"
#include "kirav/runtime/key-value-store.hpp"

namespace kirav::app {

inline constexpr std::string_view kPanchangRegionKey = "panchang.region.v1";
// The region of the festival rules the user chose; a stored value that fails its schema, or
// names a region no longer known, reads as "all".
std::string readPanchangRegion(runtime::KeyValueStore& store);
void writePanchangRegion(runtime::KeyValueStore& store, std::string_view region);
// [{id, label}] of every region, "all" first.
runtime::Json regionChoices(Language language);

// {title, amanta, purnimanta, samvat, weekdays[7], firstWeekday, days[]}: each day {date, day,
// available, tithi, secondTithi, nakshatra, phase, illumination, waxing, festivals[], marks[],
// isToday, isSelected}. `today` and `selected` are local dates (YYYY-MM-DD) or empty.
runtime::Json monthGridView(const engine::MonthGrid& grid, std::string_view today, std::string_view selected,
                            std::string_view timeFormat, Language language);

// {title, entries[]}: each entry {date, longDate, name, type, typeLabel, observance?, windows[]}.
runtime::Json festivalListView(const engine::FestivalList& list, std::string_view title, std::string_view timeFormat,
                               Language language);

}  // namespace kirav::app
