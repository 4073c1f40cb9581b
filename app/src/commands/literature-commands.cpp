// The literature screens: the library, the reader, documents, blog posts and favourites. Each
// answers with its screen's snapshot once the query the action started has landed.

#include "command-table.hpp"
#include "kirav/app/literature-controller.hpp"
#include "schemas.hpp"

namespace kirav::app {
namespace {

using namespace runtime::schema;
using runtime::Json;

// Defines the commands of the literature screens as rows that check arguments, call the controller
// and answer with a snapshot. A row ties together a result schema and the controller method that
// waits for the matching screen; this helper is a template so that the type of that method's
// callback is deduced from the pointer. The rows come in groups for the library, reader, documents
// and favourites, with blog posts answered through the document snapshot. The pairing of schema
// and wait method is kept by hand, because the template accepts any combination.
template <class Done>
CommandRow row(std::string_view name, Schema arguments, const Schema& result,
               void (LiteratureController::*settle)(Done), ControllerAction<LiteratureController> action) {
  return settledSnapshotRow<LiteratureController>(name, std::move(arguments), result, &CommandServices::literature,
                                                  settle, std::move(action));
}

// Treats a missing key and an explicit null alike, as nullopt. An empty string is still a value
// and comes back as one. The presence test must come first, since at() needs the key to exist.
std::optional<std::string> optionalText(const Json& a, const char* key) {
  if (!a.contains(key) || a.at(key).is_null()) return std::nullopt;
  return a.at(key).get<std::string>();
}

std::vector<CommandRow> rows() {
  std::vector<CommandRow> out;
  // One flag schema for the library, reader, documents and blog commands, where it defaults to
  // false, so an ordinary open is not a retry.
  const Schema retry = boolean();
  // These are references to schemas built once, so taking them here copies nothing.
  const auto& library = librarySnapshotSchema();
  const auto& reader = readerSnapshotSchema();
  const auto& document = documentSnapshotSchema();
  const auto& favourites = favouritesSnapshotSchema();
  // The library rows pass this with the library schema, so their answer waits for the library's
  // query and not for another screen's.
  const auto L = &LiteratureController::whenLibrarySettled;
  out.push_back(row(
      kLibraryOpen,
      object({withDefault("view", oneOf({"library", "blog"}), "library"), withDefault("retry", retry, false)}), library,
      L, [](LiteratureController& c, const Json& a) { c.openLibrary(textArg(a, "view"), a.at("retry").get<bool>()); }));
  out.push_back(row(kLibrarySearch, object({required("query", text({.max = 400}))}), library, L,
                    [](LiteratureController& c, const Json& a) { c.searchLibrary(textArg(a, "query")); }));
  // The caller names a tag and does not say whether it should be on, so sending the same command
  // twice is not the same as sending it once.
  out.push_back(row(kLibraryToggleTag, object({required("tag", text({.min = 1, .max = 200}))}), library, L,
                    [](LiteratureController& c, const Json& a) { c.toggleLibraryTag(textArg(a, "tag")); }));
  // Without descending the order is ascending. The column is checked against four fixed names
  // before the controller sees it.
  out.push_back(row(kLibrarySort,
                    object({required("column", oneOf({"name", "original", "transliteration", "translation"})),
                            withDefault("descending", boolean(), false)}),
                    library, L, [](LiteratureController& c, const Json& a) {
                      c.sortLibrary(textArg(a, "column"), a.at("descending").get<bool>());
                    }));
  const auto R = &LiteratureController::whenReaderSettled;
  // The path must not be empty and may be up to 2,048 long, the same bound the reader snapshot
  // puts on its own path.
  out.push_back(row(kReaderOpen,
                    object({required("path", text({.min = 1, .max = 2048})), withDefault("retry", retry, false),
                            withDefault("language", oneOf({"en", "hi"}), "en")}),
                    reader, R, [](LiteratureController& c, const Json& a) {
                      // The language arrives as text and is converted here; when the argument is
                      // missing, the default en goes through the same conversion.
                      c.openReader(textArg(a, "path"), a.at("retry").get<bool>(),
                                   runtime::languageOrEnglish(textArg(a, "language")));
                    }));
  out.push_back(row(kReaderSetPreferences,
                    object({optional("focus", boolean()), optional("monochrome", boolean()),
                            optional("expanded", boolean()), optional("fontSize", number({.min = 12, .max = 64})),
                            optional("translation", oneOf({"english", "hindi"}))}),
                    reader, R, [](LiteratureController& c, const Json& a) {
                      // Copies just the members that were sent. With {"fontSize": 20} the patch
                      // carries 20 and the other four fields keep their initial state, so the
                      // controller can tell them from a preference set to false.
                      LiteratureController::PreferencePatch p;
                      if (a.contains("focus")) p.focus = a.at("focus").get<bool>();
                      if (a.contains("monochrome")) p.monochrome = a.at("monochrome").get<bool>();
                      if (a.contains("expanded")) p.expanded = a.at("expanded").get<bool>();
                      if (a.contains("fontSize")) p.fontSize = a.at("fontSize").get<double>();
                      if (a.contains("translation")) p.translation = textArg(a, "translation");
                      c.setReaderPreferences(p);
                    }));
  // Six actions share one argument object, and the schema does not tie the other members to the
  // action: a remove without a key passes, with key as the empty string. delta is limited to -1, 0
  // or 1, so a move asks for one step at most.
  out.push_back(
      row(kReaderEditLayers,
          object({required("action", oneOf({"add", "remove", "move", "change", "source", "retry"})),
                  withDefault("key", text({.max = 80}), ""), withDefault("delta", integer(-1, 1), 0),
                  optional("name", text({.min = 1, .max = 40})), optional("value", text({.min = 1, .max = 64})),
                  optional("enabled", boolean()), optional("source", oneOf({"en", "sa"}))}),
          reader, R, [](LiteratureController& c, const Json& a) {
            LiteratureController::LayerEdit e;
            e.action = textArg(a, "action");
            e.key = textArg(a, "key");
            e.delta = a.at("delta").get<int>();
            // These three stay nullopt when absent, unlike key and delta, which have defaults and
            // are read directly.
            e.name = optionalText(a, "name");
            e.value = optionalText(a, "value");
            e.source = optionalText(a, "source");
            // Tested separately because optionalText handles strings; a missing flag must not be
            // read as false.
            if (a.contains("enabled")) e.enabled = a.at("enabled").get<bool>();
            c.editReaderLayers(e);
          }));
  out.push_back(row(
      kReaderSetPanel, object({required("key", oneOf({"layers", "settings"})), required("open", boolean())}), reader, R,
      [](LiteratureController& c, const Json& a) { c.setReaderPanel(textArg(a, "key"), a.at("open").get<bool>()); }));
  // Shared by toggling and loading a favourite, so both take an id of 1 to 64.
  const Schema verseId = object({required("verseId", text({.min = 1, .max = 64}))});
  // Both favourite commands by verse answer with the reader snapshot and wait for the reader, not
  // for the favourites list.
  out.push_back(row(kFavouriteToggle, verseId, reader, R,
                    [](LiteratureController& c, const Json& a) { c.toggleFavourite(textArg(a, "verseId")); }));
  out.push_back(row(kFavouriteLoad, verseId, reader, R,
                    [](LiteratureController& c, const Json& a) { c.loadFavourite(textArg(a, "verseId")); }));
  const auto D = &LiteratureController::whenDocumentSettled;
  // Both name and chapter may be left out and then arrive as nullopt. A name that is given must
  // have at least one character, whereas chapter may be the empty string.
  out.push_back(row(kDocumentsOpen,
                    object({optional("name", text({.min = 1, .max = 512})), optional("chapter", text({.max = 16})),
                            withDefault("retry", retry, false)}),
                    document, D, [](LiteratureController& c, const Json& a) {
                      c.openDocuments(optionalText(a, "name"), optionalText(a, "chapter"), a.at("retry").get<bool>());
                    }));
  // Uses the document schema and wait method because a blog post is one of the view kinds that the
  // document snapshot accepts.
  out.push_back(row(
      kBlogOpen, object({required("name", text({.min = 1, .max = 512})), withDefault("retry", retry, false)}), document,
      D, [](LiteratureController& c, const Json& a) { c.openBlog(textArg(a, "name"), a.at("retry").get<bool>()); }));
  out.push_back(row(kAuthoredSetScript, object({required("script", text({.min = 1, .max = 32}))}), document, D,
                    [](LiteratureController& c, const Json& a) { c.setReadingScript(textArg(a, "script")); }));
  // more and refresh are independent flags and both default to false, so a call without arguments
  // asks for neither. The wait method is written in place because no other row uses it.
  out.push_back(
      row(kFavouritesOpen, object({withDefault("more", boolean(), false), withDefault("refresh", boolean(), false)}),
          favourites, &LiteratureController::whenFavouritesSettled, [](LiteratureController& c, const Json& a) {
            c.openFavourites(a.at("more").get<bool>(), a.at("refresh").get<bool>());
          }));
  return out;
}

}  // namespace

// The function itself is passed and has internal linkage, so its table is reached through this
// registration.
KIRAV_REGISTER_COMMANDS(rows);

}  // namespace kirav::app
