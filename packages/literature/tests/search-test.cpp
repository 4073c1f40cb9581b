// Verse search: route state and address, request bodies, answers, hits, the client over a
// scripted transport, sessions, routing on a manual clock and the assistant's references.

#include <gtest/gtest.h>

#include <deque>

#include "kirav/literature/search.hpp"

namespace kl = kirav::literature;
namespace kr = kirav::runtime;
using kr::Json;

namespace {

const kl::SiteIdentity kSite{"https://kirav.sh", {"kirav.sh", "www.kirav.sh"}};

// One scripted reply. With networkFailure set, send() throws and the status and body are not used.
struct Answer {
  int status = 200;
  std::string body;
  bool networkFailure = false;
};

// A transport that plays back answers in order and keeps a copy of each request. A test fills
// answers before a search and then reads requests to see what was sent and how often.
class ScriptedHttp final : public kr::HttpClient {
 public:
  std::deque<Answer> answers;
  std::vector<kr::HttpRequest> requests;
  std::unique_ptr<kr::HttpTransfer> open(kr::HttpRequest request) override {
    // Recorded on opening, before the answer is known, so an attempt that later fails in send() is
    // counted too.
    requests.push_back(request);
    // With no answers left the reply is a 500, so a request beyond the script gets a failure and
    // not a crash on an empty queue. The front is copied before pop_front destroys it.
    Answer a = answers.empty() ? Answer{500, ""} : answers.front();
    if (!answers.empty()) answers.pop_front();
    return std::make_unique<Transfer>(a);
  }

 private:
  class Body final : public kr::HttpBody {
   public:
    explicit Body(std::string s) : bytes_(s.begin(), s.end()) {}
    // Hands over the whole text in one piece already flagged as the end. A reader that asks again
    // gets an empty piece with the same flag, so it cannot loop or see the text twice.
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
    explicit Transfer(Answer a) : answer_(std::move(a)) {}
    kr::HttpResponse send(std::stop_token) override {
      // Thrown from send() and not from open(), so the request is already in the list when the
      // failure reaches the client.
      if (answer_.networkFailure) throw kr::HttpError(kr::HttpErrorCode::Network, "connection reset");
      kr::HttpResponse r;
      r.status = answer_.status;
      r.body = std::make_unique<Body>(answer_.body);
      return r;
    }
    void cancel() override {}

   private:
    Answer answer_;
  };
};

// A complete document that gives a valid hit. Tests start from it and spoil or add single fields,
// so that a dropped hit can be traced to that change.
Json verseDoc(const std::string& loc, const std::string& lit = "bhagavad-gita") {
  return Json{{"loc", loc},
              {"literature_name", lit},
              {"name_original", "धर्मक्षेत्रे कुरुक्षेत्रे"},
              {"name_transliteration", "dharmakSetre kurukSetre"},
              {"name_translation", "On the field of righteousness"}};
}

// Builds the text of a multi_search answer: one result with the documents and, when filtered, a
// second one that has only counts. Every hit highlights the translation alone, so the other texts
// come back without a snippet.
std::string answerText(std::vector<Json> docs, bool filtered) {
  Json hits = Json::array();
  for (auto& d : docs)
    hits.push_back(
        Json{{"document", d},
             {"highlight", {{"name_translation", {{"snippet", "On the <mark>field</mark> of righteousness"}}}}},
             {"text_match", 100}});
  Json counts = Json{{{"field_name", "literature_name"}, {"counts", {{{"value", "bhagavad-gita"}, {"count", 2}}}}}};
  // found is the number of documents passed in, so an answer built from an empty list is still
  // well formed.
  Json main = {{"found", docs.size()}, {"page", 1}, {"hits", hits}, {"facet_counts", counts}};
  Json results = Json::array({main});
  if (filtered) {
    // The second result's counts add rig-veda to those of the first. A reader that took its counts
    // from the wrong result would therefore return one entry where two are expected.
    Json all = counts;
    all[0]["counts"].push_back(Json{{"value", "rig-veda"}, {"count", 5}});
    results.push_back(Json{{"found", 7}, {"page", 1}, {"hits", Json::array()}, {"facet_counts", all}});
  }
  return Json{{"results", results}}.dump();
}

}  // namespace

