/*
 * Builds three JSON tables, of festivals, eclipses and moon phases, for a span of whole years.
 * Each builder checks its options, settles on one UTC offset taken at the start of the first year,
 * and asks the engine for its events. Entries are filed in a map keyed by local date text, which
 * groupedYears turns into one array per year. The festival and phase tables hold their texts once
 * in _dict and refer to them by index. Output keys appear in the order they are assigned, because
 * ordered_json keeps insertion order.
 */
#include "kirav/engine/almanac-tables.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <stdexcept>

#include "kirav/engine/eclipses.hpp"
#include "kirav/engine/errors.hpp"
#include "kirav/engine/festivals.hpp"
#include "kirav/engine/hindu-calendar.hpp"
#include "kirav/engine/lunar-phases.hpp"
#include "kirav/engine/time-zones.hpp"
#include "kirav/engine/validation.hpp"
#include "kirav/runtime/number-text.hpp"

namespace kirav::engine {
namespace {

using json = nlohmann::ordered_json;

struct Years {
  int64_t first, last;
};

// The years arrive as doubles, so fractions, NaN and infinities are refused before boundedYear
// converts them. The builders rely on what passes here: startYear is not after endYear, and at
// least one language exists, so runs.front() and byLanguage have something to work on.
Years checkOptions(const AlmanacTableOptions& o) {
  const auto isInt = [](double v) { return std::isfinite(v) && std::floor(v) == v; };
  if (!isInt(o.startYear) || !isInt(o.endYear)) throw RangeError("startYear and endYear must be integers");
  if (o.startYear > o.endYear) {
    throw RangeError("startYear (" + runtime::numberToString(o.startYear) + ") must be \xE2\x89\xA4 endYear (" +
                     runtime::numberToString(o.endYear) + ")");
  }
  if (o.languages.empty()) throw RangeError("languages must contain at least one locale");
  for (const std::string& l : o.languages) {
    if (l != "en" && l != "hi") throw RangeError("languages must be drawn from en, hi; got " + json(l).dump());
  }
  return {boundedYear(o.startYear), boundedYear(o.endYear)};
}

std::string twoDigits(int v) { return v < 10 ? "0" + std::to_string(v) : std::to_string(v); }

// YYYY-MM-DD of the local date of t at a fixed offset.
std::string localDateKey(Instant t, int offsetMinutes) {
  const UtcFields f = utcFields(toWallClock(t, offsetMinutes));
  // The digits are padded without the sign, which goes in front afterwards: year 476 gives 0476
  // and year -5 gives -0005.
  std::string year = std::to_string(f.year < 0 ? -f.year : f.year);
  while (year.size() < 4) year = "0" + year;
  return (f.year < 0 ? "-" : "") + year + "-" + twoDigits(f.month) + "-" + twoDigits(f.day);
}
// Cuts the six characters of -MM-DD off the end and parses the rest, so -0005-03-01 gives -5. The
// key must have the shape localDateKey produces.
int64_t yearOfKey(const std::string& key) {
  int64_t year = 0;
  std::from_chars(key.data(), key.data() + key.size() - 6, year);
  return year;
}

// Starts the _meta block. Builders add their own keys between this call and finishMeta, and that
// order is the order in the output.
json meta(const AlmanacTableOptions& o, int offset, bool withFormat, bool withPlace) {
  json m;
  if (withFormat) m["format"] = 2;
  m["referenceLocation"] = o.referenceLocation;
  if (withPlace) {
    m["latitude"] = o.location.latitude;
    m["longitude"] = o.location.longitude;
  }
  m["timezoneOffsetMinutes"] = offset;
  return m;
}

void finishMeta(json& m, const AlmanacTableOptions& o, Years y, const char* defaultNote) {
  m["languages"] = o.languages;
  m["startYear"] = y.first;
  m["endYear"] = y.last;
  m["generatedAt"] = o.generatedAt;
  // A note supplied by the caller replaces the default even when it is empty.
  m["note"] = o.note.value_or(defaultNote);
}

// A locale listed twice just writes the same key again.
json byLanguage(const AlmanacTableOptions& o, const std::function<std::string(const std::string&)>& text) {
  json j;
  for (const std::string& l : o.languages) j[l] = text(l);
  return j;
}

// Groups entries by date text, sorted, under the year of each date.
json groupedYears(Years y, std::map<std::string, json>& byDate, const char* listName) {
  json years = json::object();
  // Each year gets its array up front, so a year without events still appears, as an empty list.
  for (int64_t year = y.first; year <= y.last; ++year) years[std::to_string(year)] = json::array();
  // Keys of one year share the same prefix, so text order is date order inside each array. The
  // lists are moved out, which leaves byDate spent.
  for (auto& [date, list] : byDate) {
    const int64_t year = yearOfKey(date);
    // An event can lie inside the searched span and still have a local date outside it: 20:00 UTC
    // on December 31 is already January 1 at offset 330.
    if (year < y.first || year > y.last) continue;
    json entry;
    entry["date"] = date;
    entry[listName] = std::move(list);
    years[std::to_string(year)].push_back(std::move(entry));
  }
  return years;
}

// A subtype other than the three tested comes out as Partial.
const char* subtypeName(const std::string& subtype, bool hindi) {
  if (subtype == "total") return hindi ? "पूर्ण" : "Total";
  if (subtype == "annular") return hindi ? "वलयाकार" : "Annular";
  if (subtype == "penumbral") return hindi ? "उपच्छाया" : "Penumbral";
  return hindi ? "आंशिक" : "Partial";
}

}  // namespace

json buildFestivalsTable(const AlmanacTableOptions& o) {
  const Years y = checkOptions(o);
  validateLocation(o.location);
  // The offset is resolved once, for January 1 of the first year, and then used for the whole
  // table, so all dates follow one fixed offset.
  const int offset = resolveUtcOffset(Timezone(o.timezoneOffsetMinutes), utcInstant(y.first, 1, 1));
  // Zero for offsets at or east of UTC, negative for those west of it. Subtracting it moves the
  // bounds later: at -300 the start becomes 05:00 UTC, which is local midnight of January 1.
  // Without it, 00:00 UTC would still be December 31 there.
  const Instant shift = offset < 0 ? static_cast<Instant>(offset) * kMinuteMs : 0;

  json dict = json::array();
  std::map<std::string, int> dictIndex;
  std::map<std::string, json> byDate;
  for (int64_t year = y.first; year <= y.last; ++year) {
    const Instant start = utcInstant(year, 1, 1) - shift, end = utcInstant(year, 12, 31) - shift;
    std::vector<std::vector<DatedFestival>> runs;
    // The same search runs once per language with all other options equal, because the merge below
    // pairs entry i of each run to collect the names.
    for (const std::string& language : o.languages) {
      PanchangOptions po;
      po.timezone = Timezone(offset);
      po.ayanamsa = o.ayanamsa;
      po.masaSystem = o.masaSystem;
      po.region = o.region;
      po.language = language;
      runs.push_back(computeFestivalsInRange(start, end, o.location, po));
      // Only the lengths are compared, not the entries themselves. A mismatch would make the
      // shared index pair different festivals or run past the end of a shorter run.
      if (runs.back().size() != runs.front().size()) {
        throw PanchangError(PanchangErrorCode::InvalidInput, "language-run length mismatch for " +
                                                                 std::to_string(year) + ": " + o.languages.front() +
                                                                 "=" + std::to_string(runs.front().size()) + " " +
                                                                 language + "=" + std::to_string(runs.back().size()));
      }
    }
    for (size_t i = 0; i < runs.front().size(); ++i) {
      const DatedFestival& first = runs.front()[i];
      // Eclipses have a table of their own, from buildEclipsesTable.
      if (first.festival.type == "eclipse") continue;
      json name, description;
      bool anyDescription = false;
      for (size_t l = 0; l < runs.size(); ++l) {
        const FestivalEntry& f = runs[l][i].festival;
        name[o.languages[l]] = f.name;
        if (f.description) anyDescription = true;
      }
      // This needs a second pass: once one language has a description, the others must get a key
      // too, with empty text where they have none.
      if (anyDescription) {
        for (size_t l = 0; l < runs.size(); ++l) {
          description[o.languages[l]] = runs[l][i].festival.description.value_or("");
        }
      }
      // The serialised key, type, names and descriptions identify a dictionary entry. The same
      // festival with a different description on another date therefore gets its own entry.
      const std::string id =
          json::array({first.festival.key, first.festival.type, name, anyDescription ? description : json(nullptr)})
              .dump();
      // The current size of dict is the position the push_back below will fill, so the stored
      // index and the array stay in step.
      auto [it, fresh] = dictIndex.try_emplace(id, static_cast<int>(dict.size()));
      if (fresh) {
        json entry;
        entry["key"] = first.festival.key;
        entry["type"] = first.festival.type;
        entry["name"] = name;
        if (anyDescription) entry["description"] = description;
        dict.push_back(std::move(entry));
      }
      auto& list = byDate[localDateKey(first.date, offset)];
      if (list.is_null()) list = json::array();
      list.push_back(it->second);
    }
  }
  json m = meta(o, offset, true, true);
  m["ayanamsa"] = o.ayanamsa;
  m["masaSystem"] = o.masaSystem;
  m["region"] = o.region;
  finishMeta(m, o, y, kDefaultFestivalTableNote);
  json table;
  table["_meta"] = std::move(m);
  table["_dict"] = std::move(dict);
  table["years"] = groupedYears(y, byDate, "festivals");
  return table;
}

json buildEclipsesTable(const AlmanacTableOptions& o) {
  const Years y = checkOptions(o);
  const int offset = resolveUtcOffset(Timezone(o.timezoneOffsetMinutes), utcInstant(y.first, 1, 1));
  validateLocation(o.location);
  // Searches the whole span at once; groupedYears later drops eclipses whose local peak date falls
  // outside the years asked for.
  const InstantSpan span = tableYearRange(y.first, y.last);
  std::map<std::string, json> byDate;
  for (const EclipseEvent& e : computeEclipsesInRange(span.start, span.end, o.location, "en")) {
    // Visibility in any phase decides the filter, the visibleFromLocation key and the sutak times.
    // The event's own flag is written separately, as visibleAtPeak.
    const bool visible = isEclipseVisibleAnyPhase(e, o.location);
    if (o.visibleOnly && !visible) continue;
    const bool solar = e.kind == "solar";
    const bool penumbral = e.subtype == "penumbral";
    const auto nameIn = [&](const std::string& l) {
      const bool hi = l == "hi";
      return std::string(subtypeName(e.subtype, hi)) + " " +
             (solar ? (hi ? "सूर्य ग्रहण" : "Solar Eclipse") : (hi ? "चंद्र ग्रहण" : "Lunar Eclipse"));
    };
    // Whole percent for the description only, so 0.437 reads 44%; the obscuration key keeps the
    // unrounded value.
    const std::string percent = runtime::numberToString(runtime::mathRound(100 * e.obscuration));
    json entry;
    entry["name"] = byLanguage(o, nameIn);
    entry["kind"] = e.kind;
    entry["subtype"] = e.subtype;
    entry["start"] = toIsoString(e.start);
    entry["peak"] = toIsoString(e.peak);
    entry["end"] = toIsoString(e.end);
    entry["obscuration"] = e.obscuration;
    entry["magnitude"] = e.magnitude;
    entry["visibleFromLocation"] = visible;
    entry["visibleAtPeak"] = e.visibleFromLocation;
    entry["description"] = byLanguage(o, [&](const std::string& l) {
      const bool hi = l == "hi";
      if (penumbral) return nameIn(l) + (hi ? ": केवल उपच्छाया छाया; सूतक नहीं।" : ": penumbral shadow only; no sutak.");
      return nameIn(l) + ": " + percent + (hi ? "% ग्रास।" : "% obscuration.");
    });
    // Sutak is written only for a visible, non-penumbral eclipse with both times present;
    // otherwise the key is absent, not null.
    if (visible && !penumbral && e.sutakStart && e.sutakEnd) {
      entry["sutak"] = {{"start", toIsoString(*e.sutakStart)}, {"end", toIsoString(*e.sutakEnd)}};
    }
    // The date is that of the peak, so an eclipse that begins before local midnight and peaks
    // after it is listed on the later day.
    auto& list = byDate[localDateKey(e.peak, offset)];
    if (list.is_null()) list = json::array();
    list.push_back(std::move(entry));
  }
  json m = meta(o, offset, false, true);
  m["visibleOnly"] = o.visibleOnly;
  finishMeta(m, o, y, kDefaultEclipseTableNote);
  json table;
  table["_meta"] = std::move(m);
  table["years"] = groupedYears(y, byDate, "eclipses");
  return table;
}

// The location plays no part here, so it is neither validated nor written to _meta.
json buildMoonPhasesTable(const AlmanacTableOptions& o) {
  const Years y = checkOptions(o);
  const int offset = resolveUtcOffset(Timezone(o.timezoneOffsetMinutes), utcInstant(y.first, 1, 1));
  struct Phase {
    const char* key;
    const char* en;
    const char* hi;
    const char* enDescription;
    const char* hiDescription;
  };
  // The position in this array is the index stored as i in each entry, and _dict is built from it
  // in the same order.
  static const Phase kPhases[4] = {
      {"new", "New Moon", "अमावस्या", "New moon (Amavasya).", "अमावस्या: नया चंद्रमा।"},
      {"first_quarter", "First Quarter", "शुक्ल पक्ष अर्धचंद्र", "First quarter: waxing half moon.", "शुक्ल पक्ष अर्धचंद्र।"},
      {"full", "Full Moon", "पूर्णिमा", "Full moon (Purnima).", "पूर्णिमा: पूर्ण चंद्रमा।"},
      {"last_quarter", "Last Quarter", "कृष्ण पक्ष अर्धचंद्र", "Last quarter: waning half moon.", "कृष्ण पक्ष अर्धचंद्र।"},
  };
  json dict = json::array();
  for (const Phase& p : kPhases) {
    json entry;
    entry["phase"] = p.key;
    entry["name"] = byLanguage(o, [&](const std::string& l) { return std::string(l == "hi" ? p.hi : p.en); });
    entry["description"] =
        byLanguage(o, [&](const std::string& l) { return std::string(l == "hi" ? p.hiDescription : p.enDescription); });
    dict.push_back(std::move(entry));
  }
  const InstantSpan span = tableYearRange(y.first, y.last);
  std::map<std::string, json> byDate;
  for (const LunarQuarterEntry& q : computeMoonPhasesInRange(span.start, span.end)) {
    // The search stops at 3, so index stays within the table and the last quarter is reached by
    // elimination, without a comparison of its own.
    int index = 0;
    while (index < 3 && q.phase != kPhases[index].key) ++index;
    auto& list = byDate[localDateKey(q.time, offset)];
    if (list.is_null()) list = json::array();
    // The nested pairs become an object with keys i and t. The time is stored as it stands, not as
    // ISO text like the eclipse times.
    list.push_back({{"i", index}, {"t", q.time}});
  }
  json m = meta(o, offset, true, false);
  finishMeta(m, o, y, kDefaultMoonPhaseTableNote);
  json table;
  table["_meta"] = std::move(m);
  table["_dict"] = std::move(dict);
  table["years"] = groupedYears(y, byDate, "phases");
  return table;
}

}  // namespace kirav::engine
