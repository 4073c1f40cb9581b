// kirav rise: the next sunrise, sunset, moonrise or moonset after an instant.

#include <cctype>
#include <cmath>
#include <optional>
#include <string>

#include "command.hpp"
#include "instant-args.hpp"
#include "kirav/engine/locations.hpp"
#include "kirav/engine/rise-set.hpp"
#include "kirav/engine/time-zones.hpp"
#include "kirav/engine/validation.hpp"
#include "kirav/runtime/number-text.hpp"

namespace kirav::cli {
namespace {

using engine::Instant;

// A century of days is more than any polar night; a longer search is a typing slip.
constexpr double kMaxDays = 36600;

// Dereferences latitude and longitude without a test, so the caller must have made sure that both
// options are present.
engine::GeoLocation locationOption(const Options& o) {
  return {*o.number("lat"), *o.number("lon"), elevationOption(o)};
}

// The words and the search length are checked before the time and place are read, so a wrong
// --body is reported first even when --after is wrong too.
int runRise(Invocation& inv) {
  const Options o = Options::parse(inv.args);
  o.expectOnly({"body", "event", "after", "tz", "offset", "lat", "lon", "elevation", "days"});
  const std::string body = o.require("body"), event = o.require("event");
  if (body != "sun" && body != "moon")
    throw UsageError("Option --body must be sun or moon, got \"" + body.substr(0, 100) + "\".");
  if (event != "rise" && event != "set")
    throw UsageError("Option --event must be rise or set, got \"" + event.substr(0, 100) + "\".");
  // The results are dropped on purpose: these two calls only insist on presence, which
  // locationOption relies on.
  o.require("lat");
  o.require("lon");
  const double days = o.number("days").value_or(2);
  // Written as a negated range so that NaN, which fails every comparison, is refused too. Both
  // ends, 0 and kMaxDays, are allowed.
  if (!(days >= 0 && days <= kMaxDays))
    throw UsageError("Option --days must be a number from 0 to " + runtime::numberToString(kMaxDays) + ", got " +
                     runtime::numberToString(days) + ".");
  const EnteredInstant entered = readInstantWithZone(o, "after");
  const Instant after = engine::validateDate(entered.utc);
  const engine::GeoLocation location = locationOption(o);

  std::optional<Instant> instant;
  // Both words were checked above, so here anything but sun means moon and anything but rise means
  // set.
  if (body == "sun")
    instant = event == "rise" ? engine::getSunrise(after, location, days) : engine::getSunset(after, location, days);
  else
    instant = event == "rise" ? engine::getMoonrise(after, location, days) : engine::getMoonset(after, location, days);

  if (o.json()) {
    nlohmann::ordered_json out;
    // Both arms are wrapped as JSON because the conditional needs one common type; a missing event
    // becomes null.
    out["instant"] = instant ? nlohmann::ordered_json(*instant) : nlohmann::ordered_json(nullptr);
    printJson(inv.out, out);
    return 0;
  }
  // Joins the two words into the event's name: sun and rise give sunrise, moon and set give
  // moonset.
  const std::string name = body + event;
  // toupper returns an int, so without the cast the stream would print a number in place of the
  // capital letter. The time is shown in the zone that --after was read in.
  if (instant)
    inv.out << char(std::toupper(name[0])) << name.substr(1) << " " << timeInZone(*instant, entered.zone) << "\n";
  else
    inv.out << "No " << name << " within " << runtime::numberToString(days) << " days.\n";
  return 0;
}

const Registrar registrar{
    {"rise", "next sunrise, sunset, moonrise or moonset",
     "Usage: kirav rise --body sun|moon --event rise|set --after TIME [--tz ZONE] --lat D --lon D\n"
     "                  [--elevation M] [--days N] [--json]\n\n"
     "The first event at or after --after and no later than --days days on (default 2).\n"
     "The upper limb on the apparent horizon, 34' of refraction. A missing sunrise or sunset\n"
     "(polar day or night) is an error; a missing moonrise or moonset prints null.\n"
     "--json prints {\"instant\": milliseconds or null}.\n",
     &runRise, kWallTimeHelp}};

}  // namespace
}  // namespace kirav::cli
