/*
 * Keeps the state of the Labs page and turns each edit into one JSON snapshot. A setter changes
 * the passage, a selection or a store and ends in changed(), directly or through a store
 * subscription; changed() re-keys the four analyses, rebuilds the snapshot, publishes it and
 * answers waiting callers once no analysis is loading. Analyses and hosted translations run as
 * jobs, and their arrival leads to changed() again. Edits are refused until the saved passage has
 * been restored. Verse analysis for the reader shares the threads and the engine calls but keeps
 * its own results and tool settings.
 */
#include "kirav/app/labs-controller.hpp"

#include <algorithm>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "kirav/literature/translation.hpp"
#include "kirav/runtime/js-string.hpp"
#include "kirav/sanskrit/analysis.hpp"
#include "kirav/sanskrit/text.hpp"

namespace kirav::app {

using runtime::Json;
using sanskrit::Scheme;

namespace {

// Applies to stems and to selected word parts, on the page and for verses alike, since a part
// becomes the default stem.
inline constexpr std::size_t kStemLimit = 200;
// Caps the text of each transliteration and translation placed in a snapshot.
inline constexpr std::size_t kLayerTextLimit = 16000;

// Unknown names give nullopt, so each caller decides: setGender refuses them, while verseAnalysis
// falls back to Pum.
std::optional<sanskrit::Linga> lingaFromName(std::string_view name) {
  if (name == "Pum") return sanskrit::Linga::Pum;
  if (name == "Stri") return sanskrit::Linga::Stri;
  if (name == "Napumsaka") return sanskrit::Linga::Napumsaka;
  return std::nullopt;
}
// Inverse of lingaFromName. The result is part of the grammar keys, so each gender needs its own
// name or two genders would share one analysis.
std::string_view lingaKey(sanskrit::Linga l) {
  switch (l) {
    case sanskrit::Linga::Stri:
      return "Stri";
    case sanskrit::Linga::Napumsaka:
      return "Napumsaka";
    case sanskrit::Linga::Pum:
      break;
  }
  return "Pum";
}

// Keeps the first occurrence of each word in text order. Word indices in the snapshot and in
// selectWord refer to this list, not to positions in the text.
std::vector<std::string> distinctWords(std::string_view text) {
  std::vector<std::string> out;
  std::set<std::string> seen;
  for (auto& w : sanskrit::vidyutInputWords(text))
    if (seen.insert(w).second) out.push_back(std::move(w));
  return out;
}

Json statusJson(const VidyutResult& r) { return r.snapshot(); }

}  // namespace

// Holds the state behind the public methods. Jobs handed to the calculation pool work on copies of
// what they need, so they do not read this state while it is being edited.
struct LabsController::Impl {
  Impl(LabsServices s, CoreThreads t)
      : services(std::move(s)),
        threads(std::move(t)),
        metres(threads, VidyutStage::Chandas, services.report, [this] { changed(); }),
        padas(threads, VidyutStage::Padas, services.report, [this] { changed(); }),
        sandhi(threads, VidyutStage::Sandhi, services.report, [this] { changed(); }),
        grammar(threads, VidyutStage::Grammar, services.report, [this] { changed(); }) {
    auto stores = createLabsHistoryStores(*threads.core, services.store);
    history = std::move(stores.history);
    input = std::move(stores.input);
    layers = createLabsLayersStore(*threads.core, services.store);
    tools = createLabsVidyutStore(*threads.core, services.store);
    readerTools = createReaderVidyutStore(*threads.core, services.store);
    // The callback is empty because the page does not depend on the reader's switches. The
    // subscription still matters: it loads the record that verseAnalysis reads.
    readerToolsSubscription = readerTools->subscribe([] {});
    // Subscribing loads each record, on this call.
    subscriptions.push_back(history->subscribe([this] { storeChanged(); }));
    // The destructor unsubscribes by position in this list: history, input, layers, tools. A new
    // subscription must keep that order or change both places.
    subscriptions.push_back(input->subscribe([this] { storeChanged(); }));
    subscriptions.push_back(layers->subscribe([this] { changed(); }));
    subscriptions.push_back(tools->subscribe([this] { changed(); }));
    // Until here callbacks return early, because they could run while some stores are not yet
    // subscribed. The single call below then restores the passage and builds the first snapshot.
    constructing = false;
    storeChanged();
  }

  ~Impl() {
    // Set first, so that callbacks raised during teardown do nothing. The shared alive flag covers
    // translation answers already posted to the core, and the timer is cancelled because its
    // callback holds this.
    dying = true;
    *alive = false;
    for (auto& [k, t] : translations) t.stop.request_stop();
    if (timer) threads.core->cancelTimer(*timer);
    history->unsubscribe(subscriptions[0]);
    input->unsubscribe(subscriptions[1]);
    layers->unsubscribe(subscriptions[2]);
    tools->unsubscribe(subscriptions[3]);
    readerTools->unsubscribe(readerToolsSubscription);
  }

