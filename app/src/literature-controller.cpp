/*
 * Keeps the state behind four screens (library, reader, documents with blog posts, favourites) and
 * publishes it as JSON snapshots. An open call sets a loading status and starts query, which waits
 * for the reading token, runs GraphQL work on the calculation pool and posts the outcome to the
 * core thread, where a land function stores it and settle publishes. Preferences, layers, panels
 * and the reading script sit in stores created on first use, and a change in one publishes again.
 * The state has no lock, so it belongs to the core thread; pool work carries copies, shared
 * pointers and weak pointers instead. A slot's generation drops late answers, while its revision
 * numbers its snapshots.
 */
#include "kirav/app/literature-controller.hpp"

#include <algorithm>
#include <mutex>
#include <set>

#include "kirav/literature/authored.hpp"
#include "kirav/literature/documents.hpp"
#include "kirav/literature/reader-layers.hpp"
#include "kirav/literature/reader-workspace.hpp"
#include "kirav/literature/reader.hpp"
#include "kirav/literature/translation.hpp"
#include "kirav/runtime/js-string.hpp"
#include "kirav/sanskrit/text.hpp"
#include "kirav/sanskrit/transliterate.hpp"

namespace kirav::app {

namespace {

using runtime::Json;
namespace lit = literature;

// Rows asked for at a time. The landing in openFavourites also compares against it: a full page
// means there may be more.
constexpr std::int64_t kFavouritesPage = 4;
// The site whose addresses authored texts and shared verses name.
constexpr std::string_view kSiteOrigin = "https://kirav.sh";
constexpr std::size_t kMaxQueryUnits = lit::MAX_LIBRARY_QUERY_UNITS;

// The tokens the GraphQL client reads on the calculation pool; set on the core thread before
// each request goes out.
class TokenBox {
 public:
  // Both tokens change under one lock, but the getters lock separately, so a reader that calls
  // both can see values from two different set calls.
  void set(std::optional<std::string> account, std::optional<std::string> anonymous) {
    std::lock_guard lock(mutex_);
    account_ = std::move(account);
    anonymous_ = std::move(anonymous);
  }
  std::optional<std::string> account() const {
    std::lock_guard lock(mutex_);
    return account_;
  }
  std::optional<std::string> anonymous() const {
    std::lock_guard lock(mutex_);
    return anonymous_;
  }

 private:
  mutable std::mutex mutex_;
  std::optional<std::string> account_, anonymous_;
};

// The message id of a failed query.
std::string failureId(const lit::GraphqlError& e) {
  // Refused shares the id of a network failure. Cancelled does not get here from query, which
  // returns before asking for an id.
  switch (e.code()) {
    case lit::GraphqlErrorCode::Unavailable:
      return "error.reader-access";
    case lit::GraphqlErrorCode::Timeout:
      return "error.reader-timeout";
    case lit::GraphqlErrorCode::Network:
    case lit::GraphqlErrorCode::Refused:
      return "error.reader-unreachable";
    default:
      return "error.something-went-wrong";
  }
}

// Accepts both a list and a single object under the key: {"blog": [x, y]} gives x, {"blog": {...}}
// gives the object itself. A missing key, an empty list or data that is no object gives a shared
// null, so callers can go on without a check. The result refers into data, which must outlive it.
const Json& firstRow(const Json& data, std::string_view key) {
  static const Json kNull;
  if (!data.is_object()) return kNull;
  const auto it = data.find(key);
  if (it == data.end()) return kNull;
  if (it->is_array()) return it->empty() ? kNull : it->front();
  return *it;
}

// Reads j[a], or j[a][b] when b is given: textOf(row, "name", "original") reads row.name.original.
// A missing key, a value that is not a string and blank text all give nullopt, so a caller's
// value_or fallback covers those cases alike. Longer text is cut to kMaxViewText.
std::optional<std::string> textOf(const Json& j, std::string_view a, std::string_view b = {}) {
  if (!j.is_object()) return std::nullopt;
  auto it = j.find(a);
  if (it == j.end()) return std::nullopt;
  const Json* at = &*it;
  if (!b.empty()) {
    if (!at->is_object()) return std::nullopt;
    auto jt = at->find(b);
    if (jt == at->end()) return std::nullopt;
    at = &*jt;
  }
  if (!at->is_string() || runtime::isBlank(at->get<std::string>())) return std::nullopt;
  return runtime::truncateUtf16(at->get<std::string>(), kMaxViewText);
}

// Where a slot's work stands.
struct Slot {
  // Identity of the newest request. Raising it makes answers of earlier requests stale, whether or
  // not they could still be stopped.
  std::uint64_t generation = 0;
  // Counts the slot's changes; it goes out with each publish and appears in the snapshot as
  // "generation".
  std::uint64_t revision = 0;
  bool busy = false;
  // Starts without a stop state, so request_stop does nothing until a submitted job's own source
  // has been put here.
  std::stop_source stop{std::nostopstate};
  // Callbacks from whenSettled, called by the first changed that finds the slot idle.
  std::vector<LiteratureController::Done> waiting;
};

// An empty errorId means the work succeeded. The value may still be null, which the reader lands
// as not found and documents land as an error.
struct Outcome {
  Json value;
  std::string errorId;
};

}  // namespace

// Must be held by a shared_ptr: timers, store listeners and pool jobs carry weak pointers from
// weak_from_this and do nothing once the object is gone.
struct LiteratureController::Impl : std::enable_shared_from_this<Impl> {
  LiteratureServices services;
  CoreThreads threads;
  Publish publish;
  // Shared with the callbacks inside the client, so a request still running on the pool can read
  // its tokens after this object has been destroyed.
  std::shared_ptr<TokenBox> tokens = std::make_shared<TokenBox>();
  std::shared_ptr<lit::GraphqlClient> client;

  // The library.
  Slot library;
  std::string libraryView = "library";
  std::string libraryStatus = "idle";
  std::string libraryError;
  // The full list as answered. Tags, search and sorting work on copies made for a snapshot and
  // leave this untouched.
  std::vector<lit::LibraryItem> items;
  Json blogs = Json::array();
  std::string libraryQuery;
  std::vector<std::string> selectedTags;
  std::string sortColumn;
  bool sortDescending = false;
  // Set once a list has landed; from then on opening that view without a retry needs no query.
  bool itemsLoaded = false, blogsLoaded = false;

  // The reader.
  Slot reader;
  std::string readerPath;
  std::string readerStatus = "idle";
  std::string readerError;
  bool readerRetry = false;
  Json readerView;

  // The reader's preferences and layers, loaded with the first reader view.
  std::shared_ptr<runtime::KeyValueStore> storage;
  // Doubles as the sign that ensureReaderStores has run.
  std::unique_ptr<runtime::PreferenceStore<lit::ReaderPreferences>> preferences;
  std::unique_ptr<runtime::PreferenceStore<lit::ReaderLayerConfig>> layers;
  std::unique_ptr<lit::ReaderWorkspaceStore> workspace;  // which panels are open
  // Filled together with the stores; layer options and labels are looked up in it.
  std::vector<lit::LayerOption> schemes;
  bool expanded = false;  // the expanded view lasts for this run only

  // Documents and blog posts, and the script their Devanagari passages are read in.
  std::unique_ptr<runtime::PreferenceStore<std::string>> readingScript;
  Slot document;
  std::string documentStatus = "idle";
  std::string documentError;
  bool documentRetry = false;
  Json documentView;

  // Favourites.
  Slot favourites;
  std::shared_ptr<lit::FavoriteStore> favoriteStore;
  std::string favouritesStatus = "idle";
  std::string favouritesError;
  std::string notice;
  Json favouriteRows = Json::array();
  bool favouritesMore = false;
  // What the core thread knows of each verse, by verse id. The pool works on favoriteStore, and
  // its result is copied in here.
  std::map<std::string, lit::FavoriteState, std::less<>> favoriteStates;

