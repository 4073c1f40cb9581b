// The literature screens' snapshots, strict at every level: every text and list bounded by what
// the views put in them (see literature-views.hpp).

#include "kirav/app/literature-views.hpp"
#include "kirav/runtime/card-context.hpp"
#include "kirav/runtime/js-string.hpp"
#include "schemas.hpp"

namespace kirav::app {

namespace {

using namespace runtime::schema;

// Builds the four snapshot schemas of the literature screens: library, reader, document and
// favourites. Short helpers give common bounds, view builders combine them, and head and plus put
// the same opening members before those of the screen. Authored bodies are the exception to this
// composition: they are trees of varying depth, so a recursive function checks them behind a
// custom schema. The four public functions keep their finished schema in a static and return a
// reference to it.
Schema t(std::size_t max) { return text({.max = max}); }
// Null is accepted as the value, but under required() the key itself must still be present.
Schema nt(std::size_t max) { return nullable(text({.max = max})); }
// The upper bound is 2^53 - 1, the end of the range in which a JavaScript number holds integers
// exactly.
Schema count() { return integer(0, 9'007'199'254'740'991); }
// Used for links inside the views. The reader snapshot's own path and a verse's location are
// bounded separately at 2,048.
Schema path() { return text({.max = 8192}); }
Schema npath() { return nullable(path()); }

// status, error, errorId and generation: what every snapshot starts with.
std::vector<Member> head(std::vector<std::string> statuses) {
  // The statuses are a parameter because the screens differ: the library has no not-found, and
  // favourites have signed-out in its place. error and errorId may each be null independently.
  return {required("generation", count()), required("status", oneOf(std::move(statuses))), required("error", nt(500)),
          required("errorId", nt(64))};
}

// Takes both vectors by value and moves the members of b behind those of a, so the head stays in
// front. Names are not compared: a member given in both would be in the result twice.
std::vector<Member> plus(std::vector<Member> a, std::vector<Member> b) {
  for (auto& m : b) a.push_back(std::move(m));
  return a;
}

Schema crumbs() { return list(object({required("label", t(500)), required("path", path())}), {.max = 8}); }

// saved, pending and error are separate flags, so the schema allows a favourite that is saved and
// pending at once.
Schema favouriteState() {
  return object({required("loaded", boolean()), required("saved", boolean()), required("pending", boolean()),
                 required("error", boolean()), required("message", t(200))});
}

// text and message may both be null, and neither is tied to status, so a reader of this view has
// to check for null even when the status is ready.
Schema layerView() {
  return object({required("key", t(80)), required("name", t(40)), required("label", t(200)),
                 required("caption", nt(200)), required("status", oneOf({"loading", "ready", "error", "hidden"})),
                 required("text", nt(kMaxViewText)), required("message", nt(500))});
}

// original must be a text, while the translations, transliteration and notes may be null.
// favourite is the one member whose key may be missing. The limit of 13 layers matches the limit
// on layer settings in layersView, so the two should be changed together.
Schema verseView() {
  return object({
      required("id", t(160)),
      required("number", count()),
      required("location", t(2048)),
      required("path", path()),
      required("original", t(kMaxViewText)),
      required("language", nt(64)),
      required("sourceLanguage", t(8)),
      required("english", nt(kMaxViewText)),
      required("hindi", nt(kMaxViewText)),
      required("transliteration", nt(kMaxViewText)),
      required("notes", nt(kMaxViewText)),
      required("share", t(kMaxViewText)),
      required("chatContext", nullable(runtime::kiravChatCardContextSchema())),
      required("layers", list(layerView(), {.max = 13})),
      optional("favourite", favouriteState()),
  });
}

// A distribution point is a bare list of exactly two counts, not an object: [3, 20] passes, while
// [3] and [3, 20, 1] fail. The same list limit applies to points and items, but their lengths are
// not compared.
Schema indexView() {
  return object({
      required("kind", oneOf({"books", "chapters", "sections"})),
      required("title", t(kMaxViewText)),
      required("heading", nt(kMaxViewText)),
      required("english", nt(kMaxViewText)),
      required("description", nt(kMaxViewText)),
      required("placeholder", t(100)),
      required("items", list(object({required("number", count()), required("label", t(kMaxViewText)),
                                     required("secondary", nt(kMaxViewText)), required("count", t(100)),
                                     required("path", path()), required("filterText", t(kMaxViewText))}),
                             {.max = kMaxViewList})),
      required("distribution",
               object({required("title", t(200)),
                       required("points", list(list(count(), {.min = 2, .max = 2}), {.max = kMaxViewList}))})),
  });
}

// The six neighbours may each be null, as where nothing comes before or after, but their keys must
// always be sent.
Schema navigation() {
  return object({required("current", t(64)), required("previous", npath()), required("next", npath()),
                 required("previousChapter", npath()), required("nextChapter", npath()),
                 required("previousSection", npath()), required("nextSection", npath())});
}

// kind does not switch the shape: index, verses and navigation are required for each kind, with
// null or a list in place. progress is null or a number from 0 to 100, so 0 stays distinct from no
// progress.
Schema readerView() {
  return object({
      required("kind", oneOf({"index", "verses", "not-found"})),
      required("title", t(kMaxViewText)),
      required("heading", nt(kMaxViewText)),
      required("english", nt(kMaxViewText)),
      required("breadcrumbs", crumbs()),
      required("index", nullable(indexView())),
      required("verses", list(verseView(), {.max = 64})),
      required("navigation", nullable(navigation())),
      required("progress", nullable(number({.min = 0, .max = 100}))),
      required("windows", list(object({required("label", t(32)), required("path", path())}), {.max = 500})),
      optional("single", boolean()),
  });
}

// fontSize has the same range, 12 to 64, as the command that sets it. If the command alone were
// widened, a stored size of 70 would be accepted as input and then fail in the snapshot.
Schema preferencesView() {
  return object({required("focus", boolean()), required("monochrome", boolean()), required("expanded", boolean()),
                 required("fontSize", number({.min = 12, .max = 64})),
                 required("translation", oneOf({"english", "hindi"})), required("ready", boolean()),
                 required("error", nullable(oneOf({"load", "save"})))});
}

// Serves both the options of a single layer and the names on offer, so the limit of 128 applies to
// either list.
Schema optionsList() { return list(object({required("value", t(64)), required("label", t(200))}), {.max = 128}); }

// canAdd is reported as a flag, so the receiver need not work it out from the 13-item limit. error
// names the operation that failed, load or save, and is null otherwise.
Schema layersView() {
  return object({
      required("source", oneOf({"en", "sa"})),
      required("items", list(object({required("key", t(80)), required("name", t(40)), required("value", t(64)),
                                     required("label", t(200)), required("enabled", boolean()),
                                     required("options", optionsList())}),
                             {.max = 13})),
      required("names", optionsList()),
      required("canAdd", boolean()),
      required("ready", boolean()),
      required("error", nullable(oneOf({"load", "save"}))),
  });
}

// An authored body's tree as the page draws it: elements {name, attributes?, children} and
// texts, bounded in depth, parts, names and texts (what the authored reader itself admits).
bool authoredNode(const runtime::Json& n, int depth, std::size_t& nodes) {
  // nodes is shared by reference across the whole walk, so it limits the tree in total, while
  // depth limits one branch. The 40,000th node passes and the next one fails; with the root at
  // depth 0, depth 64 is the last allowed. Testing before anything else also bounds the recursion.
  if (++nodes > 40'000 || depth > 64) return false;
  // Length is counted in UTF-16 units, as JavaScript counts it, so a character outside the basic
  // plane counts as 2. The limit applies to a single text, not to the sum over the tree.
  if (n.is_string()) return runtime::utf16Length(n.get_ref<const std::string&>()) <= 256'000;  // a whole body
  if (!n.is_object()) return false;
  // An unknown key rejects the tree instead of being dropped, because the input is later copied
  // out unchanged.
  for (const auto& [key, value] : n.items())
    if (key != "name" && key != "attributes" && key != "children") return false;
  // size() counts bytes here, unlike the UTF-16 count used for texts, so a name with non-ASCII
  // letters reaches 32 sooner.
  const auto name = n.find("name");
  if (name == n.end() || !name->is_string() || name->get_ref<const std::string&>().size() > 32) return false;
  // Attributes may be missing, but if the key is present its value must be an object; null is
  // refused.
  if (const auto a = n.find("attributes"); a != n.end()) {
    if (!a->is_object() || a->size() > 16) return false;
    for (const auto& [key, value] : a->items()) {
      if (key.size() > 32) return false;
      // For a string the test is whether it is too long, and for other types whether it is neither
      // boolean nor number. Null, lists and nested objects are therefore refused as attribute
      // values.
      if (value.is_string() ? runtime::utf16Length(value.get_ref<const std::string&>()) > 8'192
                            : !(value.is_boolean() || value.is_number()))
        return false;
    }
  }
  // Required even for an element with nothing inside: {"name": "br", "children": []} passes and
  // {"name": "br"} fails.
  const auto children = n.find("children");
  if (children == n.end() || !children->is_array()) return false;
  // Children go one level deeper but keep the same counter. The first bad child ends the walk, and
  // the failure passes up through its parents.
  for (const auto& c : *children)
    if (!authoredNode(c, depth + 1, nodes)) return false;
  return true;
}

// Wraps the recursive check as a schema, so it can be used inside object() and nullable() like the
// others.
Schema authoredTree() {
  return Schema([](const runtime::Json& in, runtime::Json& out, detail::Walk& walk) {
    // Starts at zero for each tree that is checked, so the schema keeps no count from one use to
    // the next.
    std::size_t nodes = 0;
    if (!authoredNode(in, 0, nodes)) return walk.fail("not an authored tree within its bounds");
    // The output is written when the walk is building one; otherwise the call just validates. The
    // tree is copied whole, since the check neither fills defaults nor removes keys.
    if (walk.build) out = in;
    return true;
  });
}

// Used for the blog list in the library and for the previous and next posts of a blog view, so the
// same entry shape appears in both snapshots.
Schema blogEntry() {
  return object({required("name", t(512)), required("path", path()), required("title", t(kMaxViewText)),
                 required("summary", nt(kMaxViewText)), required("date", t(100)), required("shortDate", t(100))});
}

Schema chapterEntry() {
  return object({required("number", count()), required("title", t(kMaxViewText)), required("path", path())});
}

}  // namespace

// items and blogs are both required whichever view is chosen, so the one not in use still has to
// be sent as a list. sort may have a null column, while descending must be a boolean.
const Schema& librarySnapshotSchema() {
  static const Schema schema = object(
      plus(head({"idle", "loading", "ready", "error"}),
           {required("view", oneOf({"library", "blog"})), required("query", t(400)),
            required("tags", list(object({required("name", t(200)), required("selected", boolean())}), {.max = 200})),
            required("sort", object({required("column", nt(32)), required("descending", boolean())})),
            required("items",
                     list(object({required("kind", oneOf({"book", "epic", "hymn"})), required("name", t(kMaxViewText)),
                                  required("path", path()), required("original", nt(kMaxViewText)),
                                  required("english", nt(kMaxViewText)), required("transliteration", nt(kMaxViewText)),
                                  required("tags", list(t(200), {.max = 64}))}),
                          {.max = kMaxViewList})),
            required("total", count()), required("blogs", list(blogEntry(), {.max = kMaxViewList}))}));
  return schema;
}

// Not-found can appear in two places: as the snapshot's status and as the kind of the view. The
// view may be null, but preferences, layers and panels must be present whatever the status.
const Schema& readerSnapshotSchema() {
  static const Schema schema =
      object(plus(head({"idle", "loading", "ready", "error", "not-found"}),
                  {required("path", t(2048)), required("retry", boolean()), required("view", nullable(readerView())),
                   required("preferences", preferencesView()), required("layers", layersView()),
                   required("panels", object({required("layers", boolean()), required("settings", boolean())})),
                   required("signedIn", boolean()), required("notice", nt(200)), required("noticeId", nt(64))}));
  return schema;
}

const Schema& documentSnapshotSchema() {
  // The three view shapes are told apart by a fixed kind. This one lists documents and uses the
  // plural, while a single open document uses "document".
  const Schema documentsView = object(
      {required("kind", literal("documents")),
       required("documents",
                list(object({required("name", t(512)), required("title", t(kMaxViewText)), required("path", path())}),
                     {.max = kMaxViewList}))});
  // content is always a text, and body is the parsed tree or null, so a receiver must be ready to
  // work without the tree. previous and next use the same shape as the chapter list and are null
  // where there is no neighbour.
  const Schema chapterView = object({
      required("kind", literal("document")),
      required("name", t(512)),
      required("title", t(kMaxViewText)),
      required("chapter", object({required("number", count()), required("title", t(kMaxViewText)),
                                  required("content", t(kMaxViewText)), required("body", nullable(authoredTree()))})),
      required("chapters", list(chapterEntry(), {.max = kMaxViewList})),
      required("previous", nullable(chapterEntry())),
      required("next", nullable(chapterEntry())),
      required("canonical", path()),
  });
  const Schema blogView = object({
      required("kind", literal("blog")),
      required("name", t(512)),
      required("title", t(kMaxViewText)),
      required("date", t(100)),
      required("content", t(kMaxViewText)),
      required("body", nullable(authoredTree())),
      required("previous", nullable(blogEntry())),
      required("next", nullable(blogEntry())),
      required("canonical", path()),
  });
  // anyOf accepts a view that fits one of the three shapes, and nullable adds the case of no view.
  // A new kind of view needs its own schema in this list or the snapshot will fail.
  static const Schema schema = object(
      plus(head({"idle", "loading", "ready", "error", "not-found"}),
           {required("retry", boolean()), required("view", nullable(anyOf({documentsView, chapterView, blogView}))),
            required("readingScript", t(32)), required("readingScripts", list(t(32), {.max = 128}))}));
  return schema;
}

// english must be a text here, although a verse in the reader may have it null, so a favourite
// without a translation cannot pass null along. The list stops at 1,000 items, and more is a
// separate flag beside it.
const Schema& favouritesSnapshotSchema() {
  static const Schema schema = object(plus(
      head({"idle", "loading", "ready", "error", "signed-out"}),
      {required("items", list(object({required("id", t(160)), required("number", count()),
                                      required("location", t(2048)), required("path", path()),
                                      required("original", t(kMaxViewText)), required("english", t(kMaxViewText))}),
                              {.max = 1000})),
       required("more", boolean()), required("redirect", nt(64))}));
  return schema;
}

}  // namespace kirav::app
