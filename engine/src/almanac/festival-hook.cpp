/*
 * Converts the given day context with festivalContextOf and returns what festivalsOfDay finds.
 */
#include "kirav/engine/festival-hook.hpp"

#include "kirav/engine/festivals.hpp"

namespace kirav::engine {

std::vector<FestivalEntry> festivalsForDay(const FestivalDayContext& context) {
  return festivalsOfDay(festivalContextOf(context));
}

}  // namespace kirav::engine
