// The translation client over loopback HTTP against the hosted API peer: the JSON and NDJSON
// paths, the peer's faults (slow, oversize, wrong identity), the providers' own protocols, and
// the peer's account tokens accepted by the GraphQL peer.

#include <gtest/gtest.h>
#include <openssl/hmac.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "hosted-peer-process.hpp"
#include "kirav/literature/graphql-client.hpp"
#include "kirav/literature/translation.hpp"
#include "kirav/runtime/api-response.hpp"
#include "kirav/runtime/bytes.hpp"
#include "kirav/runtime/cancellation.hpp"
#include "kirav/runtime/service-policy.hpp"
#include "loopback-http.hpp"
#include "peer-process.hpp"

namespace kl = kirav::literature;
namespace klt = kirav::literature::testing;
namespace kr = kirav::runtime;
using kr::Json;

namespace {

// Serves both as the `sub` claim of the session token and as the `user_id` of the favourites
// queries, so the last test asks for the very user its account token was issued for.
constexpr const char* kAlice = "0b7c1a3e-5d2f-4a6b-9c8d-1e2f3a4b5c6d";

// JWT segments use the URL alphabet without padding, so the standard encoding is rewritten: the
// bytes FB FF encode as "+/8=" and come out as "-_8".
std::string base64Url(std::string_view bytes) {
  std::string s = kr::base64Encode(bytes);
  for (auto& c : s) c = c == '+' ? '-' : c == '/' ? '_' : c;
  while (!s.empty() && s.back() == '=') s.pop_back();
  return s;
}

// Builds a compact JWT. The MAC covers the encoded header and claims with the dot between them, so
// exactly that text must also be what is returned in front of the signature.
std::string signHs256(const Json& claims, const kr::Bytes& key) {
  const std::string input = base64Url(R"({"alg":"HS256","typ":"JWT"})") + "." + base64Url(claims.dump());
  // HMAC-SHA256 gives 32 bytes.
  unsigned char mac[32];
  unsigned int len = 0;
  HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()), reinterpret_cast<const unsigned char*>(input.data()),
       input.size(), mac, &len);
  // The raw digest is encoded, not its hex form. The length goes along explicitly because the
  // digest may hold zero bytes.
  return input + "." + base64Url(std::string_view(reinterpret_cast<const char*>(mac), len));
}

// Any status but 200 gives a default Json and the body is not read, so a refused call reaches the
// caller as missing members. A 200 body is read up to 65536 bytes.
Json postJson(kr::HttpClient& http, const std::string& url, const Json& body,
              std::optional<std::string> bearer = std::nullopt) {
  kr::HttpRequest r;
  r.method = "POST";
  r.url = url;
  r.headers = {{"Content-Type", "application/json"}, {"Accept", "application/json"}};
  if (bearer) r.headers.push_back({"Authorization", "Bearer " + *bearer});
  r.body = kr::bytesOf(body.dump());
  auto response = http.open(std::move(r))->send();
  if (response.status != 200) return Json();
  return kr::readBoundedJson(response, 65536);
}

// One peer process and one signing key serve the whole suite, while each test gets its own HTTP
// client. The key is shared because the fixture signs session tokens with it and the peer must be
// able to verify them.
class TranslationPeerTest : public ::testing::Test {
 protected:
  // The key has to be filled before the peer is built, since the peer receives it in hex as it
  // starts. Without python both pointers stay null, which SetUp turns into a skip.
  static void SetUpTestSuite() {
    const auto python = klt::pythonBinary();
    if (!python) return;
    key_ = new kr::Bytes(32);
    kr::fillRandomBytes(*key_);
    peer_ = new klt::HostedPeer(*python, kr::hexOf(*key_));
  }
  // The pointers go back to null so that the check in SetUp still holds if the suite is set up
  // again in the same process, as with --gtest_repeat.
  static void TearDownTestSuite() {
    delete peer_;
    peer_ = nullptr;
    delete key_;
    key_ = nullptr;
  }
  void SetUp() override {
    if (!peer_ || peer_->url().empty()) GTEST_SKIP() << "python3 is missing";
  }

  // An account token from the peer, for a session token naming Alice.
  std::string accountToken() {
    // The bearer is signed with `key_`, the same bytes the peer was given. A missing `accessToken`
    // member becomes "", which callers can test for.
    const Json answer = postJson(*http_, peer_->url() + "/auth/user", {{"userType", "clientUser"}},
                                 signHs256({{"sub", kAlice}}, *key_));
    return answer.value("accessToken", "");
  }

  kl::TranslationEndpoint endpoint() const { return {peer_->url(), true}; }

