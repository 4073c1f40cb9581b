// Preference stores over a real temporary SQLite file, and over a store that fails on demand.

#include "kirav/runtime/preference-store.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "kirav/storage/storage.hpp"

namespace kr = kirav::runtime;
namespace ks = kirav::storage;
namespace fs = std::filesystem;

namespace {

// The member values are the defaults the tests expect whenever stored text is missing or refused.
struct Prefs {
  bool focus = false;
  int fontSize = 24;
  bool operator==(const Prefs&) const = default;
};

// Accepts a text whole or not at all: one unknown member, wrong type or size out of range gives no
// value. A missing member keeps its default, so {"focus":true} reads as true and 24.
std::optional<Prefs> readPrefs(const kr::Json& value) {
  if (!value.is_object()) return std::nullopt;
  for (const auto& [k, v] : value.items()) {
    if (k != "focus" && k != "fontSize") return std::nullopt;
  }
  Prefs p;
  if (value.contains("focus")) {
    if (!value["focus"].is_boolean()) return std::nullopt;
    p.focus = value["focus"].get<bool>();
  }
  if (value.contains("fontSize")) {
    if (!value["fontSize"].is_number_integer()) return std::nullopt;
    p.fontSize = value["fontSize"].get<int>();
    // Both ends are allowed: 12 and 48 pass, 11 and 49 do not.
    if (p.fontSize < 12 || p.fontSize > 48) return std::nullopt;
  }
  return p;
}

// Writes both members even when they equal the defaults, so the tests can compare the stored text
// exactly.
kr::Json writePrefs(const Prefs& p) { return kr::Json{{"focus", p.focus}, {"fontSize", p.fontSize}}; }

constexpr const char* kKey = "test.prefs.v1";

// Options shared by the tests, with the pending flag off unless asked for. A test that needs
// `restore` sets it on the returned value.
kr::PreferenceStoreOptions<Prefs> options(bool trackPending = false) {
  return {kKey, Prefs{}, readPrefs, writePrefs, nullptr, trackPending};
}

// Passes through to a real store, failing reads or writes while told to.
class FlakyStore final : public kr::KeyValueStore {
 public:
  explicit FlakyStore(std::shared_ptr<kr::KeyValueStore> inner) : inner_(std::move(inner)) {}
  std::optional<std::string> get(std::string_view key) override {
    if (failReads) throw kr::StorageError("read failed");
    return inner_->get(key);
  }
  void set(std::string_view key, std::string_view value) override {
    // Counted before the failure check, so refused attempts are included.
    ++writes;
    if (failWrites || failNext > 0) {
      // With `failNext` at 1, the first write drops it to 0 and throws, and the next one passes.
      if (failNext > 0) --failNext;
      throw kr::StorageError("write failed");
    }
    inner_->set(key, value);
  }
  void remove(std::string_view key) override { inner_->remove(key); }
  std::vector<std::pair<std::string, std::string>> list(std::string_view prefix) override {
    return inner_->list(prefix);
  }
  bool failReads = false;
  bool failWrites = false;
  int failNext = 0;  // fail this many writes, then pass
  int writes = 0;

 private:
  std::shared_ptr<kr::KeyValueStore> inner_;
};

// Gives each test a fresh database in its own folder. `sqlite_` and `flaky_` lead to the same
// data, so a test can write through the failing store and look at the result through the real one.
class PreferenceStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the X characters in place, so this must be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/kirav-prefs-test-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    sqlite_ = std::shared_ptr<kr::KeyValueStore>(ks::openDeviceStorage(dir_ / "storage.sqlite3"));
    flaky_ = std::make_shared<FlakyStore>(sqlite_);
  }
  void TearDown() override {
    sqlite_.reset();
    // `flaky_` holds a reference to the SQLite store too, so both must go before the database
    // closes and its folder is removed.
    flaky_.reset();
    fs::remove_all(dir_);
  }

  fs::path dir_;
  std::shared_ptr<kr::KeyValueStore> sqlite_;
  std::shared_ptr<FlakyStore> flaky_;
  // Runs posted work when runPending is called, which lets a test look at the state between a
  // change and its write.
  kr::ManualExecutor executor_;
};

