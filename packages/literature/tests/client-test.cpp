// The GraphQL client, its cache, the favourite store and the reader's activity scope over a
// scripted transport: no network, no sleeps beyond a short time-out.

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <future>
#include <mutex>
#include <thread>

#include "kirav/literature/favorites.hpp"
#include "kirav/literature/graphql-client.hpp"
#include "kirav/literature/reader.hpp"

namespace kl = kirav::literature;
namespace kr = kirav::runtime;
using kr::Json;

namespace {

// One scripted reply. It is an aggregate that tests fill by position, as in {200, "", true}, so
// the order of the fields matters.
struct Answer {
  int status = 200;
  std::string body;
  bool block = false;  // wait until the request is stopped (or released)
};

// Each open() records its request and takes the front answer at that moment, not in send(), so
// answers pair with requests in the order they are opened. push() does not take the mutex, so the
// tests add answers only while no request is being opened.
class ScriptedHttp final : public kr::HttpClient {
 public:
  std::deque<Answer> answers;
  std::vector<kr::HttpRequest> requests;
  std::mutex mutex;
  // The _any variant is needed because only it can wait on a stop_token.
  std::condition_variable_any released;
  // Guarded by the mutex. It is not reset, so once it is set, later blocking answers pass straight
  // through.
  bool release = false;
  // Atomic, so a test can spin on it without the mutex until a request is really parked in send().
  std::atomic<int> waiting{0};

  std::unique_ptr<kr::HttpTransfer> open(kr::HttpRequest request) override {
    std::lock_guard lock(mutex);
    requests.push_back(request);
    // An empty script answers 500, so a request the test did not plan for fails instead of
    // hanging.
    Answer a = answers.empty() ? Answer{500, ""} : answers.front();
    if (!answers.empty()) answers.pop_front();
    return std::make_unique<Transfer>(this, a);
  }
  void push(std::string body, int status = 200) { answers.push_back({status, std::move(body)}); }

 private:
  class Body final : public kr::HttpBody {
   public:
    explicit Body(std::string s) : bytes_(s.begin(), s.end()) {}
    // The whole body comes as one piece already marked as the end. A further read gives an empty
    // end piece.
    kr::HttpBodyPiece read(std::stop_token) override {
      if (done_) return {{}, true};
      done_ = true;
      return {bytes_, true};
    }
    void cancel() override {}

   private:
    kr::Bytes bytes_;
    bool done_ = false;
  };
  class Transfer final : public kr::HttpTransfer {
   public:
    // The owner is a plain pointer, so the ScriptedHttp must outlive its transfers.
    Transfer(ScriptedHttp* owner, Answer a) : owner_(owner), answer_(std::move(a)) {}
    kr::HttpResponse send(std::stop_token stop) override {
      if (answer_.block) {
        std::unique_lock lock(owner_->mutex);
        ++owner_->waiting;
        // Wakes when the test sets release or when the token is stopped. The mutex is let go while
        // waiting, so other requests can still be opened.
        owner_->released.wait(lock, stop, [&] { return owner_->release; });
        --owner_->waiting;
        // A stop wins even if release was set too. The transport only says Cancelled; whether that
        // becomes Timeout or Cancelled for the caller is decided by the client.
        if (stop.stop_requested()) throw kr::HttpError(kr::HttpErrorCode::Cancelled, "cancelled");
      }
      kr::HttpResponse r;
      r.status = answer_.status;
      r.body = std::make_unique<Body>(answer_.body);
      return r;
    }
    // Nothing to do here, since the stop token already wakes the wait in send().
    void cancel() override {}