// Each row states the whole expected state, so it also checks that one bad value leaves the others
// at their defaults. An out-of-range number falls back to its default and is not clamped: alpha
// 1.5 gives 0.8, not 1.
TEST(SearchRoute, ReadsLooseValuesWithDefaults) {
  struct Case {
    const char* name;
    Json raw;
    std::string query;
    int page;
    std::vector<std::string> literature;
    double alpha, similarity;
    kl::SearchScript script;
  };
  // One character over the limit of 4096. Such a query is dropped whole and reads as empty, while
  // the one of exactly 4096 is kept.
  const std::string longQuery(4097, 'a');
  const std::vector<Case> cases = {
      {"empty", Json::object(), "", 1, {}, 0.8, 0.2, kl::SearchScript::Hk},
      {"alpha too low", {{"alpha", 0.05}}, "", 1, {}, 0.8, 0.2, kl::SearchScript::Hk},
      {"alpha too high", {{"alpha", 1.5}}, "", 1, {}, 0.8, 0.2, kl::SearchScript::Hk},
      {"alpha rounds half up", {{"alpha", 0.45}}, "", 1, {}, 0.5, 0.2, kl::SearchScript::Hk},
      {"tuning texts", {{"alpha", "1.000"}, {"similarity", "0.34"}}, "", 1, {}, 1, 0.3, kl::SearchScript::Hk},
      {"tuning texts of other forms",
       {{"alpha", ".5"}, {"similarity", "1.5"}},
       "",
       1,
       {},
       0.8,
       0.2,
       kl::SearchScript::Hk},
      {"tuning of the wrong kind",
       {{"alpha", true}, {"similarity", Json::array()}},
       "",
       1,
       {},
       0.8,
       0.2,
       kl::SearchScript::Hk},
      {"page text of six digits", {{"page", "000012"}}, "", 12, {}, 0.8, 0.2, kl::SearchScript::Hk},
      {"page text of seven digits", {{"page", "0000012"}}, "", 1, {}, 0.8, 0.2, kl::SearchScript::Hk},
      {"page beyond the last", {{"page", 100001}}, "", 1, {}, 0.8, 0.2, kl::SearchScript::Hk},
      {"fractional page", {{"page", 2.5}}, "", 1, {}, 0.8, 0.2, kl::SearchScript::Hk},
      {"query at the limit",
       {{"query", std::string(4096, 'q')}},
       std::string(4096, 'q'),
       1,
       {},
       0.8,
       0.2,
       kl::SearchScript::Hk},
      {"query over the limit", {{"query", longQuery}}, "", 1, {}, 0.8, 0.2, kl::SearchScript::Hk},
      {"literature sorted and distinct",
       {{"literature", {"rig-veda", "", "bhagavad-gita", "rig-veda", 7}}},
       "",
       1,
       {"bhagavad-gita", "rig-veda"},
       0.8,
       0.2,
       kl::SearchScript::Hk},
      {"script", {{"script", "devanagari"}}, "", 1, {}, 0.8, 0.2, kl::SearchScript::Devanagari},
      {"unknown script", {{"script", "iast"}}, "", 1, {}, 0.8, 0.2, kl::SearchScript::Hk},
  };
  // Tuning is rounded to tenths, so 0.45 becomes 0.5 and the text 0.34 becomes 0.3. A page given
  // as text may have up to six digits: 000012 reads as 12, but 0000012 falls back to 1.
  for (const auto& c : cases) {
    const auto s = kl::readSearchRoute(c.raw);
    EXPECT_EQ(s.query, c.query) << c.name;
    EXPECT_EQ(s.page, c.page) << c.name;
    EXPECT_EQ(s.literature, c.literature) << c.name;
    EXPECT_DOUBLE_EQ(s.controls.alpha, c.alpha) << c.name;
    EXPECT_DOUBLE_EQ(s.controls.similarity, c.similarity) << c.name;
    EXPECT_EQ(s.controls.script, c.script) << c.name;
  }
}

TEST(SearchRoute, LiteratureLimits) {
  Json names = Json::array();
  // Counting from 1000 gives every name four digits, so text order equals number order and
  // lit-1000 must be first after sorting.
  for (int i = 0; i < 300; ++i) names.push_back("lit-" + std::to_string(1000 + i));
  names.push_back(std::string(513, 'x'));
  const auto s = kl::readSearchRoute(Json{{"literature", names}});
  ASSERT_EQ(s.literature.size(), kl::MAX_LITERATURE_FILTER);
  EXPECT_EQ(s.literature.front(), "lit-1000");
  // A name of 512 characters is the longest accepted; the one above has 513.
  EXPECT_EQ(kl::readSearchRoute(Json{{"literature", {std::string(512, 'x')}}}).literature.size(), 1u);
}

