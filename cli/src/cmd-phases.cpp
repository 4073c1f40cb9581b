// kirav phases: new moons, quarters and full moons in a range.

#include <string>

#include "command.hpp"
#include "instant-args.hpp"
#include "kirav/engine/lunar-phases.hpp"
#include "kirav/engine/time-zones.hpp"

namespace kirav::cli {
namespace {

// Reads both ends of a range, asks the engine for the lunar quarters between them, and prints them
// as JSON or as one line each. The zone is read first because both instant readers take it, and
// text output uses it again for the printed times. JSON carries the engine's time values and no
// zone.
int runPhases(Invocation& inv) {
  const Options o = Options::parse(inv.args);
  o.expectOnly({"from", "to", "tz"});
  const std::optional<engine::Timezone> zone = zoneOption(o);
  const auto from = readInstant(o, "from", zone).utc;
  const auto to = readInstant(o, "to", zone).utc;
  const auto phases = engine::computeMoonPhasesInRange(from, to);
  if (o.json()) {
    // Made an array explicitly so that a range without phases prints [] and not null.
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const auto& p : phases) list.push_back({{"phase", p.phase}, {"time", p.time}});
    printJson(inv.out, list);
    return 0;
  }
  for (const auto& p : phases) inv.out << timeInZone(p.time, zone) << "  " << p.phase << "\n";
  if (phases.empty()) inv.out << "No lunar quarter in the range.\n";
  return 0;
}

const Registrar registrar{{"phases", "new moons, quarters and full moons in a range",
                           "Usage: kirav phases --from TIME --to TIME [--tz ZONE] [--json]\n\n"
                           "Every quarter (new, first_quarter, full, last_quarter) with its instant in\n"
                           "[--from, --to]; both ends in 1900..2100.\n"
                           "--json prints a list of {\"phase\", \"time\" (milliseconds)}.\n",
                           &runPhases, kWallTimeHelp}};

}  // namespace
}  // namespace kirav::cli
