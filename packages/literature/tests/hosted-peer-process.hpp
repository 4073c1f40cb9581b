#pragma once
// Starts the loopback hosted API peer (tools/peers/hosted-peer.py, Python's standard library
// only) for a test, with a short lifetime and the run's signing key, and stops it with the
// test. Tests skip when python3 is missing.

#include <string>

#include "peer-process.hpp"

namespace kirav::literature::testing {

class HostedPeer : public PeerProcess {
 public:
  HostedPeer(const std::string& python, const std::string& keyHex)
      : PeerProcess({python, std::string(KIRAV_SOURCE_ROOT) + "/tools/peers/hosted-peer.py", "--lifetime", "120",
                     "--key-hex", keyHex}) {}
};

}  // namespace kirav::literature::testing