  Impl(LiteratureServices s, CoreThreads t, Publish p)
      : services(std::move(s)), threads(std::move(t)), publish(std::move(p)) {
    // Without an endpoint or an HTTP client there is no GraphQL client, and every query lands at
    // once with "error.reader-unreachable".
    if (!services.graphqlEndpoint.empty() && services.http) {
      lit::GraphqlClientOptions o;
      o.http = services.http;
      o.endpoint = services.graphqlEndpoint;
      o.timeout = std::chrono::milliseconds(services.queryTimeoutMs);
      // These callbacks capture the token box and not this object: they are called from the pool,
      // where this object may already be gone.
      o.tokens.account = [tokens = tokens] { return tokens->account(); };
      o.tokens.anonymous = [tokens = tokens] { return tokens->anonymous(); };
      // The executor outlives the controllers (the bridge stops it first): held, not owned.
      if (threads.core) o.timers = std::shared_ptr<runtime::Executor>(threads.core, [](runtime::Executor*) {});
      client = std::make_shared<lit::GraphqlClient>(std::move(o));
    }
  }

  // Creates the reader's stores once and does nothing on later calls or without a core executor.
  // It cannot be part of the constructor, because weak_from_this gives an empty pointer there and
  // the listeners would never reach this object.
  void ensureReaderStores() {
    if (preferences || !threads.core) return;
    // With no store supplied, choices are kept in memory and end with the run.
    storage = services.store ? services.store : std::make_shared<runtime::MemoryKeyValueStore>();
    for (const auto& o : sanskrit::transliterationOptions()) schemes.push_back({o.value, o.label});
    preferences = lit::createReaderPreferencesStore(*threads.core, storage);
    layers = lit::createReaderLayersStore(*threads.core, storage, schemes);
    const auto weak = weak_from_this();
    // Layer texts depend on the configuration, so they are rebuilt before the snapshot goes out;
    // the other way round the page would get the old layers. The check on both stores covers a
    // call that comes while they are still being set up.
    const auto told = [weak] {
      if (auto self = weak.lock())
        if (self->preferences && self->layers) {
          self->refreshLayers();
          self->changed(&Impl::reader, kReaderViewTopic);
        }
    };
    workspace = std::make_unique<lit::ReaderWorkspaceStore>(*threads.core, storage);
    preferences->subscribe(told);
    layers->subscribe(told);
    // Opening or closing a panel does not alter any layer text, so a publish is enough.
    workspace->subscribe([weak] {
      if (auto self = weak.lock()) self->changed(&Impl::reader, kReaderViewTopic);
    });
  }

  // Asked anew at each use and not stored, so a sign-in or sign-out shows in the next snapshot or
  // request.
  std::optional<LiteratureAccount> account() const { return services.account ? services.account() : std::nullopt; }

  using Work = std::function<Json(lit::GraphqlClient&, std::stop_token)>;
  using Land = std::function<void(Impl&, Outcome)>;

  // Runs `work` on the pool once the reading token has settled; `land` runs on the core thread
  // unless a later request on the same slot has begun.
  void query(Slot Impl::*which, std::string_view topic, Work work, Land land) {
    // Nothing is published at the start: a snapshot read in the meantime shows the loading status
    // the caller has set. The caller must set that status before this call, because without a
    // client the landing happens before it returns.
    Slot& slot = this->*which;
    // The ticket of this request. If it is 4 and another open call raises the counter to 5, the
    // first answer finds 5 where it expects 4 and is dropped.
    const std::uint64_t mine = ++slot.generation;
    slot.busy = true;
    // Asks the previous job to stop, to spare its work. Correctness does not rest on it: an answer
    // that is already on its way fails the generation check.
    slot.stop.request_stop();
    // This path runs without the pool: land stores the error and settle publishes, all inside the
    // call.
    if (!client) {
      land(*this, {nullptr, "error.reader-unreachable"});
      return settle(which, topic);
    }
    auto weak = weak_from_this();
    auto go = [weak, which, topic, mine, work = std::move(work),
               land = std::move(land)](std::optional<std::string> anonymous) mutable {
      auto self = weak.lock();
      // First check: the token may have taken a while, and a request replaced in the meantime is
      // never sent.
      if (!self || (self.get()->*which).generation != mine) return;
      const auto acct = self->account();
      // Set right before the job is submitted, because the client reads the box only when it
      // sends. A signed-out user leaves the account token empty.
      self->tokens->set(acct ? std::optional(acct->graphqlToken) : std::nullopt, std::move(anonymous));
      (self.get()->*which).stop =
          self->threads.calc->submit([client = self->client, core = self->threads.core, weak, which, topic, mine,
                                      work = std::move(work), land = std::move(land)](std::stop_token stop) mutable {
            // From here to the post the code is on the pool, so it uses its captures only and must
            // not touch the state of Impl.
            Outcome outcome;
            try {
              outcome.value = work(*client, stop);
            } catch (const lit::GraphqlError& e) {
              // A cancelled request lands nothing. When a newer query stopped it, that one settles
              // the slot.
              if (e.code() == lit::GraphqlErrorCode::Cancelled) return;
              outcome.errorId = failureId(e);
            } catch (const std::exception&) {
              outcome.errorId = "error.something-went-wrong";
            }
            // Work can finish normally although a stop was asked for; its outcome is dropped as
            // well.
            if (stop.stop_requested()) return;
            core->post([weak, which, topic, mine, land = std::move(land), outcome = std::move(outcome)]() mutable {
              auto self = weak.lock();
              // Second check, now on the core thread: another request may have begun between the
              // post and this turn.
              if (!self || (self.get()->*which).generation != mine) return;
              land(*self, std::move(outcome));
              self->settle(which, topic);
            });
          });
    };
    // Without a token service the request goes out at once, with no anonymous token.
    if (services.readingToken)
      services.readingToken(std::move(go));
    else
      go(std::nullopt);
  }

  // Busy must be cleared before changed runs, since changed calls the waiting callbacks only for
  // an idle slot.
  void settle(Slot Impl::*which, std::string_view topic) {
    Slot& slot = this->*which;
    slot.busy = false;
    changed(which, topic);
  }

  void changed(Slot Impl::*which, std::string_view topic) {
    Slot& slot = this->*which;
    // Raised before the snapshot is built, so that the "generation" inside it equals the revision
    // given to publish: after revision 7 both say 8.
    ++slot.revision;
    const Json s = snapshotOf(which);
    if (publish) publish(topic, s, slot.revision);
    // While a request runs, a change such as a new preference is published, but the waiting
    // callbacks stay until the answer has landed.
    if (slot.busy) return;
    // The list is taken out before any callback runs: a callback may open something or wait again,
    // which would add to the list being walked.
    auto waiting = std::move(slot.waiting);
    slot.waiting.clear();
    for (auto& done : waiting) done(s);
  }

  // Calls done within this call when the slot is idle, otherwise once it settles, so a caller must
  // be ready for both. An empty callback is ignored.
  void whenSettled(Slot Impl::*which, Done done) {
    if (!done) return;
    Slot& slot = this->*which;
    if (!slot.busy) return done(snapshotOf(which));
    slot.waiting.push_back(std::move(done));
  }

  // Maps a slot to its snapshot. Whatever is not one of the three tested slots is taken as
  // favourites, so a new slot needs its own line here.
  Json snapshotOf(Slot Impl::*which) const {
    if (which == &Impl::library) return librarySnapshot();
    if (which == &Impl::reader) return readerSnapshot();
    if (which == &Impl::document) return documentSnapshot();
    return favouritesSnapshot();
  }

  // --- library ---------------------------------------------------------------------------

  void openLibrary(std::string_view view, bool retry) {
    // Only "blog" selects the posts; any other view name opens the library.
    libraryView = view == "blog" ? "blog" : "library";
    const bool blog = libraryView == "blog";
    // A list already in memory is published again without a query. A retry always asks again, and
    // past the cache.
    if (!retry && (blog ? blogsLoaded : itemsLoaded)) return changed(&Impl::library, kLibraryTopic);
    libraryStatus = "loading";
    libraryError.clear();
    const auto policy = retry ? lit::FetchPolicy::NetworkOnly : lit::FetchPolicy::CacheFirst;
    query(
        &Impl::library, kLibraryTopic,
        [blog, policy](lit::GraphqlClient& c, std::stop_token stop) {
          return c.request(blog ? "ExpoPublishedBlogs" : "Tabs_Query", Json::object(), policy, stop);
        },
        [blog](Impl& self, Outcome o) {
          // Only status and message change on failure; a list loaded earlier stays in place.
          if (!o.errorId.empty()) {
            self.libraryStatus = "error";
            self.libraryError = o.errorId;
            return;
          }
          self.libraryStatus = "ready";
          if (blog) {
            self.blogs = blogListView(o.value);
            self.blogsLoaded = true;
          } else {
            self.items = libraryItemsFromAnswer(o.value);
            self.itemsLoaded = true;
          }
        });
  }

