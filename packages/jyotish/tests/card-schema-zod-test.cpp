// The card result schemas and the card context schema against zod: records generated from
// each schema's description, valid and with one fault each (an extra key, a wrong type, a
// text or list over its bound, an integer out of range, a missing member), must get the same
// verdict and the same defaulted output from both. Skips without node or the zod package.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "kirav/jyotish/catalog.hpp"
#include "kirav/runtime/card-context.hpp"

namespace kirav::jyotish {
namespace {

using runtime::Json;
namespace s = runtime::schema;
using Kind = s::Description::Kind;

const std::filesystem::path kZodDir = std::filesystem::path(KIRAV_SOURCE_ROOT) / "packages/jyotish/tests/zod";

// Builds random records by walking a schema's description, and damages them on request. Every
// choice draws from the one seeded engine, so a build repeats the same records for the same seed,
// and adding or removing a single draw changes all records after it.
class Generator {
 public:
  explicit Generator(uint64_t seed) : rng_(seed) {}
  // Gives 0 to n - 1. Zero is answered without a draw, which avoids a division by zero.
  std::size_t below(std::size_t n) { return n ? rng_() % n : 0; }
  bool chance(int percent) { return int(below(100)) < percent; }

  // Length is counted in UTF-16 units, as JavaScript's string length does, so the byte size can be
  // larger. The two-unit character is used only while two units remain, which keeps the total at
  // exactly n.
  std::string text(std::size_t min, std::size_t max) {
    // One text in twenty has the maximum length, to touch the bound; the others stay within 24
    // units of the minimum. With min equal to max, as mutate calls it, both branches give that
    // length.
    std::size_t n = chance(5) ? max : min + below(std::min<std::size_t>(max - min, 24) + 1);
    static const char* pieces[] = {"a", "Z", " ", "7", "’", "—", "°", "\"", "\\", "\n", "क"};
    std::string out;
    std::size_t units = 0;
    while (units < n) {
      if (units + 2 <= n && chance(3)) {
        out += "😀";  // two UTF-16 units
        units += 2;
      } else {
        out += pieces[below(std::size(pieces))];
        ++units;
      }
    }
    return out;
  }
  std::string isoDateTime() {
    char t[40];
    std::snprintf(t, sizeof t, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", int(1900 + below(200)), int(1 + below(12)),
                  int(1 + below(28)), int(below(24)), int(below(60)), int(below(60)), int(below(1000)));
    std::string out = t;
    // Two deliberate oddities: a day that does not exist and a time without seconds. Ordinary
    // dates stop at day 28, so they exist in every month.
    if (chance(10)) out = "2024-02-30T10:00:00Z";  // no such day
    if (chance(10)) out = "2024-02-29T10:00Z";
    return out;
  }

  Json value(const s::Description& d, std::string_view key = {}) {
    switch (d.kind) {
      case Kind::text:
        // A description of kind text carries only length bounds, so the date shape is chosen by
        // the member's name. The name arrives through objects and anyOf; list items and nullable
        // values are generated without it.
        if (key == "asOf" && inReplay_) return isoDateTime();
        return text(d.text.min, d.text.max);
      case Kind::boolean:
        return chance(50);
      case Kind::number: {
        // Infinite bounds are replaced by a million either way, since interpolating between
        // infinities would not give a usable number.
        const double lo = std::isfinite(d.number.min) ? d.number.min : -1e6,
                     hi = std::isfinite(d.number.max) ? d.number.max : 1e6;
        if (chance(20)) return chance(50) ? lo : hi;
        return lo + (hi - lo) * double(below(10001)) / 10000.0;
      }
      case Kind::integer: {
        if (chance(15)) return chance(50) ? d.integerMin : d.integerMax;
        // Stays within 1000 of the minimum: for 1 to 12 it is 1 + below(12), so both ends can
        // occur. Larger values of a wide range come from the branch above.
        return d.integerMin + int64_t(below(std::size_t(std::min<int64_t>(d.integerMax - d.integerMin, 1000)) + 1));
      }
      case Kind::oneOf:
        return d.texts[below(d.texts.size())];
      case Kind::literal:
        return d.literal;
      case Kind::nullable:
        return chance(30) ? Json(nullptr) : value(d.items[0].describe());
      case Kind::anyOf:
        return value(d.items[below(d.items.size())].describe(), key);
      case Kind::list: {
        const std::size_t n =
            chance(5) ? d.list.max : d.list.min + below(std::min<std::size_t>(d.list.max - d.list.min, 4) + 1);
        Json out = Json::array();
        for (std::size_t i = 0; i < n; ++i) out.push_back(value(d.items[0].describe()));
        return out;
      }
      case Kind::dictionary: {
        Json out = Json::object();
        const std::size_t n = chance(5) ? d.list.max : below(6);
        for (std::size_t i = 0; i < n; ++i) {
          // Some keys look like integers, which JavaScript objects list before other keys. They
          // can repeat and overwrite one another, so the dictionary may end up with fewer than n
          // entries.
          std::string k = chance(20) ? std::to_string(below(40)) : "k" + std::to_string(i) + text(0, 6);
          out[k] = value(d.items[1].describe());
        }
        return out;
      }
      case Kind::object: {
        Json out = Json::object();
        for (const auto& m : d.members) {
          // Leaving out non-required members half the time gives the defaulted output something to
          // fill in.
          if (m.presence != s::Member::Presence::required && chance(50)) continue;
          const bool replay = m.key == "replay";
          if (replay) inReplay_ = true;
          out[m.key] = value(m.schema.describe(), m.key);
          if (replay) inReplay_ = false;
        }
        return out;
      }
      default:
        return Json(nullptr);
    }
  }