// Each state is written to an address and read back to an equal state. Only values that differ
// from their defaults are written, which is why the default state gives a bare /search and the
// third case carries nothing but its query.
TEST(SearchRoute, AddressesAndBack) {
  struct Case {
    kl::SearchRouteState state;
    std::string url;
  };
  kl::SearchRouteState full;
  full.query = "dharma kSetra & co";
  full.page = 3;
  full.literature = {"bhagavad-gita", "rig-veda"};
  // In order: alpha, similarity, script. All three differ from the defaults, so all three appear
  // at the end of the address.
  full.controls = {0.5, 0.3, kl::SearchScript::Devanagari};
  kl::SearchRouteState deva;
  deva.query = "धर्म";
  const std::vector<Case> cases = {
      {{}, "/search"},
      {full,
       "/search?verse%5Bquery%5D=dharma+kSetra+%26+co&verse%5Bpage%5D=3"
       "&verse%5BrefinementList%5D%5Bliterature_name%5D%5B0%5D=bhagavad-gita"
       "&verse%5BrefinementList%5D%5Bliterature_name%5D%5B1%5D=rig-veda&alpha=0.5&similarity=0.3&script=devanagari"},
      {deva, "/search?verse%5Bquery%5D=%E0%A4%A7%E0%A4%B0%E0%A5%8D%E0%A4%AE"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(kl::searchRouteURL(c.state), c.url);
    const auto back = kl::searchRouteFromAddress(c.url);
    ASSERT_TRUE(back) << c.url;
    EXPECT_EQ(*back, c.state) << c.url;
  }
  // The path must match as a whole; beginning with /search is not enough.
  EXPECT_FALSE(kl::searchRouteFromAddress("/searching?verse%5Bquery%5D=x"));
  // Indexes at or beyond 256, or written with leading zeros, are not literature keys.
  const auto s = kl::searchRouteFromAddress(
      "/search?verse[refinementList][literature_name][1]=b&verse[refinementList][literature_name][300]=z"
      "&verse[refinementList][literature_name][0]=a&verse[refinementList][literature_name][01]=y");
  ASSERT_TRUE(s);
  // The address names b at index 1 before a at index 0, yet the list comes out as a, b. The
  // entries at 300 and 01 are gone.
  EXPECT_EQ(s->literature, (std::vector<std::string>{"a", "b"}));
}

TEST(SearchRoute, ReplacingKeepsOtherParameters) {
  kl::SearchRouteState s;
  s.query = "agni";
  // The search's own parameters are taken out before the state is written. verse[page] and alpha
  // vanish because the new state has their defaults, while tab is not a search parameter and keeps
  // its place. Names are plain here; percent-encoding belongs to the address.
  const auto out = kl::replaceSearchParams({{"tab", "1"}, {"verse[page]", "4"}, {"alpha", "0.3"}}, s);
  EXPECT_EQ(out, (kr::FormPairs{{"tab", "1"}, {"verse[query]", "agni"}}));
}

TEST(SearchBody, VerseParametersAndRefinementCounts) {
  // Similarity 0.3 becomes the distance threshold 0.7 seen in vector_query below. The empty query
  // is sent as *, which matches every document.
  kl::SearchRequest r{"", 2, {"rig-veda", "a`b", "bhagavad-gita"}, 0.8, kl::searchDistanceThreshold(0.3)};
  const Json body = kl::multiSearchBody(r);
  // A filter adds a second search. The first, being filtered, can count only the chosen
  // literatures, so the counts of the others have to come from a search without the filter.
  ASSERT_EQ(body["searches"].size(), 2u);
  const Json& page = body["searches"][0];
  EXPECT_EQ(page["q"], "*");
  EXPECT_EQ(page["page"], 2);
  EXPECT_EQ(page["per_page"], 10);
  EXPECT_EQ(page["vector_query"], "verse_meta_embedding:([], distance_threshold:0.7, alpha:0.8)");
  // The name with a backtick cannot be quoted and is left out.
  EXPECT_EQ(page["filter_by"], "literature_name:=[`rig-veda`,`bhagavad-gita`]");
  const Json& counts = body["searches"][1];
  // The counts search drops the filter and asks for no hits. It stays on page 1 although the
  // request is for page 2.
  EXPECT_FALSE(counts.contains("filter_by"));
  EXPECT_EQ(counts["per_page"], 0);
  EXPECT_EQ(counts["page"], 1);

  // Without a filter the page's own counts are complete and one search is enough. The same holds
  // on the next line, where the only name cannot be quoted and no filter remains.
  EXPECT_EQ(kl::multiSearchBody({"x", 1, {}, 0.8, 0.8})["searches"].size(), 1u);
  EXPECT_EQ(kl::multiSearchBody({"x", 1, {"a`"}, 0.8, 0.8})["searches"].size(), 1u);
  // Without a threshold the verse collection falls back to 0.6.
  EXPECT_EQ(kl::collectionSearchParameters("verse", 0.5, std::nullopt)["vector_query"],
            "verse_meta_embedding:([], distance_threshold:0.6, alpha:0.5)");
  EXPECT_TRUE(kl::collectionSearchParameters("book", 0.8, 0.8)["query_by"].get<std::string>().starts_with("book_name"));
  EXPECT_DOUBLE_EQ(kl::searchDistanceThreshold(0.2), 0.8);
}

// Only the exact lower-case mark tags switch marking on and off; other tags, upper-case MARK
// included, stay in the text as written. Neighbouring pieces with the same marking are joined, so
// two marked letters in a row become xy.
TEST(SearchHighlights, OnlyMarkIsMarkup) {
  struct Case {
    std::string in;
    std::vector<kl::HighlightPiece> out;
  };
  const std::vector<Case> cases = {
      {"plain", {{"plain", false}}},
      {"a <mark>b</mark> c", {{"a ", false}, {"b", true}, {" c", false}}},
      {"<mark>x</mark><mark>y</mark>", {{"xy", true}}},
      {"<b onclick=x>bold</b> <mark>m", {{"<b onclick=x>bold</b> ", false}, {"m", true}}},
      {"<MARK>up</MARK>", {{"<MARK>up</MARK>", false}}},
      {"</mark>", {}},
  };
  // A mark left open runs to the end of the text. A closing tag without an opening one disappears,
  // and as no text remains the list is empty, not a list with one empty piece.
  for (const auto& c : cases) EXPECT_EQ(kl::highlightPieces(c.in), c.out) << c.in;
}

TEST(SearchHits, NormalisesAndDrops) {
  // Its address is valid, so it can only be dropped for its texts: one is a space, one empty and
  // one null, and all three count as missing.
  Json blank = verseDoc("/gita/1/2");
  blank["name_original"] = " ";
  blank["name_transliteration"] = "";
  blank["name_translation"] = nullptr;
  // An absolute address on one of the site's hosts is kept but cut down to its path.
  Json trimmed = verseDoc("https://www.kirav.sh/gita/1/3");
  trimmed["description"] = "  context  ";
  // A numeric id is accepted and comes out as the text 42.
  trimmed["document_id"] = 42;
  const Json hits =
      Json::array({verseDoc("/gita/1/1"), blank, verseDoc("https://evil.test/gita/1/1"), verseDoc("//evil.test/x"),
                   verseDoc("/gita/1/1"), trimmed, 7, verseDoc("javascript:alert(1)")});
  const auto out = kl::kiravLiteratureHits(hits, kSite);
  // Eight entries leave two. Apart from the blank one, the losses are an address on another host,
  // one starting with two slashes, a repeat of /gita/1/1, a bare number and a javascript: address.
  // The order of the rest is kept.
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0].loc, "/gita/1/1");
  EXPECT_FALSE(out[0].description);
  EXPECT_EQ(out[1].loc, "/gita/1/3");
  EXPECT_EQ(out[1].description, "context");
  EXPECT_EQ(out[1].documentId, "42");
}

