#pragma once
// The reader's work around a route: the variables of its query, the activity scope that gates
// reader work and prefetches, and preloading a neighbouring window into the cache.

#include <cstddef>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "kirav/literature/graphql-client.hpp"
#include "kirav/literature/paths.hpp"

namespace kirav::literature {

inline constexpr std::size_t MAX_PREFETCHED_PATHS = 256;

// The variables of the route's operation (an empty object for a route without one).
runtime::Json readerQueryVariables(const ReaderRoute& route);

// One per reader route: reader work runs only while it is focused; each internal neighbour path
// is prefetched at most once per scope, and again after a failure.
class ActivityScope {
 public:
  void setFocused(bool focused);
  bool focused() const { return focused_; }
  bool visible() const { return visible_; }
  bool mayRun() const { return focused_; }
  // True (and the path recorded) when the path should be prefetched now.
  bool claimPrefetch(std::string_view path);
  void prefetchFailed(std::string_view path);
  std::size_t prefetchedCount() const { return prefetched_.size(); }

 private:
  bool focused_ = false;
  bool visible_ = false;
  std::set<std::string, std::less<>> prefetched_;
};

// An internal path: begins with "/" but not "//" (nor "/\", which a URL parser reads as "//").
bool isInternalPath(std::string_view path);

// Loads the route's query into the cache unless a complete answer is there; false when the route
// has no query or the load failed.
bool preloadReaderRoute(GraphqlClient& client, const ReaderRoute& route, std::stop_token stop = {});

}  // namespace kirav::literature
