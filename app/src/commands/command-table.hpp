#pragma once
// The rows of the bridge's command table. Each commands file registers its own rows, so a new
// screen adds one file and edits no list:
//
//   namespace { std::vector<CommandRow> rows() { return {{.name = "x_y", ...}}; } }
//   KIRAV_REGISTER_COMMANDS(rows);
//
// The files are linked whole (app/CMakeLists.txt), so no row is dropped by the linker.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kirav/app/bridge.hpp"
#include "kirav/app/report-controller.hpp"
#include "kirav/runtime/json-schema.hpp"

namespace kirav::app {

// Where a command's handler runs.
enum class CommandThread {
  Core,   // the core executor, with the controllers and stores
  Shell,  // the caller's thread: the handler is one the shell supplies (dialogs, file writes)
};

// What handlers reach; the bridge provides it. Core members only on the core thread;
// reportHandlers from any thread.
class CommandServices {
 public:
  virtual ~CommandServices() = default;
  virtual std::int64_t nowMs() = 0;
  virtual std::shared_ptr<PanchangController> panchang() = 0;
  virtual std::shared_ptr<JyotishController> jyotish() = 0;
  virtual std::shared_ptr<SearchController> search() = 0;
  virtual std::shared_ptr<ReportController> reportPanel() = 0;
  // The reading-access store, started on first use (and again on a retry).
  virtual std::shared_ptr<ReaderBootstrapStore> reader(bool retry) = 0;
  virtual std::shared_ptr<LiteratureController> literature() = 0;
  virtual std::shared_ptr<LabsController> labs() = 0;
  virtual ReportCommandHandlers reportHandlers() = 0;
};

// Arguments have passed the row's schema (defaults filled in). The handler calls `reply` once,
// now or later; what it throws becomes "failed" (engine errors included, see errors.hpp).
using JsonHandler = std::function<void(CommandServices& services, const runtime::Json& args, Reply reply)>;
struct RawCall {
  std::optional<std::string> ticket;    // the ticket header's value, when the call had one
  std::span<const std::uint8_t> bytes;  // valid during the handler's call
};
using RawHandler = std::function<void(CommandServices& services, RawCall call, Reply reply)>;

struct CommandRow {
  std::string_view name;
  CommandInput input;
  CommandThread thread;
  runtime::schema::Schema arguments;  // of the JSON arguments; `{}` for a raw-body command
  runtime::schema::Schema result;     // checked before any result leaves the core
  std::string_view argumentsFailure;  // the command's own text for bad arguments, if any
  JsonHandler handler;                // JsonArguments
  RawHandler raw;                     // RawBody
};

using CommandRowsFn = std::vector<CommandRow> (*)();
// Called before main by KIRAV_REGISTER_COMMANDS; the rows are built on first use.
bool registerCommandRows(CommandRowsFn rows);

// Every row, sorted by name (std::logic_error on first use if two rows share a name).
std::span<const CommandRow> commandRows();
// The row of exactly this name, or nullptr.
const CommandRow* findCommandRow(std::string_view name);

// A text argument the row's schema has already checked.
inline std::string textArg(const runtime::Json& args, const char* key) { return args.at(key).get<std::string>(); }

// A core-thread row whose action changes a controller and whose answer is a snapshot of it once
// the work the action started has settled: `settle` is the controller's whenSettled (or another
// of its settle points), `controllerOf` the member of CommandServices that reaches it.
template <class Controller>
using ControllerAction = std::function<void(Controller&, const runtime::Json& args)>;

template <class Controller, class Done>
CommandRow settledSnapshotRow(std::string_view name, runtime::schema::Schema arguments, runtime::schema::Schema result,
                              std::shared_ptr<Controller> (CommandServices::*controllerOf)(),
                              void (Controller::*settle)(Done), ControllerAction<Controller> action) {
  return CommandRow{
      .name = name,
      .input = CommandInput::JsonArguments,
      .thread = CommandThread::Core,
      .arguments = std::move(arguments),
      .result = std::move(result),
      .argumentsFailure = {},
      .handler =
          [controllerOf, settle, action = std::move(action)](CommandServices& s, const runtime::Json& args,
                                                             Reply reply) {
            auto controller = (s.*controllerOf)();
            action(*controller, args);
            ((*controller).*
             settle)([reply = std::move(reply)](const runtime::Json& snapshot) { reply(Outcome::success(snapshot)); });
          },
      .raw = {},
  };
}

#define KIRAV_REGISTER_COMMANDS(fn) \
  [[maybe_unused]] static const bool kiravCommandsRegistered_##fn = ::kirav::app::registerCommandRows(&fn)

}  // namespace kirav::app
