#pragma once
// Reducing a reference (a search hit's or the assistant's link) to a location path of our own site.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kirav::literature {

struct SiteIdentity {
  std::string origin;                  // "https://kirav.sh"
  std::vector<std::string> hostNames;  // every host name the site answers on, lower case
};

// A site-relative text ("/gita/2/47") resolved against the origin and kept on it, or an https URL
// on one of the site's hosts: the URL's path. Blank text, other hosts or schemes and
// protocol-relative text give nothing.
std::optional<std::string> kiravLiteratureLocation(std::string_view reference, const SiteIdentity& site);

// A search hit with a non-blank original, transliteration or translation.
bool hasKiravVerseText(const std::optional<std::string>& original, const std::optional<std::string>& transliteration,
                       const std::optional<std::string>& translation);

}  // namespace kirav::literature
