/*
 * Keeps key-value pairs in a SQLite file behind the KeyValueStore interface, and hands out
 * in-memory stores by window label. Opening runs in a fixed order: folders, file permissions,
 * connection, soundness check, journal mode and table, and last the prepared statements, which
 * need the table. Afterwards an operation checks its key or prefix, takes the store's mutex and
 * steps one of four cached statements. A `Use` object resets that statement on the way out, so it
 * is ready for the next call. Steps that fail are thrown as StorageError.
 */
#include "kirav/storage/storage.hpp"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <system_error>

namespace kirav::storage {
namespace {

using runtime::StorageError;

// How long a call waits for a lock held by another connection before it fails: 5000 ms is five
// seconds.
constexpr int kBusyTimeoutMs = 5000;

// Owns one prepared statement. Copying is deleted because two owners would finalize the same
// handle twice.
class Statement {
 public:
  Statement(sqlite3* db, const char* sql) {
    // On failure SQLite leaves the handle null, so throwing here leaks nothing although the
    // destructor will not run. The persistent flag tells SQLite that the statement will be kept
    // and reused.
    if (sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt_, nullptr) != SQLITE_OK) {
      throw StorageError("The device storage cannot be used.");
    }
  }
  ~Statement() { sqlite3_finalize(stmt_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  sqlite3_stmt* get() const { return stmt_; }

 private:
  sqlite3_stmt* stmt_ = nullptr;
};

// Resets and clears a statement's bindings however the step ends.
struct Use {
  explicit Use(const Statement& s) : stmt(s.get()) {}
  ~Use() {
    // The reset also ends the read a `get` leaves open when it returns after its first row. It
    // does not clear bindings, hence the second call.
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
  }
  void text(int index, std::string_view value) {
    // The length is passed because a string_view need not end in NUL. SQLITE_TRANSIENT makes
    // SQLite copy the bytes, so the view need not outlive this call.
    if (sqlite3_bind_text(stmt, index, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT) != SQLITE_OK) {
      throw StorageError("The device storage cannot be written.");
    }
  }
  sqlite3_stmt* stmt;
};

// Copies the column out, since SQLite's pointer is valid just until the statement moves on. The
// text is fetched before its byte count, so the count belongs to the UTF-8 form, and a NULL column
// gives an empty string.
std::string columnText(sqlite3_stmt* stmt, int column) {
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
  return text == nullptr ? std::string()
                         : std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(stmt, column)));
}

// Creates the missing folders of `folder` readable by the owner only, whatever the umask (it
// can only take bits away from 0700). Existing folders are left as they are.
void createOwnerFolders(const std::filesystem::path& folder) {
  std::filesystem::path built;
  for (const auto& part : folder) {
    built /= part;
    // Creating first and then accepting EEXIST leaves no gap between a check and the creation, so
    // another process making the same folder does no harm.
    if (::mkdir(built.c_str(), 0700) == 0 || errno == EEXIST) continue;
    throw StorageError("The device storage folder cannot be created.");
  }
  struct stat info {};
  // EEXIST is also reported when a plain file has the name, so the end result is checked here. An
  // empty `folder`, from a path that is a bare file name, skips the loop and is refused here too.
  if (::stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
    throw StorageError("The device storage folder cannot be created.");
  }
}

// Opens `path` without following a link (creating it when `create`), and takes group and other
// permissions away from an existing file. A link or anything but a regular file is refused.
void ownerOnlyFile(const std::filesystem::path& path, bool create) {
  const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | (create ? O_CREAT : 0), 0600);
  if (fd < 0) {
    // A file that may be missing is not an error; any other failure is, including a link or a file
    // without write permission.
    if (!create && errno == ENOENT) return;
    throw StorageError("The device storage file cannot be opened.");
  }
  struct stat info {};
  // The checks go through the open descriptor, so the file examined is the one changed. For mode
  // 0644, 0644 & 077 is 044, not zero, so the file is set to 0644 & 0700 = 0600.
  const bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
                  ((info.st_mode & 077) == 0 || ::fchmod(fd, info.st_mode & 0700) == 0);
  ::close(fd);
  if (!ok) throw StorageError("The device storage file cannot be opened.");
}

