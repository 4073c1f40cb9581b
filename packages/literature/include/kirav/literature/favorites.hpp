#pragma once
// Favourite verses of the signed-in account: per-verse state, optimistic toggles and the
// announcements the page shows as a short notice.

#include <chrono>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "kirav/literature/graphql-client.hpp"

namespace kirav::literature {

inline constexpr std::chrono::milliseconds FAVORITE_TIMEOUT{15000};
inline constexpr std::size_t MAX_FAVORITE_STATES = 2000;

struct FavoriteState {
  bool loaded = false;
  bool saved = false;
  bool pending = false;
  bool error = false;
  std::string message;  // "Something went wrong", "Favorite request timed out" or empty
};

enum class FavoriteNotice { Added, Removed, Failed };

bool isUuid(std::string_view text);

class FavoriteStore {
 public:
  using Listener = std::function<void()>;
  FavoriteStore(std::shared_ptr<GraphqlClient> client, std::string userId,
                std::function<void(FavoriteNotice)> announce);

  FavoriteState get(std::string_view verseId) const;
  // Asks the service (network-only) unless pending or already loaded; blocks until answered.
  void load(std::string_view verseId, bool force = false);
  // Flips the state at once, then saves or removes; ignored while pending; a verse not yet
  // loaded (or in error) is loaded instead.
  void toggle(std::string_view verseId);
  // A list that knows the verse is saved for `userId` marks it saved without asking.
  void observeSaved(std::string_view verseId, std::string_view userId);

  std::size_t subscribe(Listener listener);
  std::size_t subscribeVerse(std::string_view verseId, Listener listener);
  void unsubscribe(std::size_t id);
  const std::string& userId() const { return userId_; }

 private:
  void set(const std::string& verseId, FavoriteState state);
  void notify(const std::string& verseId);
  bool fetchSaved(const std::string& verseId, FavoriteState& into);

  std::shared_ptr<GraphqlClient> client_;
  std::string userId_;
  std::function<void(FavoriteNotice)> announce_;
  mutable std::mutex mutex_;
  std::map<std::string, FavoriteState, std::less<>> states_;
  std::map<std::size_t, std::pair<std::string, Listener>> listeners_;  // "" listens to every verse
  std::size_t nextListener_ = 1;
};

}  // namespace kirav::literature
