#pragma once
// The literature service's GraphQL client: every operation POSTed through the service fetch with
// the best token there is, answers read through a bounded reader and a strict envelope, and a
// small cache keyed by operation and variables.

#include <chrono>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <string_view>

#include "kirav/literature/operations.hpp"
#include "kirav/runtime/executor.hpp"
#include "kirav/runtime/http.hpp"
#include "kirav/runtime/json-text.hpp"

namespace kirav::literature {

inline constexpr std::string_view READER_ACCESS_UNAVAILABLE = "Reader access is unavailable.";
inline constexpr std::uint64_t MAX_GRAPHQL_ANSWER_BYTES = 4 * 1024 * 1024;
inline constexpr std::size_t MAX_CACHE_ENTRIES = 128;
inline constexpr std::size_t MAX_CACHED_PAGE_ROWS = 1000;
inline constexpr std::size_t MAX_ANSWER_TEXT_BYTES = 256 * 1024;  // one verse, chapter or post
inline constexpr std::size_t MAX_ANSWER_LIST_ENTRIES = 10000;

// Whether every text and list of an answer's data is within the bounds above.
bool answerWithinBounds(const runtime::Json& data);

enum class GraphqlErrorCode {
  Unavailable,  // no token at all: READER_ACCESS_UNAVAILABLE
  Refused,      // the request could not be sent (policy, bad request)
  Network,      // the transport failed
  Status,       // a status outside 2xx
  Answer,       // the answer carried an `errors` member
  Invalid,      // the answer is not a GraphQL envelope with a `data` object
  Timeout,      // the overall limit passed
  Cancelled,
};

// The message is fixed per code; the service's own error texts stay out of it.
class GraphqlError : public std::runtime_error {
 public:
  GraphqlError(GraphqlErrorCode code, const std::string& message) : std::runtime_error(message), code_(code) {}
  GraphqlErrorCode code() const { return code_; }

 private:
  GraphqlErrorCode code_;
};

// In order of preference: the signed-in account's token, the reader's public token, the
// anonymous reading token from start-up. Each gives nothing when it has none.
struct TokenSources {
  std::function<std::optional<std::string>()> account;
  std::function<std::optional<std::string>()> publicToken;
  std::function<std::optional<std::string>()> anonymous;
};

enum class FetchPolicy { CacheFirst, NetworkOnly, CacheOnly };

struct GraphqlClientOptions {
  std::shared_ptr<runtime::HttpClient> http;  // the service fetch
  std::string endpoint;                       // the GraphQL endpoint URL
  TokenSources tokens;
  std::chrono::milliseconds timeout{30000};  // the whole request, connection to last byte
  std::uint64_t maxAnswerBytes = MAX_GRAPHQL_ANSWER_BYTES;
  std::size_t cacheEntries = MAX_CACHE_ENTRIES;
  // The timers of the time limit: the core's executor (a manual one in tests). Without one a
  // short-lived watchdog thread keeps the limit on the system clock.
  std::shared_ptr<runtime::Executor> timers;
};

class GraphqlClient {
 public:
  explicit GraphqlClient(GraphqlClientOptions options);

  // The `data` object of the operation's answer. Queries read from the cache under the policy
  // and store their answers; mutations always go out, and one that touches favourites drops
  // every cached favourite answer. Throws GraphqlError. `timeout` overrides the client's limit.
  runtime::Json request(std::string_view operation, const runtime::Json& variables,
                        FetchPolicy policy = FetchPolicy::CacheFirst, std::stop_token stop = {},
                        std::optional<std::chrono::milliseconds> timeout = std::nullopt);

  // The cached answer, if any.
  std::optional<runtime::Json> cached(std::string_view operation, const runtime::Json& variables) const;
  // Drops every cached answer holding a user_fav_verse field.
  void invalidateFavorites();
  void clear();
  std::size_t cacheSize() const;
  // The number of requests sent (for tests and the preload rule).
  std::size_t requestsSent() const;

  // The cache key: the operation and its variables, offset and limit left out for paged fields.
  static std::string cacheKey(const Operation& operation, const runtime::Json& variables);

 private:
  runtime::Json post(const Operation& op, const runtime::Json& variables, std::stop_token stop,
                     std::chrono::milliseconds timeout);
  void store(const Operation& op, const runtime::Json& variables, runtime::Json& data);

  GraphqlClientOptions options_;
  mutable std::mutex mutex_;
  std::map<std::string, runtime::Json, std::less<>> cache_;
  std::size_t sent_ = 0;
};

// Whether an operation's top-level field is paged by offset and limit in the cache.
bool isPagedOperation(const Operation& operation);

}  // namespace kirav::literature
