// The page's own labels in the chosen language: the page keeps no text of its own.

#include "command-table.hpp"
#include "kirav/app/messages.hpp"

namespace kirav::app {
namespace {

using namespace runtime::schema;
using runtime::Json;

// Limits the number of labels in one answer. A label table that grows past 1000 entries needs a
// higher limit here.
constexpr std::size_t kMaxTexts = 1000;
constexpr std::size_t kMaxTextUnits = 400;

// A single row, hence the double braces: the outer pair is the vector, the inner one the row. It
// uses no controller and has nothing to wait for, so it replies within the call, and
// at("language") relies on the schema's default.
std::vector<CommandRow> rows() {
  return {{
      .name = kAppTexts,
      .input = CommandInput::JsonArguments,
      .thread = CommandThread::Core,
      .arguments = object({withDefault("language", oneOf({"en", "hi"}), "en")}),
      .result = object({required("language", oneOf({"en", "hi"})),
                        required("texts", dictionary(text({.min = 1, .max = 64}),
                                                     text({.min = 1, .max = kMaxTextUnits}), kMaxTexts))}),
      .argumentsFailure = {},
      .handler = [](CommandServices&, const Json& args,
                    Reply reply) { reply(Outcome::success(appTextsResult(args.at("language").get<std::string>()))); },
      .raw = {},
  }};
}

}  // namespace

KIRAV_REGISTER_COMMANDS(rows);

}  // namespace kirav::app