TEST(SearchAnswer, ReadsHitsHighlightsAndCounts) {
  // The last argument says whether the request had a filter, and so whether one or two results are
  // expected.
  const auto page = kl::readSearchAnswer(Json::parse(answerText({verseDoc("/gita/1/1")}, true)), kSite, true);
  ASSERT_EQ(page.hits.size(), 1u);
  EXPECT_EQ(page.hits[0].translation,
            (std::vector<kl::HighlightPiece>{{"On the ", false}, {"field", true}, {" of righteousness", false}}));
  // The answer has no highlight for this field, so its text comes from the document as a single
  // piece.
  EXPECT_EQ(page.hits[0].original.size(), 1u);
  ASSERT_EQ(page.literatureCounts.size(), 2u);  // from the unfiltered search
  EXPECT_EQ(page.literatureCounts[1].value, "rig-veda");

  const std::vector<std::pair<const char*, std::string>> bad = {
      {"not an object", "[]"},
      {"no results", "{}"},
      {"a failed search", R"({"results":[{"code":400,"error":"bad"}]})"},
      {"missing found", R"({"results":[{"hits":[]}]})"},
      {"negative found", R"({"results":[{"found":-1,"hits":[]}]})"},
      {"hit without document", R"({"results":[{"found":1,"hits":[{}]}]})"},
      {"count of the wrong kind",
       R"({"results":[{"found":0,"hits":[],"facet_counts":[{"field_name":"literature_name","counts":[{"value":"a","count":"1"}]}]}]})"},
      {"too many results", answerText({}, true)},
      {"a document with a field the index does not have",
       R"({"results":[{"found":1,"hits":[{"document":{"loc":"/a/1","name_translation":"x","html":"<b>"}}]}]})"},
      {"a document field of the wrong kind", R"({"results":[{"found":1,"hits":[{"document":{"loc":7}}]}]})"},
      {"oversized text", R"({"results":[{"found":1,"hits":[{"document":{"loc":"/a/1","name_translation":")" +
                             std::string(300000, 'x') + R"("}}]}]})"},
  };
  // All rows are read as answers to an unfiltered request. That is what makes the two-result
  // answer wrong here, although the same shape is accepted above. One bad hit or count rejects the
  // whole answer; nothing is returned in part.
  for (const auto& [name, text] : bad) {
    EXPECT_THROW(kl::readSearchAnswer(Json::parse(text), kSite, false), kl::SearchError) << name;
  }
}