   private:
    ScriptedHttp* owner_;
    Answer answer_;
  };
};

std::shared_ptr<kl::GraphqlClient> makeClient(std::shared_ptr<ScriptedHttp> http, kl::TokenSources tokens = {},
                                              std::size_t entries = kl::MAX_CACHE_ENTRIES,
                                              std::chrono::milliseconds timeout = std::chrono::milliseconds(30000)) {
  // The default fills in only for an empty function. A test that wants no anonymous token must
  // therefore pass a function that returns an empty optional.
  if (!tokens.anonymous) tokens.anonymous = [] { return std::optional<std::string>("anon"); };
  kl::GraphqlClientOptions o;
  o.http = std::move(http);
  o.endpoint = "https://gql.example.test/v1/graphql";
  o.tokens = std::move(tokens);
  o.cacheEntries = entries;
  o.timeout = timeout;
  return std::make_shared<kl::GraphqlClient>(o);
}

// Runs f and returns the code of the GraphqlError it throws. Other exception types pass through
// and fail the test on their own.
kl::GraphqlErrorCode failureOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const kl::GraphqlError& e) {
    return e.code();
  }
  // Something must be returned even when nothing was thrown. Network is also an expected code in
  // one test, so the recorded failure is what tells the two cases apart.
  ADD_FAILURE() << "no failure";
  return kl::GraphqlErrorCode::Network;
}

const std::string kVerse = "0b5e3f1c-9a43-4c1e-8f51-5a0c2b7f2e10";
const std::string kUser = "aaaaaaaa-aaaa-4aaa-8aaa-aaaaaaaaaaaa";

}  // namespace

TEST(LiteratureClient, PostsTheDocumentWithTheBestToken) {
  struct Case {
    std::optional<std::string> account, publicToken, anonymous;
    std::string header;
  };
  // The order is account, public, anonymous. An empty token and one with a line break count as
  // missing, so both rows fall through to "anon"; a CR LF inside a header value would otherwise
  // end the header early.
  for (const Case& c : std::vector<Case>{{"acc", "pub", "anon", "Bearer acc"},
                                         {std::nullopt, "pub", "anon", "Bearer pub"},
                                         {"", std::nullopt, "anon", "Bearer anon"},
                                         {"bad\r\nvalue", std::nullopt, "anon", "Bearer anon"}}) {
    auto http = std::make_shared<ScriptedHttp>();
    http->push(R"({"data":{"document":[]}})");
    kl::TokenSources t{[&] { return c.account; }, [&] { return c.publicToken; }, [&] { return c.anonymous; }};
    makeClient(http, t)->request("DocsDocuments", Json::object());
    ASSERT_EQ(http->requests.size(), 1u);
    const auto& r = http->requests[0];
    EXPECT_EQ(r.method, "POST");
    EXPECT_EQ(kr::findHeader(r.headers, "authorization"), c.header);
    EXPECT_EQ(kr::findHeader(r.headers, "content-type"), "application/json");
    // The body is sent as bytes, so it is turned back into text before parsing.
    const auto body = Json::parse(std::string(r.body->begin(), r.body->end()));
    EXPECT_EQ(body["operationName"], "DocsDocuments");
    EXPECT_EQ(body["query"], kl::findOperation("DocsDocuments")->document);
  }
  auto http = std::make_shared<ScriptedHttp>();
  // The public source is an empty function while the other two return an empty optional. The
  // client has to take both forms as having no token.
  kl::TokenSources none{[] { return std::optional<std::string>(); }, {}, [] { return std::optional<std::string>(); }};
  try {
    makeClient(http, none)->request("DocsDocuments", Json::object());
    FAIL();
  } catch (const kl::GraphqlError& e) {
    EXPECT_EQ(e.code(), kl::GraphqlErrorCode::Unavailable);
    EXPECT_STREQ(e.what(), "Reader access is unavailable.");
  }
  // The failure comes before the transport is touched, so no request goes out without a token.
  EXPECT_TRUE(http->requests.empty());
}

