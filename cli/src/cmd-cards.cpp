// kirav cards: the study catalogue, and the two card readers on a saved card context.

#include <filesystem>
#include <fstream>

#include "card-print.hpp"
#include "command.hpp"
#include "kirav/jyotish/card-readers.hpp"
#include "kirav/jyotish/catalog.hpp"

namespace kirav::cli {

// Lists the study cards, reads a saved card context back through its reader, and prints a card
// context as indented text. runCardsRead limits the file size, parses the text just far enough to
// learn the card id, and hands the raw text to the matching reader. The toJson overloads turn what
// the readers return into the JSON that is printed. printCardContext sits outside the unnamed
// namespace, so other sources can link to it; neither command here calls it.
void printCardContext(std::ostream& out, const runtime::Json& c) {
  out << c.value("title", std::string()) << "\n";
  // at() throws when "details" is missing, while a missing title above just prints as an empty
  // line.
  for (const auto& [key, value] : c.at("details").items()) {
    if (value.is_array()) {
      out << "  " << key << "\n";
      for (const auto& item : value) {
        // Strings are printed without quotes; other values are shown as JSON text.
        std::string text = item.is_string() ? item.get<std::string>() : runtime::writeJson(item);
        std::size_t at = 0;
        bool first = true;
        // Splits the item at line breaks so that later lines align under the first: "a\nb" prints
        // "    - a" and then "      b". The body runs at least once, so an empty string still gets
        // its dash.
        while (true) {
          const std::size_t nl = text.find('\n', at);
          out << (first ? "    - " : "      ") << text.substr(at, nl == std::string::npos ? nl : nl - at) << "\n";
          first = false;
          if (nl == std::string::npos) break;
          at = nl + 1;
        }
      }
    } else {
      out << "  " << key << ": " << (value.is_string() ? value.get<std::string>() : runtime::writeJson(value)) << "\n";
    }
  }
}

namespace {

using runtime::Json;

Json toJson(const jyotish::DashaSnapshotPeriod& p) {
  return Json{{"lord", p.lord}, {"start", p.start}, {"end", p.end}};
}
// An absent period becomes null, so the key stays in the output and readers can rely on it.
Json toJson(const std::optional<jyotish::DashaSnapshotPeriod>& p) { return p ? toJson(*p) : Json(nullptr); }
Json toJson(const jyotish::DashaSnapshotLevel& l) {
  Json seq = Json::array();
  for (const auto& e : l.sequence) seq.push_back(Json{{"period", toJson(e.period)}, {"status", e.status}});
  return Json{
      {"active", toJson(l.active)}, {"sequence", seq}, {"progress", l.progress ? Json(*l.progress) : Json(nullptr)}};
}

// The kind decides the shape: "active" carries the placements, the three period levels and the
// upcoming periods, while other kinds carry groups of rows. Only kind, asOf and basis are common
// to both.
Json toJson(const jyotish::DashaSnapshot& s) {
  Json j{{"kind", s.kind}, {"asOf", s.asOf}, {"basis", s.basis}};
  if (s.kind == "active") {
    j["status"] = s.status;
    j["selected"] = s.selected;
    Json placements = Json::array(), upcoming = Json::array();
    for (const auto& p : s.placements)
      placements.push_back(Json{{"planet", p.planet}, {"sign", p.sign}, {"house", p.house}});
    for (const auto& u : s.upcoming) upcoming.push_back(Json{{"heading", u.heading}, {"period", toJson(u.period)}});
    j["placements"] = placements;
    j["maha"] = toJson(s.maha);
    j["antar"] = toJson(s.antar);
    j["pratyantar"] = toJson(s.pratyantar);
    j["upcoming"] = upcoming;
  } else {
    // Each group is one lord's span with its own rows; its progress is null when it has none.
    Json groups = Json::array();
    for (const auto& g : s.groups) {
      Json rows = Json::array();
      for (const auto& r : g.rows)
        rows.push_back(Json{{"period", toJson(r.period)},
                            {"state", r.state},
                            {"fromBirth", r.fromBirth},
                            {"beforeBirth", r.beforeBirth}});
      groups.push_back(Json{{"lord", g.lord},
                            {"years", g.years},
                            {"start", g.start},
                            {"end", g.end},
                            {"status", g.status},
                            {"progress", g.progress ? Json(*g.progress) : Json(nullptr)},
                            {"rows", rows}});
    }
    j["groups"] = groups;
  }
  return j;
}

Json toJson(const jyotish::DailyMoonDisplay& d) {
  // Both window lists share this conversion; a window without an end gets null there.
  auto windows = [](const std::vector<jyotish::DailyMoonWindow>& list) {
    Json out = Json::array();
    for (const auto& w : list)
      out.push_back(Json{{"label", w.label}, {"start", w.start}, {"end", w.end ? Json(*w.end) : Json(nullptr)}});
    return out;
  };
  return Json{{"calendarDate", d.calendarDate},
              {"calendarLabel", d.calendarLabel},
              {"tithi", d.tithi},
              {"tithiPaksha", d.tithiPaksha},
              {"vara", d.vara},
              {"varaEnglishName", d.varaEnglishName},
              {"nakshatra", d.nakshatra},
              {"nakshatraPada", d.nakshatraPada},
              {"yoga", d.yoga},
              {"karana", d.karana},
              {"karanaType", d.karanaType},
              {"chandraMasa", d.chandraMasa},
              {"dayMoonRashi", d.dayMoonRashi},
              {"houseFromNatalMoon", d.houseFromNatalMoon},
              {"chandraBalam", d.chandraBalam},
              {"tarabala", d.tarabala},
              {"tarabalaEnglishName", d.tarabalaEnglishName},
              {"anandadiYoga", d.anandadiYoga},
              {"markers", d.markers},
              {"cautionWindows", windows(d.cautionWindows)},
              {"muhurtaWindows", windows(d.muhurtaWindows)}};
}

int runCards(Invocation& inv) {
  const Options o = Options::parse(inv.args);
  // The empty list means that this command takes no option of its own besides --json.
  o.expectOnly({});
  if (o.json()) {
    Json cards = Json::array();
    for (const auto& c : jyotish::jyotishCards()) {
      Json collections = Json::array();
      for (const auto& k : c.presentation.collections) collections.push_back(Json{{"key", k.key}, {"label", k.label}});
      // "research" tells only whether the card has research data, not what it holds.
      Json entry{{"id", c.id},
                 {"tool", {{"name", c.tool.name}, {"useWhen", c.tool.useWhen}}},
                 {"primary", c.presentation.primary},
                 {"collections", collections},
                 {"research", bool(c.research)},
                 {"helpfulTools", jyotish::jyotishHelpfulTool(c.id)},
                 {"readingGuide", jyotish::jyotishStudyGuideContext(c.id)}};
      // The key is left out when the card has no context label, unlike the null used for absent
      // values in the snapshots.
      if (c.presentation.contextLabel) entry["contextLabel"] = *c.presentation.contextLabel;
      cards.push_back(std::move(entry));
    }
    printJson(inv.out, Json{{"cards", cards}});
    return 0;
  }
  // Pads the id to column 25, where the tool name starts: a 16-character id gets 9 spaces. The
  // size test is needed because 25 - size is unsigned and would wrap to a huge count for a longer
  // id, which gets one space instead.
  for (const auto& c : jyotish::jyotishCards())
    inv.out << wrapLine(
        c.id + std::string(c.id.size() < 25 ? 25 - c.id.size() : 1, ' ') + c.tool.name + ": " + c.tool.useWhen, 25);
  return 0;
}

// 1 << 20 is 1,048,576 bytes. This bounds what is read into memory; the smaller limit of the card
// readers is applied once the text is loaded.
constexpr std::uintmax_t kMaxCardFileBytes = 1 << 20;

// Reports a failure and returns exit status 1 for the caller to pass on. With --json the error
// object goes to standard output, where a program expects the result; otherwise the message goes
// to the error stream.
int cardsError(Invocation& inv, bool json, const std::string& message) {
  if (json)
    printJson(inv.out, Json{{"error", {{"name", "CardError"}, {"message", message}}}});
  else
    inv.err << message << "\n";
  return 1;
}

int runCardsRead(Invocation& inv) {
  // FILE is the one argument that is not an option.
  std::vector<std::string> rest;
  std::string path;
  // The first argument that does not start with "--" is the file, so --json may stand before or
  // after it. A second such argument goes to the option parser with the rest.
  for (const auto& a : inv.args) {
    if (path.empty() && !a.starts_with("--"))
      path = a;
    else
      rest.push_back(a);
  }
  const Options o = Options::parse(rest);
  o.expectOnly({});
  if (path.empty()) throw UsageError("Name the card context file: kirav cards read FILE.");
  std::error_code ec;
  // This overload reports failure through ec instead of throwing, so ec has to be tested before
  // size is used. The test for a regular file then turns away directories and devices.
  const auto size = std::filesystem::file_size(path, ec);
  if (ec || !std::filesystem::is_regular_file(path, ec))
    return cardsError(inv, o.json(), "Cannot read " + path + ": give the path of a card context saved as JSON.");
  if (size > kMaxCardFileBytes)
    return cardsError(inv, o.json(),
                      "The card file is larger than 1 MiB: a card context is at most 24,000 characters; check that it "
                      "is the right file.");
  // Binary mode keeps the byte count equal to the file size; translated line endings could make
  // the read come up short.
  std::ifstream in(path, std::ios::binary);
  std::string text(static_cast<std::size_t>(size), '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  // A read that gets fewer bytes than asked sets the fail state, so this one test covers a file
  // that could not be opened and one that shrank after its size was taken.
  if (!in) return cardsError(inv, o.json(), "Cannot read " + path + ".");
  // A file between the two limits, such as one of 100 KiB, is read whole and refused here with its
  // own message.
  if (text.size() > jyotish::kCardReaderMaxBytes)
    return cardsError(inv, o.json(),
                      "The card context is larger than 64 KiB, more than any card holds: it cannot be read.");
  // This parse only finds the card id; the readers below receive the original text and not the
  // parsed value.
  const runtime::JsonResult parsed =
      runtime::parseJson(text, {.maxBytes = jyotish::kCardReaderMaxBytes, .maxDepth = 8});
  // The && chain tests for a parsed object with a string "cardId" before reading it. If anything
  // fails, the id is empty, matches neither branch and ends at the last error.
  const std::string id =
      parsed && parsed.value().is_object() && parsed.value().contains("cardId") && parsed.value()["cardId"].is_string()
          ? parsed.value()["cardId"].get<std::string>()
          : std::string();
  // Both Vimshottari cards go through one reader; the kind in its result tells toJson which shape
  // to write.
  if (id == "vimshottari-dasha" || id == "vimshottari-reference") {
    const auto snapshot = jyotish::readDashaSnapshot(std::string_view(text));
    if (!snapshot)
      return cardsError(inv, o.json(),
                        std::string(jyotish::kInvalidDashaFacts) +
                            " The card's texts are not as the study writes them; build the card again with 'kirav "
                            "study --view dasha --card --json'.");
    // Both forms print JSON; without --json it is written by writeJson directly.
    if (o.json())
      printJson(inv.out, toJson(*snapshot));
    else
      inv.out << runtime::writeJson(toJson(*snapshot), true) << "\n";
    return 0;
  }
  if (id == "daily-moon-study") {
    const auto display = jyotish::readDailyMoonContext(text);
    if (!display)
      return cardsError(inv, o.json(),
                        "The daily Moon card's texts are not as the study writes them; build the card again with "
                        "'kirav study --view dailyMoon --card --json'.");
    // The display is printed as JSON with or without --json; the option changes only how errors
    // are reported.
    printJson(inv.out, toJson(*display));
    return 0;
  }
  return cardsError(inv, o.json(),
                    "Not a card that can be read back: give a vimshottari-dasha, vimshottari-reference or "
                    "daily-moon-study card context (JSON).");
}

const Registrar kCards{{"cards", "The study catalogue: every card, its tool and when to use it",
                        "Usage: kirav cards [--json]\n"
                        "       kirav cards read FILE [--json]\n\n"
                        "Lists the eighteen study cards in catalogue order with the assistant's tool name\n"
                        "and when it is used. --json prints {cards: [{id, tool, primary, collections,\n"
                        "research, helpfulTools, readingGuide}]}.\n",
                        &runCards}};

// The command name has two words, and runCardsRead takes the first plain argument as the file, so
// its arguments must begin after "read".
const Registrar kCardsRead{{"cards read", "Read a saved card context back (Vimshottari and daily Moon cards)",
                            "Usage: kirav cards read FILE [--json]\n\n"
                            "Reads a card context saved as JSON (as 'kirav study --view dasha --card --json'\n"
                            "prints it; at most 1 MiB, and a context over 64 KiB is refused) with the card's\n"
                            "reader: the Vimshottari snapshot for vimshottari-dasha and vimshottari-reference\n"
                            "cards, the daily Moon display for daily-moon-study cards. A text that differs\n"
                            "from what the study writes is refused (exit status 1).\n",
                            &runCardsRead}};

}  // namespace
}  // namespace kirav::cli
