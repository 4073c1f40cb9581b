// kirav calendar: the Hindu date of a day, and the days of a Hindu date.

#include <string>
#include <string_view>
#include <vector>

#include "almanac-args.hpp"
#include "kirav/engine/almanac-json.hpp"
#include "kirav/engine/almanac-month.hpp"
#include "kirav/engine/hindu-calendar.hpp"
#include "kirav/engine/locale.hpp"
#include "kirav/runtime/number-text.hpp"

namespace kirav::cli {
namespace {

// Converts a civil date to its Hindu date, finds the civil dates of a Hindu date, and prints a
// month grid. runCalendar first reads the place and calendar options that the three forms share,
// then tests for --month, then --to-gregorian, and otherwise treats the call as a single date.
// Each form refuses options that belong to another and returns on its own. masaOption and
// printMonth serve the second and third tasks.
constexpr std::string_view kPakshas[] = {"shukla", "krishna"};

// --masa: a lunar month by name in any case (Chaitra, bhadrapada) or its number 0 (Chaitra) to 11.
int masaOption(const Options& o) {
  const std::string given = o.require("masa");
  // Month names are matched against the English table whatever --lang says.
  const auto& names = engine::localeTable("en").chandraMasaNames;
  // The position in the table is the month number, so a name and its number give the same result.
  for (std::size_t i = 0; i < names.size(); ++i)
    if (lowerAscii(names[i]) == lowerAscii(given)) return static_cast<int>(i);
  // Only digits pass, so a sign, a space or a letter never reaches std::stoi.
  const bool numeric = !given.empty() && given.find_first_not_of("0123456789") == std::string::npos;
  // The length is tested before the conversion, because std::stoi throws on a number too long for
  // int. "07" gives 7, "12" is out of range and "007" is refused for its length.
  if (!numeric || given.size() > 2 || std::stoi(given) > 11) {
    std::vector<std::string_view> choices(names.begin(), names.end());
    throw UsageError("Option --masa must be a month name or a number from 0 (Chaitra) to 11 (Phalguna), got '" +
                     given.substr(0, 40) + "'. Months: " + listChoices(choices) + ".");
  }
  return std::stoi(given);
}

// The month grid as a table: one line a day.
void printMonth(std::ostream& out, const engine::MonthGrid& g) {
  // A civil month can touch more than one lunar month; their names are joined with " / ", and an
  // empty list gives an empty text.
  const auto joined = [](const std::vector<std::string>& names) {
    std::string text;
    for (const auto& n : names) text += (text.empty() ? "" : " / ") + n;
    return text;
  };
  out << g.year << "-" << (g.month < 10 ? "0" : "") << g.month << "  amanta " << joined(g.amantaMonths)
      << ", purnimanta " << joined(g.purnimantaMonths) << "  (Vikram " << g.vikramSamvat << ", region " << g.region
      << ")\n";
  for (const auto& d : g.days) {
    // A day without a sunrise gets its own short line, and none of its other fields are read.
    if (!d.available) {
      out << d.date << "  no sunrise\n";
      continue;
    }
    std::string line = d.date + " " + d.vara.englishName.substr(0, 3) + "  ";
    for (std::size_t i = 0; i < d.tithis.size(); ++i) {
      const auto& t = d.tithis[i];
      if (i > 0) line += ", then ";
      line += t.name;
      // Only the first tithi shows its end. The clock time is cut from characters 11 to 15, so
      // "2024-03-10T14:25" gives "14:25"; the length test keeps substr within the text. "+1" marks
      // an end on the following day.
      if (i == 0 && t.endTimeLocal && t.endTimeLocal->size() >= 16) {
        line += " until " + t.endTimeLocal->substr(11, 5) + (t.endsNextDay ? " +1" : "");
      }
    }
    line += "; " + d.nakshatra.name;
    if (d.moon.event) line += "; " + *d.moon.event;
    if (d.sankrantiName) line += "; Sankranti (" + *d.sankrantiName + ")";
    for (const auto& f : d.festivals) line += "; " + f.name;
    // The date, the three-letter weekday and the spaces take 16 characters before the first tithi
    // name.
    out << wrapLine(line, 17);
  }
}

int runCalendar(Invocation& inv) {
  const Options o = Options::parse(inv.args, {"to-gregorian", "adhika-only"});
  o.expectOnly({"date", "month", "region", "lat", "lon", "tz", "ayanamsa", "system", "lang", "to-gregorian", "samvat",
                "masa", "paksha", "tithi", "adhika-only"});
  const engine::GeoLocation location = almanac::place(o);
  const engine::PanchangOptions options = almanac::panchangOptions(o, "system");
  // Refused rather than silently ignored, since the region matters only to the festivals of the
  // grid.
  if (o.has("region") && !o.has("month")) throw UsageError("Option --region goes with --month.");
  if (o.has("month")) {
    for (const char* other : {"date", "to-gregorian", "samvat", "masa", "paksha", "tithi", "adhika-only"})
      if (o.has(other)) throw UsageError("Option --" + std::string(other) + " does not go with --month.");
    const almanac::CivilMonth m = almanac::monthOption(o, "month");
    const engine::MonthGrid grid = engine::computeMonthGrid(m.year, m.month, location, options);
    if (o.json())
      printJson(inv.out, engine::toJson(grid));
    else
      printMonth(inv.out, grid);
    return 0;
  }

  if (o.has("to-gregorian")) {
    if (o.has("date")) throw UsageError("Option --date does not go with --to-gregorian.");
    // All four parts are required together, because the reads below rely on each being present.
    if (!o.has("samvat") || !o.has("masa") || !o.has("paksha") || !o.has("tithi")) {
      throw UsageError("--to-gregorian needs --samvat, --masa, --paksha and --tithi.");
    }
    engine::HinduDateInput input;
    // A Vikram year runs about 57 ahead of the common era, so 1957 - 57 = 1900 and 2157 - 57 =
    // 2100.
    input.vikramSamvat = wholeOption(o, "samvat", 1957, 2157, "a Vikram year from 1957 to 2157 (1900-2100 CE)");
    input.masaIndex = masaOption(o);
    // choiceOption returns an optional; the dereference relies on the presence check above.
    input.paksha = *choiceOption(o, "paksha", kPakshas, "paksha", true);
    // Counts within the paksha, so it stops at 15 and needs the paksha to name one day of the
    // lunar month.
    input.pakshaTithi = wholeOption(o, "tithi", 1, 15, "a tithi of the paksha from 1 to 15");
    input.adhikaOnly = o.has("adhika-only");
    // The result may hold no date, one or several. An empty result is not an error: JSON gives an
    // empty array, text gives a sentence, and both exit with 0.
    const auto dates = engine::convertHinduToGregorian(input, location, options);
    if (o.json()) {
      nlohmann::ordered_json list = nlohmann::ordered_json::array();
      for (engine::Instant d : dates) list.push_back(almanac::localDateText(d, options.timezone));
      printJson(inv.out, list);
      return 0;
    }
    for (engine::Instant d : dates) inv.out << almanac::localDateText(d, options.timezone) << "\n";
    if (dates.empty()) inv.out << "That Hindu date does not occur in that year.\n";
    return 0;
  }
  // These options would have no effect on a single date, so their presence is reported as a usage
  // error.
  for (const char* other : {"samvat", "masa", "paksha", "tithi", "adhika-only"}) {
    if (o.has(other)) throw UsageError("Option --" + std::string(other) + " goes with --to-gregorian.");
  }
  // Local noon of the date names the Hindu day that begins at its sunrise.
  const engine::Instant day = almanac::civilDate(o, "date");
  // The 12 hours are added to the wall time before the zone conversion. Adding them after it would
  // miss noon by the size of the shift on a day when the clocks change.
  const engine::Instant probe = engine::wallTimeToUtc(day + 12 * engine::kHourMs, options.timezone).utcMs;
  const engine::HinduDate h = engine::convertGregorianToHindu(probe, location, options);
  if (o.json()) {
    printJson(inv.out, engine::toJson(h));
    return 0;
  }
  inv.out << h.varaName << ", " << h.masaName << (h.isAdhika ? " (adhika)" : "") << " " << h.tithiName << " ("
          << h.paksha << " " << h.pakshaTithi << ")\n"
          << "Vikram Samvat " << h.vikramSamvat << ", Shaka " << h.shakaSamvat << "\n";
  return 0;
}

const Registrar registrar{
    {"calendar", "the Hindu date of a day, or the days of a Hindu date",
     "Usage: kirav calendar --date YYYY-MM-DD [--lat D --lon D] [--tz ZONE|MINUTES] [--ayanamsa T]\n"
     "                      [--system amanta|purnimanta] [--lang en|hi] [--json]\n"
     "       kirav calendar --to-gregorian --samvat N --masa M --paksha shukla|krishna --tithi T\n"
     "                      [--adhika-only] [place and zone options] [--json]\n"
     "       kirav calendar --month YYYY-MM [--region R] [place and zone options] [--json]\n\n"
     "The first form gives the Hindu date (tithi, paksha, month, samvat years, weekday) of the Hindu\n"
     "day that begins at the sunrise of the local date. The second lists the local dates on whose\n"
     "sunrise the Hindu date holds: Vikram samvat N, month M (Chaitra .. Phalguna in any case, or 0 .. 11; in "
     "--system, default\n"
     "purnimanta) and tithi T (1..15) of the paksha. Place defaults to Ujjain, zone to Asia/Kolkata.\n"
     "The third prints the month grid: each day's sunrise tithi (and the next when two meet in\n"
     "the day), nakshatra, Moon phase, Sankranti and festivals of --region (default all); --json\n"
     "prints {year, month, location, timezone, region, masaSystem, amantaMonths, purnimantaMonths,\n"
     "vikramSamvat, shakaSamvat, firstWeekday, days: [...]}.\n",
     &runCalendar}};

}  // namespace
}  // namespace kirav::cli
