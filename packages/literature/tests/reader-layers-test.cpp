/*
 * Checks how translation layers are cached and how a verse's configured layers become views. The
 * cache tests fix what makes two requests different and which entry is dropped when the cache is
 * full. The layer test builds views for one sample verse, stores an answer under the request that
 * a loading view hands out, and builds again to see that view turn into text.
 */
#include "kirav/literature/reader-layers.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace kl = kirav::literature;

namespace {

kl::LayerVerse verse() {
  kl::LayerVerse v;
  v.original = "धर्मक्षेत्रे";
  v.translation = {"verse-1", "/bhagavad-gita/1/1", "sa", true, "धर्मक्षेत्रे", "On the field of dharma", "The king asks."};
  return v;
}

TEST(TranslationCache, KeysTakeTheWholeRequestAndTheOldestGoFirst) {
  kl::TranslationCache cache(2);
  kl::TranslationRequest a;
  a.sourceLanguage = "en";
  a.targetLanguage = "hi";
  a.identity = {"v", "/l", "t", false};
  a.source = "one";
  // Each copy changes a single field, so a hit would mean that this field is left out of the key.
  kl::TranslationRequest otherSource = a;
  otherSource.source = "two";
  kl::TranslationRequest otherTarget = a;
  otherTarget.targetLanguage = "te";
  cache.store(a, "A");
  EXPECT_FALSE(cache.find(otherSource));
  EXPECT_FALSE(cache.find(otherTarget));
  cache.store(otherSource, "B");
  // Besides checking the value, this lookup refreshes `a`. Without it `a` would be the oldest
  // entry and would be dropped by the next store instead of `otherSource`.
  EXPECT_EQ(cache.find(a), "A");  // now the most recent
  cache.store(otherTarget, "C");  // drops otherSource
  EXPECT_EQ(cache.size(), 2u);
  EXPECT_FALSE(cache.find(otherSource));
  EXPECT_EQ(cache.find(a), "A");
  EXPECT_EQ(cache.find(otherTarget), "C");
}

TEST(VerseLayers, EachEnabledLayerShowsItsTextOrItsState) {
  kl::ReaderLayerConfig config{"en",
                               {{"iast", kl::LayerName::Transliteration, "Iast", true},
                                {"off", kl::LayerName::Transliteration, "Iast", false},
                                {"bad", kl::LayerName::Transliteration, "Klingon", true},
                                {"hindi", kl::LayerName::Translation, "hi", true},
                                {"google", kl::LayerName::Google, "ja", true},
                                {"context", kl::LayerName::DuzeziriContext, "en", true},
                                {"sa-into-sa", kl::LayerName::Dharmamitra, "normal", true}}};
  kl::TranslationCache cache;
  const kl::LayerTransliterator transliterate = [](const kl::LayerVerse& v, std::string_view scheme) {
    if (scheme == "Klingon") throw std::invalid_argument("scheme");
    return std::string(scheme) + ":" + v.original;
  };
  auto views = kl::buildVerseLayers(verse(), config, cache, {}, transliterate);
  // Seven layers are configured and the disabled one gives no view, so from "bad" on the view
  // indexes are one lower than the layer indexes.
  ASSERT_EQ(views.size(), 6u);
  EXPECT_EQ(views[0].text, "Iast:धर्मक्षेत्रे");
  // The exception thrown for the unknown scheme becomes the state of this one layer; the layers
  // after it are still built.
  EXPECT_EQ(views[1].state, kl::VerseLayerView::State::Error);
  EXPECT_EQ(views[2].state, kl::VerseLayerView::State::Loading);
  ASSERT_TRUE(views[2].request);
  EXPECT_EQ(views[2].caption, "hindi translation by bhashini");
  EXPECT_EQ(views[3].skip, kl::LayerSkip::SignInRequired);  // Google without a session
  EXPECT_EQ(views[4].text, "The king asks.");               // the English description as it is
  EXPECT_EQ(views[5].skip, kl::LayerSkip::SignInRequired);

  // Stores under the very request the view carried, so the rebuild must look up the same key to
  // find it.
  cache.store(views[2].request->request, "धर्म के क्षेत्र में");
  views = kl::buildVerseLayers(verse(), config, cache, {}, transliterate);
  EXPECT_EQ(views[2].state, kl::VerseLayerView::State::Text);
  EXPECT_EQ(views[2].text, "धर्म के क्षेत्र में");
}

}  // namespace
