// kirav tables festivals|eclipses|moon-phases: precomputed year tables, as text by year, as
// JSON Lines (one record a year, written as each year is done) or as one JSON record.

#include <deque>
#include <functional>
#include <future>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "almanac-args.hpp"
#include "instant-args.hpp"
#include "kirav/engine/almanac-tables.hpp"
#include "kirav/runtime/json-text.hpp"
#include "progress.hpp"

namespace kirav::cli {
namespace {

// Produces year tables by building each year separately on worker threads and consuming the
// results in year order. runTable picks the allowed options and the builder for one kind of table,
// this function turns the options into the engine's settings, and forEachYear runs the builder and
// hands over each record. The record then goes to one of three outputs: text, a JSON line, or a
// joiner that merges all years into one record. The consumers run on the calling thread, so the
// joiner and the output stream need no lock.
engine::AlmanacTableOptions tableOptions(const Options& o, bool withPlace) {
  if (!o.has("from-year") || !o.has("to-year")) throw UsageError("Options --from-year and --to-year are required.");
  engine::AlmanacTableOptions t;
  t.startYear = wholeOption(o, "from-year", 1900, 2100, "a year from 1900 to 2100");
  t.endYear = wholeOption(o, "to-year", 1900, 2100, "a year from 1900 to 2100");
  if (t.endYear < t.startYear) throw UsageError("Option --to-year must not be before --from-year.");
  t.timezoneOffsetMinutes = engine::IST_OFFSET_MINUTES;
  // A clock form such as +05:30 is tried first, and text that is not one is read as a plain number
  // of minutes. Without --tz the Indian offset set above stays.
  if (const auto tz = o.get("tz")) {
    const std::optional<int> clock = parseOffsetText("tz", *tz);
    t.timezoneOffsetMinutes = clock ? *clock : *o.number("tz");
  }
  if (auto langs = o.get("lang")) {
    if (langs->size() > 20) throw UsageError("Option --lang must be a comma-separated list of en and hi.");
    t.languages.clear();
    std::string::size_type at = 0;
    // Cuts the list at its commas: for "en,hi" the first comma is at 2, giving en, then the search
    // goes on from 3, finds none and gives hi as the last piece. An empty piece, as in "en,", is
    // refused like an unknown language. A repeated language is kept twice.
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
  // This and the next two options do not apply to all kinds of table. The caller runs expectOnly
  // with its own list before coming here, so a kind that does not take them has already refused
  // them.
  if (auto a = o.get("ayanamsa")) t.ayanamsa = *a;
  if (auto m = choiceOption(o, "masa", almanac::kMonthSystems, "month system", true)) t.masaSystem = *m;
  if (auto r = almanac::regionOption(o)) t.region = *r;
  return t;
}

using YearBuilder = nlohmann::ordered_json (*)(const engine::AlmanacTableOptions&);

// Years computed ahead of the one being written: enough to keep a few cores busy, few enough
// that memory stays small for any range.
constexpr std::size_t kYearsAhead = 6;

// Builds each year of `t` on its own worker, at most kYearsAhead at a time, and hands the
// one-year records to `emit` in year order as they complete.
void forEachYear(const engine::AlmanacTableOptions& t, YearBuilder build, std::ostream& err,
                 const std::function<void(int, nlohmann::ordered_json&&)>& emit) {
  // Both years are included, so 2000 to 2009 makes ten steps. tableOptions has refused a reversed
  // range, so there is at least one.
  const int first = static_cast<int>(t.startYear), last = static_cast<int>(t.endYear);
  Progress progress(err, last - first + 1);
  // Holds the years in the order they were started, so the front is always the next one to write
  // even if a later year finishes sooner.
  std::deque<std::future<nlohmann::ordered_json>> pending;
  int next = first;
  const auto launch = [&] {
    // Each worker gets its own copy of the options narrowed to a single year, so the workers share
    // no settings.
    engine::AlmanacTableOptions one = t;
    one.startYear = one.endYear = next++;
    // The async policy starts the work at once; with the default policy it could be put off until
    // get, and the years might then run one after another.
    pending.push_back(std::async(std::launch::async, build, one));
  };
  // At the top of each pass next equals year plus the number of pending results. For 2000 to 2009
  // the first pass starts 2000 to 2005, and once 2000 has been taken the second pass starts 2006.
  // The queue therefore cannot be empty when its front is read.
  for (int year = first; year <= last; ++year) {
    while (next <= last && pending.size() < kYearsAhead) launch();
    // Waits for this year and rethrows whatever its builder threw. In that case the futures left
    // in the queue are destroyed on the way out, and each of them first waits for its worker to
    // end.
    nlohmann::ordered_json record = pending.front().get();
    pending.pop_front();
    emit(year, std::move(record));
    progress.step(year - first + 1, std::to_string(year));
  }
  progress.finish();
}

// Joins one-year records into the record of the whole range: one _dict of distinct entries
// (in order of first use, as a single build numbers them) and the years' days with their
// references renumbered. Each year is kept as its JSON text, a few kilobytes.
class TableJoiner {
 public:
  // Must be called in ascending year order. The first record supplies the metadata and with it the
  // start year, each call moves the end year on, and the years are written in the order they were
  // added.
  void add(int year, nlohmann::ordered_json&& record) {
    if (meta_.is_null()) meta_ = record["_meta"];
    meta_["endYear"] = year;
    // Maps a position in this year's _dict to the position of the same entry in the joined one.
    std::vector<int> renumber;
    if (record.contains("_dict")) {
      hasDict_ = true;
      for (auto& entry : record["_dict"]) {
        // Entries are the same only if their JSON text is identical, including the order of their
        // keys.
        const std::string key = runtime::writeJson(entry);
        // The size before the append is the index a new entry will get; for a known entry emplace
        // changes nothing and returns the old index. If the first year has entries A and B and the
        // second has B and C, then B keeps 1 and C gets 2, so the second year's reference 0
        // becomes 1 and its reference 1 becomes 2.
        auto [it, fresh] = index_.emplace(key, static_cast<int>(dict_.size()));
        if (fresh) dict_.push_back(std::move(entry));
        renumber.push_back(it->second);
      }
    }
    for (auto& [key, days] : record["years"].items()) {
      for (auto& day : days) {
        // Days without festivals or phases are left as they are. The checked access with at throws
        // if a reference points past the year's own dictionary.
        if (auto f = day.find("festivals"); f != day.end())
          for (auto& ref : *f) ref = renumber.at(ref.get<std::size_t>());
        if (auto p = day.find("phases"); p != day.end())
          for (auto& phase : *p) phase["i"] = renumber.at(phase["i"].get<std::size_t>());
      }
      // The text is made only after the references are renumbered, since it is copied to the
      // output unchanged.
      years_.emplace_back(key, runtime::writeJson(days));
    }
  }

  // The outer object is put together by hand because the years are already JSON text; parsing them
  // again just to print them would hold the whole range in memory as a tree. The year keys go
  // through writeJson to be quoted.
  void write(std::ostream& out) const {
    out << "{\"_meta\":" << runtime::writeJson(meta_);
    if (hasDict_) out << ",\"_dict\":" << runtime::writeJson(dict_);
    out << ",\"years\":{";
    for (std::size_t i = 0; i < years_.size(); ++i)
      out << (i ? "," : "") << runtime::writeJson(years_[i].first) << ":" << years_[i].second;
    out << "}}\n";
  }

 private:
  nlohmann::ordered_json meta_;
  nlohmann::ordered_json dict_ = nlohmann::ordered_json::array();
  // From an entry's JSON text to its index in dict_; the two grow together.
  std::map<std::string, int> index_;
  std::vector<std::pair<std::string, std::string>> years_;
  bool hasDict_ = false;
};

// A text of the record's language: the first of --lang that it has.
std::string textOf(const nlohmann::ordered_json& names, const std::vector<std::string>& languages) {
  for (const auto& l : languages)
    if (names.contains(l)) return names[l].get<std::string>();
  // With none of the wanted languages present, the first text held is used, and an empty set of
  // names gives an empty string.
  return names.empty() ? "" : names.begin()->get<std::string>();
}

// Shifts the instant by the offset and then reads the UTC text as if it were local. Midnight UTC
// with offset 330 becomes 2024-01-01T05:30:00.000Z, where the five characters from position 11 are
// 05:30.
std::string clockText(engine::Instant t, int offsetMinutes) {
  return engine::toIsoString(t + engine::Instant{offsetMinutes} * engine::kMinuteMs).substr(11, 5);
}

// The days of one year as lines of text.
void writeYearText(std::ostream& out, std::string_view kind, const nlohmann::ordered_json& record,
                   const engine::AlmanacTableOptions& t) {
  // A record without _dict gets an empty array here; the eclipse branch below does not look
  // anything up in it.
  const auto& dict = record.contains("_dict") ? record["_dict"] : nlohmann::ordered_json::array();
  const int offset = static_cast<int>(t.timezoneOffsetMinutes);
  for (const auto& [year, days] : record["years"].items()) {
    out << year << "\n";
    for (const auto& day : days) {
      const std::string date = day["date"].get<std::string>();
      if (kind == "festivals") {
        for (const auto& ref : day["festivals"]) {
          const auto& e = dict.at(ref.get<std::size_t>());
          std::string line = "  " + date + "  " + textOf(e["name"], t.languages);
          if (e.contains("description")) line += " (" + textOf(e["description"], t.languages) + ")";
          // 14 is the column where the name starts: two blanks, a date of ten characters and two
          // more blanks.
          out << wrapLine(line, 14);
        }
      } else if (kind == "moon-phases") {
        for (const auto& p : day["phases"])
          out << "  " << date << "  " << clockText(p["t"].get<engine::Instant>(), offset) << "  "
              << textOf(dict.at(p["i"].get<std::size_t>())["name"], t.languages) << "\n";
      } else {
        for (const auto& e : day["eclipses"])
          out << "  " << date << "  " << textOf(e["name"], t.languages)
              << (e["visibleAtPeak"].get<bool>() ? ", visible at its peak" : ", in progress at rise or set")
              << (e.contains("sutakStart") ? ", with sutak" : "") << "\n";
      }
    }
  }
  // Lets each year appear as soon as it is done, even when the output is a pipe or a file.
  out << std::flush;
}

int runTable(Invocation& inv, const char* which) {
  const Options o = Options::parse(inv.args, {"all-eclipses", "jsonl"});
  const std::string kind = which;
  engine::AlmanacTableOptions t;
  YearBuilder build = nullptr;
  if (kind == "festivals") {
    o.expectOnly(
        {"from-year", "to-year", "tz", "lang", "reference", "lat", "lon", "ayanamsa", "masa", "region", "jsonl"});
    t = tableOptions(o, true);
    // Checked here so that an unknown type is reported before any worker is started.
    engine::checkAyanamsaType(t.ayanamsa);
    build = &engine::buildFestivalsTable;
  } else if (kind == "eclipses") {
    o.expectOnly({"from-year", "to-year", "tz", "lang", "reference", "lat", "lon", "all-eclipses", "jsonl"});
    t = tableOptions(o, true);
    // The engine's setting is the opposite of the option: by default only eclipses visible from
    // the place are listed.
    t.visibleOnly = !o.has("all-eclipses");
    build = &engine::buildEclipsesTable;
  } else {
    o.expectOnly({"from-year", "to-year", "tz", "lang", "reference", "jsonl"});
    t = tableOptions(o, false);
    build = &engine::buildMoonPhasesTable;
  }
  if (o.json() && o.has("jsonl")) throw UsageError("Options --json and --jsonl do not go together.");
  if (o.json()) {
    TableJoiner joiner;
    forEachYear(t, build, inv.err, [&](int year, nlohmann::ordered_json&& r) { joiner.add(year, std::move(r)); });
    // Nothing can be written before the last year is in, because _meta with the end year and the
    // complete _dict come ahead of the years in the output.
    joiner.write(inv.out);
  } else if (o.has("jsonl")) {
    forEachYear(t, build, inv.err, [&](int, nlohmann::ordered_json&& r) {
      // One record to a line, flushed so that a reading program gets each year without waiting for
      // the next. These records keep their own _dict and numbering.
      inv.out << runtime::writeJson(r) << "\n" << std::flush;
    });
  } else {
    forEachYear(t, build, inv.err, [&](int, nlohmann::ordered_json&& r) { writeYearText(inv.out, kind, r, t); });
  }
  return 0;
}

// These three wrappers fix the kind of table, since a registered command function takes nothing
// but the invocation.
int runFestivalTable(Invocation& inv) { return runTable(inv, "festivals"); }
int runEclipseTable(Invocation& inv) { return runTable(inv, "eclipses"); }
int runMoonPhaseTable(Invocation& inv) { return runTable(inv, "moon-phases"); }

const Registrar festivals{
    {"tables festivals", "festival year table for a place and offset",
     "Usage: kirav tables festivals --from-year Y --to-year Y [--lat D --lon D] [--region R]\n"
     "                              [--ayanamsa T] [--masa S] [common options]\n\n"
     "Festivals by local date with each distinct entry once in _dict (eclipses left out).\n"
     "Common options: --tz OFFSET (+05:30 or minutes; default +05:30), --lang en,hi (default both), --reference\n"
     "LABEL; years 1900-2100. Text by year, --jsonl a record a year, --json the table record.\n",
     &runFestivalTable}};
const Registrar eclipses{
    {"tables eclipses", "eclipse year table for a place and offset",
     "Usage: kirav tables eclipses --from-year Y --to-year Y [--lat D --lon D] [--all-eclipses]\n"
     "                             [common options]\n\n"
     "Eclipses seen from the place (every eclipse with --all-eclipses) by the local date of\n"
     "their peak, with sutak where it applies.\n"
     "Common options: --tz OFFSET (+05:30 or minutes; default +05:30), --lang en,hi (default both), --reference\n"
     "LABEL; years 1900-2100. Text by year, --jsonl a record a year, --json the table record.\n",
     &runEclipseTable}};
const Registrar phases{
    {"tables moon-phases", "Moon-phase year table for an offset",
     "Usage: kirav tables moon-phases --from-year Y --to-year Y [common options]\n\n"
     "New moons, quarters and full moons by local date, instants in epoch milliseconds.\n"
     "Common options: --tz OFFSET (+05:30 or minutes; default +05:30), --lang en,hi (default both), --reference\n"
     "LABEL; years 1900-2100. Text by year, --jsonl a record a year, --json the table record.\n",
     &runMoonPhaseTable}};

}  // namespace
}  // namespace kirav::cli
