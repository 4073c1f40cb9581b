#pragma once
// The hosted services this run may reach, read once from one source: the application API, the
// GraphQL endpoint, the sign-in service, and the search host with its search-only key. The
// request policy, the client's grants and every service's base URL come from the same record,
// so they cannot disagree.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kirav/runtime/service-policy.hpp"

namespace kirav::app {

// The search service's one path.
inline constexpr std::string_view kSearchPath = "/multi_search";
// The header that carries the search-only key; the key is never put in a URL.
inline constexpr std::string_view kSearchKeyHeader = "X-TYPESENSE-API-KEY";
inline constexpr std::size_t kMaxSearchKeyBytes = 256;

struct ServiceSettings {
  runtime::ServiceConfig config;  // apiBaseUrl, graphqlEndpoint, supabaseUrl
  std::string searchOrigin;       // scheme://host[:port] of the search service, or empty
  std::string searchKey;          // the search-only key (secret: never logged or shown)
  bool development = false;       // http admitted, and only to loopback hosts
  // Settings that were given but refused, by name ("graphqlEndpoint"); the key's value is
  // never part of a problem.
  std::vector<std::string> refused;
};

// Reads KIRAV_API_BASE_URL, KIRAV_GRAPHQL_URL, KIRAV_SUPABASE_URL, KIRAV_SEARCH_URL,
// KIRAV_SEARCH_KEY and KIRAV_DEVELOPMENT ("1") through `env` (getenv in the shell). A setting
// that breaks the policy's rules is dropped (its service is then unavailable) and named in
// `refused`.
ServiceSettings readServiceSettings(const std::function<const char*(const char*)>& env);

// The policy of these settings: the three services' scopes plus the search path.
runtime::DesktopServicePolicy servicePolicy(const ServiceSettings& settings);

// "https://search.example/multi_search", or nothing without a search host.
std::optional<std::string> searchUrl(const ServiceSettings& settings);

}  // namespace kirav::app