TEST(LiteratureClient, AnswersOutsideTheEnvelopeFail) {
  struct Case {
    int status;
    std::string body;
    kl::GraphqlErrorCode code;
  };
  // An errors member fails the answer even when data is present or the list is empty. A bad status
  // wins over a well-formed body, as the 500 row shows. The last row is valid JSON whose one
  // string is a single byte over the limit.
  for (const Case& c : std::vector<Case>{
           {200, R"({"errors":[{"message":"no"}],"data":{"document":[]}})", kl::GraphqlErrorCode::Answer},
           {200, R"({"errors":[]})", kl::GraphqlErrorCode::Answer},
           {500, R"({"data":{}})", kl::GraphqlErrorCode::Status},
           {401, "", kl::GraphqlErrorCode::Status},
           {200, "not json", kl::GraphqlErrorCode::Invalid},
           {200, "[]", kl::GraphqlErrorCode::Invalid},
           {200, R"({"data":[]})", kl::GraphqlErrorCode::Invalid},
           {200, R"({"data":{},"extra":1})", kl::GraphqlErrorCode::Invalid},
           {200, "", kl::GraphqlErrorCode::Invalid},
           {200, R"({"data":{"document":[{"name":")" + std::string(kl::MAX_ANSWER_TEXT_BYTES + 1, 'x') + R"("}]}})",
            kl::GraphqlErrorCode::Invalid},
       }) {
    auto http = std::make_shared<ScriptedHttp>();
    http->push(c.body, c.status);
    auto client = makeClient(http);
    EXPECT_EQ(failureOf([&] { client->request("DocsDocuments", Json::object()); }), c.code) << c.body;
    // A failed answer must leave no entry, or a later cached request would be served from it.
    EXPECT_EQ(client->cacheSize(), 0u) << c.body;
  }
}

TEST(LiteratureClient, AnswerBoundsHoldAtTheLimitAndFailJustPast) {
  EXPECT_TRUE(kl::answerWithinBounds(Json{{"t", std::string(kl::MAX_ANSWER_TEXT_BYTES, 'x')}}));
  EXPECT_FALSE(kl::answerWithinBounds(Json{{"t", std::string(kl::MAX_ANSWER_TEXT_BYTES + 1, 'x')}}));
  EXPECT_TRUE(kl::answerWithinBounds(Json{{"l", Json::array()}}));
  Json list = Json::array();
  // Fills the list to exactly the limit, which still passes; the one entry pushed afterwards takes
  // it over.
  for (std::size_t i = 0; i < kl::MAX_ANSWER_LIST_ENTRIES; ++i) list.push_back(i);
  EXPECT_TRUE(kl::answerWithinBounds(Json{{"l", list}}));
  list.push_back(0);
  EXPECT_FALSE(kl::answerWithinBounds(Json{{"l", list}}));
}

TEST(LiteratureClient, AnOverallTimeLimitEndsASilentRequest) {
  auto http = std::make_shared<ScriptedHttp>();
  http->answers.push_back({200, "", true});
  // The answer blocks until it is stopped and the caller passes no token, so only the 50 ms limit
  // can end this request.
  auto client = makeClient(http, {}, kl::MAX_CACHE_ENTRIES, std::chrono::milliseconds(50));
  EXPECT_EQ(failureOf([&] { client->request("DocsDocuments", Json::object()); }), kl::GraphqlErrorCode::Timeout);
  // A caller's stop is a cancellation, not a time-out.
  http->answers.push_back({200, "", true});
  std::stop_source stop;
  std::thread stopper([&] {
    while (http->waiting.load() == 0) std::this_thread::yield();
    // The stop is sent only once send() is waiting, so it interrupts a running request rather than
    // one that has not started.
    stop.request_stop();
  });
  EXPECT_EQ(failureOf([&] {
              client->request("DocsDocuments", Json::object(), kl::FetchPolicy::NetworkOnly, stop.get_token());
            }),
            kl::GraphqlErrorCode::Cancelled);
  // The thread uses stop and http by reference, so it must be finished before they go out of
  // scope.
  stopper.join();
}

TEST(LiteratureClient, TheTimeLimitRunsOnTheInjectedTimers) {
  auto http = std::make_shared<ScriptedHttp>();
  http->answers.push_back({200, "", true});
  auto timers = std::make_shared<kr::ManualExecutor>();
  kl::GraphqlClientOptions o;
  o.http = http;
  o.endpoint = "https://gql.example.test/v1/graphql";
  o.tokens.anonymous = [] { return std::optional<std::string>("anon"); };
  // Time on this executor moves only through advance(), so the test can step over the limit
  // without waiting for it.
  o.timers = timers;
  kl::GraphqlClient client(o);
  // request() blocks until it is answered or stopped, so it runs on another thread while this one
  // moves the clock.
  auto pending = std::async(std::launch::async,
                            [&] { return failureOf([&] { client.request("DocsDocuments", Json::object()); }); });
  while (http->waiting.load() == 0) std::this_thread::yield();
  // The request is already waiting in send(), and the test relies on its timer being set by then.
  // The options keep their default limit: after 29999 ms the request still waits, and one more
  // makes 30000 and ends it.
  timers->advance(29999);
  EXPECT_EQ(http->waiting.load(), 1);
  timers->advance(1);
  EXPECT_EQ(pending.get(), kl::GraphqlErrorCode::Timeout);
  // A request that finished cancels its timer.
  http->push(R"({"data":{"document":[]}})");
  client.request("DocsDocuments", Json::object(), kl::FetchPolicy::NetworkOnly);
  // A timer left behind by the finished request would still be counted here.
  EXPECT_EQ(timers->pendingTimers(), 0u);
}

