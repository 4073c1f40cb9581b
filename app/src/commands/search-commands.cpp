// The verse search screen: each command changes the search controller and answers with its
// snapshot; commands that start a search answer once its page has landed (or failed).

#include "command-table.hpp"
#include "kirav/app/search-controller.hpp"
#include "schemas.hpp"

namespace kirav::app {
namespace {

using namespace runtime::schema;
using runtime::Json;

namespace kl = literature;

// settledSnapshotRow gets the controller through CommandServices::search and answers through
// SearchController::whenSettled, so the rows built here differ only in name, arguments and action.
// A command that must answer before the search settles, or with something else than the snapshot,
// needs its own CommandRow.
CommandRow searchRow(std::string_view name, Schema arguments,
                     std::function<void(SearchController&, const Json&)> action) {
  return settledSnapshotRow<SearchController>(name, std::move(arguments), searchSnapshotSchema(),
                                              &CommandServices::search, &SearchController::whenSettled,
                                              std::move(action));
}

// The box holds at most 4,096 characters; a longer text is cut by the controller, so the
// argument may carry up to 4 UTF-8 bytes per character.
Schema typedText() { return text({.max = 4 * kl::maxSearchQueryLength}); }

std::vector<CommandRow> rows() {
  std::vector<CommandRow> out;
  out.push_back(searchRow(
      kSearchOpen,
      object({required("address", text({.min = 1, .max = 32768})), withDefault("language", oneOf({"en", "hi"}), "en")}),
      [](SearchController& c, const Json& a) { c.open(textArg(a, "address"), textArg(a, "language")); }));
  // Leaving goes through the settled path as well, so its answer follows once the controller has
  // no work to wait for.
  out.push_back(searchRow(kSearchLeave, object({}), [](SearchController& c, const Json&) { c.leave(); }));
  // Typing answers at once: the search itself lands later, on the "search" topic.
  out.push_back(CommandRow{
      .name = kSearchType,
      .input = CommandInput::JsonArguments,
      .thread = CommandThread::Core,
      .arguments = object({required("text", typedText()), withDefault("composing", boolean(), false)}),
      .result = searchSnapshotSchema(),
      .argumentsFailure = {},
      .handler =
          [](CommandServices& s, const Json& a, Reply reply) {
            // The snapshot is taken right after type() and whenSettled is not used. Waiting here
            // would hold back the answer to a keystroke until its search had landed.
            auto c = s.search();
            // at() throws on a missing key, so this read relies on the default that the schema
            // gives composing.
            c->type(textArg(a, "text"), a.at("composing").get<bool>());
            reply(Outcome::success(c->snapshot()));
          },
      .raw = {},
  });
  // Takes the same text as typing but waits for the result: the answer shows the hits or the
  // error, not the loading state.
  out.push_back(searchRow(kSearchSubmit, object({required("text", typedText())}),
                          [](SearchController& c, const Json& a) { c.submit(textArg(a, "text")); }));
  out.push_back(searchRow(kSearchToggleLiterature,
                          object({required("name", text({.min = 1, .max = kl::MAX_LITERATURE_NAME_LENGTH}))}),
                          [](SearchController& c, const Json& a) { c.toggleLiterature(textArg(a, "name")); }));
  out.push_back(
      searchRow(kSearchClearLiterature, object({}), [](SearchController& c, const Json&) { c.clearLiterature(); }));
  out.push_back(searchRow(kSearchMore, object({}), [](SearchController& c, const Json&) { c.more(); }));
  out.push_back(searchRow(kSearchPrevious, object({}), [](SearchController& c, const Json&) { c.previous(); }));
  // Both tunings accept 0.1 to 1, the same range that searchSnapshotSchema() allows when the
  // controller reports them back. Change the two places together.
  out.push_back(searchRow(
      kSearchSetControls,
      object({required("alpha", number({.min = 0.1, .max = 1})), required("similarity", number({.min = 0.1, .max = 1})),
              required("script", oneOf({"hk", "devanagari"}))}),
      [](SearchController& c, const Json& a) {
        kl::SearchControls controls;
        // readSearchTuning may give no value, and then the default is used, so setControls still
        // gets a usable number for both settings.
        controls.alpha = kl::readSearchTuning(a.at("alpha")).value_or(kl::DEFAULT_SEARCH_ALPHA);
        controls.similarity = kl::readSearchTuning(a.at("similarity")).value_or(kl::DEFAULT_SEARCH_SIMILARITY);
        // Only two scripts pass the schema, so whatever is not "devanagari" here is "hk".
        controls.script = textArg(a, "script") == "devanagari" ? kl::SearchScript::Devanagari : kl::SearchScript::Hk;
        c.setControls(controls);
      }));
  out.push_back(searchRow(kSearchRetry, object({}), [](SearchController& c, const Json&) { c.retry(); }));
  // The accepted panel names come from the literature library's own list, so a panel added there
  // is accepted here at once. The snapshot schema names its panels one by one and has to be
  // extended by hand.
  std::vector<std::string> panels(std::begin(kl::SEARCH_PANELS), std::end(kl::SEARCH_PANELS));
  out.push_back(
      searchRow(kSearchSetPanel, object({required("panel", oneOf(panels)), required("open", boolean())}),
                [](SearchController& c, const Json& a) { c.setPanel(textArg(a, "panel"), a.at("open").get<bool>()); }));
  out.push_back(
      searchRow(kSearchSetReferenceVisibility, object({required("visible", boolean())}),
                [](SearchController& c, const Json& a) { c.setReferenceVisibility(a.at("visible").get<bool>()); }));
  // Opening a hit: the verse's path when it is one of the hits shown, "not_found" otherwise.
  out.push_back(CommandRow{
      .name = kSearchOpenHit,
      .input = CommandInput::JsonArguments,
      .thread = CommandThread::Core,
      .arguments = object({required("loc", text({.min = 1, .max = 8192}))}),
      .result = object({required("path", text({.min = 1, .max = 8192}))}),
      .argumentsFailure = {},
      .handler =
          [](CommandServices& s, const Json& a, Reply reply) {
            // The result is tested before it is read: an unknown loc gives no path, and reading it
            // anyway would be undefined. The reply carries only the path, so this row neither
            // waits for a search nor sends the hits again.
            const auto path = s.search()->openHit(textArg(a, "loc"));
            if (!path) return reply(Outcome::failure("not_found"));
            reply(Outcome::success(Json{{"path", *path}}));
          },
      .raw = {},
  });
  return out;
}

}  // namespace

KIRAV_REGISTER_COMMANDS(rows);

}  // namespace kirav::app
