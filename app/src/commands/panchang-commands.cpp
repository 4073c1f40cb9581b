// The almanac screen: every action answers with the controller's snapshot.

#include "command-table.hpp"
#include "kirav/app/panchang-controller.hpp"
#include "kirav/app/place-search.hpp"
#include "schemas.hpp"

namespace kirav::app {
namespace {

using namespace runtime::schema;
using runtime::Json;

// The search cuts its query to kMaxPlaceQueryUnits; a longer paste is cut, not refused.
constexpr std::size_t kMaxSearchTextUnits = 200;

// The query runs on the calculation pool; a newer search answers this one {error: "cancelled"}.
void searchPlaces(CommandServices& services, const Json& args, Reply reply) {
  // The reply is moved into the callback because the answer can arrive after this function has
  // returned. An {error: ...} answer also leaves as Outcome::success, so the page tells it from
  // results by its members, as the two result shapes in this command's row allow.
  services.panchang()->searchPlaces(
      textArg(args, "text"), [reply = std::move(reply)](const Json& answer) { reply(Outcome::success(answer)); });
}

// An action; the answer is the snapshot once its calculation has landed.
using Action = std::function<void(PanchangController&, const Json& args)>;

// Fixes what the snapshot commands share: the result schema, and whenSettled as the moment to
// answer. A new action then needs only a name, an argument schema and a lambda that calls the
// controller.
CommandRow row(std::string_view name, Schema arguments, Action action) {
  return settledSnapshotRow<PanchangController>(name, std::move(arguments), panchangSnapshotSchema(),
                                                &CommandServices::panchang, &PanchangController::whenSettled,
                                                std::move(action));
}

// The lambdas read members without testing for them, so each member they read must be required or
// have a default in the schema beside it; an optional one needs a contains() check first. Schema
// and lambda therefore change together.
std::vector<CommandRow> rows() {
  const Schema zone = text({.max = kMaxTimezoneUnits});
  // Limits length only: a typed coordinate such as "abc" passes here and reaches setManualPlace as
  // text.
  const Schema coordinateText = text({.max = 64});
  std::vector<CommandRow> out;
  out.push_back(row(kPanchangOpen, object({withDefault("search", text({.max = kMaxQueryBytes}), "")}),
                    [](PanchangController& c, const Json& a) { c.open(textArg(a, "search")); }));
  out.push_back(row(kPanchangSetPlace, object({required("place", observerPlaceSchema())}),
                    [](PanchangController& c, const Json& a) {
                      const Json& p = a.at("place");
                      // Filled by position, and latitude and longitude are both doubles: swapping
                      // them would compile and move the place. Search results use the same place
                      // schema, so a found place can be sent back unchanged.
                      c.setPlace({textArg(p, "label"), textArg(p, "detail"), p.at("latitude").get<double>(),
                                  p.at("longitude").get<double>(), textArg(p, "timezone")});
                    }));
  out.push_back(
      row(kPanchangManualPlace,
          object({withDefault("label", text({.max = kMaxPlaceLabelUnits}), ""), required("latitude", coordinateText),
                  required("longitude", coordinateText), required("timezone", zone)}),
          [](PanchangController& c, const Json& a) {
            c.setManualPlace(
                {textArg(a, "label"), textArg(a, "latitude"), textArg(a, "longitude"), textArg(a, "timezone")});
          }));
  // The page reports what the device said; coordinates out of range are the controller's to refuse.
  out.push_back(
      row(kPanchangLocate,
          object({required("status", oneOf({"ok", "unsupported", "unavailable"})),
                  withDefault("latitude", number({.min = -1e9, .max = 1e9}), 0),
                  withDefault("longitude", number({.min = -1e9, .max = 1e9}), 0), withDefault("timezone", zone, "")}),
          [](PanchangController& c, const Json& a) {
            // A report without coordinates arrives as 0, 0, which is also a real point on the map,
            // so the status has to travel with the numbers.
            c.locate({textArg(a, "status"), a.at("latitude").get<double>(), a.at("longitude").get<double>(),
                      textArg(a, "timezone")});
          }));
  out.push_back(row(kPanchangSetDate, object({required("date", text({.max = 32}))}),
                    [](PanchangController& c, const Json& a) { c.setDate(textArg(a, "date")); }));
  out.push_back(row(kPanchangStepDate, object({required("days", integer(-366, 366))}),
                    [](PanchangController& c, const Json& a) { c.stepDate(a.at("days").get<int>()); }));
  out.push_back(row(kPanchangToday, object({}), [](PanchangController& c, const Json&) { c.goToday(); }));
  out.push_back(row(kPanchangSetCalendar, object({required("mode", oneOf({"gregorian", "hindu"}))}),
                    [](PanchangController& c, const Json& a) { c.setCalendarMode(textArg(a, "mode")); }));
  // The same ids stand in the snapshot schema, whose ayanamsaChoices must hold exactly four
  // entries; a new ayanamsa has to be added there as well, and that count raised.
  out.push_back(row(kPanchangSetSettings,
                    // "chitrapaksha" is Lahiri as the Indian Astronomical Ephemeris defines it (IAU
                    // precession on TT, plus nutation), about 24" below "lahiri" at J2000.
                    object({optional("ayanamsa", oneOf({"lahiri", "raman", "krishnamurti", "chitrapaksha"})),
                            optional("timeFormat", oneOf({"12h", "24h"}))}),
                    [](PanchangController& c, const Json& a) {
                      // Members left out stay nullopt, so {timeFormat: "24h"} passes on an empty
                      // ayanamsa, and setSettings can tell "not sent" from a chosen value.
                      std::optional<std::string> ayanamsa, timeFormat;
                      if (a.contains("ayanamsa")) ayanamsa = textArg(a, "ayanamsa");
                      if (a.contains("timeFormat")) timeFormat = textArg(a, "timeFormat");
                      c.setSettings(ayanamsa, timeFormat);
                    }));
  out.push_back(row(kPanchangSetLanguage, object({required("language", oneOf({"en", "hi"}))}),
                    [](PanchangController& c, const Json& a) { c.setLanguage(textArg(a, "language")); }));
  out.push_back(row(kPanchangRefresh, object({}), [](PanchangController& c, const Json&) { c.refresh(); }));
  // pakshaTithi is wider here than the 1 to 15 of the snapshot's hinduDraft, so 20 passes the
  // schema and is left to resolveHindu. masaIndex counts from 0, matching the twelve entries of
  // hinduMonths.
  out.push_back(row(kPanchangResolveHindu,
                    object({required("vikramSamvat", integer(-1'000'000, 1'000'000)),
                            required("masaIndex", integer(0, 11)), required("paksha", oneOf({"shukla", "krishna"})),
                            required("pakshaTithi", integer(-1000, 1000)), withDefault("isAdhika", boolean(), false)}),
                    [](PanchangController& c, const Json& a) {
                      c.resolveHindu({a.at("vikramSamvat").get<std::int64_t>(), a.at("masaIndex").get<int>(),
                                      textArg(a, "paksha"), a.at("pakshaTithi").get<int>(),
                                      a.at("isAdhika").get<bool>()});
                    }));
  // Written out in full because the answer is a result list or an error object, not the snapshot
  // that row() would promise. Designated initialisers must keep the order in which CommandRow
  // declares its members.
  out.push_back(CommandRow{
      .name = kPanchangSearchPlaces,
      .input = CommandInput::JsonArguments,
      .thread = CommandThread::Core,
      .arguments = object({required("text", text({.max = kMaxSearchTextUnits}))}),
      .result = anyOf({object({required("results", list(observerPlaceSchema(), {.max = kMaxPlaceResults}))}),
                       object({required("error", text({.min = 1, .max = 200})),
                               optional("errorId", nullable(text({.max = 64})))})}),
      .argumentsFailure = {},
      .handler = searchPlaces,
      .raw = {},
  });
  return out;
}

}  // namespace

KIRAV_REGISTER_COMMANDS(rows);

}  // namespace kirav::app