  // Turns {"blog": [...]} into the rows the page shows. openBlog uses it too, to find a post's
  // neighbours, so the order of the answer is kept. It is static because openBlog calls it on the
  // pool.
  static Json blogListView(const Json& data) {
    Json out = Json::array();
    // Mixing a reference with a temporary makes this expression a copy, whose life the const
    // reference extends to the end of the function.
    const Json& rows = data.is_object() && data.contains("blog") ? data["blog"] : Json();
    if (!rows.is_array()) return out;
    for (const Json& row : rows) {
      const auto name = textOf(row, "blog_name");
      // Skips rows without a usable name, names that do not parse as a blog route, and whatever
      // exceeds the view's limit.
      if (!name || !lit::parseBlogRoute(*name) || out.size() >= kMaxViewList) continue;
      // A missing date reaches the two formatting functions as an empty string.
      const std::string created = textOf(row, "created_at").value_or("");
      out.push_back({{"name", *name},
                     {"path", lit::blogPath(*name)},
                     {"title", textOf(row, "name", "original").value_or(*name)},
                     {"summary", textOf(row, "description", "original") ? Json(*textOf(row, "description", "original"))
                                                                        : Json(nullptr)},
                     {"date", lit::blogPublicationDate(created)},
                     {"shortDate", lit::blogNavigationDate(created)}});
    }
    return out;
  }

  // Works out the visible list anew each time, in a fixed order: tag filter, then search ranking,
  // then sorting. Search, tag and sort changes therefore need only a publish and no query.
  Json librarySnapshot() const {
    const Language language = Language::English;
    Json s = Json::object();
    s["generation"] = library.revision;
    s["view"] = libraryView;
    s["status"] = libraryStatus;
    addScreenMessage(s, "error", libraryError, language);
    s["query"] = libraryQuery;
    Json tags = Json::array();
    // Taken from all items and not from the filtered ones, so choosing one tag does not hide the
    // others. At most 200 are sent.
    for (const auto& tag : lit::libraryTags(items))
      if (tags.size() < 200)
        tags.push_back({{"name", runtime::truncateUtf16(tag, 200)},
                        {"selected", std::find(selectedTags.begin(), selectedTags.end(), tag) != selectedTags.end()}});
    s["tags"] = std::move(tags);
    s["sort"] = {{"column", sortColumn.empty() ? Json(nullptr) : Json(sortColumn)}, {"descending", sortDescending}};
    std::vector<lit::LibraryItem> shown = lit::filterLibraryTags(items, selectedTags);
    if (!runtime::isBlank(libraryQuery)) {
      // The index is built over the filtered list, so hit.index points into shown, not into items.
      // The hits replace the list in ranking order, and items without a hit drop out.
      const lit::FuzzyLibraryIndex index(shown);
      std::vector<lit::LibraryItem> ranked;
      for (const auto& hit : index.search(libraryQuery)) ranked.push_back(shown[hit.index]);
      shown = std::move(ranked);
    }
    // Comes last, so a chosen column replaces the ranking of the search. Without a column the
    // ranking, or the original order, stays.
    if (!sortColumn.empty()) {
      // A column name not listed here sorts by name.
      const lit::LibraryColumn column = sortColumn == "original"          ? lit::LibraryColumn::Original
                                        : sortColumn == "transliteration" ? lit::LibraryColumn::Transliteration
                                        : sortColumn == "translation"     ? lit::LibraryColumn::Translation
                                                                          : lit::LibraryColumn::Name;
      shown = lit::sortLibraryItems(shown, column, sortDescending);
    }
    s["items"] = libraryItemsView(shown);
    // Counts the items before filtering, so the page can set it against what is shown.
    s["total"] = items.size();
    s["blogs"] = blogs;
    return s;
  }

  // --- reader ----------------------------------------------------------------------------

  void openReader(std::string_view path, bool retry, Language language) {
    // The stores must exist before an answer lands, because the landing calls refreshLayers, which
    // gives no layers without them.
    ensureReaderStores();
    readerPath = runtime::truncateUtf16(path, 2048);
    readerError.clear();
    readerRetry = false;
    auto parts = lit::readerPathParts(readerPath);
    if (!parts || parts->empty()) {
      // No query is started for a path that cannot be split, so the generation is raised by hand;
      // otherwise a late answer for the previous path would replace the not-found view.
      ++reader.generation;
      readerStatus = "not-found";
      readerView = nullptr;
      return changed(&Impl::reader, kReaderViewTopic);
    }
    readerStatus = "loading";
    const auto policy = retry ? lit::FetchPolicy::NetworkOnly : lit::FetchPolicy::CacheFirst;
    query(
        &Impl::reader, kReaderViewTopic,
        [parts = *parts, policy, language](lit::GraphqlClient& c, std::stop_token stop) -> Json {
          // The first part of the path names the work. Its type is needed first, because it
          // decides how the remaining parts are read and which query serves them.
          const Json found = c.request("literature_Query", {{"literature_name", parts[0]}}, policy, stop);
          const auto typeName = textOf(firstRow(found, "literature"), "literature_type");
          const auto type = typeName ? lit::literatureTypeFromName(*typeName) : std::nullopt;
          if (!type || !lit::validReaderPath(parts, *type)) return nullptr;
          auto route = lit::dispatchReaderRoute(parts, type);
          // For some works the path alone does not tell whether a chapter is split into sections.
          // The route then carries the query that finds out, and the path is checked and routed a
          // second time with the answer.
          if (route.view == lit::ReaderView::NeedsChapterType) {
            const Json chapter = c.request(route.operation, lit::readerQueryVariables(route), policy, stop);
            const auto chapterType = textOf(firstRow(chapter, "chapter"), "chapter_type");
            if (!chapterType) return nullptr;
            // Any other chapter type counts as not sectioned.
            const bool sectioned = *chapterType == "sectioned";
            if (!lit::validReaderPath(parts, *type, sectioned)) return nullptr;
            route = lit::dispatchReaderRoute(parts, type, sectioned);
          }
          // Null is the sign for not found; the landing turns it into that status without an
          // error.
          if (route.view == lit::ReaderView::NotFound || route.operation.empty()) return nullptr;
          const Json data = c.request(route.operation, lit::readerQueryVariables(route), policy, stop);
          Json view = readerViewFromAnswer(route, parts, data, language);
          // The next and previous windows go into the cache now, so that moving on is instant.
          if (view["kind"] == "verses" && view["navigation"].is_object()) {
            // The links are only collected here, under "preload"; the landing takes them out of
            // the view and hands them to preload.
            for (const char* link : {"next", "previous"}) {
              const Json& to = view["navigation"][link];
              if (!to.is_string()) continue;
              const auto next = lit::readerPathParts(to.get<std::string>());
              if (!next) continue;
              // The neighbour is routed with this work's type and this chapter's section setting,
              // without a query. A link that would need a different operation from the current one
              // is not collected.
              const auto r = lit::dispatchReaderRoute(*next, type, route.view == lit::ReaderView::SectionVerses);
              if (r.operation == route.operation) view["preload"].push_back(to);
            }
          }
          return view;
        },
        [](Impl& self, Outcome o) {
          if (!o.errorId.empty()) {
            self.readerStatus = "error";
            self.readerError = o.errorId;
            self.readerRetry = true;
            self.readerView = nullptr;
            return;
          }
          // An answer can be not found in two ways: no value at all, or a view that says so
          // itself.
          if (o.value.is_null() || o.value["kind"] == "not-found") {
            self.readerStatus = "not-found";
            self.readerView = nullptr;
            return;
          }
          self.readerStatus = "ready";
          // Removed before the view is stored, so these paths do not reach the page.
          Json preload = o.value.contains("preload") ? o.value["preload"] : Json::array();
          o.value.erase("preload");
          self.readerView = std::move(o.value);
          // Both calls read readerView, so they follow the assignment above; the publish comes
          // after this landing, through settle, and carries their results.
          self.addFavouriteStates();
          self.refreshLayers();
          self.preload(preload);
        });
  }

