#pragma once
// Starts the loopback GraphQL peer for a test (node, a short lifetime, a per-run key) and stops
// it with the test. Tests skip when node or the peer's packages are missing.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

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

class GraphqlPeer {
 public:
  GraphqlPeer(const std::string& node, const std::string& keyHex) {
    int out[2];
    if (::pipe(out) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(out[1], 1);
      ::close(out[0]);
      ::close(out[1]);
      ::setenv("KIRAV_GRAPHQL_PEER_KEY", keyHex.c_str(), 1);
      const std::string script = peerFolder() + "/peer.mjs";
      ::execl(node.c_str(), node.c_str(), script.c_str(), "--lifetime", "120", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(out[1]);
    std::string line;
    char c;
    while (line.size() < 200 && ::read(out[0], &c, 1) == 1 && c != '\n') line += c;
    ::close(out[0]);
    if (line.rfind("http://127.0.0.1:", 0) == 0) url_ = line;
  }
  ~GraphqlPeer() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  GraphqlPeer(const GraphqlPeer&) = delete;
  GraphqlPeer& operator=(const GraphqlPeer&) = delete;
  const std::string& url() const { return url_; }

 private:
  pid_t pid_ = -1;
  std::string url_;
};

}  // namespace kirav::literature::testing
