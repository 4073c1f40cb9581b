#pragma once
// The core's one error model. The engine throws PanchangError (told apart by its code, never
// by its message) or RangeError; the core turns codes into the user's texts here, and records
// what it cannot name in the diagnostics ring (kirav/runtime/diagnostics.hpp) while the page
// shows "Something went wrong" with "Try again".

#include <exception>
#include <string_view>

namespace kirav::app {

// Codes of the faults the core records.
inline constexpr std::string_view kInvalidResultFault = "invalid_result";  // a result outside its schema
inline constexpr std::string_view kInvalidEventFault = "invalid_event";    // a payload outside its topic's schema
inline constexpr std::string_view kEngineErrorFault = "engine_error";      // a PanchangError nobody handled
inline constexpr std::string_view kRangeErrorFault = "range_error";        // a RangeError nobody handled
inline constexpr std::string_view kUnexpectedErrorFault = "unexpected_error";

// The message id and the English text the almanac shows when its calculation failed with
// `error`.
std::string_view panchangFailureId(const std::exception& error);
std::string_view panchangFailureText(const std::exception& error);

// Records a failure that reached the command table: engine errors by their code, anything
// else by its kind and a bounded message.
void recordUnexpectedError(std::string_view where, const std::exception& error);

}  // namespace kirav::app
