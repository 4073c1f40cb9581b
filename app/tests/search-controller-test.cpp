// The verse search screen's controller on a manual core thread and calculation pool, over a
// scripted search service: the 400 ms box, composition, the Devanagari input script, the
// endless list, the address, a failure that keeps the hits, and the session's memory.

#include <gtest/gtest.h>

#include <future>
#include <mutex>

#include "commands/schemas.hpp"
#include "kirav/app/bridge.hpp"
#include "kirav/app/search-controller.hpp"
#include "kirav/runtime/json-text.hpp"

namespace kirav::app {
namespace {

using runtime::Json;

// Answers every multi_search with ten hits of the page asked (out of 35), or with 503 while
// `failing` is set; keeps each request's body.
class ScriptedSearch final : public runtime::HttpClient {
 public:
  std::vector<Json> bodies;
  std::vector<runtime::HttpHeaders> headers;
  bool failing = false;
  static inline int total = 35;  // hits the service has for every query
  std::mutex mutex;

  std::unique_ptr<runtime::HttpTransfer> open(runtime::HttpRequest request) override {
    std::lock_guard lock(mutex);
    const Json body = Json::parse(std::string(request.body->begin(), request.body->end()));
    bodies.push_back(body);
    headers.push_back(request.headers);
    return std::make_unique<Transfer>(failing ? 503 : 200, failing ? "" : answer(body));
  }

 private:
  static std::string answer(const Json& body) {
    Json results = Json::array();
    for (const auto& s : body["searches"]) {
      const int page = s["page"].get<int>(), per = s["per_page"].get<int>();
      Json hits = Json::array();
      for (int i = 0; i < per && (page - 1) * per + i < total; ++i) {
        const int n = (page - 1) * per + i + 1;
        hits.push_back(
            Json{{"document",
                  {{"loc", "/bhagavad-gita/1/" + std::to_string(n)},
                   {"literature_name", "bhagavad-gita"},
                   {"name_original", "धर्मक्षेत्रे"},
                   {"name_transliteration", "dharmakSetre| 1.1"},
                   {"name_translation", "the field " + std::to_string(n)}}},
                 {"highlight", {{"name_transliteration", {{"snippet", "<mark>dharmakSetre</mark>| 1.1"}}}}}});
      }
      results.push_back(Json{
          {"found", total},
          {"page", page},
          {"hits", hits},
          {"facet_counts",
           {{{"field_name", "literature_name"},
             {"counts", {{{"value", "bhagavad-gita"}, {"count", 35}}, {{"value", "rigveda-1-1"}, {"count", 9}}}}}}}});
    }
    return Json{{"results", results}}.dump();
  }
  class Body final : public runtime::HttpBody {
   public:
    explicit Body(std::string s) : bytes_(s.begin(), s.end()) {}
    runtime::HttpBodyPiece read(std::stop_token) override {
      if (done_) return {{}, true};
      done_ = true;
      return {bytes_, true};
    }
    void cancel() override {}

   private:
    runtime::Bytes bytes_;
    bool done_ = false;
  };
  class Transfer final : public runtime::HttpTransfer {
   public:
    Transfer(int status, std::string body) : status_(status), body_(std::move(body)) {}
    runtime::HttpResponse send(std::stop_token) override {
      runtime::HttpResponse r;
      r.status = status_;
      r.body = std::make_unique<Body>(body_);
      return r;
    }
    void cancel() override {}

   private:
    int status_;
    std::string body_;
  };
};

class SearchControllerTest : public ::testing::Test {
 protected:
  runtime::ManualExecutor core;
  runtime::ManualCalculationPool calc;
  std::shared_ptr<ScriptedSearch> http = std::make_shared<ScriptedSearch>();
  Json last;
  std::unique_ptr<SearchController> controller;