  // --- passage -------------------------------------------------------------------------------

  void storeChanged() {
    if (constructing || dying) return;
    tryRestore();
    changed();
  }

  void tryRestore() {
    // Runs on each change of the history or input store but takes effect once, so later store
    // changes do not overwrite the passage.
    if (restored) return;
    const auto& in = input->getSnapshot();
    if (!in.ready) return;
    const bool hasCurrent = in.config.current.has_value();
    // A saved current passage is enough on its own. Without one the history must be ready too, or
    // the example would be chosen before the user's earlier entries had loaded.
    if (!hasCurrent && !history->getSnapshot().ready) return;
    restored = true;
    if (edited) return;  // what the user typed meanwhile stays
    if (hasCurrent) {
      passage = *in.config.current;
    } else {
      passage = examplePassage();
      for (const auto& e : history->getSnapshot().config)
        if (!e.isExample) {
          passage = e;
          break;
        }
    }
    // The timestamp belongs to the history entry; the passage being edited gets a new one only
    // when commitScheduled stores it.
    passage.updatedAt.reset();
  }

  bool canEdit() const { return restored || edited; }

  void writeInput() {
    // Restoring alone writes nothing back: only an edit by the user reaches the input store.
    if (!edited || !input->getSnapshot().ready) return;
    const auto& current = input->getSnapshot().config.current;
    // Compares text and scheme only, since those are what is stored, and skips a write that would
    // change nothing.
    if (current && current->text == passage.text && current->scheme == passage.scheme) return;
    LabsPassage stored{passage.text, passage.scheme, false, std::nullopt};
    input->change([&](const LabsInput&) { return LabsInput{stored}; });
  }

  // Each call restarts the delay, so a run of quick edits leads to one history entry, made once
  // typing pauses for kLabsHistoryDelayMs.
  void schedule() {
    if (timer) threads.core->cancelTimer(*timer);
    // A copy, not a reference to the passage: if the user picks a history entry before the timer
    // fires, the text typed earlier is still the one recorded.
    scheduled = LabsPassage{passage.text, passage.scheme, false, std::nullopt};
    timer = threads.core->postDelayed(kLabsHistoryDelayMs, [this] {
      timer.reset();
      commitScheduled();
    });
  }

  void commitScheduled() {
    if (!scheduled) return;
    LabsPassage entry = std::move(*scheduled);
    scheduled.reset();
    entry.text = runtime::trimText(entry.text);
    // Blank text and the unchanged example are not recorded. The test follows the trim, so the
    // example with extra spaces around it is left out as well.
    if (entry.text.empty() || entry.text == kLabsExample) return;
    entry.updatedAt = static_cast<double>(threads.core->clock().wallMs());
    const LabsPassage example = examplePassage();
    history->change([&](const std::vector<LabsPassage>& h) { return appendLabsHistory(h, entry, example); });
  }

  void setScheme(Scheme scheme, bool byHand) {
    passage.scheme = scheme;
    // A detected script leaves the example marked as the example; a script chosen by hand makes
    // the passage the user's own.
    passage.isExample = passage.isExample && !byHand;
    if (byHand) {
      edited = true;
      schemeChosen = true;
    }
    // Keeps the pending history entry in step with the passage. changeText schedules before it
    // detects, so a script found by detection reaches the entry through this line.
    if (scheduled && scheduled->text == passage.text) scheduled->scheme = scheme;
  }

  void detect() {
    // A script chosen by hand switches detection off for the life of the controller, because
    // schemeChosen is not cleared again. An inactive page also skips it, which spares loading the
    // engine; setActive catches up.
    if (!active || schemeChosen || runtime::isBlank(passage.text)) return;
    if (!engine) engine = sanskrit::loadEngine();
    auto found = sanskrit::detectVidyutInputScheme(*engine, passage.text);
    if (found && *found != passage.scheme) {
      detected = *found;
      setScheme(*found, false);
    }
  }

  // --- analyses ------------------------------------------------------------------------------

  sanskrit::VidyutRequest request(std::string text) const {
    sanskrit::VidyutRequest r;
    r.text = std::move(text);
    r.inputScheme = passage.scheme;
    r.outputScheme = passage.scheme;
    return r;
  }

  std::string schemeText() const { return std::string(sanskrit::schemeName(passage.scheme)); }

  // A selected part takes precedence over the word. The index is clamped because it survives text
  // edits: index 5 with three words left gives the word at index 2.
  std::string underAnalysis() const {
    if (part) return *part;
    if (words.empty()) return {};
    return words[std::min(wordIndex, words.size() - 1)];
  }

