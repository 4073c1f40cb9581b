#pragma once
// The product's public website, a build-time setting (CMake KIRAV_WEBSITE_BASE_URL): the almanac's
// share links and the reports' external links point under it, and nowhere else.

#include <string_view>

#ifndef KIRAV_WEBSITE_BASE_URL
#define KIRAV_WEBSITE_BASE_URL "https://kirav.sh"
#endif

namespace kirav::runtime {

inline constexpr std::string_view kWebsiteBaseUrl = KIRAV_WEBSITE_BASE_URL;

}  // namespace kirav::runtime
