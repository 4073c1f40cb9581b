#pragma once
// Starts loopback peers for a test (a short lifetime, a per-run key) and stops them with the
// test. Tests skip when node, python3 or the GraphQL peer's packages are missing.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kirav::literature::testing {

inline std::optional<std::string> nodeBinary() {
  if (const char* env = std::getenv("KIRAV_NODE"); env != nullptr && *env != '\0')
    return ::access(env, X_OK) == 0 ? std::optional<std::string>(env) : std::nullopt;
  for (const char* c : {"/usr/bin/node", "/usr/local/bin/node"})
    if (::access(c, X_OK) == 0) return std::string(c);
  return std::nullopt;
}

inline std::string peerFolder() { return std::string(KIRAV_SOURCE_ROOT) + "/tools/peers/graphql-peer"; }

inline bool peerPackagesInstalled() {
  return std::filesystem::exists(peerFolder() + "/node_modules/graphql/package.json") &&
         std::filesystem::exists(peerFolder() + "/node_modules/graphql-http/package.json");
}

inline std::optional<std::string> pythonBinary() {
  for (const char* c : {"/usr/bin/python3", "/usr/local/bin/python3"})
    if (::access(c, X_OK) == 0) return std::string(c);
  return std::nullopt;
}

// A loopback peer started for one test: it prints its address as its first line and is ended
// with the test. `env` is added to this process's environment.
class PeerProcess {
 public:
  explicit PeerProcess(const std::vector<std::string>& argv,
                       const std::vector<std::pair<std::string, std::string>>& env = {}) {
    // Everything the child needs is built before the fork: only exec calls follow it.
    std::vector<std::string> envText;
    for (char** e = environ; *e != nullptr; ++e) envText.emplace_back(*e);
    for (const auto& [name, value] : env) envText.push_back(name + "=" + value);
    std::vector<char*> args, envp;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    for (auto& e : envText) envp.push_back(e.data());
    args.push_back(nullptr);
    envp.push_back(nullptr);
    int out[2];
    if (argv.empty() || ::pipe(out) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(out[1], 1);
      ::close(out[0]);
      ::close(out[1]);
      ::execve(args[0], args.data(), envp.data());
      ::_exit(127);
    }
    ::close(out[1]);
    std::string line;
    char c;
    while (line.size() < 200 && ::read(out[0], &c, 1) == 1 && c != '\n') line += c;
    ::close(out[0]);
    if (line.rfind("http://127.0.0.1:", 0) == 0) url_ = line;
  }
  ~PeerProcess() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  PeerProcess(const PeerProcess&) = delete;
  PeerProcess& operator=(const PeerProcess&) = delete;
  const std::string& url() const { return url_; }

 private:
  pid_t pid_ = -1;
  std::string url_;
};

class GraphqlPeer : public PeerProcess {
 public:
  GraphqlPeer(const std::string& node, const std::string& keyHex)
      : PeerProcess({node, peerFolder() + "/peer.mjs", "--lifetime", "120"}, {{"KIRAV_GRAPHQL_PEER_KEY", keyHex}}) {}
};

}  // namespace kirav::literature::testing
