#pragma once
// What the application's core stands on, in the window and in the served mode alike: device
// storage and the place-search client.

#include "kirav/app/bridge.hpp"

namespace kirav::shell {

// Device storage from XDG_DATA_HOME (or HOME), opened on first use (storage that cannot be
// opened fails each call, and the screens say so); place
// search at the address in KIRAV_PLACE_SEARCH_URL (https, or http to a loopback host in
// development), none without it. A finished report is saved through the window's dialog, or
// with `browserDownloads` handed out once on the served page's download route.
void installAppServices(app::Bridge& bridge, bool browserDownloads = false);

}  // namespace kirav::shell