  // Neighbouring windows into the cache, on the pool; nothing is published.
  void preload(const Json& paths) {
    if (!client || !paths.is_array()) return;
    std::vector<std::string> list;
    for (const Json& p : paths)
      if (p.is_string()) list.push_back(p.get<std::string>());
    if (list.empty()) return;
    // Holds the client and the paths but not this object, and the slot does not keep its stop
    // source, so opening another page lets it run on.
    threads.calc->submit([client = client, list](std::stop_token stop) {
      for (const auto& path : list) {
        const auto parts = lit::readerPathParts(path);
        // Once a stop is asked for, the remaining paths are passed over without a request.
        if (!parts || stop.stop_requested()) continue;
        try {
          // Repeats the steps of openReader with the cache first, so the lookup of the work,
          // already answered for the open page, can come from the cache.
          const Json found = client->request("literature_Query", {{"literature_name", (*parts)[0]}},
                                             lit::FetchPolicy::CacheFirst, stop);
          const auto typeName = textOf(firstRow(found, "literature"), "literature_type");
          const auto type = typeName ? lit::literatureTypeFromName(*typeName) : std::nullopt;
          if (!type) continue;
          auto route = lit::dispatchReaderRoute(*parts, type);
          if (route.view == lit::ReaderView::NeedsChapterType) {
            const Json chapter =
                client->request(route.operation, lit::readerQueryVariables(route), lit::FetchPolicy::CacheFirst, stop);
            const auto chapterType = textOf(firstRow(chapter, "chapter"), "chapter_type");
            if (!chapterType) continue;
            route = lit::dispatchReaderRoute(*parts, type, *chapterType == "sectioned");
          }
          lit::preloadReaderRoute(*client, route, stop);
        } catch (const std::exception&) {
          // A failed preload costs nothing: the view asks again when it is opened.
        }
      }
    });
  }

  Json readerSnapshot() const {
    const Language language = Language::English;
    Json s = Json::object();
    s["generation"] = reader.revision;
    s["path"] = readerPath;
    s["status"] = readerStatus;
    addScreenMessage(s, "error", readerError, language);
    s["retry"] = readerRetry;
    // Layers are merged into a copy here. readerView itself holds none, so they can be rebuilt
    // without touching the loaded view.
    s["view"] = readerView.is_null() ? Json(nullptr) : withLayers(readerView);
    s["preferences"] = preferencesView();
    s["layers"] = layersView();
    // The reader's panels: open as last left (the layers panel starts closed).
    s["panels"] = {{"layers", workspace ? lit::readerDisclosure(*workspace, "layers", false).open : false},
                   {"settings", workspace ? lit::readerDisclosure(*workspace, "settings", true).open : true}};
    // True as soon as an account is present, whether or not the favourites store has been created.
    s["signedIn"] = account().has_value();
    // The notice in English, and its id for the page's own language.
    s["notice"] = notice.empty() ? Json(nullptr) : Json(msg(notice, Language::English));
    s["noticeId"] = notice.empty() ? Json(nullptr) : Json(notice);
    return s;
  }

  // Before the stores exist it gives the default preferences with ready false, so the page has
  // complete data from the first snapshot. A translation other than "hindi" is reported as
  // "english".
  Json preferencesView() const {
    lit::ReaderPreferences p;
    bool ready = false;
    std::string error;
    if (preferences) {
      const auto& snap = preferences->getSnapshot();
      p = snap.config;
      ready = snap.ready;
      error = runtime::preferenceErrorName(snap.error);
    }
    return Json{{"focus", p.focus},
                {"monochrome", p.monochrome},
                {"expanded", expanded},
                {"fontSize", p.fontSize},
                {"translation", p.translation == "hindi" ? "hindi" : "english"},
                {"ready", ready},
                {"error", error.empty() ? Json(nullptr) : Json(error)}};
  }

  Json optionsView(const std::vector<lit::LayerOption>& options) const {
    Json out = Json::array();
    for (const auto& o : options) out.push_back({{"value", o.value}, {"label", o.label}});
    return out;
  }

  // Like the preferences, falls back to the default layers with ready false while there is no
  // store.
  Json layersView() const {
    lit::ReaderLayerConfig config = lit::defaultReaderLayers();
    bool ready = false;
    std::string error;
    if (layers) {
      const auto& snap = layers->getSnapshot();
      config = snap.config;
      ready = snap.ready;
      error = runtime::preferenceErrorName(snap.error);
    }
    Json items = Json::array();
    for (const auto& layer : config.layers) {
      // The options depend on the source as well as on the kind of layer, so they are worked out
      // for each layer.
      const auto options = lit::readerLayerOptions(layer.name, config.source, schemes);
      // The stored value serves as the label when none of the current options matches it.
      std::string label(layer.value);
      for (const auto& o : options)
        if (o.value == layer.value) label = o.label;
      items.push_back({{"key", layer.key},
                       {"name", std::string(lit::layerNameText(layer.name))},
                       {"value", layer.value},
                       {"label", label},
                       {"enabled", layer.enabled},
                       {"options", optionsView(options)}});
    }
    Json names = Json::array();
    for (auto n : {lit::LayerName::Transliteration, lit::LayerName::Translation, lit::LayerName::DuzeziriContext,
                   lit::LayerName::Google, lit::LayerName::Dharmamitra})
      names.push_back({{"value", std::string(lit::layerNameText(n))}, {"label", std::string(lit::layerNameLabel(n))}});
    // Adding is allowed only once the configuration has loaded and while it is below the limit.
    return Json{{"source", config.source},
                {"items", std::move(items)},
                {"names", std::move(names)},
                {"canAdd", ready && config.layers.size() < lit::READER_LAYER_LIMIT},
                {"ready", ready},
                {"error", error.empty() ? Json(nullptr) : Json(error)}};
  }

  // The layers under each verse of the view: transliterations worked out here, translations
  // from the cache of completed answers; a translation not yet there is loaded on the pool,
  // its text shown as it arrives.
  lit::TranslationCache translationCache;
  std::map<std::string, std::unique_ptr<lit::TranslationResult>, std::less<>> loads;  // by request key
  std::map<std::string, Json, std::less<>> layerViews;                                // by verse id
  std::vector<std::unique_ptr<lit::TranslationResult>> retired;                       // dropped next turn

  // Prepares one verse for two uses that need different text: v.original keeps the stored script,
  // for transliteration, while v.translation.original is what a translation provider gets. The
  // verse is read with [] on a const object, so it must carry "language", "english" and "notes",
  // as strings or null.
  static lit::LayerVerse layerVerseOf(const Json& verse) {
    lit::LayerVerse v;
    const std::string original = runtime::trimText(verse.value("original", ""));
    const std::string language = verse["language"].is_string() ? verse["language"].get<std::string>() : "";
    const auto source = sanskrit::sourceLanguage(language);
    v.original = original;
    v.translation.id = verse.value("id", "");
    v.translation.location = verse.value("location", "");
    v.translation.languageCode = source.code;
    v.translation.hasScheme = source.scheme.has_value();
    v.translation.original = original;
    // Sanskrit stored in a known scheme is sent for translation in Devanagari, whatever script the
    // work uses; other languages go as they are.
    if (source.code == "sa" && source.scheme) {
      try {
        v.translation.original =
            sanskrit::sanitize(sanskrit::transliterateScript(original, *source.scheme, sanskrit::Scheme::Devanagari));
      } catch (const std::exception&) {
        // The conversion failed before the assignment, so the trimmed original stays, and the
        // verse is marked as having no scheme.
        v.translation.hasScheme = false;
      }
    }
    if (verse["english"].is_string())
      v.translation.english = sanskrit::sanitizeTranslation(verse["english"].get<std::string>());
    if (verse["notes"].is_string()) v.translation.description = verse["notes"].get<std::string>();
    return v;
  }

