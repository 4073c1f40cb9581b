#pragma once
// Device key-value storage in one SQLite database (for the window, the page server and the
// command line alike; it knows no GTK) (WAL, one table
// kv(key TEXT PRIMARY KEY, value TEXT NOT NULL, updated_ms INTEGER NOT NULL)), and the
// per-window tab storage.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "kirav/runtime/key-value-store.hpp"

namespace kirav::storage {

// $XDG_DATA_HOME/kirav-sh/storage.sqlite3, else $HOME/.local/share/kirav-sh/storage.sqlite3.
// Throws runtime::StorageError when neither variable names an absolute folder.
std::filesystem::path defaultStoragePath();

// Opens (creating when absent, folder included, readable by the owner only) the database at
// `path`. A file that is not a sound database fails with runtime::StorageError and is left
// exactly as it is. `nowMs` stamps updated_ms (the system clock by default).
std::unique_ptr<runtime::KeyValueStore> openDeviceStorage(const std::filesystem::path& path,
                                                          std::function<std::int64_t()> nowMs = {});

// One in-memory store per window label, dropped when the window closes.
class TabStorages {
 public:
  runtime::KeyValueStore& forWindow(std::string_view label);
  void closeWindow(std::string_view label);

 private:
  std::mutex mutex_;
  std::map<std::string, std::unique_ptr<runtime::MemoryKeyValueStore>, std::less<>> windows_;
};

}  // namespace kirav::storage
