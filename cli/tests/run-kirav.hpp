#pragma once
// Runs the real `kirav` binary for the command tests: its exit status and both output
// streams, each captured through a file so a large output never blocks on a pipe.

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

extern char** environ;

namespace cli_test {

struct Result {
  int status = -1;
  std::string out;
  std::string err;
};

inline std::string slurp(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// CTest passes the build's bin folder in KIRAV_BIN_DIR.
inline std::filesystem::path binary() {
  const char* dir = std::getenv("KIRAV_BIN_DIR");
  return std::filesystem::path(dir ? dir : "bin") / "kirav";
}

inline Result kirav(const std::vector<std::string>& args) {
  static std::atomic<int> runs{0};
  const auto dir = std::filesystem::temp_directory_path() /
                   ("kirav-cli-test-" + std::to_string(::getpid()) + "-" + std::to_string(runs++));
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

// Member names of a JSON object, in order.
inline std::vector<std::string> keys(const nlohmann::ordered_json& object) {
  std::vector<std::string> out;
  for (const auto& [k, v] : object.items()) out.push_back(k);
  return out;
}

// Fixture base: under CTest a missing binary is a failure; run by hand without the
// environment, the command tests are skipped.
class KiravCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::filesystem::exists(binary())) return;
    if (std::getenv("KIRAV_BIN_DIR")) FAIL() << "no kirav binary at " << binary();
    GTEST_SKIP() << "no kirav binary at " << binary();
  }
};

}  // namespace cli_test