  // One fault somewhere in `v` (of description `d`); false when none could be made here.
  bool mutate(Json& v, const s::Description& d) {
    if (d.kind == Kind::object && v.is_object()) {
      // Sometimes go deeper into a present member.
      std::vector<const s::Member*> present;
      for (const auto& m : d.members)
        if (v.contains(m.key)) present.push_back(&m);
      if (!present.empty() && chance(60)) {
        const s::Member* m = present[below(present.size())];
        // When the chosen member cannot be damaged, control drops to the switch and the fault is
        // made at this level.
        if (mutate(v[m->key], m->schema.describe())) return true;
      }
      switch (below(3)) {
        case 0:
          v["stranger" + std::to_string(below(9))] = 1;
          return true;
        case 1:
          for (const auto& m : d.members)
            if (m.presence == s::Member::Presence::required && chance(50)) {
              v.erase(m.key);
              return true;
            }
          // Reached when no required member was picked for removal; a present member is then
          // replaced instead.
          [[fallthrough]];
        default:
          if (present.empty()) return false;
          // The replacement can still be valid, for instance true for a boolean member, so the
          // test compares verdicts and does not assume a refusal.
          v[present[below(present.size())]->key] = chance(50) ? Json(Json::object()) : Json(true);
          return true;
      }
    }
    switch (d.kind) {
      case Kind::text:
        v = chance(70) ? Json(text(d.text.max + 1, d.text.max + 1)) : Json(42);
        return true;
      case Kind::integer:
        v = chance(40) ? Json(d.integerMax + 1) : chance(50) ? Json(d.integerMin - 1) : Json(1.5);
        return true;
      case Kind::number:
        v = std::isfinite(d.number.max) ? Json(d.number.max + 0.5) : Json("7");
        return true;
      case Kind::literal:
      case Kind::oneOf:
        v = "not one of them";
        return true;
      case Kind::list:
        if (v.is_array() && !v.empty() && chance(50)) return mutate(v[below(v.size())], d.items[0].describe());
        if (chance(30)) {
          v = Json("not a list");
          return true;
        }
        v = Json::array();
        for (std::size_t i = 0; i < d.list.max + 1; ++i) v.push_back(value(d.items[0].describe()));
        return true;
      case Kind::dictionary:
        // Fills up from the present size to one over the bound: 3 entries with a maximum of 5 gain
        // extra3, extra4 and extra5, making 6.
        for (std::size_t i = v.size(); i < d.list.max + 1; ++i) v["extra" + std::to_string(i)] = "x";
        return true;
      case Kind::anyOf:
        v = Json::array({Json::object()});
        return true;
      default:
        return false;
    }
  }

 private:
  std::mt19937_64 rng_;
  bool inReplay_ = false;
};

std::optional<std::string> node() {
  for (const char* candidate : {"/usr/bin/node", "/usr/local/bin/node"})
    if (::access(candidate, X_OK) == 0) return std::string(candidate);
  return std::nullopt;
}

TEST(CardSchemas, AgreeWithZodOnGeneratedRecordsAndFaults) {
  const auto binary = node();
  if (!binary || !std::filesystem::exists(kZodDir / "node_modules/zod")) GTEST_SKIP() << "node or zod not installed";
  std::vector<std::pair<std::string, const s::Schema*>> schemas;
  for (const auto& c : jyotishCards()) schemas.emplace_back(c.id, &c.result);
  schemas.emplace_back("card-context", &runtime::kiravChatCardContextSchema());
  Generator gen(14);
  // The process id keeps runs that overlap from sharing a directory.
  const auto dir = std::filesystem::temp_directory_path() / ("kirav-zod-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  std::ofstream lines(dir / "in.jsonl", std::ios::binary);
  int cases = 0, accepted = 0, replays = 0, replayRefused = 0;
  constexpr int kRecords = 5000;
  for (int i = 0; i < kRecords; ++i) {
    const auto& [name, schema] = schemas[i % schemas.size()];
    Json value = gen.value(schema->describe());
    // Odd records are damaged and even ones are left as generated; the verdict is taken
    // afterwards, on the final value.
    if (i % 2) gen.mutate(value, schema->describe());
    const runtime::JsonResult ours = schema->check(value);
    accepted += ours.ok();
    if (name == "card-context" && value.contains("replay")) replays += 1, replayRefused += !ours.ok();
    lines << runtime::writeJson(Json{{"schema", name},
                                     {"value", value},
                                     {"ok", ours.ok()},
                                     {"output", ours.ok() ? ours.value() : Json(nullptr)}})
          << "\n";
    ++cases;
  }
  // Closing flushes the buffer, so the node process started below reads every line.
  lines.close();
  const std::string command = *binary + " " + (kZodDir / "compare.mjs").string() + " " + (dir / "in.jsonl").string() +
                              " " + (dir / "out.json").string();
  // A failed assertion leaves the test here, before the directory is removed, so the input file
  // remains on disk.
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  std::ifstream in(dir / "out.json");
  std::stringstream text;
  text << in.rdbuf();
  std::filesystem::remove_all(dir);
  const Json report = Json::parse(text.str());
  std::printf("figure: card schemas vs zod: %d records (%d accepted), %d disagreements\n", cases, accepted,
              report["disagreements"].get<int>());
  // Without this, a script that read only part of the input could report no disagreements.
  EXPECT_EQ(report["cases"], cases);
  EXPECT_EQ(report["disagreements"], 0) << report["first"].dump(1);
  std::printf("  contexts with a replay: %d, refused %d\n", replays, replayRefused);
  // Agreement means little if nearly everything is accepted or refused. Of 5000 records, between
  // 1667 and 3749 must be accepted.
  EXPECT_GT(accepted, cases / 3);
  EXPECT_LT(accepted, cases * 3 / 4);
}

}  // namespace
}  // namespace kirav::jyotish
