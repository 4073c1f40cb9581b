/*
 * Finds packaged report assets by key in a built-in table, giving a view of the bytes without
 * copying them, and lists the keys.
 */
#include "kirav/reports/report-assets.hpp"

#include <algorithm>
#include <cstring>

#include "packaged-assets-table.hpp"

namespace kirav::reports {

std::string_view readPackagedAsset(std::string_view key, const std::string& code) {
  const auto table = detail::packagedAssetTable();
  // The binary search needs the table sorted by key. It gives the first entry not below the key,
  // hence the equality test after it.
  const auto it = std::lower_bound(
      table.begin(), table.end(), key,
      [](const detail::PackagedAssetEntry& e, std::string_view k) { return std::string_view(e.key) < k; });
  if (it == table.end() || std::string_view(it->key) != key) {
    throw RenderError(code, "Unknown packaged report asset");
  }
  return {reinterpret_cast<const char*>(it->data), it->size};
}

std::vector<std::string> packagedAssetKeys() {
  std::vector<std::string> keys;
  for (const auto& e : detail::packagedAssetTable()) keys.emplace_back(e.key);
  return keys;
}

}  // namespace kirav::reports