  // Shared because the GraphQL client options and the work on the pool thread each keep a copy of
  // their own.
  std::shared_ptr<klt::LoopbackHttpClient> http_ = std::make_shared<klt::LoopbackHttpClient>();
  static inline kr::Bytes* key_ = nullptr;
  static inline klt::HostedPeer* peer_ = nullptr;
};

kl::TranslationRequest request(kl::TranslationProvider provider, std::string source, std::string target,
                               std::string layer, std::optional<std::string> mode = std::nullopt) {
  kl::TranslationRequest r;
  r.provider = provider;
  // Bhashini reads English for each target but English itself. So Bhashini with "hi" gives en to
  // hi, Bhashini with "en" gives sa to en, and Google with "ja" gives sa to ja. This must come
  // before the next line, which moves `target` away.
  r.sourceLanguage = provider == kl::TranslationProvider::Bhashini && target != "en" ? "en" : "sa";
  r.targetLanguage = std::move(target);
  r.mode = std::move(mode);
  // The layer key also picks the peer's behaviour in these tests: requests that are otherwise
  // alike get a normal answer for "t" and a fault for "status-500", "oversize" or
  // "wrong-identity".
  r.identity = {"verse-1", "/bhagavad-gita/1/1", std::move(layer), false};
  r.source = std::move(source);
  return r;
}

// A case's returned text and its failure message land in the same variable, so one table covers
// both. The two "sanskrit source" cases with the same request differ only in the token, which is
// what the 401 depends on.
TEST_F(TranslationPeerTest, EachPathAndFaultGivesItsAnswer) {
  const std::string token = accountToken();
  ASSERT_FALSE(token.empty());
  using P = kl::TranslationProvider;
  struct Case {
    const char* name;
    kl::TranslationRequest request;
    bool signedIn;
    std::string outcome;  // the text, or the failure
    // Stays 0 for a success and for the explanation stream's failures, which carry no HTTP status.
    // The JSON failures keep theirs: an oversize or wrongly identified answer still reports 200,
    // because HTTP itself succeeded.
    int status = 0;
  };
  const Case cases[] = {
      {"bhashini from english", request(P::Bhashini, "Hear, O king", "hi", "t"), false, "[hi] Hear, O king"},
      {"sanskrit source", request(P::Bhashini, "धर्मक्षेत्रे", "en", "t"), true, "[en] धर्मक्षेत्रे"},
      {"sanskrit source unsigned", request(P::Bhashini, "धर्मक्षेत्रे", "en", "t"), false, "Translation unavailable", 401},
      {"google", request(P::Google, "धर्मक्षेत्रे", "ja", "g"), true, "[ja] धर्मक्षेत्रे"},
      {"dharmamitra normal", request(P::Dharmamitra, "धर्मक्षेत्रे", "en", "d", "normal"), true, "[en] धर्मक्षेत्रे"},
      {"explanation stream", request(P::Dharmamitra, "dharma kshetre", "en", "d", "explain-grammar"), true,
       "dharma kshetre "},
      {"status 500", request(P::Bhashini, "Hear", "hi", "status-500"), false, "Translation unavailable", 500},
      {"oversize answer", request(P::Bhashini, "Hear", "hi", "oversize"), false, "Translation unavailable", 200},
      {"oversize stream", request(P::Dharmamitra, "a", "en", "oversize", "explain-grammar"), true,
       "Explanation too large"},
      {"wrong identity", request(P::Bhashini, "Hear", "hi", "wrong-identity"), false, "Translation unavailable", 200},
      {"wrong stream identity", request(P::Dharmamitra, "a", "en", "wrong-identity", "explain-grammar"), true,
       "Explanation identity unavailable"},
      {"stream without start", request(P::Dharmamitra, "a", "en", "no-start", "explain-grammar"), true,
       "Missing explanation identity"},
      {"stream without end", request(P::Dharmamitra, "a", "en", "incomplete", "explain-grammar"), true,
       "Incomplete explanation"},
  };
  for (const auto& c : cases) {
    // Declared inside the loop so that no case sees the progress, text or status of the one
    // before.
    std::vector<std::string> progress;
    std::string outcome;
    int status = 0;
    try {
      outcome = kl::requestHostedTranslation(*http_, endpoint(), c.request,
                                             c.signedIn ? std::optional<std::string>(token) : std::nullopt, {},
                                             [&](const std::string& t) { progress.push_back(t); });
    } catch (const kl::TranslationError& e) {
      outcome = e.what();
      status = e.status();
    }
    EXPECT_EQ(outcome, c.outcome) << c.name;
    EXPECT_EQ(status, c.status) << c.name;
    if (std::string(c.name) == "explanation stream") {
      // Each progress call carries the whole text so far, not just the new piece: "dharma " first,
      // then "dharma kshetre ".
      EXPECT_EQ(progress, (std::vector<std::string>{"dharma ", "dharma kshetre "}));
    }
  }
}

