#pragma once
// The almanac's first card, made for scanning: the five limbs with their end times, the sun and
// moon times and signs, the day's caution windows, the choghadiya, hora and Gowri period running
// at `now`, the day's balas and the special conditions with their spans. Each value once.

#include <optional>

#include "kirav/app/panchang-screen.hpp"

namespace kirav::app {

// {title, description, limbs, sky, windows, running, balas, conditions, lagnas, planets}: each a
// list of rows {id, label, value, detail?, tone?}. `running` holds the periods of `record`, or of
// `earlier` (the Hindu day before, while `now` precedes the record's sunrise), that hold `now`.
runtime::Json panchangGlanceView(const PanchangBasis& basis, const engine::DailyPanchang& record, engine::Instant now,
                                 Language language = Language::English, const engine::DailyPanchang* earlier = nullptr);

// Marks the rows of the day-divisions card whose period holds `now` ("current": true).
void markRunningPeriods(runtime::Json& cards, const engine::DailyPanchang& record, engine::Instant now);

// When the next choghadiya, hora or Gowri period of the day begins after `now`; none once the
// day is over.
std::optional<engine::Instant> nextPeriodChange(const engine::DailyPanchang& record, engine::Instant now);

}  // namespace kirav::app