  // Rebuilds the layers of all verses on screen from the configuration, the cache and the running
  // loads, and starts or stops loads to match. It must run whenever one of these or readerView
  // changes. It publishes nothing itself; callers follow it with changed or, in a landing, with
  // settle.
  void refreshLayers() {
    layerViews.clear();
    if (!layers || !readerView.is_object() || !readerView.contains("verses")) return;
    const auto& config = layers->getSnapshot().config;
    // Signed out, hosted providers ask for sign-in; the verified account's access token (the one
    // the literature service takes too) carries its requests.
    const auto acct = account();
    const lit::TranslationSession session =
        acct ? lit::TranslationSession{acct->graphqlToken, true} : lit::TranslationSession{};
    // Keys of the requests this view still waits for; a load whose key is not in it at the end is
    // stopped.
    std::set<std::string> wanted;
    for (const Json& verse : readerView["verses"]) {
      const lit::LayerVerse lv = layerVerseOf(verse);
      const std::string language = verse["language"].is_string() ? verse["language"].get<std::string>() : "";
      // Decides for each configured layer whether it has text, an error, nothing to do or
      // something to load. The callback supplies the transliterations and uses the stored text and
      // language, not the Devanagari copy.
      const auto views = lit::buildVerseLayers(
          lv, config, translationCache, session, [&](const lit::LayerVerse& v, std::string_view scheme) {
            return sanskrit::transliterateReaderLayer(sanskrit::ReaderVerse{v.original, language}, scheme);
          });
      Json list = Json::array();
      for (const auto& view : views) {
        // A layer view carries the key but not the chosen value, so the configured layer is looked
        // up again by key.
        const auto layer = std::find_if(config.layers.begin(), config.layers.end(),
                                        [&](const lit::ReaderLayer& l) { return l.key == view.key; });
        Json l = {{"key", view.key},
                  {"name", std::string(lit::layerNameText(view.name))},
                  {"label", layer != config.layers.end() ? layer->value : std::string()},
                  {"caption", view.caption.empty() ? Json(nullptr) : Json(view.caption)},
                  {"status", "ready"},
                  {"text", nullptr},
                  {"message", nullptr}};
        if (view.name == lit::LayerName::Transliteration) {
          const auto scheme = layer != config.layers.end() ? sanskrit::schemeFromName(layer->value) : std::nullopt;
          // Shows the scheme's readable label in both places instead of its stored name.
          if (scheme) l["label"] = l["caption"] = sanskrit::schemeOptionLabel(*scheme);
        }
        switch (view.state) {
          case lit::VerseLayerView::State::Text:
            l["text"] = runtime::truncateUtf16(view.text, kMaxViewText);
            break;
          case lit::VerseLayerView::State::Error:
            l["status"] = "error";
            l["message"] = runtime::truncateUtf16(view.text, 500);
            break;
          // A skipped layer is shown like an error, but its message may be null when no reason was
          // given.
          case lit::VerseLayerView::State::Skipped:
            l["status"] = "error";
            l["message"] = view.text.empty() ? Json(nullptr) : Json(runtime::truncateUtf16(view.text, 500));
            break;
          case lit::VerseLayerView::State::Loading: {
            l["status"] = "loading";
            if (!view.request) break;
            // The key comes from the request alone, so two layers or verses with the same request
            // share a single load.
            const std::string key = lit::TranslationCache::keyOf(view.request->request);
            wanted.insert(key);
            // Creates an empty entry when there is none. The reference stays valid while other
            // keys are added, as std::map does not move its elements.
            auto& load = loads[key];
            if (!load) startTranslation(key, *view.request, load);
            const auto& snap = load->snapshot();
            // A failed load stays in the map with its error, so refreshing does not start it
            // again; the retry action of editReaderLayers does.
            if (snap.status == lit::TranslationStatus::Error || snap.status == lit::TranslationStatus::Cancelled) {
              l["status"] = "error";
              l["message"] = runtime::truncateUtf16(snap.error.empty() ? "Translation unavailable" : snap.error, 500);
            } else if (!snap.text.empty()) {
              // Text that has arrived so far is shown while the status remains "loading".
              l["text"] = runtime::truncateUtf16(snap.text, kMaxViewText);
            }
            break;
          }
        }
        list.push_back(std::move(l));
      }
      // The verse id ties these layers to the verse; withLayers looks them up under the same id.
      layerViews[verse.value("id", "")] = std::move(list);
    }
    // Loads no verse on screen needs any more are stopped, and dropped once the call that got
    // here has returned: it may be one of their own listeners.
    // They leave the map before they are cancelled: a cancel tells their listener at once, which
    // refreshes the layers again and must not find them (or walk the map being changed here).
    std::vector<std::unique_ptr<lit::TranslationResult>> stopping;
    for (auto it = loads.begin(); it != loads.end();) {
      if (wanted.count(it->first)) {
        ++it;
        continue;
      }
      stopping.push_back(std::move(it->second));
      it = loads.erase(it);
    }
    for (auto& load : stopping) {
      // Loads that have already ended are retired without a cancel.
      if (load->snapshot().status == lit::TranslationStatus::Loading) load->cancel();
      retired.push_back(std::move(load));
    }
    if (!retired.empty())
      threads.core->post([weak = weak_from_this()] {
        if (auto self = weak.lock()) self->retired.clear();
      });
  }

  // Fills the map entry the caller has just made. That entry must exist before the listener runs,
  // because the listener finds its load through the map.
  void startTranslation(const std::string& key, const lit::PlannedTranslation& planned,
                        std::unique_ptr<lit::TranslationResult>& load) {
    load = std::make_unique<lit::TranslationResult>(*threads.core, *threads.calc,
                                                    std::string(lit::providerText(planned.request.provider)));
    const auto weak = weak_from_this();
    // Holds the key and not the load, as the load may have left the map by the time it is called;
    // a missing entry ends the call. Storing a finished text comes before refreshLayers, which
    // then takes it from the cache and no longer wants the load.
    load->subscribe([weak, key, request = planned.request] {
      auto self = weak.lock();
      if (!self) return;
      const auto it = self->loads.find(key);
      if (it == self->loads.end()) return;
      // A finished text goes into the cache; the next refresh retires its load.
      if (it->second->snapshot().status == lit::TranslationStatus::Ready)
        self->translationCache.store(request, it->second->snapshot().text);
      // Each step of the text, and the end, reaches the page as a new snapshot.
      self->refreshLayers();
      self->changed(&Impl::reader, kReaderViewTopic);
    });
    // Captures copies of what the request needs and not this object, so it can go on while this
    // object is destroyed.
    load->start([http = services.http, endpoint = lit::TranslationEndpoint{services.apiBaseUrl, services.development},
                 planned](std::stop_token stop, const lit::TranslationResult::Progress& progress) {
      // Without an HTTP client or a base address the load ends in this error before anything is
      // sent.
      if (!http || endpoint.apiBaseUrl.empty()) throw lit::TranslationError(lit::TRANSLATION_UNAVAILABLE);
      return lit::requestHostedTranslation(*http, endpoint, planned.request, planned.bearer, stop, progress);
    });
  }

  // Takes its own copy of the view. A verse with no layers yet gets an empty list, so the page
  // always finds one.
  Json withLayers(Json view) const {
    if (!view.contains("verses")) return view;
    for (Json& verse : view["verses"]) {
      const auto it = layerViews.find(verse.value("id", ""));
      verse["layers"] = it == layerViews.end() ? Json::array() : it->second;
    }
    return view;
  }

  // Fields the patch leaves empty keep their current value. Expanded goes into a plain member, so
  // it is not written to the store.
  void setReaderPreferences(const LiteratureController::PreferencePatch& patch) {
    ensureReaderStores();
    if (patch.expanded) expanded = *patch.expanded;
    // The new value is built from the store's current one, not from an earlier copy, so other
    // fields are not overwritten. The function refers to the patch, so change must call it before
    // returning.
    preferences->change([&](const lit::ReaderPreferences& p) {
      lit::ReaderPreferences next = p;
      if (patch.focus) next.focus = *patch.focus;
      if (patch.monochrome) next.monochrome = *patch.monochrome;
      if (patch.fontSize) next.fontSize = *patch.fontSize;
      if (patch.translation) next.translation = *patch.translation;
      return next;
    });
    changed(&Impl::reader, kReaderViewTopic);
  }

  void setPanel(std::string_view key, bool open) {
    ensureReaderStores();
    if (workspace) workspace->setDisclosure(key, open);
    changed(&Impl::reader, kReaderViewTopic);
  }

