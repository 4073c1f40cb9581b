// The navigation guard and the external-URL check on any text: never a crash (GLib's lenient
// reading must not reach a NULL write-back), and what they let through holds its promises.

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz-input.hpp"
#include "kirav/shell/navigation.hpp"

namespace ks = kirav::shell;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > ks::kMaxExternalUrlBytes + 16) return 0;
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  const auto decision = ks::decideNavigation(ks::kMainWindowLabel, text, ks::NavigationRequest::Navigation);
  std::string scheme(text.substr(0, std::min<std::size_t>(text.find(':'), 8)));
  for (auto& c : scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (decision == ks::NavigationDecision::Allow && text != "about:blank" && text != "about:srcdoc" &&
      scheme != "blob") {
    fuzz::check(ks::same_origin(text, ks::kPackagedOrigin));
  }
  fuzz::check(ks::decideNavigation("main", text, ks::NavigationRequest::NewWindow) == ks::NavigationDecision::Refuse);
  fuzz::check(ks::same_origin(text, text) || !ks::same_origin(text, ks::kPackagedOrigin));

  if (const auto address = ks::checkExternalUrl(text)) {
    fuzz::check(address->starts_with("https://") || address->starts_with("mailto:"));
    fuzz::check(address->find_first_of(std::string_view("\r\n\0", 3)) == std::string::npos);
    // What leaves is stable: checking it again gives itself.
    const auto again = ks::checkExternalUrl(*address);
    fuzz::check(again && *again == *address);
  }
  return 0;
}
