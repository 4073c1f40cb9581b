#pragma once
// What the application's core stands on, in the window and in the served mode alike: device
// storage, the place-search client and the verse search service.

#include "kirav/app/bridge.hpp"

namespace kirav::shell {

// Device storage from XDG_DATA_HOME (or HOME), opened on first use (storage that cannot be
// opened fails each call, and the screens say so); place
// search at the address in KIRAV_PLACE_SEARCH_URL (https, or http to a loopback host in
// development), none without it; verse search at KIRAV_SEARCH_URL with its search-only key in
// KIRAV_SEARCH_KEY (the same rules; the key travels in a header only).
// A finished report is saved through the window's dialog, or with `browserDownloads` handed out
// once on the served page's download route.
void installAppServices(app::Bridge& bridge, bool browserDownloads = false);

}  // namespace kirav::shell
