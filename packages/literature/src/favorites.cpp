/*
 * Keeps what is known about one user's favorite verses and changes it through the GraphQL client.
 * load and toggle mark a verse pending under mutex_, release the lock for the request, then write
 * the outcome back through set, so a second call on the same verse returns at once while the first
 * is running. mutex_ guards both the state table and the listener table. set and notify take it
 * themselves, so callers must have let go of it first.
 */
#include "kirav/literature/favorites.hpp"

#include <vector>

namespace kirav::literature {

namespace {

constexpr std::string_view kSomethingWentWrong = "Something went wrong";
constexpr std::string_view kTimedOut = "Favorite request timed out";

// Only a timeout has its own text; every other error code shares the general one.
std::string failureMessage(const GraphqlError& e) {
  return std::string(e.code() == GraphqlErrorCode::Timeout ? kTimedOut : kSomethingWentWrong);
}

bool isUuidString(const runtime::Json& v) { return v.is_string() && isUuid(v.get<std::string>()); }

}  // namespace

// Checks shape only: 36 characters, hyphens at 8, 13, 18 and 23, hex digits of either case
// elsewhere. Version and variant digits are not looked at.
bool isUuid(std::string_view s) {
  if (s.size() != 36) return false;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    if (i == 8 || i == 13 || i == 18 || i == 23) {
      if (c != '-') return false;
    } else if (!std::isxdigit(static_cast<unsigned char>(c))) {
      return false;
    }
  }
  return true;
}

FavoriteStore::FavoriteStore(std::shared_ptr<GraphqlClient> client, std::string userId,
                             std::function<void(FavoriteNotice)> announce)
    : client_(std::move(client)), userId_(std::move(userId)), announce_(std::move(announce)) {}

FavoriteState FavoriteStore::get(std::string_view verseId) const {
  std::lock_guard lock(mutex_);
  const auto it = states_.find(verseId);
  return it == states_.end() ? FavoriteState{} : it->second;
}

void FavoriteStore::set(const std::string& verseId, FavoriteState state) {
  {
    std::lock_guard lock(mutex_);
    // Replacing the state of a verse already in the table evicts nothing, since the table does not
    // grow.
    if (states_.size() >= MAX_FAVORITE_STATES && !states_.count(verseId)) {
      // Keep the table bounded: forget settled states, never pending ones.
      for (auto it = states_.begin(); it != states_.end();) it = it->second.pending ? std::next(it) : states_.erase(it);
    }
    states_[verseId] = std::move(state);
  }
  notify(verseId);
}

void FavoriteStore::notify(const std::string& verseId) {
  // Listeners are copied out and called after the lock is released, so a listener may call get,
  // load or unsubscribe. A listener removed by another thread in between can still get this one
  // call.
  std::vector<Listener> calls;
  {
    std::lock_guard lock(mutex_);
    for (const auto& [id, entry] : listeners_)
      if (entry.first.empty() || entry.first == verseId) calls.push_back(entry.second);
  }
  for (const auto& call : calls) call();
}

bool FavoriteStore::fetchSaved(const std::string& verseId, FavoriteState& into) {
  try {
    const auto data = client_->request("FavoriteVerse", {{"user_id", userId_}, {"verse_id", verseId}},
                                       FetchPolicy::NetworkOnly, {}, FAVORITE_TIMEOUT);
    const auto rows = data.find("user_fav_verse");
    if (rows == data.end() || !rows->is_array()) throw GraphqlError(GraphqlErrorCode::Invalid, "bad answer");
    into.loaded = true;
    // An empty list is a valid answer meaning "not saved"; a missing or non-array field is treated
    // as a failure instead.
    into.saved = !rows->empty();
    into.error = false;
    return true;
  } catch (const GraphqlError& e) {
    into.error = true;
    into.message = failureMessage(e);
    return false;
  }
}

void FavoriteStore::load(std::string_view verseIdView, bool force) {
  const std::string verseId(verseIdView);
  if (!isUuid(verseId) || !isUuid(userId_)) return;
  FavoriteState state;
  {
    std::lock_guard lock(mutex_);
    const auto it = states_.find(verseId);
    if (it != states_.end()) {
      // A verse that is loaded is not fetched again unless forced, and a pending one is left alone
      // even when forced.
      if (it->second.pending || (it->second.loaded && !force)) return;
      state = it->second;
    }
    state.pending = true;
    states_[verseId] = state;
  }
  notify(verseId);
  // Clears only the local copy, so an old message stays visible in the table until the result is
  // stored.
  state.message.clear();
  fetchSaved(verseId, state);
  state.pending = false;
  set(verseId, state);
}

