// kirav dosha: Mangal, Pitru and Kaal Sarp doshas, the yoga catalogue and Sade Sati of a
// birth.

#include <chrono>

#include "birth-args.hpp"
#include "kirav/engine/chart-json.hpp"
#include "kirav/engine/chart-tables.hpp"
#include "kirav/engine/doshas.hpp"
#include "kirav/engine/techniques-json.hpp"
#include "kirav/engine/time-zones.hpp"
#include "kirav/engine/vargas.hpp"
#include "kirav/engine/yogas.hpp"
#include "kirav/jyotish/sade-sati.hpp"

namespace kirav::cli {
namespace {

using nlohmann::ordered_json;

// Casts a chart for a birth and reports its doshas, its yogas and the state of Sade Sati at a
// chosen date. One set of base positions feeds both the rashi chart and the ninth divisional
// chart; the dosha studies read the first, and the yoga search reads both. Sade Sati needs only
// the Moon's sign from the chart and the --as-of instant. The results are computed before the
// output format is chosen, so JSON and text report the same values.
std::string dateOr(const std::optional<engine::Instant>& t, const char* none) {
  return t ? engine::toIsoString(*t).substr(0, 10) : none;
}

int runDosha(Invocation& inv) {
  const Options o = Options::parse(inv.args);
  o.expectOnly({"birth", "tz", "offset", "lat", "lon", "elevation", "ayanamsa", "node", "houses", "as-of", "types",
                "node-aspects"});
  const BirthArgs b = readBirthArgs(o);
  // Milliseconds since the Unix epoch. The birth's zone is passed to the reading of --as-of, and
  // without the option the system clock is used.
  const engine::Instant asOf =
      o.has("as-of")
          ? readInstant(o, "as-of", b.entered.zone).utc
          : std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
                .count();
  std::vector<std::string> types;
  // Without the option the list stays empty and goes to the yoga search like that.
  if (const auto t = o.get("types")) {
    if (t->size() > 200) throw UsageError("Option --types is too long.");
    std::size_t start = 0;
    // For "raja,dhana" the first pass finds the comma at 4 and takes "raja"; the second starts at
    // 5, finds no comma, takes "dhana" and leaves by the break. After a trailing comma start
    // equals the size, which substr accepts and answers with an empty item. Empty items are
    // dropped, so "raja,,dhana" gives the same two names.
    while (start <= t->size()) {
      const std::size_t comma = t->find(',', start);
      const std::string item = t->substr(start, comma == std::string::npos ? std::string::npos : comma - start);
      if (!item.empty()) types.push_back(item);
      if (comma == std::string::npos) break;
      start = comma + 1;
    }
  }
  const std::string nodeAspects = o.get("node-aspects").value_or("7-only");
  // Computed once and used for both D1 and D9, so the two charts cannot differ in birth, place or
  // options.
  const engine::ChartBase base = engine::computeChartBase(b.birth, b.place, b.options());
  const engine::RashiChart d1 = engine::assembleRashiChart(base, b.houses);
  const engine::DivisionalChart d9 = engine::divisionalChartOf(base, "D9");
  const engine::MangalDosha mangal = engine::computeMangalDosha(d1);
  const engine::PitruDosha pitru = engine::computePitruDosha(d1);
  const engine::KaalSarp kaalSarp = engine::computeKaalSarp(d1);
  // D9 is passed by address, so it has to stay alive during the call; here it lives until the
  // function returns.
  const auto yogas = engine::computeYogas(d1, {types, nodeAspects, &d9});
  // Takes the index of the Moon's sign, not its longitude, so two births with the Moon in the same
  // sign get the same study for the same date.
  const engine::SadeSatiStudy sadeSati =
      jyotish::calculateSadeSatiStudy(d1.planets[engine::graha::Moon].rashi.index, asOf);

  if (o.json()) {
    printJson(inv.out, {{"mangal", engine::toJson(mangal)},
                        {"pitru", engine::toJson(pitru)},
                        {"kaalSarp", engine::toJson(kaalSarp)},
                        {"yogas", engine::toJson(yogas)},
                        {"sadeSati", engine::toJson(sadeSati)}});
    return 0;
  }
  inv.out << "Birth " << describeEntered(b.entered) << "\n\n"
          << wrapLine("Mangal Dosha: " + std::string(mangal.afflicted ? "present" : "absent") + " (severity " +
                          mangal.severity + "; Mars in house " + std::to_string(mangal.fromLagna.house) +
                          " from the lagna, " + std::to_string(mangal.fromMoon.house) + " from the Moon, " +
                          std::to_string(mangal.fromVenus.house) + " from Venus)",
                      2);
  // Cancellations are listed below the verdict and do not alter it here: the word "present" comes
  // from afflicted alone.
  for (const auto& c : mangal.cancellations) inv.out << "  cancelled: " << c << "\n";
  inv.out << "Pitru Dosha: " << (pitru.afflicted ? "present" : "absent") << "\n";
  for (const auto& r : pitru.reasons) inv.out << "  " << r << "\n";
  // The full form is tested before the partial one. The subtype is dereferenced only when
  // afflicted is set, so a result with afflicted set must carry a subtype.
  inv.out << "Kaal Sarp: "
          << (kaalSarp.afflicted ? "present (" + *kaalSarp.subtype + ")"
              : kaalSarp.partial ? "partial"
                                 : "absent")
          << "; Rahu in house " << kaalSarp.rahuHouse << ", Ketu in house " << kaalSarp.ketuHouse << "\n";
  inv.out << "\nYogas\n";
  if (yogas.empty()) inv.out << "  none\n";
  for (const auto& y : yogas) {
    // bhanga is optional: "broken" needs it to be there and to apply, while its reasons are
    // printed below whenever it is there, even if it does not apply.
    inv.out << "  " << y.name << " (" << y.type << ")" << (y.bhanga && y.bhanga->applies ? ", broken" : "") << "\n";
    for (const auto& r : y.reasons) inv.out << "    " << r << "\n";
    if (y.bhanga)
      for (const auto& r : y.bhanga->reasons) inv.out << "    bhanga: " << r << "\n";
  }
  const engine::SadeSatiState& s = sadeSati.state;
  // The first ten characters of the ISO text are the date. No zone is passed in, so the Sade Sati
  // dates do not follow --tz.
  inv.out << "\nSade Sati at " << engine::toIsoString(asOf).substr(0, 10) << ": ";
  // The phase is dereferenced without a check and has to be set whenever the state is active. The
  // arc dates may be missing and then print as "?".
  if (s.active)
    inv.out << "active, phase " << *s.phase << " (" << dateOr(s.currentArcStart, "?") << " to "
            << dateOr(s.currentArcEnd, "?") << ")\n";
  else
    inv.out << "not active; next from " << dateOr(s.nextArcStart, "beyond 30 years") << "\n";
  // A phase can have several intervals; each gets a line of its own under the same phase name.
  for (const auto& p : sadeSati.phaseTimeframes)
    for (const auto& i : p.intervals)
      inv.out << "  phase " << p.phase << ": " << engine::toIsoString(i.startDate).substr(0, 10) << " to "
              << engine::toIsoString(i.endDate).substr(0, 10) << "\n";
  return 0;
}

const Registrar kDosha{
    {"dosha", "Doshas, yogas and Sade Sati of a birth",
     "Usage: kirav dosha --birth TIME [--tz ZONE] --lat D --lon D [--elevation M] [--ayanamsa TYPE]\n"
     "                   [--node mean|true]\n"
     "                   [--houses SYSTEM] [--as-of ISO] [--types LIST] [--node-aspects 7-only|5-and-9]\n"
     "                   [--json]\n\n"
     "Prints Mangal Dosha with its cancellations, Pitru Dosha, Kaal Sarp, the yogas of the chart\n"
     "(--types keeps some kinds: mahapurusha, lunar, solar, raja, dhana, special, cancellation,\n"
     "negative, comma-separated) and Sade Sati at --as-of (default now) with its phases.\n"
     "--elevation M is the height of the place in metres, -500 to 9000 (default 0); it enters the\n"
     "times of sunrise and sunset (through parallax), not the lagna or the grahas.\n",
     &runDosha, kWallTimeHelp}};

}  // namespace
}  // namespace kirav::cli
