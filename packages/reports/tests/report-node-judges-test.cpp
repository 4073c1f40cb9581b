// The report records and file names against judges we did not write: the version 1 and 2
// records as JSON Schema judged by ajv, and file names by Node's own NFC, Unicode categories
// and calendar. Records are generated valid and with one fault each; both sides must give the
// same verdict (KIRAV_LARGE_SWEEP=1 runs ten times as many). Skips without node or ajv.

#include <gtest/gtest.h>
#include <unicode/uchar.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>

#include "kirav/engine/time-zones.hpp"
#include "kirav/reports/document-facts.hpp"
#include "kirav/reports/report-filename.hpp"
#include "kirav/reports/report-job.hpp"
#include "kirav/runtime/js-string.hpp"

namespace kirav::reports {
namespace {

using runtime::Json;

const std::filesystem::path kNodeDir = std::filesystem::path(KIRAV_SOURCE_ROOT) / "packages/reports/tests/node";

int sweepSize(int base) {
  const char* large = std::getenv("KIRAV_LARGE_SWEEP");
  return large && std::string_view(large) == "1" ? base * 10 : base;
}

// Looks only at these two fixed paths, not at PATH; an empty result makes the tests skip.
std::optional<std::string> node() {
  for (const char* candidate : {"/usr/bin/node", "/usr/local/bin/node"})
    if (::access(candidate, X_OK) == 0) return std::string(candidate);
  return std::nullopt;
}

// Runs a judge over one record per line and returns its output lines.
std::vector<std::string> judge(const std::string& script, const std::vector<std::string>& args,
                               const std::vector<std::string>& lines) {
  // The process id keeps test processes that run at once out of each other's files. Calls within
  // one process reuse the name, so they must not overlap.
  const auto dir = std::filesystem::temp_directory_path() / ("kirav-report-judge-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  {
    // The enclosing braces close the stream, so the file is complete before the judge reads it.
    std::ofstream in(dir / "in.jsonl", std::ios::binary);
    for (const auto& l : lines) in << l << "\n";
  }
  // Callers must have checked node() already, since an empty result cannot be dereferenced here.
  std::string command = *node() + " " + (kNodeDir / script).string();
  for (const auto& a : args) command += " " + a;
  command += " " + (dir / "in.jsonl").string() + " > " + (dir / "out.txt").string();
  const int status = std::system(command.c_str());
  std::ifstream out(dir / "out.txt");
  std::vector<std::string> result;
  for (std::string line; std::getline(out, line);) result.push_back(line);
  std::filesystem::remove_all(dir);
  // Comes after the directory is removed, so a failing judge leaves no files behind. It is an
  // EXPECT because ASSERT works only in functions that return void.
  EXPECT_EQ(status, 0) << command;
  return result;
}

// Builds random valid records, which breakJob and breakPrepared then spoil in one place. All draws
// come from one engine, so the seed fixes the whole sequence, and an added or reordered draw
// shifts the records after it.
class Generator {
 public:
  explicit Generator(uint64_t seed) : rng_(seed) {}
  // Gives 0 to n - 1, and 0 for an empty range, where the modulo would divide by zero.
  std::size_t below(std::size_t n) { return n ? rng_() % n : 0; }
  bool chance(int percent) { return int(below(100)) < percent; }
  double between(double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng_); }

  // A text of exactly `units` UTF-16 units with astral characters, quotes and Devanagari.
  std::string text(std::size_t units) {
    // Each piece must be one UTF-16 unit, whatever its length in UTF-8, because n goes up by one
    // for it.
    static const char* pieces[] = {"a", "Z", " ", "7", "’", "\"", "\\", "\n", "क", "ि", "é"};
    std::string out;
    std::size_t n = 0;
    while (n < units) {
      // The emoji is a surrogate pair and takes two units; with one unit left it is passed over,
      // so the text cannot overshoot.
      if (n + 2 <= units && chance(5)) {
        out += "😀";
        n += 2;
      } else {
        out += pieces[below(std::size(pieces))];
        ++n;
      }
    }
    return out;
  }
  // About one text in twenty has the full allowed length; the others stay at 30 units or fewer,
  // which keeps the records small.
  std::string shortText(std::size_t max) { return text(chance(5) ? max : below(std::min<std::size_t>(max, 30) + 1)); }
  std::string isoInstant() {
    const int64_t t = int64_t(between(-8e12, 8e12));
    // About 3 in 100 lie within 1,000 days of the last instant an ECMAScript Date can hold, where
    // the year is written with a sign and six digits.
    return engine::toIsoString(chance(3) ? int64_t(8.64e15) - int64_t(below(1000)) * 86'400'000 : t);
  }