TEST(LiteratureClient, TheCacheIsKeyedByOperationAndVariablesAndBounded) {
  auto http = std::make_shared<ScriptedHttp>();
  for (int i = 0; i < 10; ++i) http->push(R"({"data":{"literature":[{"_id":"x","literature_type":"book"}]}})");
  // Room for three entries, so the overflow is reached with a few requests.
  auto client = makeClient(http, {}, 3);
  client->request("literature_Query", {{"literature_name", "a"}});
  client->request("literature_Query", {{"literature_name", "a"}});
  EXPECT_EQ(http->requests.size(), 1u);
  // NetworkOnly skips the cached answer and asks again. The new answer replaces the entry under
  // the same key, which is why the size below is 2 and not 3.
  client->request("literature_Query", {{"literature_name", "a"}}, kl::FetchPolicy::NetworkOnly);
  EXPECT_EQ(http->requests.size(), 2u);
  // The same variables in another order share the entry.
  client->request("literature_book_chapter_Query", {{"book_name", "b"}, {"number", 1}});
  client->request("literature_book_chapter_Query", {{"number", 1}, {"book_name", "b"}});
  EXPECT_EQ(http->requests.size(), 3u);
  EXPECT_EQ(client->cacheSize(), 2u);
  client->request("literature_Query", {{"literature_name", "b"}});
  EXPECT_EQ(client->cacheSize(), 3u);
  client->request("literature_Query", {{"literature_name", "c"}});  // full: emptied, then stored
  EXPECT_EQ(client->cacheSize(), 1u);
  // A cache-only request that finds nothing fails with Network, while an operation name the client
  // does not know is Refused.
  EXPECT_EQ(failureOf([&] {
              client->request("literature_Query", {{"literature_name", "z"}}, kl::FetchPolicy::CacheOnly);
            }),
            kl::GraphqlErrorCode::Network);
  EXPECT_EQ(failureOf([&] { client->request("NoSuchQuery", Json::object()); }), kl::GraphqlErrorCode::Refused);
}

TEST(LiteratureClient, FavouritePagesMergeAndMutationsDropThem) {
  auto http = std::make_shared<ScriptedHttp>();
  // The script follows the order of the calls below: two pages of favourites, one verse, the
  // documents, then the mutation.
  http->push(R"({"data":{"user_fav_verse":[{"_id":"1"},{"_id":"2"}]}})");
  http->push(R"({"data":{"user_fav_verse":[{"_id":"3"}]}})");
  http->push(R"({"data":{"user_fav_verse":[{"_id":"f"}]}})");
  http->push(R"({"data":{"document":[]}})");
  http->push(R"({"data":{"insert_user_fav_verse_one":{"_id":")" + kVerse + R"("}}})");
  auto client = makeClient(http);
  client->request("profileFavouritesQuery", {{"user_id", kUser}, {"limit", 2}, {"offset", 0}});
  // Returns the merged list, not just the page asked for: ids 1 and 2 from offset 0, then 3 from
  // offset 2.
  const auto merged = client->request("profileFavouritesQuery", {{"user_id", kUser}, {"limit", 2}, {"offset", 2}},
                                      kl::FetchPolicy::NetworkOnly);
  ASSERT_EQ(merged["user_fav_verse"].size(), 3u);
  EXPECT_EQ(merged["user_fav_verse"][2]["_id"], "3");
  client->request("FavoriteVerse", {{"user_id", kUser}, {"verse_id", kVerse}});
  client->request("DocsDocuments", Json::object());
  // Both pages live in one entry although their offsets differ; with the single verse and the
  // documents that makes three.
  EXPECT_EQ(client->cacheSize(), 3u);
  // The mutation makes both favourite entries stale, so the list and the single verse are dropped
  // together.
  client->request("SaveFavoriteVerse", {{"user_id", kUser}, {"verse_id", kVerse}});
  EXPECT_EQ(client->cacheSize(), 1u);  // only the documents stay
  EXPECT_TRUE(client->cached("DocsDocuments", Json::object()));
}