  // Apart from "retry", every action becomes a function from the current configuration to the next
  // one. An unknown action, or one whose data is missing, returns the configuration unchanged.
  void editReaderLayers(const LiteratureController::LayerEdit& e) {
    ensureReaderStores();
    if (e.action == "retry") {
      // A store that failed tries again, and so does every translation that failed.
      if (layers->getSnapshot().error != runtime::PreferenceError::None) layers->retry();
      if (preferences->getSnapshot().error != runtime::PreferenceError::None) preferences->retry();
      for (auto& [key, load] : loads)
        if (load->snapshot().status == lit::TranslationStatus::Error) load->retry();
      refreshLayers();
      return changed(&Impl::reader, kReaderViewTopic);
    }
    // The function below holds this copy and the edit by reference, so change has to run it before
    // it returns.
    const auto schemesCopy = schemes;
    layers->change([&](const lit::ReaderLayerConfig& c) {
      if (e.action == "add") {
        // The first free "layer-<n>" key.
        for (int n = 1; n <= 64; ++n) {
          const std::string key = "layer-" + std::to_string(n);
          if (std::none_of(c.layers.begin(), c.layers.end(), [&](const auto& l) { return l.key == key; }))
            return lit::newReaderLayer(c, key, schemesCopy);
        }
        return c;
      }
      if (e.action == "remove") return lit::removeReaderLayer(c, e.key);
      if (e.action == "move") return lit::moveReaderLayer(c, e.key, e.delta);
      if (e.action == "source" && e.source) return lit::changeReaderLayerSource(c, *e.source, schemesCopy);
      if (e.action == "change") {
        lit::ReaderLayerPatch patch;
        if (e.name) patch.name = lit::layerNameFromText(*e.name);
        // A name that does not match a layer kind leaves everything as it was; it also guards the
        // dereference below.
        if (e.name && !patch.name) return c;
        if (e.name && !e.value) {
          // A new type starts on its first option.
          const auto options = lit::readerLayerOptions(*patch.name, c.source, schemesCopy);
          if (options.empty()) return c;
          patch.value = options.front().value;
        }
        // A value sent along with the name wins over the first option.
        if (e.value) patch.value = *e.value;
        patch.enabled = e.enabled;
        return lit::changeReaderLayer(c, e.key, patch, schemesCopy);
      }
      return c;
    });
    changed(&Impl::reader, kReaderViewTopic);
  }

  // Copies the known states into the loaded view, so it must run again after either of them
  // changes. A verse with no entry gets a default state, which tells the page what has not been
  // loaded yet.
  void addFavouriteStates() {
    if (!readerView.is_object() || !readerView.contains("verses")) return;
    for (Json& v : readerView["verses"]) {
      const std::string id = v.value("id", "");
      const auto it = favoriteStates.find(id);
      const lit::FavoriteState state = it == favoriteStates.end() ? lit::FavoriteState{} : it->second;
      v["favourite"] = {{"loaded", state.loaded},
                        {"saved", state.saved},
                        {"pending", state.pending},
                        {"error", state.error},
                        {"message", state.message}};
    }
  }

  // --- documents and blog posts -------------------------------------------------------------

  void ensureReadingScript() {
    // Created by the first document or blog opened, or by choosing a script. It is separate from
    // the reader's stores, so a document can be read without them.
    if (readingScript || !threads.core) return;
    // Uses the storage the reader has already opened, if there is one.
    if (!storage) storage = services.store ? services.store : std::make_shared<runtime::MemoryKeyValueStore>();
    runtime::PreferenceStoreOptions<std::string> o;
    o.key = std::string(lit::BLOG_SCRIPT_KEY);
    o.defaults = "hk";
    // A stored value that is no longer a known reading script is refused here.
    o.read = [](const Json& v) -> std::optional<std::string> {
      if (!v.is_string() || !sanskrit::isReadingScript(v.get<std::string>())) return std::nullopt;
      return v.get<std::string>();
    };
    o.write = [](const std::string& script) { return Json(script); };
    readingScript = std::make_unique<runtime::PreferenceStore<std::string>>(*threads.core, storage, std::move(o));
    readingScript->subscribe([weak = weak_from_this()] {
      if (auto self = weak.lock()) self->changed(&Impl::document, kDocumentsTopic);
    });
  }

  // Needs no new query: the loaded body stays as written, and the snapshot converts it to the
  // chosen script.
  void setReadingScript(std::string_view script) {
    ensureReadingScript();
    if (readingScript) readingScript->change([&](const std::string&) { return std::string(script); });
    changed(&Impl::document, kDocumentsTopic);
  }

  void openDocuments(std::optional<std::string> name, std::optional<std::string> chapter, bool retry) {
    ensureReadingScript();
    documentStatus = "loading";
    documentError.clear();
    documentRetry = false;
    const auto policy = retry ? lit::FetchPolicy::NetworkOnly : lit::FetchPolicy::CacheFirst;
    // Without a name this lists the documents; with one it opens a chapter. Both land in the same
    // slot, so either replaces the other.
    if (!name) {
      return query(
          &Impl::document, kDocumentsTopic,
          [policy](lit::GraphqlClient& c, std::stop_token stop) {
            const Json data = c.request("DocsDocuments", Json::object(), policy, stop);
            Json list = Json::array();
            if (data.contains("document") && data["document"].is_array())
              for (const Json& row : data["document"]) {
                const auto n = textOf(row, "document_name");
                // A name whose address would collapse ("." or "..") is not listed.
                if (!n || !lit::parseDocumentRoute(*n) || list.size() >= kMaxViewList) continue;
                list.push_back({{"name", *n},
                                {"title", textOf(row, "name", "original").value_or(*n)},
                                {"path", "/profile/docs/" + lit::encodeUriComponent(*n) + "/1"}});
              }
            return Json{{"kind", "documents"}, {"documents", std::move(list)}};
          },
          landDocument);
    }
    const auto route =
        lit::parseDocumentRoute(*name, chapter ? std::optional<std::string_view>(*chapter) : std::nullopt);
    if (!route) {
      // Makes answers for an earlier document stale, since no new query does it here.
      ++document.generation;
      documentStatus = "not-found";
      documentView = nullptr;
      return changed(&Impl::document, kDocumentsTopic);
    }
    query(
        &Impl::document, kDocumentsTopic,
        [route = *route, policy](lit::GraphqlClient& c, std::stop_token stop) -> Json {
          // A route without a chapter opens the first.
          const std::int64_t number = route.chapter.value_or(1);
          const Json data = c.request("DocDocumentReaderQuery",
                                      {{"document_name", route.name}, {"chapter_number", number}}, policy, stop);
          // doc and chapter refer into data, which must stay in place until the view has been
          // built.
          const Json& doc = firstRow(data, "document");
          if (!doc.is_object()) return nullptr;
          const Json& chapter = firstRow(doc, "chapter");
          const auto content = textOf(chapter, "content", "original");
          // Blank content counts as missing too; landDocument turns the null into an error with a
          // retry.
          if (!chapter.is_object() || !content) return nullptr;
          const std::string title = textOf(doc, "name", "original").value_or(route.name);
          const std::string base = "/profile/docs/" + lit::encodeUriComponent(route.name) + "/";
          // Kept in step with chapters: both get one element per accepted row, so an index found
          // in entries is valid in chapters.
          std::vector<lit::DocumentChapterEntry> entries;
          Json chapters = Json::array();
          if (doc.contains("chapters") && doc["chapters"].is_array())
            for (const Json& row : doc["chapters"]) {
              // A row without a number reads as 0 and is skipped by the next line.
              const std::int64_t n = row.value("number", std::int64_t{0});
              if (n <= 0 || chapters.size() >= kMaxViewList) continue;
              const std::string t = textOf(row, "name", "original").value_or("Chapter " + std::to_string(n));
              entries.push_back({n, t});
              chapters.push_back({{"number", n}, {"title", t}, {"path", base + std::to_string(n)}});
            }
          const auto neighbours = lit::documentNeighbors(entries, number);
          const auto body = authoredBody(*content, lit::publicDocumentPath(route.name, number));
          const auto link = [&](std::optional<std::size_t> at) -> Json {
            if (!at) return nullptr;
            return chapters[*at];
          };
          // Copied out before the return statement moves chapters away; afterwards the indexes
          // would point into an emptied list.
          Json previous = link(neighbours.previous), next = link(neighbours.next);
          return Json{{"kind", "document"},
                      {"name", route.name},
                      {"title", title},
                      {"chapter",
                       {{"number", number},
                        {"title", textOf(chapter, "name", "original").value_or("Chapter " + std::to_string(number))},
                        {"content", *content},
                        {"body", body}}},
                      {"chapters", std::move(chapters)},
                      {"previous", std::move(previous)},
                      {"next", std::move(next)},
                      {"canonical", lit::publicDocumentPath(route.name, number)}};
        },
        landDocument);
  }

