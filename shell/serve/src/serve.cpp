#include "kirav/shell/serve.hpp"

#include <cstdio>

// Placeholder until the server lands.
namespace kirav::shell {

struct Server::Impl {
  ServeOptions options;
};

Server::Server(ServeOptions options) : impl_(std::make_unique<Impl>()) { impl_->options = std::move(options); }
Server::~Server() = default;
bool Server::start() { return false; }
void Server::stop() {}
std::uint16_t Server::port() const { return 0; }
const std::string& Server::token() const { return impl_->options.token; }
std::string Server::url() const { return {}; }

int runServe(ServeOptions) {
  std::fputs("kirav-sh: --serve is not available yet\n", stderr);
  return 1;
}

}  // namespace kirav::shell
