/*
 * Reads the service addresses and the search key through a lookup function, keeps the values that
 * pass their checks and lists the names of the others as refused. The resulting settings then feed
 * two builders: one makes the policy of permitted scopes, the other the search address. Both take
 * an empty searchOrigin to mean that there is no search service.
 */
#include "kirav/app/service-settings.hpp"

#include "kirav/runtime/url.hpp"

namespace kirav::app {

namespace {

// An absent lookup function and an unset variable both give an empty string, which the callers
// skip: it is neither kept nor refused.
std::string setting(const std::function<const char*(const char*)>& env, const char* name) {
  const char* value = env ? env(name) : nullptr;
  return value ? std::string(value) : std::string();
}

// A key goes into one header: printable ASCII only, so it can never split the request.
bool headerSafe(std::string_view key) {
  if (key.empty() || key.size() > kMaxSearchKeyBytes) return false;
  // The unsigned type matters: bytes from 0x80 up would be negative in a signed char and pass for
  // values below 0x20.
  for (unsigned char c : key)
    if (c <= 0x20 || c >= 0x7f) return false;
  return true;
}

}  // namespace

ServiceSettings readServiceSettings(const std::function<const char*(const char*)>& env) {
  ServiceSettings s;
  s.development = setting(env, "KIRAV_DEVELOPMENT") == "1";
  // Each setting is checked on its own, so one bad value disables only its own service.
  const auto keep = [&](std::string runtime::ServiceConfig::*member, const char* variable, const char* name) {
    // Holds just this one field, so a throw can be blamed on it. The policy built from it is
    // discarded; building it is the check.
    runtime::ServiceConfig one;
    one.*member = setting(env, variable);
    if ((one.*member).empty()) return;
    try {
      runtime::createDesktopServicePolicy(one, s.development);
      s.config.*member = one.*member;
    } catch (const runtime::ServiceConfigError&) {
      s.refused.emplace_back(name);
    }
  };
  keep(&runtime::ServiceConfig::apiBaseUrl, "KIRAV_API_BASE_URL", "apiBaseUrl");
  keep(&runtime::ServiceConfig::graphqlEndpoint, "KIRAV_GRAPHQL_URL", "graphqlEndpoint");
  keep(&runtime::ServiceConfig::supabaseUrl, "KIRAV_SUPABASE_URL", "supabaseUrl");

  const std::string search = setting(env, "KIRAV_SEARCH_URL");
  if (!search.empty()) {
    const auto url = runtime::parseUrl(search);
    const bool secure = url && url->scheme == "https";
    const bool local = url && s.development && url->scheme == "http" && runtime::isLoopbackHost(url->host);
    // Only a bare origin passes: a path such as "/v1", a query, a fragment or a login gets it
    // refused. Plain http needs both development mode and a loopback host.
    if (url && !url->opaque && (secure || local) && url->pathname() == "/" && url->username.empty() &&
        url->password.empty() && url->search().empty() && url->hash().empty())
      s.searchOrigin = url->origin();
    else
      s.refused.emplace_back("searchUrl");
  }
  const std::string key = setting(env, "KIRAV_SEARCH_KEY");
  if (!key.empty()) {
    if (headerSafe(key))
      s.searchKey = key;
    else
      s.refused.emplace_back("searchKey");
  }
  return s;
}

runtime::DesktopServicePolicy servicePolicy(const ServiceSettings& settings) {
  // The settings were checked one by one on reading, so this cannot throw for them.
  auto scopes = runtime::createDesktopServicePolicy(settings.config, settings.development).entries();
  if (!settings.searchOrigin.empty()) scopes.push_back({settings.searchOrigin, std::string(kSearchPath), false});
  return runtime::DesktopServicePolicy(std::move(scopes));
}

std::optional<std::string> searchUrl(const ServiceSettings& settings) {
  if (settings.searchOrigin.empty()) return std::nullopt;
  return settings.searchOrigin + std::string(kSearchPath);
}

}  // namespace kirav::app
