#pragma once
// The birth records the study commands read: the saved records in the window's database
// (--store PATH for another) or a record file (--profile FILE, --partner-profile FILE).

#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "command.hpp"
#include "kirav/jyotish/profile.hpp"
#include "kirav/runtime/key-value-store.hpp"

namespace kirav::cli {

inline constexpr std::size_t kMaxProfileFileBytes = 1024 * 1024;

// A failure of the records (a missing or invalid file, a store that cannot be opened): its
// message says what to do; exit status 1.
struct RecordsError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// --store PATH, else the window's database ($XDG_DATA_HOME/kirav-sh/storage.sqlite3).
std::filesystem::path storePath(const Options& o);
// Opens the store. `create`: false gives nothing when the file does not exist yet (a read
// then finds no records and leaves no file behind).
std::unique_ptr<runtime::KeyValueStore> openRecordStore(const Options& o, bool create);

// One record from a JSON file of at most kMaxProfileFileBytes.
jyotish::JyotishProfile readProfileFile(const std::filesystem::path& path, std::string_view option);

struct StudyRecords {
  std::optional<jyotish::JyotishProfile> personal, partner;
  std::optional<std::string> order;  // the established pairing order of the saved pair
};
// --profile FILE and --partner-profile FILE when given, the saved records otherwise (an
// invalid saved record reads as absent).
StudyRecords readStudyRecords(const Options& o);

// Prints a RecordsError as the command line prints its failures; returns exit status 1.
int printRecordsError(const Invocation& inv, bool json, const RecordsError& e);

}  // namespace kirav::cli