  Json job() {
    static const char* zones[] = {"Asia/Kolkata", "UTC", "America/Argentina/Buenos_Aires", "Europe/Paris"};
    static const char* kinds[] = {"one-page", "guidebook", "d1-phaladesh"};
    Json profile = Json::object();
    profile["name"] = shortText(2000);
    if (chance(60)) profile["gender"] = chance(50) ? "female" : "male";
    profile["birthDate"] = isoInstant();
    // Now and then takes the exact ends of the range, which a uniform draw would hardly ever hit.
    profile["latitude"] = chance(5) ? (chance(50) ? 90.0 : -90.0) : between(-90, 90);
    profile["longitude"] = chance(5) ? (chance(50) ? 180 : -180) : between(-180, 180);
    profile["timezone"] = zones[below(std::size(zones))];
    // below(2881) gives 0 to 2880, so the offset covers -1440 to 1440 with both ends.
    profile["timezoneOffsetMinutes"] = int(below(2881)) - 1440;
    profile["location"] = shortText(4000);
    Json j = Json::object();
    j["version"] = 1;
    j["kind"] = kinds[below(3)];
    j["profile"] = std::move(profile);
    j["asOf"] = isoInstant();
    return j;
  }

  // One fault a schema can state (no zone database, no calendar arithmetic).
  void breakJob(Json& j) {
    // p refers into j, so a fault that erases profile must not use p afterwards.
    Json& p = j["profile"];
    // Only the chosen entry runs, so a record gets one fault and the other entries spend no random
    // draws.
    const std::vector<std::function<void()>> faults = {
        [&] { j["version"] = chance(50) ? Json(2) : Json("1"); },
        [&] { j["kind"] = chance(50) ? "One-page" : "poster"; },
        [&] { j["extra"] = nullptr; },
        [&] { p["age"] = 3; },
        [&] { j.erase(chance(50) ? "asOf" : "profile"); },
        [&] {
          // gender is not in the list because a job without it is still valid.
          static const char* keys[] = {
              "name", "birthDate", "latitude", "longitude", "timezone", "timezoneOffsetMinutes", "location"};
          p.erase(keys[below(std::size(keys))]);
        },
        [&] { p["name"] = text(2001); },
        [&] { p["location"] = text(4001); },
        [&] { p["timezone"] = chance(50) ? std::string() : std::string(101, 'a'); },
        [&] { p["gender"] = chance(50) ? "other" : "Female"; },
        [&] { p["latitude"] = chance(50) ? 90.000001 : -91.0; },
        [&] { p["longitude"] = chance(50) ? "77.2" : Json(180.5); },
        [&] { p["timezoneOffsetMinutes"] = chance(50) ? Json(330.5) : Json(1441); },
        [&] { p["name"] = 5; },
        [&] {
          Json& date = chance(50) ? p["birthDate"] : j["asOf"];
          const std::string t = date.get<std::string>();
          // From 1970-01-02T00:00:00.000Z this makes either 1970-01-02T00:00:00Z, by cutting the
          // last five characters, or 1970-01-02T00:00:00.000+00:00. Both still name the same
          // instant, so only the form is at fault.
          date = chance(50) ? t.substr(0, t.size() - 5) + "Z" : t.substr(0, t.size() - 1) + "+00:00";
        },
        [&] { j["asOf"] = Json::array(); },
    };
    faults[below(faults.size())]();
  }

