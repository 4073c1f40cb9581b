// Outside text through the search's readers: a shared or edited address, a search service
// answer and highlighted text. None may crash, hang or leave its bounds, and an address read
// and written again must read back the same.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "kirav/literature/search.hpp"
#include "kirav/runtime/js-string.hpp"

namespace kl = kirav::literature;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  if (const auto state = kl::searchRouteFromAddress("/search?" + text)) {
    if (kirav::runtime::utf16Length(state->query) > kl::maxSearchQueryLength) std::abort();
    if (state->page < 1 || state->page > kl::MAX_SEARCH_PAGE) std::abort();
    if (state->literature.size() > kl::MAX_LITERATURE_FILTER) std::abort();
    const auto again = kl::searchRouteFromAddress(kl::searchRouteURL(*state));
    if (!again || !(*again == *state)) std::abort();
    (void)kl::multiSearchBody({state->query, state->page, state->literature, state->controls.alpha, 0.8});
  }
  static const kl::SiteIdentity site{"https://kirav.sh", {"kirav.sh"}};
  if (auto answer = kirav::runtime::parseJson(text); answer.ok()) {
    for (bool filtered : {false, true}) {
      try {
        const auto page = kl::readSearchAnswer(answer.value(), site, filtered);
        if (page.hits.size() > kl::MAX_HELD_HITS) std::abort();
      } catch (const kl::SearchError&) {
      }
    }
    (void)kl::kiravLiteratureReferenceView(answer.value(), site);
  }
  for (const auto& piece : kl::highlightPieces(text))
    if (piece.text.empty()) std::abort();
  return 0;
}
