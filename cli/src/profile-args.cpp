/*
 * Finds the birth records a command works on, from record files named by options or from a
 * key-value store on disk. readStudyRecords chooses between the two: files go through
 * readProfileFile, the store through storePath and then openRecordStore. Storage errors caught
 * here are thrown again as RecordsError with advice added, and printRecordsError turns such an
 * error into output and an exit status.
 */
#include "profile-args.hpp"

#include <fstream>
#include <system_error>

#include "kirav/storage/storage.hpp"

namespace kirav::cli {

std::filesystem::path storePath(const Options& o) {
  if (auto p = o.get("store")) {
    if (p->empty()) throw UsageError("Option --store needs a file path.");
    return *p;
  }
  try {
    return storage::defaultStoragePath();
  } catch (const runtime::StorageError& e) {
    throw RecordsError(std::string(e.what()) + " Or name a database with --store PATH.");
  }
}

std::unique_ptr<runtime::KeyValueStore> openRecordStore(const Options& o, bool create) {
  const std::filesystem::path path = storePath(o);
  std::error_code ec;
  // With an error code, exists() does not throw: a path that cannot be examined counts as absent,
  // and the caller gets null.
  if (!create && !std::filesystem::exists(path, ec)) return nullptr;
  try {
    return storage::openDeviceStorage(path);
  } catch (const runtime::StorageError& e) {
    throw RecordsError("Cannot open the saved records at " + path.string() + ": " + e.what() +
                       " Check the path, or name another database with --store PATH.");
  }
}

jyotish::JyotishProfile readProfileFile(const std::filesystem::path& path, std::string_view option) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(path, ec);
  // file_size fails for a missing path and the second test turns away directories, so size is used
  // only after both have passed.
  if (ec || !std::filesystem::is_regular_file(path, ec))
    throw RecordsError("Cannot read " + path.string() + " (--" + std::string(option) +
                       "): give the path of a birth record file, as `kirav profile create --json` writes it.");
  if (size > kMaxProfileFileBytes)
    throw RecordsError("The file of --" + std::string(option) + " is larger than 1 MiB: a birth record is a few " +
                       "hundred bytes; check that it is the right file.");
  std::ifstream in(path, std::ios::binary);
  std::string text(static_cast<std::size_t>(size), '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  // The read asks for exactly the size measured above, so a file that has shrunk since then sets
  // the fail bit and is refused.
  if (!in) throw RecordsError("Cannot read " + path.string() + " (--" + std::string(option) + ").");
  auto profile = jyotish::parseJyotishProfile(text);
  if (!profile)
    throw RecordsError("The file of --" + std::string(option) +
                       " is not a valid birth record: create one with `kirav profile create ... --json`.");
  return *profile;
}

StudyRecords readStudyRecords(const Options& o) {
  StudyRecords r;
  const bool files = o.has("profile") || o.has("partner-profile");
  if (files && o.has("store")) throw UsageError("Give either --store or --profile/--partner-profile, not both.");
  if (files) {
    if (auto p = o.get("profile")) r.personal = readProfileFile(*p, "profile");
    if (auto p = o.get("partner-profile")) r.partner = readProfileFile(*p, "partner-profile");
    // With only one of the two options given, the other record stays empty: it is not filled from
    // the store, and order stays unset too.
    return r;
  }
  const auto store = openRecordStore(o, false);
  if (!store) return r;
  try {
    r.personal = jyotish::readJyotishProfile(*store);
    r.partner = jyotish::readJyotishPartnerProfile(*store);
    // Read last because it takes both records; an absent one is passed as a null pointer.
    r.order =
        jyotish::loadPartnerStudyOrder(*store, r.personal ? &*r.personal : nullptr, r.partner ? &*r.partner : nullptr);
  } catch (const runtime::StorageError& e) {
    throw RecordsError(std::string("Cannot read the saved records: ") + e.what());
  }
  return r;
}

int printRecordsError(const Invocation& inv, bool json, const RecordsError& e) {
  if (json) {
    nlohmann::ordered_json j;
    j["error"]["name"] = "RecordsError";
    j["error"]["message"] = e.what();
    printJson(inv.out, j);
  } else {
    inv.err << e.what() << "\n";
  }
  return 1;
}

}  // namespace kirav::cli
