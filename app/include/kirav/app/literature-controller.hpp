#pragma once
// The literature screens' controller on the core thread: the library (books, epics, hymns and
// the blog list), the reader of one address, documents, blog posts and favourites. Queries run
// on the calculation pool through the GraphQL client; their answers land back on the core
// thread, where generation counters drop superseded ones, and every change is published.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kirav/app/core-threads.hpp"
#include "kirav/app/literature-views.hpp"
#include "kirav/literature/favorites.hpp"
#include "kirav/literature/graphql-client.hpp"
#include "kirav/literature/library.hpp"
#include "kirav/runtime/json-text.hpp"
#include "kirav/runtime/key-value-store.hpp"

namespace kirav::app {

// The signed-in account as the literature screens need it (its id is the verified user id).
struct LiteratureAccount {
  std::string userId;
  std::string graphqlToken;
};

struct LiteratureServices {
  std::shared_ptr<runtime::HttpClient> http;  // the service fetch (the policy's client)
  std::string graphqlEndpoint;                // empty: no literature service this run
  std::string apiBaseUrl;                     // the hosted translation paths; empty: none
  bool development = false;                   // loopback http bases admitted
  std::shared_ptr<runtime::KeyValueStore> store;
  // Called on the core thread. The signed-in account, if any (none until sign-in exists).
  std::function<std::optional<LiteratureAccount>()> account;
  // Called on the core thread: `ready` once the anonymous reading token has settled (at once
  // when it has), with the token or nothing.
  std::function<void(std::function<void(std::optional<std::string>)> ready)> readingToken;
  std::int64_t queryTimeoutMs = 30'000;  // every reader query, overall
};

// The texts on the screens (English and Hindi), and the topics the controller publishes on.
inline constexpr std::string_view kLibraryTopic = "library";
inline constexpr std::string_view kReaderViewTopic = "reader.view";
inline constexpr std::string_view kFavouritesTopic = "favourites";
inline constexpr std::string_view kDocumentsTopic = "documents";

class LiteratureController {
 public:
  using Done = std::function<void(const runtime::Json&)>;
  using Publish = std::function<void(std::string_view topic, const runtime::Json&, std::uint64_t)>;
  LiteratureController(LiteratureServices services, CoreThreads threads, Publish publish);
  ~LiteratureController();
  LiteratureController(const LiteratureController&) = delete;
  LiteratureController& operator=(const LiteratureController&) = delete;

  // Library home: view "library" (books, epics, hymns) or "blog" (the posts, newest first).
  void openLibrary(std::string_view view, bool retry);
  void searchLibrary(std::string_view query);
  void toggleLibraryTag(std::string_view tag);
  void sortLibrary(std::string_view column, bool descending);
  void whenLibrarySettled(Done done);
  runtime::Json librarySnapshot() const;

  // The reader of an address ("/bhagavad-gita/1/1-5"); a retry asks the service again.
  void openReader(std::string_view path, bool retry, Language language = Language::English);
  // The reader's stored preferences (focus, monochrome, font size, translation) and layers.
  struct PreferencePatch {
    std::optional<bool> focus, monochrome, expanded;
    std::optional<double> fontSize;
    std::optional<std::string> translation;
  };
  void setReaderPreferences(const PreferencePatch& patch);
  struct LayerEdit {
    std::string action;  // add, remove, move, change, source, retry
    std::string key;
    int delta = 0;
    std::optional<std::string> name, value, source;
    std::optional<bool> enabled;
  };
  void editReaderLayers(const LayerEdit& edit);
  // Opens or closes a reader panel ("layers", "settings"), kept in the workspace record.
  void setReaderPanel(std::string_view key, bool open);
  void whenReaderSettled(Done done);
  runtime::Json readerSnapshot() const;

  // Documents ("/profile/docs", "/profile/docs/<name>/<chapter>") and blog posts.
  void openDocuments(std::optional<std::string> name, std::optional<std::string> chapter, bool retry);
  void openBlog(std::string_view name, bool retry);
  // The reading script of their Devanagari passages (one of the reading scripts; "hk" at first).
  void setReadingScript(std::string_view script);
  void whenDocumentSettled(Done done);
  runtime::Json documentSnapshot() const;

  // Favourites: the page list (signed in), a verse's state and its toggle.
  void openFavourites(bool more, bool refresh);
  void toggleFavourite(std::string_view verseId);
  void loadFavourite(std::string_view verseId);
  void whenFavouritesSettled(Done done);
  runtime::Json favouritesSnapshot() const;

  struct Impl;

 private:
  std::shared_ptr<Impl> impl_;
};

}  // namespace kirav::app
