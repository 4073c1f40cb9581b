#pragma once
// What the enabled layers show under each verse of a window: transliterations computed on the
// spot, translations from the cache of completed answers, and for everything else the state
// a layer shows (loading, its error, or why it asks for nothing). The reader controller
// rebuilds this on every change; the transliteration itself comes from the Sanskrit engine,
// passed in as a function.

#include <cstddef>
#include <functional>
#include <list>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

#include "kirav/literature/reader-workspace.hpp"
#include "kirav/literature/translation.hpp"

namespace kirav::literature {

inline constexpr std::size_t MAX_CACHED_TRANSLATIONS = 512;

// Completed translations, keyed by everything their request says (so a changed source or
// target never reuses an old text); the least recently used go first.
class TranslationCache {
 public:
  explicit TranslationCache(std::size_t capacity = MAX_CACHED_TRANSLATIONS) : capacity_(capacity) {}
  static std::string keyOf(const TranslationRequest& request);
  std::optional<std::string> find(const TranslationRequest& request);
  void store(const TranslationRequest& request, std::string text);
  std::size_t size() const { return entries_.size(); }

 private:
  using Entry = std::pair<std::string, std::string>;
  std::size_t capacity_;
  std::list<Entry> order_;  // most recent first
  std::unordered_map<std::string, std::list<Entry>::iterator> entries_;
};

// A verse as the layers read it.
struct LayerVerse {
  TranslationVerse translation;  // ids, language and the prepared sources
  std::string original;          // the trimmed original, for transliteration
};

struct VerseLayerView {
  std::string key;
  LayerName name = LayerName::Transliteration;
  std::string caption;  // translation layers only
  enum class State { Text, Loading, Error, Skipped } state = State::Text;
  std::string text;  // the text, or the error
  std::optional<LayerSkip> skip;
  std::optional<PlannedTranslation> request;  // what to load when state is Loading
};

// The original in `scheme` (a scheme name); throws on an unknown scheme or cancellation.
using LayerTransliterator = std::function<std::string(const LayerVerse&, std::string_view scheme)>;

// The views of the enabled layers, in order, for one verse. Translation layers without a
// cached text are Loading with the request to make (or Skipped with the reason); a failed
// transliteration is an Error with "Unsupported reader script".
std::vector<VerseLayerView> buildVerseLayers(const LayerVerse& verse, const ReaderLayerConfig& config,
                                             TranslationCache& cache, const TranslationSession& session,
                                             const LayerTransliterator& transliterate);

}  // namespace kirav::literature
