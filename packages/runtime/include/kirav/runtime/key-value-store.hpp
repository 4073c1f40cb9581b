#pragma once
// Device key-value storage: versioned keys ("jyotish.profile.v1") to JSON texts. The shell
// keeps it in SQLite; tab storage is an in-memory map per window.

#include <cstddef>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "kirav/runtime/json-schema.hpp"
#include "kirav/runtime/json-text.hpp"

namespace kirav::runtime {

inline constexpr std::size_t MAX_STORAGE_KEY_BYTES = 256;
inline constexpr std::size_t MAX_STORAGE_VALUE_BYTES = 1024 * 1024;
inline constexpr std::size_t MAX_STORAGE_LIST_ENTRIES = 1000;

// A key or value outside the bounds, or a store that cannot be read or written.
class StorageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class KeyValueStore {
 public:
  virtual ~KeyValueStore() = default;
  virtual std::optional<std::string> get(std::string_view key) = 0;
  // Replaces the value atomically.
  virtual void set(std::string_view key, std::string_view value) = 0;
  virtual void remove(std::string_view key) = 0;
  // Entries whose key starts with `prefix`, in key order, at most MAX_STORAGE_LIST_ENTRIES.
  virtual std::vector<std::pair<std::string, std::string>> list(std::string_view prefix) = 0;
};

// Throws StorageError unless the key is 1 to MAX_STORAGE_KEY_BYTES bytes of valid UTF-8
// without control characters, and the value at most MAX_STORAGE_VALUE_BYTES of valid UTF-8.
void checkStorageKey(std::string_view key);
void checkStorageValue(std::string_view value);

// Accepts a parsed value or rejects it (returns nothing); the strict schema of a stored record.
template <typename T>
using StoredSchema = std::function<std::optional<T>(const nlohmann::json&)>;

// Reads `key` through `schema`: an absent key, a text that is not JSON, a value the schema
// rejects and a store that fails to read all give nothing, so the caller's defaults apply.
template <typename T>
std::optional<T> readStoredValue(KeyValueStore& store, std::string_view key, const StoredSchema<T>& schema) {
  std::optional<std::string> text;
  try {
    text = store.get(key);
  } catch (const StorageError&) {
    return std::nullopt;
  }
  if (!text) return std::nullopt;
  JsonResult parsed = parseJson(*text, JsonLimits{MAX_STORAGE_VALUE_BYTES, 64});
  if (!parsed) return std::nullopt;
  try {
    return schema(nlohmann::json(parsed.value()));
  } catch (const nlohmann::json::exception&) {
    return std::nullopt;
  }
}

// Reads `key` through a strict schema and gives the value the schema accepted (normalised),
// or nothing when the key is absent, the text is not JSON, the schema rejects it or the store
// cannot be read: a stored value that fails its check is treated as absent.
std::optional<Json> readStoredJson(KeyValueStore& store, std::string_view key, const schema::Schema& schema);

// Per-window tab storage: the same operations over a map that lives as long as the window.
class MemoryKeyValueStore final : public KeyValueStore {
 public:
  std::optional<std::string> get(std::string_view key) override;
  void set(std::string_view key, std::string_view value) override;
  void remove(std::string_view key) override;
  std::vector<std::pair<std::string, std::string>> list(std::string_view prefix) override;

 private:
  std::mutex mutex_;
  std::map<std::string, std::string, std::less<>> entries_;
};

}  // namespace kirav::runtime
