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

bool isSpecialScheme(std::string_view scheme);

// GLib's RFC 3986 parser, kept strict and with percent-encodings left as they are. GLib always
// decodes the host, which for a special scheme is what a browser does too; an opaque host with
// an escape ("kirav://%61pp") is another host than the one it decodes to, so such a text is
// refused rather than compared.
UriPtr parseUri(std::string_view text) {
  if (text.find('\0') != std::string_view::npos) return nullptr;
  std::string copy(text);
  UriPtr uri(g_uri_parse(copy.c_str(), G_URI_FLAGS_ENCODED, nullptr));
  if (!uri || isSpecialScheme(g_uri_get_scheme(uri.get()))) return uri;
  std::size_t start = text.find("://");
  if (start != std::string_view::npos && text.find_first_of(":/?#") == start) {
    std::string_view rest = text.substr(start + 3);
    std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
    if (authority.find('%') != std::string_view::npos) return nullptr;
  }
  return uri;
}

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

int effectivePort(GUri* uri) {
  int port = g_uri_get_port(uri);
  return port >= 0 ? port : defaultPort(orEmpty(g_uri_get_scheme(uri)));
}

// A user name or a password; an empty user info ("kirav://@app") counts as neither.
bool hasCredentials(GUri* uri) {
  std::string_view info = orEmpty(g_uri_get_userinfo(uri));
  return std::any_of(info.begin(), info.end(), [](char c) { return c != ':'; });
}

std::string hostText(GUri* uri) {
  std::string host(orEmpty(g_uri_get_host(uri)));
  if (isSpecialScheme(orEmpty(g_uri_get_scheme(uri)))) {
    std::transform(host.begin(), host.end(), host.begin(), [](unsigned char c) { return g_ascii_tolower(c); });
  }
  return host;
}

bool sameOrigin(GUri* a, GUri* b) {
  if (hasCredentials(a)) return false;
  if (orEmpty(g_uri_get_scheme(a)) != orEmpty(g_uri_get_scheme(b))) {
    return false;
  }
  const char* hostA = g_uri_get_host(a);
  const char* hostB = g_uri_get_host(b);
  if ((hostA == nullptr) != (hostB == nullptr)) return false;
  if (hostA && hostText(a) != hostText(b)) return false;
  return effectivePort(a) == effectivePort(b);
}

}  // namespace

bool same_origin(std::string_view a, std::string_view b) {
  UriPtr ua = parseUri(a);
  UriPtr ub = parseUri(b);
  return ua && ub && sameOrigin(ua.get(), ub.get());
}

bool allows_packaged_navigation(std::string_view url, std::string_view packagedOrigin) {
  if (url == "about:blank" || url == "about:srcdoc") return true;
  UriPtr origin = parseUri(packagedOrigin);
  if (!origin) g_error("constant packaged origin");
  UriPtr target = parseUri(url);
  if (!target) return false;
  if (std::string_view(orEmpty(g_uri_get_scheme(target.get()))) == "blob") {
    // A blob URL names the origin that created it in its path.
    UriPtr inner = parseUri(orEmpty(g_uri_get_path(target.get())));
    return inner && sameOrigin(inner.get(), origin.get());
  }
  return sameOrigin(target.get(), origin.get());
}

NavigationDecision decideNavigation(std::string_view viewLabel, std::string_view url, NavigationRequest request) {
  if (request == NavigationRequest::NewWindow) return NavigationDecision::Refuse;
  if (viewLabel != kMainWindowLabel) return NavigationDecision::Allow;
  return allows_packaged_navigation(url) ? NavigationDecision::Allow : NavigationDecision::Refuse;
}

std::optional<std::string> checkExternalUrl(std::string_view url) {
  if (url.size() > kMaxExternalUrlBytes) return std::nullopt;
  if (url.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos) return std::nullopt;
  UriPtr uri = parseUri(url);
  if (!uri || hasCredentials(uri.get())) return std::nullopt;
  std::string scheme(orEmpty(g_uri_get_scheme(uri.get())));
  std::string host = hostText(uri.get());
  std::string path(orEmpty(g_uri_get_path(uri.get())));
  if (scheme == "https") {
    if (host.empty()) return std::nullopt;
    if (path.empty()) path.push_back('/');
  } else if (scheme != "mailto") {
    return std::nullopt;
  }
  // Re-serialise from the parts, dropping an empty user info and a default port.
  int port = g_uri_get_port(uri.get());
  if (port == defaultPort(scheme)) port = -1;
  UriPtr clean(g_uri_build(G_URI_FLAGS_ENCODED, scheme.c_str(), nullptr,
                           g_uri_get_host(uri.get()) ? host.c_str() : nullptr, port, path.c_str(),
                           g_uri_get_query(uri.get()), g_uri_get_fragment(uri.get())));
  char* text = g_uri_to_string(clean.get());
  std::string result(text);
  g_free(text);
  return result;
}

}  // namespace kirav::shell
