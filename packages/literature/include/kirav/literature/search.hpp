#pragma once
// Verse search: the route state a search keeps in its address, the multi_search requests sent to
// the search service, the hits read back from it (bounded, with `<mark>` as the only markup),
// sessions that keep hits and reading positions, and the routing between the search screen's
// state and its address.

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kirav/literature/location.hpp"
#include "kirav/runtime/executor.hpp"
#include "kirav/runtime/http.hpp"
#include "kirav/runtime/json-text.hpp"
#include "kirav/runtime/key-value-store.hpp"
#include "kirav/runtime/url.hpp"

namespace kirav::literature {

inline constexpr std::size_t maxSearchQueryLength = 4096;  // UTF-16 units
inline constexpr int MAX_SEARCH_PAGE = 100000;
inline constexpr std::size_t MAX_LITERATURE_NAME_LENGTH = 512;
inline constexpr std::size_t MAX_LITERATURE_FILTER = 256;
inline constexpr double DEFAULT_SEARCH_ALPHA = 0.8;
inline constexpr double DEFAULT_SEARCH_SIMILARITY = 0.2;
inline constexpr int SEARCH_HITS_PER_PAGE = 10;
inline constexpr int SEARCH_FACET_VALUES = 20;  // the refinement list shows 10, "Show more" 20
inline constexpr std::size_t MAX_HELD_HITS = 1000;
inline constexpr std::uint64_t MAX_SEARCH_ANSWER_BYTES = 2 * 1024 * 1024;
inline constexpr std::string_view SEARCH_ROUTE_PATH = "/search";
inline constexpr std::string_view SEARCH_UNAVAILABLE = "Search is unavailable. Please try again.";

enum class SearchScript { Hk, Devanagari };
std::string_view searchScriptName(SearchScript script);

struct SearchControls {
  double alpha = DEFAULT_SEARCH_ALPHA;
  double similarity = DEFAULT_SEARCH_SIMILARITY;
  SearchScript script = SearchScript::Hk;
  bool operator==(const SearchControls&) const = default;
};

struct SearchRouteState {
  std::string query;
  int page = 1;
  std::vector<std::string> literature;  // sorted, distinct, non-empty
  SearchControls controls;
  bool operator==(const SearchRouteState&) const = default;
};

// The route state from loosely typed values ({query, page, literature, alpha, similarity,
// script}); anything out of range or of the wrong kind takes its default.
SearchRouteState readSearchRoute(const runtime::Json& raw);
// One tuning value: a number, or a text "0.d…" / "1(.0…)", within [0.1, 1], to one decimal.
std::optional<double> readSearchTuning(const runtime::Json& value);

// The route's parameters in order, and its address ("/search" when there are none).
runtime::FormPairs searchRouteParams(const SearchRouteState& state);
std::string searchRouteURL(const SearchRouteState& state);
// The state held by an address's query parameters (the path is not looked at).
SearchRouteState searchRouteFromParams(const runtime::FormPairs& params);
// "/search?…" or a full URL; nothing when the address is not the search route.
std::optional<SearchRouteState> searchRouteFromAddress(std::string_view address);
// The current parameters with every search parameter replaced by the state's.
runtime::FormPairs replaceSearchParams(const runtime::FormPairs& current, const SearchRouteState& state);
bool isSearchParam(std::string_view name);

// The interface state ({verse: {query, page, refinementList: {literature_name}}}) and back.
runtime::Json searchInterfaceState(const SearchRouteState& state);
SearchRouteState searchStateFromInterface(const runtime::Json& ui, const SearchControls& controls);

// ---- the search service ----

// 1 − similarity, to one decimal ("0.8" for the default similarity).
double searchDistanceThreshold(double similarity);
// The parameters of one collection's searches. The verse collection's vector query takes the
// threshold as given ("0.6" without one).
runtime::Json collectionSearchParameters(std::string_view collection, double alpha, std::optional<double> threshold);
// `literature_name:=[`a`,`b`]`, every name in backticks; a name holding a backtick cannot be
// quoted and is left out. Empty when nothing is left.
std::string literatureFilter(const std::vector<std::string>& literature);

struct SearchRequest {
  std::string query;  // as sent (already transliterated)
  int page = 1;
  std::vector<std::string> literature;
  double alpha = DEFAULT_SEARCH_ALPHA;
  double threshold = 0.8;
};
// The multi_search body: the verse page, and with a filter a second search without it that
// counts every literature for the refinement list.
runtime::Json multiSearchBody(const SearchRequest& request);

struct HighlightPiece {
  std::string text;
  bool marked = false;
  bool operator==(const HighlightPiece&) const = default;
};
// A highlighted text reduced to plain pieces: `<mark>` and `</mark>` delimit marked runs, any
// other markup stays literal text (it is never rendered as markup).
std::vector<HighlightPiece> highlightPieces(std::string_view highlighted);

struct VerseHit {
  std::string loc;
  std::string literatureName;
  std::string nameOriginal;
  std::optional<std::string> nameOriginalLanguage;
  std::string nameTransliteration;
  std::string nameTranslation;
  std::optional<std::string> description;
  std::optional<std::string> documentId;
  // The highlighted verse texts (the plain text as one piece when the answer has none).
  std::vector<HighlightPiece> original, transliteration, translation;
};

struct FacetCount {
  std::string value;
  std::int64_t count = 0;
};

struct SearchPage {
  std::vector<VerseHit> hits;
  std::int64_t found = 0;
  int page = 1;
  std::vector<FacetCount> literatureCounts;  // from the unfiltered search when there is one
};

// Hit records (the assistant's or the service's documents) reduced to verse hits: hits without
// verse text, without a location of the site, or repeating an earlier location are dropped.
std::vector<VerseHit> kiravLiteratureHits(const runtime::Json& hits, const SiteIdentity& site);
runtime::Json verseHitJson(const VerseHit& hit);

enum class SearchErrorCode { Refused, Network, Status, Invalid, Cancelled };
class SearchError : public std::runtime_error {
 public:
  SearchError(SearchErrorCode code, const std::string& message) : std::runtime_error(message), code_(code) {}
  SearchErrorCode code() const { return code_; }

