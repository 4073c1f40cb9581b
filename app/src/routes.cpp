/*
 * Turns an address path and query string into the screen to show, with its tab, title and
 * parameters, or into a redirect. The path is split on "/" first, and a first part outside the
 * fixed list of app screens goes to the reader's own parser. Deeper blog and document addresses
 * use that parser too, and what is left must pass the slug check before it is compared with
 * literal names. That order matters, because names in the first two groups may hold characters the
 * slug check refuses. An address that fits nothing yields the not-found screen, not an error.
 */
#include "kirav/app/routes.hpp"

#include <algorithm>
#include <cstddef>
#include <iterator>

#include "kirav/app/messages.hpp"
#include "kirav/literature/documents.hpp"
#include "kirav/literature/paths.hpp"

namespace kirav::app {

namespace {

// Tested before the path is split, so an overlong address is refused without copying its parts.
constexpr std::size_t kMaxPathBytes = 2048;
constexpr std::size_t kMaxSegments = 16;

// Runs of "/" count as one separator, so "/a//b/" gives "a" and "b", and "/" gives an empty list.
// The parts are copied as they stand, with no percent-decoding.
std::vector<std::string> segmentsOf(std::string_view path) {
  std::vector<std::string> out;
  std::size_t i = 0;
  while (i < path.size()) {
    while (i < path.size() && path[i] == '/') ++i;
    const std::size_t start = i;
    while (i < path.size() && path[i] != '/') ++i;
    // After a trailing "/" start equals the path's size; the test keeps that from adding an empty
    // part.
    if (i > start) out.emplace_back(path.substr(start, i - start));
  }
  return out;
}

// A name in an address: lower-case letters, digits and hyphens (never a dot, so never "..").
bool slug(std::string_view s) {
  // The length is in bytes, 1 to 100. The loop below also lets an underscore through, while "%"
  // fails, so a percent-encoded part is refused.
  if (s.empty() || s.size() > 100) return false;
  for (char c : s) {
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_')) return false;
  }
  return true;
}

// The screen's title is the catalogue's "route.{titleId}" in the address's language.
struct Titles {
  Language language;
  // The title id is separate from the screen name, so one screen can carry several titles: "home"
  // is titled by "blog", "labs" or "library".
  RouteMatch operator()(std::string name, std::string tab, bool built, std::string_view titleId,
                        std::vector<std::string> params = {}) const {
    return RouteMatch{
        std::move(name),  std::move(tab), std::nullopt, built, msg("route." + std::string(titleId), language),
        std::move(params)};
  }
};

// Sets the screen and the target; the other members keep their RouteMatch defaults.
RouteMatch redirect(std::string to) {
  RouteMatch m;
  m.screen = "redirect";
  m.redirect = std::move(to);
  return m;
}

RouteMatch notFound(const Titles& screen) { return screen("not-found", "", true, "not-found"); }

// Returns the first match without decoding it. For "?x=1&view=blog" and the key "view", the "?" is
// dropped, "x=1" is passed over and "blog" is returned. A missing key and a key without a value
// both give an empty string.
std::string queryValue(std::string_view search, std::string_view key) {
  if (!search.empty() && search.front() == '?') search.remove_prefix(1);
  while (!search.empty()) {
    const auto amp = search.find('&');
    const auto pair = search.substr(0, amp);
    // The last pair has no "&", and npos + 1 wraps to 0, so a plain substr would return the same
    // text and the loop would not end.
    search = amp == std::string_view::npos ? std::string_view{} : search.substr(amp + 1);
    const auto eq = pair.find('=');
    // Without "=", eq is npos and the whole pair is taken as the key.
    if (pair.substr(0, eq) == key)
      return eq == std::string_view::npos ? std::string() : std::string(pair.substr(eq + 1));
  }
  return {};
}

}  // namespace

std::vector<AppTab> appTabs(Language language) {
  std::vector<AppTab> tabs{
      {"home", "", "/"},           {"search", "", "/search"},     {"duzeziri", "", "/duzeziri"},
      {"jyotish", "", "/jyotish"}, {"panchang", "", "/panchang"}, {"profile", "", "/profile"},
  };
  // The titles start empty and are filled from the id, so "home" takes the text of "tab.home".
  for (auto& tab : tabs) tab.title = msg("tab." + tab.id, language);
  return tabs;
}

RouteMatch resolveRoute(std::string_view path, std::string_view search, Language language) {
  const Titles screen{language};
  // The qualified name is needed: a bare notFound inside the lambda would mean the variable being
  // declared.
  const auto notFound = [&] { return kirav::app::notFound(screen); };
  // The empty test must come before front(), which is undefined on an empty view.
  if (path.size() > kMaxPathBytes || path.empty() || path.front() != '/') return notFound();
  const auto s = segmentsOf(path);
  if (s.size() > kMaxSegments) return notFound();
  // Every other first part names a literature: its parts follow the reader's own rules (any
  // name without "/", decoded from the address), and the literature's lookup decides the rest.
  static constexpr std::string_view kScreens[] = {"search", "duzeziri", "jyotish", "profile", "panchang",
                                                  "blog",   "docs",     "labs",    "library", "support"};
  // The comparison is exact and on undecoded parts, so "/Search" is read as a literature. An empty
  // list is the address "/", handled further down.
  if (!s.empty() && std::find(std::begin(kScreens), std::end(kScreens), s[0]) == std::end(kScreens)) {
    auto parts = literature::readerPathParts(path);
    // The longest reader address is an epic's: epic, book, chapter, section, verses, and one
    // part more while the chapter's type is unknown.
    if (!parts || parts->size() > 6) return notFound();
    return screen("reader", "home", true, "reader", std::move(*parts));
  }
  // Blog posts and documents are named by their own rules (any trimmed name without "/", "\\",
  // "?", "#" or control characters), decoded from the address; their screens check the rest.
  if (s.size() > 1 && (s[0] == "blog" || s[0] == "docs" || (s[0] == "profile" && s.size() > 2 && s[1] == "docs"))) {
    auto parts = literature::readerPathParts(path);
    if (!parts) return notFound();
    const std::size_t n = parts->size();
    // Leaves just the names: the parts "profile", "docs", "a", "b" become "a", "b".
    const std::size_t skip = (*parts)[0] == "profile" ? 2 : 1;
    std::vector<std::string> named(parts->begin() + static_cast<std::ptrdiff_t>(skip), parts->end());
    if ((*parts)[0] == "blog") {
      // n counts the "blog" part as well, so exactly one name may follow it.
      if (n != 2 || !literature::parseBlogRoute(named)) return notFound();
      return screen("blog-post", "home", true, "blog-post", std::move(named));
    }
    if (named.size() > 2) return notFound();
    return screen((*parts)[0] == "docs" ? "doc-chapter" : "profile-docs", "profile", true,
                  (*parts)[0] == "docs" ? "doc-chapter" : "profile-docs", std::move(named));
  }
  for (const auto& part : s) {
    if (!slug(part)) return notFound();
  }
  const std::size_t n = s.size();
  if (n == 0) {
    // The query picks the title and the built flag; an unknown or missing view falls back to the
    // library.
    const std::string view = queryValue(search, "view");
    if (view == "blog") return screen("home", "home", true, "blog");
    if (view == "labs") return screen("home", "home", false, "labs");
    return screen("home", "home", true, "library");
  }
  const std::string& first = s[0];
  if (n == 1) {
    if (first == "search") return screen("search", "search", true, "search");
    if (first == "duzeziri") return screen("duzeziri", "duzeziri", false, "duzeziri");
    if (first == "jyotish") return screen("jyotish", "jyotish", true, "jyotish");
    if (first == "profile") return screen("profile", "profile", false, "profile");
    if (first == "panchang") return screen("panchang", "panchang", true, "panchang");
    // Short addresses are sent to the one that shows the content; "/?view=blog" then resolves
    // through the n == 0 case above.
    if (first == "blog") return redirect("/?view=blog");
    if (first == "docs") return redirect("/profile/docs");
    if (first == "labs") return redirect("/?view=labs");
    if (first == "library") return redirect("/");
    if (first == "support") return redirect("/profile/about");
    return notFound();
  }
  if (first == "blog" || first == "docs" || first == "labs" || first == "library" || first == "support")
    if (!(first == "blog" && n == 2) && !(first == "docs" && n <= 3)) return notFound();
  if (first == "blog" && n == 2) return screen("blog-post", "home", false, "blog-post", {s[1]});
  if (first == "docs" && n <= 3)
    return screen("doc-chapter", "profile", false, "doc-chapter", std::vector<std::string>(s.begin() + 1, s.end()));
  if (first == "profile") {
    if (s[1] == "docs" && n <= 4)
      return screen("profile-docs", "profile", false, "profile-docs", std::vector<std::string>(s.begin() + 2, s.end()));
    if (n == 2 && s[1] == "docs") return screen("profile-docs", "profile", true, "profile-docs");
    if (n == 2 && s[1] == "favourites") return screen("profile-favourites", "profile", true, "profile-favourites");
    if (n == 2 && s[1] == "about") return screen("profile-about", "profile", false, "profile-about");
    if (n == 2 && s[1] == "settings") return screen("profile-settings", "profile", false, "profile-settings");
    if (n == 2 && s[1] == "support") return redirect("/profile/about");
    return notFound();
  }
  if (first == "jyotish" && n == 2) {
    if (s[1] == "charts") return screen("jyotish-charts", "jyotish", true, "jyotish-charts");
    if (s[1] == "partner-study") return screen("jyotish-partner-study", "jyotish", true, "jyotish-partner-study");
    return notFound();
  }
  // Screens without deeper pages end here, for example "/search/x".
  return notFound();
}

// Values that are absent are written as null instead of being left out, so the object keeps its
// full set of keys.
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
  // Both arms are wrapped in Json because the conditional needs one common type.
  j["redirect"] = m.redirect ? runtime::Json(*m.redirect) : runtime::Json(nullptr);
  j["built"] = m.built;
  j["title"] = m.title;
  j["params"] = m.params;
  return j;
}

}  // namespace kirav::app
