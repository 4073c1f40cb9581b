/*
 * Reads a whole file under a size limit, and writes one through the runtime's atomic writer with a
 * narrowed umask. The two functions share no state, and both report failure as a RecordsError.
 */
#include "report-file.hpp"

#include "kirav/runtime/atomic-file.hpp"
#include "profile-args.hpp"

#include <sys/stat.h>

#include <cstdint>
#include <fstream>
#include <span>
#include <stdexcept>

namespace kirav::cli {

std::string readBoundedFile(const std::filesystem::path& path, std::string_view option, std::size_t maxBytes) {
  std::error_code ec;
  const bool regular = std::filesystem::is_regular_file(path, ec);
  // The size is asked for only when the path is a regular file; a failure of either query ends in
  // the same message.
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
  // Coming up one byte short is the normal case: a 10-byte file gets an 11-byte buffer, and
  // gcount() cuts it back to 10.
  text.resize(static_cast<std::size_t>(in.gcount()));
  // A file measured at exactly maxBytes that has grown since then yields maxBytes + 1 bytes and is
  // refused here.
  if (text.size() > maxBytes)
    throw RecordsError("The file of --" + std::string(option) + " changed while it was read; try again.");
  return text;
}

void writeFileAtomically(const std::filesystem::path& path, std::string_view bytes) {
  // The record holds birth data: owner-only, whatever the umask (the command is single-threaded).
  const mode_t before = ::umask(077);
  const bool written =
      runtime::writeFileAtomically(path, std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
  ::umask(before);
  // The umask is already restored at this point, so the throw does not leave the process with the
  // narrowed one.
  if (!written) throw RecordsError("Cannot write " + path.string() + "; check the folder exists and is writable.");
}

}  // namespace kirav::cli
