/*
 * Turns a resolved reader route into GraphQL variables and warms the client cache with them.
 * preloadReaderRoute asks the cache and the network with one set of variables. ActivityScope
 * separately limits which paths may be prefetched, through a set that claimPrefetch fills and
 * prefetchFailed empties.
 */
#include "kirav/literature/reader.hpp"

namespace kirav::literature {

runtime::Json readerQueryVariables(const ReaderRoute& r) {
  runtime::Json v = runtime::Json::object();
  const bool epic = r.operation.rfind("Epic", 0) == 0 || r.operation == "literature_epic_chapter_Query";
  switch (r.view) {
    case ReaderView::NotFound:
      return v;
    case ReaderView::HymnVerses:
      v["hymn_name"] = r.literature;
      // Without a verse range a hymn loads verses 1 to 5.
      v["gte"] = r.verses ? r.verses->first : 1;
      v["lte"] = r.verses ? r.verses->last : 5;
      return v;
    case ReaderView::EpicBooks:
      v["epic_name"] = r.literature;
      return v;
    default:
      break;
  }
  if (epic) v["epic_name"] = r.literature;
  if (r.book) v["book_name"] = *r.book;
  if (r.view == ReaderView::NeedsChapterType) {
    // This view sends the chapter as number and leaves out section and verses.
    if (r.chapter) v["number"] = *r.chapter;
    return v;
  }
  if (r.chapter) v["chapter_number"] = *r.chapter;
  if (r.section) v["section_number"] = *r.section;
  if (r.verses) {
    v["verse_number_gte"] = r.verses->first;
    v["verse_number_lte"] = r.verses->last;
  }
  return v;
}

void ActivityScope::setFocused(bool focused) {
  focused_ = focused;
  if (focused) visible_ = true;
}

// A second slash or backslash is refused because browsers read such a path as another host.
bool isInternalPath(std::string_view path) {
  return !path.empty() && path[0] == '/' && !(path.size() > 1 && (path[1] == '/' || path[1] == '\\'));
}

bool ActivityScope::claimPrefetch(std::string_view path) {
  if (!focused_ || !isInternalPath(path) || path.size() > 2048) return false;
  if (prefetched_.count(path) || prefetched_.size() >= MAX_PREFETCHED_PATHS) return false;
  // Claimed before the fetch, so a repeat gets false until prefetchFailed releases the path.
  prefetched_.emplace(path);
  return true;
}

void ActivityScope::prefetchFailed(std::string_view path) {
  const auto it = prefetched_.find(path);
  if (it != prefetched_.end()) prefetched_.erase(it);
}

bool preloadReaderRoute(GraphqlClient& client, const ReaderRoute& route, std::stop_token stop) {
  if (route.operation.empty()) return false;
  const auto vars = readerQueryVariables(route);
  if (client.cached(route.operation, vars)) return true;
  try {
    client.request(route.operation, vars, FetchPolicy::CacheFirst, stop);
    return true;
  } catch (const GraphqlError&) {
    // Only GraphqlError becomes false; other exceptions reach the caller.
    return false;
  }
}

}  // namespace kirav::literature