  // Gives each stage a key that names its input, or no key when its switch is off or there is
  // nothing to analyse. The order matters: padas depend on the metres' state, and the grammar stem
  // on the word. Keys include the scheme, because the same letters read in another script are
  // different input.
  void updateAnalyses() {
    const VidyutToolSettings& t = tools->getSnapshot().config;
    const bool toolsReady = tools->getSnapshot().ready;
    const std::string passageKey = schemeText() + '\n' + passage.text;

    // Metres.
    std::optional<std::string> metreKey;
    if (t.chandas && sanskrit::hasVidyutChandasInput(passage.text)) metreKey = passageKey;
    metres.update(
        metreKey,
        [r = request(passage.text)](std::stop_token stop) {
          Json out = Json::array();
          for (const auto& m : sanskrit::studyChandas(r, stop)) out.push_back(sanskrit::toJson(m));
          return out;
        },
        0, active);

    // Padas, once metres were found and the switch is on.
    std::optional<std::string> padaKey;
    // Read after metres.update, so the status belongs to the present passage. While metres are
    // loading there is no key; their completion calls changed(), which comes back here and can
    // then start the padas.
    if (padaSplit && metreKey && metres.status() == AsyncStatus::Ready && !metres.data().empty()) padaKey = passageKey;
    padas.update(
        padaKey,
        [r = request(passage.text)](std::stop_token stop) {
          Json out = Json::array();
          for (const auto& p : sanskrit::studyPadas(r, stop)) out.push_back(p);
          return out;
        },
        0, active);

    // Word analysis.
    words = toolsReady ? distinctWords(passage.text) : std::vector<std::string>{};
    const std::string word = underAnalysis();
    std::optional<std::string> sandhiKey;
    if (t.sandhi && !word.empty()) sandhiKey = schemeText() + '\n' + word;
    sandhi.update(
        sandhiKey,
        [r = request(word)](std::stop_token stop) {
          Json out = Json::array();
          std::set<std::pair<std::string, std::string>> seen;
          auto splits = sanskrit::studySandhi(r, stop);
          // The request holds a single word, so only the first group of splits is used; it may be
          // absent. Repeated pairs are dropped, keeping the first.
          if (!splits.empty())
            for (const auto& s : splits.front().splits)
              if (seen.insert({s.first, s.second}).second) out.push_back(sanskrit::toJson(s));
          return out;
        },
        0, active);

    // The stem tracks the word under analysis. A typed stem lasts only while that word stays the
    // same: type one for word A, then select B, and the stem becomes B.
    if (!stemEdited || stemWord != word) {
      stem = word;
      stemEdited = false;
      stemWord = word;
    }
    std::optional<std::string> grammarKey;
    if (t.vyakarana && !runtime::isBlank(stem))
      grammarKey = schemeText() + '\n' + std::string(lingaKey(linga)) + '\n' + stem;
    grammar.update(
        grammarKey,
        [stem = stem, scheme = passage.scheme, linga = linga](std::stop_token stop) {
          Json out = Json::array();
          for (const auto& f : sanskrit::studyGrammar(stem, scheme, linga, stop)) out.push_back(sanskrit::toJson(f));
          return out;
        },
        0, active);
  }

  // --- layers --------------------------------------------------------------------------------

  Json layerOutputs() {
    Json out = Json::array();
    const auto& snap = layers->getSnapshot();
    if (!snap.ready || runtime::isBlank(passage.text)) return out;
    std::size_t n = 0;
    for (const auto& layer : snap.config.layers) {
      // Counted before the layer is examined, so disabled layers keep their number: with the
      // second of three switched off, the third is still 3.
      ++n;
      Json item = {{"index", n},
                   {"key", layer.key},
                   {"name", std::string(literature::layerNameText(layer.name))},
                   {"label", std::string(literature::layerNameLabel(layer.name))},
                   {"value", layer.value},
                   {"enabled", layer.enabled},
                   {"caption", labsLayerProviderLabel(layer)}};
      if (!layer.enabled || !active) {
        item["status"] = "idle";  // disabled layers do no work
      } else if (layer.name == literature::LayerName::Transliteration) {
        auto to = sanskrit::schemeFromName(layer.value);
        if (!to) {
          item["status"] = "error";
          item["error"] = "Unsupported Labs output script";
        } else {
          const std::string key = schemeText() + '\n' + layer.value + '\n' + passage.text;
          auto hit = transliterations.find(key);
          if (hit == transliterations.end()) {
            // The whole cache is dropped once it has grown past 16, so it holds at most 17
            // entries. It exists because this conversion runs inside the snapshot, which is
            // rebuilt on every change, even when the text stayed the same.
            if (transliterations.size() > 16) transliterations.clear();
            hit = transliterations
                      .emplace(key, runtime::truncateUtf16(
                                        sanskrit::transliterateResearchText(passage.text, passage.scheme, *to, true),
                                        kLayerTextLimit))
                      .first;
          }
          item["status"] = "ready";
          item["text"] = hit->second;
        }
      } else if (layer.name == literature::LayerName::Translation) {
        // Labs asks Bhashini without a token.
        Json request = hostedRequest(layer);
        item["request"] = request;
        translate(item, request);
      } else {
        // Google and Dharmamitra need the signed-in session the page holds: it sends the
        // request with that session's token, or shows the sign-in notice without a retry.
        item["status"] = "needsSession";
        item["request"] = hostedRequest(layer);
      }
      out.push_back(std::move(item));
    }
    return out;
  }