TEST(SearchClient, HeadersRetryAndFailures) {
  auto http = std::make_shared<ScriptedHttp>();
  std::vector<std::chrono::milliseconds> waits;
  kl::SearchClientOptions o;
  o.http = http;
  o.node = "https://search.example.test";
  o.apiKey = "abcdefghijklmnopqrstuvwxyz012345";
  o.userId = "user-7";
  o.site = kSite;
  // Records the delay and returns at once, so the retry takes no real time. Returning true lets
  // the client go on. The list is captured by reference and must outlive the client.
  o.wait = [&](std::chrono::milliseconds d, std::stop_token) {
    waits.push_back(d);
    return true;
  };
  kl::SearchClient client(o);

  // A 503 is worth one retry: the client waits 2000 ms, sends again and returns the second answer
  // as though nothing had happened.
  http->answers = {{503, ""}, {200, answerText({verseDoc("/gita/1/1")}, false)}};
  const auto page = client.search("field", 1, {});
  EXPECT_EQ(page.hits.size(), 1u);
  ASSERT_EQ(http->requests.size(), 2u);
  EXPECT_EQ(waits, (std::vector<std::chrono::milliseconds>{std::chrono::milliseconds(2000)}));
  const auto& req = http->requests[0];
  EXPECT_EQ(req.url, "https://search.example.test/multi_search");
  EXPECT_EQ(req.method, "POST");
  // The key travels in this header. The exact match on the address above shows that it is not
  // repeated in the URL.
  EXPECT_EQ(kr::findHeader(req.headers, "x-typesense-api-key"), o.apiKey);
  EXPECT_EQ(kr::findHeader(req.headers, "x-typesense-user-id"), "user-7");

  struct Case {
    const char* name;
    std::vector<Answer> answers;
    kl::SearchErrorCode code;
    std::size_t requests;
  };
  // The request count tells which failures are retried. A network failure is tried twice in all,
  // while a 401 and an answer that cannot be parsed end the search after one request.
  const std::vector<Case> cases = {
      {"refused status is not retried", {{401, "{}"}}, kl::SearchErrorCode::Status, 1},
      {"two network failures", {{0, "", true}, {0, "", true}}, kl::SearchErrorCode::Network, 2},
      {"unreadable answer", {{200, "not json"}}, kl::SearchErrorCode::Invalid, 1},
  };
  for (const auto& c : cases) {
    // The transport is shared by all cases, so both lists are reset or the counts would add up.
    http->requests.clear();
    http->answers.assign(c.answers.begin(), c.answers.end());
    try {
      client.search("x", 1, {});
      ADD_FAILURE() << c.name;
    } catch (const kl::SearchError& e) {
      EXPECT_EQ(e.code(), c.code) << c.name;
      // The message is the same fixed text for every code, so it carries nothing of the answer or
      // the request.
      EXPECT_EQ(std::string(e.what()), kl::SEARCH_UNAVAILABLE) << c.name;
    }
    EXPECT_EQ(http->requests.size(), c.requests) << c.name;
  }

  o.apiKey = "";
  kl::SearchClient unconfigured(o);
  http->requests.clear();
  EXPECT_THROW(unconfigured.search("x", 1, {}), kl::SearchError);
  // The client gave up before opening a request. The throw alone would not show this, since the
  // transport's 500 for an empty script could also end in a SearchError.
  EXPECT_TRUE(http->requests.empty());
}

