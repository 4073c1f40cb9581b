// The reader's snapshot of a window's layers from cache: twenty verses of the Bhagavad Gita's
// length, four enabled layers (IAST and Telugu transliterations, a Bhashini and a Google
// translation already answered), built as the reader controller builds it on every change.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "kirav/literature/reader-layers.hpp"
#include "kirav/sanskrit/text.hpp"

namespace kl = kirav::literature;
namespace ks = kirav::sanskrit;

namespace {

// Holds everything a snapshot reads. The constructor fills the cache by planning each layer of
// each verse with the same config and session that the benchmark later passes on, so the stored
// requests match the ones looked up.
struct Fixture {
  std::vector<kl::LayerVerse> verses;
  kl::ReaderLayerConfig config;
  kl::TranslationCache cache;
  kl::TranslationSession session{"account-token", true};

  Fixture() {
    config.source = "en";
    config.layers = {{"iast", kl::LayerName::Transliteration, "Iast", true},
                     {"telugu", kl::LayerName::Transliteration, "Telugu", true},
                     {"hindi", kl::LayerName::Translation, "hi", true},
                     {"japanese", kl::LayerName::Google, "ja", true}};
    const std::string original = "धृतराष्ट्र उवाच । धर्मक्षेत्रे कुरुक्षेत्रे समवेता युयुत्सवः । मामकाः पाण्डवाश्चैव किमकुर्वत सञ्जय ॥";
    for (int i = 1; i <= 20; ++i) {
      kl::LayerVerse v;
      // The same text goes into the verse and its translation input: transliteration reads the
      // first, planning the second.
      v.original = original;
      v.translation = {"verse-" + std::to_string(i),
                       "/bhagavad-gita/1/" + std::to_string(i),
                       "sa",
                       true,
                       original,
                       "Dhritarashtra said: On the field of dharma, at Kurukshetra, gathered and eager to fight, "
                       "what did my sons and the sons of Pandu do, Sanjaya?",
                       ""};
      verses.push_back(v);
      for (const auto& layer : config.layers) {
        auto plan = kl::planReaderTranslation(layer, config, v.translation, session);
        // The plan is a variant, and only the alternative that carries a request has something to
        // store; a layer with any other outcome leaves the cache as it was.
        if (auto* p = std::get_if<kl::PlannedTranslation>(&plan)) cache.store(p->request, "a cached translation");
      }
    }
  }
};

// Times one whole window per iteration, all twenty verses, so divide by twenty for the cost of a
// verse. The fixture is built once, outside the timing.
void BM_ReaderSnapshotFourLayers(benchmark::State& state) {
  Fixture f;
  const kl::LayerTransliterator transliterate = [](const kl::LayerVerse& v, std::string_view scheme) {
    return ks::transliterateReaderLayer({v.original, "sanskrit"}, scheme);
  };
  // Loaded once, as the application does at start-up.
  benchmark::DoNotOptimize(transliterate(f.verses.front(), "Iast"));
  // Counts views still waiting for a translation. A single one means the cache was missed and the
  // timing describes a different path, so the run is marked as failed after the loop.
  std::size_t loading = 0;
  for (auto _ : state) {
    for (const auto& v : f.verses) {
      auto views = kl::buildVerseLayers(v, f.config, f.cache, f.session, transliterate);
      for (const auto& view : views) loading += view.state == kl::VerseLayerView::State::Loading;
      benchmark::DoNotOptimize(views.data());
    }
  }
  if (loading != 0) state.SkipWithError("a translation was not served from the cache");
}
BENCHMARK(BM_ReaderSnapshotFourLayers)->Unit(benchmark::kMicrosecond);

}  // namespace
