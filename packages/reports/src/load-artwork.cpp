/*
 * Returns the first drawings of the catalogue, at least one when it has entries and otherwise no
 * more than there are pages. Each entry is looked up in a process-wide cache; on a miss its
 * packaged bytes are checked for size and digest, then parsed and stored. The returned pointers
 * belong to the cache, which erases nothing, so callers must not delete them.
 */
#include <map>
#include <memory>
#include <mutex>

#include "kirav/reports/pdf-pages.hpp"
#include "kirav/reports/report-assets.hpp"
#include "kirav/runtime/bytes.hpp"

namespace kirav::reports {

std::vector<const Artwork*> loadArtwork(std::string_view version, std::size_t pages, const RenderProgress& progress,
                                        std::stop_token stop) {
  if (version != REPORT_ARTWORK_VERSION) throw RenderError("artwork_failed", "Unsupported artwork catalogue");
  // Parsed drawings live as long as the engine; keyed by address and digest so a changed
  // package can never reuse a stale parse.
  static std::mutex mutex;
  static std::map<std::string, std::unique_ptr<Artwork>> cache;
  const auto& catalogue = reportArtworkCatalogue();
  // With a catalogue of 12 entries, 0 pages gives 1 drawing and 40 pages gives 12.
  const std::size_t total = std::min<std::size_t>(std::max<std::size_t>(1, pages), catalogue.size());
  std::vector<const Artwork*> out;
  out.reserve(total);
  for (std::size_t i = 0; i < total; ++i) {
    if (stop.stop_requested()) throw RenderError("cancelled", "The operation was cancelled.");
    const ArtworkEntry& entry = catalogue[i];
    const std::string address = artworkAddress(entry.file);
    const std::string key = address + "#" + std::string(entry.sha256);
    {
      std::lock_guard lock(mutex);
      auto it = cache.find(key);
      if (it != cache.end()) {
        out.push_back(it->second.get());
        if (progress) progress("artwork_failed", i + 1, total);
        continue;
      }
    }
    const std::string_view bytes = readPackagedAsset(address, "artwork_failed");
    if (bytes.size() > kArtworkMaxBytes) throw RenderError("artwork_failed", "Packaged report asset exceeds its limit");
    if (runtime::sha256Hex(bytes) != entry.sha256) {
      throw RenderError("artwork_failed", "Artwork revision mismatch: " + std::string(entry.file));
    }
    auto art = std::make_unique<Artwork>(parseArtwork(bytes, entry.name, entry.location));
    std::lock_guard lock(mutex);
    // The lock was released while parsing, so another thread may have stored this key first;
    // emplace then keeps that drawing and ours is dropped.
    auto [it, inserted] = cache.emplace(key, std::move(art));
    out.push_back(it->second.get());
    if (progress) progress("artwork_failed", i + 1, total);
  }
  return out;
}

}  // namespace kirav::reports
