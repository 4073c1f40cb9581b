#include "kirav/runtime/key-value-store.hpp"

#include <gtest/gtest.h>

#include <string>

namespace kr = kirav::runtime;

TEST(MemoryStore, ListIsBoundedAndOrdered) {
  kr::MemoryKeyValueStore store;
  for (std::size_t i = 0; i < kr::MAX_STORAGE_LIST_ENTRIES + 5; ++i) store.set("k." + std::to_string(i), "v");
  store.set("j.before", "v");
  auto listed = store.list("k.");
  EXPECT_EQ(listed.size(), kr::MAX_STORAGE_LIST_ENTRIES);
  EXPECT_EQ(listed.front().first, "k.0");
  store.remove("k.0");
  EXPECT_FALSE(store.get("k.0"));
  EXPECT_THROW(store.set("k.x", "\xC0\x80"), kr::StorageError);  // overlong NUL
}
