/*
 * Sends named GraphQL operations over HTTP and keeps the answers of queries in a cache. request
 * finds the operation, tries the cache if the policy allows it, and otherwise calls post; a
 * query's answer then goes through store, while a favorite mutation drops the cached favorites.
 * post joins the caller's cancel and the time limit into one stop signal and turns transport and
 * format failures into GraphqlError. mutex_ guards the cache and the request counter and is not
 * held while a request is under way.
 */
#include "kirav/literature/graphql-client.hpp"

#include <atomic>
#include <condition_variable>
#include <functional>
#include <thread>

#include "kirav/runtime/api-response.hpp"
#include "kirav/runtime/cancellation.hpp"

namespace kirav::literature {

namespace {

// Fields the cache pages by offset and limit, merging the pages it is given.
constexpr std::string_view kPagedFields[] = {"user_fav_verse", "duzeziri", "audit_logged_actions"};
// Matched against the mutation's top field in request to decide whether cached favorites have
// become stale.
constexpr std::string_view kFavoriteMutations[] = {"insert_user_fav_verse_one", "delete_user_fav_verse"};

// For "query Q { user_fav_verse(limit: 5) { _id } }" this gives "user_fav_verse". Only spaces are
// skipped after the brace, so a field on the next line would give an empty name. The result is a
// view into op.document and must not outlive it.
std::string_view topField(const Operation& op) {
  // The first selection after the operation's opening brace.
  const std::string& d = op.document;
  auto at = d.find('{');
  if (at == std::string::npos) return {};
  ++at;
  while (at < d.size() && d[at] == ' ') ++at;
  auto end = at;
  while (end < d.size() && (std::isalnum(static_cast<unsigned char>(d[end])) || d[end] == '_')) ++end;
  return std::string_view(d).substr(at, end - at);
}

bool holdsFavorites(const runtime::Json& data) { return data.is_object() && data.contains("user_fav_verse"); }

// Sources are tried in a fixed order: account, public, anonymous. A source that is unset, or whose
// token is empty, over 16384 bytes or unfit for a header, is passed over for the next one, because
// the token is pasted into the Authorization header.
std::optional<std::string> firstToken(const TokenSources& t) {
  for (const auto* source : {&t.account, &t.publicToken, &t.anonymous}) {
    if (!*source) continue;
    auto token = (*source)();
    if (token && !token->empty() && runtime::isHttpFieldValue(*token) && token->size() <= 16384) return token;
  }
  return std::nullopt;
}

// One oversized string, list or key at any depth refuses the whole value. Numbers, booleans and
// null pass.
bool withinBounds(const runtime::Json& v) {
  switch (v.type()) {
    case runtime::Json::value_t::string:
      return v.get_ref<const std::string&>().size() <= MAX_ANSWER_TEXT_BYTES;
    case runtime::Json::value_t::array:
      if (v.size() > MAX_ANSWER_LIST_ENTRIES) return false;
      for (const auto& e : v)
        if (!withinBounds(e)) return false;
      return true;
    case runtime::Json::value_t::object:
      for (const auto& [key, e] : v.items())
        if (key.size() > 256 || !withinBounds(e)) return false;
      return true;
    default:
      return true;
  }
}

}  // namespace

bool answerWithinBounds(const runtime::Json& data) { return withinBounds(data); }

bool isPagedOperation(const Operation& op) {
  const auto field = topField(op);
  for (auto f : kPagedFields)
    if (f == field) return true;
  return false;
}

std::string GraphqlClient::cacheKey(const Operation& op, const runtime::Json& variables) {
  // Anything but an object counts as no variables, the same way post sends it.
  runtime::Json vars = variables.is_object() ? variables : runtime::Json::object();
  if (isPagedOperation(op)) {
    // All pages of one list share an entry: offset 0 and offset 20 with the same user_id give the
    // same key, and store merges the rows.
    vars.erase("offset");
    vars.erase("limit");
  }
  // Keys in sorted order, so the same variables in another order share an entry.
  nlohmann::json sorted = nlohmann::json::parse(vars.dump());
  return std::string(op.name) + "\n" + sorted.dump();
}

GraphqlClient::GraphqlClient(GraphqlClientOptions options) : options_(std::move(options)) {}

// For a paged operation the copy returned is the whole merged list, whatever offset and limit the
// variables ask for.
std::optional<runtime::Json> GraphqlClient::cached(std::string_view operation, const runtime::Json& variables) const {
  const Operation* op = findOperation(operation);
  if (!op) return std::nullopt;
  std::lock_guard lock(mutex_);
  const auto it = cache_.find(cacheKey(*op, variables));
  if (it == cache_.end()) return std::nullopt;
  return it->second;
}

void GraphqlClient::invalidateFavorites() {
  std::lock_guard lock(mutex_);
  // The test looks at the answer, not at the operation's name, so any cached answer with a
  // top-level user_fav_verse is dropped.
  for (auto it = cache_.begin(); it != cache_.end();)
    it = holdsFavorites(it->second) ? cache_.erase(it) : std::next(it);
}

void GraphqlClient::clear() {
  std::lock_guard lock(mutex_);
  cache_.clear();
}

std::size_t GraphqlClient::cacheSize() const {
  std::lock_guard lock(mutex_);
  return cache_.size();
}

std::size_t GraphqlClient::requestsSent() const {
  std::lock_guard lock(mutex_);
  return sent_;
}

// data is both input and output: after a merge it holds the whole list, and that is also what
// request returns.
void GraphqlClient::store(const Operation& op, const runtime::Json& variables, runtime::Json& data) {
  const std::string key = cacheKey(op, variables);
  std::lock_guard lock(mutex_);
  if (isPagedOperation(op)) {
    const auto field = std::string(topField(op));
    const auto existing = cache_.find(key);
    if (existing != cache_.end() && data.contains(field) && data[field].is_array() &&
        existing->second.contains(field) && existing->second[field].is_array()) {
      // A missing or negative offset becomes 0; a negative one would turn into a huge index in the
      // cast below.
      std::int64_t offset = 0;
      if (variables.contains("offset") && variables["offset"].is_number_integer())
        offset = std::max<std::int64_t>(0, variables["offset"].get<std::int64_t>());
      runtime::Json merged = existing->second[field];
      const auto& incoming = data[field];
      for (std::size_t i = 0; i < incoming.size(); ++i) {
        // With 10 rows cached and a page at offset 20, indexes 10 to 19 are filled with null and
        // the first new row lands at 20. With offset 5 the new rows replace those from 5 on, and
        // older rows past the page stay.
        const auto at = static_cast<std::size_t>(offset) + i;
        // Checked before the padding, so a very large offset cannot fill the list with nulls.
        if (at >= MAX_CACHED_PAGE_ROWS) break;
        while (merged.size() < at) merged.push_back(nullptr);
        if (at < merged.size())
          merged[at] = incoming[i];
        else
          merged.push_back(incoming[i]);
      }
      // incoming refers to data[field], so this assignment has to wait until the loop is over.
      data[field] = std::move(merged);
    }
  }
  // A full table is emptied whole: simpler than an order of use, and the reader refills it.
  if (cache_.size() >= options_.cacheEntries && !cache_.count(key)) cache_.clear();
  cache_[key] = data;
}

runtime::Json GraphqlClient::request(std::string_view operation, const runtime::Json& variables, FetchPolicy policy,
                                     std::stop_token stop, std::optional<std::chrono::milliseconds> timeout) {
  const Operation* op = findOperation(operation);
  if (!op) throw GraphqlError(GraphqlErrorCode::Refused, "Unknown operation.");
  // Mutations skip the cache under every policy, CacheOnly included. NetworkOnly skips the read,
  // but its answer is still stored below.
  if (!op->mutation && policy != FetchPolicy::NetworkOnly) {
    if (auto hit = cached(operation, variables)) return *hit;
    // A miss is reported with the Network code, as if the service could not be reached.
    if (policy == FetchPolicy::CacheOnly) throw GraphqlError(GraphqlErrorCode::Network, "Not in the cache.");
  }
  runtime::Json data = post(*op, variables, stop, timeout.value_or(options_.timeout));
  // post throws on any failure, so this point is reached only with an accepted answer. A mutation
  // whose answer was lost leaves the cache as it was.
  if (op->mutation) {
    const auto field = topField(*op);
    for (auto f : kFavoriteMutations)
      if (f == field) invalidateFavorites();
    return data;
  }
  store(*op, variables, data);
  return data;
}

runtime::Json GraphqlClient::post(const Operation& op, const runtime::Json& variables, std::stop_token outer,
                                  std::chrono::milliseconds timeout) {
  // Token and transport are checked before any timer or thread starts, so these failures cost
  // nothing and are not counted as sent.
  const auto token = firstToken(options_.tokens);
  if (!token) throw GraphqlError(GraphqlErrorCode::Unavailable, std::string(READER_ACCESS_UNAVAILABLE));
  if (!options_.http) throw GraphqlError(GraphqlErrorCode::Refused, "The literature service is not configured.");

  // One stop for the caller's cancel and the overall limit. The limit's state is shared with
  // its timer, which may still fire after the request is over.
  struct Deadline {
    std::stop_source stop;
    std::atomic<bool> passed{false};
  };
  const auto deadline = std::make_shared<Deadline>();
  std::stop_source& local = deadline->stop;
  // If the caller has already cancelled, the callback runs right here and the request starts out
  // stopped.
  std::stop_callback forward(outer, [deadline] { deadline->stop.request_stop(); });
  auto expire = [deadline] {
    // Set before the stop is requested, so whoever wakes from the stop already sees that the limit
    // caused it and reports Timeout rather than Cancelled.
    deadline->passed = true;
    deadline->stop.request_stop();
  };
  std::optional<std::uint64_t> timerId;
  std::mutex m;
  std::condition_variable_any cv;
  bool done = false;
  std::jthread watchdog;
  // With a timer service the limit is a posted callback; without one, a thread of its own waits
  // for it.
  if (options_.timers) {
    timerId = options_.timers->postDelayed(static_cast<double>(timeout.count()), expire);
  } else {
    watchdog = std::jthread([&, expire](std::stop_token) {
      std::unique_lock lock(m);
      // wait_for returns false only if the limit passed while done was still false. An answer
      // after 2 of 10 seconds sets done and wakes the thread, and expire is not called.
      if (!cv.wait_for(lock, timeout, [&] { return done; })) expire();
    });
  }
  // Runs on every way out, throws included. It is declared after m, cv, done and watchdog, so it
  // is destroyed first and joins the thread while the locals that thread refers to still exist.
  struct Finish {
    std::function<void()> run;
    ~Finish() { run(); }
  } finish{[&] {
    if (timerId) options_.timers->cancelTimer(*timerId);
    {
      // done changes under the lock so that the watchdog cannot miss the wake-up between testing
      // done and going to sleep.
      std::lock_guard lock(m);
      done = true;
    }
    cv.notify_all();
    if (watchdog.joinable()) watchdog.join();
  }};

  auto failStopped = [&]() -> GraphqlError {
    if (deadline->passed)
      return GraphqlError(GraphqlErrorCode::Timeout, "The literature service did not answer in time.");
    return GraphqlError(GraphqlErrorCode::Cancelled, std::string(runtime::AbortError::kMessage));
  };

  runtime::HttpRequest request;
  request.method = "POST";
  request.url = options_.endpoint;
  request.headers = {
      {"Content-Type", "application/json"}, {"Accept", "application/json"}, {"Authorization", "Bearer " + *token}};
  runtime::Json body = runtime::Json::object();
  body["operationName"] = std::string(op.name);
  body["query"] = op.document;
  body["variables"] = variables.is_object() ? variables : runtime::Json::object();
  request.body = runtime::bytesOf(runtime::writeJson(body));
  request.maxBodyBytes = options_.maxAnswerBytes;
  {
    // Counted before sending, so requests that fail or time out are included.
    std::lock_guard lock(mutex_);
    ++sent_;
  }
  runtime::Json answer;
  try {
    auto transfer = options_.http->open(std::move(request));
    auto response = transfer->send(local.get_token());
    if (response.status < 200 || response.status > 299)
      throw GraphqlError(GraphqlErrorCode::Status, "The literature service refused the request.");
    answer = runtime::readBoundedJson(response, options_.maxAnswerBytes, local.get_token());
  } catch (const runtime::HttpError& e) {
    // A stop can surface under another error code, so the stop state is checked too before the
    // code is mapped.
    if (e.code() == runtime::HttpErrorCode::Cancelled || local.stop_requested()) throw failStopped();
    if (e.code() == runtime::HttpErrorCode::Timeout)
      throw GraphqlError(GraphqlErrorCode::Timeout, "The literature service did not answer in time.");
    if (e.code() == runtime::HttpErrorCode::Refused || e.code() == runtime::HttpErrorCode::InvalidRequest)
      throw GraphqlError(GraphqlErrorCode::Refused, "The literature service cannot be reached from here.");
    throw GraphqlError(GraphqlErrorCode::Network, "The literature service cannot be reached.");
  } catch (const runtime::AbortError&) {
    throw failStopped();
  } catch (const runtime::ApiRequestError&) {
    throw GraphqlError(GraphqlErrorCode::Invalid, "The literature service sent an unreadable answer.");
  }
  if (!answer.is_object())
    throw GraphqlError(GraphqlErrorCode::Invalid, "The literature service sent an unreadable answer.");
  for (const auto& [key, value] : answer.items())
    if (key != "data" && key != "errors" && key != "extensions")
      throw GraphqlError(GraphqlErrorCode::Invalid, "The literature service sent an unreadable answer.");
  // The mere presence of "errors" refuses the answer, even when it comes with partial data.
  if (answer.contains("errors"))
    throw GraphqlError(GraphqlErrorCode::Answer, "The literature service reported an error.");
  if (!answer.contains("data") || !answer["data"].is_object() || !withinBounds(answer["data"]))
    throw GraphqlError(GraphqlErrorCode::Invalid, "The literature service sent an unreadable answer.");
  return answer["data"];
}

}  // namespace kirav::literature