  // The answer of a Bhashini layer for this request: kept per request text, asked once (again
  // on retryLayers after a failure), on the calculation pool, its late answers dropped.
  struct Translation {
    // The item copies this value directly. An entry starts as "loading" and is set once, by the
    // posted answer, to one of the other two.
    std::string status;  // "loading", "ready", "error"
    std::string text;
    std::stop_source stop;
  };

  // Fills the item from the stored answer, or starts a job and reports "loading". The answer calls
  // changed(), and the snapshot built then finds it under the same key.
  void translate(Json& item, const Json& request) {
    if (request.is_null()) {
      item["status"] = "idle";
      return;
    }
    if (!services.http || services.endpoint.apiBaseUrl.empty()) {
      item["status"] = "error";
      item["error"] = "The translation service is not configured.";
      return;
    }
    // The serialized request is the key, so a change of text, target language or layer key asks
    // anew, while unrelated changes reuse the answer.
    const std::string key = runtime::writeJson(request);
    auto found = translations.find(key);
    if (found == translations.end()) {
      auto parsed = literature::readTranslationRequest(request);
      if (!parsed) {
        item["status"] = "idle";
        return;
      }
      // At 16 entries all are stopped and removed before the new one is added. Layers still in use
      // ask again when their next snapshot is built.
      if (translations.size() >= 16) {
        for (auto& [k, t] : translations) t.stop.request_stop();
        translations.clear();
      }
      found = translations.emplace(key, Translation{"loading", {}, {}}).first;
      const std::stop_token stop = found->second.stop.get_token();
      // The job works on its own copies and passes this along without using it. The pointer is
      // touched only in the function posted to the core, after alive has been checked.
      threads.calc->submit([http = services.http, endpoint = services.endpoint, r = std::move(*parsed), stop,
                            core = threads.core, alive = alive, key, this](std::stop_token) {
        std::string status = "ready", text;
        try {
          text = literature::requestHostedTranslation(*http, endpoint, r, std::nullopt, stop);
        } catch (const std::exception& e) {
          status = "error";
          text = runtime::truncateUtf16(e.what(), 400);
        }
        // A stopped request is dropped here, including one whose failure came from being stopped,
        // so it does not surface as an error.
        if (stop.stop_requested()) return;
        core->post([alive, this, key, status, text = std::move(text)] {
          if (!*alive) return;
          // Looked up again by key, because the entry may have been removed while the answer was
          // on its way.
          auto it = translations.find(key);
          if (it == translations.end()) return;
          it->second.status = status;
          it->second.text = text;
          changed();
        });
      });
    }
    item["status"] = found->second.status;
    if (found->second.status == "ready") item["text"] = runtime::truncateUtf16(found->second.text, kLayerTextLimit);
    if (found->second.status == "error") item["error"] = found->second.text;
  }

  Json hostedRequest(const LabsLayer& layer) {
    // The engine is loaded on first use and shared with detect().
    if (!engine) engine = sanskrit::loadEngine();
    literature::TranslationRequest r;
    r.provider = layer.name == literature::LayerName::Google        ? literature::TranslationProvider::Google
                 : layer.name == literature::LayerName::Dharmamitra ? literature::TranslationProvider::Dharmamitra
                                                                    : literature::TranslationProvider::Bhashini;
    r.sourceLanguage = "sa";
    // For Dharmamitra the layer's value is a mode, not a language, so the target is fixed to
    // English and the value goes into mode below. For other providers the value is the target
    // language.
    r.targetLanguage = layer.name == literature::LayerName::Dharmamitra ? "en" : layer.value;
    if (layer.name == literature::LayerName::Dharmamitra) r.mode = layer.value;
    r.identity.labs = true;
    r.identity.layer = layer.key;
    // Sent in Devanagari whatever script the user typed, so that it matches the source language
    // named in the request.
    r.source =
        runtime::trimText(sanskrit::transliterateVidyut(*engine, passage.scheme, Scheme::Devanagari, passage.text));
    if (literature::checkTranslationRequest(r)) return nullptr;  // blank, or too long for a provider
    return literature::writeTranslationRequest(r);
  }

  // --- snapshot ------------------------------------------------------------------------------

  void changed() {
    // The inChange test stops recursion: updating a stage may call back into changed(), and the
    // outer call builds the snapshot afterwards anyway.
    if (constructing || dying || inChange) return;
    inChange = true;
    updateAnalyses();
    inChange = false;
    current = buildSnapshot();
    // Grows by one with each snapshot, so a receiver can tell a newer one from an older one.
    current["generation"] = ++revision;
    if (threads.publish) threads.publish(current, revision);
    if (!busy()) {
      // The list is emptied before the callbacks run, so a callback that registers again is not
      // lost or called twice in this round.
      auto waiting = std::move(waiters);
      waiters.clear();
      for (auto& w : waiting) w(current);
    }
  }