TEST_F(PreferenceStoreTest, StoredTextsThatFailTheCheckGiveTheDefaultsWithALoadError) {
  struct Case {
    const char* stored;
    bool ready;
    Prefs config;
  };
  const Case cases[] = {
      {nullptr, true, Prefs{}},                                    // absent: defaults, nothing to recover
      {R"({"focus":true,"fontSize":30})", true, Prefs{true, 30}},  // valid
      {R"({"focus":true})", true, Prefs{true, 24}},                // members default one by one
      {"not json", false, Prefs{}},
      {R"({"focus":"yes"})", false, Prefs{}},
      {R"({"focus":true,"extra":1})", false, Prefs{}},  // strict: unknown member
      {R"({"fontSize":1000})", false, Prefs{}},
      {"[]", false, Prefs{}},
  };
  for (const auto& c : cases) {
    if (c.stored) {
      // Goes straight to the database, past writePrefs, so that broken text can be stored.
      sqlite_->set(kKey, c.stored);
    } else {
      // Needed so that a null row does not find text from an earlier test case.
      sqlite_->remove(kKey);
    }
    auto store = kr::createPreferenceStore(executor_, sqlite_, options());
    int told = 0;
    // Subscribing is what loads here: no call to load() comes before the snapshot is read, and the
    // listener is told once.
    store->subscribe([&] { ++told; });
    const auto& s = store->getSnapshot();
    EXPECT_EQ(s.ready, c.ready) << (c.stored ? c.stored : "absent");
    EXPECT_EQ(s.config, c.config) << (c.stored ? c.stored : "absent");
    EXPECT_EQ(s.error, c.ready ? kr::PreferenceError::None : kr::PreferenceError::Load);
    EXPECT_EQ(told, 1);
    // Not ready: a change waits for the retry; the retry writes the defaults back.
    if (!c.ready) {
      // The change is refused while the stored text is unread, so it cannot overwrite that text
      // before a retry.
      EXPECT_FALSE(store->change([](Prefs p) {
        p.focus = true;
        return p;
      }));
      store->retry();
      executor_.runPending();
      EXPECT_TRUE(store->getSnapshot().ready);
      EXPECT_EQ(store->getSnapshot().error, kr::PreferenceError::None);
      // The refused change left no trace: `focus` is false again, and the bad text is replaced by
      // the defaults.
      EXPECT_EQ(sqlite_->get(kKey), R"({"focus":false,"fontSize":24})");
    }
  }
}

TEST_F(PreferenceStoreTest, ChangesShowAtOnceAndAreWrittenInOrder) {
  auto store = kr::createPreferenceStore(executor_, sqlite_, options(true));
  store->subscribe([] {});
  // All three changes are made before the executor runs, so the visible value runs ahead of the
  // stored one.
  for (int size : {20, 22, 26}) {
    EXPECT_TRUE(store->change([size](Prefs p) {
      p.fontSize = size;
      return p;
    }));
    EXPECT_EQ(store->getSnapshot().config.fontSize, size);
  }
  EXPECT_TRUE(store->getSnapshot().pending);
  // An invalid result is ignored and writes nothing.
  EXPECT_FALSE(store->change([](Prefs p) {
    p.fontSize = 2;
    return p;
  }));
  // Three writes were posted for four changes, since size 2 is below 12 and was refused. They run
  // in order, so 26 is what stays stored.
  EXPECT_EQ(executor_.runPending(), 3u);
  EXPECT_FALSE(store->getSnapshot().pending);
  EXPECT_EQ(sqlite_->get(kKey), R"({"focus":false,"fontSize":26})");
  // A second store over the same file reads what the first wrote.
  auto again = kr::createPreferenceStore(executor_, sqlite_, options());
  // Loads without a subscriber, the other way to fill the snapshot.
  again->load();
  EXPECT_EQ(again->getSnapshot().config, (Prefs{false, 26}));
}