TEST(LiteratureFavorites, OptimisticTogglesAnnounceAndFailuresRestoreThenReload) {
  auto http = std::make_shared<ScriptedHttp>();
  auto client = makeClient(http);
  std::vector<kl::FavoriteNotice> notices;
  kl::FavoriteStore store(client, kUser, [&](kl::FavoriteNotice n) { notices.push_back(n); });

  // Bad ids are never asked about.
  store.load("not-a-uuid");
  store.toggle("not-a-uuid");
  EXPECT_TRUE(http->requests.empty());

  // An empty list is a full answer: the verse is loaded and not saved.
  http->push(R"({"data":{"user_fav_verse":[]}})");
  store.load(kVerse);
  EXPECT_TRUE(store.get(kVerse).loaded);
  store.load(kVerse);  // already loaded
  EXPECT_EQ(http->requests.size(), 1u);

  // The insert must answer with a UUID to count as done; any well-formed one will do, so the verse
  // id is reused.
  http->push(R"({"data":{"insert_user_fav_verse_one":{"_id":")" + kVerse + R"("}}})");
  store.toggle(kVerse);
  EXPECT_TRUE(store.get(kVerse).saved);
  EXPECT_EQ(notices.back(), kl::FavoriteNotice::Added);

  // The removal's answer is lost, but it landed: the old state and the message come back, then
  // one network-only load shows what the service holds.
  http->push("", 502);
  http->push(R"({"data":{"user_fav_verse":[]}})");
  // The verse is saved, so this toggle is a removal. It takes the 502, and the reload that follows
  // takes the empty list.
  store.toggle(kVerse);
  EXPECT_EQ(notices.back(), kl::FavoriteNotice::Failed);
  // Restoring alone would give true here, since the verse was saved before the toggle; false
  // proves that the reload's answer was applied.
  EXPECT_FALSE(store.get(kVerse).saved);
  // The message has to survive the reload, or the reader would never see why the toggle failed.
  EXPECT_EQ(store.get(kVerse).message, "Something went wrong");
  // Load, insert, failed removal and reload make four.
  EXPECT_EQ(http->requests.size(), 4u);

  // An insert whose answer carries no UUID is a failure too.
  http->push(R"({"data":{"insert_user_fav_verse_one":{"_id":7}}})");
  http->push(R"({"data":{"user_fav_verse":[]}})");
  store.toggle(kVerse);
  EXPECT_FALSE(store.get(kVerse).saved);
  EXPECT_EQ(notices.back(), kl::FavoriteNotice::Failed);

  // A list that knows the verse is saved for this user says so without asking.
  const auto before = http->requests.size();
  store.observeSaved("11111111-1111-4111-8111-111111111111", kUser);
  // A saved mark for another user must not touch this store, so the verse stays unloaded.
  store.observeSaved("22222222-2222-4222-8222-222222222222", "someone-else");
  EXPECT_TRUE(store.get("11111111-1111-4111-8111-111111111111").saved);
  EXPECT_FALSE(store.get("22222222-2222-4222-8222-222222222222").loaded);
  EXPECT_EQ(http->requests.size(), before);
}

