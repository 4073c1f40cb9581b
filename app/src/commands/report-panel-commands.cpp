// The report panel: each action answers with the controller's snapshot (a generation at once,
// while its progress follows as "report" events); an output answers once its action ended.

#include "command-table.hpp"
#include "kirav/app/jyotish-controller.hpp"
#include "kirav/app/report-controller.hpp"
#include "kirav/reports/report-job.hpp"
#include "schemas.hpp"

namespace kirav::app {
namespace {

using namespace runtime::schema;
using runtime::Json;

using Action = std::function<void(ReportController&, CommandServices&, const Json& args)>;

// Answers the snapshot once the action's own work settled, or at once for a generation.
CommandRow row(std::string_view name, Schema arguments, Action action, bool waitForSettle = true) {
  // The action runs before whenSettled is asked, so the wait covers the work the action has just
  // started. Asked the other way round, an idle panel could answer with the state from before the
  // command.
  return CommandRow{
      .name = name,
      .input = CommandInput::JsonArguments,
      .thread = CommandThread::Core,
      .arguments = std::move(arguments),
      .result = reportSnapshotSchema(),
      .argumentsFailure = {},
      .handler =
          [action = std::move(action), waitForSettle](CommandServices& s, const Json& args, Reply reply) {
            auto controller = s.reportPanel();
            action(*controller, s, args);
            if (!waitForSettle) return reply(Outcome::success(controller->snapshot()));
            // reply is copied into the callback, because the panel may settle long after this
            // handler has returned.
            controller->whenSettled([reply](const Json& snapshot) { reply(Outcome::success(snapshot)); });
          },
      .raw = {},
  };
}

// Built once and shared by select and generate. The same three ids are spelled out again in
// reportSnapshotSchema(), for kind and for the options, so a new kind must be added there too, or
// a snapshot that names it no longer fits its schema.
const Schema& kindSchema() {
  static const Schema s = oneOf({"one-page", "guidebook", "d1-phaladesh"});
  return s;
}

std::vector<CommandRow> rows() {
  std::vector<CommandRow> out;
  // The default lets the page leave the language out: empty arguments open the panel in English.
  out.push_back(row(kReportOpen, object({withDefault("language", oneOf({"en", "hi"}), "en")}),
                    [](ReportController& c, CommandServices&, const Json& args) {
                      c.open(runtime::languageOrEnglish(textArg(args, "language")));
                    }));
  out.push_back(row(kReportSelect, object({required("kind", kindSchema())}),
                    [](ReportController& c, CommandServices&, const Json& args) { c.select(textArg(args, "kind")); }));
  // The report is of the saved record of "you", with the workspace's name display.
  out.push_back(row(
      kReportGenerate, object({required("kind", kindSchema())}),
      [](ReportController& c, CommandServices& s, const Json& args) {
        // record is null both without a workspace and without a saved record. It points at the
        // workspace's own record, so it is used within this call and not kept.
        const auto jyotish = s.jyotish();
        const JyotishProfile* record = jyotish ? jyotish->personalRecord() : nullptr;
        // A missing record is not a failed command: after refuse() the handler still replies with
        // success and the snapshot, so the page has to learn of the refusal from the snapshot.
        if (!record) return c.refuse("report.no-profile");
        ReportInput input;
        input.profile = reports::reportProfileOf(*record);
        input.display = {jyotish->nameDisplay().sanskrit, jyotish->nameDisplay().devanagari};
        input.kind = textArg(args, "kind");
        c.generate(input);
      },
      false));
  out.push_back(row(kReportCancel, object({}), [](ReportController& c, CommandServices&, const Json&) { c.cancel(); }));
  out.push_back(row(kReportClear, object({}), [](ReportController& c, CommandServices&, const Json&) { c.clear(); }));
  out.push_back(row(kReportClearGeneration, object({}),
                    [](ReportController& c, CommandServices&, const Json&) { c.clearGeneration(); }));
  // This row and detach pass false, so they answer right after the call and do not wait for other
  // work of the panel to settle.
  out.push_back(row(
      kReportPageHidden, object({}), [](ReportController& c, CommandServices&, const Json&) { c.pageHidden(); },
      false));
  out.push_back(row(
      kReportDetach, object({}), [](ReportController& c, CommandServices&, const Json&) { c.detach(); }, false));
  // Written out because row() can only answer with the bare snapshot. Here the snapshot is one
  // field beside ok, code and download, and the last two are null when they do not apply.
  out.push_back(CommandRow{
      .name = kReportOutput,
      .input = CommandInput::JsonArguments,
      .thread = CommandThread::Core,
      .arguments = object({required("action", oneOf({"save", "share", "print", "preview"}))}),
      .result = object({required("ok", boolean()),
                        required("code", nullable(oneOf({"invalid_pdf", "cancelled", "unavailable", "busy",
                                                         "file_exists", "failed", "popup_blocked"}))),
                        required("download", nullable(object({required("token", text({.min = 36, .max = 36})),
                                                              required("filename", text({.min = 5, .max = 4000}))}))),
                        required("snapshot", reportSnapshotSchema())}),
      .argumentsFailure = {},
      .handler =
          [](CommandServices& s, const Json& args, Reply reply) {
            auto controller = s.reportPanel();
            controller->output(textArg(args, "action"), [controller, reply](const Json& answer) {
              // The answer arrives const, so a copy takes the extra field. The snapshot is read
              // inside the callback and not before output(), so that it shows the panel as the
              // finished action left it.
              Json result = answer;
              result["snapshot"] = controller->snapshot();
              reply(Outcome::success(std::move(result)));
            });
          },
      .raw = {},
  });
  return out;
}

}  // namespace

KIRAV_REGISTER_COMMANDS(rows);

}  // namespace kirav::app
