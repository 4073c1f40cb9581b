#pragma once
// The table the asset generator writes: every packaged file by key, sorted by key.
#include <cstddef>
#include <span>

namespace kirav::reports::detail {

struct PackagedAssetEntry {
  const char* key;
  const unsigned char* data;
  std::size_t size;
};

std::span<const PackagedAssetEntry> packagedAssetTable();

}  // namespace kirav::reports::detail
