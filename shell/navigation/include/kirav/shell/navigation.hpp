#pragma once
// The navigation guard: the window "main" only ever shows the packaged page. Every decision
// here is a pure function of URL texts, so the web view's signal handlers stay one line each.

#include <optional>
#include <string>
#include <string_view>

namespace kirav::shell {

// The origin the web view loads the embedded assets from (a custom scheme registered as
// secure and CORS-enabled).
inline constexpr std::string_view kPackagedScheme = "kirav";
inline constexpr std::string_view kPackagedHost = "app";
inline constexpr std::string_view kPackagedOrigin = "kirav://app";
// The only window; the guard, the bridge and the report commands key on this label.
inline constexpr std::string_view kMainWindowLabel = "main";

// True when `a` (the target) has the origin of `b`: no user name or password in `a`, equal
// schemes, equal host texts (or neither has a host), equal effective ports (explicit, else the
// scheme's default). Paths, queries and fragments are not compared. A text that does not
// parse as a URL has no origin and compares false.
bool same_origin(std::string_view a, std::string_view b);

// The decision for one URL: "about:blank" and "about:srcdoc" exactly, any page of the packaged
// origin, and a blob URL whose inner URL is on the packaged origin.
bool allows_packaged_navigation(std::string_view url, std::string_view packagedOrigin = kPackagedOrigin);

enum class NavigationRequest {
  Navigation,  // a page or frame load in the view itself
  NewWindow,   // target=_blank, window.open and the like
};

enum class NavigationDecision { Allow, Refuse };

// The guard's hook: views other than "main" navigate freely; "main" stays on the packaged
// origin; a request for a new window is always refused and opens nothing.
NavigationDecision decideNavigation(std::string_view viewLabel, std::string_view url, NavigationRequest request);

// The checks before an address leaves for the system's default handler: "https:" (with a
// host) or "mailto:" only, no user name or password, no CR, LF or NUL anywhere in the text,
// at most kMaxExternalUrlBytes. Returns the re-serialised address, or nullopt when refused.
inline constexpr std::size_t kMaxExternalUrlBytes = 8192;
std::optional<std::string> checkExternalUrl(std::string_view url);
// The page's error text for a refused address.
inline constexpr std::string_view kExternalUrlUnavailable = "External URL is unavailable.";

}  // namespace kirav::shell
