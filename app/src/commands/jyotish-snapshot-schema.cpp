// The Jyotish workspace's snapshot as the page receives it: every member, text and list bounded.

#include "kirav/app/jyotish-study.hpp"
#include "kirav/app/panchang-screen.hpp"
#include "kirav/jyotish/profile.hpp"
#include "schemas.hpp"

namespace kirav::app {
namespace {

using namespace runtime::schema;

// Builds the validation schema for one Jyotish snapshot out of small functions that return schema
// values. The parts nest: grahas sit in diagram cells and houses, diagrams in a chart, a chart in
// a subject, and two subjects in the snapshot's records. jyotishSnapshotSchema and
// birthplaceSchema are visible outside and hand out a reference to a schema built once, while the
// builders in the unnamed namespace return a new value per call. No builder has to run before
// another, since each calls what it needs.
constexpr std::size_t kLabel = 400;
constexpr std::size_t kProse = 4000;
// Where an id has to name something, its use adds a minimum of 1; errorName and the message ids
// leave the minimum out.
constexpr std::size_t kId = 64;

Schema choiceSchema() {
  return object({required("id", text({.min = 1, .max = kId})), required("label", text({.max = kLabel}))});
}

// Appends two members that differ by the suffix Id, so "error" yields error and errorId. Both keys
// must be present and each value may be null on its own; the schema does not ask that they be null
// together. Callers pass the vector they are still filling, before object() takes it.
void messageMembers(std::vector<Member>& members, const std::string& key) {
  members.push_back(required(key, nullable(text({.max = kProse}))));
  members.push_back(required(key + "Id", nullable(text({.max = kId}))));
}

// The list stops at 9 entries. isRetrograde must be present while motion may be left out, and
// nothing here compares the two, so a producer that sends both has to keep them in agreement.
Schema grahasSchema() {
  return list(object({required("planet", text({.min = 1, .max = kId})), required("name", text({.max = kLabel})),
                      required("abbreviation", text({.max = 8})), required("symbol", text({.max = 8})),
                      required("isRetrograde", boolean()), optional("motion", oneOf({"retrograde", "direct"}))}),
              {.max = 9});
}

// The limit of 10,000 equals the largest canvas the diagram geometry allows, and negative
// coordinates pass too.
Schema pointSchema() {
  return object({required("x", number({.min = -1e4, .max = 1e4})), required("y", number({.min = -1e4, .max = 1e4}))});
}

// One shape serves north and south: the optional members are not tied to style, so outline, row
// and column are accepted under either. Mind the two ways of counting: houses run from 1 to 12 but
// signs from 0 to 11, so a sign of 12 fails. There must be exactly 12 cells, and a cell's row and
// column stop at 4 although geometry admits up to 16 of each.
Schema diagramSchema() {
  return object({
      required("style", oneOf({"north", "south"})),
      required("chartId", text({.min = 1, .max = 8})),
      required("lagnaSign", integer(0, 11)),
      required("geometry", object({required("centrePanelWidth", number({.min = 0, .max = 1})),
                                   required("centrePanelMaxHeight", number({.min = 0, .max = 1})),
                                   optional("canvas", number({.min = 1, .max = 10'000})),
                                   optional("cellLabelWidth", number({.min = 0, .max = 1})),
                                   optional("rows", integer(1, 16)), optional("columns", integer(1, 16))})),
      required("cells",
               list(object({required("house", integer(1, 12)), required("sign", integer(0, 11)),
                            required("signName", text({.max = kLabel})), required("signSymbol", text({.max = 8})),
                            required("tint", oneOf({"none", "lagna", "occupied"})), required("selected", boolean()),
                            required("grahas", grahasSchema()), optional("centre", pointSchema()),
                            optional("outline", list(pointSchema(), {.max = 8})), optional("row", integer(1, 4)),
                            optional("column", integer(1, 4)),
                            optional("glyphScale", oneOf({"normal", "small", "smaller"}))}),
                    {.min = 12, .max = 12})),
      required("centre", object({required("house", integer(1, 12)), required("sign", integer(0, 11)),
                                 required("signName", text({.max = kLabel})), required("grahas", grahasSchema()),
                                 required("columns", integer(1, 3)), required("glyphAboveName", boolean())})),
  });
}

// Both diagrams are required, so a chart that lacks one fails as a whole. The houses list stands
// apart from the diagrams, carries its own isLagna flag and, like the cells, must hold exactly 12
// entries.
Schema chartSchema() {
  return object({
      required("id", text({.min = 1, .max = kId})),
      required("title", text({.max = kLabel})),
      required("description", text({.max = kLabel})),
      required("introduction", text({.max = kProse})),
      required("reference", text({.max = kProse})),
      required("facts",
               list(object({required("id", text({.min = 1, .max = kId})), required("label", text({.max = kLabel})),
                            required("value", text({.max = kLabel}))}),
                    {.max = 4})),
      required("north", diagramSchema()),
      required("south", diagramSchema()),
      required("houses", list(object({required("house", integer(1, 12)), required("label", text({.max = 8})),
                                      required("isLagna", boolean()), required("sign", integer(0, 11)),
                                      required("signName", text({.max = kLabel})), required("grahas", grahasSchema())}),
                              {.min = 12, .max = 12})),
  });
}

// The subject as a whole may be null, which differs from a subject that is present with a null
// chart. The name shown and the name in the form take their limit from the same constant, so
// changing it moves both.
Schema subjectSchema() {
  // Kept as a growing vector because the message pairs below are appended before the object is
  // made.
  std::vector<Member> m = {
      required("name", text({.max = jyotish::kMaxProfileNameUnits})),
      required("location", text({.max = jyotish::kMaxLocationUnits})),
      required("form",
               object({required("name", text({.max = jyotish::kMaxProfileNameUnits})),
                       required("gender", oneOf({"", "male", "female"})), required("birthDate", text({.max = 16})),
                       required("birthTime", text({.max = 16})), required("birthplace", birthplaceSchema())})),
      required("phase", oneOf({"idle", "loading", "ready", "error"})),
      required("errorName", text({.max = kId})),
      required("facts",
               list(object({required("id", text({.min = 1, .max = kId})), required("label", text({.max = kLabel})),
                            required("value", text({.max = jyotish::kMaxLocationUnits})),
                            required("detail", text({.max = kProse}))}),
                    {.max = 32})),
      required("chartId", text({.min = 1, .max = 8})),
      required("chartPending", boolean()),
      required("chart", nullable(chartSchema())),
  };
  // The two pairs let a subject and its chart fail separately: error and errorId here, then
  // chartError and chartErrorId.
  messageMembers(m, "error");
  messageMembers(m, "chartError");
  return nullable(object(std::move(m)));
}

// One study view as the page draws it: titled sections of notes, facts, items and a table,
// some behind a show/hide toggle.
Schema studySchema() {
  // Shared by notes, facts, items and table cells, so a new limit here changes them together.
  const Schema line = text({.max = kProse});
  // heading, table and toggle may be null, but their keys must be there. Rows are not measured
  // against the columns: 3 cells under 8 column titles pass. At the limits a study holds 24
  // sections of 64 rows with 8 cells, or 12,288 cells.
  const Schema section = object({
      required("id", text({.min = 1, .max = kId})),
      required("heading", nullable(text({.max = kLabel}))),
      required("notes", list(line, {.max = 8})),
      required("facts", list(object({required("label", text({.max = kLabel})), required("value", line),
                                     required("detail", line)}),
                             {.max = 24})),
      required("items", list(line, {.max = 64})),
      required("table",
               nullable(object({required("columns", list(text({.max = kLabel}), {.max = 8})),
                                required("rows", list(object({required("cells", list(line, {.max = 8})),
                                                              required("status", nullable(text({.max = kId})))}),
                                                      {.max = 64}))}))),
      required("toggle",
               nullable(object({required("show", text({.max = kLabel})), required("hide", text({.max = kLabel})),
                                required("open", boolean()), required("stored", boolean())}))),
  });
  // The study itself may be null. Its error is a single text with no Id partner, which is why
  // messageMembers is not used for it.
  return nullable(object({
      required("view", text({.min = 1, .max = kId})),
      required("phase", oneOf({"loading", "ready", "error"})),
      required("title", text({.max = kLabel})),
      required("error", nullable(text({.max = kProse}))),
      required("sections", list(section, {.max = 24})),
  }));
}

}  // namespace

// subjectSchema calls this before its definition, so it depends on the declaration from an
// included header. The range of 1e9 either way bounds the numbers without confining them to
// degrees: a latitude of 95 passes here.
const runtime::schema::Schema& birthplaceSchema() {
  static const Schema schema = object({
      required("label", text({.max = jyotish::kMaxLocationUnits})),
      required("detail", text({.max = jyotish::kMaxLocationUnits})),
      required("latitude", number({.min = -1e9, .max = 1e9})),
      required("longitude", number({.min = -1e9, .max = 1e9})),
      required("timezone", text({.max = kMaxTimezoneUnits})),
  });
  return schema;
}

const runtime::schema::Schema& jyotishSnapshotSchema() {
  // The lambda runs once, when the static is first initialised, and C++ makes concurrent first
  // callers wait for it. It is needed because the member vector has to be extended before the
  // object is built.
  static const Schema schema = [] {
    const Schema order = oneOf({"self-vara", "partner-vara"});
    // The upper bound of generation is 2^53 - 1, the end of the range in which a JavaScript number
    // holds integers exactly. records may be null as a whole, and inside it personal and partner
    // may each be null too.
    std::vector<Member> m = {
        required("generation", integer(0, 9'007'199'254'740'991)),
        required("language", oneOf({"en", "hi"})),
        required("topView", oneOf({"you", "partner", "panchang"})),
        required("focused", boolean()),
        required("editing", nullable(oneOf({"personal", "partner"}))),
        required("topViews", list(choiceSchema(), {.max = 3})),
        required("studyViews", list(choiceSchema(), {.max = 16})),
        required("studyView", text({.min = 1, .max = kId})),
        required("study", studySchema()),
        required("chalitComparisonOpen", boolean()),
        required("loading", boolean()),
        required("loadingError", boolean()),
        required("records",
                 nullable(object({required("personal", subjectSchema()), required("partner", subjectSchema()),
                                  required("order", order), required("confirmedOrder", nullable(order))}))),
        required("nameDisplay", object({required("sanskrit", boolean()), required("devanagari", boolean())})),
        required("chartChoices", list(choiceSchema(), {.max = 16})),
        required("defaultBirthplace", birthplaceSchema()),
    };
    // Adds storageError and storageErrorId, which carry text, beside loadingError, which is a
    // plain flag.
    messageMembers(m, "storageError");
    return object(std::move(m));
  }();
  return schema;
}

}  // namespace kirav::app
