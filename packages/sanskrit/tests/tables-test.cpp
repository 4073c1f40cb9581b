// The committed scheme tables are exactly what the generator writes from the locked maps.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// Binary mode keeps line endings untouched for an exact comparison. A file that cannot be opened
// gives an empty string, not an error.
std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace

TEST(SchemeTables, RegeneratedTablesEqualTheCommittedOnes) {
#ifndef KIRAV_GEN_TRANSLIT
  GTEST_SKIP() << "no toml++: the generator is not built";
#else
  fs::path maps = fs::path(KIRAV_GEN_TRANSLIT_DIR) / "node_modules/@indic-transliteration/common_maps";
  if (!fs::exists(maps)) GTEST_SKIP() << "no tools/gen-translit/node_modules (run npm ci there)";
  // The process id keeps test runs going on at the same time from writing to one file.
  fs::path out = fs::temp_directory_path() / ("kirav-scheme-data-" + std::to_string(::getpid()) + ".cpp");
  // The quotes keep a path with spaces as one shell argument.
  std::string cmd = std::string(KIRAV_GEN_TRANSLIT) + " '" + maps.string() + "' '" + out.string() + "'";
  ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
  std::string fresh = slurp(out),
              committed = slurp(fs::path(KIRAV_SOURCE_ROOT) / "packages/sanskrit/src/scheme-data.cpp");
  fs::remove(out);
  // Two unreadable files would both read as empty and compare equal, so emptiness is checked
  // first.
  EXPECT_FALSE(fresh.empty());
  // Comparing inside EXPECT_TRUE keeps a mismatch from printing both whole files.
  EXPECT_TRUE(fresh == committed) << "packages/sanskrit/src/scheme-data.cpp is stale: run " << cmd
                                  << " with packages/sanskrit/src/scheme-data.cpp as the output";
#endif
}