  // In a valid result one of data and error is null and the other is not.
  Json result() {
    if (chance(30)) return {{"data", nullptr}, {"error", shortText(4000)}};
    return {{"data", chance(50) ? Json{{"x", 1}} : Json::array({1, "a"})}, {"error", nullptr}};
  }
  Json entries(std::size_t min, std::size_t max) {
    Json list = Json::array();
    const std::size_t n = min + below(max - min + 1);
    for (std::size_t i = 0; i < n; ++i) list.push_back({{"id", text(1 + below(40))}, {"result", result()}});
    return list;
  }
  Json prepared() {
    // The sizes drawn here reach the limits: 16 charts, 10 studies, 5000 date paths, 20 keys in a
    // path and 100 units in a key. breakPrepared goes one past them, so the two have to change
    // together.
    Json r = Json::object();
    r["version"] = 2;
    r["job"] = job();
    r["filename"] = text(1 + below(chance(5) ? 4000 : 60));
    r["natal"] = {{"divisional", "D1"}};
    r["birthPanchang"] = result();
    r["charts"] = entries(2, 16);
    r["studies"] = entries(3, 10);
    r["dashaReference"] = result();
    r["partner"] = nullptr;
    Json paths = Json::array();
    const std::size_t n = chance(2) ? 5000 : below(40);
    for (std::size_t i = 0; i < n; ++i) {
      Json path = Json::array();
      const std::size_t keys = 1 + below(chance(10) ? 20 : 5);
      for (std::size_t k = 0; k < keys; ++k) path.push_back(text(1 + below(chance(10) ? 100 : 8)));
      paths.push_back(std::move(path));
    }
    r["datePaths"] = std::move(paths);
    if (chance(30)) r["research"] = Json::object();
    return r;
  }
  void breakPrepared(Json& r) {
    // The indexes 0 and 1 used below exist because a valid record has at least two charts and
    // three studies.
    const std::vector<std::function<void()>> faults = {
        [&] { r["version"] = 1; },
        [&] { breakJob(r["job"]); },
        [&] { r["filename"] = chance(50) ? std::string() : text(4001); },
        [&] { r["natal"] = Json::array(); },
        [&] { r["partner"] = Json::object(); },
        [&] { r["research"] = "research"; },
        [&] { r["unknown"] = 1; },
        [&] { r.erase("datePaths"); },
        [&] { r["charts"] = chance(50) ? entries(1, 1) : entries(17, 17); },
        [&] { r["studies"] = chance(50) ? entries(2, 2) : entries(11, 11); },
        [&] { r["charts"][0]["id"] = chance(50) ? std::string() : text(41); },
        [&] { r["studies"][1]["extra"] = true; },
        [&] { r["birthPanchang"].erase("error"); },
        [&] { r["dashaReference"]["error"] = chance(50) ? Json(3) : Json(text(4001)); },
        [&] { r["charts"][1]["result"]["more"] = 1; },
        [&] { r["datePaths"].push_back(Json::array()); },
        [&] { r["datePaths"].push_back(Json(std::vector<std::string>(21, "k"))); },
        [&] { r["datePaths"].push_back({""}); },
        [&] { r["datePaths"].push_back({text(101)}); },
        [&] {
          r["datePaths"].push_back({"a", 1});
        },
        [&] {
          // Fills the list up to 5001 with valid one-key paths, so its length is the only fault.
          Json& paths = r["datePaths"];
          while (paths.size() <= 5000) paths.push_back({"natal"});
        },
    };
    faults[below(faults.size())]();
  }

