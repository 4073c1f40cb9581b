// The literature controller against a small GraphQL fixture played in memory: the reader's route
// dispatch over the service's answers, failures and their retry, superseded answers, the reading
// token awaited before any query, the library's search, documents and blog names, the layers
// kept in storage; and the hosted-service settings read from one source.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <future>
#include <map>

#include "commands/schemas.hpp"
#include "kirav/app/bridge.hpp"
#include "kirav/app/literature-controller.hpp"
#include "kirav/app/literature-views.hpp"
#include "kirav/app/routes.hpp"
#include "kirav/app/service-settings.hpp"
#include "kirav/runtime/card-context.hpp"
#include "kirav/runtime/executor.hpp"
#include "literature-fixture.hpp"

namespace kirav::app {
namespace {

using runtime::Json;
using testing::gitaAnswers;
using testing::GraphqlPeer;

// Everything here runs by hand on the test's own thread: tasks wait in core and calc until settle
// runs them, so a test can look at the controller between two steps. The controller's callbacks
// hold a pointer to this object, so it has to stay where it was built while the controller lives.
struct Fixture {
  runtime::ManualExecutor core;
  runtime::ManualCalculationPool calc;
  std::shared_ptr<GraphqlPeer> peer = std::make_shared<GraphqlPeer>();
  // Shared, so that a second controller can be given the same store and read what the first one
  // wrote.
  std::shared_ptr<runtime::MemoryKeyValueStore> store = std::make_shared<runtime::MemoryKeyValueStore>();
  // The snapshots with their topics in the order the controller published them, so a test can also
  // check states that a later one replaced.
  std::vector<std::pair<std::string, Json>> published;
  // The reading token, handed out when the test says so.
  std::vector<std::function<void(std::optional<std::string>)>> waitingForToken;
  // While false, a request for the token parks its callback in waitingForToken, and the test plays
  // the late answer by calling it.
  bool tokenReady = true;
  std::shared_ptr<LiteratureController> controller;

  // Empty means signed out. The controller gets a function that reads this field at the time of
  // the call, so a test can sign in midway without a new controller.
  std::optional<LiteratureAccount> account;

