// Serving an asset must not allocate: the table is static and the bytes are decompressed once.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "kirav/shell/assets.hpp"

namespace {
std::atomic<long> gAllocations{0};
thread_local bool tCounting = false;
}  // namespace

// The replacements pair malloc with free; GCC cannot see that they belong together.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t size) {
  if (tCounting) ++gAllocations;
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace kirav::shell {
namespace {

TEST(AssetLookup, AllocatesNothingOnceDecompressed) {
  decompressAllAssets();
  const char* requests[] = {"/", "/index.html", "/a/deep/link?with=query#and-fragment", "/assets/none.js"};
  std::size_t served = 0;
  tCounting = true;
  for (int round = 0; round < 100; ++round) {
    for (const char* r : requests) served += assetBytes(lookupAsset(r)).size();
    for (const auto& a : allAssets()) served += assetBytes(lookupAsset(a.path)).size();
  }
  tCounting = false;
  EXPECT_EQ(gAllocations.load(), 0);
  EXPECT_GT(served, 0u);
}

}  // namespace
}  // namespace kirav::shell
