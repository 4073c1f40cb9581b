// Runs `kirav chart` and `kirav dasha`: the record shapes, the options and the failure
// statuses.

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cmath>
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
  const auto dir = std::filesystem::temp_directory_path() / ("kirav-chart-commands-test-" + std::to_string(::getpid()));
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

class ChartCommands : public ::testing::Test {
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

TEST_F(ChartCommands, ChartJsonIsTheRashiChartRecord) {
  const Result r = kirav(with({"chart"}, {"--houses", "placidus-kp", "--json"}));
  ASSERT_EQ(r.status, 0) << r.err;
  const auto j = nlohmann::ordered_json::parse(r.out);
  std::vector<std::string> keys;
  for (const auto& [k, v] : j.items()) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<std::string>{"divisional", "lagna", "bhava", "planets", "byPlanet"}));
  EXPECT_EQ(j["divisional"], "D1");
  EXPECT_EQ(j["bhava"]["system"], "placidus-kp");
  EXPECT_EQ(j["planets"].size(), 9u);
  EXPECT_EQ(j["byPlanet"]["Moon"], j["planets"][1]);
}

TEST_F(ChartCommands, ChartDrawsTheDiagramBesideTheTable) {
  const Result r = kirav(with({"chart"}));
  ASSERT_EQ(r.status, 0) << r.err;
  for (const char* text : {"| Meena ", "| Mesha ", "Graha", "Nakshatra", "Dignity", "Lagna", "Ketu", "D1 Rashi"})
    EXPECT_NE(r.out.find(text), std::string::npos) << text;
  const Result d9 = kirav(with({"chart"}, {"--varga", "D9"}));
  ASSERT_EQ(d9.status, 0) << d9.err;
  EXPECT_NE(d9.out.find("D9 Navamsa"), std::string::npos);
}

TEST_F(ChartCommands, DivisionalJsonHasLagnaRashiAndPlanets) {
  for (const char* id : {"D9", "D60"}) {
    const Result r = kirav(with({"chart"}, {"--varga", id, "--json"}));
    ASSERT_EQ(r.status, 0) << r.err;
    const auto j = nlohmann::ordered_json::parse(r.out);
    EXPECT_EQ(j["divisional"], id);
    EXPECT_TRUE(j.contains("lagnaRashi"));
    EXPECT_EQ(j["planets"].size(), 9u);
  }
}

TEST_F(ChartCommands, DashaJsonFollowsTheLevelsAsked) {
  const Result one = kirav(with({"dasha"}, {"--levels", "1", "--json"}));
  ASSERT_EQ(one.status, 0) << one.err;
  const auto j1 = nlohmann::ordered_json::parse(one.out);
  EXPECT_EQ(j1["mahaDashas"].size(), 9u);
  EXPECT_FALSE(j1["mahaDashas"][0].contains("antarDashas"));
  const Result three = kirav(with({"dasha"}, {"--levels", "3", "--as-of", "2030-01-01", "--json"}));
  ASSERT_EQ(three.status, 0) << three.err;
  const auto j3 = nlohmann::ordered_json::parse(three.out);
  const auto& antar = j3["mahaDashas"][1]["antarDashas"][0];
  EXPECT_EQ(antar["pratyantarDashas"].size(), 9u);
  EXPECT_EQ(antar["pratyantarDashas"][8]["endDate"], antar["endDate"]);
  for (const char* system : {"ashtottari", "yogini", "chara", "narayan"}) {
    const Result r = kirav(with({"dasha"}, {"--system", system, "--levels", "1", "--json"}));
    ASSERT_EQ(r.status, 0) << system << r.err;
    EXPECT_TRUE(nlohmann::ordered_json::parse(r.out).contains("mahaDashas")) << system;
  }
}

TEST_F(ChartCommands, BadInputGetsAClearErrorAndStatus) {
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* message;
  } cases[] = {
      {with({"chart"}, {"--houses", "koch", "--json"}), 2,
       "unknown house system \"koch\"; expected one of whole-sign, equal, placidus-kp"},
      {with({"chart"}, {"--varga", "D8", "--json"}), 2, "unknown divisional \"D8\""},
      {with({"chart"}, {"--node", "apparent", "--json"}), 2, "unknown node type \"apparent\""},
      {{"chart", "--birth", "1899-12-31", "--lat", "0", "--lon", "0", "--json"},
       2,
       "Date must be between 1900 and 2100 for astronomical accuracy, got year 1899"},
      {{"chart", "--birth", "2000-01-01", "--lat", "north", "--lon", "0", "--json"}, 64, "--lat needs a number"},
      {{"chart", "--birth", "2000-01-01", "--lon", "0", "--json"}, 64, "Missing option --lat."},
      {with({"chart"}, {"--lat2", "1", "--json"}), 64, "Unknown option --lat2."},
      {with({"dasha"}, {"--system", "kalachakra", "--json"}), 64, "--system must be one of"},
      {with({"dasha"}, {"--system", "yogini", "--levels", "3", "--json"}), 64, "needs vimshottari"},
      {with({"dasha"}, {"--levels", "4", "--json"}), 64, "--levels must be 1, 2 or 3"},
      {with({"dasha"}, {"--as-of", "soon", "--json"}), 2, "Invalid Date: soon"},
      {{"dasha", "--birth", "2101-01-01", "--lat", "0", "--lon", "0", "--json"}, 2, "got year 2101"},
      {{"dasha", "--birth", "2000-01-01", "--lat", "95", "--lon", "0", "--json"}, 2, "Latitude must be"},
  };
  for (const auto& c : cases) {
    const Result r = kirav(c.args);
    EXPECT_EQ(r.status, c.status) << c.args[0] << " " << r.out << r.err;
    const auto j = nlohmann::ordered_json::parse(r.out, nullptr, false);
    ASSERT_TRUE(j.is_object()) << r.out;
    EXPECT_NE(j["error"]["message"].get<std::string>().find(c.message), std::string::npos) << r.out;
  }
}

}  // namespace
