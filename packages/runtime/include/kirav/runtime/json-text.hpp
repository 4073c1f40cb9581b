#pragma once
// JSON text in and out. Writing matches JavaScript's JSON.stringify byte for byte; reading is
// bounded (size and nesting) and never throws, so text from outside cannot exhaust memory or
// the stack, and a malformed document is an error value.

#include <cstddef>
#include <string>
#include <string_view>
#include <variant>

#include <nlohmann/json.hpp>

namespace kirav::runtime {

// Documents keep their members in insertion order, as JavaScript objects do.
using Json = nlohmann::ordered_json;

// JSON.stringify(value) (indent false) or JSON.stringify(value, null, 2) (indent true).
// Members in a JavaScript object's order: array-index keys ("0", "12") first, ascending,
// then the others in insertion order. Numbers as numberToString: integral doubles without
// ".0", integers beyond 2^53 as the double JavaScript would hold them; NaN, the infinities,
// binary and discarded values as null. Strings with JSON.stringify's escapes (\" \\ \b \f
// \n \r \t, other control characters as \u00xx), everything else (non-ASCII, U+2028) as is;
// ill-formed UTF-8 is written as U+FFFD (see js-string.hpp).
std::string writeJson(const Json& value, bool indent = false);

// What went wrong: where (a path such as "profile.name" or "items[2]", empty for the whole
// document) and what ("text longer than 80 characters").
struct JsonError {
  std::string path;
  std::string message;
  // "profile.name: text longer than 80 characters", or the message alone at the root.
  std::string text() const;
};

// A document or the reason there is none.
class JsonResult {
 public:
  JsonResult(Json value) : outcome_(std::move(value)) {}       // NOLINT: implicit by design
  JsonResult(JsonError error) : outcome_(std::move(error)) {}  // NOLINT: implicit by design

  bool ok() const noexcept { return outcome_.index() == 0; }
  explicit operator bool() const noexcept { return ok(); }
  // The document; std::logic_error naming the error when there is none.
  const Json& value() const&;
  Json value() &&;
  // The error; std::logic_error when the result is a document.
  const JsonError& error() const;

 private:
  std::variant<Json, JsonError> outcome_;
};

struct JsonLimits {
  std::size_t maxBytes = 1 << 20;  // the whole text, in bytes
  int maxDepth = 64;               // arrays and objects inside each other ([[1]] is 2)
};

// JSON.parse with limits: strict JSON only (no comments, no byte order mark, no trailing
// commas), well-formed UTF-8, the last of duplicate members kept in the first one's place.
// Errors: "JSON text longer than N bytes", "JSON nested deeper than N levels",
// "invalid JSON at byte N" (N counts from 0, at the byte where reading failed).
JsonResult parseJson(std::string_view text, const JsonLimits& limits = {});

}  // namespace kirav::runtime
