/*
 * Drives the readers of HTTP responses and the builders of API responses against scripted
 * in-memory bodies, with no network involved. A test builds an answer from status, pieces and
 * headers, hands its response to the reader, then checks the result together with the log that the
 * fake body shares with the test. Bodies can also stall after their last piece, which is how stops
 * and timeouts are exercised. The closing tests need no body: they check fixed texts, shared
 * headers and the rules for header fields and statuses.
 */
#include "kirav/runtime/api-response.hpp"

#include "kirav/runtime/cancellation.hpp"

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace kr = kirav::runtime;
using namespace std::chrono_literals;

namespace {

// What happened to a body; it outlives the body, which the readers consume.
struct BodyLog {
  int reads = 0;
  bool cancelled = false;
};

// A body that hands out the given pieces and records what happened to it.
class FakeBody final : public kr::HttpBody {
 public:
  FakeBody(std::vector<std::string> pieces, bool hang, std::shared_ptr<BodyLog> log)
      : log_(std::move(log)), hang_(hang) {
    for (auto& p : pieces) pieces_.push_back(kr::Bytes(p.begin(), p.end()));
  }
  kr::HttpBodyPiece read(std::stop_token stop) override {
    // Counted before any outcome is decided, so a read that throws or stalls counts too, and a
    // count of 0 proves that the body was never touched.
    ++log_->reads;
    if (log_->cancelled) throw kr::HttpError(kr::HttpErrorCode::Cancelled, "cancelled");
    // A hanging body first delivers its pieces and then polls every 5 ms. Only a stop request ends
    // this loop; cancel() merely sets the flag and does not wake it.
    if (pieces_.empty() && hang_) {
      while (!stop.stop_requested()) std::this_thread::sleep_for(5ms);
      throw kr::HttpError(kr::HttpErrorCode::Cancelled, "cancelled");
    }
    if (pieces_.empty()) return {{}, true};
    // The end flag travels with the last piece, so a body of two pieces takes two reads, not
    // three. A hanging body never sets it, which keeps the reader asking for more.
    kr::HttpBodyPiece piece{pieces_.front(), pieces_.size() == 1 && !hang_};
    pieces_.pop_front();
    return piece;
  }
  void cancel() override { log_->cancelled = true; }

 private:
  std::shared_ptr<BodyLog> log_;
  std::deque<kr::Bytes> pieces_;
  bool hang_;
};

struct Answer {
  kr::HttpResponse response;
  std::shared_ptr<BodyLog> body;
};

// The returned log and the fake body share one BodyLog, so a test can still inspect it once the
// response has been consumed.
Answer answer(int status, std::vector<std::string> pieces, kr::HttpHeaders headers = {}, bool hang = false) {
  Answer a;
  a.body = std::make_shared<BodyLog>();
  a.response.status = status;
  a.response.headers = std::move(headers);
  a.response.body = std::make_unique<FakeBody>(std::move(pieces), hang, a.body);
  return a;
}

// The 200 means only that no ApiRequestError was thrown; it is not the status held by the
// response. Other exceptions pass through and fail the calling test.
int statusOf(kr::HttpResponse& response, std::uint64_t limit) {
  try {
    kr::readBoundedJson(response, limit);
  } catch (const kr::ApiRequestError& e) {
    EXPECT_STREQ(e.what(), "Invalid API request.");
    return e.status();
  }
  return 200;
}

}  // namespace

TEST(ReadBoundedJson, ReadsJsonWithinTheLimit) {
  // The pieces hold 5 and 6 bytes, so the limit of 11 is met exactly and must be accepted. Neither
  // piece is valid JSON alone, so parsing has to wait for the joined text.
  auto a = answer(200, {"{\"a\":", "[1,2]}"});
  EXPECT_EQ(kr::writeJson(kr::readBoundedJson(a.response, 11)), R"({"a":[1,2]})");
}

