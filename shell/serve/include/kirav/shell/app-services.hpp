#pragma once
// What the served application's core stands on: device storage and the place-search client.

#include "kirav/app/bridge.hpp"

namespace kirav::shell {

// Device storage from XDG_DATA_HOME (or HOME), memory storage when it cannot be opened; place
// search at the address in KIRAV_PLACE_SEARCH_URL (https, or http to a loopback host in
// development), none without it.
void installServedAppServices(app::Bridge& bridge);

}  // namespace kirav::shell
