// Device storage on a real temporary SQLite file.

#include "kirav/storage/storage.hpp"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace kr = kirav::runtime;
namespace ks = kirav::storage;
namespace fs = std::filesystem;

namespace {

// Gives each test its own temporary folder and a database path inside it. The `kirav-sh` folder in
// that path is not created here, so a test that opens the store straight away also relies on
// openDeviceStorage to make the missing parent.
class StorageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/kirav-storage-test-XXXXXX";
    // mkdtemp overwrites the X's in place, so the pattern has to be a writable array and not a
    // pointer to a literal.
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    path_ = dir_ / "kirav-sh" / "storage.sqlite3";
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Writes through SQLite directly, as another program (or a damaged write) would.
  void rawExec(const std::string& sql) {
    sqlite3* db = nullptr;
    // A failed ASSERT here leaves just this helper; the calling test carries on with its next
    // statement.
    ASSERT_EQ(sqlite3_open(path_.c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
  }

  // Reads the main database file alone. Pages still waiting in the `-wal` side file would not show
  // up, so callers compare after the store is closed.
  std::string fileText() {
    std::ifstream in(path_, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  fs::path dir_;
  fs::path path_;
};

struct Profile {
  std::string name;
  int version = 0;
};

// Accepts exactly a string `name` plus `version` 1. The object check comes first because `value()`
// throws on other JSON types. With two members required,
// `{"name":"Asha","version":1,"extra":true}` has size 3 and is refused, and a stray key in place
// of `version` falls back to 0 and is refused too.
std::optional<Profile> profileSchema(const nlohmann::json& value) {
  if (!value.is_object() || value.size() != 2 || !value.contains("name") || !value["name"].is_string() ||
      value.value("version", 0) != 1) {
    return std::nullopt;
  }
  return Profile{value["name"], 1};
}

}  // namespace

TEST_F(StorageTest, ValuesSurviveReopeningAndCarryTheirTime) {
  {
    // The fixed clock ends in 123, so a time cut to whole seconds would be caught by the column
    // check below.
    auto store = ks::openDeviceStorage(path_, [] { return std::int64_t{1700000000123}; });
    store->set("jyotish.profile.v1", R"({"name":"A","version":1})");
    store->set("panchang.settings.v1", "{}");
    // Setting the same key twice must replace the value and not fail on the duplicate.
    store->set("panchang.settings.v1", R"({"x":1})");
  }
  // The inner scope has destroyed the first store, so these reads can only be answered from the
  // file.
  auto store = ks::openDeviceStorage(path_);
  EXPECT_EQ(store->get("jyotish.profile.v1"), R"({"name":"A","version":1})");
  EXPECT_EQ(store->get("panchang.settings.v1"), R"({"x":1})");
  EXPECT_FALSE(store->get("labs.history.v1"));
  store->remove("panchang.settings.v1");
  // Removing a key that was never stored must pass without an error.
  store->remove("never.stored.v1");
  EXPECT_FALSE(store->get("panchang.settings.v1"));

  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path_.c_str(), &db), SQLITE_OK);
  sqlite3_stmt* stmt = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT updated_ms FROM kv WHERE key = 'jyotish.profile.v1'", -1, &stmt, nullptr),
            SQLITE_OK);
  ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
  EXPECT_EQ(sqlite3_column_int64(stmt, 0), 1700000000123);
  sqlite3_finalize(stmt);
  // WAL mode is recorded in the database file itself, which is why this plain connection can see
  // what the store chose.
  ASSERT_EQ(sqlite3_prepare_v2(db, "PRAGMA journal_mode", -1, &stmt, nullptr), SQLITE_OK);
  ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
  EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)), "wal");
  sqlite3_finalize(stmt);
  sqlite3_close(db);

  struct stat info {};
  ASSERT_EQ(stat(path_.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(StorageTest, ListsByPrefixInKeyOrder) {
  auto store = ks::openDeviceStorage(path_);
  // Inserted out of order, so the result has to be sorted by the store. `labsx.other.v1` shares
  // `labs` but not the dot, so a match that ignored the dot would return three keys.
  for (const char* key : {"labs.layers.v1", "labs.history.v1", "labsx.other.v1", "public-reader.layers.v1"}) {
    store->set(key, "1");
  }
  auto labs = store->list("labs.");
  ASSERT_EQ(labs.size(), 2u);
  EXPECT_EQ(labs[0].first, "labs.history.v1");
  EXPECT_EQ(labs[1].first, "labs.layers.v1");
  EXPECT_EQ(store->list("").size(), 4u);
  EXPECT_TRUE(store->list("panchang.").empty());
  // LIKE-style wild cards are plain characters in a prefix.
  EXPECT_TRUE(store->list("labs%").empty());
  EXPECT_TRUE(store->list("l_bs.").empty());
}

TEST_F(StorageTest, KeysAndValuesAreBounded) {
  auto store = ks::openDeviceStorage(path_);
  // In turn: empty, one byte over the limit, a control character, bytes that are not UTF-8, and an
  // embedded NUL. The last needs its length of 3 given, or the string would stop at the NUL and
  // become the valid key `a`.
  const std::string badKeys[] = {"", std::string(kr::MAX_STORAGE_KEY_BYTES + 1, 'k'), "a\nb", "\xFF\xFE",
                                 std::string("a\0b", 3)};
  for (const auto& key : badKeys) {
    EXPECT_THROW(store->set(key, "1"), kr::StorageError) << key;
    EXPECT_THROW(store->get(key), kr::StorageError) << key;
  }
  EXPECT_THROW(store->set("big.value.v1", std::string(kr::MAX_STORAGE_VALUE_BYTES + 1, 'v')), kr::StorageError);
  // 0xC3 starts a two-byte UTF-8 sequence whose second byte is absent.
  EXPECT_THROW(store->set("bad.utf8.v1", "\xC3"), kr::StorageError);
  // Exactly the maximum sizes are accepted; together with the `+ 1` cases above this pins both
  // limits.
  store->set(std::string(kr::MAX_STORAGE_KEY_BYTES, 'k'), std::string(kr::MAX_STORAGE_VALUE_BYTES, 'v'));
  // SQL in a key or value is only text: parameters are bound, never spliced.
  store->set("x'); DROP TABLE kv; --", "'); DROP TABLE kv; --");
  EXPECT_EQ(store->get("x'); DROP TABLE kv; --"), "'); DROP TABLE kv; --");
}

TEST_F(StorageTest, ConcurrentConnectionsSeeEachOthersWrites) {
  auto first = ks::openDeviceStorage(path_);
  auto second = ks::openDeviceStorage(path_);
  first->set("shared.key.v1", "one");
  EXPECT_EQ(second->get("shared.key.v1"), "one");
  auto writer = [](kr::KeyValueStore* store, const std::string& area) {
    // Each thread writes through its own connection under its own prefix, `a.k0.v1` to `a.k99.v1`
    // and likewise for `b`, so no key is written twice and a lost write shows in the counts.
    for (int i = 0; i < 100; ++i) store->set(area + ".k" + std::to_string(i) + ".v1", std::to_string(i));
  };
  std::thread a(writer, first.get(), "a"), b(writer, second.get(), "b");
  a.join();
  b.join();
  // Each store lists what the other one wrote, so the counts cover visibility across connections
  // as well as the writes.
  EXPECT_EQ(first->list("b.").size(), 100u);
  EXPECT_EQ(second->list("a.").size(), 100u);
}

TEST_F(StorageTest, StoredValuesThatFailTheirSchemaAreAbsent) {
  auto store = ks::openDeviceStorage(path_);
  kr::StoredSchema<Profile> schema = profileSchema;
  store->set("jyotish.profile.v1", R"({"name":"Asha","version":1})");
  auto good = kr::readStoredValue(*store, "jyotish.profile.v1", schema);
  ASSERT_TRUE(good);
  EXPECT_EQ(good->name, "Asha");
  const char* corrupt[] = {"{\"name\":\"Asha\"",
                           "not json",
                           R"({"name":"Asha","version":2})",
                           R"({"name":7,"version":1})",
                           R"({"name":"Asha","version":1,"extra":true})",
                           "[]"};
  for (const char* text : corrupt) {
    // Changes the row behind the store's back. The text is pasted between single quotes, so
    // entries of `corrupt` must not contain one.
    rawExec(std::string("UPDATE kv SET value = '") + text + "' WHERE key = 'jyotish.profile.v1'");
    EXPECT_FALSE(kr::readStoredValue(*store, "jyotish.profile.v1", schema)) << text;
  }
  EXPECT_FALSE(kr::readStoredValue(*store, "jyotish.partner-profile.v1", schema));
}

TEST_F(StorageTest, DamagedDatabaseFileFailsClearlyAndIsKept) {
  // An ofstream does not create folders, so the parent is made by hand before the store is ever
  // opened.
  fs::create_directories(path_.parent_path());
  const std::string garbage = std::string(4096, 'x') + "not a database";
  std::ofstream(path_, std::ios::binary) << garbage;
  try {
    ks::openDeviceStorage(path_);
    // Reached only if opening did not throw. The try block is used in place of EXPECT_THROW so
    // that the message can be checked.
    ADD_FAILURE() << "a damaged file was opened";
  } catch (const kr::StorageError& e) {
    EXPECT_STREQ(e.what(), "The device storage file is damaged or is not a storage database.");
  }
  // The failed open must neither delete, replace nor repair the file.
  EXPECT_EQ(fileText(), garbage);

  // A real database whose pages were overwritten in the middle.
  fs::remove(path_);
  {
    auto store = ks::openDeviceStorage(path_);
    // 200 values of 500 bytes make about 100,000 bytes, well past the range overwritten below.
    for (int i = 0; i < 200; ++i) store->set("k." + std::to_string(i) + ".v1", std::string(500, 'v'));
  }
  std::string bytes = fileText();
  ASSERT_GT(bytes.size(), 8192u);
  // The first 4096 bytes, with the SQLite header, stay intact, so a check of the header alone
  // would not notice this damage.
  for (std::size_t i = 4096; i < 8192; ++i) bytes[i] = '\x5A';
  std::ofstream(path_, std::ios::binary | std::ios::trunc) << bytes;
  EXPECT_THROW(ks::openDeviceStorage(path_), kr::StorageError);
  EXPECT_EQ(fileText(), bytes);
}

TEST(StoragePath, FollowsXdgDataHomeThenHome) {
  const char* savedData = std::getenv("XDG_DATA_HOME");
  const char* savedHome = std::getenv("HOME");
  // Copies are taken because setenv may invalidate the pointers from getenv. Afterwards those
  // pointers serve only as a sign of whether the variable was set.
  std::string data = savedData ? savedData : "", home = savedHome ? savedHome : "";
  setenv("XDG_DATA_HOME", "/data", 1);
  setenv("HOME", "/home/u", 1);
  EXPECT_EQ(ks::defaultStoragePath(), fs::path("/data/kirav-sh/storage.sqlite3"));
  // A relative XDG_DATA_HOME is ignored and the path falls back to HOME.
  setenv("XDG_DATA_HOME", "relative", 1);
  EXPECT_EQ(ks::defaultStoragePath(), fs::path("/home/u/.local/share/kirav-sh/storage.sqlite3"));
  unsetenv("XDG_DATA_HOME");
  unsetenv("HOME");
  EXPECT_THROW(ks::defaultStoragePath(), kr::StorageError);
  // Both variables are unset at this point, so one that was absent at the start simply stays
  // absent.
  if (savedData) setenv("XDG_DATA_HOME", data.c_str(), 1);
  if (savedHome) setenv("HOME", home.c_str(), 1);
}

TEST(TabStorage, EachWindowHasItsOwnMapUntilItCloses) {
  ks::TabStorages tabs;
  tabs.forWindow("main").set("kirav-oauth-storage-probe", "ready");
  EXPECT_EQ(tabs.forWindow("main").get("kirav-oauth-storage-probe"), "ready");
  EXPECT_FALSE(tabs.forWindow("other").get("kirav-oauth-storage-probe"));
  tabs.closeWindow("main");
  // Asking for a closed window's storage again gives an empty map, not the old entries.
  EXPECT_FALSE(tabs.forWindow("main").get("kirav-oauth-storage-probe"));
  EXPECT_THROW(tabs.forWindow("main").set("", "x"), kr::StorageError);
}

TEST_F(StorageTest, StrictSchemaReadsTreatFailingValuesAsAbsent) {
  using namespace kr::schema;
  const Schema settings = object({
      required("version", literal(1)),
      required("city", text({.min = 1, .max = 40, .trim = true})),
  });
  auto store = ks::openDeviceStorage(path_);
  store->set("panchang.settings.v1", R"({"version":1,"city":"  Ujjain "})");
  auto good = kr::readStoredJson(*store, "panchang.settings.v1", settings);
  ASSERT_TRUE(good);
  // The schema's result is returned, not the stored text: `"  Ujjain "` comes back trimmed.
  EXPECT_EQ((*good)["city"], "Ujjain");
  // Wrong version, an unknown member, a city of 41 characters against a maximum of 40, cut-off
  // JSON, and JSON that is not an object.
  const std::string bad[] = {R"({"version":2,"city":"Ujjain"})", R"({"version":1,"city":"Ujjain","x":1})",
                             R"({"version":1,"city":")" + std::string(41, 'c') + R"("})", "{", "null"};
  for (const auto& text : bad) {
    // The store takes text that is not valid JSON; the schema is applied on reading.
    store->set("panchang.settings.v1", text);
    EXPECT_FALSE(kr::readStoredJson(*store, "panchang.settings.v1", settings)) << text;
  }
  EXPECT_FALSE(kr::readStoredJson(*store, "", settings));  // a bad key reads as absent too
}

namespace {

// Uses lstat so that a symbolic link reports its own mode and not its target's. A failure gives 0,
// which matches none of the modes expected here.
unsigned modeOf(const fs::path& path) {
  struct stat info {};
  return lstat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

// Restores the process's umask however the test ends.
struct Umask {
  explicit Umask(mode_t mask) : old(::umask(mask)) {}
  ~Umask() { ::umask(old); }
  mode_t old;
};

}  // namespace

TEST_F(StorageTest, FoldersAndFilesAreTheOwnersAloneWhateverTheUmask) {
  // With a umask of 0 nothing is filtered from new files, so the modes seen below come from the
  // storage code itself.
  Umask open(0);
  const fs::path nested = dir_ / "a" / "b" / "storage.sqlite3";
  {
    auto store = ks::openDeviceStorage(nested);
    store->set("k", "1");
    EXPECT_EQ(modeOf(dir_ / "a"), 0700u);
    EXPECT_EQ(modeOf(dir_ / "a" / "b"), 0700u);
    // Checked while the store is open, since SQLite normally removes the side files when the last
    // connection closes.
    for (const char* suffix : {"", "-wal", "-shm"}) {
      const fs::path file = nested.string() + suffix;
      if (fs::exists(file)) {
        EXPECT_EQ(modeOf(file), 0600u) << suffix;
      }
    }
  }
  // A database and side files left readable by others are tightened when opened.
  for (const char* suffix : {"", "-wal", "-shm"}) {
    const fs::path file = nested.string() + suffix;
    if (fs::exists(file)) fs::permissions(file, fs::perms(0644));
  }
  auto store = ks::openDeviceStorage(nested);
  EXPECT_EQ(store->get("k"), "1");
  for (const char* suffix : {"", "-wal", "-shm"}) {
    const fs::path file = nested.string() + suffix;
    if (fs::exists(file)) {
      EXPECT_EQ(modeOf(file), 0600u) << suffix;
    }
  }
}

TEST_F(StorageTest, PlantedLinksBesideTheDatabaseAreRefused) {
  const fs::path target = dir_ / "elsewhere";
  std::ofstream(target) << "keep";
  for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
    // Starts each round with an empty folder, so exactly one link is present and a refusal can be
    // tied to its suffix.
    fs::remove_all(path_.parent_path());
    fs::create_directories(path_.parent_path());
    fs::create_symlink(target, path_.string() + suffix);
    EXPECT_THROW(ks::openDeviceStorage(path_), kr::StorageError) << suffix;
    std::ifstream in(target);
    std::string text;
    in >> text;
    // Unchanged text shows that the refused open did not truncate the link's target or overwrite
    // its start.
    EXPECT_EQ(text, "keep") << suffix;
  }
}