TEST(LiteratureFavorites, ASecondToggleWhilePendingActsNotAtAll) {
  auto http = std::make_shared<ScriptedHttp>();
  auto client = makeClient(http);
  // No listener is passed; the store has to work without one.
  kl::FavoriteStore store(client, kUser, {});
  http->push(R"({"data":{"user_fav_verse":[]}})");
  store.load(kVerse);
  http->answers.push_back({200, R"({"data":{"insert_user_fav_verse_one":{"_id":")" + kVerse + R"("}}})", true});
  // toggle() does not return before its answer arrives, so it runs on its own thread while the
  // pending state is checked here.
  auto first = std::async(std::launch::async, [&] { store.toggle(kVerse); });
  while (http->waiting.load() == 0) std::this_thread::yield();
  EXPECT_TRUE(store.get(kVerse).pending);
  EXPECT_TRUE(store.get(kVerse).saved);  // shown at once
  store.toggle(kVerse);                  // ignored
  {
    // Setting release under the mutex keeps the change from slipping between the waiter's check
    // and its sleep, where the notification would be lost.
    std::lock_guard lock(http->mutex);
    http->release = true;
  }
  http->released.notify_all();
  first.get();
  EXPECT_TRUE(store.get(kVerse).saved);
  EXPECT_FALSE(store.get(kVerse).pending);
  // One load and one insert: the ignored toggle sent nothing.
  EXPECT_EQ(http->requests.size(), 2u);
}

TEST(LiteratureReader, TheActivityScopeGatesWorkAndPrefetchesEachPathOnce) {
  kl::ActivityScope scope;
  EXPECT_FALSE(scope.mayRun());
  // A claim refused for lack of focus must not use the path up; the same claim succeeds below once
  // focus is set.
  EXPECT_FALSE(scope.claimPrefetch("/bhagavad-gita/1/6-10"));  // not focused yet
  scope.setFocused(true);
  EXPECT_TRUE(scope.visible());
  EXPECT_TRUE(scope.claimPrefetch("/bhagavad-gita/1/6-10"));
  EXPECT_FALSE(scope.claimPrefetch("/bhagavad-gita/1/6-10"));
  // Browsers read "//host" and "/\host" as another site, so a leading slash alone does not make a
  // path local. Full addresses are refused as well.
  EXPECT_FALSE(scope.claimPrefetch("//evil.example/x"));
  EXPECT_FALSE(scope.claimPrefetch("/\\evil.example/x"));
  EXPECT_FALSE(scope.claimPrefetch("https://kirav.sh/x"));
  // A failed prefetch gives the claim back, so the path may be tried again.
  scope.prefetchFailed("/bhagavad-gita/1/6-10");
  EXPECT_TRUE(scope.claimPrefetch("/bhagavad-gita/1/6-10"));
  scope.setFocused(false);
  // Losing focus stops work but does not hide the reader: visible() and mayRun() are separate
  // answers.
  EXPECT_TRUE(scope.visible());
  EXPECT_FALSE(scope.mayRun());
}

TEST(LiteratureReader, PreloadingFillsTheCacheOnce) {
  auto http = std::make_shared<ScriptedHttp>();
  http->push(R"({"data":{"hymn":[]}})");
  auto client = makeClient(http);
  const auto route = kl::dispatchReaderRoute(kl::splitReaderPath("/rigveda-1-1/6-10"), kl::LiteratureType::Hymn);
  // The last part of the path, "6-10", becomes the bounds gte 6 and lte 10, both numbers rather
  // than text.
  EXPECT_EQ(kl::readerQueryVariables(route), (Json{{"hymn_name", "rigveda-1-1"}, {"gte", 6}, {"lte", 10}}));
  EXPECT_TRUE(kl::preloadReaderRoute(*client, route));
  // The second call is served from the cache and still reports success. An empty list of hymns
  // counts as a filled entry.
  EXPECT_TRUE(kl::preloadReaderRoute(*client, route));
  EXPECT_EQ(http->requests.size(), 1u);
  // An empty route has nothing to load, so it gives false.
  EXPECT_FALSE(kl::preloadReaderRoute(*client, kl::ReaderRoute{}));
  const auto epic =
      kl::dispatchReaderRoute(kl::splitReaderPath("/ramayana/bala-kanda/1/2/6"), kl::LiteratureType::Epic, true);
  // A single verse becomes a range of one, so 6 appears as both bounds.
  EXPECT_EQ(kl::readerQueryVariables(epic), (Json{{"epic_name", "ramayana"},
                                                  {"book_name", "bala-kanda"},
                                                  {"chapter_number", 1},
                                                  {"section_number", 2},
                                                  {"verse_number_gte", 6},
                                                  {"verse_number_lte", 6}}));
}
