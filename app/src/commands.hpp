#pragma once
// The contract of each command: the schema of its arguments and of its result.

#include <cstdint>
#include <string_view>

#include "kirav/runtime/json-schema.hpp"
#include "kirav/runtime/json-text.hpp"

namespace kirav::app {

struct CommandContract {
  runtime::schema::Schema arguments;
  runtime::schema::Schema result;
  // The error text for arguments that fail their schema, when the command has its own.
  std::string_view argumentsFailure;
};

// The contract of a command of the table (the name must be one of Bridge::commands()).
const CommandContract& commandContract(std::string_view name);

runtime::Json appInfoResult();
// {route, tabs, account} of {path, search}.
runtime::Json routeResult(const runtime::Json& args);
class PanchangController;
// Runs one almanac command (checked arguments) and gives the controller's snapshot.
runtime::Json panchangCommand(PanchangController& controller, std::string_view name, const runtime::Json& args);

// {instantMs, julianDayUT, deltaTSeconds} of `nowMs`.
runtime::Json timeNowResult(std::int64_t nowMs);

}  // namespace kirav::app
