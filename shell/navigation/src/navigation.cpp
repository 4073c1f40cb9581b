#include "kirav/shell/navigation.hpp"

#include <glib.h>

#include <algorithm>
#include <memory>

namespace kirav::shell {
namespace {

struct UriDeleter {
  void operator()(GUri* uri) const { g_uri_unref(uri); }
};
using UriPtr = std::unique_ptr<GUri, UriDeleter>;

std::string_view orEmpty(const char* s) { return s ? std::string_view(s) : std::string_view(); }

// Schemes whose host is a domain: lower-cased, as a browser's URL parser does.
bool isSpecialScheme(std::string_view scheme) {
  return scheme == "http" || scheme == "https" || scheme == "ws" || scheme == "wss" || scheme == "ftp" ||
         scheme == "file";
}

int defaultPort(std::string_view scheme) {
  if (scheme == "http" || scheme == "ws") return 80;
  if (scheme == "https" || scheme == "wss") return 443;
  if (scheme == "ftp") return 21;
  return -1;
}

// What an origin comparison needs of a URL.
struct Origin {
  std::string scheme;  // lower case
  bool hasHost = false;
  std::string host;          // lower case for special schemes
  int port = -1;             // explicit port, -1 when none
  bool credentials = false;  // a user name or a password (an empty user info counts as neither)
};

// The origin of `text`, read from its scheme and authority only: the path, query and fragment
// never decide an origin, so an odd escape there ("?q=100%") must not make a page of ours
// unreachable. GLib's RFC 3986 parser reads the authority strictly. GLib always decodes the
// host, which for a special scheme is what a browser does too; an opaque host with an escape
// ("kirav://%61pp") is another host than the one it decodes to, so such a text has no origin.
std::optional<Origin> originOf(std::string_view text) {
  if (text.find('\0') != std::string_view::npos) return std::nullopt;
  std::size_t colon = text.find(':');
  if (colon == std::string_view::npos || colon == 0) return std::nullopt;
  std::string_view rest = text.substr(colon + 1);
  std::string head(text.substr(0, colon + 1));
  bool hierarchical = rest.starts_with("//");
  std::string_view authority;
  if (hierarchical) {
    std::size_t end = rest.find_first_of("/?#", 2);
    authority = rest.substr(2, end == std::string_view::npos ? end : end - 2);
    head += "//";
    head += authority;
    head += "/";
  } else {
    head += "x";  // the scheme alone, checked by the parser
  }
  UriPtr uri(g_uri_parse(head.c_str(), G_URI_FLAGS_ENCODED, nullptr));
  if (!uri) return std::nullopt;
  Origin origin;
  origin.scheme = orEmpty(g_uri_get_scheme(uri.get()));
  if (!isSpecialScheme(origin.scheme) && authority.find('%') != std::string_view::npos) return std::nullopt;
  std::string_view info = orEmpty(g_uri_get_userinfo(uri.get()));
  origin.credentials = std::any_of(info.begin(), info.end(), [](char c) { return c != ':'; });
  const char* host = g_uri_get_host(uri.get());
  origin.hasHost = host != nullptr;
  origin.host = orEmpty(host);
  if (isSpecialScheme(origin.scheme)) {
    // GLib leaves a domain's characters to the caller; a browser refuses these in a host. A
    // colon belongs only to an IPv6 literal.
    bool ipv6 = authority.find('[') != std::string_view::npos;
    for (unsigned char c : origin.host) {
      if (c <= 0x20 || c == 0x7F ||
          std::string_view("#/<>?@[\\]^|%").find(static_cast<char>(c)) != std::string_view::npos ||
          (c == ':' && !ipv6)) {
        return std::nullopt;
      }
    }
    std::transform(origin.host.begin(), origin.host.end(), origin.host.begin(),
                   [](unsigned char c) { return g_ascii_tolower(c); });
  }
  origin.port = g_uri_get_port(uri.get());
  return origin;
}

int effectivePort(const Origin& o) { return o.port >= 0 ? o.port : defaultPort(o.scheme); }

bool sameOrigin(const Origin& a, const Origin& b) {
  return !a.credentials && a.scheme == b.scheme && a.hasHost == b.hasHost && a.host == b.host &&
         effectivePort(a) == effectivePort(b);
}

}  // namespace

bool same_origin(std::string_view a, std::string_view b) {
  std::optional<Origin> oa = originOf(a);
  std::optional<Origin> ob = originOf(b);
  return oa && ob && sameOrigin(*oa, *ob);
}

bool allows_packaged_navigation(std::string_view url, std::string_view packagedOrigin) {
  if (url == "about:blank" || url == "about:srcdoc") return true;
  std::optional<Origin> origin = originOf(packagedOrigin);
  if (!origin) g_error("constant packaged origin");
  std::optional<Origin> target = originOf(url);
  if (!target) return false;
  if (target->scheme == "blob") {
    // A blob URL names the origin that created it in its path.
    std::string_view inner = url.substr(url.find(':') + 1);
    std::optional<Origin> creator = originOf(inner.substr(0, inner.find_first_of("?#")));
    return creator && sameOrigin(*creator, *origin);
  }
  return sameOrigin(*target, *origin);
}

NavigationDecision decideNavigation(std::string_view viewLabel, std::string_view url, NavigationRequest request) {
  if (request == NavigationRequest::NewWindow) return NavigationDecision::Refuse;
  if (viewLabel != kMainWindowLabel) return NavigationDecision::Allow;
  return allows_packaged_navigation(url) ? NavigationDecision::Allow : NavigationDecision::Refuse;
}

std::optional<std::string> checkExternalUrl(std::string_view url) {
  if (url.size() > kMaxExternalUrlBytes) return std::nullopt;
  if (url.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos) return std::nullopt;
  std::optional<Origin> origin = originOf(url);
  if (!origin || origin->credentials) return std::nullopt;
  if (origin->scheme == "https") {
    if (origin->host.empty()) return std::nullopt;
  } else if (origin->scheme != "mailto") {
    return std::nullopt;
  }
  // The rest is read leniently, as a browser does (a stray "%" stays, a space is encoded), and
  // re-serialised from the parts, dropping an empty user info and a default port.
  std::string copy(url);
  UriPtr uri(g_uri_parse(copy.c_str(), GUriFlags(G_URI_FLAGS_ENCODED | G_URI_FLAGS_PARSE_RELAXED), nullptr));
  if (!uri || orEmpty(g_uri_get_scheme(uri.get())) != origin->scheme) return std::nullopt;
  // Both readings must see the same host: the lenient one splits "a;b" where the strict one
  // does not.
  std::string lenientHost(orEmpty(g_uri_get_host(uri.get())));
  std::transform(lenientHost.begin(), lenientHost.end(), lenientHost.begin(),
                 [](unsigned char c) { return g_ascii_tolower(c); });
  if ((g_uri_get_host(uri.get()) != nullptr) != origin->hasHost || lenientHost != origin->host) return std::nullopt;
  std::string path(orEmpty(g_uri_get_path(uri.get())));
  if (origin->scheme == "https" && path.empty()) path.push_back('/');
  // The lenient reading can split an authority the strict one kept whole ("https://a;b/"
  // gives a path without its "/"), or dot segments can leave a host-less path starting with
  // "//": GLib cannot write either back, and the second would read as a host.
  if (origin->hasHost ? !path.empty() && path.front() != '/' : path.starts_with("//")) return std::nullopt;
  int port = origin->port == defaultPort(origin->scheme) ? -1 : origin->port;
  UriPtr clean(g_uri_build(G_URI_FLAGS_ENCODED, origin->scheme.c_str(), nullptr,
                           origin->hasHost ? origin->host.c_str() : nullptr, port, path.c_str(),
                           g_uri_get_query(uri.get()), g_uri_get_fragment(uri.get())));
  char* text = clean ? g_uri_to_string(clean.get()) : nullptr;
  if (!text) return std::nullopt;
  std::string result(text);
  g_free(text);
  return result;
}

}  // namespace kirav::shell