TEST(SearchHitsCache, HoldsAWindowOfPages) {
  kl::SearchHits cache;
  const auto key = kl::SearchHits::key("q", {});
  // Builds a full page of ten hits whose addresses hold the page number, so no two pages share a
  // hit. A found of 5000 makes 500 pages, enough for the highest page used below.
  auto pageOf = [](int n) {
    kl::SearchPage p;
    p.page = n;
    p.found = 5000;
    for (int i = 0; i < 10; ++i) {
      kl::VerseHit h;
      h.loc = "/lit/" + std::to_string(n) + "/" + std::to_string(i);
      p.hits.push_back(h);
    }
    return p;
  };
  // 101 pages of ten are 1010 hits, one page more than the window holds. Adding page 101 at the
  // end pushes out page 1 and leaves pages 2 to 101, which is 1000 hits.
  for (int n = 1; n <= 101; ++n) cache.add(key, pageOf(n));
  // This pointer is read again after later adds, one of which inserts a second key. Entries must
  // therefore be updated in place and keep their address.
  const auto* w = cache.find(key);
  ASSERT_TRUE(w);
  EXPECT_EQ(w->hits.size(), kl::MAX_HELD_HITS);
  EXPECT_EQ(w->firstPage, 2);
  EXPECT_EQ(w->lastPage, 101);
  cache.add(key, pageOf(1));  // "previous" brings page 1 back and lets the last go
  EXPECT_EQ(w->firstPage, 1);
  EXPECT_EQ(w->lastPage, 100);
  EXPECT_EQ(w->hits.front().loc, "/lit/1/0");
  // Offsets into hits, with the end excluded. The window starts at page 1, so pages 3 and 4 are
  // hits 20 to 39.
  EXPECT_EQ(w->range(3, 4), (std::pair<std::size_t, std::size_t>{20, 40}));
  // Page 0 lies outside the window, so the range is cut to the part that is held.
  EXPECT_EQ(w->range(0, 1), (std::pair<std::size_t, std::size_t>{0, 10}));
  // A page whose hits repeat earlier ones holds fewer, and the pages' bounds follow.
  kl::SearchPage repeat = pageOf(101);
  // The page now has five hits: four with addresses from page 100 and, added below, one that is
  // new. Only the new one should be stored.
  repeat.hits.resize(4);
  for (int i = 0; i < 4; ++i) repeat.hits[i].loc = "/lit/100/" + std::to_string(i);
  repeat.hits.push_back(pageOf(101).hits[9]);
  const auto key2 = kl::SearchHits::key("r", {});
  cache.add(key2, pageOf(100));
  cache.add(key2, repeat);
  // Page 101 counts for one hit, so it spans 10 to 11. Offsets come from adding up these sizes;
  // ten for each page would give 10 to 20 and run past the end.
  EXPECT_EQ(cache.find(key2)->pageSizes, (std::vector<std::size_t>{10, 1}));
  EXPECT_EQ(cache.find(key2)->range(101, 101), (std::pair<std::size_t, std::size_t>{10, 11}));
  cache.add(key, pageOf(500));  // not adjacent: a new window
  EXPECT_EQ(w->firstPage, 500);
  EXPECT_EQ(w->hits.size(), 10u);
}

TEST(SearchSessions, KeyedByTuningAndAccount) {
  int made = 0;
  // The factory counts its calls and returns an empty pointer, which is enough here because only
  // the sessions are compared and no search is run.
  kl::SearchSessions sessions([&](double, double, const std::optional<std::string>&) {
    ++made;
    return std::shared_ptr<kl::SearchClient>();
  });
  const auto anon = sessions.select(0.8, 0.8, std::nullopt, std::nullopt);
  EXPECT_EQ(sessions.select(0.8, 0.8, std::nullopt, std::nullopt), anon);
  // The last two arguments are the account asked for and the account signed in. An account session
  // is given out only when they agree.
  const auto mine = sessions.select(0.8, 0.8, "u1", "u1");
  EXPECT_NE(mine, anon);
  EXPECT_EQ(sessions.select(0.8, 0.8, "u1", "u1"), mine);
  // Signing out drops the account's session; the anonymous one stays.
  EXPECT_EQ(sessions.select(0.8, 0.8, std::nullopt, std::nullopt), anon);
  EXPECT_FALSE(sessions.hasAccountSession());
  const auto other = sessions.select(0.8, 0.8, "u2", "u2");
  EXPECT_NE(other, mine);
  EXPECT_EQ(sessions.select(0.8, 0.8, "u2", "u3"), anon);  // the sign-in belongs to someone else
  EXPECT_FALSE(sessions.hasAccountSession());
  // A change of tuning discards both.
  EXPECT_NE(sessions.select(0.5, 0.8, std::nullopt, std::nullopt), anon);
  // One call each for the first anonymous session, u1, u2 and the anonymous session after the new
  // tuning. Every other select reused a session.
  EXPECT_EQ(made, 4);
}

