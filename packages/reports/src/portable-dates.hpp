#pragma once
// Making study records portable: the instants of each record type, named by the paths where
// that type's JSON holds them, become exact ISO texts and their paths are collected. The paths
// come from the type, never from a look at the strings, so a place name that happens to read
// like a date stays a place name.

#include <initializer_list>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "kirav/runtime/json-text.hpp"

namespace kirav::reports::detail {

using DatePath = std::vector<std::string>;

// Where a type keeps its instants: each pattern is a key path, "*" standing for every element
// of a list. A value found there is an instant in milliseconds (written as its ISO text), an
// ISO text (kept when exact), or null (an optional instant).
struct DateShape {
  std::vector<std::vector<std::string>> patterns;
  DateShape() = default;
  DateShape(std::initializer_list<std::vector<std::string>> list) : patterns(list) {}
  // This shape's patterns under a prefix, added to `into`.
  void nest(const std::vector<std::string>& prefix, const DateShape& inner);
};

// Raised for a value that cannot travel: a non-finite number, an instant a date cannot hold,
// a text at a date path that is not an exact ISO instant.
class NotPortable : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Converts `value` in place by `shape` and checks every number in it is finite; appends the
// paths of its instants, each under `base`, to `paths`.
void makePortable(runtime::Json& value, const DateShape& shape, const DatePath& base, std::vector<DatePath>& paths);

// The shapes of the records a report holds.
const DateShape& birthPanchangDates();
const DateShape& vimshottariStudyDates();
const DateShape& annualReturnsDates();
const DateShape& sadeSatiStudyDates();
const DateShape& dashaReferenceDates();
const DateShape& noDates();

}  // namespace kirav::reports::detail
