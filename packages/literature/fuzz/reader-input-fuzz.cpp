// Outside text through every reader parser: addresses, verse segments, references, dates, blog
// and document names, and the library search. None may crash, hang or leave its bounds.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "kirav/literature/documents.hpp"
#include "kirav/literature/library.hpp"
#include "kirav/literature/location.hpp"
#include "kirav/literature/paths.hpp"

namespace kl = kirav::literature;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Built with an explicit length, so zero bytes inside the input reach the parsers instead of
  // ending the text.
  const std::string text(reinterpret_cast<const char*>(data), size);
  if (const auto parts = kl::readerPathParts(text)) {
    if (parts->size() > kl::MAX_PATH_PARTS) std::abort();
    // Every accepted path is dispatched nine times: three literature types, each with the
    // sectioned flag unset, true and false.
    for (auto type : {kl::LiteratureType::Book, kl::LiteratureType::Epic, kl::LiteratureType::Hymn})
      for (auto sectioned : {std::optional<bool>(), std::optional<bool>(true), std::optional<bool>(false)}) {
        const auto route = kl::dispatchReaderRoute(*parts, type, sectioned);
        // A verse range must never run backwards; a single verse has first equal to last.
        if (route.verses && route.verses->last < route.verses->first) std::abort();
      }
  }
  if (const auto seg = kl::parseVerseSegment(text); seg && seg->first > kl::MAX_ORDINAL) std::abort();
  static const kl::SiteIdentity site{"https://kirav.sh", {"kirav.sh"}};
  // A recognised location must be a path from the root, so an empty text or one without a leading
  // slash counts as a failure.
  if (const auto loc = kl::kiravLiteratureLocation(text, site); loc && (loc->empty() || loc->front() != '/'))
    std::abort();
  (void)kl::blogPublicationDate(text);
  (void)kl::parseBlogRoute(text);
  (void)kl::parseDocumentRoute(text);
  // Static, so the one-item index is built on the first input and reused, which keeps later runs
  // fast.
  static const kl::FuzzyLibraryIndex index(
      {{"1", "book", "bhagavad-gita", "श्रीमद्भगवद्गीता", "1", "zrImadbhagavadgItA", "The Bhagavad Gita", {}}});
  (void)index.search(text);
  return 0;
}