TEST_F(PreferenceStoreTest, AFailingStoreKeepsTheChangeVisibleAndRetryWritesIt) {
  auto store = kr::createPreferenceStore(executor_, flaky_, options());
  store->subscribe([] {});
  flaky_->failWrites = true;
  store->change([](Prefs p) {
    p.focus = true;
    return p;
  });
  executor_.runPending();
  EXPECT_EQ(store->getSnapshot().error, kr::PreferenceError::Save);
  // The failed write does not roll the setting back; the user's choice stays visible beside the
  // error.
  EXPECT_TRUE(store->getSnapshot().config.focus);
  flaky_->failWrites = false;
  // Once the store accepts writes again, retry posts the visible value, which reaches the file
  // when the executor runs.
  store->retry();
  executor_.runPending();
  EXPECT_EQ(store->getSnapshot().error, kr::PreferenceError::None);
  EXPECT_EQ(sqlite_->get(kKey), R"({"focus":true,"fontSize":24})");

  // Only the latest write speaks: a failed write followed by a good one ends clear.
  flaky_->failNext = 1;
  store->change([](Prefs p) {
    p.fontSize = 30;
    return p;
  });
  store->change([](Prefs p) {
    p.fontSize = 31;
    return p;
  });
  executor_.runPending();
  // Zero shows that the write of 30 really failed, so the clear error below comes from the later
  // write of 31.
  EXPECT_EQ(flaky_->failNext, 0);
  EXPECT_EQ(store->getSnapshot().error, kr::PreferenceError::None);

  // A store that cannot be read: defaults, load error, and the retry recovers once it reads.
  flaky_->failReads = true;
  auto unreadable = kr::createPreferenceStore(executor_, flaky_, options());
  unreadable->subscribe([] {});
  EXPECT_EQ(unreadable->getSnapshot().error, kr::PreferenceError::Load);
  EXPECT_EQ(unreadable->getSnapshot().config, Prefs{});
  flaky_->failReads = false;
  // After a load error retry reads again, and the result is visible without running the executor.
  // The 31 and the earlier `focus` show that the file, not the defaults, was read.
  unreadable->retry();
  EXPECT_TRUE(unreadable->getSnapshot().ready);
  EXPECT_EQ(unreadable->getSnapshot().config, (Prefs{true, 31}));
}

TEST_F(PreferenceStoreTest, LatestFailingWriteSetsTheErrorEvenAfterAnEarlierSuccess) {
  auto store = kr::createPreferenceStore(executor_, flaky_, options());
  store->subscribe([] {});
  store->change([](Prefs p) {
    p.fontSize = 30;
    return p;
  });
  executor_.runPending();
  // Set after the first write has landed, so 30 is stored and 32 is refused. The error follows the
  // later write, and the file keeps 30.
  flaky_->failWrites = true;
  store->change([](Prefs p) {
    p.fontSize = 32;
    return p;
  });
  executor_.runPending();
  EXPECT_EQ(store->getSnapshot().error, kr::PreferenceError::Save);
  EXPECT_EQ(sqlite_->get(kKey), R"({"focus":false,"fontSize":30})");
}

TEST_F(PreferenceStoreTest, AnAbsentKeyIsRestoredFromAnOlderRecordAndSaved) {
  auto opts = options();
  // Stands in for an older record; it is used because the key is absent, and the restored value is
  // then written under the key.
  opts.restore = [] { return std::optional<Prefs>(Prefs{true, 40}); };
  auto store = kr::createPreferenceStore(executor_, sqlite_, opts);
  store->subscribe([] {});
  executor_.runPending();
  EXPECT_EQ(store->getSnapshot().config, (Prefs{true, 40}));
  EXPECT_EQ(sqlite_->get(kKey), R"({"focus":true,"fontSize":40})");

  // A restored record that breaks the rules is not used.
  sqlite_->remove(kKey);
  // Size 400 is above 48, so the restored value fails the same rules as stored text. The defaults
  // apply and nothing is written, which leaves the key absent.
  opts.restore = [] { return std::optional<Prefs>(Prefs{true, 400}); };
  auto bad = kr::createPreferenceStore(executor_, sqlite_, opts);
  bad->load();
  executor_.runPending();
  EXPECT_EQ(bad->getSnapshot().config, Prefs{});
  EXPECT_FALSE(sqlite_->get(kKey));
}

TEST_F(PreferenceStoreTest, WritesPostedBeforeTheStoreGoesAwayAreDropped) {
  auto store = kr::createPreferenceStore(executor_, sqlite_, options());
  store->subscribe([] {});
  store->change([](Prefs p) {
    p.focus = true;
    return p;
  });
  // The write is posted but has not run when the store is destroyed. Running the executor
  // afterwards must neither touch the destroyed store nor write the key.
  store.reset();
  executor_.runPending();
  EXPECT_FALSE(sqlite_->get(kKey));
}

}  // namespace