  void openBlog(std::string_view name, bool retry) {
    ensureReadingScript();
    documentStatus = "loading";
    documentError.clear();
    documentRetry = false;
    const auto parsed = lit::parseBlogRoute(name);
    if (!parsed) {
      // As for documents, a name that does not parse starts no query, so earlier answers are made
      // stale by hand.
      ++document.generation;
      documentStatus = "not-found";
      documentView = nullptr;
      return changed(&Impl::document, kDocumentsTopic);
    }
    const auto policy = retry ? lit::FetchPolicy::NetworkOnly : lit::FetchPolicy::CacheFirst;
    query(
        &Impl::document, kDocumentsTopic,
        [name = *parsed, policy](lit::GraphqlClient& c, std::stop_token stop) -> Json {
          const Json data = c.request("ExpoPublishedBlogReader", {{"blog_name", name}}, policy, stop);
          const Json& post = firstRow(data, "blog");
          const auto content = textOf(post, "content", "original");
          if (!post.is_object() || !content) return nullptr;
          // The answer brings the list of posts under "blogs"; it is wrapped as "blog" to fit
          // blogListView.
          Json list = blogListView(Json{{"blog", data.contains("blogs") ? data["blogs"] : Json::array()}});
          std::vector<std::string> names;
          std::string date;
          // Names are gathered in list order, so the neighbours' indexes fit list. The date comes
          // from the matching row and stays empty when the post is not in the list.
          for (const Json& b : list) {
            names.push_back(b["name"].get<std::string>());
            if (names.back() == name) date = b["date"].get<std::string>();
          }
          const auto neighbours = lit::blogNeighbors(names, name);
          const auto link = [&](std::optional<std::size_t> at) -> Json {
            if (!at) return nullptr;
            return list[*at];
          };
          const Json body = authoredBody(*content, lit::blogPath(name));
          return Json{{"kind", "blog"},
                      {"name", name},
                      {"title", textOf(post, "name", "original").value_or(name)},
                      {"date", date},
                      {"content", *content},
                      {"body", body},
                      {"previous", link(neighbours.previous)},
                      {"next", link(neighbours.next)},
                      {"canonical", lit::blogPath(name)}};
        },
        landDocument);
  }

  // A stored body as the page's tree, its destinations checked against the text's canonical
  // address on the site; null when it cannot be read (the page then offers that address).
  static Json authoredBody(std::string_view content, const std::string& canonicalPath) {
    // Uses no members, because it is called on the pool. For a blog post the canonical address is
    // the site origin followed by blogPath(name).
    lit::AuthoredContext context;
    context.siteOrigin = std::string(kSiteOrigin);
    context.canonicalAddress = context.siteOrigin + canonicalPath;
    auto result = lit::authoredContentTree(content, context);
    return result.tree ? std::move(*result.tree) : Json(nullptr);
  }

  // Each `devanagari` passage in the reading script (as written when it has none).
  Json withReadingScript(Json node, const std::string& script) const {
    // Walks the tree downwards, taking and returning nodes by value, so the caller's tree is
    // rebuilt in place by moves.
    if (!node.is_object()) return node;
    if (node.value("name", "") == "devanagari" && node.contains("attributes") && node["attributes"].is_object()) {
      Json& a = node["attributes"];
      // A passage that names no script is taken as Devanagari. One already in the wanted script is
      // left alone.
      const std::string from = a.value("script", "devanagari");
      if (a.contains("text") && a["text"].is_string() && from != script) {
        a["text"] = sanskrit::transliterateAuthored(a["text"].get<std::string>(), from, script);
        // The new script is recorded with the text, so a further pass reads it correctly.
        a["script"] = script;
      }
    }
    if (node.contains("children") && node["children"].is_array())
      for (Json& c : node["children"]) c = withReadingScript(std::move(c), script);
    return node;
  }

  // Shared by the document list, chapters and blog posts. On an error or an empty answer the
  // previous view is dropped, so old text does not stand beside the message.
  static void landDocument(Impl& self, Outcome o) {
    if (!o.errorId.empty()) {
      self.documentStatus = "error";
      self.documentError = o.errorId;
      self.documentRetry = true;
      self.documentView = nullptr;
      return;
    }
    if (o.value.is_null()) {
      // A missing or empty chapter or post: the notice, with a retry.
      self.documentStatus = "error";
      self.documentError = "error.something-went-wrong";
      self.documentRetry = true;
      self.documentView = nullptr;
      return;
    }
    self.documentStatus = "ready";
    self.documentView = std::move(o.value);
  }

  // The reading script is applied to a copy on each snapshot while documentView keeps the body as
  // written. Changing the script several times thus always converts from the stored text and not
  // from an earlier conversion.
  Json documentSnapshot() const {
    Json s = Json::object();
    s["generation"] = document.revision;
    s["status"] = documentStatus;
    addScreenMessage(s, "error", documentError, Language::English);
    s["retry"] = documentRetry;
    s["view"] = documentView.is_null() ? Json(nullptr) : documentView;
    // Until the store exists, the same default is used that the store itself starts with.
    const std::string script = readingScript ? readingScript->getSnapshot().config : std::string("hk");
    if (s["view"].is_object()) {
      Json& v = s["view"];
      // A blog post has its body at the top of the view, a document inside its chapter. A null
      // body is left null, since it tells the page that the text could not be read.
      if (v.contains("body") && !v["body"].is_null()) v["body"] = withReadingScript(std::move(v["body"]), script);
      if (v.contains("chapter") && v["chapter"].contains("body") && !v["chapter"]["body"].is_null())
        v["chapter"]["body"] = withReadingScript(std::move(v["chapter"]["body"]), script);
    }
    s["readingScript"] = readingScript ? readingScript->getSnapshot().config : std::string("hk");
    Json scripts = Json::array();
    for (auto name : sanskrit::readingScripts()) scripts.push_back(std::string(name));
    s["readingScripts"] = std::move(scripts);
    return s;
  }

  // --- favourites --------------------------------------------------------------------------

  // The store of the signed-in account (a new one when the account changed), or none.
  std::shared_ptr<lit::FavoriteStore> storeFor(const std::optional<LiteratureAccount>& acct) {
    // Signed out, the store and the known states are dropped, so the next account does not see
    // them. A pool job still running keeps the store alive through its own pointer.
    if (!acct || !client) {
      favoriteStore.reset();
      favoriteStates.clear();
      return nullptr;
    }
    // Another user id means another store; states and notice of the previous account go first.
    if (!favoriteStore || favoriteStore->userId() != acct->userId) {
      favoriteStates.clear();
      notice.clear();
      // Announcements come from the pool: each is carried to the core thread.
      favoriteStore = std::make_shared<lit::FavoriteStore>(
          client, acct->userId, [core = threads.core, weak = weak_from_this()](lit::FavoriteNotice n) {
            core->post([weak, n] {
              if (auto self = weak.lock())
                self->announce(n == lit::FavoriteNotice::Added     ? "page.favourite-added"
                               : n == lit::FavoriteNotice::Removed ? "page.favourite-removed"
                                                                   : "error.something-went-wrong");
            });
          });
    }
    return favoriteStore;
  }

  // A short notice: shown, then gone after kNoticeMs on the core's clock.
  static constexpr double kNoticeMs = 4000;
  // Zero means no timer is running.
  std::uint64_t noticeTimer = 0;
  // Takes a message id, despite the parameter's name; readerSnapshot turns it into words. A new
  // notice restarts the time: with one at 0 ms and another at 3000 ms, the second stays until 7000
  // ms, as the first timer is cancelled.
  void announce(std::string text) {
    notice = std::move(text);
    if (noticeTimer) threads.core->cancelTimer(noticeTimer);
    noticeTimer = threads.core->postDelayed(kNoticeMs, [weak = weak_from_this()] {
      if (auto self = weak.lock()) {
        self->noticeTimer = 0;
        self->notice.clear();
        self->changed(&Impl::reader, kReaderViewTopic);
      }
    });
    changed(&Impl::reader, kReaderViewTopic);
  }

