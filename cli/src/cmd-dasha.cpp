// kirav dasha: the planetary (or sign) periods from a birth, to the chosen depth, with the
// period running at a date marked.

#include <chrono>
#include <string>
#include <vector>

#include "command.hpp"
#include "instant-args.hpp"
#include "kirav/engine/ayanamsa.hpp"
#include "kirav/engine/chart-json.hpp"
#include "kirav/engine/chart-tables.hpp"
#include "kirav/engine/dasha.hpp"
#include "kirav/engine/jaimini-dasha.hpp"
#include "kirav/engine/lagna.hpp"
#include "kirav/engine/locations.hpp"
#include "kirav/engine/techniques-json.hpp"
#include "kirav/engine/time-zones.hpp"
#include "kirav/engine/validation.hpp"

namespace kirav::cli {
namespace {

using engine::Instant;
using nlohmann::ordered_json;

// Turns a birth into a list of dasha periods and prints it as a table or as JSON. The run function
// checks the options, computes the chosen system through the engine, and in one pass fills two
// results side by side: the text rows and the JSON record. The depth from --levels decides how far
// each branch descends, and it trims or extends the JSON to match the rows. One of the two results
// is printed at the end. The small helpers above the run function fix the column widths and the
// marker on the running period, so rows from different systems line up.
std::string padRight(std::string text, std::size_t width) {
  std::size_t n = 0;
  // A UTF-8 continuation byte has the form 10xxxxxx and is not counted, so a letter such as ā (two
  // bytes) takes one column. Padding by text.size() would shift the columns after such a name.
  for (unsigned char c : text)
    if ((c & 0xC0) != 0x80) ++n;
  if (n < width) text.append(width - n, ' ');
  return text;
}

// "8 y 3 m 10 d": a span in dasha years of 365.25 days and their twelfths.
std::string yearsMonthsDays(Instant span) {
  // A month here is 365.25 / 12 = 30.4375 days, not a calendar month, so the parts need not agree
  // with counting on a calendar.
  constexpr double kYearDays = 365.25, kMonthDays = kYearDays / 12;
  // Each step takes out the whole units and leaves the rest for the next. A span of 3022 days
  // gives 8 years (2922 days) and leaves 100 days, then 3 months (91.3125 days) and leaves 8.6875,
  // so the text is "8 y 3 m 8 d". The casts drop the fraction, so the balance is never rounded up.
  double days = static_cast<double>(span) / static_cast<double>(engine::kDayMs);
  const int years = static_cast<int>(days / kYearDays);
  days -= years * kYearDays;
  const int months = static_cast<int>(days / kMonthDays);
  days -= months * kMonthDays;
  return std::to_string(years) + " y " + std::to_string(months) + " m " + std::to_string(static_cast<int>(days)) + " d";
}

// The first period is entered part-way: what is left of it at birth.
std::string balanceLine(const std::string& lord, Instant birth, Instant end, int years) {
  // The remainder is measured from the birth to the end of the first period, while years is the
  // full length of that period, so the line reads as a part of a whole.
  return "Balance at birth: " + lord + ", " + yearsMonthsDays(end - birth) + " of " + std::to_string(years) + " y\n";
}

std::string yearsText(int years) { return std::to_string(years) + (years == 1 ? " year" : " years"); }

// The end is excluded, so an instant on the boundary of two adjoining periods belongs to the later
// one alone and the marker does not appear on both.
bool active(Instant start, Instant end, Instant at) { return start <= at && at < end; }

using Zone = std::optional<engine::Timezone>;

// Builds one table row. The indent and the padded name together take 22 columns at each depth: at
// depth 2 that is 4 spaces and a name field of 18. The extra text is padded to 12 even when empty,
// which keeps the "<- now" marker in one column. Rows without a marker would then end in blanks,
// which the loop strips.
std::string line(const Zone& zone, int depth, const std::string& name, Instant start, Instant end, Instant at,
                 const std::string& extra = "") {
  std::string s = std::string(2 * depth, ' ') + padRight(name, 22 - 2 * depth) + dateInZone(start, zone) + "  " +
                  dateInZone(end, zone) + padRight(extra.empty() ? "" : "  " + extra, 12) +
                  (active(start, end, at) ? "  <- now" : "");
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s + "\n";
}

// Reads the depth and holds it to what the system offers. Without the option the depth is 2, or 1
// for a system that has a single level.
int levelsOption(const Options& o, int maxLevels, const std::string& system) {
  const std::optional<double> v = o.number("levels");
  const double levels = v.value_or(std::min(2, maxLevels));
  // Compared as a double before the cast, so 1.5 is refused instead of being cut to 1; NaN differs
  // from the three numbers and is refused too.
  if (levels != 1 && levels != 2 && levels != 3) throw UsageError("Option --levels must be 1, 2 or 3.");
  // A separate check from the one above, because 3 is a valid depth in general but too deep for
  // yogini, for example, whose maximum is 2.
  if (levels > maxLevels)
    throw UsageError("The " + system + " dasha has " + std::to_string(maxLevels) + " level" +
                     (maxLevels > 1 ? "s" : "") + "; --levels " + std::to_string(static_cast<int>(levels)) +
                     " needs vimshottari.");
  return static_cast<int>(levels);
}

// Option errors are raised as UsageError before a dasha is computed, and output is written only
// after the whole result is ready, so an engine call that throws leaves no half-printed table.
int runDasha(Invocation& inv) {
  const Options o = Options::parse(inv.args);
  o.expectOnly({"birth", "tz", "offset", "lat", "lon", "elevation", "system", "levels", "as-of", "ayanamsa", "duration",
                "node", "lagna"});
  const EnteredInstant entered = readInstantWithZone(o, "birth");
  const Instant birth = entered.utc;
  // Empty when no zone came with the birth; the dates are then labelled as UTC dates. The same
  // zone is handed to the reading of --as-of.
  const Zone zone = entered.zone;
  (void)o.require("lat"), (void)o.require("lon");
  // Both optionals are dereferenced without a check, so this has to stay below the require calls
  // for lat and lon.
  const engine::GeoLocation place{*o.number("lat"), *o.number("lon"), elevationOption(o)};
  const std::string system = o.get("system").value_or("vimshottari");
  const std::string ayanamsa = o.get("ayanamsa").value_or("lahiri");
  const std::string duration = o.get("duration").value_or("fixed");
  // narayan and narayana are two systems, not two spellings: narayana is computed from a placement
  // and has two levels, narayan goes to the last branch and has one.
  const bool jaimini = system == "chara-rao" || system == "narayana";
  if (system != "vimshottari" && system != "ashtottari" && system != "yogini" && system != "chara" &&
      system != "narayan" && !jaimini)
    throw UsageError(
        "Option --system must be one of vimshottari, ashtottari, yogini, chara, narayan, chara-rao, narayana.");
  // Tests whether the option was given, not its value, because duration holds "fixed" by default
  // for the other systems as well.
  if (o.has("duration") && system != "narayan") throw UsageError("Option --duration is for --system narayan.");
  if (duration != "fixed" && duration != "variable") throw UsageError("Option --duration must be fixed or variable.");
  // The depth limits: 3 for vimshottari, 1 for chara and narayan, 2 for ashtottari, yogini,
  // chara-rao and narayana. A new system falls into the last group unless it is named here.
  const int levels = levelsOption(o,
                                  system == "vimshottari"                    ? 3
                                  : system == "chara" || system == "narayan" ? 1
                                                                             : 2,
                                  system);
  // Milliseconds since the Unix epoch, like the birth. The clock is read once, so the marker in
  // each row and the "now" of the heading refer to the same instant.
  const Instant asOf = o.has("as-of") ? readInstant(o, "as-of", zone).utc
                                      : engine::validateDate(std::chrono::duration_cast<std::chrono::milliseconds>(
                                                                 std::chrono::system_clock::now().time_since_epoch())
                                                                 .count(),
                                                             engine::DateMode::Any);
  engine::validateDate(birth);
  engine::validateLocation(place);
  engine::checkAyanamsaType(ayanamsa);
  const std::string node = o.get("node").value_or("mean");
  const std::string lagnaType = o.get("lagna").value_or(std::string(engine::kDefaultLagnaType));
  engine::checkNodeType(node);  // refused whichever system reads them
  (void)engine::lagnaModelOf(lagnaType);

  // Each branch below fills text and json. The balance is set for vimshottari, ashtottari and
  // yogini, and the header for the two jaimini systems and narayan; elsewhere they stay empty and
  // add nothing to the heading.
  std::string text, header, balance;
  ordered_json json;
  if (system == "vimshottari" || system == "ashtottari") {
    // Both functions give the same result type, so one loop serves the two systems. Ashtottari is
    // given the sidereal Moon, while the Vimshottari call takes the ayanamsa and the birth.
    const engine::DashaResult r =
        system == "vimshottari"
            ? engine::computeVimshottariDashaFromBirth(birth, ayanamsa, asOf)
            : engine::computeAshtottariDasha(birth, engine::getSiderealMoonLongitude(birth, ayanamsa), asOf);
    json = engine::toJson(r);
    if (!r.mahaDashas.empty())
      balance = balanceLine(r.mahaDashas[0].lord, birth, r.mahaDashas[0].endDate, r.mahaDashas[0].years);
    for (std::size_t m = 0; m < r.mahaDashas.size(); ++m) {
      const engine::MahaDasha& maha = r.mahaDashas[m];
      // A reference into the record, so the edits below change json itself. It relies on toJson
      // keeping the periods in the order of r.mahaDashas, and on nothing being added to that array
      // during the loop.
      ordered_json& mj = json["mahaDashas"][m];
      // The record comes with its antardashas; dropping them at depth 1 keeps the JSON as shallow
      // as the table.
      if (levels < 2) mj.erase("antarDashas");
      text += line(zone, 0, maha.lord, maha.startDate, maha.endDate, asOf, yearsText(maha.years));
      if (levels < 2) continue;
      for (std::size_t a = 0; a < maha.antarDashas.size(); ++a) {
        const engine::DashaPeriod& antar = maha.antarDashas[a];
        text += line(zone, 1, antar.lord, antar.startDate, antar.endDate, asOf);
        // Past this point the system is vimshottari, since levelsOption refuses 3 for the others.
        // That is why the Vimshottari function below can be called without asking for the system
        // again.
        if (levels < 3) continue;
        ordered_json pj = ordered_json::array();
        // The third level is not part of the computed result; it is derived here for one
        // antardasha at a time, and only when asked for.
        for (const auto& p : engine::computeVimshottariPratyantarIn(maha, antar)) {
          pj.push_back(engine::toJson(p));
          text += line(zone, 2, p.lord, p.startDate, p.endDate, asOf);
        }
        // Attached by the index of the antardasha, so the key appears in the JSON only at depth 3.
        mj["antarDashas"][a]["pratyantarDashas"] = std::move(pj);
      }
    }
  } else if (system == "yogini") {
    const engine::YoginiResult r =
        engine::computeYoginiDasha(birth, engine::getSiderealMoonLongitude(birth, ayanamsa), asOf);
    json = engine::toJson(r);
    // The first element is read for the balance, so an empty list has to be ruled out first; the
    // balance line is then left out.
    if (!r.mahaDashas.empty())
      balance = balanceLine(r.mahaDashas[0].yogini + " (" + r.mahaDashas[0].lord + ")", birth, r.mahaDashas[0].endDate,
                            r.mahaDashas[0].years);
    for (std::size_t m = 0; m < r.mahaDashas.size(); ++m) {
      const auto& maha = r.mahaDashas[m];
      if (levels < 2) json["mahaDashas"][m].erase("antarDashas");
      text += line(zone, 0, maha.yogini + " (" + maha.lord + ")", maha.startDate, maha.endDate, asOf,
                   yearsText(maha.years));
      if (levels < 2) continue;
      for (const auto& a : maha.antarDashas)
        text += line(zone, 1, a.yogini + " (" + a.lord + ")", a.startDate, a.endDate, asOf);
    }
  } else if (jaimini) {
    // The one branch that passes --node and --lagna on to a computation; in the others they are
    // only checked. The defaults repeat those used for the checks above and have to be changed
    // together with them.
    const engine::RashiChart chart =
        engine::computeRashiChart(birth, place,
                                  {ayanamsa, "en", o.get("node").value_or("mean"), "whole-sign",
                                   o.get("lagna").value_or(std::string(engine::kDefaultLagnaType))});
    const engine::JaiminiPlacement placement = engine::jaiminiPlacementOf(chart);
    const engine::JaiminiDashaResult r = system == "chara-rao" ? engine::computeRaoCharaDasha(placement, birth, asOf)
                                                               : engine::computeNarayanaDasha(placement, birth, asOf);
    json = engine::toJson(r);
    // Begins with a comma because it continues the bracket that the heading opens with the
    // ayanamsa.
    header = ", from " + std::string(engine::rashiNames[r.startingRashi]) + ", running " + r.direction;
    for (std::size_t m = 0; m < r.mahaDashas.size(); ++m) {
      const auto& maha = r.mahaDashas[m];
      if (levels < 2) json["mahaDashas"][m].erase("antarDashas");
      text += line(zone, 0, std::string(engine::rashiNames[maha.rashi]) + " (" + maha.lord + ")", maha.startDate,
                   maha.endDate, asOf, yearsText(maha.years));
      if (levels < 2) continue;
      for (const auto& a : maha.antarDashas)
        text += line(zone, 1, std::string(engine::rashiNames[a.rashi]), a.startDate, a.endDate, asOf);
    }
  } else {
    // Declared outside the two blocks because each result ends with its block; the periods are
    // copied out so that one loop can print either system.
    std::vector<engine::SignPeriod> periods;
    if (system == "chara") {
      const engine::CharaResult r = engine::computeCharaDasha(birth, place, ayanamsa, asOf);
      json = engine::toJson(r);
      periods = r.mahaDashas;
    } else {
      const engine::NarayanResult r = engine::computeNarayanDasha(birth, place, ayanamsa, {duration, asOf});
      json = engine::toJson(r);
      periods = r.mahaDashas;
      header = ", running " + r.direction;
    }
    for (const auto& p : periods)
      text += line(zone, 0, std::string(engine::rashiNames[p.rashi]) + " (" + p.lord + ")", p.startDate, p.endDate,
                   asOf, yearsText(p.years));
  }

  // The JSON goes out alone, without the heading or the balance line, so that the output stays
  // parseable.
  if (o.json()) {
    printJson(inv.out, json);
    return 0;
  }
  inv.out << "The " << system << " dasha (ayanamsa " << ayanamsa << header << ")\nBirth " << describeEntered(entered)
          << "\nPeriods as " << (zone ? "dates in " + zoneName(*zone) : std::string("UTC dates"))
          << "; now = " << timeInZone(asOf, zone) << "\n"
          << balance << "\n";
  // The widths repeat those of line(): 22 for the name, then 12 for a ten-character date and its
  // two spaces. Change them together.
  inv.out << padRight("Period", 22) << padRight("Start", 12) << "End\n" << text;
  return 0;
}

// Nothing here calls runDasha directly; its address is handed over with the command name and the
// help text.
const Registrar kDasha{
    {"dasha", "Planetary and sign periods from a birth: Vimshottari, Ashtottari, Yogini, Chara, Narayan",
     "Usage: kirav dasha --birth TIME [--tz ZONE] --lat D --lon D [--elevation M] [--system NAME]\n"
     "                   [--levels 1-3] [--as-of TIME] [--ayanamsa TYPE] [--duration fixed|variable]\n"
     "                   [--node mean|true|osculating] [--lagna mean|true] [--json]\n\n"
     "Lists the periods that start at the birth --birth (see Times below) for the place at\n"
     "--lat, --lon (degrees; the lagna sets the Chara and Narayan sequences). NAME is\n"
     "vimshottari (default), ashtottari, yogini, chara, narayan, chara-rao or narayana. --levels\n"
     "is the depth: 1 mahadashas, 2 (default) with antardashas, 3 with pratyantars (Vimshottari\n"
     "only); chara and narayan, the simpler forms from the lagna (9, 8 and 7 years unless\n"
     "--duration variable), have one level. The period running at --as-of (default: now) is\n"
     "marked.\n"
     "chara-rao is the Chara dasha as K. N. Rao teaches it: from the lagna, sign by sign, forwards\n"
     "when the ninth from the lagna is odd-footed (Mesha, Vrishabha, Mithuna, Tula, Vrischika,\n"
     "Dhanus); narayana starts from the stronger of the lagna and the seventh and steps by its\n"
     "type (movable sign by sign, fixed to every sixth, dual through the kendras first). Both\n"
     "count each sign's years to its lord (forwards from an odd-footed sign, backwards from an\n"
     "even-footed one; the stronger lord for Vrischika and Kumbha) and have twelve antardashas\n"
     "each; --node and --lagna choose the chart they read (the other systems need neither).\n"
     "--duration variable (Narayan only) counts each sign's years from its lord's placement.\n"
     "A dasha year is 365.25 days; every period includes its start and excludes its end.\n\n"
     "--json prints the dasha record (instants as ISO text); with --levels 3 each antardasha\n"
     "carries its pratyantarDashas.\n"
     "--ayanamsa TYPE, --node and --lagna are those of kirav chart (see its --help).\n"
     "--elevation M is the height of the place in metres, -500 to 9000 (default 0); it enters the\n"
     "times of sunrise and sunset (through parallax), not the lagna or the grahas.\n",
     &runDasha, kWallTimeHelp}};

}  // namespace
}  // namespace kirav::cli
