#pragma once
// JSON text as JavaScript's JSON.stringify writes it: members in insertion order, numbers in
// ECMAScript form (integral doubles without ".0", non-finite numbers as null), strings with
// the same escapes, compact or indented by two spaces.

#include <string>

#include <nlohmann/json.hpp>

namespace kirav::runtime {

std::string writeJson(const nlohmann::ordered_json& value, bool indent = false);

}  // namespace kirav::runtime
