// kirav festivals: the festivals and observances of each day of a range.

#include <string>

#include "almanac-args.hpp"
#include "kirav/engine/almanac-json.hpp"
#include "kirav/engine/almanac-month.hpp"
#include "kirav/engine/festivals.hpp"

namespace kirav::cli {
namespace {

// Lists festivals for a span of dates, a month or a year, or lists the regions that can be used as
// a filter. The region list is handled first and returns before a place is read. Month and year
// requests go to the engine's festival list and share one printer, which adds Ekadashi dates and
// puja windows. A --from and --to request takes another path: single festivals are grouped by
// local date and printed from those groups, with a simpler JSON form.
std::string padTo(std::string text, std::size_t width) {
  if (text.size() < width) text.append(width - text.size(), ' ');
  return text;
}

// The JSON of one festival on the --from and --to path. The description key is left out when there
// is none, rather than written as null.
nlohmann::ordered_json entryJson(const engine::FestivalEntry& f) {
  nlohmann::ordered_json j;
  j["key"] = f.key;
  j["name"] = f.name;
  j["type"] = f.type;
  if (f.description) j["description"] = *f.description;
  return j;
}

// "18:40 - 20:52", with "+1" on a time after midnight.
std::string windowText(const engine::PujaWindow& w) {
  // The date on which the window starts is the reference for both times.
  const std::string day = w.startLocal.substr(0, 10);
  // Takes the time from characters 11 to 15 and compares the first ten with the start date. In a
  // window from 2025-10-31T23:40 to 2025-11-01T00:31 the end becomes "00:31 +1". Text shorter than
  // 16 characters is not cut.
  const auto hm = [&](const std::string& local) {
    const std::string time = local.size() >= 16 ? local.substr(11, 5) : local;
    return local.compare(0, 10, day) == 0 ? time : time + " +1";
  };
  // A window whose start equals its end is a single moment and prints one time instead of a range.
  return w.start == w.end ? hm(w.startLocal) : hm(w.startLocal) + " - " + hm(w.endLocal);
}

// Shared by --month and --year, whose results have the same type.
int printList(Invocation& inv, const Options& o, const engine::FestivalList& list) {
  if (o.json()) {
    printJson(inv.out, engine::toJson(list));
    return 0;
  }
  for (const auto& e : list.entries) {
    std::string line = e.date + "  " + e.festival.name;
    // An Ekadashi is printed without its description in the text; the JSON takes the list as it
    // is.
    if (e.festival.description && e.festival.type != "ekadashi") line += " (" + *e.festival.description + ")";
    // Needs both dates; with only one of them set the line stays as it was.
    if (e.smartaDate && e.vaishnavaDate) line += " (Smarta " + *e.smartaDate + ", Vaishnava " + *e.vaishnavaDate + ")";
    for (const auto& w : e.pujaWindows) line += "; " + w.name + " " + windowText(w);
    inv.out << wrapLine(line, 12);
  }
  if (list.entries.empty()) inv.out << "No festival in the range.\n";
  return 0;
}

int runFestivals(Invocation& inv) {
  const Options o = Options::parse(inv.args, {"regions"});
  o.expectOnly({"from", "to", "month", "year", "regions", "lat", "lon", "tz", "ayanamsa", "masa", "lang", "region"});
  const engine::PanchangOptions options = almanac::panchangOptions(o);
  // The loop refuses options that would have no effect on a list of regions, the singular --region
  // among them.
  if (o.has("regions")) {
    for (const char* other : {"from", "to", "month", "year", "region"})
      if (o.has(other))
        throw UsageError("Option --regions lists the regions alone; drop --" + std::string(other) + ".");
    const auto regions = engine::festivalRegionList(options.language);
    if (o.json()) {
      printJson(inv.out, engine::toJson(regions));
      return 0;
    }
    for (const auto& r : regions) inv.out << padTo(r.id, 18) << r.name << "\n";
    return 0;
  }
  const engine::GeoLocation location = almanac::place(o);
  // --from and --to count as one form, alone or together. With --month and --from the sum is 2,
  // with none of the options it is 0, and both are refused. A lone --from or --to passes this test
  // and goes on to dateRange.
  const int forms = (o.has("from") || o.has("to") ? 1 : 0) + (o.has("month") ? 1 : 0) + (o.has("year") ? 1 : 0);
  if (forms != 1) throw UsageError("Give one of --month YYYY-MM, --year YYYY or --from and --to.");
  if (o.has("month")) {
    const almanac::CivilMonth m = almanac::monthOption(o, "month");
    return printList(inv, o, engine::computeFestivalListForMonth(m.year, m.month, location, options));
  }
  if (o.has("year")) {
    const int year = wholeOption(o, "year", 1900, 2100, "a year from 1900 to 2100");
    return printList(inv, o, engine::computeFestivalListForYear(year, location, options));
  }
  // The last number is the longest range in days that the help text promises, so change both
  // together.
  const engine::InstantSpan span = almanac::dateRange(o, options.timezone, 3660);
  const auto festivals = engine::computeFestivalsInRange(span.start, span.end, location, options);

  // Grouped by local date, in date order.
  std::vector<std::pair<std::string, std::vector<const engine::FestivalEntry*>>> days;
  // A festival is compared with the last group only, so the grouping relies on the engine giving
  // them in date order; a date that came back later would open a second group.
  for (const auto& f : festivals) {
    const std::string date = almanac::localDateText(f.date, options.timezone);
    if (days.empty() || days.back().first != date) days.push_back({date, {}});
    // Stores a pointer into festivals, not a copy. That vector must not be changed or go out of
    // scope while days is in use.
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
  // Only the text output says that nothing was found; with --json an empty range gives an empty
  // array.
  if (days.empty()) inv.out << "No festival in the range.\n";
  return 0;
}

const Registrar registrar{
    {"festivals", "festivals, vratas and observances of each day of a range",
     "Usage: kirav festivals --from YYYY-MM-DD --to YYYY-MM-DD [--lat D --lon D] [--tz ZONE|MINUTES]\n"
     "                       [--region R] [--lang en|hi] [--ayanamsa T] [--masa amanta|purnimanta] [--json]\n"
     "       kirav festivals --month YYYY-MM | --year YYYY [place, zone and region options] [--json]\n"
     "       kirav festivals --regions [--lang en|hi] [--json]\n\n"
     "Every festival of the Hindu days that begin on the local dates --from .. --to (at most 3660\n"
     "days), filtered by region (default all). Place defaults to Ujjain, zone to Asia/Kolkata.\n"
     "--json prints a list of {\"date\" (local YYYY-MM-DD), \"festivals\": [{key, name, type,\n"
     "description?}]}.\n"
     "--month and --year print the festival list: Purnima, Amavasya and Sankranti entries, each\n"
     "Ekadashi once with its Smarta and Vaishnava dates when they differ, and the puja windows\n"
     "(Lakshmi Puja, Nishita, Madhyahna, Pradosha, moonrise); --json prints {from, to, region,\n"
     "entries: [{date, key, name, type, description, smartaDate, vaishnavaDate, pujaWindows}]}.\n"
     "--regions lists the region ids with their names.\n",
     &runFestivals}};

}  // namespace
}  // namespace kirav::cli
