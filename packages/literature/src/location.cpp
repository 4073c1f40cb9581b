/*
 * Maps a link to a path inside the site, or to nothing when it points elsewhere. Root-relative
 * links are resolved against the site's own origin, absolute ones must match a listed host, and
 * both give the path name alone.
 */
#include "kirav/literature/location.hpp"

#include <algorithm>

#include "kirav/runtime/js-string.hpp"
#include "kirav/runtime/url.hpp"

namespace kirav::literature {

namespace {
constexpr std::size_t kMaxReferenceBytes = 8192;
}

std::optional<std::string> kiravLiteratureLocation(std::string_view reference, const SiteIdentity& site) {
  if (reference.size() > kMaxReferenceBytes || runtime::isBlank(reference)) return std::nullopt;
  const auto origin = runtime::parseUrl(site.origin);
  if (!origin || origin->opaque) return std::nullopt;
  if (reference.size() >= 1 && reference[0] == '/') {
    // URL parsers read "//host" and "/\host" as a new host rather than as a path on this site.
    if (reference.size() >= 2 && (reference[1] == '/' || reference[1] == '\\')) return std::nullopt;
    const auto url = runtime::parseUrl(reference, &*origin);
    if (!url || url->origin() != origin->origin()) return std::nullopt;
    return url->pathname();
  }
  const auto url = runtime::parseUrl(reference);
  if (!url || url->opaque || url->scheme != "https" || url->port) return std::nullopt;
  // Hosts are compared whole, so a subdomain needs its own entry in hostNames.
  if (std::find(site.hostNames.begin(), site.hostNames.end(), url->host) == site.hostNames.end()) return std::nullopt;
  return url->pathname();
}

bool hasKiravVerseText(const std::optional<std::string>& original, const std::optional<std::string>& transliteration,
                       const std::optional<std::string>& translation) {
  for (const auto* v : {&original, &transliteration, &translation})
    if (*v && !runtime::isBlank(**v)) return true;
  return false;
}

}  // namespace kirav::literature
