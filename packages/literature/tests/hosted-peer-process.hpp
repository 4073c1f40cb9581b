#pragma once
// Starts the loopback hosted API peer (tools/peers/hosted-peer.py, Python's standard library
// only) for a test, with a short lifetime and the run's signing key, and stops it with the
// test. Tests skip when python3 is missing.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace kirav::literature::testing {

inline std::optional<std::string> pythonBinary() {
  for (const char* c : {"/usr/bin/python3", "/usr/local/bin/python3"})
    if (::access(c, X_OK) == 0) return std::string(c);
  return std::nullopt;
}

class HostedPeer {
 public:
  HostedPeer(const std::string& python, const std::string& keyHex) {
    int out[2];
    if (::pipe(out) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(out[1], 1);
      ::close(out[0]);
      ::close(out[1]);
      const std::string script = std::string(KIRAV_SOURCE_ROOT) + "/tools/peers/hosted-peer.py";
      ::execl(python.c_str(), python.c_str(), script.c_str(), "--lifetime", "120", "--key-hex", keyHex.c_str(),
              static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(out[1]);
    std::string line;
    char c;
    while (line.size() < 200 && ::read(out[0], &c, 1) == 1 && c != '\n') line += c;
    ::close(out[0]);
    if (line.rfind("http://127.0.0.1:", 0) == 0) url_ = line;
  }
  ~HostedPeer() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  HostedPeer(const HostedPeer&) = delete;
  HostedPeer& operator=(const HostedPeer&) = delete;
  const std::string& url() const { return url_; }

 private:
  pid_t pid_ = -1;
  std::string url_;
};

}  // namespace kirav::literature::testing
