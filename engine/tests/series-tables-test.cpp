// The committed coefficient tables are exactly what the generator writes from the published
// data files, so a hand edit or a stale regeneration cannot slip in.

#include <gtest/gtest.h>

#include <unistd.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

namespace fs = std::filesystem;

std::string readAll(const fs::path& p) {
  // Binary mode keeps line endings as they are, since the comparison is byte for byte.
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(SeriesTables, RegeneratingFromThePublishedDataChangesNoByte) {
  const fs::path data = KIRAV_SHARED_DATA;
  const fs::path python = "/usr/bin/python3";
  if (!fs::exists(data / "vsop87" / "VSOP87D.ear") || !fs::exists(data / "elp2000-82b" / "ELP1") ||
      !fs::exists(data / "iers2010" / "tab5.3a.txt"))
    GTEST_SKIP() << "published data files not present at " << data;
  if (!fs::exists(python)) GTEST_SKIP() << "no " << python;

  const fs::path root = KIRAV_SOURCE_ROOT;
  const fs::path committed = root / "engine" / "src" / "tables";
  const fs::path out = fs::temp_directory_path() / ("kirav-series-" + std::to_string(::getpid()));
  // The process id keeps parallel runs apart, but ids are reused; files left by an earlier run
  // would otherwise be counted as generated.
  fs::remove_all(out);
  const std::string command = python.string() + " '" + (root / "tools" / "gen-series" / "gen_series.py").string() +
                              "' '" + data.string() + "' '" + out.string() + "'";
  // Stops here on failure, because comparing a partial output would only bury the real cause.
  ASSERT_EQ(std::system(command.c_str()), 0) << command;

  int files = 0;
  for (const auto& entry : fs::directory_iterator(out)) {
    ++files;
    const fs::path name = entry.path().filename();
    ASSERT_TRUE(fs::exists(committed / name)) << name << " is generated but not committed";
    // A plain truth test keeps the full text of both tables out of the failure message.
    EXPECT_TRUE(readAll(entry.path()) == readAll(committed / name)) << name << " differs from the generator's output";
  }
  // An empty output directory would pass the loop above without checking anything.
  EXPECT_EQ(files, 4);
  // The reverse direction catches a committed table that the generator has stopped writing.
  for (const auto& entry : fs::directory_iterator(committed))
    EXPECT_TRUE(fs::exists(out / entry.path().filename())) << entry.path().filename() << " is not generated";
  fs::remove_all(out);
}

}  // namespace
