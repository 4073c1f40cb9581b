/*
 * Answers festivalsForDay with an empty list, whatever context it is given.
 */
#include "kirav/engine/festival-hook.hpp"

namespace kirav::engine {

std::vector<FestivalEntry> festivalsForDay(const FestivalDayContext&) { return {}; }

}  // namespace kirav::engine
