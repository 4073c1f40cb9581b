/*
 * Checks that the in-memory store lists a bounded number of entries in order and refuses
 * ill-formed text, and that both typed readers turn unusable stored text into an empty result.
 */
#include "kirav/runtime/key-value-store.hpp"

#include <gtest/gtest.h>

#include <string>

namespace kr = kirav::runtime;

TEST(MemoryStore, ListIsBoundedAndOrdered) {
  kr::MemoryKeyValueStore store;
  for (std::size_t i = 0; i < kr::MAX_STORAGE_LIST_ENTRIES + 5; ++i) store.set("k." + std::to_string(i), "v");
  // Sorts ahead of the "k." keys, so it would come first if the prefix were ignored.
  store.set("j.before", "v");
  auto listed = store.list("k.");
  EXPECT_EQ(listed.size(), kr::MAX_STORAGE_LIST_ENTRIES);
  EXPECT_EQ(listed.front().first, "k.0");
  store.remove("k.0");
  EXPECT_FALSE(store.get("k.0"));
  EXPECT_THROW(store.set("k.x", "\xC0\x80"), kr::StorageError);  // overlong NUL
}

// Both stored-value readers take a value as absent when it is not strict JSON or nests too deep.
TEST(StoredValues, MalformedOrDeepTextsAreAbsent) {
  kr::MemoryKeyValueStore store;
  // Returns the member count, so "{}" gives a present 0, distinct from absent.
  const kr::StoredSchema<int> plain = [](const nlohmann::json& v) -> std::optional<int> {
    return v.is_object() ? std::optional<int>(static_cast<int>(v.size())) : std::nullopt;
  };
  const auto strict = kr::schema::object({});
  // The explicit lengths keep the NUL and the bytes after it, which a plain literal would lose.
  const std::string texts[] = {std::string("{}\0junk", 7), std::string("{}\0", 3),
                               std::string(65, '[') + std::string(65, ']'),
                               std::string(200'000, '[') + std::string(200'000, ']')};
  for (const auto& text : texts) {
    store.set("k", text);
    EXPECT_FALSE(kr::readStoredValue(store, "k", plain)) << text.size();
    EXPECT_FALSE(kr::readStoredJson(store, "k", strict)) << text.size();
  }
  store.set("k", "{}");
  EXPECT_EQ(kr::readStoredValue(store, "k", plain), 0);
  EXPECT_TRUE(kr::readStoredJson(store, "k", strict));
}
