/*
 * Decides which service URLs the desktop program may call, and enforces that decision on an HTTP
 * client. createDesktopServicePolicy() turns checked settings into scopes of origin and path, and
 * DesktopServicePolicy::allows() compares a parsed URL with them. ServiceFetch builds the policy
 * and loads the client on demand, asking the policy before it opens a request. resolveApiUrl()
 * separately joins an application path to a base URL and confirms that the result stays below it.
 */
#include "kirav/runtime/service-policy.hpp"

#include <algorithm>
#include <mutex>
#include <optional>

namespace kirav::runtime {

// These are joined to a base that ends in a slash, so they carry no leading slash of their own.
// They become exact scopes: a longer path below one of them does not match.
const std::vector<std::string_view> API_SERVICE_PATHS{
    "auth/user", "duzeziri/chat", "duzeziri/account", "reader/translation", "labs/translation", "auth/google/translate",
};

namespace {

constexpr std::size_t kMaxSettingUnits = 2048;
constexpr std::string_view kConfigPrefix = "Invalid desktop service configuration: ";

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// String.prototype.trim for the ASCII white space a setting can reasonably carry, plus the
// no-break space and BOM that JavaScript also trims.
std::string_view trim(std::string_view s) {
  auto dropFront = [&] {
    if (!s.empty() && isBlank(s.front())) return std::size_t{1};
    if (s.substr(0, 2) == "\xC2\xA0") return std::size_t{2};
    if (s.substr(0, 3) == "\xEF\xBB\xBF") return std::size_t{3};
    return std::size_t{0};
  };
  auto dropBack = [&] {
    if (!s.empty() && isBlank(s.back())) return std::size_t{1};
    // The size test must come first, since size() - 2 would wrap round on a shorter string.
    if (s.size() >= 2 && s.substr(s.size() - 2) == "\xC2\xA0") return std::size_t{2};
    if (s.size() >= 3 && s.substr(s.size() - 3) == "\xEF\xBB\xBF") return std::size_t{3};
    return std::size_t{0};
  };
  for (std::size_t k; (k = dropFront()) != 0;) s.remove_prefix(k);
  for (std::size_t k; (k = dropBack()) != 0;) s.remove_suffix(k);
  return s;
}

// Counts lead bytes and skips continuation bytes. A lead byte from 0xF0 up starts a four-byte
// sequence, which needs a surrogate pair and so counts as two.
std::size_t utf16Length(std::string_view s) {
  std::size_t units = 0;
  for (unsigned char c : s) {
    if ((c & 0xC0) != 0x80) units += (c >= 0xF0) ? 2 : 1;
  }
  return units;
}

std::string lowerAscii(std::string_view s) {
  std::string out(s);
  for (auto& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  }
  return out;
}

// %2e, %2f, %5c or %25 in any letter case: encoded dot, slash, backslash or percent.
bool hasEncodedSeparator(std::string_view s) {
  std::string lower = lowerAscii(s);
  // "%25" is listed because it hides a second layer: "%252e" decodes once to "%2e", and again to a
  // dot.
  for (std::string_view bad : {"%2e", "%2f", "%5c", "%25"}) {
    if (lower.find(bad) != std::string::npos) return true;
  }
  return false;
}

[[noreturn]] void badSetting(std::string_view name) {
  throw ServiceConfigError(std::string(kConfigPrefix) + std::string(name) + ".");
}

// Checks one setting; nothing for an empty or blank one.
std::optional<Url> checkSetting(std::string_view name, std::string_view raw, bool development) {
  std::string_view value = trim(raw);
  if (value.empty()) return std::nullopt;
  if (utf16Length(value) > kMaxSettingUnits) badSetting(name);
  // Tested on the text before parsing, because parseUrl() reads a backslash as a slash and
  // percent-encodes braces, after which they could no longer be found.
  if (value.find_first_of("\\*{}()") != std::string_view::npos) badSetting(name);
  auto url = parseUrl(value);
  if (!url || url->opaque) badSetting(name);
  const bool secure = url->scheme == "https";
  // Plain http needs both development mode and a loopback host; any other scheme but https is
  // refused in either mode.
  const bool localDev = development && url->scheme == "http" && isLoopbackHost(url->host);
  if (!secure && !localDev) badSetting(name);
  if (!url->username.empty() || !url->password.empty() || !url->search().empty() || !url->hash().empty()) {
    badSetting(name);
  }
  std::string path = url->pathname();
  if (path.find(':') != std::string::npos || hasEncodedSeparator(path)) badSetting(name);
  return url;
}

std::string withTrailingSlash(std::string path) {
  if (path.empty() || path.back() != '/') path += '/';
  return path;
}

}  // namespace

bool isLoopbackHost(std::string_view host) { return host == "localhost" || host == "127.0.0.1" || host == "[::1]"; }

// patterns_ is a sorted list of texts derived from scopes_, without repeats. allows() decides by
// scopes_ alone, so the two must not be changed separately.
DesktopServicePolicy::DesktopServicePolicy(std::vector<ServiceScope> scopes) : scopes_(std::move(scopes)) {
  for (const auto& scope : scopes_) patterns_.push_back(scope.origin + scope.path + (scope.prefix ? "*" : ""));
  // Byte order equals UTF-16 order here: every pattern is ASCII after parsing.
  std::sort(patterns_.begin(), patterns_.end());
  patterns_.erase(std::unique(patterns_.begin(), patterns_.end()), patterns_.end());
}

bool DesktopServicePolicy::allows(std::string_view text) const {
  if (text.find('\\') != std::string_view::npos) return false;
  // Covers the part before the query or fragment, so encoded separators inside a query value are
  // accepted.
  if (hasEncodedSeparator(text.substr(0, text.find_first_of("?#")))) return false;
  auto url = parseUrl(text);
  if (!url || url->opaque) return false;
  // A query is deliberately absent from this list: it is permitted, and the scope comparison below
  // ignores it.
  if (!url->username.empty() || !url->password.empty() || !url->hash().empty()) return false;
  const std::string origin = url->origin();
  const std::string path = url->pathname();
  // Tabs and newlines vanish while parsing, so "%<TAB>2e" becomes "%2e": test the result too.
  if (hasEncodedSeparator(path)) return false;
  return std::any_of(scopes_.begin(), scopes_.end(), [&](const ServiceScope& scope) {
    if (scope.origin != origin) return false;
    // The prefix scopes built here end in a slash, so "/rest/v1/" admits "/rest/v1/items" but not
    // "/rest/v10". parseUrl() has already resolved dot segments, so "/rest/v1/../x" is compared as
    // "/rest/x".
    return scope.prefix ? path.starts_with(scope.path) : path == scope.path;
  });
}

// An empty setting adds no scope, so an entirely empty configuration gives a policy that allows
// nothing. The first invalid setting throws and no policy results.
DesktopServicePolicy createDesktopServicePolicy(const ServiceConfig& config, bool development) {
  std::vector<ServiceScope> scopes;
  if (auto api = checkSetting("apiBaseUrl", config.apiBaseUrl, development)) {
    const std::string base = withTrailingSlash(api->pathname());
    for (auto path : API_SERVICE_PATHS) scopes.push_back({api->origin(), base + std::string(path), false});
  }
  if (auto graphql = checkSetting("graphqlEndpoint", config.graphqlEndpoint, development)) {
    // A URL written without a path also parses to "/", so this catches both spellings.
    if (graphql->pathname() == "/") {
      throw ServiceConfigError(std::string(kConfigPrefix) +
                               "graphqlEndpoint requires an explicit desktop service path.");
    }
    scopes.push_back({graphql->origin(), graphql->pathname(), false});
  }
  if (auto data = checkSetting("supabaseUrl", config.supabaseUrl, development)) {
    const std::string base = withTrailingSlash(data->pathname());
    scopes.push_back({data->origin(), base + "auth/v1/", true});
    scopes.push_back({data->origin(), base + "rest/v1/", true});
  }
  return DesktopServicePolicy(std::move(scopes));
}

std::string resolveApiUrl(std::string_view path, const ResolveApiUrlOptions& options) {
  static constexpr const char* kBadPath = "An application API path must start with one slash.";
  // One slash is removed before resolution. With a second one the remainder would still start with
  // a slash and resolve from the root of the origin, not below the base path.
  if (path.size() < 1 || path[0] != '/' || (path.size() > 1 && path[1] == '/') ||
      path.find('\\') != std::string_view::npos) {
    throw ApiUrlError(kBadPath);
  }
  std::string_view beforeQuery = path.substr(0, path.find_first_of("?#"));
  // Walks the segments between slashes and refuses dot segments, encoded or not, before the parser
  // can resolve them away. In "/a/%2E./b" the second segment becomes "%2e." and throws.
  for (std::size_t start = 1; start <= beforeQuery.size();) {
    std::size_t end = beforeQuery.find('/', start);
    if (end == std::string_view::npos) end = beforeQuery.size();
    std::string segment = lowerAscii(beforeQuery.substr(start, end - start));
    if (segment == "." || segment == ".." || segment == "%2e" || segment == ".%2e" || segment == "%2e." ||
        segment == "%2e%2e") {
      throw ApiUrlError(kBadPath);
    }
    start = end + 1;
  }
  std::string_view baseText = trim(options.baseUrl);
  if (baseText.empty()) throw ApiUrlError("Set apiBaseUrl to the hosted application API.");
  auto base = parseUrl(baseText);
  if (!base) throw ApiUrlError("The application API origin is not a valid URL.");
  const bool secure = base->scheme == "https" || (options.development && base->scheme == "http");
  if (!secure || !base->username.empty() || !base->password.empty() || !base->search().empty() ||
      !base->hash().empty()) {
    throw ApiUrlError("The application API requires a secure origin without credentials or query parameters.");
  }
  // A single trailing slash, so that resolution appends below the base path.
  std::string basePath = base->pathname();
  while (!basePath.empty() && basePath.back() == '/') basePath.pop_back();
  // With base path "/v1//" this yields "/v1/", and "/chat" resolves to "/v1/chat". Without the
  // final slash, resolution would replace "v1" instead.
  basePath += '/';
  auto folder = parseUrl(base->origin() + basePath);
  std::optional<Url> resolved;
  if (folder) resolved = parseUrl(path.substr(1), &*folder);
  // Needed even after the checks above: what follows the first slash may itself begin with a
  // scheme and so resolve to another origin.
  if (!resolved || resolved->origin() != base->origin() || !resolved->pathname().starts_with(basePath)) {
    throw ApiUrlError("The application API path must stay within its configured origin.");
  }
  return resolved->href();
}

namespace {

// mutex_ guards policy_ and client_. Both callbacks run while it is held, so they must not call
// back into the same object, which would lock a non-recursive mutex twice.
class ServiceFetch final : public HttpClient {
 public:
  ServiceFetch(std::function<DesktopServicePolicy()> buildPolicy, std::function<std::unique_ptr<HttpClient>()> load)
      : buildPolicy_(std::move(buildPolicy)), load_(std::move(load)) {}