  // Covers the four analyses only. Hosted translations may still be loading when the page counts
  // as settled.
  bool busy() const {
    return metres.status() == AsyncStatus::Loading || padas.status() == AsyncStatus::Loading ||
           sandhi.status() == AsyncStatus::Loading || grammar.status() == AsyncStatus::Loading;
  }

  // Not a pure read: layerOutputs() can start translations and fill the caches. It must run after
  // updateAnalyses, which refreshes the words, stem and stage states reported here.
  Json buildSnapshot() {
    const auto& h = history->getSnapshot();
    const auto& in = input->getSnapshot();
    Json entries = Json::array();
    for (const auto& e : h.config) {
      Json item = writeLabsPassage(e);
      item["timestamp"] = e.isExample ? "example" : labsHistoryTimestamp(e.updatedAt);
      // Matches by text alone, so an entry stays marked as current when only the script differs.
      item["current"] = e.text == passage.text;
      entries.push_back(std::move(item));
    }
    const auto& l = layers->getSnapshot();
    Json layerList = Json::array();
    for (const auto& layer : l.config.layers) layerList.push_back(labsLayerJson(layer));
    const auto& t = tools->getSnapshot();
    Json wordList = Json::array();
    for (const auto& w : words) wordList.push_back(w);
    const bool metresLoading = metres.status() == AsyncStatus::Loading;
    return {
        {"active", active},
        {"passage", writeLabsPassage(passage)},
        {"inputReady", canEdit()},
        {"edited", edited},
        {"schemeChosen", schemeChosen},
        {"schemeLabel", schemeChosen ? "Input script" : "Detected input"},
        {"detectedScheme", detected ? Json(std::string(sanskrit::schemeName(*detected))) : Json(nullptr)},
        {"hint", metresLoading ? "updating layers…" : "layers update as you type."},
        {"history", std::move(entries)},
        {"historyError", h.error != runtime::PreferenceError::None || in.error != runtime::PreferenceError::None},
        {"historyPending", scheduled.has_value()},
        {"tools", writeVidyutToolSettings(t.config)},
        {"toolsReady", t.ready},
        {"toolsError", runtime::preferenceErrorName(t.error)},
        {"layers", {{"version", 1}, {"layers", std::move(layerList)}}},
        {"layersReady", l.ready},
        {"layersPending", l.pending},
        {"layersError", runtime::preferenceErrorName(l.error)},
        {"layerLimit", kLabsLayerLimit},
        {"layerOutputs", layerOutputs()},
        {"padaSplit", padaSplit},
        {"metres", statusJson(metres)},
        {"padas", statusJson(padas)},
        {"words", std::move(wordList)},
        {"selectedWord", words.empty() ? Json(nullptr) : Json(std::min(wordIndex, words.size() - 1))},
        {"part", part ? Json(*part) : Json(nullptr)},
        {"underAnalysis", underAnalysis()},
        {"sandhi", statusJson(sandhi)},
        {"stem", stem},
        {"gender", std::string(lingaKey(linga))},
        {"forms", statusJson(grammar)},
    };
  }

  LabsServices services;
  CoreThreads threads;
  std::unique_ptr<LabsHistoryStore> history;
  std::unique_ptr<LabsInputStore> input;
  std::unique_ptr<LabsLayersStore> layers;
  std::unique_ptr<VidyutToolStore> tools;
  std::unique_ptr<VidyutToolStore> readerTools;
  std::size_t readerToolsSubscription = 0;

  // Verse metres, by verse id; the oldest are dropped beyond kVerseResults.
  static constexpr std::size_t kVerseResults = 64;
  // One analysis per stage for a verse, and the answers held back until all three have stopped
  // loading.
  struct VerseMetres {
    std::unique_ptr<VidyutResult> result, sandhi, grammar;
    std::vector<std::function<void()>> waiting;
  };
  std::map<std::string, VerseMetres> verses;
  // Order of first request, oldest at the front. Asking for a verse again does not move it, so
  // eviction goes by age and not by last use.
  std::vector<std::string> verseOrder;
  std::vector<std::size_t> subscriptions;
  std::shared_ptr<const sanskrit::Engine> engine;

  LabsPassage passage = examplePassage();
  bool restored = false, edited = false, schemeChosen = false, active = false;
  bool constructing = true, dying = false, inChange = false;
  std::optional<Scheme> detected;
  std::optional<LabsPassage> scheduled;
  std::optional<std::uint64_t> timer;

  bool padaSplit = false;
  std::vector<std::string> words;
  std::size_t wordIndex = 0;
  std::optional<std::string> part;
  // stemWord is the word the stem belongs to; updateAnalyses compares it with the word under
  // analysis to decide whether a typed stem still applies.
  std::string stem, stemWord;
  bool stemEdited = false;
  sanskrit::Linga linga = sanskrit::Linga::Pum;
  std::map<std::string, std::string> transliterations;
  std::map<std::string, Translation> translations;
  // Shared with translation jobs so they can outlive this object and still learn that it is gone.
  std::shared_ptr<bool> alive = std::make_shared<bool>(true);