// Two kinds of time are at work. The HTTP call blocks on a real pool thread, while the time-out
// runs on a manual clock, so the test needs no real wait of the time-out's length.
TEST_F(TranslationPeerTest, ASlowAnswerEndsAsATimeOutAndIsStopped) {
  kr::ManualExecutor executor;
  kr::ThreadCalculationPool pool(1);
  kl::TranslationResult result(executor, pool, "bhashini");
  const auto r = request(kl::TranslationProvider::Bhashini, "Hear", "hi", "slow");
  auto http = http_;
  const auto ep = endpoint();
  // Atomic because the pool thread writes both flags and the test thread reads them. They are
  // captured by reference, so the work has to end before the test returns; the shutdown below sees
  // to that.
  std::atomic<bool> aborted{false};
  std::atomic<bool> started{false};
  result.start([&, http, ep, r](std::stop_token stop, const kl::TranslationResult::Progress&) {
    started = true;
    try {
      return kl::requestHostedTranslation(*http, ep, r, std::nullopt, stop);
    } catch (const kr::AbortError&) {
      aborted = true;
      // Passed on so that the result sees the work end in a failure too. The last check shows that
      // this later failure does not replace the time-out.
      throw;
    }
  });
  // Let the request reach the peer, which holds it, before the manual clock runs out.
  for (int i = 0; i < 200 && !started; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  // `started` only tells that the worker has entered the lambda, after a wait of at most 200 × 5
  // ms, or one second. The further 150 ms leave time for the request to go out.
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  EXPECT_EQ(result.snapshot().status, kl::TranslationStatus::Loading);
  // The time-out takes effect inside this call, so the state can be checked at once, even while
  // the worker is still waiting on the peer.
  executor.advance(kl::TRANSLATION_TIMEOUT_MS);
  EXPECT_EQ(result.snapshot().status, kl::TranslationStatus::Error);
  EXPECT_EQ(result.snapshot().error, "TimeoutError");
  pool.shutdown();  // the stopped request returns within the client's poll interval
  // Relies on the shutdown having waited for the worker; before it the flag might not be set yet.
  EXPECT_TRUE(aborted);
  // Delivers whatever the stopped work posted back, which must leave the error as it is.
  executor.runPending();
  EXPECT_EQ(result.snapshot().error, "TimeoutError");
}

// These calls go to the provider protocols directly, with no account token. Markers within the
// text, such as "[error]", "[length]" and "[blank]", make the peer answer with a fault.
TEST_F(TranslationPeerTest, TheProvidersOwnProtocols) {
  const std::string dharmamitra = peer_->url() + "/auth/dharmamitra";
  struct Case {
    const char* name;
    std::string text;
    std::string mode;
    std::string outcome;
  };
  const Case cases[] = {
      {"normal", "dharma kshetre", "normal", "dharma kshetre"},
      {"explanation", "dharma", "explain-grammar", "gloss of dharma "},
      {"provider error", "a [error]", "normal", "Dharmamitra: model unavailable"},
      {"cut short", "a [length]", "normal", "Incomplete explanation"},
      {"unknown mode", "a", "poetry", "Unsupported Dharmamitra mode"},
  };
  for (const auto& c : cases) {
    std::string outcome;
    try {
      outcome = kl::fetchDharmamitraTranslation(*http_, dharmamitra, c.text, c.mode);
    } catch (const kl::TranslationError& e) {
      outcome = e.what();
    }
    EXPECT_EQ(outcome, c.outcome) << c.name;
  }
  try {
    // The last argument is the text budget: "a b c" has 5 characters against 3.
    kl::fetchDharmamitraTranslation(*http_, dharmamitra, "a b c", "normal", 3);
    ADD_FAILURE() << "over the text budget";
  } catch (const kl::TranslationError& e) {
    EXPECT_STREQ(e.what(), "Explanation text too large");
  }

  const std::string bhashini = peer_->url() + "/bhashini/pipeline";
  auto english = request(kl::TranslationProvider::Bhashini, "Hear", "hi", "t");
  EXPECT_EQ(kl::fetchBhashiniTranslation(*http_, bhashini, english), "[hi] Hear");
  auto blank = request(kl::TranslationProvider::Bhashini, "Hear [blank]", "hi", "t");
  EXPECT_THROW(kl::fetchBhashiniTranslation(*http_, bhashini, blank), kl::TranslationError);
  // The target "en" makes `request` choose Sanskrit as the source language, which the direct call
  // refuses for a verse identity.
  auto sanskrit = request(kl::TranslationProvider::Bhashini, "धर्म", "en", "t");
  try {
    kl::fetchBhashiniTranslation(*http_, bhashini, sanskrit);
    ADD_FAILURE() << "a Sanskrit source needs the hosted service";
  } catch (const kl::TranslationError& e) {
    EXPECT_EQ(e.what(), kl::HOSTED_TRANSLATION_REQUIRED);
  }
  // Same text and languages, but now a labs identity with empty verse and location. That alone
  // turns the refusal into an answer.
  sanskrit.identity = {"", "", "t", true};
  EXPECT_EQ(kl::fetchBhashiniTranslation(*http_, bhashini, sanskrit), "[en] धर्म");
}

// The providers' own hosts are outside the service policy: nothing is sent.
TEST(TranslationPolicy, DirectProvidersAreRefusedByTheServiceFetch) {
  // Counts how often the client factory runs. Zero at the end shows that the refusal came before a
  // client was even made, so the exceptions are not the result of a failed connection.
  int loaded = 0;
  auto fetch = kr::createServiceFetch(
      [] {
        return kr::createDesktopServicePolicy(
            {"https://api.kirav.example", "https://graphql.kirav.example/v1/graphql", ""}, false);
      },
      [&]() -> std::unique_ptr<kr::HttpClient> {
        ++loaded;
        return std::make_unique<klt::LoopbackHttpClient>();
      });
  EXPECT_THROW(kl::fetchDharmamitraTranslation(*fetch, "https://dharmamitra.example/api", "a", "normal"),
               kl::TranslationError);
  kl::TranslationRequest r;
  r.sourceLanguage = "en";
  r.targetLanguage = "hi";
  r.identity = {"v", "/l", "t", false};
  r.source = "a";
  EXPECT_THROW(kl::fetchBhashiniTranslation(*fetch, "https://bhashini.example/pipeline", r), kl::TranslationError);
  EXPECT_EQ(loaded, 0);
}

// The account token of the hosted peer opens the GraphQL peer's favourites for its user.
TEST_F(TranslationPeerTest, TheGraphqlPeerAcceptsTheAccountTokens) {
  const auto node = klt::nodeBinary();
  if (!node || !klt::peerPackagesInstalled()) GTEST_SKIP() << "node or the GraphQL peer's packages are missing";
  // Both peers get the same key, which is what lets this one verify a token that the other issued.
  klt::GraphqlPeer graphql(*node, kr::hexOf(*key_));
  ASSERT_FALSE(graphql.url().empty());
  const std::string account = accountToken();
  // No bearer is sent here: the anonymous user type gets a token without a session.
  const Json anonymous = postJson(*http_, peer_->url() + "/auth/user", {{"userType", "anonUser"}});
  ASSERT_TRUE(anonymous.contains("accessToken"));

  kl::GraphqlClientOptions o;
  o.http = http_;
  o.endpoint = graphql.url();
  // The client asks for its token through a callback, so the string is captured by value and does
  // not depend on this scope.
  o.tokens.account = [account] { return std::optional<std::string>(account); };
  kl::GraphqlClient client(o);
  // The verse id is just another well-formed id. The test looks for the member in the answer, not
  // for any favourite in it.
  const Json favourites =
      client.request("FavoriteVerse", {{"user_id", kAlice}, {"verse_id", kAlice}}, kl::FetchPolicy::NetworkOnly);
  EXPECT_TRUE(favourites.contains("user_fav_verse"));

  // With no account token on offer, the second client is left with the anonymous one.
  o.tokens.account = [] { return std::optional<std::string>(); };
  const std::string reading = anonymous["accessToken"].get<std::string>();
  o.tokens.anonymous = [reading] { return std::optional<std::string>(reading); };
  kl::GraphqlClient reader(o);
  // Shows that the reading token is accepted as such, so the failure that follows is about its
  // claims and not about a bad token.
  EXPECT_FALSE(reader.request("DocsDocuments", Json::object())["document"].empty());
  // Favourites need the user claim, which the reading token lacks.
  EXPECT_THROW(
      reader.request("FavoriteVerse", {{"user_id", kAlice}, {"verse_id", kAlice}}, kl::FetchPolicy::NetworkOnly),
      kl::GraphqlError);
}

}  // namespace
