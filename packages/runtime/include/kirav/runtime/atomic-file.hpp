#pragma once
// Atomic file writes: a reader of the destination sees the old file or the whole new one, never
// a part, and a failed write leaves the old file as it was.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

namespace kirav::runtime {

// The file operations of the atomic write, so that tests can make any step fail.
class FileOps {
 public:
  virtual ~FileOps() = default;
  // POSIX-style: -1 and errno on failure.
  virtual int openDirectory(const std::filesystem::path& dir);
  virtual int createExclusive(int dirFd, const std::string& name);
  virtual long write(int fd, const std::uint8_t* data, std::size_t size);
  virtual int sync(int fd);
  virtual int renameAt(int dirFd, const std::string& from, const std::string& to);
  virtual int unlinkAt(int dirFd, const std::string& name);
  virtual int close(int fd);
};
FileOps& systemFileOps();

// Writes `bytes` to `destination` through a temporary file created exclusively in the same
// folder (".tmp" and 6 random alphanumerics), a full sync, a rename over the destination and a
// sync of the folder. On any failure the temporary file is removed and the destination is left
// as it was; false then (errno is not meaningful: callers report their own text).
bool writeFileAtomically(const std::filesystem::path& destination, std::span<const std::uint8_t> bytes,
                         FileOps& ops = systemFileOps());

}  // namespace kirav::runtime
