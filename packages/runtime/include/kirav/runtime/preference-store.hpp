#pragma once
// One small store per stored preference record ("public-reader.layers.v1" and the like): a
// snapshot the views read, listeners told on every change, a load on the first subscription,
// and writes that run in order on the core executor. Reading never blocks on storage trouble:
// a record that cannot be read keeps the defaults in effect with `error` Load, which the page
// shows as the recovery notice ("Something went wrong", "Try again") whose action is retry().
//
// Storage calls are synchronous (SQLite on the core thread, bounded by its busy time-out), so
// the store needs no time-out of its own; the writes are still posted as tasks so that a
// burst of changes shows at once and `pending` can be observed between them.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "kirav/runtime/executor.hpp"
#include "kirav/runtime/json-text.hpp"
#include "kirav/runtime/key-value-store.hpp"

namespace kirav::runtime {

enum class PreferenceError { None, Load, Save };

// "load", "save" or "" (None), as the page's snapshot carries it.
inline const char* preferenceErrorName(PreferenceError error) {
  switch (error) {
    case PreferenceError::Load:
      return "load";
    case PreferenceError::Save:
      return "save";
    case PreferenceError::None:
      break;
  }
  return "";
}

template <typename T>
struct PreferenceSnapshot {
  T config;
  bool ready = false;    // loaded (or fallen back to the defaults after a retry)
  bool pending = false;  // a write is under way (only with trackPending)
  PreferenceError error = PreferenceError::None;
};

template <typename T>
struct PreferenceStoreOptions {
  std::string key;  // the versioned storage key
  T defaults;
  // The strict check of a stored record: the record as the store holds it, or nothing when
  // it breaks any rule (then the whole record is invalid).
  std::function<std::optional<T>(const Json&)> read;
  // The stored form of a record; read(write(x)) must accept every record read gives.
  std::function<Json(const T&)> write;
  // Called when the key is absent: a record to use and save instead of the defaults (a
  // migration from an older key), or nothing.
  std::function<std::optional<T>()> restore;
  bool trackPending = false;
};

template <typename T>
class PreferenceStore {
 public:
  using Listener = std::function<void()>;

  // `executor` runs the writes; every call must come from the executor's thread.
  PreferenceStore(Executor& executor, std::shared_ptr<KeyValueStore> storage, PreferenceStoreOptions<T> options)
      : core_(std::make_shared<Core>(executor, std::move(storage), std::move(options))) {}

  const PreferenceSnapshot<T>& getSnapshot() const { return core_->snapshot; }

  // The first subscription loads the record (on this call, before returning).
  std::size_t subscribe(Listener listener) {
    const std::size_t id = core_->nextListener++;
    core_->listeners.emplace(id, std::move(listener));
    if (!core_->loadStarted) load();
    return id;
  }
  void unsubscribe(std::size_t id) { core_->listeners.erase(id); }

  // Reads the record: absent gives restore() (saved) or the defaults; unreadable or invalid
  // gives the defaults with error Load and ready false (changes wait for a retry).
  void load() { core_->load(false); }

  // Applies `update` to the current record when ready; a result that read() rejects is
  // ignored. Shown at once, then written. Returns whether it applied.
  bool change(const std::function<T(const T&)>& update) { return core_->change(update); }

  // When ready, writes the current record again (the last write failed); otherwise reloads,
  // this time falling back to the defaults (written back) when the record is invalid.
  void retry() {
    if (core_->snapshot.ready) {
      core_->enqueueWrite();
    } else {
      core_->load(true);
    }
  }

 private:
  struct Core : std::enable_shared_from_this<Core> {
    Core(Executor& e, std::shared_ptr<KeyValueStore> s, PreferenceStoreOptions<T> o)
        : executor(e), storage(std::move(s)), options(std::move(o)) {
      snapshot.config = options.defaults;
    }

    void notify() {
      // A listener may unsubscribe itself (or another) while being told.
      std::map<std::size_t, Listener> copy = listeners;
      for (auto& [id, listener] : copy) {
        if (listeners.count(id)) listener();
      }
    }

    std::optional<T> check(const T& value) const {
      try {
        return options.read(options.write(value));
      } catch (const nlohmann::json::exception&) {
        return std::nullopt;
      }
    }

    void load(bool fallback) {
      loadStarted = true;
      std::optional<std::string> text;
      bool unreadable = false;
      try {
        text = storage->get(options.key);
      } catch (const StorageError&) {
        unreadable = true;
      }
      std::optional<T> value;
      if (!unreadable && text) {
        JsonResult parsed = parseJson(*text, JsonLimits{MAX_STORAGE_VALUE_BYTES, 64});
        if (parsed) {
          try {
            value = options.read(parsed.value());
          } catch (const nlohmann::json::exception&) {
          }
        }
      }
      const bool absent = !unreadable && !text;
      if (value) {
        settle(std::move(*value), false);
      } else if (absent) {
        std::optional<T> restored = options.restore ? options.restore() : std::nullopt;
        if (restored) restored = check(*restored);
        if (restored) {
          settle(std::move(*restored), true);
        } else {
          settle(options.defaults, false);
        }
      } else if (fallback) {
        settle(options.defaults, true);
      } else {
        snapshot.config = options.defaults;
        snapshot.ready = false;
        snapshot.error = PreferenceError::Load;
        notify();
      }
    }

    void settle(T value, bool save) {
      snapshot.config = std::move(value);
      snapshot.ready = true;
      snapshot.error = PreferenceError::None;
      if (save) {
        enqueueWrite();  // notifies
      } else {
        notify();
      }
    }

    bool change(const std::function<T(const T&)>& update) {
      if (!snapshot.ready) return false;
      std::optional<T> next = check(update(snapshot.config));
      if (!next) return false;
      snapshot.config = std::move(*next);
      enqueueWrite();
      return true;
    }

    // Serialises now (the record as shown) and writes in a posted task; tasks run in order.
    void enqueueWrite() {
      const std::uint64_t seq = ++lastWrite;
      std::string text = writeJson(options.write(snapshot.config));
      ++outstanding;
      if (options.trackPending) snapshot.pending = true;
      notify();
      executor.post([weak = this->weak_from_this(), seq, text = std::move(text)] {
        auto self = weak.lock();
        if (self) self->finishWrite(seq, text);
      });
    }

    void finishWrite(std::uint64_t seq, const std::string& text) {
      bool failed = false;
      try {
        storage->set(options.key, text);
      } catch (const StorageError&) {
        failed = true;
      }
      --outstanding;
      if (seq == lastWrite) {
        snapshot.error = failed ? PreferenceError::Save : PreferenceError::None;
      }
      if (outstanding == 0) snapshot.pending = false;
      notify();
    }

    Executor& executor;
    std::shared_ptr<KeyValueStore> storage;
    PreferenceStoreOptions<T> options;
    PreferenceSnapshot<T> snapshot;
    std::map<std::size_t, Listener> listeners;
    std::size_t nextListener = 1;
    std::uint64_t lastWrite = 0;
    std::size_t outstanding = 0;
    bool loadStarted = false;
  };

  std::shared_ptr<Core> core_;
};

// The store of one preference record (see PreferenceStore).
template <typename T>
std::unique_ptr<PreferenceStore<T>> createPreferenceStore(Executor& executor, std::shared_ptr<KeyValueStore> storage,
                                                          PreferenceStoreOptions<T> options) {
  return std::make_unique<PreferenceStore<T>>(executor, std::move(storage), std::move(options));
}

}  // namespace kirav::runtime