void FavoriteStore::toggle(std::string_view verseIdView) {
  const std::string verseId(verseIdView);
  if (!isUuid(verseId) || !isUuid(userId_)) return;
  FavoriteState before;
  {
    std::lock_guard lock(mutex_);
    const auto it = states_.find(verseId);
    if (it != states_.end()) before = it->second;
    if (before.pending) return;
    if (before.loaded && !before.error) {
      FavoriteState optimistic = before;
      optimistic.saved = !before.saved;
      optimistic.pending = true;
      optimistic.message.clear();
      states_[verseId] = optimistic;
    }
  }
  // With no reliable state there is nothing to invert, so this call only reloads and the user has
  // to toggle again. The force flag matters for a state that is loaded but in error, which load
  // would otherwise skip.
  if (!before.loaded || before.error) {
    load(verseId, true);
    return;
  }
  notify(verseId);
  const bool saving = !before.saved;
  bool ok = false;
  std::optional<GraphqlError> failure;
  try {
    const runtime::Json vars = {{"user_id", userId_}, {"verse_id", verseId}};
    if (saving) {
      const auto data = client_->request("SaveFavoriteVerse", vars, FetchPolicy::NetworkOnly, {}, FAVORITE_TIMEOUT);
      const auto row = data.find("insert_user_fav_verse_one");
      // A save counts only when the service returns the new row with a UUID in _id; a null row
      // leaves ok false and takes the failure path.
      ok = row != data.end() && row->is_object() && row->contains("_id") && isUuidString((*row)["_id"]);
    } else {
      const auto data = client_->request("RemoveFavoriteVerse", vars, FetchPolicy::NetworkOnly, {}, FAVORITE_TIMEOUT);
      const auto res = data.find("delete_user_fav_verse");
      // Any integer will do, 0 included: a favorite that was already gone ends up removed all the
      // same.
      ok = res != data.end() && res->is_object() && res->contains("affected_rows") &&
           (*res)["affected_rows"].is_number_integer();
    }
  } catch (const GraphqlError& e) {
    failure = e;
  }
  if (ok) {
    FavoriteState done = before;
    done.saved = saving;
    done.pending = false;
    done.message.clear();
    set(verseId, done);
    if (announce_) announce_(saving ? FavoriteNotice::Added : FavoriteNotice::Removed);
    return;
  }
  // The mutation may have landed even though its answer was lost: show the old state with the
  // message, then ask the service once what it holds.
  FavoriteState restored = before;
  restored.pending = false;
  restored.message = failure ? failureMessage(*failure) : std::string(kSomethingWentWrong);
  set(verseId, restored);
  if (announce_) announce_(FavoriteNotice::Failed);
  FavoriteState truth = restored;
  {
    std::lock_guard lock(mutex_);
    // Pending goes back on without a notify, so listeners hear of it again only when the check
    // below has finished.
    states_[verseId].pending = true;
  }
  // On success the failure message of the mutation is kept beside the confirmed state. On failure
  // fetchSaved has set error and its own message, and the next toggle will reload first.
  if (fetchSaved(verseId, truth)) truth.message = restored.message;
  truth.pending = false;
  set(verseId, truth);
}

void FavoriteStore::observeSaved(std::string_view verseIdView, std::string_view userId) {
  const std::string verseId(verseIdView);
  if (!isUuid(verseId) || userId != userId_) return;
  {
    std::lock_guard lock(mutex_);
    auto& s = states_[verseId];
    // A running load or toggle writes its own result at the end and would overwrite this one, so
    // the sighting is dropped.
    if (s.pending) return;
    s.loaded = true;
    s.saved = true;
    s.error = false;
  }
  notify(verseId);
}

std::size_t FavoriteStore::subscribe(Listener listener) {
  std::lock_guard lock(mutex_);
  // The empty verse id is the mark notify reads as "call for every verse".
  listeners_[nextListener_] = {"", std::move(listener)};
  return nextListener_++;
}

std::size_t FavoriteStore::subscribeVerse(std::string_view verseId, Listener listener) {
  std::lock_guard lock(mutex_);
  listeners_[nextListener_] = {std::string(verseId), std::move(listener)};
  return nextListener_++;
}

void FavoriteStore::unsubscribe(std::size_t id) {
  std::lock_guard lock(mutex_);
  listeners_.erase(id);
}

}  // namespace kirav::literature
