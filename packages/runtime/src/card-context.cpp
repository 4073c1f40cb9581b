/*
 * Decides whether a chat card's JSON context is acceptable. cardContextFault first validates it
 * against a schema that is built once and shared, then limits the length of the whole context as
 * written JSON. Date-times inside the schema go through isIsoDateTime, a strict reader that works
 * on fixed positions and accepts only times ending in "Z".
 */
#include "kirav/runtime/card-context.hpp"

#include "kirav/runtime/js-string.hpp"

namespace kirav::runtime {

namespace {

// The length test comes first, so callers may ask about positions past the end and get false.
bool digits(std::string_view t, std::size_t at, std::size_t n) {
  if (at + n > t.size()) return false;
  for (std::size_t i = at; i < at + n; ++i)
    if (t[i] < '0' || t[i] > '9') return false;
  return true;
}
// Call only after digits() has accepted the same range; nothing is checked here. The callers read
// at most four digits, so the int cannot overflow.
int number(std::string_view t, std::size_t at, std::size_t n) {
  int v = 0;
  for (std::size_t i = at; i < at + n; ++i) v = v * 10 + (t[i] - '0');
  return v;
}

schema::Schema dateTime() {
  // The lambda reads the value as a string, so it depends on the text schema to refuse other
  // types.
  return schema::text({.max = 64})
      .refine([](const Json& v) { return isIsoDateTime(v.get_ref<const std::string&>()); }, "invalid ISO date-time");
}

}  // namespace

bool isIsoDateTime(std::string_view t) noexcept {
  // YYYY-MM-DDTHH:MM(:SS(.f+)?)?Z, with the day checked against its month (Gregorian leap years)
  if (t.size() < 17 || !digits(t, 0, 4) || t[4] != '-' || !digits(t, 5, 2) || t[7] != '-' || !digits(t, 8, 2) ||
      t[10] != 'T' || !digits(t, 11, 2) || t[13] != ':' || !digits(t, 14, 2))
    return false;
  const int month = number(t, 5, 2), day = number(t, 8, 2), hour = number(t, 11, 2), minute = number(t, 14, 2);
  const int year = number(t, 0, 4);
  // 2024 and 2000 are leap years, 1900 is not: it divides by 100 but not by 400.
  const bool leap = year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // The month must be judged before the next line uses it as an index into kDays.
  if (month < 1 || month > 12 || hour > 23 || minute > 59) return false;
  // The bool adds one day in a leap February, so 2024-02-29 passes (28 + 1) and 2023-02-29 does
  // not.
  if (day < 1 || day > kDays[month - 1] + (month == 2 && leap)) return false;
  // Position 16 follows the minutes. In "2024-02-29T10:30:05.25Z" the seconds move `at` to 19, the
  // fraction to 22, and there the "Z" must be the last character. A second of 60 is refused.
  std::size_t at = 16;
  if (at < t.size() && t[at] == ':') {
    if (!digits(t, at + 1, 2) || number(t, at + 1, 2) > 59) return false;
    at += 3;
    if (at < t.size() && t[at] == '.') {
      const std::size_t start = ++at;
      while (at < t.size() && t[at] >= '0' && t[at] <= '9') ++at;
      if (at == start) return false;
    }
  }
  // An offset such as "+05:30" or anything after the "Z" fails here.
  return at + 1 == t.size() && t[at] == 'Z';
}

const schema::Schema& kiravChatCardContextSchema() {
  using namespace schema;
  // Built on the first call and kept; C++ makes this initialisation run once even when threads
  // arrive together.
  static const Schema instance = [] {
    const auto& L = duzezIRICardContextLimits;
    const Schema detailText = text({.max = L.stringCharacters});
    // A detail is a string, a number or a flat list of strings; nested objects are not offered as
    // a choice.
    const Schema detailValue = anyOf({detailText, number(), list(detailText, {.max = L.detailItems})});
    const Schema query = text({.max = 500});
    return object({
        optional("cardId", text({.max = 160})),
        required("details", dictionary(text({.max = 160}), detailValue, L.detailItems)),
        required("kind", oneOf({"jyotish", "panchang", "literature"})),
        optional("presentation", object({
                                     required("primary", list(text({.max = 160}), {.max = 64})),
                                     optional("collections", list(object({required("key", text({.max = 160})),
                                                                          required("label", text({.max = 500}))}),
                                                                  {.max = 64})),
                                     optional("contextLabel", text({.max = 500})),
                                     optional("scope", text({.max = 1000})),
                                 })),
        optional("replay", object({optional("asOf", dateTime()),
                                   optional("calculationSignature", text({.min = 1, .max = 500}))})),
        optional("searchQuery", query),
        optional("searchOverviewQueries", list(query, {.min = 1, .max = L.queries})),
        optional("searchQueries", list(query, {.min = 1, .max = L.queries})),
        required("title", text({.max = 500})),
    });
  }();
  return instance;
}

// Returns the first fault found as text, or nothing when the context is acceptable.
std::optional<std::string> cardContextFault(const Json& context) {
  if (const auto fault = kiravChatCardContextSchema().validate(context)) return fault->text();
  // The budget covers the JSON as written, so keys, quotes and brackets count as well as the
  // values. It is a separate test because many fields, each within its own limit, can still add up
  // to too much.
  if (utf16Length(writeJson(context)) > duzezIRICardContextLimits.characters)
    return std::string(kCardContextOverBudget);
  return std::nullopt;
}

}  // namespace kirav::runtime
