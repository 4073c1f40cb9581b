#pragma once
// The verse search screen's controller: the search box (typed in Harvard-Kyoto, sent 400 ms
// after the last keystroke and never while an input method composes), the literature filter,
// the tuning controls, the endless list of hits held by the search session, and the address
// that keeps all of it. Lives on the core thread; each search runs on the calculation pool,
// dropped unless its generation is still current. Snapshots go out on the "search" topic.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "kirav/app/core-threads.hpp"
#include "kirav/literature/search.hpp"
#include "kirav/runtime/http.hpp"
#include "kirav/runtime/key-value-store.hpp"
#include "kirav/runtime/messages.hpp"

namespace kirav::app {

struct SearchServices {
  std::shared_ptr<runtime::HttpClient> http;  // the service fetch
  std::string node;                           // origin of the search service; empty: not configured
  std::string apiKey;                         // search-only
  literature::SiteIdentity site{"https://kirav.sh", {"kirav.sh", "www.kirav.sh"}};
  std::shared_ptr<runtime::KeyValueStore> store;  // panel disclosures; memory when absent
  // The signed-in profile's id (the user-id header and the account's own session); none: guest.
  std::function<std::optional<std::string>()> account;
  std::chrono::milliseconds retryInterval{2000};
};

// The search screen's texts, "page.search-*" (English and Hindi).
std::span<const runtime::Message> searchMessages();

class SearchController {
 public:
  using Done = std::function<void(const runtime::Json&)>;
  static constexpr double kQueryDelayMs = 400;
  // The snapshot shows at most this many consecutive pages of the hits the session holds, and
  // about this many bytes of them, so every snapshot fits the page's answer limit; "previous"
  // and "more" move the shown pages over the held ones without a request.
  static constexpr int kShownPages = 20;
  static constexpr std::size_t kShownBytes = 640 * 1024;
  // A verse text longer than this is cut in the list (the reader shows it whole).
  static constexpr std::size_t kShownTextUnits = 4000;

  SearchController(SearchServices services, CoreThreads threads);
  ~SearchController();
  SearchController(const SearchController&) = delete;
  SearchController& operator=(const SearchController&) = delete;

  // The route came into focus with this address ("/search?…").
  void open(std::string_view address, std::string_view language);
  // The route lost focus: a pending address is written first.
  void leave();
  void type(std::string_view text, bool composing);
  void submit(std::string_view text);
  void toggleLiterature(std::string_view name);
  void clearLiterature();
  void more();
  void previous();
  void setControls(const literature::SearchControls& controls);
  void retry();
  // The hit's location when it is one of the hits shown (the address is written at once and
  // the list remembers it); nothing otherwise.
  std::optional<std::string> openHit(std::string_view location);
  void setPanel(std::string_view panel, bool open);
  // Whether the assistant shows its inline reference cards (stored for the assistant's screen).
  void setReferenceVisibility(bool visible);

  void whenSettled(Done done);
  runtime::Json snapshot() const;
  bool busy() const { return searching_; }

 private:
  enum class Direction { Replace, More, Previous };
  void ensureRouting(const literature::SearchRouteState& initial);
  void applyQuery();
  void stateChanged(literature::SearchRouteState next, Direction direction);
  void search(int page, Direction direction);
  void landed(std::uint64_t generation, std::string key, std::optional<literature::SearchPage> page,
              std::shared_ptr<literature::SearchSession> session);
  std::shared_ptr<literature::SearchSession> session();
  std::string key() const;
  const literature::SearchHits::Window* window() const;
  void changed();
  // Keeps the shown pages within what is held, kShownPages and kShownBytes; `keepLast` keeps
  // the last page when pages must go (after "more"), else the first.
  void fitView(bool keepLast);
  runtime::Json buildSnapshot() const;

  SearchServices services_;
  CoreThreads threads_;
  std::shared_ptr<runtime::KeyValueStore> store_;
  literature::SearchSessions sessions_;
  std::shared_ptr<literature::SearchSession> session_;
  std::unique_ptr<literature::SearchRouting> routing_;
  literature::SearchRouteState state_;  // what is shown (the routing writes it to the address)
  runtime::Language language_ = runtime::Language::English;
  std::string typed_;
  bool composing_ = false;
  bool focused_ = false;  // the search route is on screen: only then is the address written
  std::optional<std::uint64_t> queryTimer_;
  bool searching_ = false;
  Direction direction_ = Direction::Replace;
  int viewFirst_ = 1, viewLast_ = 0;  // the pages shown
  std::string viewKey_;               // the search they belong to
  bool failed_ = false;
  std::uint64_t generation_ = 0;
  std::stop_source running_;
  std::string url_ = "/search";
  std::uint64_t urlRevision_ = 0;
  std::uint64_t revision_ = 0;
  std::vector<Done> waiting_;
  std::shared_ptr<SearchController*> self_;
};

}  // namespace kirav::app