  void SetUp() override { ScriptedSearch::total = 35; }
  void make(bool configured = true) {
    SearchServices s;
    s.http = http;
    if (configured) {
      s.node = "https://search.example.test";
      s.apiKey = "abcdefghijklmnopqrstuvwxyz012345";
    }
    s.retryInterval = std::chrono::milliseconds(0);
    controller = std::make_unique<SearchController>(
        s, CoreThreads{&core, &calc, [this](const Json& snapshot, std::uint64_t) {
                         // Every snapshot must pass the schema the bridge checks events against.
                         const auto fault = searchSnapshotSchema().validate(snapshot);
                         EXPECT_FALSE(fault) << fault->text();
                         last = snapshot;
                       }});
  }
  // Runs the searches under way and what they post back.
  void settle() {
    while (calc.runAll() > 0 || core.runPending() > 0) {
    }
  }
  std::size_t requests() {
    std::lock_guard lock(http->mutex);
    return http->bodies.size();
  }
};

TEST_F(SearchControllerTest, TypingWaitsForTheLastKeystrokeAndNeverComposes) {
  make();
  controller->open("/search", "en");
  settle();
  const auto opened = requests();
  controller->type("ag", false);
  core.advance(300);
  controller->type("agn", true);  // an input method is composing: nothing goes out
  core.advance(1000);
  settle();
  EXPECT_EQ(requests(), opened);
  controller->type("agni", false);
  core.advance(399);
  settle();
  EXPECT_EQ(requests(), opened);
  core.advance(1);
  settle();
  ASSERT_EQ(requests(), opened + 1);
  EXPECT_EQ(http->bodies.back()["searches"][0]["q"], "agni");
  EXPECT_EQ(last["hits"].size(), 10u);
  EXPECT_EQ(last["phase"], "ready");
  // The address follows 400 ms later.
  EXPECT_EQ(last["url"], "/search");
  core.advance(400);
  EXPECT_EQ(last["url"], "/search?verse%5Bquery%5D=agni");
  // Leaving writes what is pending at once; changes made while away are not written.
  controller->type("agnim", false);
  controller->leave();
  EXPECT_EQ(last["url"], "/search?verse%5Bquery%5D=agnim");
  const auto revision = last["urlRevision"];
  controller->toggleLiterature("rigveda-1-1");
  core.advance(1000);
  settle();
  EXPECT_EQ(last["urlRevision"], revision);
  // The transliteration is cleaned and keeps its mark.
  EXPECT_EQ(last["hits"][0]["transliteration"], Json::parse(R"([{"text":"dharmakSetre","marked":true}])"));
  EXPECT_EQ(last["hits"][0]["label"], "Open /bhagavad-gita/1/1");
}

TEST_F(SearchControllerTest, DevanagariScriptSendsTheTransliteratedQuery) {
  make();
  controller->open("/search?script=devanagari", "en");
  settle();
  controller->submit("agni");
  settle();
  EXPECT_EQ(http->bodies.back()["searches"][0]["q"], "अग्नि");
  EXPECT_EQ(last["sentQuery"], "अग्नि");
  EXPECT_EQ(last["typed"], "agni");
  // A query from the address is shown back in Harvard-Kyoto.
  controller->open("/search?script=devanagari&verse%5Bquery%5D=%E0%A4%B8%E0%A5%8B%E0%A4%AE", "en");
  settle();
  EXPECT_EQ(last["typed"], "soma");
}

TEST_F(SearchControllerTest, EndlessListFilterAndReturningToTheList) {
  make();
  controller->open("/search?verse%5Bquery%5D=field&verse%5Bpage%5D=2", "en");
  settle();
  EXPECT_EQ(last["firstPage"], 2);
  EXPECT_TRUE(last["hasPrevious"]);
  controller->previous();
  settle();
  controller->more();
  settle();
  EXPECT_EQ(last["hits"].size(), 30u);
  EXPECT_EQ(last["firstPage"], 1);
  EXPECT_EQ(last["lastPage"], 3);
  EXPECT_TRUE(last["hasMore"]);
  controller->more();
  settle();
  EXPECT_EQ(last["hits"].size(), 35u);
  EXPECT_FALSE(last["hasMore"]);

  // Opening a hit writes the address at once and remembers the place in the list.
  EXPECT_FALSE(controller->openHit("/bhagavad-gita/9/9"));
  EXPECT_EQ(controller->openHit("/bhagavad-gita/1/33"), "/bhagavad-gita/1/33");
  EXPECT_EQ(last["url"], "/search?verse%5Bquery%5D=field&verse%5Bpage%5D=4");
  EXPECT_EQ(last["anchor"], "/bhagavad-gita/1/33");
  controller->leave();
  const auto before = requests();
  controller->open(last["url"].get<std::string>(), "en");
  settle();
  EXPECT_EQ(requests(), before) << "the session holds the list";
  EXPECT_EQ(last["hits"].size(), 35u);
  EXPECT_EQ(last["anchor"], "/bhagavad-gita/1/33");

  controller->toggleLiterature("rigveda-1-1");
  settle();
  const Json& body = http->bodies.back();
  ASSERT_EQ(body["searches"].size(), 2u);
  EXPECT_EQ(body["searches"][0]["filter_by"], "literature_name:=[`rigveda-1-1`]");
  EXPECT_EQ(last["route"]["page"], 1);
  EXPECT_EQ(last["literature"][1], Json::parse(R"({"value":"rigveda-1-1","count":9,"selected":true})"));
}

// Coming back to a held list while a search for another address is still under way: the late
// answer must not take the screen from the list the address names.
TEST_F(SearchControllerTest, AHeldListComesBackOverASearchStillUnderWay) {
  make();
  const std::string held = "/search?verse%5Bquery%5D=field";
  controller->open(held, "en");
  settle();
  ASSERT_EQ(last["hits"].size(), 10u);
  controller->leave();
  controller->open("/search", "en");  // an address that names another search, its answer not in yet
  core.runPending();
  controller->open(held, "en");
  settle();
  EXPECT_EQ(last["hits"].size(), 10u);
  EXPECT_EQ(last["route"]["query"], "field");
  EXPECT_EQ(last["phase"], "ready");
}

TEST_F(SearchControllerTest, AFilteredAddressIsRestored) {
  make();
  controller->open("/search?verse%5Bquery%5D=field&verse%5BrefinementList%5D%5Bliterature_name%5D%5B0%5D=rigveda-1-1",
                   "en");
  settle();
  EXPECT_EQ(http->bodies.back()["searches"][0]["filter_by"], "literature_name:=[`rigveda-1-1`]");
  EXPECT_EQ(last["route"]["literature"], Json::parse(R"(["rigveda-1-1"])"));
  EXPECT_EQ(last["literature"][1]["selected"], true);
  EXPECT_EQ(last["typed"], "field");
}

TEST_F(SearchControllerTest, TheShownPagesMoveOverTheHeldOnes) {
  make();
  controller->open("/search?verse%5Bquery%5D=field", "en");
  settle();
  controller->more();
  settle();
  controller->more();
  settle();
  ASSERT_EQ(last["hits"].size(), 30u);
  // Back on a page the list shows: the list stays as it was.
  controller->open("/search?verse%5Bquery%5D=field&verse%5Bpage%5D=2", "en");
  settle();
  EXPECT_EQ(last["hits"].size(), 30u);
  controller->open("/search?verse%5Bquery%5D=agni", "en");
  settle();
  const auto sent = requests();
  // An address of a page the session holds (after another search) shows that page alone,
  // without asking again.
  controller->open("/search?verse%5Bquery%5D=field&verse%5Bpage%5D=2", "en");
  settle();
  EXPECT_EQ(requests(), sent);
  EXPECT_EQ(last["firstPage"], 2);
  EXPECT_EQ(last["lastPage"], 2);
  controller->previous();
  controller->more();
  controller->more();
  EXPECT_EQ(requests(), sent) << "pages already held are shown at once";
  EXPECT_EQ(last["firstPage"], 1);
  EXPECT_EQ(last["lastPage"], 3);
  EXPECT_EQ(last["hits"].size(), 30u);
  EXPECT_EQ(controller->openHit("/bhagavad-gita/1/25"), "/bhagavad-gita/1/25");
}

TEST_F(SearchControllerTest, AtMostTwentyPagesAreShown) {
  ScriptedSearch::total = 400;
  make();
  controller->open("/search?verse%5Bquery%5D=field", "en");
  settle();
  for (int i = 0; i < 24; ++i) {
    controller->more();
    settle();
  }
  EXPECT_EQ(last["firstPage"], 6);
  EXPECT_EQ(last["lastPage"], 25);
  EXPECT_EQ(last["hits"].size(), 200u);
  EXPECT_TRUE(last["hasPrevious"]);
  const auto sent = requests();
  controller->previous();  // page 5 is still held
  EXPECT_EQ(requests(), sent);
  EXPECT_EQ(last["firstPage"], 5);
  EXPECT_EQ(last["lastPage"], 24);
  EXPECT_LT(runtime::writeJson(last).size(), SearchController::kShownBytes + 64 * 1024);
}

TEST_F(SearchControllerTest, FailureKeepsHitsAndRetries) {
  make();
  controller->open("/search?verse%5Bquery%5D=field", "hi");
  settle();
  ASSERT_EQ(last["hits"].size(), 10u);
  http->failing = true;
  controller->more();
  settle();
  EXPECT_EQ(last["phase"], "failed");
  EXPECT_EQ(last["errorId"], "page.search-unavailable");
  EXPECT_EQ(last["hits"].size(), 10u);
  http->failing = false;
  controller->retry();
  settle();
  EXPECT_EQ(last["phase"], "ready");
  EXPECT_EQ(last["hits"].size(), 20u);
  EXPECT_TRUE(last["error"].is_null());
  // The key goes in its header; the user is a guest without an account.
  const auto& h = http->headers.back();
  EXPECT_EQ(runtime::findHeader(h, "x-typesense-user-id"), "guest");
  EXPECT_TRUE(runtime::findHeader(h, "X-TYPESENSE-API-KEY"));
}

TEST_F(SearchControllerTest, TuningStartsAFreshSessionAndUnconfiguredSendsNothing) {
  make();
  controller->open("/search?verse%5Bquery%5D=field", "en");
  settle();
  controller->setControls({0.5, 0.3, literature::SearchScript::Hk});
  settle();
  EXPECT_EQ(http->bodies.back()["searches"][0]["vector_query"],
            "verse_meta_embedding:([], distance_threshold:0.7, alpha:0.5)");
  core.advance(400);
  EXPECT_EQ(last["url"], "/search?verse%5Bquery%5D=field&alpha=0.5&similarity=0.3");

  make(false);
  http->bodies.clear();
  controller->open("/search?verse%5Bquery%5D=field", "en");
  settle();
  EXPECT_TRUE(http->bodies.empty());
  EXPECT_EQ(last["errorId"], "page.search-not-configured");
  EXPECT_FALSE(last["configured"]);
  EXPECT_FALSE(last["referenceVisibility"]);
  controller->setReferenceVisibility(true);
  controller->setPanel("language", false);
  EXPECT_TRUE(last["referenceVisibility"]);
  EXPECT_FALSE(last["panels"]["language"]);
  EXPECT_TRUE(last["panels"]["queryTools"]);
}

// Through the bridge on its real core thread and calculation pool: the answers of a search and
// of a hit opened, while the search's page lands on another thread.
TEST(SearchBridge, SearchAndOpenAHitOnRealThreads) {
  Bridge bridge;
  SearchServices services;
  services.http = std::make_shared<ScriptedSearch>();
  services.node = "https://search.example.test";
  services.apiKey = "abcdefghijklmnopqrstuvwxyz012345";
  bridge.setSearchServices(std::move(services));
  auto call = [&](std::string_view name, const char* args) {
    std::promise<Outcome> answer;
    auto done = answer.get_future();
    bridge.invokeText(name, args, [&](Outcome o) { answer.set_value(std::move(o)); });
    return done.get();
  };
  const Outcome opened = call("search_open", R"({"address":"/search?verse%5Bquery%5D=field"})");
  ASSERT_TRUE(opened.ok()) << opened.error();
  EXPECT_EQ(opened.result()["hits"].size(), 10u);
  const Outcome more = call("search_more", "{}");
  ASSERT_TRUE(more.ok());
  EXPECT_EQ(more.result()["hits"].size(), 20u);
  const Outcome hit = call("search_open_hit", R"({"loc":"/bhagavad-gita/1/12"})");
  ASSERT_TRUE(hit.ok());
  EXPECT_EQ(hit.result()["path"], "/bhagavad-gita/1/12");
  EXPECT_EQ(call("search_open_hit", "{\"loc\":\"javascript:alert(1)\"}").error(), "not_found");
  EXPECT_EQ(call("search_set_panel", R"({"panel":"elsewhere","open":true})").error(), "invalid_arguments");
}

}  // namespace
}  // namespace kirav::app