 private:
  SearchErrorCode code_;
};

// The multi_search answer read into a page. Throws SearchError Invalid.
SearchPage readSearchAnswer(const runtime::Json& answer, const SiteIdentity& site, bool filtered);

struct SearchClientOptions {
  std::shared_ptr<runtime::HttpClient> http;
  std::string node;    // scheme://host[:port] of the search service
  std::string apiKey;  // search-only; sent in its header only
  std::string userId = "guest";
  SiteIdentity site;
  double alpha = DEFAULT_SEARCH_ALPHA;
  double threshold = 0.8;
  std::chrono::milliseconds retryInterval{2000};
  // Waits between attempts (returns false when stopped). Tests give their own.
  std::function<bool(std::chrono::milliseconds, std::stop_token)> wait;
};

class SearchClient {
 public:
  explicit SearchClient(SearchClientOptions options);
  // One page of verse hits. A network failure or a 5xx status is tried once more after the
  // retry interval. Throws SearchError; its message never holds the key or the address.
  SearchPage search(const std::string& query, int page, const std::vector<std::string>& literature,
                    std::stop_token stop = {});
  const SearchClientOptions& options() const { return options_; }
  std::size_t requestsSent() const { return sent_.load(); }

 private:
  SearchClientOptions options_;
  std::atomic<std::size_t> sent_{0};  // a superseded search may still be running
};

// ---- sessions ----

// The hits held for one search (query and filter), as a window of consecutive pages; at most
// MAX_HELD_HITS are held, pages beyond drop from the far end and come back through "previous"
// or "more".
class SearchHits {
 public:
  struct Window {
    int firstPage = 1;
    int lastPage = 0;  // < firstPage: nothing held
    std::vector<VerseHit> hits;
    std::vector<std::size_t> pageSizes;  // hits of each page from firstPage (repeats dropped)
    std::int64_t found = 0;
    std::vector<FacetCount> literatureCounts;
    // The hits of pages [first, last] (clamped to what is held) as [begin, end) indexes.
    std::pair<std::size_t, std::size_t> range(int first, int last) const;
  };
  static std::string key(std::string_view query, const std::vector<std::string>& literature);
  const Window* find(const std::string& key) const;
  // Adds a page next to the window (or starts a new one when it is not adjacent).
  void add(const std::string& key, const SearchPage& page);
  std::size_t held(const std::string& key) const;

 private:
  std::map<std::string, Window, std::less<>> windows_;
  std::vector<std::string> order_;  // least recently added first; at most 8 searches kept
};

struct SearchSession {
  std::shared_ptr<SearchClient> client;
  SearchHits hits;
  std::map<std::string, std::string, std::less<>> positions;  // search key -> anchor verse location
  std::optional<std::string> account;
};

class SearchSessions {
 public:
  using ClientFactory = std::function<std::shared_ptr<SearchClient>(double alpha, double threshold,
                                                                    const std::optional<std::string>& account)>;
  explicit SearchSessions(ClientFactory factory) : factory_(std::move(factory)) {}
  // The session for the tuning and account. A change of tuning discards every session; the
  // account's own session is replaced when the account changes, and dropped when the sign-in
  // session has ended (no user) or belongs to another user.
  std::shared_ptr<SearchSession> select(double alpha, double threshold, const std::optional<std::string>& account,
                                        const std::optional<std::string>& sessionUser);
  bool hasAccountSession() const { return static_cast<bool>(account_); }
  bool hasAnonymousSession() const { return static_cast<bool>(anonymous_); }

