/*
 * Checks storage keys and values, reads stored JSON through a schema, and keeps entries in memory
 * in sorted order. Invalid input raises StorageError. The memory store's methods check their
 * arguments first and then hold mutex_ while they use entries_. What they return are copies, which
 * stay valid after the lock is released.
 */
#include "kirav/runtime/key-value-store.hpp"

namespace kirav::runtime {
namespace {

bool validUtf8(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    auto c = static_cast<unsigned char>(s[i]);
    std::size_t extra;
    std::uint32_t cp;
    if (c < 0x80) {
      ++i;
      continue;
    } else if ((c & 0xE0) == 0xC0) {
      extra = 1;
      cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      extra = 2;
      cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      extra = 3;
      cp = c & 0x07;
    } else {
      return false;
    }
    // The last continuation byte sits at i + extra, so that index must lie inside the text.
    if (i + extra >= s.size()) return false;
    for (std::size_t k = 1; k <= extra; ++k) {
      auto d = static_cast<unsigned char>(s[i + k]);
      if ((d & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (d & 0x3F);
    }
    // The smallest code point for each count of continuation bytes: C0 80 decodes to 0, below
    // 0x80, and is refused as overlong.
    constexpr std::uint32_t kMin[] = {0, 0x80, 0x800, 0x10000};
    if (cp < kMin[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += extra + 1;
  }
  return true;
}

}  // namespace

void checkStorageKey(std::string_view key) {
  if (key.empty() || key.size() > MAX_STORAGE_KEY_BYTES || !validUtf8(key)) {
    throw StorageError("Invalid storage key.");
  }
  // Bytes of multi-byte characters are 0x80 or higher, so this test by single bytes cannot mistake
  // one for a control character.
  for (unsigned char c : key) {
    if (c < 0x20 || c == 0x7F) throw StorageError("Invalid storage key.");
  }
}

void checkStorageValue(std::string_view value) {
  if (value.size() > MAX_STORAGE_VALUE_BYTES || !validUtf8(value)) throw StorageError("Invalid storage value.");
}

// A missing entry, a StorageError and text that the schema refuses all give nullopt, so the caller
// cannot tell them apart.
std::optional<Json> readStoredJson(KeyValueStore& store, std::string_view key, const schema::Schema& schema) {
  std::optional<std::string> text;
  try {
    text = store.get(key);
  } catch (const StorageError&) {
    return std::nullopt;
  }
  if (!text) return std::nullopt;
  JsonResult checked = schema::parse(schema, *text, JsonLimits{MAX_STORAGE_VALUE_BYTES, 64});
  if (!checked) return std::nullopt;
  return std::move(checked).value();
}

std::optional<std::string> MemoryKeyValueStore::get(std::string_view key) {
  checkStorageKey(key);
  std::lock_guard lock(mutex_);
  auto it = entries_.find(key);
  if (it == entries_.end()) return std::nullopt;
  return it->second;
}

void MemoryKeyValueStore::set(std::string_view key, std::string_view value) {
  checkStorageKey(key);
  checkStorageValue(value);
  std::lock_guard lock(mutex_);
  entries_.insert_or_assign(std::string(key), std::string(value));
}

void MemoryKeyValueStore::remove(std::string_view key) {
  checkStorageKey(key);
  std::lock_guard lock(mutex_);
  auto it = entries_.find(key);
  if (it != entries_.end()) entries_.erase(it);
}

std::vector<std::pair<std::string, std::string>> MemoryKeyValueStore::list(std::string_view prefix) {
  if (prefix.size() > MAX_STORAGE_KEY_BYTES) throw StorageError("Invalid storage key.");
  std::lock_guard lock(mutex_);
  std::vector<std::pair<std::string, std::string>> out;
  // Keys that share a prefix are adjacent in the map's order: with prefix a/ over a, a/1, a/2, b
  // the walk starts at a/1 and stops at b. An empty prefix matches every key, and the result is
  // cut at the maximum without notice.
  for (auto it = entries_.lower_bound(prefix); it != entries_.end() && out.size() < MAX_STORAGE_LIST_ENTRIES; ++it) {
    if (!std::string_view(it->first).starts_with(prefix)) break;
    out.emplace_back(it->first, it->second);
  }
  return out;
}

}  // namespace kirav::runtime
