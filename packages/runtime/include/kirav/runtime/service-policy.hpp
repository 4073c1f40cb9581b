#pragma once
// The desktop service policy: which hosted-service URLs a request may go to. The same scopes
// are granted to the shell's HTTP client, so the page's test and the client's agree.

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "kirav/runtime/http.hpp"
#include "kirav/runtime/url.hpp"

namespace kirav::runtime {

// The three build-time settings naming the hosted services; an empty one disables its scopes.
struct ServiceConfig {
  std::string apiBaseUrl;       // base of the hosted application API
  std::string graphqlEndpoint;  // full URL of the GraphQL endpoint ("/v1/graphql")
  std::string supabaseUrl;      // base of the authentication and data service
};

// A bad build-time setting: "Invalid desktop service configuration: <setting>."
class ServiceConfigError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct ServiceScope {
  std::string origin;   // scheme://host[:port]
  std::string path;     // percent-encoded pathname
  bool prefix = false;  // match every path that starts with `path`
};

class DesktopServicePolicy {
 public:
  explicit DesktopServicePolicy(std::vector<ServiceScope> scopes);

  // Sorted distinct origin + path (+ "*" for prefix scopes): the client's URL patterns.
  const std::vector<std::string>& scopes() const { return patterns_; }
  const std::vector<ServiceScope>& entries() const { return scopes_; }

  // Whether a request to `url` may leave: exact paths, prefix folders, no credentials, no
  // fragment, no backslash and no encoded dot, slash, backslash or percent in the path.
  bool allows(std::string_view url) const;

 private:
  std::vector<ServiceScope> scopes_;
  std::vector<std::string> patterns_;
};

// Builds the policy; throws ServiceConfigError for a setting that breaks the rules.
DesktopServicePolicy createDesktopServicePolicy(const ServiceConfig& config, bool development);

// The paths of the application API the policy grants, relative to its base.
extern const std::vector<std::string_view> API_SERVICE_PATHS;

// An application API path that cannot be resolved; the message is the user-facing text.
class ApiUrlError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct ResolveApiUrlOptions {
  std::string baseUrl;
  bool development = false;
};

// The URL of `path` (one leading "/", no dot segments) under the application API base;
// throws ApiUrlError.
std::string resolveApiUrl(std::string_view path, const ResolveApiUrlOptions& options);

// resolveApiUrl against the configured application API base, development off.
std::string generateAPIUrl(std::string_view path, const ServiceConfig& config);

// The one client for hosted-service requests: each request is tested against the policy
// (built on first use; a refused URL, or a policy that cannot be built, fails as Refused
// before anything else happens), then sent through the shell's client (loaded on first use;
// a failed load is forgotten, so the next request tries again) with no redirects and a
// 15 s connect time-out.
std::unique_ptr<HttpClient> createServiceFetch(std::function<DesktopServicePolicy()> buildPolicy,
                                               std::function<std::unique_ptr<HttpClient>()> loadClient);

// Whether a host is one of the loopback names development mode admits over http.
bool isLoopbackHost(std::string_view host);

}  // namespace kirav::runtime
