// The atomic write: each step made to fail in turn leaves the destination as it was and no
// temporary file behind; a success replaces it whole.

#include "kirav/runtime/atomic-file.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>

#include "kirav/runtime/bytes.hpp"

namespace kr = kirav::runtime;

namespace {

enum class Step { none, create, write, shortWrite, sync, rename };

// Fails at the one step it was built with and passes the other calls on to the real FileOps.
// Because the steps before the failure really touch the disk, a temporary file can exist by then
// and its removal is truly put to the test.
class FailingOps : public kr::FileOps {
 public:
  explicit FailingOps(Step step) : step_(step) {}
  int createExclusive(int dirFd, const std::string& name) override {
    if (step_ == Step::create) return fail(EACCES);
    return FileOps::createExclusive(dirFd, name);
  }
  long write(int fd, const std::uint8_t* data, std::size_t size) override {
    if (step_ == Step::write) return fail(ENOSPC);
    // The first call really writes half the data and returns that smaller count, so the writer has
    // to call again for the rest, and the second call fails with EIO. A writer that took the short
    // count for success would put a truncated file in place.
    if (step_ == Step::shortWrite) return written_++ ? fail(EIO) : FileOps::write(fd, data, size / 2);
    return FileOps::write(fd, data, size);
  }
  int sync(int fd) override {
    if (step_ == Step::sync) return fail(EIO);
    return FileOps::sync(fd);
  }
  int renameAt(int dirFd, const std::string& from, const std::string& to) override {
    if (step_ == Step::rename) return fail(EXDEV);
    return FileOps::renameAt(dirFd, from, to);
  }

 private:
  // Reports failure as the POSIX calls do, with errno set and -1 returned.
  static int fail(int error) {
    errno = error;
    return -1;
  }
  Step step_;
  int written_ = 0;
};

std::string contentOf(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

TEST(AtomicFile, AFailedStepKeepsTheOldFileAndLeavesNoTemporary) {
  struct Case {
    const char* name;
    Step step;
    bool ok;
  };
  const Case cases[] = {{"success", Step::none, true},       {"create fails", Step::create, false},
                        {"write fails", Step::write, false}, {"short write, then fails", Step::shortWrite, false},
                        {"sync fails", Step::sync, false},   {"rename fails", Step::rename, false}};
  for (const auto& c : cases) {
    // A new folder for each case keeps the file count below free of leftovers from another case.
    const auto dir = std::filesystem::temp_directory_path() / ("kirav-atomic-" + kr::randomUuid());
    std::filesystem::create_directories(dir);
    const auto dest = dir / "report.pdf";
    // The unnamed stream closes at the end of this statement, so "old" is on disk before the
    // atomic write starts.
    std::ofstream(dest, std::ios::binary) << "old";
    FailingOps ops(c.step);
    const std::string fresh(100000, 'n');
    EXPECT_EQ(kr::writeFileAtomically(dest, kr::bytesOf(fresh), ops), c.ok) << c.name;
    EXPECT_EQ(contentOf(dest), c.ok ? fresh : "old") << c.name;
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir)) ++files;
    // The destination alone makes one; a temporary file left behind would make two.
    EXPECT_EQ(files, 1u) << c.name;
    std::filesystem::remove_all(dir);
  }
  EXPECT_FALSE(kr::writeFileAtomically("report.pdf", kr::bytesOf("x")));  // no folder named
  EXPECT_FALSE(kr::writeFileAtomically("/nonexistent-folder/report.pdf", kr::bytesOf("x")));
}
