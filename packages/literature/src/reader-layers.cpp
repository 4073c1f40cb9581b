/*
 * Turns one verse and the configured layers into a list of views, and keeps finished translations
 * in a least-recently-used cache. The cache pairs a recency list with a map of iterators into that
 * list. buildVerseLayers only looks translations up: a miss returns a Loading view carrying the
 * planned request, and the text appears in a later build once it has been put in with store.
 */
#include "kirav/literature/reader-layers.hpp"

#include "kirav/runtime/bytes.hpp"

namespace kirav::literature {

std::string TranslationCache::keyOf(const TranslationRequest& request) {
  // The request record is canonical (fixed member order); its digest keeps keys short.
  return runtime::sha256Hex(runtime::writeJson(writeTranslationRequest(request)));
}

std::optional<std::string> TranslationCache::find(const TranslationRequest& request) {
  auto it = entries_.find(keyOf(request));
  if (it == entries_.end()) return std::nullopt;
  // Splicing relinks the node without invalidating iterators, so the map entry still points at it.
  order_.splice(order_.begin(), order_, it->second);
  return it->second->second;
}

void TranslationCache::store(const TranslationRequest& request, std::string text) {
  if (capacity_ == 0) return;
  std::string key = keyOf(request);
  if (auto it = entries_.find(key); it != entries_.end()) {
    it->second->second = std::move(text);
    order_.splice(order_.begin(), order_, it->second);
    return;
  }
  // The list node holds its own copy of the key, because eviction needs it to find the map entry.
  order_.emplace_front(key, std::move(text));
  entries_.emplace(std::move(key), order_.begin());
  if (order_.size() > capacity_) {
    // The map entry goes first, since its key is read from the node that pop_back destroys.
    entries_.erase(order_.back().first);
    order_.pop_back();
  }
}

std::vector<VerseLayerView> buildVerseLayers(const LayerVerse& verse, const ReaderLayerConfig& config,
                                             TranslationCache& cache, const TranslationSession& session,
                                             const LayerTransliterator& transliterate) {
  std::vector<VerseLayerView> out;
  for (const auto& layer : config.layers) {
    if (!layer.enabled) continue;
    VerseLayerView view;
    view.key = layer.key;
    view.name = layer.name;
    if (layer.name == LayerName::Transliteration) {
      try {
        // A throwing transliterator costs only its own layer; the loop goes on to the others.
        view.text = verse.original.empty() ? std::string() : transliterate(verse, layer.value);
      } catch (const std::exception&) {
        view.state = VerseLayerView::State::Error;
        view.text = "Unsupported reader script";
      }
      out.push_back(std::move(view));
      continue;
    }
    view.caption = translationCaption(layer);
    auto plan = planReaderTranslation(layer, config, verse.translation, session);
    if (auto* skip = std::get_if<LayerSkip>(&plan)) {
      // Hidden is the one skip that adds no view, so the result can be shorter than the list of
      // enabled layers.
      if (*skip == LayerSkip::Hidden) continue;
      view.skip = *skip;
      if (*skip == LayerSkip::ShowDescription) {
        view.text = verse.translation.description;
      } else {
        view.state = VerseLayerView::State::Skipped;
        if (*skip == LayerSkip::SignInRequired) view.text = std::string(ACCOUNT_VERIFICATION_REQUIRED);
      }
      out.push_back(std::move(view));
      continue;
    }
    auto& planned = std::get<PlannedTranslation>(plan);
    if (auto text = cache.find(planned.request)) {
      view.text = std::move(*text);
    } else {
      view.state = VerseLayerView::State::Loading;
      view.request = std::move(planned);
    }
    out.push_back(std::move(view));
  }
  return out;
}

}  // namespace kirav::literature
