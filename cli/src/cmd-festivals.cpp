// kirav festivals: the festivals and observances of each day of a range.

#include <string>

#include "almanac-args.hpp"
#include "kirav/engine/festivals.hpp"

namespace kirav::cli {
namespace {

nlohmann::ordered_json entryJson(const engine::FestivalEntry& f) {
  nlohmann::ordered_json j;
  j["key"] = f.key;
  j["name"] = f.name;
  j["type"] = f.type;
  if (f.description) j["description"] = *f.description;
  return j;
}

int runFestivals(Invocation& inv) {
  const Options o = Options::parse(inv.args);
  o.expectOnly({"from", "to", "lat", "lon", "place", "tz", "ayanamsa", "masa", "lang", "region"});
  const engine::GeoLocation location = almanac::place(o);
  const engine::PanchangOptions options = almanac::panchangOptions(o);
  const engine::InstantSpan span = almanac::dateRange(o, options.timezone, 3660);
  const auto festivals = engine::computeFestivalsInRange(span.start, span.end, location, options);

  // Grouped by local date, in date order.
  std::vector<std::pair<std::string, std::vector<const engine::FestivalEntry*>>> days;
  for (const auto& f : festivals) {
    const std::string date = almanac::localDateText(f.date, options.timezone);
    if (days.empty() || days.back().first != date) days.push_back({date, {}});
    days.back().second.push_back(&f.festival);
  }
  if (o.json()) {
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const auto& [date, entries] : days) {
      nlohmann::ordered_json day;
      day["date"] = date;
      day["festivals"] = nlohmann::ordered_json::array();
      for (const auto* f : entries) day["festivals"].push_back(entryJson(*f));
      list.push_back(std::move(day));
    }
    printJson(inv.out, list);
    return 0;
  }
  for (const auto& [date, entries] : days) {
    for (const auto* f : entries) {
      inv.out << wrapLine(date + "  " + f->name + (f->description ? " (" + *f->description + ")" : ""), 12);
    }
  }
  if (days.empty()) inv.out << "No festival in the range.\n";
  return 0;
}

const Registrar registrar{
    {"festivals", "festivals, vratas and observances of each day of a range",
     "Usage: kirav festivals --from YYYY-MM-DD --to YYYY-MM-DD [--lat D --lon D]\n"
     "                       [--place NAME] [--tz ZONE|MINUTES] [--region R] [--lang en|hi] [--ayanamsa T] [--masa "
     "amanta|purnimanta] [--json]\n\n"
     "Every festival of the Hindu days that begin on the local dates --from .. --to (at most 3660\n"
     "days), filtered by region (default all). Place defaults to Ujjain, zone to Asia/Kolkata.\n"
     "--json prints a list of {\"date\" (local YYYY-MM-DD), \"festivals\": [{key, name, type,\n"
     "description?}]}.\n",
     &runFestivals}};

}  // namespace
}  // namespace kirav::cli