  std::unique_ptr<HttpTransfer> open(HttpRequest request) override {
    // The policy comes before loaded(), so a refused request never causes the client to be loaded.
    if (!allows(request.url)) throw HttpError(HttpErrorCode::Refused, "The request's URL is not allowed.");
    HttpClient& client = loaded();
    // Overrides the caller's value: a followed redirect would lead to a URL that allows() has not
    // seen.
    request.maxRedirections = 0;
    request.connectTimeout = std::chrono::milliseconds(15000);
    return client.open(std::move(request));
  }

 private:
  bool allows(std::string_view url) {
    std::lock_guard lock(mutex_);
    try {
      if (!policy_) policy_ = buildPolicy_();
      return policy_->allows(url);
    } catch (...) {
      return false;  // a policy that cannot be built admits nothing, and is built again next time
    }
  }

  HttpClient& loaded() {
    std::lock_guard lock(mutex_);
    // A missing or failing loader leaves client_ empty, so the next request tries again. Once set,
    // the client is not replaced, which keeps the returned reference valid after the lock is
    // released.
    if (!client_) {
      try {
        client_ = load_ ? load_() : nullptr;
      } catch (...) {
        client_.reset();
      }
      if (!client_) throw HttpError(HttpErrorCode::Network, "The HTTP client is not available.");
    }
    return *client_;
  }

  std::mutex mutex_;
  std::function<DesktopServicePolicy()> buildPolicy_;
  std::function<std::unique_ptr<HttpClient>()> load_;
  std::optional<DesktopServicePolicy> policy_;
  std::unique_ptr<HttpClient> client_;
};

}  // namespace

// Neither callback runs here; both wait for the first open() that needs them.
std::unique_ptr<HttpClient> createServiceFetch(std::function<DesktopServicePolicy()> buildPolicy,
                                               std::function<std::unique_ptr<HttpClient>()> loadClient) {
  return std::make_unique<ServiceFetch>(std::move(buildPolicy), std::move(loadClient));
}

// Development mode is fixed to false, so a plain http base throws ApiUrlError.
std::string generateAPIUrl(std::string_view path, const ServiceConfig& config) {
  return resolveApiUrl(path, ResolveApiUrlOptions{config.apiBaseUrl, false});
}

}  // namespace kirav::runtime