  // Toggles or loads one verse in three steps: mark it pending and publish, let the store do the
  // request on the pool, then replace the state with what the store reports. It does not use
  // query, so several verses can be in progress together and the open page's request is not
  // disturbed.
  void favouriteAction(std::string verseId, bool toggle) {
    const auto acct = account();
    auto store = storeFor(acct);
    // Signed out, without a client or with an id that is not a UUID, nothing is sent; the page
    // only gets a fresh snapshot.
    if (!store || !lit::isUuid(verseId)) return changed(&Impl::reader, kReaderViewTopic);
    auto& state = favoriteStates[verseId];
    if (state.pending) return changed(&Impl::reader, kReaderViewTopic);  // a second tap while pending acts once
    state.pending = true;
    // Flipped ahead of the answer only when the current state is really known; otherwise there is
    // nothing to flip and the page shows it as pending.
    if (toggle && state.loaded && !state.error) state.saved = !state.saved;  // shown at once
    addFavouriteStates();
    changed(&Impl::reader, kReaderViewTopic);
    // query is not involved here, so the token has to be set before the job is submitted.
    tokens->set(acct->graphqlToken, std::nullopt);
    threads.calc->submit([store, verseId, toggle, core = threads.core, weak = weak_from_this()](std::stop_token) {
      try {
        if (toggle)
          store->toggle(verseId);
        else
          store->load(verseId);
      } catch (const std::exception&) {
      }
      // Read after success and failure alike. An exception is not passed on; the page learns the
      // result from this state.
      const lit::FavoriteState after = store->get(verseId);
      core->post([weak, verseId, after] {
        auto self = weak.lock();
        if (!self) return;
        // Replaces the whole entry, including the pending mark and the value shown in advance.
        self->favoriteStates[verseId] = after;
        self->addFavouriteStates();
        self->changed(&Impl::reader, kReaderViewTopic);
      });
    });
  }

  void openFavourites(bool more, bool refresh) {
    const auto acct = account();
    if (!acct) {
      // Keeps an answer for the signed-out account from landing later.
      ++favourites.generation;
      favouritesStatus = "signed-out";
      return changed(&Impl::favourites, kFavouritesTopic);
    }
    // Only a plain request for more keeps the rows. The next page starts at their count: with 4
    // rows loaded, offset 4 and limit 4 are sent.
    if (!more || refresh) favouriteRows = Json::array();
    const std::int64_t offset = static_cast<std::int64_t>(favouriteRows.size());
    favouritesStatus = "loading";
    favouritesError.clear();
    query(
        &Impl::favourites, kFavouritesTopic,
        [user = acct->userId, offset, refresh](lit::GraphqlClient& c, std::stop_token stop) {
          // The first page always comes from the network, so changes just made show up; later
          // pages may come from the cache.
          return c.request("profileFavouritesQuery",
                           {{"user_id", user}, {"limit", kFavouritesPage}, {"offset", offset}},
                           refresh || offset == 0 ? lit::FetchPolicy::NetworkOnly : lit::FetchPolicy::CacheFirst, stop);
        },
        [](Impl& self, Outcome o) {
          if (!o.errorId.empty()) {
            self.favouritesStatus = "error";
            self.favouritesError = o.errorId;
            return;
          }
          self.favouritesStatus = "ready";
          std::size_t got = 0;
          if (o.value.contains("user_fav_verse") && o.value["user_fav_verse"].is_array())
            for (const Json& row : o.value["user_fav_verse"]) {
              // Counts rows before any is skipped, because the test for a further page is about
              // what the service sent, not about what is shown.
              ++got;
              const auto facts = verseFacts(row.contains("verse") ? row["verse"] : Json());
              // Rows without usable verse facts, and those beyond 1000, are left out.
              if (!facts || self.favouriteRows.size() >= 1000) continue;
              self.favouriteRows.push_back({{"id", facts->id},
                                            {"number", facts->number},
                                            {"location", facts->location},
                                            {"path", encodeLocationPath(facts->location)},
                                            {"original", facts->original},
                                            {"english", facts->english}});
              // The list knows these are saved for this account.
              auto& st = self.favoriteStates[facts->id];
              st.loaded = st.saved = true;
            }
          // Four rows suggest another page, three mean the end. If the total is an exact multiple
          // of four, one more request returns nothing and clears the flag.
          self.favouritesMore = got == static_cast<std::size_t>(kFavouritesPage);
        });
  }

  Json favouritesSnapshot() const {
    Json s = Json::object();
    s["generation"] = favourites.revision;
    s["status"] = favouritesStatus;
    addScreenMessage(s, "error", favouritesError, Language::English);
    s["items"] = favouriteRows;
    s["more"] = favouritesMore;
    // Tells the page where to go when there is no account; in any other status it is null.
    s["redirect"] = favouritesStatus == "signed-out" ? Json("/profile") : Json(nullptr);
    return s;
  }
};

// make_shared is required, since Impl relies on weak_from_this.
LiteratureController::LiteratureController(LiteratureServices services, CoreThreads threads, Publish publish)
    : impl_(std::make_shared<Impl>(std::move(services), std::move(threads), std::move(publish))) {}

// Asks running work to stop and cancels the notice timer. Tasks already posted to the core hold
// weak pointers and end quietly once Impl is gone; callbacks still waiting are dropped without a
// call.
LiteratureController::~LiteratureController() {
  for (Slot* s : {&impl_->library, &impl_->reader, &impl_->document, &impl_->favourites}) s->stop.request_stop();
  if (impl_->noticeTimer && impl_->threads.core) impl_->threads.core->cancelTimer(impl_->noticeTimer);
}

void LiteratureController::openLibrary(std::string_view view, bool retry) { impl_->openLibrary(view, retry); }
// Searches what is already loaded, so each change of the text is only a publish. The text is cut
// by UTF-16 units, not bytes.
void LiteratureController::searchLibrary(std::string_view q) {
  impl_->libraryQuery = runtime::truncateUtf16(q, kMaxQueryUnits);
  impl_->changed(&Impl::library, kLibraryTopic);
}
void LiteratureController::toggleLibraryTag(std::string_view tag) {
  impl_->selectedTags = lit::toggleLibraryTag(impl_->selectedTags, std::string(tag));
  impl_->changed(&Impl::library, kLibraryTopic);
}
// An empty column turns sorting off and brings back the original or ranked order.
void LiteratureController::sortLibrary(std::string_view column, bool descending) {
  impl_->sortColumn = std::string(column);
  impl_->sortDescending = descending;
  impl_->changed(&Impl::library, kLibraryTopic);
}
void LiteratureController::whenLibrarySettled(Done done) { impl_->whenSettled(&Impl::library, std::move(done)); }
runtime::Json LiteratureController::librarySnapshot() const { return impl_->librarySnapshot(); }

void LiteratureController::openReader(std::string_view path, bool retry, Language language) {
  impl_->openReader(path, retry, language);
}
void LiteratureController::setReaderPreferences(const PreferencePatch& patch) { impl_->setReaderPreferences(patch); }
void LiteratureController::editReaderLayers(const LayerEdit& edit) { impl_->editReaderLayers(edit); }
void LiteratureController::setReaderPanel(std::string_view key, bool open) { impl_->setPanel(key, open); }
void LiteratureController::whenReaderSettled(Done done) { impl_->whenSettled(&Impl::reader, std::move(done)); }
runtime::Json LiteratureController::readerSnapshot() const { return impl_->readerSnapshot(); }

void LiteratureController::openDocuments(std::optional<std::string> name, std::optional<std::string> chapter,
                                         bool retry) {
  impl_->openDocuments(std::move(name), std::move(chapter), retry);
}
void LiteratureController::openBlog(std::string_view name, bool retry) { impl_->openBlog(name, retry); }
void LiteratureController::setReadingScript(std::string_view script) { impl_->setReadingScript(script); }
void LiteratureController::whenDocumentSettled(Done done) { impl_->whenSettled(&Impl::document, std::move(done)); }
runtime::Json LiteratureController::documentSnapshot() const { return impl_->documentSnapshot(); }

void LiteratureController::openFavourites(bool more, bool refresh) { impl_->openFavourites(more, refresh); }
// Toggling and loading share one path, which ignores a second request for a verse while the first
// is pending.
void LiteratureController::toggleFavourite(std::string_view verseId) {
  impl_->favouriteAction(std::string(verseId), true);
}
void LiteratureController::loadFavourite(std::string_view verseId) {
  impl_->favouriteAction(std::string(verseId), false);
}
void LiteratureController::whenFavouritesSettled(Done done) { impl_->whenSettled(&Impl::favourites, std::move(done)); }
runtime::Json LiteratureController::favouritesSnapshot() const { return impl_->favouritesSnapshot(); }

}  // namespace kirav::app