// One connection with its four statements, shared by all callers of this object and guarded by
// `mutex_`.
class SqliteStore final : public runtime::KeyValueStore {
 public:
  SqliteStore(const std::filesystem::path& path, std::function<std::int64_t()> nowMs) : nowMs_(std::move(nowMs)) {
    if (!nowMs_) {
      nowMs_ = [] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::system_clock::now().time_since_epoch())
            .count();
      };
    }
    createOwnerFolders(path.parent_path());
    // The database and its side files exist, owner-only and no links, before SQLite sees them:
    // SQLite's own no-follow covers the database's name only.
    ownerOnlyFile(path, true);
    ownerOnlyFile(path.string() + "-wal", true);
    ownerOnlyFile(path.string() + "-shm", true);
    // WAL mode does not use a rollback journal, so none is created, but one left behind is
    // restricted before SQLite could read it.
    ownerOnlyFile(path.string() + "-journal", false);
    // Without the create flag SQLite relies on the file made above. NOMUTEX turns off SQLite's own
    // locking of the connection, so `mutex_` must be held around its use once the store is built.
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_NOFOLLOW;
    if (sqlite3_open_v2(path.c_str(), &db_, flags, nullptr) != SQLITE_OK) {
      // SQLite can hand back a connection even when opening fails, and a constructor that throws
      // gets no destructor call. The failing paths from here on therefore close by hand.
      close();
      throw StorageError("The device storage file cannot be opened.");
    }
    sqlite3_extended_result_codes(db_, 1);
    sqlite3_busy_timeout(db_, kBusyTimeoutMs);
    // The first read of the header tells a foreign or damaged file; nothing is written to it.
    if (!soundDatabase()) {
      close();
      throw StorageError("The device storage file is damaged or is not a storage database.");
    }
    // With WAL, synchronous=NORMAL may lose the latest commits in a power cut but keeps the
    // database consistent.
    if (exec("PRAGMA journal_mode=WAL") != SQLITE_OK || exec("PRAGMA synchronous=NORMAL") != SQLITE_OK ||
        exec("CREATE TABLE IF NOT EXISTS kv(key TEXT PRIMARY KEY, value TEXT NOT NULL, "
             "updated_ms INTEGER NOT NULL)") != SQLITE_OK) {
      close();
      throw StorageError("The device storage cannot be used.");
    }
    try {
      get_ = std::make_unique<Statement>(db_, "SELECT value FROM kv WHERE key = ?1");
      set_ = std::make_unique<Statement>(
          db_,
          "INSERT INTO kv(key, value, updated_ms) VALUES(?1, ?2, ?3) "
          "ON CONFLICT(key) DO UPDATE SET value = excluded.value, updated_ms = excluded.updated_ms");
      remove_ = std::make_unique<Statement>(db_, "DELETE FROM kv WHERE key = ?1");
      // The `>=` test lets the key index jump to the first candidate, and substr then compares the
      // prefix literally. For "a.", "a.x" passes both tests, while "b" passes the first and fails
      // the second. With LIKE, "%" and "_" in a prefix would act as wildcards.
      list_ = std::make_unique<Statement>(
          db_, "SELECT key, value FROM kv WHERE key >= ?1 AND substr(key, 1, length(?1)) = ?1 ORDER BY key LIMIT ?2");
    } catch (...) {
      // Some statements may already be prepared when a later one throws; close() finalizes those
      // before the connection.
      close();
      throw;
    }
  }

  ~SqliteStore() override { close(); }

  std::optional<std::string> get(std::string_view key) override {
    runtime::checkStorageKey(key);
    std::lock_guard lock(mutex_);
    // Declared after the lock, so it is destroyed first and the statement is reset while the mutex
    // is still held. The other operations keep this order too.
    Use use(*get_);
    use.text(1, key);
    int rc = sqlite3_step(use.stmt);
    // The value is copied into the result before `use` resets the statement.
    if (rc == SQLITE_ROW) return columnText(use.stmt, 0);
    if (rc == SQLITE_DONE) return std::nullopt;
    throw StorageError("The device storage cannot be read.");
  }

  // Inserts or overwrites in one statement, so a key has one row and its time stamp moves with the
  // value. Key and value are checked before the lock is taken.
  void set(std::string_view key, std::string_view value) override {
    runtime::checkStorageKey(key);
    runtime::checkStorageValue(value);
    std::lock_guard lock(mutex_);
    Use use(*set_);
    use.text(1, key);
    use.text(2, value);
    sqlite3_bind_int64(use.stmt, 3, nowMs_());
    if (sqlite3_step(use.stmt) != SQLITE_DONE) throw StorageError("The device storage cannot be written.");
  }

  void remove(std::string_view key) override {
    runtime::checkStorageKey(key);
    std::lock_guard lock(mutex_);
    Use use(*remove_);
    use.text(1, key);
    // Deleting a key that is absent also ends in SQLITE_DONE, so it counts as success.
    if (sqlite3_step(use.stmt) != SQLITE_DONE) throw StorageError("The device storage cannot be written.");
  }

  std::vector<std::pair<std::string, std::string>> list(std::string_view prefix) override {
    // A prefix is checked for length alone here, not with the full key check.
    if (prefix.size() > runtime::MAX_STORAGE_KEY_BYTES) throw StorageError("Invalid storage key.");
    std::lock_guard lock(mutex_);
    Use use(*list_);
    use.text(1, prefix);
    // The limit cuts the result without an error, so callers get the first entries in key order.
    sqlite3_bind_int64(use.stmt, 2, static_cast<sqlite3_int64>(runtime::MAX_STORAGE_LIST_ENTRIES));
    std::vector<std::pair<std::string, std::string>> out;
    for (int rc; (rc = sqlite3_step(use.stmt)) != SQLITE_DONE;) {
      if (rc != SQLITE_ROW) throw StorageError("The device storage cannot be read.");
      out.emplace_back(columnText(use.stmt, 0), columnText(use.stmt, 1));
    }
    return out;
  }

 private:
  int exec(const char* sql) { return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr); }

  // An empty file is a valid empty database to SQLite, so a newly created one passes. The argument
  // 1 stops the check at the first problem, and a sound file answers with the single row "ok".
  bool soundDatabase() {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db_, "PRAGMA quick_check(1)", -1, &stmt, nullptr) != SQLITE_OK) return false;
    bool ok = sqlite3_step(stmt) == SQLITE_ROW && columnText(stmt, 0) == "ok";
    sqlite3_finalize(stmt);
    return ok;
  }

  // Statements go before the connection, because close_v2 keeps a connection alive while
  // statements remain. Clearing `db_` makes a second call harmless.
  void close() {
    get_.reset();
    set_.reset();
    remove_.reset();
    list_.reset();
    if (db_ != nullptr) sqlite3_close_v2(db_);
    db_ = nullptr;
  }

  std::function<std::int64_t()> nowMs_;
  sqlite3* db_ = nullptr;
  std::mutex mutex_;
  std::unique_ptr<Statement> get_, set_, remove_, list_;
};

}  // namespace

