// The application frame: who the core is, the time, the address's route, reading access.

#include "command-table.hpp"
#include "kirav/app/routes.hpp"
#include "kirav/engine/time-scales.hpp"
#include "schemas.hpp"

namespace kirav::app {
namespace {

using namespace runtime::schema;
using runtime::Json;

// The range of a JavaScript Date, in milliseconds either side of the epoch.
constexpr std::int64_t kMaxInstantMs = 8'640'000'000'000'000;
// The two limits are used for the arguments and again for the result. A redirect may be 2048 +
// 4096 = 6144 units long, so one made of the longest accepted path and the longest accepted search
// still passes the result schema. Raising a limit here moves both sides together.
constexpr std::size_t kMaxPathUnits = 2048;
constexpr std::size_t kMaxSearchUnits = 4096;

// Expects arguments that have passed the schema of the kRouteResolve row: `path` is required, and
// `search` and `language` have defaults, so each at() finds its key even when the page sent the
// path alone.
Json routeResult(const Json& args) {
  Json out = Json::object();
  // One language value serves both the route and the tabs, so their titles cannot come out in
  // different languages.
  const Language language = runtime::languageOrEnglish(args.at("language").get<std::string>());
  out["route"] =
      toJson(resolveRoute(args.at("path").get<std::string>(), args.at("search").get<std::string>(), language));
  // Set to an array before the loop so that an empty tab list goes out as [] and not as null,
  // which the list schema would refuse.
  out["tabs"] = Json::array();
  for (const auto& t : appTabs(language)) out["tabs"].push_back({{"id", t.id}, {"title", t.title}, {"path", t.path}});
  out["account"] = signedOutAccountContext();
  return out;
}

// Must stay in step with what routeResult and the toJson of a route produce. `redirect` is
// required and nullable: a route without one still has to carry the key, with null. `tab` may be
// empty, while `screen` needs at least one unit.
Schema routeSchema() {
  const Schema name = text({.max = 200});
  return object({
      required("route", object({
                            required("screen", text({.min = 1, .max = 64})),
                            required("tab", text({.max = 64})),
                            required("redirect", nullable(text({.min = 1, .max = kMaxPathUnits + kMaxSearchUnits}))),
                            required("built", boolean()),
                            required("title", name),
                            required("params", list(text({.max = kMaxPathUnits}), {.max = 16})),
                        })),
      required("tabs", list(object({required("id", text({.min = 1, .max = 64})), required("title", name),
                                    required("path", text({.min = 1, .max = 256}))}),
                            {.max = 16})),
      // Nobody can sign in yet: the signed-out context is the only one.
      required("account", object({
                              required("session", literal(nullptr)),
                              required("profile", literal(nullptr)),
                              required("graphqlToken", literal(nullptr)),
                              required("accountError", literal(nullptr)),
                              required("isLoading", boolean()),
                              required("isLoggedIn", boolean()),
                          })),
  });
}

// The order of the rows does not matter, since the whole table is sorted by name later. Each row
// here takes JSON, so `handler` is set and `raw` stays empty.
std::vector<CommandRow> rows() {
  const Schema none = object({});
  // Makes the two reading-access rows, which differ only in their name and in the flag given to
  // services.reader(). The handler captures `retry` by value because it outlives this call. It
  // replies at once with the store's present snapshot, so the answer may still say "loading".
  const auto reader = [&](std::string_view name, bool retry) {
    return CommandRow{
        .name = name,
        .input = CommandInput::JsonArguments,
        .thread = CommandThread::Core,
        .arguments = none,
        .result = readerStatusSchema(),
        .argumentsFailure = {},
        .handler = [retry](CommandServices& s, const Json&,
                           Reply reply) { reply(Outcome::success(s.reader(retry)->snapshot())); },
        .raw = {},
    };
  };
  return {
      {
          .name = kAppInfo,
          .input = CommandInput::JsonArguments,
          .thread = CommandThread::Core,
          .arguments = none,
          .result =
              object({required("name", text({.min = 1, .max = 64})), required("version", text({.min = 1, .max = 32}))}),
          .argumentsFailure = {},
          .handler =
              [](CommandServices&, const Json&, Reply reply) {
                // Needs no service and no argument. Both texts must be non-empty to pass the
                // result schema.
                const auto id = appIdentity();
                reply(Outcome::success(Json{{"name", id.name}, {"version", id.version}}));
              },
          .raw = {},
      },
      {
          .name = kTimeNow,
          .input = CommandInput::JsonArguments,
          .thread = CommandThread::Core,
          .arguments = none,
          .result = object({required("instantMs", integer(-kMaxInstantMs, kMaxInstantMs)),
                            required("julianDayUT", number({.min = -1e9, .max = 1e9})),
                            required("deltaTSeconds", number({.min = -1e7, .max = 1e7}))}),
          .argumentsFailure = {},
          .handler =
              [](CommandServices& s, const Json&, Reply reply) {
                // The clock is read once, so the three members describe the same instant. Reading
                // it for each member could pair a Julian day with a slightly different millisecond
                // count.
                const std::int64_t now = s.nowMs();
                reply(Outcome::success(Json{{"instantMs", now},
                                            {"julianDayUT", engine::julianDayUT(now)},
                                            {"deltaTSeconds", engine::deltaTSeconds(now)}}));
              },
          .raw = {},
      },
      {
          .name = kRouteResolve,
          .input = CommandInput::JsonArguments,
          .thread = CommandThread::Core,
          .arguments = object({required("path", text({.min = 1, .max = kMaxPathUnits})),
                               withDefault("search", text({.max = kMaxSearchUnits}), ""),
                               withDefault("language", oneOf({"en", "hi"}), "en")}),
          .result = routeSchema(),
          .argumentsFailure = {},
          .handler = [](CommandServices&, const Json& args,
                        Reply reply) { reply(Outcome::success(routeResult(args))); },
          .raw = {},
      },
      reader(kReaderBootstrap, false),
      reader(kReaderBootstrapRetry, true),
  };
}

}  // namespace

// Hands over only the address of rows(); the rows themselves are built at the first lookup. The
// function sits in an unnamed namespace, so other command files can use the same name without a
// clash.
KIRAV_REGISTER_COMMANDS(rows);

}  // namespace kirav::app
