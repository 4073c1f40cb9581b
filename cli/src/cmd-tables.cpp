// kirav tables festivals|eclipses|moon-phases: precomputed year tables as JSON records.

#include <string>

#include "almanac-args.hpp"
#include "instant-args.hpp"
#include "kirav/engine/almanac-tables.hpp"

namespace kirav::cli {
namespace {

engine::AlmanacTableOptions tableOptions(const Options& o, bool withPlace) {
  if (!o.has("from-year") || !o.has("to-year")) throw UsageError("Options --from-year and --to-year are required.");
  engine::AlmanacTableOptions t;
  for (const char* name : {"from-year", "to-year"}) {
    const double y = *o.number(name);
    if (!(y >= 1900 && y <= 2100 && static_cast<int>(y) == y))
      throw UsageError("Option --" + std::string(name) + " must be a year from 1900 to 2100, got " +
                       o.get(name)->substr(0, 40) + ".");
  }
  t.startYear = *o.number("from-year");
  t.endYear = *o.number("to-year");
  if (t.endYear < t.startYear) throw UsageError("Option --to-year must not be before --from-year.");
  t.timezoneOffsetMinutes = engine::IST_OFFSET_MINUTES;
  if (const auto tz = o.get("tz")) {
    const std::optional<int> clock = parseOffsetText("tz", *tz);
    t.timezoneOffsetMinutes = clock ? *clock : *o.number("tz");
  }
  if (auto langs = o.get("lang")) {
    if (langs->size() > 20) throw UsageError("Option --lang must be a comma-separated list of en and hi.");
    t.languages.clear();
    std::string::size_type at = 0;
    while (true) {
      const auto comma = langs->find(',', at);
      const std::string lang = langs->substr(at, comma == std::string::npos ? std::string::npos : comma - at);
      if (lang != "en" && lang != "hi") refuseChoice("lang", lang, kLanguages, "language");
      t.languages.push_back(lang);
      if (comma == std::string::npos) break;
      at = comma + 1;
    }
  }
  if (auto ref = o.get("reference")) {
    if (ref->size() > 200) throw UsageError("Option --reference is limited to 200 characters.");
    t.referenceLocation = *ref;
  }
  if (withPlace) t.location = almanac::place(o);
  if (auto a = o.get("ayanamsa")) t.ayanamsa = *a;
  if (auto m = choiceOption(o, "masa", almanac::kMonthSystems, "month system", true)) t.masaSystem = *m;
  if (auto r = almanac::regionOption(o)) t.region = *r;
  return t;
}

int runTable(Invocation& inv, const char* which) {
  const Options o = Options::parse(inv.args, {"all-eclipses"});
  const std::string kind = which;
  if (kind == "festivals") {
    o.expectOnly({"from-year", "to-year", "tz", "lang", "reference", "lat", "lon", "ayanamsa", "masa", "region"});
    engine::AlmanacTableOptions t = tableOptions(o, true);
    engine::checkAyanamsaType(t.ayanamsa);
    if (t.masaSystem != "amanta" && t.masaSystem != "purnimanta") {
      throw UsageError("Option --masa must be amanta or purnimanta.");
    }
    printJson(inv.out, engine::buildFestivalsTable(t));
  } else if (kind == "eclipses") {
    o.expectOnly({"from-year", "to-year", "tz", "lang", "reference", "lat", "lon", "all-eclipses"});
    engine::AlmanacTableOptions t = tableOptions(o, true);
    t.visibleOnly = !o.has("all-eclipses");
    printJson(inv.out, engine::buildEclipsesTable(t));
  } else {
    o.expectOnly({"from-year", "to-year", "tz", "lang", "reference"});
    printJson(inv.out, engine::buildMoonPhasesTable(tableOptions(o, false)));
  }
  return 0;
}

int runFestivalTable(Invocation& inv) { return runTable(inv, "festivals"); }
int runEclipseTable(Invocation& inv) { return runTable(inv, "eclipses"); }
int runMoonPhaseTable(Invocation& inv) { return runTable(inv, "moon-phases"); }

const Registrar festivals{
    {"tables festivals", "festival year table for a place and offset",
     "Usage: kirav tables festivals --from-year Y --to-year Y [--lat D --lon D] [--region R]\n"
     "                              [--ayanamsa T] [--masa S] [common options]\n\n"
     "Festivals by local date with each distinct entry once in _dict (eclipses left out).\n"
     "Common options: --tz OFFSET (+05:30 or minutes; default +05:30), --lang en,hi (default both), --reference\n"
     "LABEL; at most 201 years. The table record is printed as JSON.\n",
     &runFestivalTable}};
const Registrar eclipses{
    {"tables eclipses", "eclipse year table for a place and offset",
     "Usage: kirav tables eclipses --from-year Y --to-year Y [--lat D --lon D] [--all-eclipses]\n"
     "                             [common options]\n\n"
     "Eclipses seen from the place (every eclipse with --all-eclipses) by the local date of\n"
     "their peak, with sutak where it applies.\n"
     "Common options: --tz OFFSET (+05:30 or minutes; default +05:30), --lang en,hi (default both), --reference\n"
     "LABEL; at most 201 years. The table record is printed as JSON.\n",
     &runEclipseTable}};
const Registrar phases{
    {"tables moon-phases", "Moon-phase year table for an offset",
     "Usage: kirav tables moon-phases --from-year Y --to-year Y [common options]\n\n"
     "New moons, quarters and full moons by local date, instants in epoch milliseconds.\n"
     "Common options: --tz OFFSET (+05:30 or minutes; default +05:30), --lang en,hi (default both), --reference\n"
     "LABEL; at most 201 years. The table record is printed as JSON.\n",
     &runMoonPhaseTable}};

}  // namespace
}  // namespace kirav::cli
