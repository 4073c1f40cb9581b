/*
 * Replaces a file's contents so that a reader finds either the old bytes or the new ones, not a
 * mix. writeFileAtomically fills a randomly named temporary file in the destination's own folder,
 * syncs it, renames it over the destination and then syncs the folder. It reaches the file system
 * through the FileOps it is given, whose methods pass on the results and errno of the POSIX calls.
 */
#include "kirav/runtime/atomic-file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <string_view>

#include "kirav/runtime/bytes.hpp"

namespace kirav::runtime {
namespace {

constexpr std::size_t kTempNameTries = 16;

// Draws 16 random bytes a round; rejected bytes can make another round necessary.
std::string randomAlphanumerics(std::size_t n) {
  static constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::string out;
  while (out.size() < n) {
    std::uint8_t b[16];
    fillRandomBytes(b);
    for (std::uint8_t v : b) {
      // 62 * 4 = 248: reject the top values so every character is equally likely.
      if (v < 248 && out.size() < n) out.push_back(kAlphabet[v % 62]);
    }
  }
  return out;
}

}  // namespace

int FileOps::openDirectory(const std::filesystem::path& dir) {
  return ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}
int FileOps::createExclusive(int dirFd, const std::string& name) {
  // O_EXCL makes a taken name fail with EEXIST, which the retry loop below relies on.
  return ::openat(dirFd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
}
long FileOps::write(int fd, const std::uint8_t* data, std::size_t size) { return ::write(fd, data, size); }
int FileOps::sync(int fd) { return ::fsync(fd); }
int FileOps::renameAt(int dirFd, const std::string& from, const std::string& to) {
  return ::renameat(dirFd, from.c_str(), dirFd, to.c_str());
}
int FileOps::unlinkAt(int dirFd, const std::string& name) { return ::unlinkat(dirFd, name.c_str(), 0); }
int FileOps::close(int fd) { return ::close(fd); }

FileOps& systemFileOps() {
  static FileOps ops;
  return ops;
}

bool writeFileAtomically(const std::filesystem::path& destination, std::span<const std::uint8_t> bytes, FileOps& ops) {
  const std::filesystem::path folder = destination.parent_path();
  const std::string leaf = destination.filename().string();
  // A bare name such as "notes.txt" has no folder part and is refused; "out/" has no leaf.
  if (folder.empty() || leaf.empty()) return false;

  const int dirFd = ops.openDirectory(folder);
  if (dirFd < 0) return false;
  std::string tempName;
  int fd = -1;
  for (std::size_t attempt = 0; attempt < kTempNameTries && fd < 0; ++attempt) {
    tempName = ".tmp" + randomAlphanumerics(6);
    fd = ops.createExclusive(dirFd, tempName);
    // Only a taken name is worth another draw; any other error ends the attempts.
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) {
    ops.close(dirFd);
    return false;
  }

  // Usable only before the rename, while tempName still names the new file.
  auto fail = [&]() {
    ops.close(fd);
    ops.unlinkAt(dirFd, tempName);
    ops.close(dirFd);
    return false;
  };
  std::size_t written = 0;
  while (written < bytes.size()) {
    const long n = ops.write(fd, bytes.data() + written, bytes.size() - written);
    if (n < 0 && errno == EINTR) continue;
    // A write of zero bytes counts as failure, or the loop could spin for ever.
    if (n <= 0) return fail();
    written += static_cast<std::size_t>(n);
  }
  // Sync before renaming, or a crash could leave the destination's name on incomplete data.
  if (ops.sync(fd) != 0) return fail();
  if (ops.renameAt(dirFd, tempName, leaf) != 0) return fail();
  // The new contents are already in place here, so a false result from now on does not mean the
  // old file is still there.
  const bool closed = ops.close(fd) == 0;
  // The rename is durable only once the folder is synced. Some file systems cannot sync a
  // folder at all (EINVAL); that is no failure of ours.
  const bool folderSynced = ops.sync(dirFd) == 0 || errno == EINVAL || errno == ENOTSUP;
  ops.close(dirFd);
  return closed && folderSynced;
}

}  // namespace kirav::runtime
