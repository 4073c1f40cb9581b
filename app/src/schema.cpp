/*
 * Builds small schema values and checks JSON against them. Each builder sets the type and the
 * bounds or fields that go with it, and check walks schema and value together, calling itself for
 * object members. It stops at the first fault and returns its description, or an empty string when
 * the value fits. Text is decoded as UTF-8 on the way, because its bounds count UTF-16 units, not
 * bytes.
 */
#include "schema.hpp"

#include <cmath>

namespace kirav::app::schema {

Schema text(std::size_t minLength, std::size_t maxLength) {
  Schema s;
  s.type = Schema::Type::Text;
  s.minLength = minLength;
  s.maxLength = maxLength;
  return s;
}

Schema textOrNull(std::size_t minLength, std::size_t maxLength) {
  Schema s = text(minLength, maxLength);
  s.type = Schema::Type::TextOrNull;
  return s;
}

Schema integer(double minimum, double maximum) {
  Schema s;
  s.type = Schema::Type::Integer;
  s.minimum = minimum;
  s.maximum = maximum;
  return s;
}

Schema number(double minimum, double maximum) {
  Schema s = integer(minimum, maximum);
  s.type = Schema::Type::Number;
  return s;
}

Schema boolean() {
  Schema s;
  s.type = Schema::Type::Boolean;
  return s;
}

// A default Schema already has the type Null.
Schema null() { return Schema{}; }

Schema object(std::vector<Field> fields) {
  Schema s;
  s.type = Schema::Type::Object;
  s.fields = std::move(fields);
  return s;
}

// Decodes one character per turn. "ॐ" is E0 A5 90: the lead gives 0, the next bytes bring cp to
// 0x25 and then 0x950, which adds one unit.
std::optional<std::size_t> utf16Length(std::string_view text) {
  std::size_t units = 0;
  std::size_t i = 0;
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  while (i < text.size()) {
    const unsigned char lead = byte(i);
    std::size_t extra = 0;
    char32_t cp = 0;
    if (lead < 0x80) {
      cp = lead;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
      // Leads C0 and C1 are refused because they could only begin overlong forms, so the overlong
      // test below needs no two-byte case.
      extra = 1;
      cp = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      extra = 2;
      cp = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      extra = 3;
      cp = lead & 0x07;
    } else {
      return std::nullopt;
    }
    // The last byte needed is at i + extra. With a three-byte lead at 0 in a two-byte text, 0 + 2
    // >= 2 refuses it before byte() reads past the end.
    if (extra > 0 && i + extra >= text.size()) return std::nullopt;
    for (std::size_t k = 1; k <= extra; ++k) {
      const unsigned char c = byte(i + k);
      if ((c & 0xC0) != 0x80) return std::nullopt;
      cp = (cp << 6) | (c & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
    if ((extra == 2 && cp < 0x800) || (extra == 3 && (cp < 0x10000 || cp > 0x10FFFF)) ||
        (cp >= 0xD800 && cp <= 0xDFFF)) {
      return std::nullopt;
    }
    // UTF-16 writes a character from U+10000 up as a surrogate pair.
    units += cp >= 0x10000 ? 2 : 1;
    i += extra + 1;
  }
  return units;
}

namespace {

std::string checkText(const Schema& schema, const runtime::Json& value) {
  if (!value.is_string()) return "expected text";
  const auto& s = value.get_ref<const std::string&>();
  const auto length = utf16Length(s);
  if (!length) return "not UTF-8";
  if (*length < schema.minLength) return "too short";
  if (*length > schema.maxLength) return "too long";
  return {};
}

}  // namespace

std::string check(const Schema& schema, const runtime::Json& value) {
  switch (schema.type) {
    case Schema::Type::Null:
      return value.is_null() ? std::string{} : "expected null";
    case Schema::Type::Boolean:
      return value.is_boolean() ? std::string{} : "expected a boolean";
    case Schema::Type::Text:
      return checkText(schema, value);
    case Schema::Type::TextOrNull:
      return value.is_null() ? std::string{} : checkText(schema, value);
    case Schema::Type::Integer:
    case Schema::Type::Number: {
      if (!value.is_number()) return "expected a number";
      // The value is judged as a double whatever its JSON form, so 5.0 passes as an integer and
      // 1.5 does not.
      const double x = value.get<double>();
      // This must come before the range test: NaN compares false with both bounds and would pass
      // as a Number.
      if (!std::isfinite(x)) return "not finite";
      if (schema.type == Schema::Type::Integer && std::trunc(x) != x) return "expected an integer";
      if (x < schema.minimum || x > schema.maximum) return "out of range";
      return {};
    }
    case Schema::Type::Object: {
      if (!value.is_object()) return "expected an object";
      // Present members are checked before absent ones are looked for, so an unknown key is
      // reported ahead of a missing one.
      for (const auto& [key, member] : value.items()) {
        const Field* field = nullptr;
        for (const auto& f : schema.fields) {
          if (f.key == key) field = &f;
        }
        if (!field) return "unknown key";
        // Each level puts its key in front, so a nested fault reads like "place: latitude: out of
        // range".
        if (auto fault = check(field->schema, member); !fault.empty()) return field->key + ": " + fault;
      }
      for (const auto& f : schema.fields) {
        // An optional field may be left out, but when present, even as null, it has already been
        // checked against its schema.
        if (f.required && !value.contains(f.key)) return f.key + ": missing";
      }
      return {};
    }
  }
  return "unknown schema";
}

}  // namespace kirav::app::schema
