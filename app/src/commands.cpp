/*
 * Sets what each command accepts and returns, and turns accepted arguments into calls on the
 * Panchang controller, the routes and the clock-based results. buildContracts pairs a command name
 * with an argument schema, a result schema and an optional failure text; commandContract looks
 * them up. The result functions read arguments without checking them again, so they depend on the
 * schema having run first, with its defaults filled in. A changed key or type therefore has to
 * change both in the contract and in the function that reads it.
 */
#include "commands.hpp"

#include <map>
#include <stdexcept>
#include <string>

#include "kirav/app/bridge.hpp"
#include "kirav/app/panchang-controller.hpp"
#include "kirav/app/routes.hpp"
#include "kirav/engine/time-scales.hpp"

namespace kirav::app {

namespace {

using namespace runtime::schema;

// The range of a JavaScript Date, in milliseconds either side of the epoch.
constexpr std::int64_t kMaxInstantMs = 8'640'000'000'000'000;
// The longest file name the page could ever propose (its own rule stops at 4000).
constexpr std::size_t kMaxFilenameLength = 4000;
constexpr std::size_t kTicketLength = 36;
// Looser than kTicketLength on purpose of the schema alone: a 40-unit ticket passes the discard
// contract and is left to the handler, while a chosen destination must return exactly 36 units or
// null.
constexpr std::size_t kMaxTicketLength = 128;

// A view model the core built itself: any JSON, bounded in size by the transports.
Schema viewModel() {
  // Only the outer shape is tested: an array or null fails, but a missing or misspelt member
  // inside the object passes unnoticed.
  return Schema([](const runtime::Json& in, runtime::Json& out, detail::Walk&) {
    out = in;
    return in.is_object();
  });
}

Schema placeSchema() {
  return object({required("label", text({.min = 1, .max = 400})), required("detail", text({.max = 800})),
                 required("latitude", number({.min = -90, .max = 90})),
                 required("longitude", number({.min = -180, .max = 180})),
                 required("timezone", text({.min = 1, .max = 64}))});
}

// emplace keeps the first entry for a name, so a second contract under the same name would be
// dropped silently.
std::map<std::string, CommandContract, std::less<>> buildContracts() {
  std::map<std::string, CommandContract, std::less<>> table;
  // Bridge::invoke replaces null arguments with an empty object, so a command without arguments
  // may be called with either.
  const Schema none = object({});
  const Schema nothing = literal(nullptr);
  table.emplace(
      kAppInfo,
      CommandContract{
          none,
          object({required("name", text({.min = 1, .max = 64})), required("version", text({.min = 1, .max = 32}))}),
          {},
      });
  // The day range leaves ample room: 8.64e15 ms is 1e8 days, and adding the epoch's Julian day of
  // 2440587.5 stays well inside 1e9.
  table.emplace(kTimeNow, CommandContract{
                              none,
                              object({required("instantMs", integer(-kMaxInstantMs, kMaxInstantMs)),
                                      required("julianDayUT", number({.min = -1e9, .max = 1e9})),
                                      required("deltaTSeconds", number({.min = -1e7, .max = 1e7}))}),
                              {},
                          });
  table.emplace(kChooseReportPdfDestination,
                CommandContract{
                    object({required("filename", text({.min = 1, .max = kMaxFilenameLength}))}),
                    nullable(text({.min = kTicketLength, .max = kTicketLength})),
                    "invalid_pdf",
                });
  table.emplace(kCommitReportPdf, CommandContract{none, nothing, {}});
  table.emplace(kDiscardReportPdfDestination,
                CommandContract{object({required("ticket", text({.max = kMaxTicketLength}))}), nothing, {}});
  table.emplace(kRouteResolve, CommandContract{object({required("path", text({.min = 1, .max = 2048})),
                                                       withDefault("search", text({.max = 4096}), "")}),
                                               viewModel(),
                                               {}});
  // Mirrors ReaderBootstrapStore::snapshot. A new status or an error text above 200 units needs a
  // change here too, or the result no longer fits its schema.
  const Schema readerStatus = object({required("status", oneOf({"loading", "ready", "unavailable"})),
                                      required("error", nullable(text({.max = 200})))});
  table.emplace(kReaderBootstrap, CommandContract{none, readerStatus, {}});
  table.emplace(kReaderBootstrapRetry, CommandContract{none, readerStatus, {}});
  const auto panchang = [&](std::string_view name, Schema args) {
    table.emplace(name, CommandContract{std::move(args), viewModel(), {}});
  };
  panchang(kPanchangOpen, object({withDefault("search", text({.max = 4096}), "")}));
  panchang(kPanchangSetPlace, object({required("place", placeSchema())}));
  // Coordinates arrive as typed text and only their length is bounded, so "abc" or an empty string
  // gets through to setManualPlace, unlike the numeric ranges of placeSchema.
  panchang(kPanchangManualPlace,
           object({withDefault("label", text({.max = 400}), ""), required("latitude", text({.max = 64})),
                   required("longitude", text({.max = 64})), required("timezone", text({.max = 64}))}));
  // A failed lookup may send the status alone; the defaults then supply the keys that
  // panchangCommand reads with at(). Since 0, 0 is also a real position, status has to decide
  // whether the coordinates mean anything.
  panchang(kPanchangLocate, object({required("status", oneOf({"ok", "unsupported", "unavailable"})),
                                    withDefault("latitude", number({.min = -1e9, .max = 1e9}), 0),
                                    withDefault("longitude", number({.min = -1e9, .max = 1e9}), 0),
                                    withDefault("timezone", text({.max = 64}), "")}));
  panchang(kPanchangSetDate, object({required("date", text({.max = 32}))}));
  panchang(kPanchangStepDate, object({required("days", integer(-366, 366))}));
  panchang(kPanchangSetCalendar, object({required("mode", oneOf({"gregorian", "hindu"}))}));
  // Optional rather than defaulted, so an omitted setting stays absent and panchangCommand can
  // tell it from a chosen one.
  panchang(kPanchangSetSettings, object({optional("ayanamsa", oneOf({"lahiri", "raman", "krishnamurti"})),
                                         optional("timeFormat", oneOf({"12h", "24h"}))}));
  panchang(kPanchangSetLanguage, object({required("language", oneOf({"en", "hi"}))}));
  panchang(kPanchangRefresh, none);
  panchang(kPanchangResolveHindu,
           object({required("vikramSamvat", integer(-1'000'000, 1'000'000)), required("masaIndex", integer(0, 11)),
                   required("paksha", oneOf({"shukla", "krishna"})), required("pakshaTithi", integer(-1000, 1000)),
                   withDefault("isAdhika", boolean(), false)}));
  panchang(kPanchangSearchPlaces, object({required("text", text({.max = 200}))}));
  return table;
}

// A missing key reads as empty text; a key that is present must already hold a string.
std::string textArg(const runtime::Json& args, const char* key) {
  return args.contains(key) ? args.at(key).get<std::string>() : std::string();
}

}  // namespace

runtime::Json routeResult(const runtime::Json& args) {
  runtime::Json out = runtime::Json::object();
  out["route"] = toJson(resolveRoute(args.at("path").get<std::string>(), textArg(args, "search")));
  out["tabs"] = runtime::Json::array();
  for (const auto& t : appTabs()) out["tabs"].push_back({{"id", t.id}, {"title", t.title}, {"path", t.path}});
  out["account"] = signedOutAccountContext();
  return out;
}

// Dispatches by name to one controller call and returns its result directly. Runs where the
// controller lives, on the core thread.
runtime::Json panchangCommand(PanchangController& c, std::string_view name, const runtime::Json& args) {
  if (name == kPanchangOpen) return c.open(textArg(args, "search"));
  if (name == kPanchangSetPlace) {
    const auto& p = args.at("place");
    // The members are filled by position, and latitude and longitude are both doubles, so swapping
    // them would still compile.
    return c.setPlace({p.at("label").get<std::string>(), p.at("detail").get<std::string>(),
                       p.at("latitude").get<double>(), p.at("longitude").get<double>(),
                       p.at("timezone").get<std::string>()});
  }
  if (name == kPanchangManualPlace)
    return c.setManualPlace(
        {textArg(args, "label"), textArg(args, "latitude"), textArg(args, "longitude"), textArg(args, "timezone")});
  if (name == kPanchangLocate)
    return c.locate({textArg(args, "status"), args.at("latitude").get<double>(), args.at("longitude").get<double>(),
                     textArg(args, "timezone")});
  if (name == kPanchangSetDate) return c.setDate(textArg(args, "date"));
  if (name == kPanchangStepDate) return c.stepDate(args.at("days").get<int>());
  if (name == kPanchangSetCalendar) return c.setCalendarMode(textArg(args, "mode"));
  if (name == kPanchangSetSettings) {
    // With {"timeFormat":"24h"}, a stays empty and t holds "24h".
    std::optional<std::string> a, t;
    if (args.contains("ayanamsa")) a = textArg(args, "ayanamsa");
    if (args.contains("timeFormat")) t = textArg(args, "timeFormat");
    return c.setSettings(a, t);
  }
  if (name == kPanchangSetLanguage) return c.setLanguage(textArg(args, "language"));
  if (name == kPanchangResolveHindu)
    return c.resolveHindu({args.at("vikramSamvat").get<int64_t>(), args.at("masaIndex").get<int>(),
                           textArg(args, "paksha"), args.at("pakshaTithi").get<int>(),
                           args.at("isAdhika").get<bool>()});
  // Refresh has no test of its own: any name unmatched above ends here, so a new command needs its
  // branch before this line.
  return c.refresh();
}

const CommandContract& commandContract(std::string_view name) {
  // Built once, on the first call, and never changed afterwards, so the returned references stay
  // valid until the program ends.
  static const auto table = buildContracts();
  const auto it = table.find(name);
  if (it == table.end()) throw std::logic_error("command without a contract");
  return it->second;
}

runtime::Json appInfoResult() {
  const auto id = appIdentity();
  runtime::Json result = runtime::Json::object();
  result["name"] = id.name;
  result["version"] = id.version;
  return result;
}

// All three values come from the one nowMs passed in, so they describe the same instant.
runtime::Json timeNowResult(std::int64_t nowMs) {
  runtime::Json result = runtime::Json::object();
  result["instantMs"] = nowMs;
  result["julianDayUT"] = engine::julianDayUT(nowMs);
  result["deltaTSeconds"] = engine::deltaTSeconds(nowMs);
  return result;
}

}  // namespace kirav::app
