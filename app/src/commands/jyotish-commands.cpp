// The Jyotish workspace: every action answers with the controller's snapshot once its work
// has landed; the record-changing actions add their outcome beside it.

#include "command-table.hpp"
#include "kirav/app/jyotish-controller.hpp"
#include "kirav/app/panchang-screen.hpp"
#include "kirav/runtime/js-string.hpp"
#include "schemas.hpp"

namespace kirav::app {
namespace {

using namespace runtime::schema;
using runtime::Json;

// Any text but "partner" gives Personal, so this relies on the row's schema having limited the
// value to the two subjects. A nullable subject has to be tested for null before it comes here.
Subject subjectArg(const Json& args) {
  return textArg(args, "subject") == "partner" ? Subject::Partner : Subject::Personal;
}

using Action = std::function<void(JyotishController&, const Json& args)>;

// The action only starts the change. The shared helper then waits on whenSettled and replies with
// the snapshot, so an action has no reply of its own and no way to refuse its arguments.
CommandRow row(std::string_view name, Schema arguments, Action action) {
  return settledSnapshotRow<JyotishController>(name, std::move(arguments), jyotishSnapshotSchema(),
                                               &CommandServices::jyotish, &JyotishController::whenSettled,
                                               std::move(action));
}

// What a record-changing action reports. The instants span 8,640,000,000,000,000 ms either side of
// zero, which is 100,000,000 days of 86,400,000 ms, the range of a JavaScript Date. The save
// command takes chosenInstantMs in the same range, so an instant listed here also fits there.
const Schema& outcomeSchema() {
  static const Schema s = object({
      required("ok", boolean()),
      required("message", nullable(text({.max = 400}))),
      required("messageId", nullable(text({.max = 64}))),
      optional("choices",
               list(object({required("instantMs", integer(-8'640'000'000'000'000, 8'640'000'000'000'000)),
                            required("offsetSeconds", integer(-86'400, 86'400)), required("label", text({.max = 64}))}),
                    {.max = 2})),
  });
  return s;
}

// An action whose answer is its outcome and the snapshot after it.
using OutcomeAction = std::function<void(JyotishController&, const Json& args, JyotishController::Done done)>;

// Replies in two steps: the action calls `done` with its outcome, and only then is whenSettled
// asked for the snapshot. The one reply of the row hangs on the action calling `done` once.
CommandRow outcomeRow(std::string_view name, Schema arguments, OutcomeAction action) {
  return CommandRow{
      .name = name,
      .input = CommandInput::JsonArguments,
      .thread = CommandThread::Core,
      .arguments = std::move(arguments),
      .result = object({required("outcome", outcomeSchema()), required("snapshot", jyotishSnapshotSchema())}),
      .argumentsFailure = {},
      .handler =
          [action = std::move(action)](CommandServices& s, const Json& args, Reply reply) {
            auto controller = s.jyotish();
            // The lambda holds the shared pointer, so the controller outlives this handler call
            // even if the action finishes later.
            action(*controller, args, [controller, reply](const Json& outcome) {
              // The outcome is captured by value, since the reference is only good during the
              // `done` callback and the snapshot may come after it.
              controller->whenSettled([outcome, reply](const Json& snapshot) {
                reply(Outcome::success(Json{{"outcome", outcome}, {"snapshot", snapshot}}));
              });
            });
          },
      .raw = {},
  };
}

// The values are matched to the fields of ObserverLocation by position. Latitude and longitude are
// both doubles, so swapping them would still compile.
ObserverLocation placeArg(const Json& p) {
  return {textArg(p, "label"), textArg(p, "detail"), p.at("latitude").get<double>(), p.at("longitude").get<double>(),
          textArg(p, "timezone")};
}

// Date, time and coordinate texts are bounded in bytes as well as in units.
bool withinBytes(std::initializer_list<const std::string*> texts) {
  // size() counts bytes, while the schema's limit counts text units: ten Devanagari letters are 10
  // UTF-16 units but 30 bytes of UTF-8. A text can therefore pass the schema and still be turned
  // away here.
  for (const auto* t : texts)
    if (t->size() > jyotish::kMaxClockTextBytes) return false;
  return true;
}

// Gives one of three answers: a failure for coordinate texts with too many bytes, a success
// carrying an error message when no place can be made of the texts, or a success carrying the
// place. It reads only the language from the controller and changes nothing there, so it replies
// at once without waiting for whenSettled.
void checkPlace(CommandServices& s, const Json& a, Reply reply) {
  const Language language = s.jyotish()->language();
  ManualLocationTexts texts{textArg(a, "label"), textArg(a, "latitude"), textArg(a, "longitude"),
                            textArg(a, "timezone")};
  // The schema fills a missing label with "", so a label left out and one of blanks both get the
  // default name, in the controller's current language.
  if (runtime::isBlank(texts.label)) texts.label = msg("place.custom", language);
  if (!withinBytes({&texts.latitude, &texts.longitude})) return reply(Outcome::failure(std::string(kInvalidArguments)));
  const auto place = manualObserverLocation(texts);
  if (!place) {
    // Coordinates that make no place are an ordinary answer for the screen to show, not a failed
    // command. The object has to fit the second form of the row's result schema, which requires
    // both "error" and "errorId".
    Json out = Json::object();
    addScreenMessage(out, "error", "error.coordinates", language);
    return reply(Outcome::success(out));
  }
  reply(Outcome::success(Json{{"place", toJson(*place)}}));
}

// The order of the rows here is free, because the command table sorts them by name. The names must
// differ from those of every other commands file.
std::vector<CommandRow> rows() {
  const Schema subject = oneOf({"personal", "partner"});
  const Schema clock = text({.max = jyotish::kMaxClockTextBytes});
  std::vector<CommandRow> out;
  // Fields left out still take effect through their defaults: {"topView": "you"} sets the language
  // to "en" and the focus to true, whatever they were before. The three changes are answered by
  // one snapshot.
  out.push_back(
      row(kJyotishOpen,
          object({required("topView", oneOf({"you", "partner", "panchang"})), withDefault("focused", boolean(), true),
                  withDefault("language", oneOf({"en", "hi"}), "en")}),
          [](JyotishController& c, const Json& a) {
            c.setLanguage(textArg(a, "language"));
            c.setFocus(a.at("focused").get<bool>());
            c.setTopView(textArg(a, "topView"));
          }));
  out.push_back(row(kJyotishSetView, object({required("topView", oneOf({"you", "partner", "panchang"}))}),
                    [](JyotishController& c, const Json& a) { c.setTopView(textArg(a, "topView")); }));
  out.push_back(row(kJyotishSetFocus, object({required("focused", boolean())}),
                    [](JyotishController& c, const Json& a) { c.setFocus(a.at("focused").get<bool>()); }));
  out.push_back(row(kJyotishSetLanguage, object({required("language", oneOf({"en", "hi"}))}),
                    [](JyotishController& c, const Json& a) { c.setLanguage(textArg(a, "language")); }));
  out.push_back(
      row(kJyotishEdit, object({required("subject", nullable(subject))}), [](JyotishController& c, const Json& a) {
        // Null means that no subject is being edited. The key itself is required, so {} fails the
        // schema instead of ending the edit. This test must come before subjectArg, which reads
        // the value as text.
        if (a.at("subject").is_null()) return c.setEditing(std::nullopt);
        c.setEditing(subjectArg(a));
      }));
  out.push_back(row(kJyotishReload, object({}), [](JyotishController& c, const Json&) { c.reload(); }));
  // The accepted ids are taken from the chart choices themselves, so a chart added there is
  // accepted here without another edit.
  std::vector<std::string> chartIds;
  for (const auto& c : chartChoices()) chartIds.push_back(c.at("id").get<std::string>());
  out.push_back(row(kJyotishSelectChart, object({required("subject", subject), required("chartId", oneOf(chartIds))}),
                    [](JyotishController& c, const Json& a) { c.selectChart(subjectArg(a), textArg(a, "chartId")); }));
  out.push_back(row(kJyotishSetNameDisplay,
                    object({required("sanskrit", boolean()), required("devanagari", boolean())}),
                    [](JyotishController& c, const Json& a) {
                      // Filled by position: sanskrit first, then devanagari. Both are booleans, so
                      // a swap would go unnoticed by the compiler.
                      c.setNameDisplay({a.at("sanskrit").get<bool>(), a.at("devanagari").get<bool>()});
                    }));
  {
    // The union of both subjects' views, without repeats: personal views a, b and partner views b,
    // c would give a, b, c. The schema cannot tie a view to its subject, so the handler below
    // checks the pair.
    std::vector<std::string> views;
    for (const auto& v : jyotish::personalStudyViews) views.emplace_back(v.id);
    for (const auto& v : jyotish::partnerStudyViews)
      if (!isPersonalStudyView(v.id)) views.emplace_back(v.id);
    // The empty action is a placeholder. The handler built around it must be replaced before the
    // row is used, as calling an empty std::function throws.
    CommandRow r =
        row(kJyotishSetStudyView, object({required("subject", subject), required("view", oneOf(views))}), {});
    // A view outside the subject's own list is refused like any other bad argument.
    r.handler = [](CommandServices& s, const Json& a, Reply reply) {
      auto controller = s.jyotish();
      if (!controller->setStudyView(subjectArg(a), textArg(a, "view")))
        return reply(Outcome::failure(std::string(kInvalidArguments)));
      controller->whenSettled([reply = std::move(reply)](const Json& snapshot) { reply(Outcome::success(snapshot)); });
    };
    out.push_back(std::move(r));
  }
  out.push_back(row(kJyotishSetChalitComparison, object({required("open", boolean())}),
                    [](JyotishController& c, const Json& a) { c.setChalitComparison(a.at("open").get<bool>()); }));
  out.push_back(row(kJyotishRetry, object({}), [](JyotishController& c, const Json&) { c.retry(); }));
  const Schema form = object({
      withDefault("name", text({.max = jyotish::kMaxProfileNameUnits}), ""),
      withDefault("gender", oneOf({"", "male", "female"}), ""),
      required("birthDate", clock),
      required("birthTime", clock),
      required("birthplace", birthplaceSchema()),
  });
  // Written out instead of using outcomeRow because this handler may refuse the arguments before
  // the controller is called, and an OutcomeAction is given no reply to do that with.
  out.push_back(CommandRow{
      .name = kJyotishSave,
      .input = CommandInput::JsonArguments,
      .thread = CommandThread::Core,
      .arguments = object({required("subject", subject), required("form", form),
                           withDefault("consent", boolean(), false), withDefault("searchPending", boolean(), false),
                           optional("chosenInstantMs", integer(-8'640'000'000'000'000, 8'640'000'000'000'000))}),
      .result = object({required("outcome", outcomeSchema()), required("snapshot", jyotishSnapshotSchema())}),
      .argumentsFailure = {},
      .handler =
          [](CommandServices& s, const Json& a, Reply reply) {
            const Json& f = a.at("form");
            BirthSave save;
            save.subject = subjectArg(a);
            save.form.name = textArg(f, "name");
            // An empty gender, which is also the default, leaves the form's field as BirthSave
            // made it.
            if (!textArg(f, "gender").empty()) save.form.gender = textArg(f, "gender");
            save.form.birthDate = textArg(f, "birthDate");
            save.form.birthTime = textArg(f, "birthTime");
            save.form.birthplace = placeArg(f.at("birthplace"));
            // The stored location joins label and detail: it has the bound, not each part alone.
            if (!withinBytes({&save.form.birthDate, &save.form.birthTime}) ||
                runtime::utf16Length(engine::locationName(save.form.birthplace)) > jyotish::kMaxLocationUnits)
              return reply(Outcome::failure(std::string(kInvalidArguments)));
            save.consent = a.at("consent").get<bool>();
            save.searchPending = a.at("searchPending").get<bool>();
            // Presence is tested, not the value, because 0 is a valid instant. Without the key
            // chosenMs stays as BirthSave made it.
            if (a.contains("chosenInstantMs")) save.chosenMs = a.at("chosenInstantMs").get<std::int64_t>();
            auto controller = s.jyotish();
            // As in outcomeRow, the snapshot is asked for only after the save has given its
            // outcome, and the captured controller stays alive until then.
            controller->save(save, [controller, reply](const Json& outcome) {
              controller->whenSettled([outcome, reply](const Json& snapshot) {
                reply(Outcome::success(Json{{"outcome", outcome}, {"snapshot", snapshot}}));
              });
            });
          },
      .raw = {},
  });
  out.push_back(outcomeRow(kJyotishSetOrder, object({required("order", oneOf({"self-vara", "partner-vara"}))}),
                           [](JyotishController& c, const Json& a, JyotishController::Done done) {
                             c.setOrder(textArg(a, "order"), std::move(done));
                           }));
  out.push_back(outcomeRow(
      kJyotishRemovePartner, object({}),
      [](JyotishController& c, const Json&, JyotishController::Done done) { c.removePartner(std::move(done)); }));
  out.push_back(outcomeRow(
      kJyotishRemovePersonal, object({}),
      [](JyotishController& c, const Json&, JyotishController::Done done) { c.removePersonal(std::move(done)); }));
  // The coordinates arrive as text, not numbers, so that checkPlace can answer unreadable ones
  // with a message in the user's language.
  out.push_back(CommandRow{
      .name = kJyotishCheckPlace,
      .input = CommandInput::JsonArguments,
      .thread = CommandThread::Core,
      .arguments = object({withDefault("label", text({.max = kMaxPlaceLabelUnits}), ""), required("latitude", clock),
                           required("longitude", clock), required("timezone", text({.max = kMaxTimezoneUnits}))}),
      .result = anyOf({object({required("place", observerPlaceSchema())}),
                       object({required("error", nullable(text({.max = 400}))),
                               required("errorId", nullable(text({.max = 64})))})}),
      .argumentsFailure = {},
      .handler = checkPlace,
      .raw = {},
  });
  return out;
}

}  // namespace

// Only the address of rows is handed over before main. The schemas and chart choices are read on
// first use, so they do not depend on the order in which files initialise their globals.
KIRAV_REGISTER_COMMANDS(rows);

}  // namespace kirav::app
