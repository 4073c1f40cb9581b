// kirav annual: the Varshaphala (solar return) and Tithi Pravesha charts of one year of life.

#include "birth-args.hpp"
#include "kirav/engine/chart-tables.hpp"
#include "kirav/engine/techniques-json.hpp"
#include "kirav/engine/time-zones.hpp"
#include "kirav/jyotish/varshaphala.hpp"
#include "kirav/runtime/number-text.hpp"

namespace kirav::cli {
namespace {

using nlohmann::ordered_json;
using runtime::toFixed;

// Computes the solar return and the tithi return for one year of life and prints them as text or
// as a single JSON object. Both calculations take the same birth, place and chart options from the
// parsed BirthArgs, so their results can be compared. The year lord is chosen from the finished
// solar return, which therefore has to be computed first. The constant at the end connects the
// function to the command name and its help.
int runAnnual(Invocation& inv) {
  const Options o = Options::parse(inv.args);
  // Names read inside readBirthArgs have to be listed here too, since this check runs before it.
  o.expectOnly({"birth", "tz", "offset", "lat", "lon", "elevation", "ayanamsa", "node", "houses", "year"});
  const BirthArgs b = readBirthArgs(o);
  // Births lie in 1900-2100, so no return of interest is more than 200 years on.
  const double year = wholeOption(o, "year", 1, 200, "the year of life from 1 (the first birthday) to 200");
  const engine::VarshaphalaResult v = jyotish::computeVarshaphala(b.birth, year, b.place, b.options());
  // Steps back from the muntha, which moves one sign a year, to the natal lagna. Adding 12 keeps
  // the result in 0 to 11, because % of a negative number is negative in C++: muntha 2 in year 30
  // gives 2 - 6 = -4, then 8.
  const int natalLagna = ((v.muntha.rashi - static_cast<int>(year) % 12) + 12) % 12;
  const engine::YearLordSelection lord = jyotish::selectYearLord(v, natalLagna);
  const engine::TithiPraveshaResult tp = engine::computeTithiPravesha(b.birth, year, b.place, b.options());
  if (o.json()) {
    printJson(inv.out, {{"varshaphala", engine::toJson(v)},
                        {"yearLordSelection", engine::toJson(lord)},
                        {"tithiPravesha", engine::toJson(tp)}});
    return 0;
  }
  inv.out << "Birth " << describeEntered(b.entered) << "\n\nVarshaphala, year " << runtime::numberToString(year) << "\n"
          << "  Solar return  " << timeInZone(v.solarReturnInstant, b.entered.zone)
          << (v.isDayBirth ? " (day)" : " (night)") << "\n  Varsha lagna  " << v.varshaLagna.rashi.name << " "
          << toFixed(v.varshaLagna.degreeInRashi, 2) << "\n  Muntha        " << engine::rashiNames[v.muntha.rashi]
          << " (lord " << v.muntha.lord << ", house " << v.muntha.house << ")\n  Year lord     " << v.yearLord << "\n";
  for (const auto& c : lord.candidates)
    inv.out << "    " << padTo(c.planet, 9) << "strength " << toFixed(c.strength, 2) << ", " << c.offices << " office"
            << (c.offices > 1 ? "s" : "") << ", aspect " << c.aspect << "\n";
  inv.out << "  Sahams\n";
  // Subtracting 30 degrees for each full sign leaves the degree within the sign: longitude 95.5 in
  // sign 3 prints as 5.50.
  for (const auto& [name, p] : v.sahams)
    inv.out << "    " << padTo(name, 12) << padTo(p.rashiName, 11) << toFixed(p.longitude - 30 * p.rashi, 2)
            << "  house " << p.house << "\n";
  // Tithi indices count from 0 and are printed from 1, so index 14 shows as 15.
  inv.out << "\nTithi Pravesha\n  Instant       " << timeInZone(tp.praveshInstant, b.entered.zone)
          << "\n  Tithi         " << tp.praveshTithi + 1 << " (birth tithi " << tp.natalTithi + 1
          << ")\n  Lagna         " << tp.varshaLagna.rashi.name << " " << toFixed(tp.varshaLagna.degreeInRashi, 2)
          << "\n";
  return 0;
}

const Registrar kAnnual{{"annual", "Varshaphala and Tithi Pravesha of one year of life",
                         "Usage: kirav annual --birth TIME [--tz ZONE] --lat D --lon D [--elevation M] --year N\n"
                         "                    [--ayanamsa TYPE] [--node mean|true] [--houses SYSTEM] [--json]\n\n"
                         "Casts the chart of the N-th return of the natal sidereal Sun (N = 1 is the first birthday)\n"
                         "at the birthplace: the Varsha lagna, the muntha, the Tajika year lord with its candidates\n"
                         "and the 27 sahams; and the Tithi Pravesha, the return of the birth tithi in the same solar\n"
                         "month.\n"
                         "--elevation M is the height of the place in metres, -500 to 9000 (default 0); it enters the\n"
                         "times of sunrise and sunset (through parallax), not the lagna or the grahas.\n",
                         &runAnnual, kWallTimeHelp}};

}  // namespace
}  // namespace kirav::cli
