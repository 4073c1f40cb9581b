// kirav profile: the birth records of the Jyotish workspace, in the window's database. Create
// (and save) a record from a local birth time, show the saved records, remove them, set the
// pairing order, and list the instants a local time has at a place.

#include <algorithm>

#include "command.hpp"
#include "instant-args.hpp"
#include "kirav/engine/time-zones.hpp"
#include "kirav/jyotish/profile.hpp"
#include "kirav/jyotish/records.hpp"
#include "kirav/jyotish/study-date.hpp"
#include "kirav/runtime/js-string.hpp"
#include "kirav/runtime/number-text.hpp"
#include "profile-args.hpp"

namespace kirav::cli {
namespace {

using nlohmann::ordered_json;

// Shared closing help of the four commands that can work on saved records; profile instants leaves
// it out because it opens no store.
constexpr std::string_view kRecordOptions =
    "\nRecords: the window's database ($XDG_DATA_HOME/kirav-sh/storage.sqlite3, else\n"
    "~/.local/share/kirav-sh/storage.sqlite3) unless --store PATH names another. A saved record\n"
    "that is not valid reads as absent and is left as it is until a save replaces it.\n";

// An absent record becomes JSON null, so the key stays in the output of runShow. Both branches are
// wrapped in ordered_json to give the conditional a single type.
ordered_json recordJson(const std::optional<jyotish::JyotishProfile>& p) {
  return p ? ordered_json(jyotish::jyotishProfileJson(*p)) : ordered_json(nullptr);
}

// The early return for an absent record is what allows the dereferences below it. An empty name
// and an unset gender get words of their own, so no line is left blank.
void printRecord(std::ostream& out, std::string_view title, const std::optional<jyotish::JyotishProfile>& p) {
  out << title << "\n";
  if (!p) {
    out << "  none\n";
    return;
  }
  const jyotish::JyotishBirthTexts birth = jyotish::formatJyotishBirth(*p);
  out << "  Name      " << (p->name.empty() ? "(none)" : p->name) << "\n"
      << "  Gender    " << p->gender.value_or("not specified") << "\n"
      << "  Born      " << birth.date << ", " << birth.time << " (" << p->timezone << ", UTC"
      << offsetText(p->timezoneOffsetMinutes) << ")\n"
      << "  Instant   " << p->birthDate << "\n"
      << "  Place     " << p->location << " (" << runtime::numberToString(p->latitude) << ", "
      << runtime::numberToString(p->longitude) << ")\n";
}

// The birthplace of create: a built-in place by name, or coordinates and a zone.
engine::ObserverLocation birthplaceOf(const Options& o) {
  // A named place excludes coordinates and zone. Labels are compared without regard to ASCII case,
  // so "ujjain" finds Ujjain.
  if (auto name = o.get("place")) {
    if (o.has("lat") || o.has("lon") || o.has("tz"))
      throw UsageError("Give either --place or --lat, --lon and --tz, not both.");
    std::vector<std::string_view> names;
    for (const auto& p : jyotish::jyotishBirthplaces()) {
      if (lowerAscii(p.label) == lowerAscii(*name)) return p;
      names.push_back(p.label);
    }
    // Reached only after no label matched, when names holds the label of every built-in place for
    // the message.
    refuseChoice("place", *name, names, "place");
  }
  // Giving none of the three selects the default birthplace; giving any one of them makes all
  // three required, with the zone asked for and checked first.
  if (!o.has("lat") && !o.has("lon") && !o.has("tz")) return jyotish::defaultJyotishBirthplace();
  const std::string zone = o.require("tz");
  if (!engine::validTimezone(zone))
    throw UsageError("Option --tz must name a zone of the zone database (such as Asia/Kolkata), got '" +
                     zone.substr(0, 80) + "'.");
  (void)o.require("lat"), (void)o.require("lon");
  // The two dereferences rely on the require calls just above having run first. Label and detail
  // are optional and fall back to "Birthplace" and an empty text.
  return {o.get("label").value_or("Birthplace"), o.get("detail").value_or(""), *o.number("lat"), *o.number("lon"),
          zone};
}

// Sorts a refused record into two kinds. Badly formed input is thrown as a UsageError that names
// the options to correct; other reasons, such as an ambiguous time, are printed here and give exit
// status 1 through the return value.
int failed(Invocation& inv, bool json, const jyotish::JyotishProfileResult& r) {
  if (r.reason == jyotish::kReasonClock)
    throw UsageError(
        "Enter a valid birth date and time in the shown format: --date YYYY-MM-DD and --time HH:MM or "
        "HH:MM:SS (24-hour).");
  if (r.reason == jyotish::kReasonInvalidArguments)
    throw UsageError(
        "--name and the place texts must be valid text of at most 200 and 2,000 characters, --date and "
        "--time at most 64 bytes.");
  std::string message = r.error;
  // The engine's message does not know the command line, so the option and the possible offsets
  // are added. Offsets are held in seconds and shown in minutes: 19800 / 60 = 330, that is +05:30.
  if (r.reason == jyotish::kReasonAmbiguousTime) {
    message += " Choose one with --offset:";
    for (const auto& c : r.choices)
      message += " " + offsetText(c.offsetSeconds / 60) + " (" + engine::toIsoString(c.instant) + ")";
    message += ".";
  }
  // With --json the error object goes to the normal output, where a program reading the result
  // will find it; the plain message goes to the error stream.
  if (json) {
    ordered_json j;
    j["error"]["name"] = "ProfileError";
    j["error"]["reason"] = r.reason;
    j["error"]["message"] = message;
    // The choices key exists only when there is something to choose from, so readers must treat it
    // as optional.
    if (!r.choices.empty()) {
      j["error"]["choices"] = ordered_json::array();
      for (const auto& c : r.choices)
        j["error"]["choices"].push_back({{"instant", engine::toIsoString(c.instant)},
                                         {"offset", offsetText(c.offsetSeconds / 60)},
                                         {"label", c.label}});
    }
    printJson(inv.out, j);
  } else {
    inv.err << message << "\n";
  }
  return 1;
}

// Builds the record first, saves it if asked and prints it last. Option checks come before the
// store is opened, and printing comes after the save, so a failed save never shows a record as
// though it had been stored.
int runCreate(Invocation& inv) {
  const Options o = Options::parse(inv.args, {"partner", "consent", "save"});
  o.expectOnly({"name", "gender", "date", "time", "place", "lat", "lon", "tz", "label", "detail", "partner", "consent",
                "offset", "at", "save", "store"});
  static constexpr std::string_view kGenders[] = {"male", "female"};
  jyotish::JyotishForm form;
  form.name = o.get("name").value_or("");
  form.gender = choiceOption(o, "gender", kGenders, "gender");
  form.birthDate = o.require("date");
  form.birthTime = o.require("time");
  form.birthplace = birthplaceOf(o);
  const bool partner = o.has("partner");
  // Consent is tied to storing: a partner's record that is only printed does not need it.
  if (partner && o.has("save") && !o.has("consent"))
    throw UsageError("Saving a partner's birth details needs --consent: confirm that your partner has agreed.");
  // Without --save the path would have no effect, so it is refused instead of being ignored.
  if (o.has("store") && !o.has("save")) throw UsageError("Option --store is for --save.");
  // --at replaces the system clock as "now", which makes the check against future births
  // repeatable.
  const engine::Instant now = o.has("at") ? readInstant(o, "at", std::nullopt).utc : runtime::systemClock().wallMs();
  std::optional<engine::Instant> chosen;
  // The first attempt passes no chosen instant. Its result tells whether the local time is
  // ambiguous and, if so, supplies the choices that --offset is matched against.
  jyotish::JyotishProfileResult r = jyotish::createJyotishProfile(form, now);
  if (!r.ok && r.reason == jyotish::kReasonAmbiguousTime && o.has("offset")) {
    const auto minutes = parseOffsetText("offset", *o.get("offset"));
    if (!minutes) throw UsageError("Option --offset must be an offset such as +05:30, got '" + *o.get("offset") + "'.");
    // The option is parsed to minutes and the choices hold seconds: +05:30 gives 330, and 330 * 60
    // = 19800 must equal the offset of a choice exactly.
    for (const auto& c : r.choices)
      if (c.offsetSeconds == *minutes * 60) chosen = c.instant;
    // An offset that fits neither reading is reported through the first result, which still
    // carries the ambiguity and its list of valid offsets.
    if (!chosen) return failed(inv, o.json(), r);
    // The second attempt uses the same form and the same now, so the chosen instant is the only
    // difference.
    r = jyotish::createJyotishProfile(form, now, chosen);
  } else if (o.has("offset") && r.ok) {
    // Raised only if the first attempt succeeded. When it failed for another reason, such as a
    // skipped time, that reason is reported below instead of a complaint about the offset.
    throw UsageError("Option --offset is only for a local time that occurs twice; this one occurs once.");
  }
  if (!r.ok) return failed(inv, o.json(), r);
  try {
    if (o.has("save")) {
      // Saving passes true and uses the store without a null test. runRemove and runOrder can pass
      // false and do test, because a missing store is a normal case for them.
      const auto store = openRecordStore(o, true);
      jyotish::JyotishRecords records(*store);
      // The order matters: reload brings in what is already stored, and the short circuit skips
      // the save if that fails. Either failure ends in the same RecordsError.
      if (!records.reload() || !(partner ? records.savePartner(*r.profile) : records.savePersonal(*r.profile)))
        throw RecordsError("Cannot save the record at " + storePath(o).string() +
                           ": the database could not be written. Check that the folder is writable.");
    }
  } catch (const RecordsError& e) {
    return printRecordsError(inv, o.json(), e);
  }
  if (o.json()) {
    printJson(inv.out, jyotish::jyotishProfileJson(*r.profile));
  } else {
    printRecord(inv.out, partner ? "Partner's birth record" : "Your birth record", r.profile);
    if (o.has("save")) inv.out << "Saved to " << storePath(o).string() << "\n";
  }
  return 0;
}

// Reads the two records and their order through readStudyRecords, which takes all the options and
// so decides between the database and record files. Absent records are a normal result and still
// return 0.
int runShow(Invocation& inv) {
  const Options o = Options::parse(inv.args);
  o.expectOnly({"store", "profile", "partner-profile"});
  try {
    const StudyRecords r = readStudyRecords(o);
    if (o.json()) {
      // "order" is always usable, falling back to self-vara, while "confirmedOrder" is null until
      // an order has been set. Programs that need to know whether the pair agreed must read the
      // second.
      printJson(inv.out, {{"personal", recordJson(r.personal)},
                          {"partner", recordJson(r.partner)},
                          {"order", r.order.value_or(std::string(jyotish::kSelfVara))},
                          {"confirmedOrder", r.order ? ordered_json(*r.order) : ordered_json(nullptr)}});
      return 0;
    }
    printRecord(inv.out, "Your birth record", r.personal);
    printRecord(inv.out, "Partner's birth record", r.partner);
    // An order means something only for a pair, so the line is left out unless both records are
    // present.
    if (r.personal && r.partner)
      inv.out << "Pairing order: "
              << (r.order.value_or(std::string(jyotish::kSelfVara)) == jyotish::kPartnerVara ? "partner as Vara"
                                                                                             : "you as Vara")
              << (r.order ? "" : " (not yet agreed)") << "\n";
    return 0;
  } catch (const RecordsError& e) {
    return printRecordsError(inv, o.json(), e);
  }
}

int runRemove(Invocation& inv) {
  const Options o = Options::parse(inv.args, {"partner", "personal"});
  o.expectOnly({"partner", "personal", "store"});
  // Comparing the two flags for equality refuses both cases at once: neither given and both given.
  if (o.has("partner") == o.has("personal"))
    throw UsageError("Give --partner (the partner's record) or --personal (yours, and the partner's with it).");
  try {
    // With false the result may be null when there is no store. That is not an error: nothing
    // needs removing, and the command still returns 0.
    const auto store = openRecordStore(o, false);
    bool removed = false;
    if (store) {
      jyotish::JyotishRecords records(*store);
      // As in runCreate, reload has to succeed before anything is changed.
      if (!records.reload() || !(o.has("partner") ? records.removePartner() : records.removePersonal()))
        throw RecordsError("Cannot remove the record at " + storePath(o).string() +
                           ": the database could not be written. Check that the folder is writable.");
      // Set only after the removal reported success. It appears in the JSON as "store" and tells
      // whether a store was worked on, not whether a record had been in it.
      removed = true;
    }
    if (o.json()) {
      printJson(inv.out, {{"removed", o.has("partner") ? "partner" : "personal"}, {"store", removed}});
    } else {
      inv.out << (o.has("partner") ? "Removed the partner's birth record.\n"
                                   : "Removed your birth record and the partner's.\n");
    }
    return 0;
  } catch (const RecordsError& e) {
    return printRecordsError(inv, o.json(), e);
  }
}

// Shows the order, or sets it first when --set is given; both paths end in the same output. The
// name is checked by choiceOption before the store is touched.
int runOrder(Invocation& inv) {
  const Options o = Options::parse(inv.args);
  o.expectOnly({"set", "store"});
  static constexpr std::string_view kOrders[] = {jyotish::kSelfVara, jyotish::kPartnerVara};
  const auto order = choiceOption(o, "set", kOrders, "pairing order");
  try {
    // The flag is true only when there is an order to write, so merely showing it opens the store
    // the way runRemove does.
    const auto store = openRecordStore(o, order.has_value());
    std::optional<std::string> established;
    if (store) {
      jyotish::JyotishRecords records(*store);
      if (!records.reload()) throw RecordsError("Cannot read the saved records at " + storePath(o).string() + ".");
      if (order) {
        // Checked after reload, so the test is against the stored records. An order cannot be set
        // for half a pair.
        if (!records.records()->personal || !records.records()->partner)
          throw RecordsError(
              "Both birth records are required for pairing order. Save both with "
              "`kirav profile create ... --save` (add --partner --consent for the partner's).");
        if (!records.setOrder(*order))
          throw RecordsError("Cannot save the pairing order: the database could not be written.");
      }
      // Taken from the records object after setOrder instead of echoing the argument, so the
      // output shows what the records now hold.
      established = records.records()->confirmedOrder;
    } else if (order) {
      // Without a store there can be no saved records, so setting fails for the same reason as
      // above, while showing goes on and reports the default as not yet agreed.
      throw RecordsError("Both birth records are required for pairing order.");
    }
    if (o.json()) {
      printJson(inv.out, {{"order", established.value_or(std::string(jyotish::kSelfVara))},
                          {"confirmedOrder", established ? ordered_json(*established) : ordered_json(nullptr)}});
    } else {
      inv.out << "Pairing order: " << established.value_or(std::string(jyotish::kSelfVara))
              << (established ? "" : " (not yet agreed)") << "\n";
    }
    return 0;
  } catch (const RecordsError& e) {
    return printRecordsError(inv, o.json(), e);
  }
}

// Answers with zero, one or two instants and treats each count as a success. Creating a record
// serves only to check the input; the instants come from a separate conversion.
int runInstants(Invocation& inv) {
  const Options o = Options::parse(inv.args);
  o.expectOnly({"date", "time", "tz"});
  const std::string zone = o.require("tz");
  if (!engine::validTimezone(zone))
    throw UsageError("Option --tz must name a zone of the zone database (such as Asia/Kolkata), got '" +
                     zone.substr(0, 80) + "'.");
  // The form's own clock check, with a place that only carries the zone.
  jyotish::JyotishForm form{"", std::nullopt, o.require("date"), o.require("time"), {"Place", "", 0, 0, zone}};
  // The end of the supported range stands in for now, so a local time later than today is not
  // refused as a future birth.
  const auto probe = jyotish::createJyotishProfile(form, engine::kSupportedEndMs);
  // Only malformed input stops the command. A probe refused because the time was skipped or occurs
  // twice is ignored, since that is exactly what the command is meant to report.
  if (probe.reason == jyotish::kReasonClock || probe.reason == jyotish::kReasonInvalidArguments)
    throw UsageError("Give --date as YYYY-MM-DD and --time as HH:MM or HH:MM:SS (24-hour).");
  // Surrounding blanks have to go before the fixed positions used below can apply.
  const std::string d = runtime::trimText(form.birthDate), t = runtime::trimText(form.birthTime);
  // Cutting at fixed positions relies on the probe having accepted the format. "06:45" has 5
  // characters and gets 0 seconds; "06:45:30" is longer and takes "30" from position 6. std::stoi
  // reads base 10 by default, so "08" is 8.
  jyotish::BirthWallTime w{std::stoi(d.substr(0, 4)), std::stoi(d.substr(5, 2)),
                           std::stoi(d.substr(8, 2)), std::stoi(t.substr(0, 2)),
                           std::stoi(t.substr(3, 2)), t.size() > 5 ? std::stoi(t.substr(6)) : 0};
  const std::vector<engine::Instant> instants = jyotish::birthWallTimeToInstants(w, zone);
  if (o.json()) {
    // Created as an array explicitly; a default value would print null instead of [] for a skipped
    // time.
    ordered_json list = ordered_json::array();
    for (engine::Instant i : instants) {
      // The offset belongs to each instant and not to the zone: the two instants of a repeated
      // time differ in it. JSON keeps seconds, so a local mean time of 5:53:28 appears as 21208.
      const int offset = jyotish::birthClockOffsetSeconds(i, zone);
      list.push_back({{"instant", engine::toIsoString(i)}, {"offsetSeconds", offset}});
    }
    printJson(inv.out, {{"zone", zone}, {"instants", list}});
    return 0;
  }
  // An empty list means the clocks jumped over this time. It is a valid answer, so the status
  // stays 0.
  if (instants.empty()) inv.out << "None: the clocks of " << zone << " skipped this time.\n";
  for (engine::Instant i : instants)
    inv.out << engine::toIsoString(i) << "  (" << zone << " at UTC"
            << offsetText(jyotish::birthClockOffsetSeconds(i, zone) / 60) << ")\n";
  if (instants.size() == 2) inv.out << "The time occurs twice: create the record with --offset to choose one.\n";
  return 0;
}

// The place names in the usage line are typed by hand, while birthplaceOf matches against the
// built-in list; a new built-in place has to be added here as well.
const Registrar kCreate{
    {"profile create", "a birth record from a local birth time, printed or saved",
     "Usage: kirav profile create --date YYYY-MM-DD --time HH:MM[:SS] [--name TEXT] [--gender male|female]\n"
     "                           [--place Ujjain|Varanasi|Bengaluru | --lat D --lon D --tz ZONE\n"
     "                           [--label TEXT] [--detail TEXT]] [--offset +HH:MM] [--at ISO]\n"
     "                           [--partner [--consent]] [--save [--store PATH]] [--json]\n\n"
     "Makes the birth record of the Jyotish workspace from the local time at the birthplace\n"
     "(Ujjain unless --place or coordinates and a zone are given). A time the clocks skipped is\n"
     "refused; one they showed twice needs --offset, one of the two offsets listed. --at stands in\n"
     "for now (a birth cannot lie in the future). --save stores it as your record, or with\n"
     "--partner (and --consent, your partner's agreement) as the partner's; saving either clears\n"
     "the pairing order. --json prints the record as the window stores it, which --profile FILE\n"
     "reads.\n",
     &runCreate, kRecordOptions}};
// The usage line separates --store from the record files; runShow itself only limits the option
// names and leaves their combination to readStudyRecords.
const Registrar kShow{{"profile show", "the saved birth records and the pairing order",
                       "Usage: kirav profile show [--store PATH | --profile FILE [--partner-profile FILE]] [--json]\n\n"
                       "Shows your birth record, the partner's and the agreed pairing order. --profile and\n"
                       "--partner-profile show record files instead (at most 1 MiB each).\n",
                       &runShow, kRecordOptions}};
// Warns that --personal takes the partner's record too, which the confirmation text in runRemove
// repeats.
const Registrar kRemove{{"profile remove", "remove the partner's record, or yours and the partner's",
                         "Usage: kirav profile remove --partner|--personal [--store PATH] [--json]\n\n"
                         "--partner deletes the partner's record and the pairing order; --personal deletes yours\n"
                         "as well. This cannot be undone.\n",
                         &runRemove, kRecordOptions}};
// The two ORDER names in this text must match kSelfVara and kPartnerVara, the only values runOrder
// accepts.
const Registrar kOrder{
    {"profile order", "show or set the pairing order of the two records",
     "Usage: kirav profile order [--set ORDER] [--store PATH] [--json]\n\n"
     "ORDER self-vara: you are the Vara and the partner the Vadhu; partner-vara the reverse. The\n"
     "order needs both records saved and holds for exactly that pair: editing either record asks for it again.\n",
     &runOrder, kRecordOptions}};
// The only command here registered without kRecordOptions, matching the fact that runInstants
// accepts no --store.
const Registrar kInstants{{"profile instants", "the instants at which a zone's clock shows a local time",
                           "Usage: kirav profile instants --date YYYY-MM-DD --time HH:MM[:SS] --tz ZONE [--json]\n\n"
                           "None for a time the clocks skipped, two for one they showed twice (the earlier first),\n"
                           "else one; offsets to the second (local mean time included).\n",
                           &runInstants}};

}  // namespace
}  // namespace kirav::cli