std::filesystem::path defaultStoragePath() {
  const char* data = std::getenv("XDG_DATA_HOME");
  // A relative or empty value is passed over: XDG_DATA_HOME=data with HOME=/home/u gives
  // /home/u/.local/share/kirav-sh/storage.sqlite3.
  if (data != nullptr && data[0] == '/') return std::filesystem::path(data) / "kirav-sh" / "storage.sqlite3";
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] == '/') {
    return std::filesystem::path(home) / ".local" / "share" / "kirav-sh" / "storage.sqlite3";
  }
  throw StorageError("No folder for the device storage: set HOME or XDG_DATA_HOME.");
}

std::unique_ptr<runtime::KeyValueStore> openDeviceStorage(const std::filesystem::path& path,
                                                          std::function<std::int64_t()> nowMs) {
  return std::make_unique<SqliteStore>(path, std::move(nowMs));
}

// Creates the store on first use. It lives behind a pointer, so the reference stays valid while
// other windows come and go, until closeWindow is called for this label. The mutex guards the map,
// not the use of the returned store.
runtime::KeyValueStore& TabStorages::forWindow(std::string_view label) {
  std::lock_guard lock(mutex_);
  auto it = windows_.find(label);
  if (it == windows_.end()) {
    it = windows_.emplace(std::string(label), std::make_unique<runtime::MemoryKeyValueStore>()).first;
  }
  return *it->second;
}

// Destroys the store, so references to it must no longer be used. An unknown label does nothing,
// and asking for a closed label again starts with an empty store.
void TabStorages::closeWindow(std::string_view label) {
  std::lock_guard lock(mutex_);
  auto it = windows_.find(label);
  if (it != windows_.end()) windows_.erase(it);
}

}  // namespace kirav::storage