  // Declared after services and threads because their constructors read both, and members are
  // initialised in order of declaration.
  VidyutResult metres, padas, sandhi, grammar;
  Json current;
  std::uint64_t revision = 0;
  std::vector<std::function<void(const Json&)>> waiters;
};

// Answers at once if nothing is loading for the verse after its keys are updated, otherwise when
// all three stages have settled. Stage objects are created on the first request for a verse and
// reused, so later calls only change their keys.
void LabsController::verseAnalysis(const VerseRequest& request, std::function<void(const Json&)> done) {
  Impl& d = *impl_;
  auto found = d.verses.find(request.verseId);
  if (found == d.verses.end()) {
    if (d.verseOrder.size() >= Impl::kVerseResults) {
      d.verses.erase(d.verseOrder.front());
      d.verseOrder.erase(d.verseOrder.begin());
    }
    found = d.verses.emplace(request.verseId, Impl::VerseMetres{}).first;
    d.verseOrder.push_back(request.verseId);
    const std::string id = request.verseId;
    // Holds the verse id rather than a reference, because the entry may be evicted before a stage
    // reports. The null tests cover a report that arrives before all three stages have been
    // created.
    auto settled = [&d, id] {
      auto it = d.verses.find(id);
      if (it == d.verses.end() || !it->second.result || !it->second.sandhi || !it->second.grammar) return;
      auto& v = it->second;
      if (v.result->status() == AsyncStatus::Loading || v.sandhi->status() == AsyncStatus::Loading ||
          v.grammar->status() == AsyncStatus::Loading)
        return;
      auto waiting = std::move(v.waiting);
      v.waiting.clear();
      for (auto& w : waiting) w();
    };
    const CoreThreads threads{d.threads.core, d.threads.calc, {}};
    found->second.result = std::make_unique<VidyutResult>(threads, VidyutStage::Chandas, d.services.report, settled);
    found->second.sandhi = std::make_unique<VidyutResult>(threads, VidyutStage::Sandhi, d.services.report, settled);
    found->second.grammar = std::make_unique<VidyutResult>(threads, VidyutStage::Grammar, d.services.report, settled);
  }
  Impl::VerseMetres& v = *&found->second;
  const VidyutToolSettings t = d.readerTools->getSnapshot().config;
  const bool sanskritVerse = request.sourceLanguage == "sa";
  const std::string text = runtime::truncateUtf16(request.transliteration, sanskrit::kMaxAnalysisTextChars);
  std::optional<std::string> key;
  // The text alone is enough as a key here, since verses are read as Harvard-Kyoto throughout; the
  // page needs the scheme in its key.
  if (t.chandas && sanskritVerse && sanskrit::hasVidyutChandasInput(text)) key = text;
  v.result->update(
      key,
      [text](std::stop_token stop) {
        Json out = Json::array();
        for (const auto& m : sanskrit::analyseChandas(text, stop, Scheme::HarvardKyoto))
          out.push_back(sanskrit::toJson(m));
        return out;
      },
      0, request.active);

  // Word analysis of the original (Devanagari): the chosen word, else the first.
  std::vector<std::string> words;
  if (sanskritVerse && (t.sandhi || t.vyakarana))
    words = distinctWords(runtime::truncateUtf16(request.original, sanskrit::kMaxAnalysisTextChars));
  std::string word = words.empty() ? std::string() : words.front();
  // A word that does not occur in this verse, such as one left over from another selection, is
  // ignored and the first word stands.
  if (request.word && std::find(words.begin(), words.end(), *request.word) != words.end()) word = *request.word;
  // A non-blank part replaces the word for the split and as the default stem. Unlike the word, it
  // need not occur in the verse.
  const std::string analysed =
      request.part && !runtime::isBlank(*request.part) ? runtime::truncateUtf16(*request.part, kStemLimit) : word;
  std::optional<std::string> sandhiKey;
  if (t.sandhi && !analysed.empty()) sandhiKey = analysed;
  v.sandhi->update(
      sandhiKey,
      [analysed](std::stop_token stop) {
        Json out = Json::array();
        std::set<std::pair<std::string, std::string>> seen;
        auto splits = sanskrit::analyseSandhi(analysed, stop, Scheme::Devanagari);
        if (!splits.empty())
          for (const auto& sp : splits.front().splits)
            if (seen.insert({sp.first, sp.second}).second) out.push_back(sanskrit::toJson(sp));
        return out;
      },
      0, request.active);
  // A stem sent with the request is used even when blank; the grammar key below is then left out.
  const std::string stem = runtime::truncateUtf16(request.stem.value_or(analysed), kStemLimit);
  const sanskrit::Linga linga = lingaFromName(request.linga.value_or("Pum")).value_or(sanskrit::Linga::Pum);
  std::optional<std::string> grammarKey;
  if (t.vyakarana && !runtime::isBlank(stem)) grammarKey = std::string(lingaKey(linga)) + '\n' + stem;
  v.grammar->update(
      grammarKey,
      [stem, linga](std::stop_token stop) {
        Json out = Json::array();
        for (const auto& f : sanskrit::deriveGrammarForms(linga, stem, stop, Scheme::Devanagari))
          out.push_back(sanskrit::toJson(f));
        return out;
      },
      0, request.active);

  Json wordList = Json::array();
  for (const auto& w : words) wordList.push_back(w);
  // Word, stem and gender are those of this request, while tools and results are read at delivery.
  // A verse that has been evicted by then gives null for its three results.
  auto answer = [&d, id = request.verseId, focus = request.focus, wordList, word, analysed, stem,
                 linga = std::string(lingaKey(linga)), done = std::move(done)] {
    auto it = d.verses.find(id);
    const bool known = it != d.verses.end();
    done({{"verseId", id},
          {"tools", writeVidyutToolSettings(d.readerTools->getSnapshot().config)},
          {"metres", known ? it->second.result->snapshot() : Json(nullptr)},
          {"caption", focus ? Json(nullptr) : Json("chanda classification by vidyut")},
          {"words", wordList},
          {"word", word},
          {"underAnalysis", analysed},
          {"sandhi", known ? it->second.sandhi->snapshot() : Json(nullptr)},
          {"stem", stem},
          {"gender", linga},
          {"forms", known ? it->second.grammar->snapshot() : Json(nullptr)}});
  };
  if (v.result->status() == AsyncStatus::Loading || v.sandhi->status() == AsyncStatus::Loading ||
      v.grammar->status() == AsyncStatus::Loading)
    v.waiting.push_back(std::move(answer));
  else
    answer();
}

bool LabsController::setReaderTool(std::string_view key, bool on) {
  // An unrecognised key yields no settings and the store is left alone. Verses are not re-analysed
  // here: the new switches apply from the next verseAnalysis call.
  auto next = withVidyutTool(impl_->readerTools->getSnapshot().config, key, on);
  if (!next) return false;
  return impl_->readerTools->change([&](const VidyutToolSettings&) { return *next; });
}

Json LabsController::readerTools() const { return writeVidyutToolSettings(impl_->readerTools->getSnapshot().config); }

LabsController::LabsController(LabsServices services, CoreThreads threads)
    : impl_(std::make_unique<Impl>(std::move(services), std::move(threads))) {}
LabsController::~LabsController() = default;

void LabsController::setActive(bool active) {
  if (impl_->active == active) return;
  impl_->active = active;
  // Detection is skipped while inactive, so it is made up for here, before changed() builds the
  // keys from the scheme.
  if (active) impl_->detect();
  impl_->changed();
}

void LabsController::changeText(std::string_view text) {
  Impl& d = *impl_;
  if (!d.canEdit()) return;
  std::string next = runtime::truncateUtf16(runtime::toWellFormedUtf8(text), kLabsTextLimit);
  // Unchanged text is ignored only after a first edit. Entering the example's own text as the
  // first edit still marks the passage as the user's.
  if (next == d.passage.text && d.edited) return;
  d.passage.text = std::move(next);
  d.passage.isExample = false;
  d.edited = true;
  d.part.reset();
  // The order matters: schedule() sets up the history entry, detect() may then correct its script
  // and the passage's, and writeInput() stores the result. Writing earlier would save the old
  // script.
  d.schedule();
  d.detect();
  d.writeInput();
  d.changed();
}

bool LabsController::changeScheme(std::string_view scheme) {
  Impl& d = *impl_;
  auto s = labsSchemeFromName(scheme);
  // Refuses an unknown script name, and any change before the saved passage is restored.
  if (!s || !d.canEdit()) return false;
  d.setScheme(*s, true);
  d.writeInput();
  d.changed();
  return true;
}

bool LabsController::chooseHistory(std::size_t index) {
  Impl& d = *impl_;
  const auto& h = d.history->getSnapshot().config;
  if (index >= h.size() || !d.canEdit()) return false;
  // Copies the entry, so the history itself stays as it is; no new history entry is scheduled
  // either.
  d.passage = h[index];
  d.passage.updatedAt.reset();
  d.edited = true;
  d.part.reset();
  d.wordIndex = 0;
  // Detection may replace the script saved with the entry, unless the user has chosen one by hand.
  d.detect();
  d.writeInput();
  d.changed();
  return true;
}

void LabsController::retryHistory() {
  Impl& d = *impl_;
  // Only a store that reports an error is retried.
  if (d.history->getSnapshot().error != runtime::PreferenceError::None) d.history->retry();
  if (d.input->getSnapshot().error != runtime::PreferenceError::None) d.input->retry();
  d.changed();
}

bool LabsController::setTool(std::string_view key, bool on) {
  Impl& d = *impl_;
  auto next = withVidyutTool(d.tools->getSnapshot().config, key, on);
  if (!next) return false;
  // No call to changed() is needed here, because the subscription on this store makes it.
  return d.tools->change([&](const VidyutToolSettings&) { return *next; });
}

void LabsController::setPadaSplit(bool on) {
  // This switch lives in the controller and not in a store, so no subscription reports it and
  // changed() is called directly.
  impl_->padaSplit = on;
  impl_->changed();
}

bool LabsController::selectWord(std::size_t index) {
  Impl& d = *impl_;
  // The index refers to the distinct words of the latest snapshot. Clearing the part matters, as
  // it would otherwise keep hiding the chosen word.
  if (index >= d.words.size()) return false;
  d.wordIndex = index;
  d.part.reset();
  d.changed();
  return true;
}

void LabsController::selectPart(std::string_view part) {
  Impl& d = *impl_;
  std::string p = runtime::truncateUtf16(runtime::toWellFormedUtf8(part), kStemLimit);
  if (runtime::isBlank(p)) return;
  // Stays in force until another word is selected, the text changes or a history entry is chosen.
  // The stem follows it, because the part now counts as the word under analysis.
  d.part = std::move(p);
  d.changed();
}

void LabsController::setStem(std::string_view stem) {
  Impl& d = *impl_;
  d.stem = runtime::truncateUtf16(runtime::toWellFormedUtf8(stem), kStemLimit);
  d.stemEdited = true;
  // Ties the typed stem to the present word. Without this, updateAnalyses would see a different
  // word and overwrite the stem at once.
  d.stemWord = d.underAnalysis();
  d.changed();
}

bool LabsController::setGender(std::string_view linga) {
  auto l = lingaFromName(linga);
  if (!l) return false;
  impl_->linga = *l;
  impl_->changed();
  return true;
}

bool LabsController::addLayer() {
  Impl& d = *impl_;
  // Checked before the store is asked to change, so a full list causes no write.
  if (d.layers->getSnapshot().config.layers.size() >= kLabsLayerLimit) return false;
  return d.layers->change([](const LabsLayerConfig& c) {
    LabsLayerConfig next = c;
    next.layers.push_back(newLabsLayer());
    return next;
  });
}

bool LabsController::removeLayer(std::string_view key) {
  Impl& d = *impl_;
  bool found = false;
  bool ok = d.layers->change([&](const LabsLayerConfig& c) {
    LabsLayerConfig next = c;
    std::erase_if(next.layers, [&](const LabsLayer& l) {
      if (l.key != key) return false;
      found = true;
      return true;
    });
    return next;
  });
  // True only if the store accepted the change and a layer had this key; an unknown key leaves the
  // list the same and returns false.
  return ok && found;
}

bool LabsController::updateLayer(std::string_view key, std::optional<std::string> name,
                                 std::optional<std::string> value, std::optional<bool> enabled) {
  Impl& d = *impl_;
  std::optional<literature::LayerName> type;
  if (name) {
    type = labsLayerNameFromText(*name);
    if (!type) return false;
  }
  bool found = false;
  // Works on a copy and hands it to the store only after validation, so a refused update leaves
  // the saved layers untouched.
  LabsLayerConfig next = d.layers->getSnapshot().config;
  for (auto& l : next.layers) {
    if (l.key != key) continue;
    found = true;
    // A new type brings its default value, since a script name makes no sense as a language or
    // mode. An explicit value is applied afterwards and wins. Naming the type the layer already
    // has keeps its value.
    if (type && *type != l.name) {
      l.name = *type;
      l.value = labsLayerDefault(*type);
    }
    if (value) l.value = *value;
    if (enabled) l.enabled = *enabled;
    if (!isLabsLayer(l)) return false;
  }
  if (!found) return false;
  return d.layers->change([&](const LabsLayerConfig&) { return next; });
}

void LabsController::retryLayers() {
  // Removing the failed answers is what makes the next snapshot ask again; answers that are
  // loading or ready stay. It has to come before changed().
  std::erase_if(impl_->translations, [](const auto& entry) { return entry.second.status == "error"; });
  impl_->layers->retry();
  impl_->changed();
}

void LabsController::retry(std::string_view stage) {
  Impl& d = *impl_;
  // An unknown stage name retries nothing and only rebuilds the snapshot.
  if (stage == "chandas")
    d.metres.retry();
  else if (stage == "padas")
    d.padas.retry();
  else if (stage == "sandhi")
    d.sandhi.retry();
  else if (stage == "grammar")
    d.grammar.retry();
  d.changed();
}

// Returns the snapshot last built by changed(), without recomputing it.
Json LabsController::snapshot() const { return impl_->current; }

void LabsController::whenSettled(std::function<void(const Json&)> done) {
  // Runs the callback on this call when no analysis is loading. Otherwise it waits for the first
  // changed() that finds all four idle, and is called once.
  if (!impl_->busy()) {
    done(impl_->current);
    return;
  }
  impl_->waiters.push_back(std::move(done));
}

}  // namespace kirav::app