TEST(SearchRouting, DebouncesSkipsAndRestores) {
  // Time moves only through advance(), so the delays can be checked to the millisecond without
  // waiting.
  auto exec = std::make_shared<kr::ManualExecutor>();
  std::vector<std::string> commits;
  std::vector<kl::SearchControls> restored;
  std::vector<kl::SearchRouteState> pushed;
  bool focused = true;
  // The callbacks are, in order: is the search route shown, write an address, apply restored
  // controls, push a restored state. They refer to the locals above, which are declared first so
  // that they outlive the routing.
  kl::SearchRouting routing(*exec, {},
                            {[&] { return focused; }, [&](const std::string& u) { commits.push_back(u); },
                             [&](const kl::SearchControls& c) { restored.push_back(c); },
                             [&](const kl::SearchRouteState& s) { pushed.push_back(s); }});
  kl::SearchRouteState a;
  a.query = "agni";
  routing.interfaceChanged(a);  // before the interface took over: not written
  exec->advance(1000);
  EXPECT_TRUE(commits.empty());

  routing.start();
  routing.interfaceChanged(a);
  exec->advance(399);
  EXPECT_TRUE(commits.empty());
  kl::SearchRouteState b = a;
  b.query = "agnim";
  routing.interfaceChanged(b);  // restarts the 400 ms
  // 798 ms have passed since the first change but only 399 since the second, so still nothing is
  // written. The next millisecond writes one address, that of the later state; agni alone is never
  // written.
  exec->advance(399);
  EXPECT_TRUE(commits.empty());
  exec->advance(1);
  EXPECT_EQ(commits, (std::vector<std::string>{"/search?verse%5Bquery%5D=agnim"}));
  routing.interfaceChanged(b);  // same address: not written again
  exec->advance(400);
  EXPECT_EQ(commits.size(), 1u);

  kl::SearchRouteState c = b;
  c.page = 2;
  // This change is still waiting for its delay when flush() is called, so the write that follows
  // can only come from the flush.
  routing.interfaceChanged(c);
  routing.flush("/gita/1/5");  // opening a hit writes at once
  EXPECT_EQ(commits.size(), 2u);
  EXPECT_EQ(routing.anchor(), "/gita/1/5");
  // The flush also used up the waiting write; otherwise the same change would be due again within
  // this second.
  exec->advance(1000);
  EXPECT_EQ(commits.size(), 2u);

  // Controls wait the same 400 ms as other changes and join the current query and page. Similarity
  // 0.2 is the default, so only alpha is added to the address.
  routing.setControls({0.5, 0.2, kl::SearchScript::Hk});
  exec->advance(400);
  EXPECT_EQ(commits.back(), "/search?verse%5Bquery%5D=agnim&verse%5Bpage%5D=2&alpha=0.5");

  // Restoring the address just written is ignored; another one is pushed with its controls.
  routing.restore(routing.state());
  EXPECT_TRUE(pushed.empty());
  kl::SearchRouteState d;
  d.query = "soma";
  routing.restore(d);
  ASSERT_EQ(pushed.size(), 1u);
  EXPECT_EQ(pushed[0], d);
  ASSERT_EQ(restored.size(), 1u);
  // The restored state has default controls while alpha was 0.5, so the interface is told to go
  // back to 0.8.
  EXPECT_DOUBLE_EQ(restored[0].alpha, 0.8);
  // The second argument forces the push even though d is already the current state; without it the
  // call would be ignored like the one above.
  routing.restore(d, true);
  EXPECT_EQ(pushed.size(), 2u);
  EXPECT_EQ(restored.size(), 1u);  // controls unchanged

  focused = false;  // changes while another route is shown are not written
  kl::SearchRouteState e;
  e.query = "indra";
  routing.interfaceChanged(e);
  exec->advance(1000);
  // The three are the query, the flushed page 2 and the new alpha. Neither restore wrote an
  // address.
  EXPECT_EQ(commits.size(), 3u);
}

TEST(SearchRouting, InitialAddressIsNotWrittenAgain) {
  auto exec = std::make_shared<kr::ManualExecutor>();
  std::vector<std::string> commits;
  kl::SearchRouteState initial;
  initial.query = "agni";
  // The state given here counts as already written. Reporting it again after start() therefore
  // yields no commit even when the delay has run out.
  kl::SearchRouting routing(*exec, initial, {nullptr, [&](const std::string& u) { commits.push_back(u); }, {}, {}});
  routing.start();
  routing.interfaceChanged(initial);
  exec->advance(400);
  EXPECT_TRUE(commits.empty());
}

TEST(SearchHighlights, MarksComeBackAfterCleaning) {
  const std::vector<kl::HighlightPiece> served = {{"dharmakSetre| ", false}, {"kurukSetre", true}, {" 1.1", false}};
  // Only the marks are taken from the served pieces; the text is the cleaned one. The bar inside
  // the first piece and the trailing 1.1 are missing from it, and the mark still falls on
  // kurukSetre alone.
  EXPECT_EQ(kl::remark("dharmakSetre kurukSetre", served),
            (std::vector<kl::HighlightPiece>{{"dharmakSetre ", false}, {"kurukSetre", true}}));
  EXPECT_TRUE(kl::remark("", served).empty());
}