 private:
  ClientFactory factory_;
  double alpha_ = -1, threshold_ = -1;
  std::shared_ptr<SearchSession> anonymous_, account_;
};

// ---- routing ----

struct SearchRoutingHooks {
  std::function<bool()> isFocused;
  std::function<void(const std::string& url)> commit;                   // writes the address
  std::function<void(const SearchControls& controls)> restoreControls;  // only called with a change
  std::function<void(const SearchRouteState& state)> pushInterface;     // the interface takes the state
};

class SearchRouting {
 public:
  static constexpr double DEBOUNCE_MS = 400;
  // `timers` must outlive the routing.
  SearchRouting(runtime::Executor& timers, SearchRouteState initial, SearchRoutingHooks hooks);
  ~SearchRouting();
  SearchRouting(const SearchRouting&) = delete;
  SearchRouting& operator=(const SearchRouting&) = delete;

  // The interface has taken over routing: its changes may be written from now on.
  void start();
  // An interface change (query, page, filter); written 400 ms after the last one.
  void interfaceChanged(const SearchRouteState& state);
  void setControls(const SearchControls& controls);
  // Writes a pending change at once (when opening a hit, `verseLocation` is the anchor kept).
  void flush(const std::optional<std::string>& verseLocation = std::nullopt);
  // The route came into focus with `state`; pushes it to the interface unless it is the address
  // just written (or `force`).
  void restore(const SearchRouteState& state, bool force = false);
  void cancel();

  const SearchRouteState& state() const { return state_; }
  const std::optional<std::string>& lastWritten() const { return lastWritten_; }
  const std::optional<std::string>& anchor() const { return anchor_; }

 private:
  void schedule();
  void write();

  runtime::Executor& timers_;
  SearchRoutingHooks hooks_;
  SearchRouteState state_;
  std::string initialUrl_;
  std::optional<std::string> lastWritten_;
  std::optional<std::string> anchor_;
  std::optional<std::uint64_t> timer_;
  bool started_ = false;
  bool ready_ = false;
  std::shared_ptr<bool> alive_;
};

// ---- the search box ----

// `plain` in pieces, every word that the service marked in `highlighted` marked again (for a
// text cleaned after the service highlighted it).
std::vector<HighlightPiece> remark(std::string_view plain, const std::vector<HighlightPiece>& highlighted);

// What the box sends: with the Devanagari script the typed Harvard-Kyoto text through
// `hkToDevanagari`; nothing while an input method is composing. At most maxSearchQueryLength.
std::optional<std::string> searchBoxQuery(std::string_view typed, SearchScript script, bool composing,
                                          const std::function<std::string(std::string_view)>& hkToDevanagari);

// ---- stored presentation choices ----

inline constexpr std::string_view SEARCH_PANELS[] = {"literature", "language", "query tools", "settings"};
std::string searchDisclosureKey(std::string_view panel);  // "public-search.disclosure.<panel>.v1"
bool readSearchDisclosure(runtime::KeyValueStore& store, std::string_view panel);
void writeSearchDisclosure(runtime::KeyValueStore& store, std::string_view panel, bool open);
inline constexpr std::string_view REFERENCE_VISIBILITY_KEY = "showKiravSearchTool";
inline constexpr std::string_view REFERENCE_VISIBILITY_TITLE = "Reference visibility";
inline constexpr std::string_view REFERENCE_VISIBILITY_DESCRIPTION =
    "Choose whether inline reference cards appear in duzezIRI.";
// The references panel's own disclosure (open by default).
inline constexpr std::string_view REFERENCES_DISCLOSURE_KEY = "duzeziri-search-references";
inline constexpr std::string_view ASK_DUZEZIRI = "Ask duzezIRI";
bool readReferenceVisibility(runtime::KeyValueStore& store);
void writeReferenceVisibility(runtime::KeyValueStore& store, bool visible);

// ---- the assistant's references ----

bool isKiravLiteratureStatus(std::string_view status);

struct ReferenceView {
  std::string queryLine;  // "query: <query>"
  std::vector<VerseHit> hits;
  std::vector<std::string> notes;
  bool running = false;    // the tool input is still streaming: show progress
  bool askAction = false;  // offer "Ask duzezIRI" with the query
};
// "Open source verse <location>", the label of a reference's hit.
std::string referenceHitLabel(std::string_view location);
// The references of one `kiravSearch` output.
ReferenceView kiravLiteratureReferenceView(const runtime::Json& output, const SiteIdentity& site);
// The panel's view of a tool part: the output is trusted only when its query is the input's
// and its status is known; an untrusted or missing output (and no running turn) reads as
// `unavailable`.
ReferenceView kiravReferencePanel(std::string_view inputQuery, const std::optional<runtime::Json>& output, bool running,
                                  const SiteIdentity& site);

}  // namespace kirav::literature
