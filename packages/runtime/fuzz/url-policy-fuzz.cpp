// The URL parser and the service policy on any text, with libcurl's own parser as a second
// opinion: where both accept a plain http(s) URL, they agree on its origin and path. A URL the
// policy lets out is one the parser reads, with no credentials and no fragment.

#include <curl/curl.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "fuzz-input.hpp"
#include "kirav/runtime/service-policy.hpp"
#include "kirav/runtime/url.hpp"

namespace kr = kirav::runtime;

namespace {

const kr::DesktopServicePolicy& policy() {
  static const kr::DesktopServicePolicy p = kr::createDesktopServicePolicy(
      {"https://api.kirav.sh", "https://graph.kirav.sh/v1/graphql", "https://auth.kirav.sh"}, false);
  return p;
}

std::string lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

// Texts both parsers read the same way: a scheme, a plain host name and a plain path. Percent
// escapes, IP literals, user info, dot segments and queries follow different rules in the
// two, so they are left out of the comparison (not out of the run).
bool plainUrl(std::string_view text) {
  std::size_t at;
  if (text.starts_with("http://")) {
    at = 7;
  } else if (text.starts_with("https://")) {
    at = 8;
  } else {
    return false;
  }
  const std::string_view rest = text.substr(at);
  const std::size_t slash = rest.find('/');
  const std::string_view host = rest.substr(0, slash);
  const std::string_view path = slash == std::string_view::npos ? std::string_view() : rest.substr(slash);
  if (host.empty() || host.size() > 63 || host.front() == '.' || host.front() == '-' ||
      host.find("..") != std::string_view::npos) {
    return false;
  }
  bool letter = false;
  for (char c : host) {
    if (std::isalpha(static_cast<unsigned char>(c))) letter = true;
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '.') return false;
  }
  // A host whose last label is a number ("1", "0x", "0x1f") is an IPv4 address to one parser
  // and a name to the other.
  const std::string_view last = host.substr(host.rfind('.') == std::string_view::npos ? 0 : host.rfind('.') + 1);
  if (!letter || last.empty() || !std::isalpha(static_cast<unsigned char>(last.front()))) return false;
  for (char c : path) {
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '/' && c != '_' && c != '~' && c != '-') return false;
  }
  return true;
}

std::optional<std::string> curlPart(CURLU* url, CURLUPart part) {
  char* out = nullptr;
  if (curl_url_get(url, part, &out, 0) != CURLUE_OK) return std::nullopt;
  std::string value(out);
  curl_free(out);
  return value;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::optional<kr::Url> ours = kr::parseUrl(text);
  if (ours) {
    // A serialised URL reads back as itself.
    const std::optional<kr::Url> again = kr::parseUrl(ours->href());
    fuzz::check(again && again->href() == ours->href());
  }
  if (policy().allows(text)) {
    fuzz::check(ours.has_value());
    // An empty fragment ("#") is no fragment, as URL.hash says.
    fuzz::check(ours->username.empty() && ours->password.empty() && ours->hash().empty());
    fuzz::check(ours->scheme == "https");
  }
  static const kr::Url base = *kr::parseUrl("https://kirav.sh/app/");
  if (auto relative = kr::parseUrl(text, &base)) fuzz::check(!relative->scheme.empty());

  if (!plainUrl(text) || !ours) return 0;
  CURLU* theirs = curl_url();
  if (curl_url_set(theirs, CURLUPART_URL, text.c_str(), CURLU_NON_SUPPORT_SCHEME) == CURLUE_OK) {
    const auto host = curlPart(theirs, CURLUPART_HOST);
    const auto path = curlPart(theirs, CURLUPART_PATH);
    const auto scheme = curlPart(theirs, CURLUPART_SCHEME);
    fuzz::check(host && path && scheme);
    fuzz::check(lower(*scheme) == ours->scheme);
    fuzz::check(lower(*host) == ours->host);
    fuzz::check(*path == ours->pathname());
    fuzz::check(ours->origin() == ours->scheme + "://" + lower(*host));
  }
  curl_url_cleanup(theirs);
  return 0;
}
