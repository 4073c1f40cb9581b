#pragma once
// Files of the report commands: bounded reads, and writes that never leave a half-written file
// where the old one was (a temporary file in the same folder, a full sync, then a rename).

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace kirav::cli {

// The whole file, or RecordsError naming the option and what to do when it cannot be
// read, is not a regular file or is larger than `maxBytes`.
std::string readBoundedFile(const std::filesystem::path& path, std::string_view option, std::size_t maxBytes);

// Writes `bytes` to `path` atomically; RecordsError naming the path on failure, the old
// file (if any) kept as it was.
void writeFileAtomically(const std::filesystem::path& path, std::string_view bytes);

}  // namespace kirav::cli