TEST(ReadBoundedJson, FaultsGiveTheirStatus) {
  struct Case {
    const char* label;
    std::vector<std::string> pieces;
    kr::HttpHeaders headers;
    std::uint64_t limit;
    int status;
  };
  // An excess gives 413 and unusable content gives 400. The first case declares 100 bytes but
  // carries 2, so the header alone must refuse it; the second declares nothing and is caught while
  // reading, at 3 + 8 = 11 bytes against 6. The 65 brackets take only 130 of 1000 bytes, so depth
  // is what fails there.
  const Case cases[] = {
      {"declared over the limit", {"{}"}, {{"Content-Length", "100"}}, 10, 413},
      {"actual over the limit", {"[1,", "2,3,4,5]"}, {}, 6, 413},
      {"not JSON", {"{oops"}, {}, 100, 400},
      {"not UTF-8", {"\"\xFF\""}, {}, 100, 400},
      {"empty", {}, {}, 100, 400},
      {"junk after a NUL", {std::string("{}\0junk", 7)}, {}, 100, 400},
      // Far deeper than any stack, well inside the size bound.
      {"nested deeper than 64", {std::string(131'000, '[') + std::string(131'000, ']')}, {}, 262'144, 400},
      {"nested 65 deep", {std::string(65, '[') + std::string(65, ']')}, {}, 1000, 400},
  };
  for (const auto& c : cases) {
    auto a = answer(200, c.pieces, c.headers);
    EXPECT_EQ(statusOf(a.response, c.limit), c.status) << c.label;
  }
  auto declared = answer(200, {"{}"}, {{"content-length", "100"}});
  statusOf(declared.response, 10);
  EXPECT_EQ(declared.body->reads, 0) << "a declared excess must fail before reading";
  // A response that was never given a body counts as a bad request, not as a crash or an empty
  // success.
  kr::HttpResponse none;
  EXPECT_EQ(statusOf(none, 10), 400);
}

TEST(ReadBoundedJson, AStoppedReadIsAnAbortAndCancelsTheBody) {
  // The body gives one brace and then hangs, so the read is surely unfinished when the stop
  // arrives. The fake reports it as an HttpError, yet the caller must see an AbortError.
  auto a = answer(200, {"{"}, {}, true);
  std::stop_source stop;
  std::thread stopper([&] {
    std::this_thread::sleep_for(50ms);
    stop.request_stop();
  });
  EXPECT_THROW(kr::readBoundedJson(a.response, 100, stop.get_token()), kr::AbortError);
  // Join before the thread object goes out of scope: destroying a joinable std::thread terminates
  // the program.
  stopper.join();
  EXPECT_TRUE(a.body->cancelled);
}

TEST(ReadHttpFailure, RecognisesOnlyTheProviderProtectionRecord) {
  const std::string record =
      R"({"message":"Protected by Vercel Authentication","protection":{"vercel_auth_enabled":true}})";
  struct Case {
    int status;
    std::string body;
    bool protectedDeployment;
  };
  // Status and content must both match: the same record under 403 is refused, and so is the string
  // "true" in place of the boolean. HTML and a JSON array must give a plain negative, not an
  // exception.
  const Case cases[] = {
      {401, record, true},
      {403, record, false},
      {401, R"({"message":"Protected by Vercel Authentication","protection":{"vercel_auth_enabled":"true"}})", false},
      {401, R"({"message":"Protected by Vercel Authentication "})", false},
      {401, R"({"error":"Unauthorized"})", false},
      {401, "<html>Sign in</html>", false},
      {401, "[1]", false},
  };
  for (const auto& c : cases) {
    auto a = answer(c.status, {c.body});
    EXPECT_EQ(kr::readHttpFailure(a.response).deploymentProtected, c.protectedDeployment) << c.body;
    EXPECT_TRUE(a.body->cancelled) << "the body is always cancelled: " << c.body;
  }
}

TEST(ReadHttpFailure, TakesShortNonBlankErrorAndDetailTexts) {
  const std::string long500(500, 'e'), long501(501, 'e');
  struct Case {
    std::string body;
    std::optional<std::string> message, detail;
  };
  // A text of 500 characters is kept whole, while one of 501 is dropped rather than shortened.
  // Blank text and a number count as absent, and each field is judged without the other.
  const Case cases[] = {
      {R"({"error":"Quota exceeded","detail":"Try tomorrow."})", "Quota exceeded", "Try tomorrow."},
      {R"({"error":"  ","detail":7})", std::nullopt, std::nullopt},
      {"{\"error\":\"" + long500 + "\"}", long500, std::nullopt},
      {"{\"error\":\"" + long501 + "\"}", std::nullopt, std::nullopt},
      {R"({"error":"ख"})", "ख", std::nullopt},
  };
  for (const auto& c : cases) {
    auto a = answer(500, {c.body});
    auto failure = kr::readHttpFailure(a.response);
    EXPECT_EQ(failure.message, c.message) << c.body;
    EXPECT_EQ(failure.detail, c.detail) << c.body;
  }
}

TEST(ReadHttpFailure, StaysWithinItsSizeAndTimeBounds) {
  // 70002 bytes arrive in a single piece. Going over the size bound yields an ordinary failure
  // record instead of an exception.
  auto big = answer(401, {std::string(70000, ' ') + "{}"});
  EXPECT_FALSE(kr::readHttpFailure(big.response).deploymentProtected);
  EXPECT_TRUE(big.body->cancelled);

  auto stalled = answer(401, {"{\"error\":"}, {}, true);
  kr::ReadHttpFailureOptions options;
  // The fake leaves its wait only on a stop request, so the timeout has to reach the read through
  // its token. The 2 s check below is loose to tolerate a slow machine.
  options.timeout = 100ms;
  auto started = std::chrono::steady_clock::now();
  auto failure = kr::readHttpFailure(stalled.response, options);
  EXPECT_LT(std::chrono::steady_clock::now() - started, 2s);
  EXPECT_FALSE(failure.message);
  EXPECT_TRUE(stalled.body->cancelled);

  kr::HttpResponse taken;  // the body is already being read elsewhere
  taken.status = 401;
  EXPECT_FALSE(kr::readHttpFailure(taken).deploymentProtected);
}

TEST(DeploymentAccess, MessageAndCode) {
  EXPECT_EQ(kr::deploymentAccessMessage(),
            "Deployment access is required. Authenticate with Vercel on this page, then retry.");
  EXPECT_EQ(kr::deploymentAccessCode(), "DEPLOYMENT_AUTH_REQUIRED");
}

TEST(ApiResponses, CarryTheSharedHeaders) {
  // ordered_json keeps insertion order, which the exact body text relies on; the default json type
  // would sort "n" before "ok".
  auto json = kr::apiJson(nlohmann::ordered_json{{"ok", true}, {"n", 1.5}}, 201, "private, max-age=60");
  EXPECT_EQ(json.status, 201);
  EXPECT_EQ(json.body, R"({"ok":true,"n":1.5})");
  EXPECT_EQ(kr::findHeader(json.headers, "cache-control"), "private, max-age=60");
  EXPECT_EQ(kr::findHeader(json.headers, "content-type"), "application/json");
  EXPECT_EQ(kr::findHeader(json.headers, "access-control-allow-origin"), "*");
  EXPECT_EQ(kr::findHeader(json.headers, "x-content-type-options"), "nosniff");
  EXPECT_EQ(kr::findHeader(kr::apiJson(nullptr).headers, "cache-control"), "no-store");
  EXPECT_EQ(kr::apiJson(nullptr).status, 200);

  auto options = kr::apiOptions("POST");
  EXPECT_EQ(options.status, 204);
  EXPECT_TRUE(options.body.empty());
  EXPECT_EQ(kr::findHeader(options.headers, "Access-Control-Allow-Methods"), "POST, OPTIONS");
  EXPECT_EQ(kr::findHeader(options.headers, "Access-Control-Allow-Headers"), "Authorization, Content-Type, Accept");
  EXPECT_EQ(kr::findHeader(options.headers, "Access-Control-Max-Age"), "600");
  EXPECT_EQ(kr::findHeader(options.headers, "Cache-Control"), "no-store");
  EXPECT_EQ(kr::findHeader(options.headers, "Access-Control-Allow-Origin"), "*");
}

TEST(HttpFieldRules, TokensValuesAndContentLength) {
  for (const char* good : {"GET", "X-Custom_1", "!#$%&'*+-.^_`|~"}) EXPECT_TRUE(kr::isHttpToken(good)) << good;
  for (const char* bad : {"", "A B", "A:B", "A\tB", "É", "A(B)", "A/B"}) EXPECT_FALSE(kr::isHttpToken(bad)) << bad;
  EXPECT_TRUE(kr::isHttpFieldValue("text/plain; q=0.5"));
  EXPECT_FALSE(kr::isHttpFieldValue("a\rb"));
  EXPECT_FALSE(kr::isHttpFieldValue(std::string("a\0b", 3)));
  kr::HttpResponse response;
  // Each malformed length reads as absent rather than as a partial number: "12a" does not become
  // 12. The twenty nines exceed the 64-bit maximum of 18446744073709551615.
  for (const char* bad : {"", "12a", "-1", "1 2", "99999999999999999999"}) {
    response.headers = {{"Content-Length", bad}};
    EXPECT_FALSE(response.contentLength()) << bad;
  }
  response.headers = {{"content-length", "42"}};
  EXPECT_EQ(response.contentLength(), 42u);
  for (int status : {101, 103, 204, 205, 304}) EXPECT_TRUE(kr::isNullBodyStatus(status));
  // 100 is listed here although 101 and 103 are above, so the check cannot simply accept the whole
  // 1xx range.
  for (int status : {100, 200, 206, 301, 404}) EXPECT_FALSE(kr::isNullBodyStatus(status));
}
