#pragma once
// The application's routes: the tab bar, the redirects and which screen each address shows.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kirav/app/messages.hpp"
#include "kirav/runtime/json-text.hpp"

namespace kirav::app {

struct AppTab {
  std::string id;
  std::string title;
  std::string path;
};
// kirav.sh (home), Search, duzezIRI, Jyotish, Panchang, Profile; titles in `language`.
std::vector<AppTab> appTabs(Language language = Language::English);

struct RouteMatch {
  std::string screen;                   // "home", "panchang", "not-found", ...
  std::string tab;                      // the tab the screen belongs to ("" for none)
  std::optional<std::string> redirect;  // the address to go to instead (path and query)
  bool built = false;                   // false: the screen is not part of this build yet
  std::string title;                    // what the screen is, in a few words, in the address's language
  std::vector<std::string> params;      // the path's named parts (doc, chapter, post, ...)
};

// `path` is the address's path ("/profile/docs/gita"); `search` its query with or without "?".
RouteMatch resolveRoute(std::string_view path, std::string_view search = {}, Language language = Language::English);

// The account context while nobody is signed in: {session, profile, graphqlToken,
// accountError, isLoading, isLoggedIn}.
runtime::Json signedOutAccountContext();

runtime::Json toJson(const RouteMatch& match);

}  // namespace kirav::app