  explicit Fixture(std::string endpoint = "https://gql.example.test/v1/graphql") {
    peer->answers = gitaAnswers();
    LiteratureServices s;
    s.http = peer;
    s.graphqlEndpoint = std::move(endpoint);
    s.store = store;
    s.apiBaseUrl = "https://api.example.test";
    s.account = [this] { return account; };
    s.readingToken = [this](std::function<void(std::optional<std::string>)> ready) {
      // A ready token is passed on inside the call itself, before readingToken returns; the parked
      // path below covers the answer that comes later.
      if (tokenReady) return ready("anon-token");
      waitingForToken.push_back(std::move(ready));
    };
    controller =
        std::make_shared<LiteratureController>(std::move(s), CoreThreads{&core, &calc, {}},
                                               [this](std::string_view topic, const Json& snapshot, std::uint64_t) {
                                                 published.emplace_back(std::string(topic), snapshot);
                                               });
  }
  // Runs the core's tasks, then the pool's, and goes round again while the pool had work, since
  // its results may post new tasks to the core. It ends when the pool ran nothing and the core has
  // nothing pending; ten rounds are the limit, so the two cannot keep each other busy without end.
  void settle() {
    for (int i = 0; i < 10; ++i) {
      core.runPending();
      if (!calc.runAll() && core.pendingTasks() == 0) break;
    }
  }
  Json reader(std::string_view path, bool retry = false) {
    controller->openReader(path, retry);
    settle();
    return controller->readerSnapshot();
  }
};

TEST(LiteratureController, ReaderAddressesOverTheServicesAnswers) {
  struct Case {
    const char* path;
    const char* status;
    const char* kind;      // of the view, when ready
    std::size_t verses;    // cards shown
    const char* next;      // the next link, if any
    std::size_t requests;  // sent for this address, the preload of the next window included
  };
  // Chapter 1 claims seven verses and the peer hands out five, so /gita/1 shows five and links on
  // to 6-10. A range that starts at 0 or runs backwards costs two requests before it is refused,
  // while a path that is wrong by its form costs none.
  const Case cases[] = {
      {"/gita/1", "ready", "verses", 5, "/gita/1/6-10", 4},
      {"/gita", "ready", "index", 0, nullptr, 2},
      {"/gita/1/0-5", "not-found", nullptr, 0, nullptr, 2},  // refused once the chapter's type is known
      {"/gita/1/4-3", "not-found", nullptr, 0, nullptr, 2},
      {"/gita/..", "not-found", nullptr, 0, nullptr, 0},  // never leaves the core
      {"/gita/a%2Fb", "not-found", nullptr, 0, nullptr, 0},
  };
  for (const auto& c : cases) {
    // A new fixture for each row, so that neither the request count nor anything the controller
    // cached carries over from the row before.
    Fixture f;
    const Json s = f.reader(c.path);
    EXPECT_EQ(s["status"], c.status) << c.path;
    EXPECT_EQ(f.peer->asked.size(), c.requests) << c.path;
    if (!c.kind) continue;
    ASSERT_TRUE(s["view"].is_object()) << c.path;
    EXPECT_EQ(s["view"]["kind"], c.kind) << c.path;
    EXPECT_EQ(s["view"]["verses"].size(), c.verses) << c.path;
    if (c.next) {
      EXPECT_EQ(s["view"]["navigation"]["next"], c.next) << c.path;
    }
  }
}

TEST(LiteratureController, AFailedQueryOffersARetryThatAsksTheServiceAgain) {
  Fixture f;
  // Without its entry in the table the peer answers this operation with a 500, while the lookups
  // before it still succeed.
  f.peer->answers.erase("BookReaderChapterVersesQuery");
  Json s = f.reader("/gita/1");
  EXPECT_EQ(s["status"], "error");
  EXPECT_EQ(s["retry"], true);
  EXPECT_EQ(s["errorId"], "error.something-went-wrong");
  f.peer->answers = gitaAnswers();
  f.peer->asked.clear();
  s = f.reader("/gita/1", true);
  EXPECT_EQ(s["status"], "ready");
  // A retry is network-only: even the cached lookup goes out again.
  EXPECT_EQ(f.peer->asked.front(), "literature_Query");
  // Four is the number a first open of /gita/1 sends, so nothing was taken over from the failed
  // attempt.
  EXPECT_EQ(f.peer->asked.size(), 4u);
}

TEST(LiteratureController, ALaterAddressWinsOverAnEarlierAnswerStillOnItsWay) {
  Fixture f;
  f.controller->openReader("/gita/1", false);
  // The core runs here but not the pool, so the first address is under way and has no answer yet
  // when the second one is opened.
  f.core.runPending();
  f.controller->openReader("/gita", false);  // the first query has not run yet
  f.settle();
  const Json s = f.controller->readerSnapshot();
  EXPECT_EQ(s["path"], "/gita");
  EXPECT_EQ(s["view"]["kind"], "index");
  // The last snapshot alone would not show a late answer that was published and then replaced, so
  // the ready snapshots sent along the way are checked as well.
  for (const auto& [topic, snapshot] : f.published)
    if (topic == kReaderViewTopic && snapshot["status"] == "ready") {
      EXPECT_EQ(snapshot["path"], "/gita");
    }
}

TEST(LiteratureController, QueriesWaitForTheReadingTokenAndCarryIt) {
  Fixture f;
  // Has to come before the open, or the token would be handed out at once.
  f.tokenReady = false;
  f.controller->openReader("/gita/1", false);
  f.settle();
  EXPECT_TRUE(f.peer->asked.empty());
  EXPECT_EQ(f.controller->readerSnapshot()["status"], "loading");
  ASSERT_EQ(f.waitingForToken.size(), 1u);
  f.waitingForToken.front()("anon-token");
  f.settle();
  EXPECT_EQ(f.controller->readerSnapshot()["status"], "ready");
  ASSERT_FALSE(f.peer->authorizations.empty());
  EXPECT_EQ(f.peer->authorizations.front(), "Bearer anon-token");
}

TEST(LiteratureController, WithoutAServiceEveryScreenSaysSoAtOnce) {
  Fixture f("");
  // No settle before the snapshot is read: the failure has to be there when openLibrary returns,
  // not after some later task.
  f.controller->openLibrary("library", false);
  EXPECT_EQ(f.controller->librarySnapshot()["status"], "error");
  EXPECT_EQ(f.reader("/gita/1")["errorId"], "error.reader-unreachable");
  EXPECT_TRUE(f.peer->asked.empty());
}

TEST(LiteratureController, TheLibrarySearchFindsAMisspeltName) {
  Fixture f;
  f.controller->openLibrary("library", false);
  f.settle();
  ASSERT_EQ(f.controller->librarySnapshot()["items"].size(), 2u);
  f.controller->searchLibrary("bhagvad gita");
  // Read without settling: the search works on the loaded items within the call.
  const Json s = f.controller->librarySnapshot();
  ASSERT_FALSE(s["items"].empty());
  EXPECT_EQ(s["items"][0]["name"], "gita");
  // A second open is served by what the first loaded.
  f.controller->openLibrary("library", false);
  f.settle();
  EXPECT_EQ(f.peer->asked.size(), 1u);
}

TEST(LiteratureController, DocumentAndBlogNamesWhoseAddressWouldCollapseAreRefused) {
  // As one part of a path, the dot names would be dropped or climb a level, a slash would split
  // the name in two and a question mark would start the query, so the request would reach another
  // address.
  for (const char* name : {"..", ".", "a/b", "a?b", " padded"}) {
    Fixture f;
    f.controller->openDocuments(std::string(name), std::string("1"), false);
    f.settle();
    EXPECT_EQ(f.controller->documentSnapshot()["status"], "not-found") << name;
    f.controller->openBlog(name, false);
    f.settle();
    EXPECT_EQ(f.controller->documentSnapshot()["status"], "not-found") << name;
    EXPECT_TRUE(f.peer->asked.empty()) << name;
  }
}

TEST(LiteratureController, LayersAndFocusAreKeptInStorageAndShownUnderEachVerse) {
  Fixture f;
  Json s = f.reader("/gita/1");
  ASSERT_EQ(s["layers"]["items"].size(), 1u);  // a new reader: one SLP1 transliteration
  const std::string key = s["layers"]["items"][0]["key"];
  LiteratureController::LayerEdit edit;
  edit.action = "change";
  edit.key = key;
  edit.value = "Iast";
  f.controller->editReaderLayers(edit);
  LiteratureController::PreferencePatch focus;
  focus.focus = true;
  f.controller->setReaderPreferences(focus);
  f.settle();
  s = f.controller->readerSnapshot();
  EXPECT_EQ(s["preferences"]["focus"], true);
  // The first verse's original is "धर्मक्षेत्रे 1"; IAST writes the letters with diacritics and
  // leaves the digit alone.
  EXPECT_EQ(s["view"]["verses"][0]["layers"][0]["text"], "dharmakṣetre 1");
  // A new run reads both back.
  Fixture again;
  // Setting the field does not reach the controller that the constructor has already built with
  // the old store, so a new controller over f's store is made below.
  again.store = f.store;
  LiteratureServices services;
  services.http = again.peer;
  services.graphqlEndpoint = "https://gql.example.test/v1/graphql";
  services.store = f.store;
  services.readingToken = [](auto ready) { ready("t"); };
  again.controller = std::make_shared<LiteratureController>(services, CoreThreads{&again.core, &again.calc, {}},
                                                            [](std::string_view, const Json&, std::uint64_t) {});
  // The two controllers have only the store in common, so the focus and the Iast layer can come
  // from nowhere else.
  s = again.reader("/gita/1");
  EXPECT_EQ(s["preferences"]["focus"], true);
  EXPECT_EQ(s["layers"]["items"][0]["value"], "Iast");
  // At four layers, adding does nothing.
  LiteratureController::LayerEdit add;
  add.action = "add";
  // One layer was read back, so three adds reach four and the last two change nothing.
  for (int i = 0; i < 5; ++i) again.controller->editReaderLayers(add);
  again.settle();
  EXPECT_EQ(again.controller->readerSnapshot()["layers"]["items"].size(), 4u);
  EXPECT_EQ(again.controller->readerSnapshot()["layers"]["canAdd"], false);
}

TEST(LiteratureController, FavouritesOfTheSignedInAccountOnlyAndOnceWhilePending) {
  constexpr const char* kUser = "11111111-1111-4111-a111-111111111111";
  // The id that verse(1) in the fixture builds, so this is the first card of /gita/1.
  constexpr const char* kVerse = "00000000-0000-4000-a000-000000000001";
  Fixture f;
  // Signed out: nothing is asked, and the page goes to the profile.
  f.controller->openFavourites(false, false);
  f.settle();
  EXPECT_EQ(f.controller->favouritesSnapshot()["redirect"], "/profile");
  f.controller->toggleFavourite(kVerse);
  f.settle();
  EXPECT_TRUE(f.peer->asked.empty());

  f.account = LiteratureAccount{kUser, "account-token"};
  // An empty list is an answer too: the card then counts as loaded and not saved, which differs
  // from not having asked yet.
  f.peer->answers["FavoriteVerse"] = {{"user_fav_verse", Json::array()}};
  f.peer->answers["SaveFavoriteVerse"] = {
      {"insert_user_fav_verse_one", {{"_id", "22222222-2222-4222-a222-222222222222"}}}};
  f.reader("/gita/1");
  // The requests for the page itself are dropped from the record, so that the checks on user id
  // and token below see the favourites' requests alone.
  f.peer->asked.clear();
  f.peer->variables.clear();
  f.peer->authorizations.clear();
  f.controller->loadFavourite(kVerse);
  f.settle();
  Json card = f.controller->readerSnapshot()["view"]["verses"][0];
  EXPECT_EQ(card["favourite"]["loaded"], true);
  EXPECT_EQ(card["favourite"]["saved"], false);
  f.controller->toggleFavourite(kVerse);
  f.controller->toggleFavourite(kVerse);  // while the first is pending: no second request
  f.settle();
  card = f.controller->readerSnapshot()["view"]["verses"][0];
  EXPECT_EQ(card["favourite"]["saved"], true);
  EXPECT_EQ(std::count(f.peer->asked.begin(), f.peer->asked.end(), "SaveFavoriteVerse"), 1);
  EXPECT_EQ(f.controller->readerSnapshot()["notice"], "Added to favourites");
  f.core.advance(4'000);  // the notice is short
  EXPECT_EQ(f.controller->readerSnapshot()["notice"], nullptr);
  // The user id is the verified account's, and so is the token.
  for (const Json& v : f.peer->variables) EXPECT_EQ(v.value("user_id", ""), kUser);
  for (const auto& a : f.peer->authorizations) EXPECT_EQ(a, "Bearer account-token");
  // An id that is not a UUID is never sent.
  f.peer->asked.clear();
  // Still signed in, so the refusal comes from the id and not from a missing account.
  f.controller->toggleFavourite("not-a-uuid");
  f.settle();
  EXPECT_TRUE(f.peer->asked.empty());
}

TEST(LiteratureController, ATranslationLayerLoadsOncePerVerseAndThenComesFromTheCache) {
  Fixture f;
  f.reader("/gita/1");
  LiteratureController::LayerEdit add;
  add.action = "add";
  f.controller->editReaderLayers(add);
  Json s = f.controller->readerSnapshot();
  ASSERT_EQ(s["layers"]["items"].size(), 2u);
  LiteratureController::LayerEdit edit;
  edit.action = "change";
  edit.key = s["layers"]["items"][1]["key"];
  edit.name = "translation";
  edit.value = "hi";
  f.controller->editReaderLayers(edit);
  s = f.controller->readerSnapshot();
  // Before settle the requests are not answered, so the card shows the new layer as loading, with
  // its caption already in place.
  EXPECT_EQ(s["view"]["verses"][0]["layers"][1]["status"], "loading");
  EXPECT_EQ(s["view"]["verses"][0]["layers"][1]["caption"], "hindi translation by bhashini");
  f.settle();
  s = f.controller->readerSnapshot();
  for (const Json& v : s["view"]["verses"]) {
    EXPECT_EQ(v["layers"][1]["status"], "ready");
    EXPECT_EQ(v["layers"][1]["text"], "अनुवाद");
  }
  // One request per verse, from the stored English, signed out.
  ASSERT_EQ(f.peer->translationRequests.size(), 5u);
  EXPECT_EQ(f.peer->translationRequests[0]["sourceLanguage"], "en");
  EXPECT_EQ(f.peer->translationRequests[0]["source"], "Verse text 1");
  // Back on the same window: every text from the cache.
  f.reader("/gita");
  f.reader("/gita/1");
  EXPECT_EQ(f.peer->translationRequests.size(), 5u);
  EXPECT_EQ(f.controller->readerSnapshot()["view"]["verses"][4]["layers"][1]["text"], "अनुवाद");
}

// Layers that change while their texts still load stop those loads; the listeners hear the stop
// while the layers are being rebuilt and must not find them there.
TEST(LiteratureController, ChangingLayersWhileTheyLoadStopsTheLoads) {
  Fixture f;
  f.reader("/gita/1");
  LiteratureController::LayerEdit add;
  add.action = "add";
  f.controller->editReaderLayers(add);
  LiteratureController::LayerEdit edit;
  edit.action = "change";
  edit.key = f.controller->readerSnapshot()["layers"]["items"][1]["key"];
  edit.name = "translation";
  edit.value = "hi";
  f.controller->editReaderLayers(edit);
  // Without a load under way the next edit would have nothing to stop, and the check at the end
  // would prove nothing.
  ASSERT_EQ(f.controller->readerSnapshot()["view"]["verses"][0]["layers"][1]["status"], "loading");
  // A new source while the English texts are on their way: every one of those loads stops.
  LiteratureController::LayerEdit source;
  source.action = "source";
  source.source = "sa";
  f.controller->editReaderLayers(source);
  f.settle();
  // A stopped load must not leave its card waiting forever; the test leaves open which state
  // follows.
  EXPECT_NE(f.controller->readerSnapshot()["view"]["verses"][0]["layers"][1]["status"], "loading");
}

TEST(LiteratureController, ASanskritSourceLayerWaitsForTheAccountAndCarriesItsToken) {
  Fixture f;
  f.reader("/gita/1");
  LiteratureController::LayerEdit add;
  add.action = "add";
  f.controller->editReaderLayers(add);
  const std::string key = f.controller->readerSnapshot()["layers"]["items"][1]["key"];
  LiteratureController::LayerEdit source;
  source.action = "source";
  source.source = "sa";
  // The source changes while the new layer is not yet a translation. In the other order the change
  // to Hindi would start from the English source and send requests while signed out, and the empty
  // list below would not hold.
  f.controller->editReaderLayers(source);
  LiteratureController::LayerEdit edit;
  edit.action = "change";
  edit.key = key;
  edit.name = "translation";
  edit.value = "hi";
  f.controller->editReaderLayers(edit);
  f.settle();
  // Signed out: the layer asks for sign-in and nothing is sent.
  Json s = f.controller->readerSnapshot();
  EXPECT_NE(s["view"]["verses"][0]["layers"][1]["status"], "ready");
  EXPECT_TRUE(f.peer->translationRequests.empty());

  f.account = LiteratureAccount{"user-1", "account-token"};
  // Going to the index and back opens the verses again, now with an account, and so gives the
  // waiting layer a new chance to load.
  f.reader("/gita");
  f.reader("/gita/1");
  f.settle();
  s = f.controller->readerSnapshot();
  EXPECT_EQ(s["view"]["verses"][0]["layers"][1]["status"], "ready");
  ASSERT_FALSE(f.peer->translationRequests.empty());
  EXPECT_EQ(f.peer->translationRequests[0]["sourceLanguage"], "sa");
  for (const auto& a : f.peer->translationAuthorizations) EXPECT_EQ(a, "Bearer account-token");
}

TEST(ReaderRoutes, OnePartPathsAndNamesBeyondTheSlugRuleOpenTheReader) {
  struct Case {
    const char* path;
    const char* screen;
    std::vector<std::string> params;
  };
  // Parts are judged after percent-decoding, so %2E%2E is refused as ".." and %0A as a line break.
  // The reader takes up to six parts: the ramayana path ending in x has six and matches, and with
  // y it has seven and does not.
  const Case cases[] = {
      {"/bhagavad-gita", "reader", {"bhagavad-gita"}},
      {"/Bhagavad%20Gita/2/47", "reader", {"Bhagavad Gita", "2", "47"}},
      {"/%E0%A4%97%E0%A5%80%E0%A4%A4%E0%A4%BE", "reader", {"गीता"}},
      {"/ramayana/bala-kanda/1/2/1-5/x", "reader", {"ramayana", "bala-kanda", "1", "2", "1-5", "x"}},
      {"/ramayana/bala-kanda/1/2/1-5/x/y", "not-found", {}},
      {"/gita/%2E%2E", "not-found", {}},
      {"/gita/%0A", "not-found", {}},
      {"/blog/a%20post", "blog-post", {"a post"}},
      {"/blog/..", "not-found", {}},
      {"/blog/a%3Fb", "not-found", {}},
      {"/profile/docs/reading-guide/2", "profile-docs", {"reading-guide", "2"}},
  };
  for (const auto& c : cases) {
    const RouteMatch m = resolveRoute(c.path);
    EXPECT_EQ(m.screen, c.screen) << c.path;
    if (!c.params.empty()) {
      EXPECT_EQ(m.params, c.params) << c.path;
    }
  }
}

TEST(LiteratureController, ThroughTheBridgeOnRealThreads) {
  // The core thread, the pool and the bridge's reading token as the window runs them.
  Bridge bridge;
  // The peer keeps its lists without a lock and may now be called from other threads, so this test
  // judges by the outcomes and leaves the lists alone.
  auto peer = std::make_shared<GraphqlPeer>();
  peer->answers = gitaAnswers();
  LiteratureServices services;
  services.http = peer;
  services.graphqlEndpoint = "https://gql.example.test/v1/graphql";
  services.apiBaseUrl = "https://api.example.test";
  bridge.setLiteratureServices(std::move(services));
  // The bridge gets its token through these services, not through a readingToken function as in
  // Fixture; the peer answers the /auth/user request with "anon-token".
  ReaderBootstrapStore::Options reader;
  reader.http = peer;
  reader.apiBaseUrl = "https://api.example.test";
  bridge.setReaderServices(std::move(reader));
  // Turns a call with a later answer into a plain one. The callback holds a reference to the local
  // promise: after 20 seconds the test records a failure, but get still waits, so the promise is
  // not gone when a late answer arrives.
  const auto call = [&](std::string_view name, std::string_view args) {
    std::promise<Outcome> done;
    auto answer = done.get_future();
    bridge.invokeText(name, args, [&done](Outcome o) { done.set_value(std::move(o)); });
    EXPECT_EQ(answer.wait_for(std::chrono::seconds(20)), std::future_status::ready) << name;
    return answer.get();
  };
  Outcome o = call("reader_open", R"({"path":"/gita/1"})");
  ASSERT_TRUE(o.ok()) << o.error();
  EXPECT_EQ(o.result()["status"], "ready");
  EXPECT_EQ(o.result()["view"]["verses"].size(), 5u);
  o = call("reader_edit_layers", R"({"action":"add"})");
  ASSERT_TRUE(o.ok()) << o.error();
  EXPECT_EQ(o.result()["layers"]["items"].size(), 2u);
  o = call("library_search", R"({"query":"gita"})");
  ASSERT_TRUE(o.ok()) << o.error();
}

TEST(LiteratureController, OddAnswersStillGiveSnapshotsThatPassTheirSchema) {
  // Each case changes the verse view's answer; whatever the service sends, the snapshot the page
  // receives passes its schema (a view that fails it would reach the page as "failed").
  using Edit = std::function<void(Json & book)>;
  // The book carries its numbers twice: "chapters" lists the chapters with their totals, and
  // "chapter" is the opened one with its verses. An edit to one leaves the other as it was, so the
  // two can contradict each other.
  const std::pair<const char*, Edit> cases[] = {
      {"negative totals", [](Json& b) { b["chapters"][0]["total_verses"] = -7; }},
      {"a total below the verses shown", [](Json& b) { b["chapters"][0]["total_verses"] = 0; }},
      {"a total of one", [](Json& b) { b["chapters"][0]["total_verses"] = 1; }},
      {"a verse number as text", [](Json& b) { b["chapter"][0]["verses"][0]["number"] = "1"; }},
      {"a negative verse number", [](Json& b) { b["chapter"][0]["verses"][1]["number"] = -2; }},
      {"a huge total", [](Json& b) { b["chapter"][0]["total_verses"] = 9'007'199'254'740'991LL; }},
      {"names that are not texts",
       [](Json& b) {
         b["name"] = Json::array({1, 2});
       }},
      {"a null chapter list", [](Json& b) { b["chapters"] = nullptr; }},
      {"a 30,000-unit verse",
       [](Json& b) { b["chapter"][0]["verses"][2]["name"]["original"] = std::string(30'000, 'a'); }},
      {"markup in a translation",
       [](Json& b) { b["chapter"][0]["verses"][0]["name"]["translation"]["english"] = "<script>x</script>"; }},
  };
  // The peer ignores the requested range: for /gita/1/6-10 it sends verses 1 to 5 as well, so the
  // second path adds an answer that does not fit its address.
  for (const auto& [what, edit] : cases)
    for (const char* path : {"/gita/1", "/gita/1/6-10"}) {
      Fixture f;
      Json book = f.peer->answers["BookReaderChapterVersesQuery"]["book"][0];
      edit(book);
      f.peer->answers["BookReaderChapterVersesQuery"] = {{"book", Json::array({book})}};
      const Json s = f.reader(path);
      const auto fault = readerSnapshotSchema().validate(s);
      EXPECT_EQ(fault, std::nullopt) << what << " at " << path << ": " << (fault ? fault->text() : "");
    }
}

TEST(LiteratureController, TheReadersOwnWordsFollowTheScreensLanguage) {
  Fixture f;
  f.controller->openReader("/gita", false, Language::Hindi);
  f.settle();
  const Json view = f.controller->readerSnapshot()["view"];
  EXPECT_EQ(view["breadcrumbs"][0]["label"], "पुस्तकालय");
  EXPECT_EQ(view["index"]["placeholder"], "नाम से अध्याय खोजें...");
  // The 7 is the chapter's total_verses, not the five verses the peer carries.
  EXPECT_EQ(view["index"]["items"][0]["count"], "7 श्लोक");
  // The texts themselves stay as the library holds them.
  EXPECT_EQ(view["index"]["items"][0]["label"], "अध्यायः");
  EXPECT_EQ(view["index"]["items"][0]["secondary"], "The Chapter");
  // The same address again: a changed language has to give new labels even if the answers are
  // already held.
  f.controller->openReader("/gita", false, Language::English);
  f.settle();
  EXPECT_EQ(f.controller->readerSnapshot()["view"]["index"]["items"][0]["count"], "7 verses");
}

TEST(LiteratureController, BlogBodiesAsCheckedTreesInTheReadingScript) {
  const auto post = [](std::string content) {
    return Json{{"blog", Json::array({{{"_id", "p"},
                                       {"blog_name", "agni"},
                                       {"name", {{"_id", "n"}, {"original", "Agni"}}},
                                       {"content", {{"_id", "c"}, {"original", content}}}}})},
                {"blogs", Json::array()}};
  };
  // Depth first, and null when there is no such node. A lambda cannot call itself by name, so it
  // is handed to itself as the last argument.
  const auto find = [](const Json& node, std::string_view name, const auto& self) -> Json {
    if (!node.is_object()) return nullptr;
    if (node.value("name", "") == name) return node;
    for (const Json& c : node.value("children", Json::array()))
      if (Json hit = self(c, name, self); !hit.is_null()) return hit;
    return nullptr;
  };
  Fixture f;
  f.peer->answers["ExpoPublishedBlogReader"] =
      post("{% devanagari text=\"अग्निमीळे\" /%}\n\n[bad](javascript:alert(1)) and [ok](/bhagavad-gita/1)");
  f.controller->openBlog("agni", false);
  f.settle();
  Json body = f.controller->documentSnapshot()["view"]["body"];
  ASSERT_TRUE(body.is_object());
  EXPECT_EQ(find(body, "devanagari", find)["attributes"]["text"], "agnimILe");  // Harvard-Kyoto at first
  // The search returns the first link in the tree. The javascript: one comes earlier in the text,
  // so if it had become a link, it would be found here instead of the ok one.
  const Json link = find(body, "a", find);
  ASSERT_TRUE(link.is_object());
  EXPECT_EQ(link["attributes"]["href"], "https://kirav.sh/bhagavad-gita/1");  // the javascript: one is text
  // The post is not opened again: the controller has to write the open body anew in the other
  // script.
  f.controller->setReadingScript("iast");
  f.settle();
  body = f.controller->documentSnapshot()["view"]["body"];
  EXPECT_EQ(find(body, "devanagari", find)["attributes"]["text"], "agnimīḻe");
  // A script that is not a reading script is ignored.
  f.controller->setReadingScript("klingon");
  EXPECT_EQ(f.controller->documentSnapshot()["readingScript"], "iast");
  // A body whose tag breaks the rules has no tree: the page offers the web address.
  f.peer->answers["ExpoPublishedBlogReader"] = post("{% devanagari blockquote=true /%}");
  // Opened with retry, since the earlier answer for the same name could otherwise still be served.
  f.controller->openBlog("agni", true);
  f.settle();
  EXPECT_EQ(f.controller->documentSnapshot()["view"]["body"], nullptr);
  EXPECT_EQ(f.controller->documentSnapshot()["view"]["canonical"], "/blog/agni");
}

TEST(VerseCardContext, ALongVerseStillFitsTheAssistantsBudget) {
  VerseFacts v;
  v.id = "v";
  v.number = 1;
  v.location = "/gita/1/1";
  v.original = std::string(5000 * 3, 'a');  // a 15,000-unit verse
  v.originalLanguage = "san";
  // Original and English come to 35,000 units together; the context still has to pass without a
  // fault, with its title, language and place intact.
  v.english = std::string(20000, 'b');
  const Json context = verseChatCardContext(v);
  ASSERT_TRUE(context.is_object());
  EXPECT_EQ(runtime::cardContextFault(context), std::nullopt);
  EXPECT_EQ(context["title"], "Verse /gita/1/1");
  EXPECT_EQ(context["kind"], "literature");
  EXPECT_EQ(context["details"]["sourceLanguage"], "sa");
  EXPECT_EQ(context["details"]["location"], "/gita/1/1");
}

TEST(VerseCardContext, StoredLanguagesGiveTheirCodes) {
  const std::pair<const char*, const char*> cases[] = {
      {"san", "sa"}, {" Sanskrit ", "sa"}, {"संस्कृत", "sa"},     {"awa", "awa"}, {"अवधी", "awa"},
      {"ENG", "en"}, {"oriya", "or"},      {"klingon", "und"}, {"", "und"},
  };
  // Blanks around the name and letter case do not count, so " Sanskrit " gives sa and "ENG" gives
  // en; an unknown or empty name gives "und" instead of failing.
  for (const auto& [value, code] : cases) EXPECT_EQ(sourceLanguageCode(value), code) << value;
}

TEST(ServiceSettings, OneSourceForThePolicyAndEveryServiceAddress) {
  struct Case {
    std::map<std::string, std::string> env;
    // The names of the settings, such as "graphqlEndpoint", not of the environment variables.
    std::vector<std::string> refused;
    // Whether a search address remains. A bad key does not take the address with it: the last row
    // refuses searchKey and still expects a URL.
    bool searchKept;
  };
  const Case cases[] = {
      {{{"KIRAV_GRAPHQL_URL", "https://gql.example/v1/graphql"},
        {"KIRAV_SEARCH_URL", "https://search.example"},
        {"KIRAV_SEARCH_KEY", "search-only-key"}},
       {},
       true},
      // http is for loopback hosts, and only in development.
      {{{"KIRAV_GRAPHQL_URL", "http://127.0.0.1:9/v1/graphql"}}, {"graphqlEndpoint"}, false},
      {{{"KIRAV_DEVELOPMENT", "1"}, {"KIRAV_GRAPHQL_URL", "http://127.0.0.1:9/v1/graphql"}}, {}, false},
      {{{"KIRAV_DEVELOPMENT", "1"}, {"KIRAV_API_BASE_URL", "http://api.example"}}, {"apiBaseUrl"}, false},
      // The search host is an origin; a key that could split a header is refused.
      {{{"KIRAV_SEARCH_URL", "https://search.example/multi_search"}}, {"searchUrl"}, false},
      {{{"KIRAV_SEARCH_URL", "https://user:pw@search.example"}}, {"searchUrl"}, false},
      {{{"KIRAV_SEARCH_URL", "https://search.example"}, {"KIRAV_SEARCH_KEY", "a\r\nX-Evil: 1"}}, {"searchKey"}, true},
  };
  for (const auto& c : cases) {
    // The settings are read through a function, so the test can give its own map instead of the
    // process environment; null stands for a variable that is not set.
    const auto s = readServiceSettings([&](const char* name) -> const char* {
      const auto it = c.env.find(name);
      return it == c.env.end() ? nullptr : it->second.c_str();
    });
    EXPECT_EQ(s.refused, c.refused);
    EXPECT_EQ(searchUrl(s).has_value(), c.searchKept);
    const auto policy = servicePolicy(s);
    if (c.searchKept) {
      EXPECT_TRUE(policy.allows(*searchUrl(s)));
      // The policy covers the search address itself and not its whole origin: another path on the
      // same host is refused.
      EXPECT_FALSE(policy.allows(s.searchOrigin + "/collections"));
    }
    if (!s.config.graphqlEndpoint.empty()) {
      EXPECT_TRUE(policy.allows(s.config.graphqlEndpoint));
    }
    for (const auto& name : s.refused) EXPECT_EQ(name.find("key-"), std::string::npos);
  }
}

}  // namespace
}  // namespace kirav::app
