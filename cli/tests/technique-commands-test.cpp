// Runs `kirav strength`, `dosha`, `match`, `annual` and `kp`: the record shapes and the
// failure statuses.

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

extern char** environ;

namespace {

struct Result {
  int status = -1;
  std::string out;
  std::string err;
};

std::string slurp(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::filesystem::path binary() {
  const char* dir = std::getenv("KIRAV_BIN_DIR");
  return std::filesystem::path(dir ? dir : "bin") / "kirav";
}

Result kirav(const std::vector<std::string>& args) {
  const auto dir =
      std::filesystem::temp_directory_path() / ("kirav-technique-commands-test-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::string outPath = (dir / "out").string(), errPath = (dir / "err").string();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  const std::string program = binary().string();
  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  Result r;
  pid_t pid = 0;
  if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ) == 0) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  posix_spawn_file_actions_destroy(&actions);
  r.out = slurp(outPath);
  r.err = slurp(errPath);
  std::filesystem::remove_all(dir);
  return r;
}

class TechniqueCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::filesystem::exists(binary())) GTEST_SKIP() << "no kirav binary at " << binary();
  }
};

const std::vector<std::string> kBirth = {"--birth", "1990-05-01T06:30+05:30", "--lat", "28.6139", "--lon", "77.209"};

std::vector<std::string> with(std::initializer_list<std::string> head, std::initializer_list<std::string> tail = {}) {
  std::vector<std::string> out(head);
  out.insert(out.end(), kBirth.begin(), kBirth.end());
  out.insert(out.end(), tail);
  return out;
}

std::vector<std::string> keys(const nlohmann::ordered_json& j) {
  std::vector<std::string> out;
  for (const auto& [k, v] : j.items()) out.push_back(k);
  return out;
}

TEST_F(TechniqueCommands, JsonRecordsOfEachCommand) {
  const struct {
    std::vector<std::string> args;
    std::vector<std::string> keys;
  } cases[] = {
      {with({"strength"}, {"--reductions", "--json"}), {"shadbala", "bhavaBala", "ashtakavarga"}},
      {with({"dosha"}, {"--as-of", "2026-01-01", "--json"}), {"mangal", "pitru", "kaalSarp", "yogas", "sadeSati"}},
      {with({"annual"}, {"--year", "5", "--json"}), {"varshaphala", "yearLordSelection", "tithiPravesha"}},
      {with({"kp"}, {"--json"}), {"cusps", "planets", "significators"}},
      {{"match", "--vara", "1990-05-01T06:30+05:30", "--vara-lat", "28.6", "--vara-lon", "77.2", "--vadhu",
        "1992-08-15T14:00+05:30", "--vadhu-lat", "19.07", "--vadhu-lon", "72.88", "--json"},
       {"matching", "comparison"}},
  };
  for (const auto& c : cases) {
    const Result r = kirav(c.args);
    ASSERT_EQ(r.status, 0) << c.args[0] << ": " << r.err;
    const auto j = nlohmann::ordered_json::parse(r.out);
    EXPECT_EQ(keys(j), c.keys) << c.args[0];
  }
  const auto s = nlohmann::ordered_json::parse(kirav(with({"strength"}, {"--reductions", "--json"})).out);
  int sum = 0;
  for (int v : s["ashtakavarga"]["sarvashtaka"]) sum += v;
  EXPECT_EQ(sum, 337);
  EXPECT_TRUE(s["ashtakavarga"].contains("reduced"));
  const auto m = nlohmann::ordered_json::parse(
      kirav({"match", "--vara", "1990-05-01T06:30+05:30", "--vara-lat", "28.6", "--vara-lon", "77.2", "--vadhu",
             "1992-08-15T14:00+05:30", "--vadhu-lat", "19.07", "--vadhu-lon", "72.88", "--json"})
          .out);
  EXPECT_EQ(m["matching"]["ashtakoot"]["koots"].size(), 8u);
  EXPECT_FALSE(m["matching"]["pathuPorutham"].contains("recommended"));
  EXPECT_EQ(
      m["comparison"]["headline"].get<std::string>().substr(m["comparison"]["headline"].get<std::string>().size() - 4),
      "/100");
}

TEST_F(TechniqueCommands, PolarBirthKeepsTheAshtakavarga) {
  const Result r = kirav({"strength", "--birth", "1990-06-21T12:00Z", "--lat", "78", "--lon", "15", "--json"});
  ASSERT_EQ(r.status, 0) << r.err;
  const auto j = nlohmann::ordered_json::parse(r.out);
  EXPECT_TRUE(j["shadbala"].is_null());
  EXPECT_EQ(j["strengthError"].get<std::string>().substr(0, 10), "NO_SUNRISE");
  EXPECT_EQ(j["ashtakavarga"]["sarvashtaka"].size(), 12u);
}

TEST_F(TechniqueCommands, FailuresAndTheirStatuses) {
  const struct {
    std::vector<std::string> args;
    int status;
    std::string inOutput;
  } cases[] = {
      {with({"annual"}, {"--year", "0", "--json"}), 2,
       "Varshaphala yearAge must be a positive integer (1 = first solar return); got 0"},
      {with({"annual"}, {"--year", "2.5", "--json"}), 2, "got 2.5"},
      {with({"annual"}), 64, "--year"},
      {with({"dosha"}, {"--types", "royal", "--json"}), 2, "unknown yoga type \\\"royal\\\""},
      {with({"dosha"}, {"--node-aspects", "all", "--json"}), 2, "INVALID_INPUT"},
      {with({"strength"}, {"--bogus", "1"}), 64, "--bogus"},
      {{"match", "--vara", "1990-05-01", "--vara-lat", "28", "--vara-lon", "77"}, 64, "--vadhu"},
      {{"strength", "--birth", "1850-01-01", "--lat", "28", "--lon", "77", "--json"}, 2, "INVALID_DATE"},
      {{"kp", "--birth", "1990-01-01", "--lat", "89.9", "--lon", "0", "--json"}, 2, "CIRCUMPOLAR"},
  };
  for (const auto& c : cases) {
    const Result r = kirav(c.args);
    EXPECT_EQ(r.status, c.status) << c.args[0] << " " << r.out << r.err;
    EXPECT_NE((r.out + r.err).find(c.inOutput), std::string::npos) << c.args[0] << ": " << r.out << r.err;
  }
}

TEST_F(TechniqueCommands, HumanTablesNameTheirSections) {
  const struct {
    std::vector<std::string> args;
    std::vector<std::string> texts;
  } cases[] = {
      {with({"strength"}), {"Shadbala (points)", "Bhava bala", "Ashtakavarga (bindus by sign)", "Sarva"}},
      {with({"dosha"}, {"--as-of", "2026-01-01"}),
       {"Mangal Dosha:", "Pitru Dosha:", "Kaal Sarp:", "Yogas", "Sade Sati"}},
      {with({"annual"}, {"--year", "3"}), {"Solar return", "Muntha", "Year lord", "Punya", "Tithi Pravesha"}},
      {with({"kp"}), {"Cusp", "signifies houses"}},
  };
  for (const auto& c : cases) {
    const Result r = kirav(c.args);
    ASSERT_EQ(r.status, 0) << r.err;
    for (const auto& t : c.texts) EXPECT_NE(r.out.find(t), std::string::npos) << c.args[0] << ": " << t;
  }
}

}  // namespace
