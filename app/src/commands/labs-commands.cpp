// The Labs workspace: every action answers with the controller's snapshot once its analyses
// have settled; an action the controller refuses (an unknown scheme, a fifth layer) leaves the
// snapshot as it was.

#include "command-table.hpp"
#include "kirav/app/labs-controller.hpp"
#include "schemas.hpp"

namespace kirav::app {
namespace {

using namespace runtime::schema;
using runtime::Json;

// Defines the Labs command table and registers it. Most entries pair an argument schema with a
// small lambda that calls the controller; this helper supplies what they share, namely the
// snapshot schema, the way to reach the controller and the method that waits for it to settle. Two
// entries, labs_verse_analysis and labs_reader_tool, are written out in full because they answer
// with a view of their own instead of the snapshot. The lambdas read required and defaulted
// arguments directly, relying on the argument schema to have checked types and filled defaults
// first.
CommandRow row(std::string_view name, Schema arguments, ControllerAction<LabsController> action) {
  return settledSnapshotRow<LabsController>(name, std::move(arguments), labsSnapshotSchema(), &CommandServices::labs,
                                            &LabsController::whenSettled, std::move(action));
}

// Shared by the remove and update commands, so both accept the same keys of 1 to 80.
Schema layerKey() { return text({.min = 1, .max = 80}); }

// Used both as the whole answer of labs_reader_tool and as the tools member of a verse analysis,
// so the two cannot drift apart.
Schema toolsSchema() {
  return object({required("chandas", boolean()), required("sandhi", boolean()), required("vyakarana", boolean())});
}

// Wraps an item schema in status, data and error. The three keys are required whatever the status,
// so a loading or failed result still carries a data list, and error is null when there is nothing
// to report. The snapshot's schema file has its own function of this name; both are in unnamed
// namespaces, so a change here does not reach the other.
Schema resultSchema(Schema item) {
  return object({required("status", oneOf({"idle", "loading", "ready", "error"})),
                 required("data", list(std::move(item), {.max = 2048})),
                 required("error", nullable(object({required("name", text({.max = 400})),
                                                    required("message", text({.max = 2000}))})))});
}

// metres, sandhi and forms are separate results with a status each, so one may be ready while
// another is loading or has failed. caption is the one member outside them that may be null.
Schema verseAnalysisSchema() {
  return object({
      required("verseId", text({.max = 160})),
      required("tools", toolsSchema()),
      required("metres", resultSchema(object({required("matchType", oneOf({"full", "partial", "prefix"})),
                                              required("name", text({.max = 100})),
                                              required("nameDevanagari", text({.max = 100}))}))),
      required("caption", nullable(text({.max = 100}))),
      required("words", list(text({.max = 16000}), {.max = 2000})),
      required("word", text({.max = 16000})),
      required("underAnalysis", text({.max = 16000})),
      required("sandhi", resultSchema(object(
                             {required("first", text({.max = 16000})), required("second", text({.max = 16000}))}))),
      required("stem", text({.max = 200})),
      required("gender", oneOf({"Pum", "Stri", "Napumsaka"})),
      required("forms",
               resultSchema(object({required("label", text({.max = 100})), required("text", text({.max = 16000}))}))),
  });
}

// Index arguments are checked against fixed limits and not against the current lists, so an index
// past the last history entry can still reach the controller. Their minimum of 0 matters because
// get<std::size_t> would turn a negative number into a huge one.
std::vector<CommandRow> rows() {
  return {
      CommandRow{
          .name = "labs_verse_analysis",
          .input = CommandInput::JsonArguments,
          .thread = CommandThread::Core,
          .arguments = object(
              {required("verseId", text({.min = 1, .max = 160})), required("transliteration", text({.max = 16000})),
               required("sourceLanguage", text({.max = 16})), withDefault("focus", boolean(), false),
               withDefault("active", boolean(), true), withDefault("original", text({.max = 16000}), ""),
               optional("word", text({.max = 16000})), optional("part", text({.max = 200})),
               optional("stem", text({.max = 200})), optional("gender", oneOf({"Pum", "Stri", "Napumsaka"}))}),
          .result = verseAnalysisSchema(),
          .argumentsFailure = {},
          .handler =
              [](CommandServices& s, const Json& a, Reply reply) {
                auto controller = s.labs();
                // Keeps a missing argument apart from an empty one: without word the result is
                // nullopt, while word given as "" yields an optional that holds the empty string.
                auto opt = [&](const char* k) {
                  return a.contains(k) ? std::optional<std::string>(textArg(a, k)) : std::nullopt;
                };
                // The braces fill the request by position, so the order must follow the fields of
                // the type. Swapping neighbours of the same type, such as focus and active, would
                // still compile. focus, active and original need no presence test because their
                // schema gives defaults. The callback holds its own copy of reply, so it does not
                // depend on the handler's parameter still being alive.
                controller->verseAnalysis(
                    {textArg(a, "verseId"), textArg(a, "transliteration"), textArg(a, "sourceLanguage"),
                     a.at("focus").get<bool>(), a.at("active").get<bool>(), textArg(a, "original"), opt("word"),
                     opt("part"), opt("stem"), opt("gender")},
                    [reply](const Json& view) { reply(Outcome::success(view)); });
              },
          .raw = {},
      },
      CommandRow{
          .name = "labs_reader_tool",
          .input = CommandInput::JsonArguments,
          .thread = CommandThread::Core,
          .arguments = object({optional("key", oneOf({"chandas", "sandhi", "vyakarana"})), optional("on", boolean())}),
          .result = toolsSchema(),
          .argumentsFailure = {},
          .handler =
              [](CommandServices& s, const Json& a, Reply reply) {
                auto controller = s.labs();
                // A change needs both arguments. With neither, or with key alone, the command is a
                // plain read of the current tools.
                if (a.contains("key") && a.contains("on"))
                  controller->setReaderTool(textArg(a, "key"), a.at("on").get<bool>());
                // Read after the possible change, and answered at once without waiting for the
                // controller to settle.
                reply(Outcome::success(controller->readerTools()));
              },
          .raw = {},
      },
      row("labs_snapshot", object({}), [](LabsController&, const Json&) {}),
      row("labs_show", object({required("active", boolean())}),
          [](LabsController& c, const Json& a) { c.setActive(a.at("active").get<bool>()); }),
      // Longer texts are cut to the 2,000 characters the field holds.
      row("labs_edit", object({required("text", text({.max = 8000}))}),
          [](LabsController& c, const Json& a) { c.changeText(textArg(a, "text")); }),
      row("labs_scheme", object({required("scheme", oneOf({"Devanagari", "Iast", "HarvardKyoto", "Slp1"}))}),
          [](LabsController& c, const Json& a) { c.changeScheme(textArg(a, "scheme")); }),
      row("labs_choose", object({required("index", integer(0, kLabsHistoryLimit - 1))}),
          [](LabsController& c, const Json& a) { c.chooseHistory(a.at("index").get<std::size_t>()); }),
      row("labs_retry",
          object({required("target", oneOf({"history", "layers", "chandas", "padas", "sandhi", "grammar"}))}),
          [](LabsController& c, const Json& a) {
            // history and layers have retry methods of their own; the other four targets are
            // passed on by name. A target newly added to the schema's list would therefore fall
            // through to retry.
            const std::string target = textArg(a, "target");
            if (target == "history")
              c.retryHistory();
            else if (target == "layers")
              c.retryLayers();
            else
              c.retry(target);
          }),
      row("labs_tool", object({required("key", oneOf({"chandas", "sandhi", "vyakarana"})), required("on", boolean())}),
          [](LabsController& c, const Json& a) { c.setTool(textArg(a, "key"), a.at("on").get<bool>()); }),
      row("labs_pada_split", object({required("on", boolean())}),
          [](LabsController& c, const Json& a) { c.setPadaSplit(a.at("on").get<bool>()); }),
      row("labs_word", object({required("index", integer(0, kLabsTextLimit))}),
          [](LabsController& c, const Json& a) { c.selectWord(a.at("index").get<std::size_t>()); }),
      row("labs_part", object({required("part", text({.min = 1, .max = 200}))}),
          [](LabsController& c, const Json& a) { c.selectPart(textArg(a, "part")); }),
      row("labs_stem", object({required("stem", text({.max = 200}))}),
          [](LabsController& c, const Json& a) { c.setStem(textArg(a, "stem")); }),
      row("labs_gender", object({required("gender", oneOf({"Pum", "Stri", "Napumsaka"}))}),
          [](LabsController& c, const Json& a) { c.setGender(textArg(a, "gender")); }),
      row("labs_layer_add", object({}), [](LabsController& c, const Json&) { c.addLayer(); }),
      row("labs_layer_remove", object({required("key", layerKey())}),
          [](LabsController& c, const Json& a) { c.removeLayer(textArg(a, "key")); }),
      row("labs_layer_update",
          object({required("key", layerKey()),
                  optional("name", oneOf({"translation", "transliteration", "google", "dharmamitra"})),
                  optional("value", text({.min = 1, .max = 80})), optional("enabled", boolean())}),
          [](LabsController& c, const Json& a) {
            // Unset optionals tell updateLayer which fields the caller left out. For a key with
            // enabled given as false, name and value stay nullopt and enabled holds false, which
            // is not the same as no value.
            std::optional<std::string> name, value;
            std::optional<bool> enabled;
            if (a.contains("name")) name = textArg(a, "name");
            if (a.contains("value")) value = textArg(a, "value");
            if (a.contains("enabled")) enabled = a.at("enabled").get<bool>();
            // key is required by the schema, so it is read without a presence test.
            c.updateLayer(textArg(a, "key"), name, value, enabled);
          }),
  };
}

}  // namespace

// rows has internal linkage, so this line is what makes the table reachable from outside. The
// literature commands use the same function names without a clash for that reason.
KIRAV_REGISTER_COMMANDS(rows);

}  // namespace kirav::app
