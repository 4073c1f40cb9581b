// kirav study: the study layer from a terminal, on a saved birth record (a profile file): the
// birth foundation, one chart of the divisional chart sheet, the pair comparison, and the
// overview studies of one view or all.

#include <functional>
#include <string>
#include <vector>

#include "birth-args.hpp"
#include "card-print.hpp"
#include "command.hpp"
#include "kirav/engine/chart-tables.hpp"
#include "kirav/engine/time-zones.hpp"
#include "kirav/engine/vargas.hpp"
#include "kirav/jyotish/birth-facts.hpp"
#include "kirav/jyotish/chart-diagram.hpp"
#include "kirav/jyotish/foundation.hpp"
#include "kirav/jyotish/overview.hpp"
#include "kirav/jyotish/profile.hpp"
#include "kirav/jyotish/study-contexts.hpp"
#include "kirav/jyotish/study-date.hpp"
#include "kirav/jyotish/study-json.hpp"
#include "kirav/runtime/clock.hpp"
#include "kirav/runtime/number-text.hpp"
#include "profile-args.hpp"

namespace kirav::cli {
namespace {

using nlohmann::ordered_json;

// The personal (or partner) record of --profile/--partner-profile or the saved records.
jyotish::JyotishProfile personalRecord(const StudyRecords& r) {
  // Throws instead of returning an empty value, so callers can go on with a whole record. The
  // error is turned into output by withRecords, which is why this is called inside its callback.
  if (!r.personal)
    throw RecordsError("No birth record: save yours with 'kirav profile create ... --save', or pass --profile FILE.");
  return *r.personal;
}
jyotish::JyotishProfile partnerRecord(const StudyRecords& r) {
  // Works as personalRecord does, and is called only where a partner is needed, so a missing
  // partner does not disturb the other commands.
  if (!r.partner)
    throw RecordsError(
        "No partner record: save one with 'kirav profile create ... --partner --consent --save', or pass "
        "--partner-profile FILE.");
  return *r.partner;
}

// Runs a study command, printing a records failure as the command line prints failures.
int withRecords(Invocation& inv, const Options& o, const std::function<int(const StudyRecords&)>& run) {
  // Reading the records and running the command share one try block, so a RecordsError from either
  // is printed the same way and gives the exit status. Other exceptions, UsageError among them,
  // pass through to the caller.
  StudyRecords records;
  try {
    records = readStudyRecords(o);
    return run(records);
  } catch (const RecordsError& e) {
    return printRecordsError(inv, o.json(), e);
  }
}

// Gives the instant of --at, or the wall clock in milliseconds. Without --at each call reads the
// clock again, so a command that needs one instant throughout has to call this once and keep the
// value.
engine::Instant studyInstant(const Options& o) {
  if (const auto at = o.get("at")) return parseIsoInstant(*at);
  return runtime::systemClock().wallMs();
}

// The foundation of a profile, or the unavailable message as an error.
jyotish::BirthFoundation foundationOf(const jyotish::JyotishProfile& profile) {
  // For commands that cannot go on without a foundation. The empty result becomes a RecordsError,
  // so this too belongs inside withRecords.
  const auto f = jyotish::calculatePersonalJyotishAsync(profile, {});
  if (!f) throw RecordsError(std::string(jyotish::kStudyUnavailable));
  return *f;
}

// Prints one card context (JSON or the terminal form); a view without one is the study's
// unavailable text with exit status 1.
int printContext(Invocation& inv, const Options& o, const std::optional<ordered_json>& context) {
  // A missing context gives status 1 in both forms, but shows differently: JSON prints null on the
  // normal output, while the terminal form writes the message to the error stream and leaves the
  // normal output empty.
  if (o.json()) {
    printJson(inv.out, context ? *context : ordered_json(nullptr));
  } else if (context) {
    printCardContext(inv.out, *context);
  } else {
    inv.err << jyotish::kStudyUnavailable << "\n";
  }
  return context ? 0 : 1;
}

// The label column is 15 wide, after an indent of two.
void printFacts(std::ostream& out, const std::vector<jyotish::BirthFact>& facts) {
  for (const auto& f : facts) out << "  " << padTo(f.label, 15) << f.value << "\n";
}

// Prints what is known of a birth even if its foundation cannot be calculated. For that reason it
// calls calculatePersonalJyotishAsync itself: foundationOf would throw, and the facts that need no
// chart would be lost with it.
int runFoundation(Invocation& inv) {
  const Options o = Options::parse(inv.args, {"partner"});
  o.expectOnly({"profile", "partner-profile", "store", "partner"});
  return withRecords(inv, o, [&](const StudyRecords& records) {
    // Only the record asked for is required, so --partner works without a personal record and the
    // default works without a partner.
    const jyotish::JyotishProfile profile = o.has("partner") ? partnerRecord(records) : personalRecord(records);
    const auto foundation = jyotish::calculatePersonalJyotishAsync(profile, {});
    const jyotish::JyotishBirthTexts birth = jyotish::formatJyotishBirth(profile);
    // Null pointers stand for the panchang and chart when there is no foundation. The others point
    // at locals of this callback, which live through the call.
    const auto facts = jyotish::birthRecordFacts(&profile, &birth, foundation ? &foundation->panchang : nullptr,
                                                 foundation ? foundation->chart.get() : nullptr);
    if (o.json()) {
      printJson(inv.out, {{"facts", jyotish::toJson(facts)},
                          {"foundation", foundation ? jyotish::toJson(*foundation) : ordered_json(nullptr)},
                          {"error", foundation ? ordered_json(nullptr) : ordered_json(jyotish::kStudyUnavailable)}});
      // The JSON is complete either way, with foundation or error set to null; the status tells a
      // script which of the two it got.
      return foundation ? 0 : 1;
    }
    inv.out << (profile.name.empty() ? "Birth record" : profile.name) << "\n";
    printFacts(inv.out, facts);
    if (!foundation) {
      inv.out << "\n" << jyotish::kStudyUnavailable << "\n";
      return 1;
    }
    return 0;
  });
}

// An empty result means no --style was given, and the chart sheet then draws both diagrams. The
// list admits two names, so whatever is not "north" is south.
std::optional<jyotish::DiagramStyle> styleOption(const Options& o) {
  static constexpr std::string_view kStyles[] = {"north", "south"};
  const auto style = choiceOption(o, "style", kStyles, "chart style");
  if (!style) return std::nullopt;
  return *style == "north" ? jyotish::DiagramStyle::North : jyotish::DiagramStyle::South;
}

// Draws one divisional chart, or prints its card. The chart, house and style options are checked
// before any record is read, so a mistyped option is reported even when no birth record exists.
int runChartSheet(Invocation& inv) {
  const Options o = Options::parse(inv.args, {"partner", "card"});
  o.expectOnly({"profile", "partner-profile", "store", "partner", "chart", "style", "house", "card", "at"});
  const std::string id = o.get("chart").value_or("D1");
  // Unknown ids have to stop here, because the text output below looks the definition up again and
  // uses it without a null test. The choices in the message come from the definition table itself.
  if (!engine::findVargaDefinition(id)) {
    std::vector<std::string_view> ids;
    for (const auto& d : engine::jyotishVargaDefinitions) ids.push_back(d.id);
    refuseChoice("chart", id, ids, "chart");
  }
  // House 1 is selected when --house is absent, the same as --house 1.
  const int house = o.has("house") ? wholeOption(o, "house", 1, 12, "a house from 1 to 12") : 1;
  const auto style = styleOption(o);
  return withRecords(inv, o, [&](const StudyRecords& records) {
    // The partner's chart carries its role in the pairing order.
    const bool partner = o.has("partner");
    const jyotish::JyotishProfile profile = partner ? partnerRecord(records) : personalRecord(records);
    // Stays empty for your own chart. For the partner, a missing order counts as self-vara and
    // gives "Vadhu"; an order of partner-vara gives "Vara".
    std::optional<std::string> role;
    if (partner)
      role = records.order.value_or(std::string(jyotish::kSelfVara)) == jyotish::kPartnerVara ? "Vara" : "Vadhu";
    const jyotish::BirthFoundation foundation = foundationOf(profile);
    // The card returns before any diagram is built, so --style and --house have no effect on it.
    if (o.has("card"))
      return printContext(inv, o, jyotish::divisionalChartStudyContext(profile, foundation, id, studyInstant(o)));
    const auto chart = jyotish::calculateSelectedChart(profile, foundation.chart, id);
    if (!chart) throw RecordsError(std::string(jyotish::kStudyUnavailable));
    // The variant holds a DivisionalChart by value, but its other kind has to be dereferenced
    // first. The choice is made with if constexpr so that each branch is compiled only for the
    // type it fits.
    const jyotish::DiagramChart diagram = std::visit(
        [](const auto& c) {
          if constexpr (std::is_same_v<std::decay_t<decltype(c)>, engine::DivisionalChart>)
            return jyotish::diagramChartOf(c);
          else
            return jyotish::diagramChartOf(*c);
        },
        *chart);
    // Both diagrams are built whatever --style says, since the JSON form carries both with the
    // same selected house.
    const auto north = jyotish::northIndianDiagram(diagram, house);
    const auto south = jyotish::southIndianDiagram(diagram, house);
    const auto houses = jyotish::chartHouseList(diagram);
    if (o.json()) {
      printJson(inv.out, {{"chart", jyotish::toJson(*chart)},
                          {"title", jyotish::chartSheetTitle(id, role)},
                          {"north", jyotish::toJson(north)},
                          {"south", jyotish::toJson(south)},
                          {"houses", jyotish::toJson(houses)}});
      return 0;
    }
    const std::string title = jyotish::chartSheetTitle(id, role);
    const engine::VargaDefinition* def = engine::findVargaDefinition(id);
    inv.out << title << ": " << def->introduction << "\n\n";
    for (const auto* d : {&north, &south}) {
      // The style filter touches the text form only; an empty style lets both diagrams through.
      if (style && d->style != *style) continue;
      for (const auto& line : jyotish::renderDiagramText(*d, title)) inv.out << line << "\n";
      inv.out << "\n";
    }
    for (const auto& h : houses) {
      inv.out << padTo(h.label + (h.isLagna ? " Lagna" : ""), 10) << padTo(h.signName, 13);
      // Separators come before every entry but the first, so a house without grahas ends after its
      // sign name.
      for (std::size_t i = 0; i < h.grahas.size(); ++i)
        inv.out << (i ? ", " : "") << h.grahas[i].graha.name << " " << h.grahas[i].motion;
      inv.out << "\n";
    }
    return 0;
  });
}

// Compares two records, then prints either one pair view's card or the summary of the whole
// comparison. Option mistakes are raised before the records are read.
int runPair(Invocation& inv) {
  const Options o = Options::parse(inv.args, {"card"});
  o.expectOnly({"profile", "partner-profile", "store", "order", "view", "card", "at"});
  static constexpr std::string_view kOrders[] = {"self-vara", "partner-vara"};
  static constexpr std::string_view kCardViews[] = {"mangal", "ashtakoot", "pathu", "facts", "signals"};
  const auto asked = choiceOption(o, "order", kOrders, "pairing order");
  const auto view = choiceOption(o, "view", kCardViews, "partner card view");
  // --card and --view are accepted only together. After these two checks view alone tells whether
  // a card is wanted, and the code below does not ask for the flag again.
  if (o.has("card") && !view)
    throw UsageError("--card needs --view NAME (mangal, ashtakoot, pathu, facts or signals).");
  if (view && !o.has("card")) throw UsageError("--view needs --card: the pair views print card contexts.");
  return withRecords(inv, o, [&](const StudyRecords& records) {
    // Both records are needed, and yours is asked for first: if neither exists, the message is
    // about the personal one.
    const jyotish::JyotishProfile personal = personalRecord(records);
    const jyotish::JyotishProfile partner = partnerRecord(records);
    // --order, else the order agreed for the saved pair, else the user as Vara.
    const jyotish::PairingOrder order =
        *jyotish::pairingOrderOf(asked.value_or(records.order.value_or(std::string(jyotish::kSelfVara))));
    const auto pair = jyotish::calculatePairedJyotishAsync(personal, partner, {});
    // The comparison is tried only when the pair was calculated. Both failures leave the same
    // empty value, so one test below covers them.
    const auto comparison = pair ? jyotish::compareJyotishStudies(pair->personal, pair->partner, order) : std::nullopt;
    if (!comparison) throw RecordsError(std::string(jyotish::kStudyUnavailable));
    if (view) {
      const auto data = jyotish::partnerStudyData(&*comparison, order, personal, studyInstant(o), *view);
      // The lookup uses at(), which throws for an absent key, so each name in kCardViews has to be
      // a key of the contexts.
      return printContext(inv, o, data.contexts.at(*view));
    }
    // The views from the two sides are derived from the comparison already made, with the same
    // order, so the scores below belong to one pairing.
    const jyotish::PartnerComparison views = jyotish::calculatePartnerComparison(*comparison, order);
    if (o.json()) {
      // The comparison supplies the outer object, and the two-sided views are added to it as one
      // more key instead of being wrapped around it.
      ordered_json j = jyotish::toJson(*comparison);
      j["comparison"] = jyotish::toJson(views);
      printJson(inv.out, j);
      return 0;
    }
    // The totals 36 and 10 are fixed text, not read from the result. The headline takes the Vara's
    // score and, if that side exists, the Vadhu's; an absent Vadhu view is passed on as an empty
    // value.
    inv.out << "Order        " << jyotish::pairingOrderName(order) << "\n"
            << "Ashtakoot    " << runtime::numberToString(comparison->ashtakoot.totalScore) << "/36\n"
            << "Pathu        " << comparison->pathuPorutham.totalPasses << "/10\n"
            << "Mangal pair  " << (comparison->mangal.afflicted ? "afflicted" : "not afflicted") << "\n"
            << "Comparison   "
            << engine::comparisonHeadline(views.vara.score,
                                          views.vadhu ? std::optional<int>(views.vadhu->score) : std::nullopt)
            << "\n";
    return 0;
  });
}

// One line per slot: its view's summary, or its failure text.
std::string slotSummary(const jyotish::OverviewStudies& s, jyotish::OverviewTask task) {
  using T = jyotish::OverviewTask;
  // This test has to come first: the cases below read their slot's data without checking it, on
  // the rule that a slot without an error holds data.
  if (const auto error = s.error(task)) return *error;
  switch (task) {
    case T::Mangal:
      return std::string(s.mangal.data->afflicted ? "afflicted" : "not afflicted") + ", severity " +
             s.mangal.data->severity;
    // Lists only grahas whose house differs between the two charts. One in D1 house 4 and Chalit
    // house 5 is written as "D1 house 4 Chalit 5"; one in house 4 in both adds nothing. If none
    // differs, a sentence takes the place of the empty list.
    case T::Chalit: {
      std::string out;
      for (const auto& p : s.chalit.data->planets)
        if (p.chalitHouse != p.placement.house)
          out += (out.empty() ? "" : ", ") + p.placement.planet + " D1 house " + std::to_string(p.placement.house) +
                 " Chalit " + std::to_string(p.chalitHouse);
      return out.empty() ? "every graha in its D1 house" : out;
    }
    // Each sign is cut to three letters and followed by its total, in the order of rashiNames,
    // which the sarvashtaka array shares.
    case T::Ashtakavarga: {
      std::string out;
      for (int i = 0; i < 12; ++i)
        out += (i ? " " : "") + std::string(engine::rashiNames[i]).substr(0, 3) + " " +
               std::to_string(s.ashtakavarga.data->sarvashtaka[i]);
      return out;
    }
    // The two schemes are printed alike and differ only in the slot that is read.
    case T::JaiminiSeven:
    case T::JaiminiEight: {
      const auto& k = task == T::JaiminiSeven ? *s.jaiminiSeven.data : *s.jaiminiEight.data;
      std::string out;
      for (const auto& [karaka, graha] : k) out += (out.empty() ? "" : ", ") + karaka + " " + graha;
      return out;
    }
    // Cusps are stored from 0 to 11 and numbered 1 to 12 in the text.
    case T::KpCusps: {
      std::string out;
      for (int h = 0; h < 12; ++h) out += (h ? ", " : "") + std::to_string(h + 1) + " " + (*s.kpCusps.data)[h].subLord;
      return "sub-lords " + out;
    }
    case T::AnnualReturns: {
      const auto& a = *s.annualReturns.data;
      return "cycle " + std::to_string(a.annualAge) + ", return " +
             engine::toIsoString(a.varshaphala.solarReturnInstant) + ", year lord " + a.varshaphala.yearLord;
    }
    // Writes three levels, outer to inner, with "-" for a level that is absent, as in "Saturn /
    // Mercury / -". Only the innermost shows when it ends.
    case T::Dasha: {
      const auto& d = *s.dasha.data;
      std::string out = d.mahaDasha ? d.mahaDasha->lord : "-";
      out += " / " + (d.antarDasha ? d.antarDasha->lord : std::string("-"));
      out += " / " + (d.pratyantarDasha
                          ? d.pratyantarDasha->lord + " until " + engine::toIsoString(d.pratyantarDasha->endDate)
                          : std::string("-"));
      return out;
    }
    case T::SadeSati: {
      const auto& st = s.sadeSati.data->state;
      // An active state without a phase is written as phase 0.
      return st.active ? "active, phase " + std::to_string(st.phase.value_or(0)) : "not active";
    }
    case T::Transits: {
      std::string out;
      for (const auto& g : s.transits.data->grahas) out += (out.empty() ? "" : ", ") + g.planet + " " + g.rashi.name;
      return out;
    }
    // Takes the first tithi and the first nakshatra of the day even if the lists hold more. The
    // two balam entries are optional and add nothing when absent.
    case T::DailyMoon: {
      const auto& d = *s.dailyMoon.data;
      std::string out = d.tithis.empty() ? "" : d.tithis.front().element.name;
      if (!d.nakshatras.empty()) out += ", " + d.nakshatras.front().element.name;
      if (d.chandraBalam) out += ", Chandra Balam " + d.chandraBalam->englishName;
      if (d.tarabala) out += ", Tarabala " + d.tarabala->englishName;
      return out;
    }
  }
  // Each case above returns, so this is reached only by a task value without a case.
  return "";
}

// Runs one overview study or all of them for the personal record. The result then leaves in one of
// three forms: card contexts, the JSON of the slots, or one summary per slot.
int runStudyView(Invocation& inv) {
  const Options o = Options::parse(inv.args, {"card"});
  o.expectOnly({"profile", "store", "view", "at", "card"});
  const std::string view = o.require("view");
  // "all" is no view of its own and has to be let through by hand. It becomes an empty filter in
  // the calls below.
  if (view != "all" && !jyotish::isOverviewStudyView(view)) {
    // The message offers "all" and then only those personal views that the check above would
    // accept.
    std::vector<std::string_view> views = {"all"};
    for (const auto& v : jyotish::personalStudyViews)
      if (jyotish::isOverviewStudyView(v.id)) views.push_back(v.id);
    refuseChoice("view", view, views, "study view");
  }
  // Read once here, so that every study of the run is calculated for the same instant.
  const engine::Instant at = studyInstant(o);
  return withRecords(inv, o, [&](const StudyRecords& records) {
    const jyotish::JyotishProfile profile = personalRecord(records);
    const jyotish::BirthFoundation foundation = foundationOf(profile);
    // With a view name the calculation is limited to that view, and slots left out carry the
    // kStudyNotRequested text, which the summary loop below looks for. An empty filter asks for
    // every study.
    const jyotish::OverviewStudies studies =
        jyotish::calculateOverviewStudiesAsync(profile, foundation.chart, foundation.panchang.nakshatra.index, at, {},
                                               view == "all" ? std::nullopt : std::optional<std::string_view>(view));
    if (o.has("card")) {
      const auto contexts = jyotish::overviewChatContexts(
          studies, *foundation.chart, profile, view == "all" ? std::nullopt : std::optional<std::string_view>(view));
      // A single view gives status 1 when it has no context, through printContext. With "all",
      // missing contexts are shown in place and the status stays 0.
      if (view != "all") return printContext(inv, o, contexts.contexts.at(view));
      if (o.json()) {
        // Walks the table of views instead of the map, so the keys come out in the table's order,
        // which ordered_json keeps. A view absent from the map is skipped; one present but empty
        // is written as null.
        ordered_json all = ordered_json::object();
        for (const auto& v : jyotish::personalStudyViews)
          if (const auto it = contexts.contexts.find(v.id); it != contexts.contexts.end())
            all[std::string(v.id)] = it->second ? *it->second : ordered_json(nullptr);
        printJson(inv.out, all);
        return 0;
      }
      // Here a missing context is printed under its view's label on the normal output, so the
      // reader sees which of the cards is lacking and the rest still follow.
      for (const auto& v : jyotish::personalStudyViews)
        if (const auto it = contexts.contexts.find(v.id); it != contexts.contexts.end()) {
          if (it->second)
            printCardContext(inv.out, *it->second);
          else
            inv.out << v.label << "\n  " << jyotish::kStudyUnavailable << "\n";
          inv.out << "\n";
        }
      return 0;
    }
    if (o.json()) {
      // The studies are handed over whole, without the filter that the text form applies to slots
      // nobody asked for.
      printJson(inv.out, jyotish::toJson(studies));
      return 0;
    }
    inv.out << "Studies at " << engine::toIsoString(studies.asOf) << "\n";
    for (jyotish::OverviewTask t : jyotish::OVERVIEW_TASKS) {
      // Filters by the slot's own text, so the loop needs no table from view names to tasks. A
      // requested study that failed has a different text and is still shown.
      if (view != "all" && studies.error(t) == std::string(jyotish::kStudyNotRequested)) continue;
      // The 17 is the indent of 2 plus the name column of 15, the place where the summary begins.
      inv.out << wrapLine("  " + padTo(std::string(jyotish::overviewTaskName(t)), 15) + slotSummary(studies, t), 17);
    }
    return 0;
  });
}

// Prints one card for either record. There is no --card option because the card is the only form;
// --json merely changes how it is written.
int runBirthRecord(Invocation& inv) {
  const Options o = Options::parse(inv.args, {"partner"});
  o.expectOnly({"profile", "partner-profile", "store", "partner", "at"});
  return withRecords(inv, o, [&](const StudyRecords& records) {
    const jyotish::JyotishProfile profile = o.has("partner") ? partnerRecord(records) : personalRecord(records);
    const jyotish::BirthFoundation foundation = foundationOf(profile);
    // The instant is read only after the foundation exists, and the card's missing case is left to
    // printContext.
    return printContext(inv, o, jyotish::birthRecordStudyContext(profile, foundation, studyInstant(o)));
  });
}

// Shared by the five commands below as their closing help text, so the record options are
// described in one place.
constexpr std::string_view kProfileNote =
    "Records: the saved records of the window's database (--store PATH for another database),\n"
    "or --profile FILE (and --partner-profile FILE): a birth record as JSON, as 'kirav profile\n"
    "create --json' writes it, at most 1 MiB.\n";

// The view names in this text are typed by hand, while runStudyView accepts what
// isOverviewStudyView accepts. A new view needs both.
const Registrar kStudy{{"study", "Study views of a saved birth record (slots of the overview run)",
                        "Usage: kirav study --view NAME|all [--at ISO] [--card] [--store PATH | --profile FILE]\n"
                        "                   [--json]\n"
                        "       kirav study foundation|chart|pair ...\n\n"
                        "Runs the personal studies of your birth record at the study instant --at (an ISO\n"
                        "8601 instant; default now): NAME is one of mangal, chalit, ashtakavarga, jaimini, kp,\n"
                        "annual, dasha, dashaReference, sadeSati, transits, dailyMoon, or all. Each study is a\n"
                        "slot: its result, or the text of why it is unavailable.\n"
                        "--json prints {asOf, mangal, chalit, ...} with each slot as {data, error}.\n"
                        "--card prints the view's card context instead (the record the assistant is given;\n"
                        "with all, {view: context or null}); a view without one exits with status 1.\n\n"
                        "See 'kirav study foundation --help', 'kirav study chart --help' and 'kirav study pair\n"
                        "--help' for the birth facts, the chart sheet and the pair comparison.\n",
                        &runStudyView, kProfileNote}};

const Registrar kStudyFoundation{
    {"study foundation", "The birth facts and D1 chart of a birth record",
     "Usage: kirav study foundation [--store PATH | --profile FILE [--partner-profile FILE]]\n"
     "                              [--partner] [--json]\n\n"
     "Prints the birth facts of your record (--partner: the partner's): date, time, place,\n"
     "zone, coordinates, the birth panchang (tithi, vara from the preceding sunrise,\n"
     "nakshatra, yoga, karana, Chandra Masa, Vikram Samvat), the Moon sign and the lagna.\n"
     "A birth without a sunrise before it (polar day or night) is unavailable (exit\n"
     "status 1).\n"
     "--json prints {facts, foundation {chart, panchang}, error}.\n",
     &runFoundation, kProfileNote}};

// The chart ids are repeated here as text; the check in runChartSheet goes by the engine's table,
// so a change there has to be copied.
const Registrar kStudyChart{{"study chart", "One chart of the divisional chart sheet, in both diagrams",
                             "Usage: kirav study chart [--store PATH | --profile FILE [--partner-profile FILE]]\n"
                             "                         [--partner] [--chart ID] [--style north|south] [--house N]\n"
                             "                         [--card [--at ISO]] [--json]\n\n"
                             "Draws the chart ID (D1 by default; D2, D3, D4, D7, D9, D10, D12, D16, D20, D24, D27,\n"
                             "D30, D40, D45 or D60) of your record (--partner: the partner's, titled by its role) as "
                             "the North Indian diagram (houses fixed) and\n"
                             "the South Indian one (signs fixed), or only the --style asked for, then the twelve\n"
                             "houses with their signs and grahas. --house N selects the house the centre panel\n"
                             "shows (default 1).\n"
                             "--json prints {chart, title, north, south, houses}: the chart and the view models of\n"
                             "both diagrams.\n",
                             &runChartSheet, kProfileNote}};

// The order and view names repeat kOrders and kCardViews in runPair and have to change with them.
const Registrar kStudyPair{{"study pair", "The matching and comparison of two birth records",
                            "Usage: kirav study pair [--store PATH | --profile FILE --partner-profile FILE]\n"
                            "                        [--order self-vara|partner-vara]\n"
                            "                        [--view mangal|ashtakoot|pathu|facts|signals --card] [--json]\n\n"
                            "Compares the two records: with self-vara you are the Vara and the partner the\n"
                            "Vadhu, with partner-vara the reverse (default: the order agreed for the saved pair,\n"
                            "else self-vara). Prints the Ashtakoot score, the\n"
                            "Pathu Porutham passes, the pair Mangal check and the comparison seen from both sides.\n"
                            "--json prints {order, ashtakoot, mangal, partner, pathuPorutham, personal, comparison}.\n"
                            "--view NAME --card prints that pair view's card context instead.\n",
                            &runPair, kProfileNote}};

const Registrar kStudyBirthRecord{
    {"study birth-record", "The Vedic birth record card of a birth record",
     "Usage: kirav study birth-record [--store PATH | --profile FILE [--partner-profile FILE]]\n"
     "                                [--partner] [--at ISO] [--json]\n\n"
     "Prints the card context of your Vedic birth record (--partner: the partner's): the\n"
     "derived natal factors, the approximate age at --at (default now) and the coarse city;\n"
     "birth date, time, place and coordinates stay out of it.\n",
     &runBirthRecord, kProfileNote}};

}  // namespace
}  // namespace kirav::cli
