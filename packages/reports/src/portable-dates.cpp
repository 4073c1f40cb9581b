/*
 * Walks a record's JSON along the key paths of its type, turns the instants found there into ISO
 * text in place and notes the concrete path of each. makePortable is the entry: it walks the
 * patterns first, then checks the whole value for non-finite numbers, and hands over the paths
 * last. The shape functions build their pattern tables once, on first call, by nesting smaller
 * shapes under key prefixes, and return references to those statics.
 */
#include "portable-dates.hpp"

#include <cmath>

#include "kirav/engine/time-zones.hpp"
#include "kirav/reports/report-job.hpp"

namespace kirav::reports::detail {
namespace {

using runtime::Json;

// Integers can't be non-finite, so the test is for floats alone; arrays and objects are searched
// to the bottom, and an empty one passes.
void checkFinite(const Json& value) {
  if (value.is_number_float() && !std::isfinite(value.get<double>())) throw NotPortable("non-finite number");
  if (value.is_structured())
    for (const Json& item : value) checkFinite(item);
}

void convertLeaf(Json& leaf) {
  if (leaf.is_null()) return;
  if (leaf.is_number()) {
    const double ms = leaf.get<double>();
    // Range and wholeness are tested before the cast to Instant. A fraction is refused, not
    // rounded: 1500.5 truncates to 1500, differs from itself and throws.
    if (!isDateInstant(ms) || std::trunc(ms) != ms) throw NotPortable("invalid date");
    leaf = engine::toIsoString(static_cast<engine::Instant>(ms));
    return;
  }
  if (!leaf.is_string() || !exactIsoInstant(leaf.get_ref<const std::string&>())) throw NotPortable("invalid date");
}

void walk(Json& node, const std::vector<std::string>& pattern, std::size_t at, DatePath& path,
          std::vector<DatePath>& paths) {
  if (at == pattern.size()) {
    convertLeaf(node);
    // A null leaf stays null and gets no path, so a reader of the paths finds text at each of
    // them.
    if (!node.is_null()) paths.push_back(path);
    return;
  }
  const std::string& key = pattern[at];
  if (key == "*") {
    if (!node.is_array()) return;
    for (std::size_t i = 0; i < node.size(); ++i) {
      path.push_back(std::to_string(i));
      // The star becomes the element's index, so mahadashas, *, startDate gives mahadashas, 0,
      // startDate for the first entry. The push is undone after the call because one path serves
      // the whole walk.
      walk(node[i], pattern, at + 1, path, paths);
      path.pop_back();
    }
    return;
  }
  if (!node.is_object()) return;
  const auto it = node.find(key);
  if (it == node.end()) return;
  path.push_back(key);
  walk(*it, pattern, at + 1, path, paths);
  path.pop_back();
}

std::vector<std::string> join(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

const DateShape kPeriod{{"startDate"}, {"endDate"}};

DateShape mahadashaShape() {
  DateShape shape = kPeriod;
  shape.nest({"antarDashas", "*"}, kPeriod);
  return shape;
}

}  // namespace

void DateShape::nest(const std::vector<std::string>& prefix, const DateShape& inner) {
  for (const auto& p : inner.patterns) patterns.push_back(join(prefix, p));
}

void makePortable(Json& value, const DateShape& shape, const DatePath& base, std::vector<DatePath>& paths) {
  // Collected apart, so a throw leaves paths as it was, though value may already be partly
  // converted.
  std::vector<DatePath> found;
  for (const auto& pattern : shape.patterns) {
    DatePath path = base;
    walk(value, pattern, 0, path, found);
  }
  checkFinite(value);
  paths.insert(paths.end(), found.begin(), found.end());
}

const DateShape& birthPanchangDates() {
  static const DateShape shape{{"timestamp"},
                               {"angas", "tithi", "endTime"},
                               {"angas", "nakshatra", "endTime"},
                               {"angas", "yoga", "endTime"},
                               {"angas", "karana", "endTime"}};
  return shape;
}

const DateShape& vimshottariStudyDates() {
  static const DateShape shape = [] {
    DateShape s{{"asOf"}};
    const DateShape maha = mahadashaShape();
    s.nest({"mahadashas", "*"}, maha);
    s.nest({"mahaDasha"}, maha);
    s.nest({"antarDasha"}, kPeriod);
    s.nest({"pratyantarDasha"}, kPeriod);
    s.nest({"antardashas", "*"}, kPeriod);
    s.nest({"pratyantars", "*"}, kPeriod);
    s.nest({"nextMahaDasha"}, maha);
    s.nest({"nextAntardasha"}, kPeriod);
    return s;
  }();
  return shape;
}

const DateShape& annualReturnsDates() {
  static const DateShape shape = [] {
    DateShape year{{"varshaphala", "solarReturnInstant"}, {"tithiPravesha", "praveshInstant"}};
    DateShape s = year;
    s.nest({"cycles", "*"}, year);
    return s;
  }();
  return shape;
}

const DateShape& sadeSatiStudyDates() {
  static const DateShape shape = [] {
    DateShape s{{"currentArcStart"}, {"currentArcEnd"}, {"nextArcStart"}};
    s.nest({"phaseTimeframes", "*"}, kPeriod);
    s.nest({"phaseTimeframes", "*", "intervals", "*"}, kPeriod);
    return s;
  }();
  return shape;
}

const DateShape& dashaReferenceDates() {
  static const DateShape shape = [] {
    DateShape s;
    DateShape entry = mahadashaShape();
    entry.patterns.push_back({"referenceStartDate"});
    entry.nest({"referenceAntardashas", "*"}, kPeriod);
    // The record is itself a list, so its patterns begin with the star.
    s.nest({"*"}, entry);
    return s;
  }();
  return shape;
}

const DateShape& noDates() {
  static const DateShape shape;
  return shape;
}

}  // namespace kirav::reports::detail
