/*
 * Keeps the state of the search screen, runs its searches on a worker and describes the result as
 * a JSON snapshot. Typing, filters, paging and tuning update the route state and tell the routing
 * object, then either show pages the session already holds or start a search. The worker's answer
 * is posted back to the core executor, where landed() merges it and fitView() bounds what is
 * shown. A generation counter lets landed() drop answers that a newer request has replaced.
 * Visible changes go through changed(), which publishes a snapshot and answers waiting callers
 * once nothing is pending. No lock guards the members, so calls must stay on the core executor,
 * where timers and answers also run.
 */
#include "kirav/app/search-controller.hpp"

#include <algorithm>

#include "kirav/app/messages.hpp"
#include "kirav/runtime/js-string.hpp"
#include "kirav/sanskrit/text.hpp"

namespace kirav::app {

namespace kl = literature;
using runtime::Json;

namespace {

// Each row is a key, the English text and the Hindi text. A placeholder such as {location} must be
// spelled the same in both texts and in the call that fills it.
constexpr runtime::Message kSearchTexts[] = {
    {"page.search-title", "Search", "खोज"},
    {"page.search-placeholder", "Search...", "खोजें..."},
    {"page.search-label", "Search verses and passages", "श्लोक और अंश खोजें"},
    {"page.search-unavailable", "Search is unavailable. Please try again.",
     "खोज अभी नहीं हो पा रही है। कृपया दोबारा कोशिश करें।"},
    {"page.search-not-configured",
     "Search is not set up here. Set the search service and its search-only key in the settings.",
     "यहाँ खोज तैयार नहीं है। सेटिंग्स में खोज सेवा और उसकी खोज-कुंजी भरें।"},
    {"page.search-retry", "Retry", "दोबारा कोशिश करें"},
    {"page.search-more", "More", "और परिणाम"},
    {"page.search-previous", "Previous", "पिछले परिणाम"},
    {"page.search-show-more", "Show more", "और दिखाएँ"},
    {"page.search-show-less", "Show less", "कम दिखाएँ"},
    {"page.search-filter-hint", "Filter by literature to narrow down search results.", "परिणाम छोटे करने के लिए ग्रंथ चुनें।"},
    {"page.search-clear-filter", "Clear filter", "चुनाव हटाएँ"},
    {"page.search-open-hit", "Open {location}", "{location} खोलें"},
    {"page.search-panel-literature", "Literature", "ग्रंथ"},
    {"page.search-panel-language", "Language", "भाषा"},
    {"page.search-panel-query-tools", "Query tools", "खोज के औज़ार"},
    {"page.search-panel-settings", "Settings", "सेटिंग्स"},
    {"page.search-intelligence", "Intelligence", "अर्थ से मिलान"},
    {"page.search-similarity", "Similarity", "समानता"},
    {"page.search-script-hint", "Use transliteration input for search.", "खोज में लिप्यंतरण से लिखें।"},
    {"page.search-script-hk", "Harvard-Kyoto", "हार्वर्ड-क्योटो"},
    {"page.search-script-devanagari", "Devanagari", "देवनागरी"},
    {"page.search-script-credit", "Transliteration follows the maps of the indic-transliteration project.",
     "लिप्यंतरण इंडिक-ट्रांसलिटरेशन परियोजना की तालिकाओं पर आधारित है।"},
    {"page.search-sent", "Searching for: {query}", "खोज रहे हैं: {query}"},
    {"page.search-found", "{count} verses", "{count} श्लोक"},
    {"page.search-found-one", "1 verse", "1 श्लोक"},
    {"page.search-no-hits", "No verses found. Try other words or fewer literatures.",
     "कोई श्लोक नहीं मिला। दूसरे शब्द या कम ग्रंथ चुनकर देखें।"},
    {"page.search-loading", "Searching…", "खोज जारी है…"},
    {"page.search-reference-visibility", "Reference visibility", "संदर्भ कार्ड"},
    {"page.search-reference-visibility-description", "Choose whether inline reference cards appear in duzezIRI.",
     "चुनें कि duzezIRI के उत्तरों में संदर्भ कार्ड दिखें या नहीं।"},
};

// Given to searchBoxQuery by applyQuery as its converter, so a failed conversion must return
// usable text instead of throwing.
std::string hkToDevanagari(std::string_view text) {
  try {
    return sanskrit::transliterateScript(text, sanskrit::Scheme::HarvardKyoto, sanskrit::Scheme::Devanagari);
  } catch (const std::exception&) {
    return std::string(text);  // the engine could not load: search what was typed
  }
}

// The way back, for when routing restores a Devanagari query: the box holds Harvard-Kyoto text
// while the state holds the converted query.
std::string devanagariToHk(std::string_view text) {
  try {
    return sanskrit::transliterateScript(text, sanskrit::Scheme::Devanagari, sanskrit::Scheme::HarvardKyoto);
  } catch (const std::exception&) {
    return std::string(text);
  }
}

// The pieces of one text, cut after `maxUnits` UTF-16 units with an ellipsis.
Json piecesJson(const std::vector<kl::HighlightPiece>& pieces, std::size_t maxUnits) {
  Json out = Json::array();
  // The budget is shared by all pieces. With maxUnits 10 and pieces of 6 and 7 units, the first
  // goes in whole and leaves 4, and the second is cut to at most 4 units plus the ellipsis. The
  // ellipsis comes on top of the budget, and it stands alone if the budget was used up exactly.
  std::size_t left = maxUnits;
  for (const auto& p : pieces) {
    const std::size_t n = runtime::utf16Length(p.text);
    if (n <= left) {
      out.push_back(Json{{"text", p.text}, {"marked", p.marked}});
      left -= n;
      continue;
    }
    out.push_back(Json{{"text", runtime::truncateUtf16(p.text, left) + "…"}, {"marked", p.marked}});
    break;
  }
  return out;
}

std::string panelKey(std::string_view panel) {
  // "query tools" -> "queryTools" for the page.
  std::string out;
  // Stays set over several spaces in a row, so they act as one; the next other character clears
  // it.
  bool upper = false;
  for (char c : panel) {
    if (c == ' ') {
      upper = true;
      continue;
    }
    out += upper && c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    upper = false;
  }
  return out;
}

}  // namespace

std::span<const runtime::Message> searchMessages() { return kSearchTexts; }

// The later initialisers read services_, not the moved-from parameter, so services_ must be
// declared before store_. Without a store in the services, panel and reference choices go to an
// in-memory one. The session factory captures this, which ties sessions_ to the controller's
// address.
SearchController::SearchController(SearchServices services, CoreThreads threads)
    : services_(std::move(services)),
      threads_(std::move(threads)),
      store_(services_.store ? services_.store : std::make_shared<runtime::MemoryKeyValueStore>()),
      sessions_([this](double alpha, double threshold, const std::optional<std::string>& account) {
        kl::SearchClientOptions o;
        o.http = services_.http;
        o.node = services_.node;
        o.apiKey = services_.apiKey;
        o.userId = account.value_or("guest");
        o.site = services_.site;
        o.alpha = alpha;
        o.threshold = threshold;
        o.retryInterval = services_.retryInterval;
        return std::make_shared<kl::SearchClient>(o);
      }),
      self_(std::make_shared<SearchController*>(this)) {}

// A stop is only requested, not waited for, so a worker may still post its answer after the
// controller is gone.
SearchController::~SearchController() {
  running_.request_stop();
  if (queryTimer_) threads_.core->cancelTimer(*queryTimer_);
  // The routing hooks capture this and write to members, so routing goes while those members still
  // exist.
  routing_.reset();
  // Posted answers and timers hold a weak pointer to this; once it is reset their lock() fails and
  // the raw controller pointer is not followed.
  self_.reset();
}

// Selects the session for the current tuning and account. The account is asked for on every call,
// so signing in or out takes effect at the next one. window() reads the session_ set here, so call
// this after changing the controls and before looking for held hits.
std::shared_ptr<kl::SearchSession> SearchController::session() {
  const auto account = services_.account ? services_.account() : std::nullopt;
  session_ = sessions_.select(state_.controls.alpha, kl::searchDistanceThreshold(state_.controls.similarity), account,
                              account);
  return session_;
}

// The page is not part of the key, so the pages of one search share a window. Tuning is not part
// of it either; that is told apart by session.
std::string SearchController::key() const { return kl::SearchHits::key(state_.query, state_.literature); }

// Null until a session is selected, and also when that session holds nothing for the current
// search.
const kl::SearchHits::Window* SearchController::window() const {
  return session_ ? session_->hits.find(key()) : nullptr;
}

// Creates the routing once; later calls do nothing, and their initial state is ignored.
void SearchController::ensureRouting(const kl::SearchRouteState& initial) {
  if (routing_) return;
  routing_ = std::make_unique<kl::SearchRouting>(
      *threads_.core, initial,
      kl::SearchRoutingHooks{
          .isFocused = [this] { return focused_; },
          .commit =
              [this](const std::string& url) {
                url_ = url;
                // Counts commits, so a repeated commit of the same address can still be told
                // apart.
                ++urlRevision_;
                changed();
              },
          .restoreControls = [this](const kl::SearchControls& controls) { state_.controls = controls; },
          .pushInterface =
              [this](const kl::SearchRouteState& state) {
                state_ = state;
                // The box text is kept in Harvard-Kyoto because applyQuery converts from it; a
                // Devanagari query is therefore turned back first.
                typed_ =
                    state.controls.script == kl::SearchScript::Devanagari ? devanagariToHk(state.query) : state.query;
              },
      });
  routing_->start();
}

void SearchController::open(std::string_view address, std::string_view language) {
  language_ = runtime::languageOrEnglish(language);
  focused_ = true;
  // An address that cannot be read as a search opens the default state.
  const auto state = kl::searchRouteFromAddress(address).value_or(kl::SearchRouteState{});
  // Must be read before ensureRouting, which creates the object this tests for.
  const bool first = !routing_;
  ensureRouting(state);
  // The restored state reaches state_ and typed_ through the hooks, so this has to come before the
  // address and the session are worked out from state_.
  routing_->restore(state, first);
  url_ = kl::searchRouteURL(state_);
  session();
  // A search the session still holds comes back as it was, without a request.
  if (const auto* w = window(); w && state_.page >= w->firstPage && state_.page <= w->lastPage && !failed_) {
    // A search still under way was for another address: its answer must not replace this list.
    running_.request_stop();
    // The stop alone is not enough: an answer may already be queued on the core, and the new
    // number makes landed() drop it.
    ++generation_;
    searching_ = false;
    // A view of another search, or one that leaves out the requested page, starts again at that
    // page alone.
    if (viewKey_ != key() || state_.page < viewFirst_ || state_.page > viewLast_) {
      viewKey_ = key();
      viewFirst_ = viewLast_ = state_.page;
    }
    fitView(true);
    return changed();
  }
  search(state_.page, Direction::Replace);
}

// Text still waiting for its delay is applied at once. That happens before the flush, so the
// address carries it, and focus is cleared last because routing asks for it through the isFocused
// hook.
void SearchController::leave() {
  if (queryTimer_) {
    threads_.core->cancelTimer(*queryTimer_);
    queryTimer_.reset();
    applyQuery();
  }
  if (routing_) routing_->flush();
  focused_ = false;
}

void SearchController::type(std::string_view text, bool composing) {
  // Malformed UTF-8 is repaired before the cut, whose limit is counted in UTF-16 units.
  typed_ = runtime::truncateUtf16(runtime::toWellFormedUtf8(text), kl::maxSearchQueryLength);
  composing_ = composing;
  // Every keystroke restarts the delay, so a search starts only after typing has paused for
  // kQueryDelayMs.
  if (queryTimer_) threads_.core->cancelTimer(*queryTimer_);
  queryTimer_.reset();
  // Unfinished input from an input method is shown but not searched; a later call with composing
  // false starts the delay.
  if (composing) return changed();
  if (typed_.empty()) return applyQuery();  // cleared: at once
  // The fired timer clears queryTimer_ before applying the query, so no later call tries to cancel
  // or flush a timer that has already run.
  queryTimer_ = threads_.core->postDelayed(kQueryDelayMs, [self = std::weak_ptr(self_)] {
    if (auto alive = self.lock()) {
      (*alive)->queryTimer_.reset();
      (*alive)->applyQuery();
    }
  });
  changed();
}

// Works like type() without the delay. The pending timer is cancelled, as it would apply the same
// text a second time.
void SearchController::submit(std::string_view text) {
  typed_ = runtime::truncateUtf16(runtime::toWellFormedUtf8(text), kl::maxSearchQueryLength);
  composing_ = false;
  if (queryTimer_) threads_.core->cancelTimer(*queryTimer_);
  queryTimer_.reset();
  applyQuery();
}

void SearchController::applyQuery() {
  const auto query = kl::searchBoxQuery(typed_, state_.controls.script, false, hkToDevanagari);
  kl::SearchRouteState next = state_;
  // Text that gives no query becomes an empty query, and the route is still updated.
  next.query = query.value_or("");
  next.page = 1;
  stateChanged(next, Direction::Replace);
}

void SearchController::stateChanged(kl::SearchRouteState next, Direction direction) {
  ensureRouting(state_);
  // Compared before state_ is overwritten below. A failed search does not count as the same, so
  // submitting the same text again sends a new request.
  const bool sameSearch = next.query == state_.query && next.literature == state_.literature &&
                          next.controls == state_.controls && direction == Direction::Replace &&
                          next.page == state_.page && !failed_;
  state_ = std::move(next);
  routing_->interfaceChanged(state_);
  // Needs held hits as well: on an unchanged state with nothing loaded yet, the search still runs.
  if (sameSearch && window()) return changed();
  search(state_.page, direction);
}

// Removes the name if it is chosen and adds it if not. Paging restarts at 1, since the old page
// number belonged to a different result list.
void SearchController::toggleLiterature(std::string_view name) {
  kl::SearchRouteState next = state_;
  auto& names = next.literature;
  if (const auto it = std::find(names.begin(), names.end(), name); it != names.end())
    names.erase(it);
  else
    names.emplace_back(name);
  // Read back through the route's own rules: sorted, distinct, bounded.
  Json raw = {{"literature", names}};
  // Only the literature is taken from what is read back; the other fields of next keep their
  // values.
  next.literature = kl::readSearchRoute(raw).literature;
  next.page = 1;
  stateChanged(next, Direction::Replace);
}

void SearchController::clearLiterature() {
  kl::SearchRouteState next = state_;
  next.literature.clear();
  next.page = 1;
  stateChanged(next, Direction::Replace);
}

void SearchController::more() {
  const auto* w = window();
  // Stops at the last page with hits. If a page held 10 and 25 were found, page 2 ends at 20 and
  // allows page 3, whose 30 covers them all. The cast widens the product before it is compared
  // with the 64-bit total.
  if (!w || searching_ || viewKey_ != key() ||
      viewLast_ * static_cast<std::int64_t>(kl::SEARCH_HITS_PER_PAGE) >= w->found || viewLast_ >= kl::MAX_SEARCH_PAGE)
    return changed();
  state_.page = viewLast_ + 1;
  routing_->interfaceChanged(state_);
  // The window can reach past the view, because fitView trims what is shown and not what is held.
  if (state_.page <= w->lastPage) {  // held already: shown at once
    viewLast_ = state_.page;
    fitView(true);
    return changed();
  }
  search(state_.page, Direction::More);
}

// Mirrors more() at the front of the view. Trimming then takes pages from the end, so the page
// just added stays visible.
void SearchController::previous() {
  const auto* w = window();
  if (!w || searching_ || viewKey_ != key() || viewFirst_ <= 1) return changed();
  state_.page = viewFirst_ - 1;
  routing_->interfaceChanged(state_);
  if (state_.page >= w->firstPage) {
    viewFirst_ = state_.page;
    fitView(false);
    return changed();
  }
  search(state_.page, Direction::Previous);
}

void SearchController::setControls(const kl::SearchControls& controls) {
  ensureRouting(state_);
  // Must be compared before the controls are overwritten on the next line.
  const bool scriptChanged = controls.script != state_.controls.script;
  state_.controls = controls;
  routing_->setControls(controls);
  session();  // a change of tuning starts a fresh session
  // The current query was derived from typed_ under the old script, so it is derived again;
  // stateChanged then decides whether a request is needed.
  if (scriptChanged && !typed_.empty()) return applyQuery();
  search(1, Direction::Replace);
}

// Repeats the last direction too, so a failed "more" still extends the list instead of replacing
// it.
void SearchController::retry() { search(state_.page, direction_); }

std::optional<std::string> SearchController::openHit(std::string_view location) {
  const auto* w = window();
  // When the keys differ, the list in view belongs to another search and its hits do not open.
  if (!w || viewKey_ != key()) return std::nullopt;
  // Only a hit on screen opens.
  const auto [begin, end] = w->range(viewFirst_, viewLast_);
  // range() gives half-open indexes into hits, so last points one past the final visible hit.
  const auto first = w->hits.begin() + static_cast<std::ptrdiff_t>(begin);
  const auto last = w->hits.begin() + static_cast<std::ptrdiff_t>(end);
  const auto hit = std::find_if(first, last, [&](const kl::VerseHit& h) { return h.loc == location; });
  if (hit == last) return std::nullopt;
  // Remembered per search within the session; buildSnapshot returns it as the anchor when the same
  // search is shown again.
  session_->positions[key()] = hit->loc;
  routing_->flush(hit->loc);
  changed();
  return hit->loc;
}

// The choice is kept in the store alone, and the snapshot made by changed() reads it back from
// there.
void SearchController::setPanel(std::string_view panel, bool open) {
  kl::writeSearchDisclosure(*store_, panel, open);
  changed();
}

void SearchController::setReferenceVisibility(bool visible) {
  kl::writeReferenceVisibility(*store_, visible);
  changed();
}

// Starts a request that replaces any earlier one. The stop lets the old worker give up early, and
// the new generation number covers an answer that slips through.
void SearchController::search(int page, Direction direction) {
  running_.request_stop();
  const std::uint64_t mine = ++generation_;
  // Kept for landed(), which uses it to place the new page in the view, and for retry().
  direction_ = direction;
  failed_ = false;
  auto current = session();
  // Without a node or a key no request is sent; the snapshot carries the "not configured" message
  // instead.
  if (services_.node.empty() || services_.apiKey.empty()) {
    searching_ = false;
    return changed();
  }
  searching_ = true;
  // Publishes the loading state before the work is handed over.
  changed();
  auto client = current->client;
  // The task takes copies of the query, page, literature and key, so the worker does not read
  // members that the core may be changing. It also holds the session, which stays alive until the
  // answer is stored.
  running_ =
      threads_.calc->submit([client, query = state_.query, page, literature = state_.literature, core = threads_.core,
                             self = std::weak_ptr(self_), mine, current, k = key()](std::stop_token stop) {
        std::optional<kl::SearchPage> result;
        try {
          // A SearchError leaves result empty, which landed() treats as a failed search.
          result = client->search(query, page, literature, stop);
        } catch (const kl::SearchError&) {
        }
        // Nothing is posted for a stopped request; whoever stopped it has already set the
        // searching state.
        if (stop.stop_requested()) return;
        core->post([self, mine, k, result = std::move(result), current]() mutable {
          if (auto alive = self.lock()) (*alive)->landed(mine, k, std::move(result), current);
        });
      });
}

void SearchController::landed(std::uint64_t generation, std::string k, std::optional<kl::SearchPage> page,
                              std::shared_ptr<kl::SearchSession> session) {
  if (generation != generation_) return;  // superseded
  searching_ = false;
  if (!page) {
    failed_ = true;  // the hits already shown stay
    return changed();
  }
  // Stored in the session that sent the request, since session_ may by now be one with other
  // tuning or another account.
  session->hits.add(k, *page);
  if (k != key()) return changed();  // held for later; the screen shows the current search
  // A view of another search is replaced whatever the direction, because extending it would mix
  // two result lists.
  if (direction_ == Direction::Replace || viewKey_ != k) {
    viewKey_ = k;
    viewFirst_ = viewLast_ = page->page;
  } else if (direction_ == Direction::More) {
    viewLast_ = std::max(viewLast_, page->page);
  } else {
    viewFirst_ = std::min(viewFirst_, page->page);
  }
  fitView(direction_ != Direction::Previous);
  changed();
}

// Clamps the view to the pages held, then drops pages until it fits kShownPages and kShownBytes.
// keepLast names the end to protect: the last page after a replace or "more", the first after
// "previous".
void SearchController::fitView(bool keepLast) {
  const auto* w = window();
  if (!w || viewKey_ != key()) return;
  viewFirst_ = std::max(viewFirst_, w->firstPage);
  viewLast_ = std::min(viewLast_, w->lastPage);
  // Reached when the view and the window do not overlap. A view of 5 to 5 over held pages 1 to 3
  // is clamped to 5 and 3, and becomes page 3 with keepLast or page 1 without.
  if (viewLast_ < viewFirst_) viewFirst_ = viewLast_ = keepLast ? w->lastPage : w->firstPage;
  auto bytesOf = [&](int page) {
    const auto [begin, end] = w->range(page, page);
    std::size_t n = 0;
    for (std::size_t i = begin; i < end; ++i) {
      const auto& h = w->hits[i];
      // An estimate of the hit's size in the snapshot. The location counts twice because the label
      // repeats it, and each text is capped at 4 bytes per shown unit, as longer texts are cut
      // there.
      n += 256 + h.loc.size() * 2 + std::min(h.nameOriginal.size(), 4 * kShownTextUnits) +
           std::min(h.nameTransliteration.size(), 4 * kShownTextUnits) +
           std::min(h.nameTranslation.size(), 4 * kShownTextUnits);
    }
    return n;
  };
  std::size_t total = 0;
  for (int p = viewFirst_; p <= viewLast_; ++p) total += bytesOf(p);
  // At least one page stays, even when it is larger than kShownBytes by itself.
  while (viewFirst_ < viewLast_ && (viewLast_ - viewFirst_ + 1 > kShownPages || total > kShownBytes)) {
    if (keepLast) {
      total -= bytesOf(viewFirst_);
      ++viewFirst_;
    } else {
      total -= bytesOf(viewLast_);
      --viewLast_;
    }
  }
}

// Answers at once when idle; otherwise the callback waits for the first changed() that finds
// nothing pending. An empty callback is ignored.
void SearchController::whenSettled(Done done) {
  if (!done) return;
  if (!busy()) return done(buildSnapshot());
  waiting_.push_back(std::move(done));
}

void SearchController::changed() {
  // Raised before the snapshot is built, because the snapshot carries this number.
  ++revision_;
  Json s = buildSnapshot();
  if (threads_.publish) threads_.publish(s, revision_);
  if (busy()) return;
  // The list is moved out first, so a callback that calls whenSettled() adds to a fresh list and
  // not to the one being walked.
  auto waiting = std::move(waiting_);
  waiting_.clear();
  for (auto& done : waiting) done(s);
}

Json SearchController::snapshot() const { return buildSnapshot(); }

Json SearchController::buildSnapshot() const {
  Json s = Json::object();
  // This is the revision of the published state, not generation_, which numbers the requests.
  s["generation"] = revision_;
  const bool configured = !services_.node.empty() && !services_.apiKey.empty();
  s["configured"] = configured;
  s["language"] = std::string(runtime::languageCode(language_));
  // A running search hides an earlier failure.
  s["phase"] = searching_ ? "loading" : failed_ ? "failed" : "ready";
  s["loading"] = !searching_                         ? "none"
                 : direction_ == Direction::More     ? "more"
                 : direction_ == Direction::Previous ? "previous"
                                                     : "replace";
  s["typed"] = typed_;
  s["composing"] = composing_;
  s["sentQuery"] = state_.query;
  Json literature = Json::array();
  for (const auto& n : state_.literature) literature.push_back(n);
  s["route"] = Json{{"query", state_.query},
                    {"page", state_.page},
                    {"literature", literature},
                    {"alpha", state_.controls.alpha},
                    {"similarity", state_.controls.similarity},
                    {"script", std::string(kl::searchScriptName(state_.controls.script))}};
  s["url"] = url_;
  s["urlRevision"] = urlRevision_;
  Json hits = Json::array();
  Json counts = Json::array();
  const auto* w = window();
  std::int64_t found = 0;
  // A first page above the last stands for an empty view.
  int first = 1, last = 0;
  // Hits are listed only when the view belongs to the current search, so results for an earlier
  // query do not appear under a new one.
  if (w && viewKey_ == key()) {
    found = w->found;
    first = viewFirst_;
    last = viewLast_;
    const auto [begin, end] = w->range(first, last);
    for (std::size_t i = begin; i < end; ++i) {
      const auto& h = w->hits[i];
      // The stored pieces belong to the text before cleaning, so remark() gets both to mark the
      // cleaned text.
      const std::string cleaned = sanskrit::sanitizeTransliteration(h.nameTransliteration);
      hits.push_back(Json{{"loc", h.loc},
                          {"label", msg("page.search-open-hit", language_, {{"location", h.loc}})},
                          {"literatureName", h.literatureName},
                          {"language", h.nameOriginalLanguage.value_or("san")},
                          {"original", piecesJson(h.original, kShownTextUnits)},
                          {"transliteration", piecesJson(kl::remark(cleaned, h.transliteration), kShownTextUnits)},
                          {"translation", piecesJson(h.translation, kShownTextUnits)}});
    }
    // Names already listed, so that a chosen literature with a count is not added a second time
    // below.
    std::vector<std::string> seen;
    for (const auto& c : w->literatureCounts) {
      // A name the filter cannot quote is not offered: choosing it would narrow nothing.
      if (kl::literatureFilter({c.value}).empty()) continue;
      const bool selected =
          std::find(state_.literature.begin(), state_.literature.end(), c.value) != state_.literature.end();
      counts.push_back(Json{{"value", c.value}, {"count", c.count}, {"selected", selected}});
      seen.push_back(c.value);
    }
    // A chosen literature stays on the list even when the counts leave it out.
    for (const auto& n : state_.literature)
      if (std::find(seen.begin(), seen.end(), n) == seen.end() && !kl::literatureFilter({n}).empty())
        counts.push_back(Json{{"value", n}, {"count", 0}, {"selected", true}});
  }
  s["hits"] = std::move(hits);
  s["found"] = found;
  s["firstPage"] = first;
  s["lastPage"] = last;
  const bool shown = w && viewKey_ == key();
  s["hasPrevious"] = shown && first > 1;
  // The same limits as in more(), so the page offers another page only when that method would act.
  s["hasMore"] =
      shown && last * static_cast<std::int64_t>(kl::SEARCH_HITS_PER_PAGE) < found && last < kl::MAX_SEARCH_PAGE;
  s["literature"] = std::move(counts);
  // The hit last opened from this search in this session, or null if none was.
  const std::optional<std::string> anchor = [&]() -> std::optional<std::string> {
    if (!session_) return std::nullopt;
    const auto it = session_->positions.find(key());
    if (it == session_->positions.end()) return std::nullopt;
    return it->second;
  }();
  s["anchor"] = anchor ? Json(*anchor) : Json(nullptr);
  addScreenMessage(s, "error",
                   !configured ? "page.search-not-configured"
                   : failed_   ? "page.search-unavailable"
                               : "",
                   language_);
  Json panels = Json::object();
  // Read from the store for each snapshot, so a choice made through setPanel shows in the next
  // one.
  for (auto panel : kl::SEARCH_PANELS) panels[panelKey(panel)] = kl::readSearchDisclosure(*store_, panel);
  s["panels"] = std::move(panels);
  s["referenceVisibility"] = kl::readReferenceVisibility(*store_);
  return s;
}

}  // namespace kirav::app
