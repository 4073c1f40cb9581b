#pragma once
// The table that tools/gen-assets writes at build time, sorted by path.

#include <cstddef>
#include <string_view>

#include "kirav/shell/assets.hpp"

namespace kirav::shell::generated {

extern const Asset kAssets[];
extern const std::size_t kAssetCount;
extern const std::string_view kInlineScriptDigests[];
extern const std::size_t kInlineScriptDigestCount;

}  // namespace kirav::shell::generated
