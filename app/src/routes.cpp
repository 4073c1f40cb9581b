#include "kirav/app/routes.hpp"

#include <cstddef>

namespace kirav::app {

namespace {

constexpr std::size_t kMaxPathBytes = 2048;
constexpr std::size_t kMaxSegments = 16;

std::vector<std::string> segmentsOf(std::string_view path) {
  std::vector<std::string> out;
  std::size_t i = 0;
  while (i < path.size()) {
    while (i < path.size() && path[i] == '/') ++i;
    const std::size_t start = i;
    while (i < path.size() && path[i] != '/') ++i;
    if (i > start) out.emplace_back(path.substr(start, i - start));
  }
  return out;
}

// A name in an address: lower-case letters, digits and hyphens (never a dot, so never "..").
bool slug(std::string_view s) {
  if (s.empty() || s.size() > 100) return false;
  for (char c : s) {
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_')) return false;
  }
  return true;
}

RouteMatch screen(std::string name, std::string tab, bool built, std::string title,
                  std::vector<std::string> params = {}) {
  return RouteMatch{std::move(name), std::move(tab), std::nullopt, built, std::move(title), std::move(params)};
}

RouteMatch redirect(std::string to) {
  RouteMatch m;
  m.screen = "redirect";
  m.redirect = std::move(to);
  return m;
}

RouteMatch notFound() { return screen("not-found", "", true, "Page not found"); }

std::string queryValue(std::string_view search, std::string_view key) {
  if (!search.empty() && search.front() == '?') search.remove_prefix(1);
  while (!search.empty()) {
    const auto amp = search.find('&');
    const auto pair = search.substr(0, amp);
    search = amp == std::string_view::npos ? std::string_view{} : search.substr(amp + 1);
    const auto eq = pair.find('=');
    if (pair.substr(0, eq) == key)
      return eq == std::string_view::npos ? std::string() : std::string(pair.substr(eq + 1));
  }
  return {};
}

}  // namespace

const std::vector<AppTab>& appTabs() {
  static const std::vector<AppTab> tabs{
      {"home", "kirav.sh", "/"},          {"search", "Search", "/search"},    {"duzeziri", "duzezIRI", "/duzeziri"},
      {"jyotish", "Jyotish", "/jyotish"}, {"profile", "Profile", "/profile"},
  };
  return tabs;
}

RouteMatch resolveRoute(std::string_view path, std::string_view search) {
  if (path.size() > kMaxPathBytes || path.empty() || path.front() != '/') return notFound();
  const auto s = segmentsOf(path);
  if (s.size() > kMaxSegments) return notFound();
  for (const auto& part : s) {
    if (!slug(part)) return notFound();
  }
  const std::size_t n = s.size();
  if (n == 0) {
    const std::string view = queryValue(search, "view");
    if (view == "blog") return screen("home", "home", false, "The blog");
    if (view == "labs") return screen("home", "home", false, "Sanskrit Labs");
    return screen("home", "home", false, "The scripture library");
  }
  const std::string& first = s[0];
  if (n == 1) {
    if (first == "search") return screen("search", "search", false, "Search");
    if (first == "duzeziri") return screen("duzeziri", "duzeziri", false, "The duzezIRI assistant");
    if (first == "jyotish") return screen("jyotish", "jyotish", false, "The Jyotish workspace");
    if (first == "profile") return screen("profile", "profile", false, "Profile and sign-in");
    if (first == "panchang") return screen("panchang", "jyotish", true, "Daily Panchang");
    if (first == "blog") return redirect("/?view=blog");
    if (first == "docs") return redirect("/profile/docs");
    if (first == "labs") return redirect("/?view=labs");
    if (first == "library") return redirect("/");
    if (first == "support") return redirect("/profile/about");
    return notFound();
  }
  if (first == "blog" && n == 2) return screen("blog-post", "home", false, "A blog post", {s[1]});
  if (first == "docs" && n == 3) return screen("doc-chapter", "profile", false, "A document chapter", {s[1], s[2]});
  if (first == "profile") {
    if (s[1] == "docs" && n <= 4)
      return screen("profile-docs", "profile", false, "Documents", std::vector<std::string>(s.begin() + 2, s.end()));
    if (n == 2 && s[1] == "favourites") return screen("profile-favourites", "profile", false, "Favourite verses");
    if (n == 2 && s[1] == "about") return screen("profile-about", "profile", false, "About kirav.sh");
    if (n == 2 && s[1] == "settings") return screen("profile-settings", "profile", false, "Settings");
    if (n == 2 && s[1] == "support") return redirect("/profile/about");
    return notFound();
  }
  if (first == "jyotish" && n == 2) {
    if (s[1] == "charts") return screen("jyotish-charts", "jyotish", false, "Charts");
    if (s[1] == "partner-study") return screen("jyotish-partner-study", "jyotish", false, "Partner study");
    return notFound();
  }
  if (first == "panchang" || first == "search" || first == "duzeziri") return notFound();
  // Any other address of two or more parts names a passage of a literature.
  return screen("reader", "home", false, "The scripture reader", std::vector<std::string>(s.begin(), s.end()));
}

runtime::Json signedOutAccountContext() {
  runtime::Json j = runtime::Json::object();
  j["session"] = nullptr;
  j["profile"] = nullptr;
  j["graphqlToken"] = nullptr;
  j["accountError"] = nullptr;
  j["isLoading"] = false;
  j["isLoggedIn"] = false;
  return j;
}

runtime::Json toJson(const RouteMatch& m) {
  runtime::Json j = runtime::Json::object();
  j["screen"] = m.screen;
  j["tab"] = m.tab;
  j["redirect"] = m.redirect ? runtime::Json(*m.redirect) : runtime::Json(nullptr);
  j["built"] = m.built;
  j["title"] = m.title;
  j["params"] = m.params;
  return j;
}

}  // namespace kirav::app