TEST(SearchBox, ScriptAndComposition) {
  // Wraps its input visibly, so the result shows whether the converter was called.
  auto upper = [](std::string_view s) { return "deva(" + std::string(s) + ")"; };
  // While the input is still being composed there is no query at all, which differs from an empty
  // one.
  EXPECT_FALSE(kl::searchBoxQuery("dharma", kl::SearchScript::Devanagari, true, upper));
  EXPECT_EQ(kl::searchBoxQuery("dharma", kl::SearchScript::Devanagari, false, upper), "deva(dharma)");
  EXPECT_EQ(kl::searchBoxQuery("dharma", kl::SearchScript::Hk, false, upper), "dharma");
  // Text typed into the box is cut to 4096 characters. At full length the route would reject it
  // whole and search for nothing.
  EXPECT_EQ(kl::searchBoxQuery(std::string(5000, 'a'), kl::SearchScript::Hk, false, upper)->size(), 4096u);
}

TEST(SearchStoredChoices, DefaultsAndValues) {
  kr::MemoryKeyValueStore store;
  // Nothing is stored yet, and every panel reads as open.
  for (auto panel : kl::SEARCH_PANELS) EXPECT_TRUE(kl::readSearchDisclosure(store, panel));
  kl::writeSearchDisclosure(store, "query tools", false);
  // The panel name goes into the key as it is, space included, so renaming a panel loses its
  // stored choice.
  EXPECT_EQ(store.get("public-search.disclosure.query tools.v1"), "false");
  EXPECT_FALSE(kl::readSearchDisclosure(store, "query tools"));
  store.set("public-search.disclosure.settings.v1", "maybe");
  // Text that is neither true nor false counts as no choice, so the panel is open again.
  EXPECT_TRUE(kl::readSearchDisclosure(store, "settings"));
  // Unlike the panels, references are hidden until a choice is stored.
  EXPECT_FALSE(kl::readReferenceVisibility(store));
  kl::writeReferenceVisibility(store, true);
  EXPECT_TRUE(kl::readReferenceVisibility(store));
}

TEST(SearchReferences, NotesAndTrust) {
  const Json output = {
      {"query", "jupiter fourth house"},
      {"status", "partial"},
      {"strategy", "site-hybrid"},
      {"literatures", {"ignored"}},
      {"expansion", {{"completedSources", {"bphs", "", "saravali"}}, {"failedSources", {"phaladeepika"}}}},
      {"discovery", {{"literatureMatches", {{{"name", "bphs"}}, {{"name", "saravali"}}}}}},
      {"hits", {verseDoc("/bphs/1/1"), verseDoc("/bphs/1/1")}},
  };
  const auto view = kl::kiravReferencePanel("jupiter fourth house", output, false, kSite);
  // The notes come in a fixed order. Sources are taken from completedSources, not from
  // literatures, and the empty name is left out: three entries give two sources.
  EXPECT_EQ(view.notes, (std::vector<std::string>{"Sources searched: bphs, saravali",
                                                  "Partial retrieval: phaladeepika could not be searched.",
                                                  "Full-corpus source map: 2 literatures at the relevance threshold.",
                                                  "Showing related material from the standard site search."}));
  // Both hits have the same address and count as one.
  EXPECT_EQ(view.hits.size(), 1u);
  EXPECT_TRUE(view.askAction);
  EXPECT_EQ(view.queryLine, "query: jupiter fourth house");
  EXPECT_EQ(kl::referenceHitLabel(view.hits[0].loc), "Open source verse /bphs/1/1");

  struct Case {
    const char* name;
    // An empty value means that the search has given no output yet, which is different from output
    // that cannot be used.
    std::optional<Json> output;
    bool running;
    std::vector<std::string> notes;
    bool ask;
  };
  const std::string unavailable =
      "kiravSearch is temporarily unavailable. Retry this focused search before drawing a textual conclusion.";
  const std::vector<Case> cases = {
      {"another query",
       Json{{"query", "other"}, {"status", "complete"}, {"strategy", "none"}},
       false,
       {unavailable},
       true},
      {"unknown status", Json{{"query", "q"}, {"status", "done"}}, false, {unavailable}, true},
      {"still running", std::nullopt, true, {}, true},
      {"complete",
       Json{{"query", "q"}, {"status", "complete"}, {"literatures", {"bphs"}}, {"strategy", "none"}},
       false,
       {"Sources searched: bphs", "No sufficiently relevant literature found."},
       false},
  };
  // Output is used only if its query is the one asked for and its status is known; otherwise the
  // panel shows the unavailable note and offers to ask again. With no output while running there
  // are no notes. The complete row has no expansion, so its sources come from literatures.
  for (const auto& c : cases) {
    // Compared as std::string because two char pointers would compare addresses. Only this row
    // asks for jupiter, which does not match the other in its output; the remaining rows ask for
    // q.
    const auto v =
        kl::kiravReferencePanel(c.name == std::string("another query") ? "jupiter" : "q", c.output, c.running, kSite);
    EXPECT_EQ(v.notes, c.notes) << c.name;
    EXPECT_EQ(v.askAction, c.ask) << c.name;
  }
}
