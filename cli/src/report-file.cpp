#include "report-file.hpp"

#include "profile-args.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <stdexcept>

namespace kirav::cli {

std::string readBoundedFile(const std::filesystem::path& path, std::string_view option, std::size_t maxBytes) {
  std::error_code ec;
  const bool regular = std::filesystem::is_regular_file(path, ec);
  const auto size = regular ? std::filesystem::file_size(path, ec) : 0;
  if (!regular || ec)
    throw RecordsError("Cannot read " + path.string() + " (--" + std::string(option) +
                       "): give the path of an existing file.");
  if (size > maxBytes)
    throw RecordsError("The file of --" + std::string(option) + " is larger than " +
                       std::to_string(maxBytes / (1024 * 1024)) + " MiB; check that it is the right file.");
  std::ifstream in(path, std::ios::binary);
  // Read one byte past the bound, so a file that grew after the size check is still refused.
  std::string text(static_cast<std::size_t>(size) + 1, '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  if (in.bad()) throw RecordsError("Cannot read " + path.string() + " (--" + std::string(option) + ").");
  text.resize(static_cast<std::size_t>(in.gcount()));
  if (text.size() > maxBytes)
    throw RecordsError("The file of --" + std::string(option) + " changed while it was read; try again.");
  return text;
}

void writeFileAtomically(const std::filesystem::path& path, std::string_view bytes) {
  const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
  std::string temp = (folder / ("." + path.filename().string() + ".XXXXXX")).string();
  const int fd = ::mkstemp(temp.data());
  auto fail = [&](const char* what) -> void {
    const std::string reason = std::strerror(errno);
    throw RecordsError(std::string("Cannot write ") + path.string() + " (" + what + ": " + reason +
                       "); check the folder exists and is writable.");
  };
  if (fd < 0) fail("create");
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ::close(fd);
      ::unlink(temp.c_str());
      fail("write");
    }
    done += static_cast<std::size_t>(n);
  }
  if (::fsync(fd) != 0) {
    ::close(fd);
    ::unlink(temp.c_str());
    fail("sync");
  }
  ::close(fd);
  if (::rename(temp.c_str(), path.c_str()) != 0) {
    ::unlink(temp.c_str());
    fail("rename");
  }
  // The rename itself is durable once the folder is synced.
  if (const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY); dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
}

}  // namespace kirav::cli
