#pragma once
// Strict schemas for the bridge's records: objects reject unknown keys, every text and list
// is bounded. Kept small and declarative so each command's row reads as its contract.

#include <cstddef>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kirav/runtime/json-text.hpp"

namespace kirav::app::schema {

struct Field;

struct Schema {
  enum class Type { Object, Text, Integer, Number, Boolean, Null, TextOrNull };
  Type type = Type::Null;
  // Text: length bounds in UTF-16 code units.
  std::size_t minLength = 0;
  std::size_t maxLength = 0;
  // Integer and Number: inclusive bounds.
  double minimum = 0;
  double maximum = 0;
  // Object: the allowed keys.
  std::vector<Field> fields;
};

struct Field {
  std::string key;
  Schema schema;
  bool required = true;
};

Schema text(std::size_t minLength, std::size_t maxLength);
Schema textOrNull(std::size_t minLength, std::size_t maxLength);
Schema integer(double minimum, double maximum);
Schema number(double minimum, double maximum);
Schema boolean();
Schema null();
Schema object(std::vector<Field> fields);

// The length of valid UTF-8 `text` in UTF-16 code units; nullopt when it is not valid UTF-8.
std::optional<std::size_t> utf16Length(std::string_view text);

// Empty when `value` satisfies `schema`, else a short description of the first fault
// ("filename: too long"), for tests and diagnostics; never shown to the page.
std::string check(const Schema& schema, const runtime::Json& value);

}  // namespace kirav::app::schema
