// kirav eclipses: solar and lunar eclipses in a range, seen from a place.

#include <optional>
#include <string>

#include "command.hpp"
#include "instant-args.hpp"
#include "kirav/engine/eclipses.hpp"
#include "kirav/engine/locations.hpp"
#include "kirav/engine/time-zones.hpp"
#include "kirav/runtime/number-text.hpp"

namespace kirav::cli {
namespace {

nlohmann::ordered_json instantOrNull(const std::optional<engine::Instant>& t) {
  // Both arms are built as JSON values because the conditional needs one common type. An absent
  // instant becomes null, so the key stays in the record.
  return t ? nlohmann::ordered_json(*t) : nlohmann::ordered_json(nullptr);
}

int runEclipses(Invocation& inv) {
  const Options o = Options::parse(inv.args);
  o.expectOnly({"from", "to", "tz", "lat", "lon", "elevation", "lang"});
  // Comparing the two flags catches the case where exactly one is given; both or neither pass.
  if (o.has("lat") != o.has("lon")) throw UsageError("Options --lat and --lon go together.");
  if (o.has("elevation") && !o.has("lat")) throw UsageError("Option --elevation needs --lat and --lon.");
  const std::string language = choiceOption(o, "lang", kLanguages, "language", true).value_or("en");
  // Used to read --from and --to and again to print the peaks in the text output; the JSON
  // instants do not depend on it.
  const std::optional<engine::Timezone> zone = zoneOption(o);
  const auto from = readInstant(o, "from", zone).utc;
  const auto to = readInstant(o, "to", zone).utc;
  std::optional<engine::GeoLocation> given;
  // Testing --lat alone is enough, because the check above has made sure that --lon came with it.
  // Without them given stays empty and resolveLocation() picks the place.
  if (o.has("lat")) given = engine::GeoLocation{*o.number("lat"), *o.number("lon"), elevationOption(o)};
  const engine::ResolvedLocation where = engine::resolveLocation(given);  // absent: the traditional reference

  const auto events = engine::computeEclipsesInRange(from, to, where.location, language);
  if (o.json()) {
    // Starts as an array, so a range without eclipses prints [] and not null.
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const auto& e : events)
      list.push_back({{"kind", e.kind},
                      {"subtype", e.subtype},
                      {"start", e.start},
                      {"peak", e.peak},
                      {"end", e.end},
                      {"visibleFromLocation", e.visibleFromLocation},
                      {"obscuration", e.obscuration},
                      {"magnitude", e.magnitude},
                      {"sutakStart", instantOrNull(e.sutakStart)},
                      {"sutakEnd", instantOrNull(e.sutakEnd)},
                      {"description", e.description}});
    printJson(inv.out, list);
    return 0;
  }
  // Shows the resolved coordinates, not the options, so a run without --lat and --lon still tells
  // which place was used. The reference is named only when it is not "practical".
  inv.out << "Eclipses seen from (" << runtime::numberToString(where.location.latitude) << "°, "
          << runtime::numberToString(where.location.longitude) << "°)"
          << (where.reference == "practical" ? "" : " (" + where.reference + " reference)") << "\n";
  // The text output dates an eclipse by its peak alone; start, end and the sutak instants have
  // fields of their own only in the JSON.
  for (const auto& e : events) inv.out << timeInZone(e.peak, zone) << "  " << e.description << "\n";
  if (events.empty()) inv.out << "No eclipse in the range.\n";
  return 0;
}

// The choices en|hi are spelled out here, while runEclipses() checks --lang against kLanguages, so
// a new language needs a change in this text too.
const Registrar registrar{
    {"eclipses", "solar and lunar eclipses in a range",
     "Usage: kirav eclipses --from TIME --to TIME [--tz ZONE] [--lat D --lon D [--elevation M]] [--lang en|hi] "
     "[--json]\n\n"
     "Every eclipse whose maximum lies in [--from, --to] (both in 1900..2100): lunar eclipses\n"
     "geocentric, solar eclipses as seen from the place (default: the traditional reference,\n"
     "Ujjain), with sutak and a description.\n"
     "--json prints a list of {kind, subtype, start, peak, end, visibleFromLocation, obscuration,\n"
     "magnitude, sutakStart, sutakEnd, description}; instants in milliseconds.\n",
     &runEclipses, kWallTimeHelp}};

}  // namespace
}  // namespace kirav::cli
