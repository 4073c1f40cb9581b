#pragma once
// Runs one of the Node scripts in tests/node/ as the reference for JavaScript behaviour: the
// input goes to the script as a file, its answer comes back as a string. Tests skip when node
// is not installed (KIRAV_NODE names another binary; one that is not executable, "none" say,
// counts as no node).

#include <stdlib.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>

namespace kirav::runtime::testing {

inline std::optional<std::string> nodeBinary() {
  if (const char* env = std::getenv("KIRAV_NODE"); env != nullptr && *env != '\0') {
    if (::access(env, X_OK) == 0) return std::string(env);
    return std::nullopt;
  }
  for (const char* candidate : {"/usr/bin/node", "/usr/local/bin/node"})
    if (::access(candidate, X_OK) == 0) return std::string(candidate);
  return std::nullopt;
}

// A temporary folder removed with the object.
class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "kirav-runtime-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  ~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

inline std::string readWholeFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Runs tests/node/<script> with the input file and the output file as arguments.
inline std::string runNodeScript(const std::string& node, const std::string& script, const std::string& input) {
  TempDir dir;
  const auto in = dir.path() / "input.txt";
  const auto out = dir.path() / "output.txt";
  {
    std::ofstream f(in, std::ios::binary);
    f << input;
  }
  const std::string scriptPath = std::string(KIRAV_SOURCE_ROOT) + "/packages/runtime/tests/node/" + script;
  const std::string command = "'" + node + "' '" + scriptPath + "' '" + in.string() + "' '" + out.string() + "'";
  if (std::system(command.c_str()) != 0) throw std::runtime_error("node failed: " + command);
  return readWholeFile(out);
}

}  // namespace kirav::runtime::testing
