// The search screen's per-keystroke work in the core: an address read and written back, the
// request body, and a page of ten hits read from the service's answer with their highlights.

#include <benchmark/benchmark.h>

#include "kirav/literature/search.hpp"
#include "kirav/runtime/json-text.hpp"

namespace kl = kirav::literature;
using kirav::runtime::Json;

namespace {

// Builds a service answer with the given number of hits, each with a highlight on its translation.
// Ids start at 0 but verses at 1, so the first hit is "0" at /bhagavad-gita/2/1.
Json answer(int hits) {
  Json list = Json::array();
  for (int i = 0; i < hits; ++i) {
    Json doc = {{"id", std::to_string(i)},
                {"loc", "/bhagavad-gita/2/" + std::to_string(i + 1)},
                {"literature_name", "bhagavad-gita"},
                {"name_original", "कर्मण्येवाधिकारस्ते मा फलेषु कदाचन। मा कर्मफलहेतुर्भूर्मा ते सङ्गोऽस्त्वकर्मणि॥"},
                {"name_transliteration",
                 "karmaNyevAdhikAraste mA phaleSu kadAcana| mA karmaphalaheturbhUrmA te saGgo'stvakarmaNi||"},
                {"name_translation", "Your business is with action alone; not by any means with fruit."}};
    list.push_back(
        Json{{"document", doc},
             {"highlight",
              {{"name_translation",
                {{"snippet", "Your business is with <mark>action</mark> alone; not by any means with fruit."}}}}}});
  }
  Json facets = Json::array(
      {Json{{"field_name", "literature_name"}, {"counts", {{{"value", "bhagavad-gita"}, {"count", 700}}}}}});
  // The total of 700 is independent of the hits listed, as on a real page that shows only part of
  // the results.
  return Json{{"results", {Json{{"found", 700}, {"page", 1}, {"hits", list}, {"facet_counts", facets}}}}};
}

void BM_AddressReadAndWritten(benchmark::State& state) {
  // The names are percent-encoded brackets, so verse%5Bpage%5D is verse[page]. The address carries
  // a query, a page, two literature filters and an alpha value, which makes both reading and
  // writing handle repeated and nested names.
  const std::string address =
      "/search?verse%5Bquery%5D=karma+yoga&verse%5Bpage%5D=3&verse%5BrefinementList%5D%5Bliterature_name%5D%5B0%5D="
      "bhagavad-gita&verse%5BrefinementList%5D%5Bliterature_name%5D%5B1%5D=yoga-sutra&alpha=0.5";
  for (auto _ : state) {
    auto s = kl::searchRouteFromAddress(address);
    benchmark::DoNotOptimize(kl::searchRouteURL(*s));
  }
}
BENCHMARK(BM_AddressReadAndWritten);

// Covers building the body and turning it into text; the request itself is made once, outside the
// loop.
void BM_RequestBody(benchmark::State& state) {
  const kl::SearchRequest r{"karma yoga", 3, {"bhagavad-gita", "yoga-sutra"}, 0.8, 0.8};
  for (auto _ : state) benchmark::DoNotOptimize(kirav::runtime::writeJson(kl::multiSearchBody(r)));
}
BENCHMARK(BM_RequestBody);

void BM_AnswerOfTenHits(benchmark::State& state) {
  // Serialised before timing starts, so each iteration pays for parsing the text and reading the
  // hits, not for composing the answer.
  const std::string text = answer(10).dump();
  const kl::SiteIdentity site{"https://kirav.sh", {"kirav.sh"}};
  for (auto _ : state) {
    auto parsed = kirav::runtime::parseJson(text);
    benchmark::DoNotOptimize(kl::readSearchAnswer(parsed.value(), site, false));
  }
}
BENCHMARK(BM_AnswerOfTenHits);

}  // namespace