 private:
  std::mt19937_64 rng_;
};

// Only ReportJobError counts as a refusal; any other exception escapes and fails the test.
bool ourJobVerdict(const Json& j) {
  try {
    (void)readNativeReportJob(j);
    return true;
  } catch (const ReportJobError&) {
    return false;
  }
}

TEST(ReportSchemas, AjvAgreesOnJobsAndPreparedRecords) {
  if (!node() || !std::filesystem::exists(kNodeDir / "node_modules/ajv")) GTEST_SKIP() << "node or ajv not installed";
  const int count = sweepSize(5000);
  for (const std::string kind : {"job", "prepared"}) {
    Generator gen(kind == "job" ? 71 : 72);
    std::vector<std::string> lines;
    std::vector<bool> ours;
    int accepted = 0;
    for (int i = 0; i < count; ++i) {
      Json value = kind == "job" ? gen.job() : gen.prepared();
      // Odd records are broken and even ones left valid, so about half should be accepted.
      if (i % 2) kind == "job" ? gen.breakJob(value) : gen.breakPrepared(value);
      // validate returns an error or nothing, so an empty result means accepted. Jobs are judged
      // by the full reader, prepared records by their schema alone.
      const bool ok = kind == "job" ? ourJobVerdict(value) : !preparedReportSchema().validate(value).has_value();
      ours.push_back(ok);
      accepted += ok;
      lines.push_back(runtime::writeJson(value));
    }
    const auto verdicts = judge("judge-records.mjs", {kind}, lines);
    // Has to stop the test on a mismatch, as verdicts are paired with records by index below.
    ASSERT_EQ(verdicts.size(), lines.size()) << kind;
    int disagreements = 0;
    for (std::size_t i = 0; i < lines.size(); ++i)
      if ((verdicts[i] == "1") != ours[i]) {
        if (++disagreements <= 3)
          ADD_FAILURE() << kind << " record " << i << ": ours " << ours[i] << ", ajv " << verdicts[i] << "\n"
                        << lines[i].substr(0, 2000);
      }
    std::printf("figure: %s records vs ajv: %d records (%d accepted), %d disagreements\n", kind.c_str(), count,
                accepted, disagreements);
    // With 5000 records the accepted count must lie above 1666 and below 3750. Without these
    // bounds a generator whose records were nearly all refused, or all accepted, could still agree
    // with ajv and prove little.
    EXPECT_GT(accepted, count / 3);
    EXPECT_LT(accepted, count * 3 / 4);
  }
}

// Code points assigned in Unicode 15.0 (ICU 72's own version), so both sides know them.
class NameGenerator {
 public:
  explicit NameGenerator(uint64_t seed) : rng_(seed) {
    const UVersionInfo limit = {15, 0, 0, 0};
    for (UChar32 c = 0x20; c <= 0x10FFFF; ++c) {
      if (c >= 0xD800 && c <= 0xDFFF) continue;
      if (u_charType(c) == U_UNASSIGNED || u_charType(c) == U_PRIVATE_USE_CHAR) continue;
      UVersionInfo age;
      u_charAge(c, age);
      // The version is an array of bytes with the major number first, so a byte comparison puts
      // versions in order.
      if (std::memcmp(age, limit, sizeof age) > 0) continue;
      (c < 0x3000 ? common_ : rare_).push_back(static_cast<char32_t>(c));
    }
  }
  std::string name() {
    std::string out;
    // One name in ten has 70 to 109 code points, on both sides of the cut at 80; the rest have 0
    // to 23, the empty name included.
    const std::size_t n = rng_() % 100 < 10 ? 70 + rng_() % 40 : rng_() % 24;
    for (std::size_t i = 0; i < n; ++i) {
      // Code points below 0x3000 are far fewer than the rest and would seldom turn up in a single
      // pool, so they are drawn three times in four.
      const auto& pool = rng_() % 100 < 75 ? common_ : rare_;
      char32_t c = pool[rng_() % pool.size()];
      if (rng_() % 100 < 15) c = U" -_.,'()\u0301\u093f\u00b2"[rng_() % 12];  // separators, marks, a digit sign
      runtime::appendUtf8(out, c);
    }
    return out;
  }
  std::size_t below(std::size_t n) { return rng_() % n; }

 private:
  std::mt19937_64 rng_;
  std::vector<char32_t> common_, rare_;
};

TEST(ReportFilename, NodeGivesTheSameNames) {
  if (!node()) GTEST_SKIP() << "node not installed";
  constexpr int count = 20000;
  NameGenerator gen(2027);
  // Some of these are not whole hours from UTC, such as Kathmandu at 5:45 and Chatham at 12:45, so
  // the local day changes at odd UTC times.
  static const char* zones[] = {"Asia/Kolkata",    "America/New_York", "Europe/Berlin",    "Australia/Adelaide",
                                "Pacific/Chatham", "Asia/Kathmandu",   "America/St_Johns", "UTC",
                                "Africa/Nairobi"};
  static const char* kinds[] = {"one-page", "guidebook", "d1-phaladesh"};
  std::vector<std::string> lines, ours;
  for (int i = 0; i < count; ++i) {
    // 1950..2030, where the zone histories of the two databases agree.
    const engine::Instant birth =
        -631152000000 + int64_t(gen.below(80u * 365)) * 86'400'000 + int64_t(gen.below(86'400)) * 1000;
    const std::string iso = engine::toIsoString(birth);
    const std::string zone = zones[gen.below(std::size(zones))];
    const std::string kind = kinds[gen.below(3)];
    const std::string name = gen.name();
    lines.push_back(runtime::writeJson({{"name", name}, {"birthDate", iso}, {"timezone", zone}, {"kind", kind}}));
    // Kept as JSON text, the form in which the judge's lines are compared, so quoting and escapes
    // must agree too.
    ours.push_back(runtime::writeJson(kundaliReportFilename(name, iso, zone, kind)));
  }
  const auto theirs = judge("judge-filenames.mjs", {}, lines);
  ASSERT_EQ(theirs.size(), ours.size());
  int disagreements = 0;
  // Every mismatch is counted, but only the first five are printed.
  for (std::size_t i = 0; i < ours.size(); ++i)
    if (theirs[i] != ours[i] && ++disagreements <= 5)
      ADD_FAILURE() << lines[i] << "\n ours " << ours[i] << "\n node " << theirs[i];
  std::printf("figure: file names vs Node: %d names, %d disagreements\n", count, disagreements);
}

}  // namespace
}  // namespace kirav::reports
