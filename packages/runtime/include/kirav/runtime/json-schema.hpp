#pragma once
// Strict schemas for JSON that crosses a trust boundary (page and core, stored values,
// service answers). A schema accepts a value and returns it normalised (texts trimmed where
// asked, defaults filled in, members in the schema's order), or a JsonError naming the path
// of the first fault ("profile.name: text longer than 80 characters"). Checking never throws.
//
//   using namespace kirav::runtime::schema;
//   const Schema profile = object({
//       required("version", literal(1)),
//       required("name", text({.min = 1, .max = 80, .trim = true})),
//       required("latitude", number({.min = -90, .max = 90})),
//       optional("tags", list(text({.max = 40}), {.max = 8})),
//       withDefault("gender", oneOf({"male", "female", "other"}), "other"),
//   });
//   JsonResult checked = profile.check(value);   // or parse(profile, text)
//
// Lengths of texts are JavaScript lengths: UTF-16 units of the text (see js-string.hpp).

#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kirav/runtime/json-text.hpp"

namespace kirav::runtime::schema {

namespace detail {
struct Walk;
}
struct Description;

class Schema {
 public:
  // Fills `out` with the accepted value, or records the fault in the walk and returns false.
  using Rule = std::function<bool(const Json& in, Json& out, detail::Walk& walk)>;
  explicit Schema(Rule rule);

  // The normalised value, or the first fault with its path. Never throws.
  JsonResult check(const Json& value) const;
  // The first fault, or nothing when the value is admitted as it is, without building the
  // normalised copy (for values the core made itself: results, event payloads). Never throws.
  std::optional<JsonError> validate(const Json& value) const;
  // This schema, then `accept` on the value it produced; false (or an exception) fails with `message`.
  Schema refine(std::function<bool(const Json&)> accept, std::string message) const;

  // Runs the rule inside another schema's walk (for new building blocks).
  bool run(const Json& in, Json& out, detail::Walk& walk) const { return (*rule_)(in, out, walk); }

  // What the schema admits, for generators of other languages' types. A schema built from a
  // bare rule describes itself as `custom`; a refinement describes its inner schema.
  const Description& describe() const { return *description_; }
  // The same rule with this description (for new building blocks).
  Schema(Rule rule, std::shared_ptr<const Description> description);

 private:
  std::shared_ptr<const Rule> rule_;
  std::shared_ptr<const Description> description_;
};

struct TextRules {
  std::size_t min = 0;  // UTF-16 units, after trimming when `trim` is set
  std::size_t max = 0;  // UTF-16 units; give it: every text is bounded
  bool trim = false;    // the accepted text is the trimmed one (String.prototype.trim)
};
struct ListRules {
  std::size_t min = 0;
  std::size_t max = 0;  // give it: every list is bounded
};
struct NumberRules {
  double min = -std::numeric_limits<double>::infinity();
  double max = std::numeric_limits<double>::infinity();
};

// A JSON string within the rules. Ill-formed UTF-8 is refused.
Schema text(TextRules rules);
// A JSON boolean.
Schema boolean();
// A finite number within [min, max] (JSON integers are numbers too); the result is a double.
Schema number(NumberRules rules = {});
// A number with an integral value in [min, max] (3 and 3.0 alike, as Number.isInteger);
// the result is a JSON integer.
Schema integer(int64_t min, int64_t max);
// One of the given texts, exactly.
Schema oneOf(std::vector<std::string> texts);
// Exactly this value (a version number, a tag).
Schema literal(Json value);
// null, or a value of `inner`.
Schema nullable(Schema inner);
// A JSON array of at most `rules.max` items, each checked by `item` (path "list[3]").
Schema list(Schema item, ListRules rules);
// A JSON object used as a map: at most `maxEntries` members, every key accepted by `key` (a
// text schema; keys are kept as they are) and every value checked by `value`.
Schema dictionary(Schema key, Schema value, std::size_t maxEntries);
// The first alternative that accepts the value; "matches none of the allowed forms" otherwise.
Schema anyOf(std::vector<Schema> alternatives);

// A member of an object schema.
struct Member {
  enum class Presence { required, optional, defaulted };
  std::string key;
  Schema schema;
  Presence presence;
  Json fallback;  // for `defaulted`: the value when the key is absent (not checked)
};
// The member must be present.
Member required(std::string key, Schema schema);
// The member may be absent, and then stays absent (null is a value, not an absence).
Member optional(std::string key, Schema schema);
// The member may be absent, and then takes `fallback`.
Member withDefault(std::string key, Schema schema, Json fallback);

// A JSON object with these members and no others ("unknown key" at the stranger's path).
Schema object(std::vector<Member> members);
// An object told apart by the text member `tag`: the alternative listed under its value
// checks the whole object (and so declares the tag member itself).
Schema tagged(std::string tag, std::vector<std::pair<std::string, Schema>> alternatives);

// What a schema admits. Only the fields of its kind are set.
struct Description {
  enum class Kind {
    custom,
    text,
    boolean,
    number,
    integer,
    oneOf,
    literal,
    nullable,
    list,
    dictionary,
    anyOf,
    object,
    tagged
  };
  Kind kind = Kind::custom;
  TextRules text{};                                     // text
  ListRules list{};                                     // list (and maxEntries of a dictionary in list.max)
  NumberRules number{};                                 // number
  int64_t integerMin = 0, integerMax = 0;               // integer
  std::vector<std::string> texts{};                     // oneOf
  Json literal{};                                       // literal
  std::vector<Schema> items{};                          // nullable, list: the inner; dictionary: key, value; anyOf
  std::vector<Member> members{};                        // object
  std::string tag{};                                    // tagged
  std::vector<std::pair<std::string, Schema>> forms{};  // tagged
};

// parseJson (bounded) and then check.
JsonResult parse(const Schema& schema, std::string_view text, const JsonLimits& limits = {});

namespace detail {
// The path being checked and the first fault; the building blocks push and pop path steps.
struct Walk {
  struct Step {
    std::string_view key;                   // a member's key (it outlives the walk), or
    std::size_t index = std::string::npos;  // a list position when not npos
  };
  std::vector<Step> path;
  JsonError error;
  bool build = true;               // false: only check, leave `out` as it is
  bool fail(std::string message);  // records the fault at the current path; returns false
  std::string pathText() const;
};
}  // namespace detail

}  // namespace kirav::runtime::schema
