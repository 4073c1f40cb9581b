/*
 * Builds checks for JSON values out of small rules and combines them into larger ones. check and
 * validate start a Walk and run the outermost rule; a rule runs its inner schemas on parts of the
 * input, writes the accepted value to out and returns false at a failure. The Walk carries the
 * path to the current value, the recorded error and the build flag that says whether a result is
 * wanted. The result can differ from the input: texts may be trimmed, defaults added and members
 * reordered.
 */
#include "kirav/runtime/json-schema.hpp"

#include <cmath>
#include <exception>

#include "kirav/runtime/js-string.hpp"
#include "kirav/runtime/number-text.hpp"

namespace kirav::runtime::schema {
namespace {

using detail::Walk;

std::string counted(std::size_t n, std::string_view one, std::string_view many) {
  return std::to_string(n) + " " + std::string(n == 1 ? one : many);
}

bool isPlainName(std::string_view key) {
  if (key.empty()) return false;
  for (char c : key) {
    const bool plain =
        (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '$' || c == '-';
    if (!plain) return false;
  }
  return true;
}

// Pushes a path step for the duration of a scope.
class Step {
 public:
  // A failure takes its path from the steps alive at that moment, so walk.fail must be called
  // while the Step for the offending part is in scope. The destructor also runs when a rule
  // throws, which keeps pushes and pops balanced.
  Step(Walk& walk, std::string_view key) : walk_(walk) { walk_.path.push_back({key}); }
  Step(Walk& walk, std::size_t index) : walk_(walk) { walk_.path.push_back({{}, index}); }
  ~Step() { walk_.path.pop_back(); }
  Step(const Step&) = delete;
  Step& operator=(const Step&) = delete;

 private:
  Walk& walk_;
};

std::string listOfTexts(const std::vector<std::string>& texts) {
  constexpr std::size_t kShown = 8;
  std::string out;
  for (std::size_t i = 0; i < texts.size() && i < kShown; ++i) {
    if (i > 0) out += ", ";
    out += writeJson(Json(texts[i]));
  }
  if (texts.size() > kShown) out += ", ...";
  return out;
}

}  // namespace

namespace detail {

// Records the message with the path as it stands now and returns false, so that a rule can return
// the call directly. A later call replaces an earlier error.
bool Walk::fail(std::string message) {
  error = JsonError{pathText(), std::move(message)};
  return false;
}

// The steps items, 2, name give items[2].name. An index of npos marks a step as a key; an empty
// key is not a plain name and comes out as [""].
std::string Walk::pathText() const {
  std::string out;
  for (const auto& step : path) {
    if (step.index != std::string::npos) {
      out += "[" + std::to_string(step.index) + "]";
    } else if (isPlainName(step.key)) {
      if (!out.empty()) out.push_back('.');
      out += step.key;
    } else {
      // A key from outside may be anything: quoted, and cut so the message stays short.
      out += "[" + writeJson(Json(truncateUtf16(step.key, 40))) + "]";
    }
  }
  return out;
}

}  // namespace detail

namespace {
using Kind = Description::Kind;

std::shared_ptr<const Description> described(Description d) {
  return std::make_shared<const Description>(std::move(d));
}

const std::shared_ptr<const Description>& customDescription() {
  static const auto custom = described({});
  return custom;
}
}  // namespace

Schema::Schema(Rule rule) : Schema(std::move(rule), customDescription()) {}

Schema::Schema(Rule rule, std::shared_ptr<const Description> description)
    : rule_(std::make_shared<const Rule>(std::move(rule))), description_(std::move(description)) {}

JsonResult Schema::check(const Json& value) const {
  Walk walk;
  Json out;
  try {
    if (run(value, out, walk)) return out;
  } catch (const std::exception&) {
    // A rule that throws (a refinement, an allocation) fails the check, never the caller.
    if (walk.error.message.empty()) walk.fail("value could not be checked");
  }
  return walk.error;
}

std::optional<JsonError> Schema::validate(const Json& value) const {
  Walk walk;
  walk.build = false;
  Json ignored;
  try {
    if (run(value, ignored, walk)) return std::nullopt;
  } catch (const std::exception&) {
    // Unwinding has already destroyed the Steps, so this error has an empty path even when the
    // exception came from deep inside the value.
    if (walk.error.message.empty()) walk.fail("value could not be checked");
  }
  return walk.error;
}

// Runs this schema first and calls accept only on a value it took, so accept can rely on the type
// and on trimming or defaults already applied. The description is passed on unchanged and does not
// mention the refinement.
Schema Schema::refine(std::function<bool(const Json&)> accept, std::string message) const {
  return Schema(
      [inner = *this, accept = std::move(accept), message = std::move(message)](const Json& in, Json& out, Walk& walk) {
        // The refinement judges the accepted value, so it is built even when only checking.
        const bool build = std::exchange(walk.build, true);
        const bool ran = inner.run(in, out, walk);
        // Restored before the early return as well, so that the rest of a check-only walk goes on
        // without building.
        walk.build = build;
        if (!ran) return false;
        bool accepted = false;
        try {
          accepted = accept(out);
        } catch (const std::exception&) {
          // An accept that throws counts as a refusal and gets this refinement's own message and
          // path.
          accepted = false;
        }
        return accepted || walk.fail(message);
      },
      description_);
}

// Lengths are in UTF-16 units and are measured after trimming: with trim on, two spaces count as 0
// and fail a minimum of 1 as blank.
Schema text(TextRules rules) {
  return Schema(
      [rules](const Json& in, Json& out, Walk& walk) {
        if (!in.is_string()) return walk.fail("expected a text");
        const auto& s = in.get_ref<const std::string&>();
        // Tested before trimText, which would replace bad bytes with U+FFFD and let the text
        // through.
        if (!isWellFormedUtf8(s)) return walk.fail("text is not valid UTF-8");
        // Checking alone (walk.build false) copies nothing.
        std::string trimmed = rules.trim ? trimText(s) : std::string();
        const std::string& accepted = rules.trim ? trimmed : s;
        const std::size_t units = utf16Length(accepted);
        if (units > rules.max) return walk.fail("text longer than " + counted(rules.max, "character", "characters"));
        if (units < rules.min) {
          if (units == 0) return walk.fail(rules.trim ? "text is blank" : "text is empty");
          return walk.fail("text shorter than " + counted(rules.min, "character", "characters"));
        }
        // accepted may refer to trimmed, so it must not be read after this move.
        if (walk.build) out = rules.trim ? Json(std::move(trimmed)) : in;
        return true;
      },
      described({.kind = Kind::text, .text = rules}));
}

Schema boolean() {
  return Schema(
      [](const Json& in, Json& out, Walk& walk) {
        if (!in.is_boolean()) return walk.fail("expected a boolean");
        if (walk.build) out = in;
        return true;
      },
      described({.kind = Kind::boolean}));
}

Schema number(NumberRules rules) {
  return Schema(
      [rules](const Json& in, Json& out, Walk& walk) {
        if (!in.is_number()) return walk.fail("expected a number");
        const double d = in.get<double>();
        // NaN would pass both range tests below, since comparisons with it are false.
        if (!std::isfinite(d)) return walk.fail("number is not finite");
        if (d < rules.min) return walk.fail("number below " + numberToString(rules.min));
        if (d > rules.max) return walk.fail("number above " + numberToString(rules.max));
        if (walk.build) out = d;
        return true;
      },
      described({.kind = Kind::number, .number = rules}));
}

// Takes signed, unsigned and floating-point input, so 3.0 passes and comes out as the integer 3,
// while 3.5 is refused.
Schema integer(int64_t min, int64_t max) {
  return Schema(
      [min, max](const Json& in, Json& out, Walk& walk) {
        int64_t v = 0;
        // is_number_integer is also true for unsigned values, so they are excluded here; their own
        // branch deals with values too large for int64_t.
        if (in.is_number_integer() && !in.is_number_unsigned()) {
          v = in.get<int64_t>();
        } else if (in.is_number_unsigned()) {
          const auto u = in.get<uint64_t>();
          if (u > static_cast<uint64_t>(max)) return walk.fail("integer above " + std::to_string(max));
          v = static_cast<int64_t>(u);
        } else if (in.is_number_float()) {
          const double d = in.get<double>();
          if (!std::isfinite(d) || std::trunc(d) != d) return walk.fail("expected an integer");
          // Doubles at or past 2^63 are outside every int64 range.
          if (d >= 9223372036854775808.0) return walk.fail("integer above " + std::to_string(max));
          // -2^63 itself fits in int64_t and passes. Both range tests must come before the cast,
          // which is undefined for a double out of range.
          if (d < -9223372036854775808.0) return walk.fail("integer below " + std::to_string(min));
          v = static_cast<int64_t>(d);
        } else {
          return walk.fail("expected an integer");
        }
        if (v < min) return walk.fail("integer below " + std::to_string(min));
        if (v > max) return walk.fail("integer above " + std::to_string(max));
        if (walk.build) out = v;
        return true;
      },
      described({.kind = Kind::integer, .integerMin = min, .integerMax = max}));
}

Schema oneOf(std::vector<std::string> texts) {
  // Copied before the lambda's capture moves texts away; the schema factories below fill their
  // description first for the same reason.
  Description d{.kind = Kind::oneOf, .texts = texts};
  return Schema(
      [texts = std::move(texts)](const Json& in, Json& out, Walk& walk) {
        if (in.is_string()) {
          const auto& s = in.get_ref<const std::string&>();
          for (const auto& t : texts)
            if (s == t) {
              if (walk.build) out = in;
              return true;
            }
        }
        return walk.fail("expected one of " + listOfTexts(texts));
      },
      described(std::move(d)));
}

Schema literal(Json value) {
  Description d{.kind = Kind::literal, .literal = value};
  return Schema(
      [value = std::move(value)](const Json& in, Json& out, Walk& walk) {
        // Booleans and numbers are told apart (JSON true is not 1).
        const bool sameKind = in.is_boolean() == value.is_boolean() && in.is_number() == value.is_number();
        if (!sameKind || in != value) return walk.fail("expected " + writeJson(value));
        // The schema's own value is written, so an input of 1.0 accepted for the literal 1 comes
        // out as 1.
        if (walk.build) out = value;
        return true;
      },
      described(std::move(d)));
}

Schema nullable(Schema inner) {
  Description d{.kind = Kind::nullable, .items = {inner}};
  return Schema(
      [inner = std::move(inner)](const Json& in, Json& out, Walk& walk) {
        // Null is settled here and never reaches inner, even if inner would refuse it.
        if (in.is_null()) {
          if (walk.build) out = nullptr;
          return true;
        }
        return inner.run(in, out, walk);
      },
      described(std::move(d)));
}

Schema list(Schema item, ListRules rules) {
  Description d{.kind = Kind::list, .list = rules, .items = {item}};
  return Schema(
      [item = std::move(item), rules](const Json& in, Json& out, Walk& walk) {
        if (!in.is_array()) return walk.fail("expected a list");
        if (in.size() > rules.max) return walk.fail("list longer than " + counted(rules.max, "item", "items"));
        if (in.size() < rules.min) {
          if (in.empty()) return walk.fail("list is empty");
          return walk.fail("list shorter than " + counted(rules.min, "item", "items"));
        }
        Json result = Json::array();
        if (walk.build) result.get_ref<Json::array_t&>().reserve(in.size());
        for (std::size_t i = 0; i < in.size(); ++i) {
          Step step(walk, i);
          Json checked;
          // The failing rule recorded its error while the deeper steps were on the path; calling
          // fail here would overwrite it with a shorter one.
          if (!item.run(in[i], checked, walk)) return false;
          if (walk.build) result.push_back(std::move(checked));
        }
        if (walk.build) out = std::move(result);
        return true;
      },
      described(std::move(d)));
}

Schema dictionary(Schema key, Schema value, std::size_t maxEntries) {
  Description d{.kind = Kind::dictionary, .list = {.max = maxEntries}, .items = {key, value}};
  return Schema(
      [key = std::move(key), value = std::move(value), maxEntries](const Json& in, Json& out, Walk& walk) {
        if (!in.is_object()) return walk.fail("expected an object");
        if (in.size() > maxEntries) return walk.fail("more than " + counted(maxEntries, "entry", "entries"));
        Json result = Json::object();
        for (auto it = in.begin(); it != in.end(); ++it) {
          Step step(walk, std::string_view(it.key()));
          Json ignored;
          // The key is checked as a JSON text, but what its schema builds is dropped: a key schema
          // that trims can accept " a", and the entry is still stored under " a".
          if (!key.run(Json(it.key()), ignored, walk)) return false;
          Json checked;
          if (!value.run(it.value(), checked, walk)) return false;
          if (walk.build) result[it.key()] = std::move(checked);
        }
        if (walk.build) out = std::move(result);
        return true;
      },
      described(std::move(d)));
}

// Alternatives are tried in order and the first that accepts wins, so a broad form placed early
// hides later ones. With no alternatives every value fails.
Schema anyOf(std::vector<Schema> alternatives) {
  Description d{.kind = Kind::anyOf, .items = alternatives};
  return Schema(
      [alternatives = std::move(alternatives)](const Json& in, Json& out, Walk& walk) {
        for (const auto& alternative : alternatives) {
          // Each attempt gets its own Walk, so its errors stay out of the outer one and the caller
          // sees one general message at this value's path.
          Walk trial;
          trial.path = walk.path;
          trial.build = walk.build;
          if (alternative.run(in, out, trial)) return true;
        }
        return walk.fail("matches none of the allowed forms");
      },
      described(std::move(d)));
}

Member required(std::string key, Schema schema) {
  return {std::move(key), std::move(schema), Member::Presence::required, nullptr};
}

Member optional(std::string key, Schema schema) {
  return {std::move(key), std::move(schema), Member::Presence::optional, nullptr};
}

// The fallback is used as given when the key is absent and is not run through schema, so it should
// already be a value that schema accepts. A key present with null does not get the fallback; the
// null goes to schema.
Member withDefault(std::string key, Schema schema, Json fallback) {
  return {std::move(key), std::move(schema), Member::Presence::defaulted, std::move(fallback)};
}

// Unknown keys are looked for first, so an object with both an unknown and a missing key reports
// the unknown one. The result lists members in the order declared here, not in that of the input.
Schema object(std::vector<Member> members) {
  Description d{.kind = Kind::object, .members = members};
  return Schema(
      [members = std::move(members)](const Json& in, Json& out, Walk& walk) {
        if (!in.is_object()) return walk.fail("expected an object");
        for (auto it = in.begin(); it != in.end(); ++it) {
          bool known = false;
          for (const auto& m : members) known = known || m.key == it.key();
          if (!known) {
            Step step(walk, std::string_view(it.key()));
            return walk.fail("unknown key");
          }
        }
        // Members are unique, so the result's entries are appended without a search.
        Json result = Json::object();
        // Appending through the underlying container skips the test for an existing key, so the
        // member keys must be distinct or the result holds a key twice.
        auto& entries = static_cast<Json::object_t::Container&>(result.get_ref<Json::object_t&>());
        if (walk.build) entries.reserve(members.size());
        for (const auto& m : members) {
          Step step(walk, std::string_view(m.key));
          const auto found = in.find(m.key);
          if (found == in.end()) {
            if (m.presence == Member::Presence::required) return walk.fail("missing");
            if (walk.build && m.presence == Member::Presence::defaulted) entries.emplace_back(m.key, m.fallback);
            continue;
          }
          Json checked;
          if (!m.schema.run(*found, checked, walk)) return false;
          if (walk.build) entries.emplace_back(m.key, std::move(checked));
        }
        if (walk.build) out = std::move(result);
        return true;
      },
      described(std::move(d)));
}

// The text under the tag selects one alternative, which then checks the whole object, tag
// included. An alternative made with object must therefore list the tag among its members, or the
// tag is refused as an unknown key.
Schema tagged(std::string tag, std::vector<std::pair<std::string, Schema>> alternatives) {
  std::vector<std::string> names;
  for (const auto& [name, _] : alternatives) names.push_back(name);
  Description d{.kind = Kind::tagged, .tag = tag, .forms = alternatives};
  return Schema(
      [tag = std::move(tag), alternatives = std::move(alternatives), names = std::move(names)](const Json& in,
                                                                                               Json& out, Walk& walk) {
        if (!in.is_object()) return walk.fail("expected an object");
        const Schema* chosen = nullptr;
        {
          // This scope ends before the chosen schema runs; otherwise the paths it reports would
          // start with the tag.
          Step step(walk, std::string_view(tag));
          const auto found = in.find(tag);
          if (found == in.end()) return walk.fail("missing");
          if (found->is_string())
            for (const auto& [name, schema] : alternatives)
              if (found->get_ref<const std::string&>() == name) chosen = &schema;
          if (chosen == nullptr) return walk.fail("expected one of " + listOfTexts(names));
        }
        return chosen->run(in, out, walk);
      },
      described(std::move(d)));
}

JsonResult parse(const Schema& schema, std::string_view text, const JsonLimits& limits) {
  JsonResult parsed = parseJson(text, limits);
  // An error from reading the text has an empty path, while one from the schema can name the place
  // in the document.
  if (!parsed) return parsed;
  return schema.check(parsed.value());
}

}  // namespace kirav::runtime::schema
