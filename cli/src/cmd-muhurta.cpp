// kirav muhurta: the days of a range that suit an occasion, best first.

#include <string>
#include <string_view>
#include <vector>

#include "almanac-args.hpp"
#include "kirav/engine/almanac-json.hpp"
#include "kirav/engine/muhurta-rules.hpp"

namespace kirav::cli {
namespace {

// "grihaPravesh" -> "griha-pravesh": the spelling the command line lists.
std::string kebab(std::string_view key) {
  std::string s;
  for (char c : key) {
    // The comma operator puts both actions under the if: the hyphen is added, then c is lowered
    // and appended by the next line. For "grihaPravesh", the P becomes "-p". c is a copy, so the
    // key itself is untouched.
    if (c >= 'A' && c <= 'Z') s += '-', c = static_cast<char>(c - 'A' + 'a');
    s += c;
  }
  return s;
}

// A rule by its kebab-case name or its older camel-case key, in any case.
const engine::MuhurtaRule& ruleOption(const Options& o) {
  // The option is required, so a missing --rule is refused before the table is searched.
  const std::string given = o.require("rule");
  std::vector<std::string> names;
  for (const auto& [key, rule] : engine::STOCK_MUHURTA_RULES) {
    // Both sides are lowered, so "Griha-Pravesh", "grihaPravesh" and "GRIHAPRAVESH" all find the
    // same rule. The result is a reference into the stock table, not a copy.
    if (lowerAscii(given) == kebab(key) || lowerAscii(given) == lowerAscii(key)) return rule;
    names.push_back(kebab(key));
  }
  // These views point into the strings of names, which must stay alive and unchanged until
  // refuseChoice has used them. The list is complete here because no key matched.
  const std::vector<std::string_view> choices(names.begin(), names.end());
  // Must not return: the function has no rule to give back after this call.
  refuseChoice("rule", given, choices, "muhurta rule");
}

int runMuhurta(Invocation& inv) {
  const Options o = Options::parse(inv.args, {"include-failures"});
  o.expectOnly({"rule", "from", "to", "lat", "lon", "tz", "ayanamsa", "masa", "lang", "include-failures"});
  const engine::MuhurtaRule& rule = ruleOption(o);
  const engine::GeoLocation location = almanac::place(o);
  engine::MuhurtaSearchOptions options;
  // Has to be set before dateRange below, which needs the time zone to place the local days.
  options.panchang = almanac::panchangOptions(o);
  options.includeFailures = o.has("include-failures");
  const engine::InstantSpan span = almanac::dateRange(o, options.panchang.timezone, 3660);
  // The walk starts at local midnight of --from and ends on the --to date.
  const auto days =
      engine::computeAuspiciousDatesInRange(rule, span.start, span.end - 12 * engine::kHourMs, location, options);
  if (o.json()) {
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const auto& d : days) {
      // The score's own JSON is the base object; the local date and the windows are then added to
      // it, so toJson must not use those keys for something else.
      nlohmann::ordered_json j = engine::toJson(d.score);
      j["localDate"] = almanac::localDateText(d.score.date, options.panchang.timezone);
      j["windows"] = nlohmann::ordered_json::array();
      for (const auto& w : d.windows)
        j["windows"].push_back({{"start", w.start},
                                {"end", w.end},
                                {"startLocal", w.startLocal},
                                {"endLocal", w.endLocal},
                                {"lagna", w.lagna},
                                {"lagnaName", w.lagnaName}});
      list.push_back(std::move(j));
    }
    printJson(inv.out, list);
    return 0;
  }
  for (const auto& d : days) {
    inv.out << almanac::localDateText(d.score.date, options.panchang.timezone) << "  " << d.score.score
            << (d.score.passes ? "  passes" : "  fails") << "\n";
    for (const auto& r : d.score.reasons) inv.out << "    " << r << "\n";
    const std::string day = almanac::localDateText(d.score.date, options.panchang.timezone);
    // Takes HH:MM from characters 11 to 15 of the local ISO text. When the first ten characters
    // differ from the day's date, " +1" is added, so a window ending at 01:20 after midnight shows
    // as "01:20 +1".
    const auto hm = [&](const std::string& local) {
      return local.substr(11, 5) + (local.compare(0, 10, day) == 0 ? "" : " +1");
    };
    for (const auto& w : d.windows)
      inv.out << "    " << hm(w.startLocal) << " - " << hm(w.endLocal) << "  " << w.lagnaName << " lagna\n";
  }
  // An empty result is still a success with exit code 0; with --json it prints an empty array
  // instead of this sentence.
  if (days.empty()) inv.out << "No suitable day in the range.\n";
  return 0;
}

// The rule names here are typed by hand, while ruleOption takes its choices from the stock table,
// so a new rule has to be added to this text as well.
const Registrar registrar{
    {"muhurta", "days of a range scored for an occasion (wedding, housewarming, ...)",
     "Usage: kirav muhurta --rule NAME --from YYYY-MM-DD --to YYYY-MM-DD [--lat D --lon D]\n"
     "                     [--tz ZONE|MINUTES] [--include-failures] [--ayanamsa T] [--masa S] [--json]\n\n"
     "Scores each local day from --from to --to (at most 3660 days) by the occasion's stock rule,\n"
     "best first; a day passes at 50 points. Rules: vivah, griha-pravesh, namakarana, vidyarambh,\n"
     "vahan-kharidi, annaprashan, mundan, upanayanam, karnavedha, aksharabhyasam, seemantham,\n"
     "shop-opening, travel-start (the older camel-case names are accepted too). Place defaults to Ujjain, zone to "
     "Asia/Kolkata.\n"
     "The samskaras and beginnings (all but vahan-kharidi and travel-start) leave out kharmas (the Sun\n"
     "in Dhanus or Meena) and the days when Jupiter or Venus is combust. Each passing day lists its\n"
     "good windows: the spans of its rising signs free of Rahu Kalam and Bhadra (JSON \"windows\").\n",
     &runMuhurta}};

}  // namespace
}  // namespace kirav::cli
