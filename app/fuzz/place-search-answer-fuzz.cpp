// The place-search answer reader on any body, delivered in pieces as the network would: the
// bounded read, the depth-limited parse and the result walk never crash, and every place
// they give is a valid observer location.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>

#include "fuzz-input.hpp"
#include "kirav/app/panchang-screen.hpp"
#include "kirav/app/place-search.hpp"
#include "kirav/runtime/api-response.hpp"

namespace kr = kirav::runtime;
namespace ka = kirav::app;

namespace {

class PiecesBody final : public kr::HttpBody {
 public:
  explicit PiecesBody(std::deque<kr::Bytes> pieces) : pieces_(std::move(pieces)) {}
  kr::HttpBodyPiece read(std::stop_token) override {
    if (pieces_.empty()) return {{}, true};
    kr::HttpBodyPiece piece{std::move(pieces_.front()), pieces_.size() == 1};
    pieces_.pop_front();
    return piece;
  }
  void cancel() override { pieces_.clear(); }

 private:
  std::deque<kr::Bytes> pieces_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Reader in{data, size};
  // The first byte chooses the piece size, as a network would split the body.
  const std::size_t pieceSize = 1 + in.take<uint8_t>() % 64;
  std::deque<kr::Bytes> pieces;
  for (std::size_t at = 0; at < in.n; at += pieceSize) {
    const std::size_t n = std::min(pieceSize, in.n - at);
    pieces.emplace_back(in.p + at, in.p + at + n);
  }
  kr::HttpResponse response;
  response.status = 200;
  response.body = std::make_unique<PiecesBody>(std::move(pieces));
  kr::Json answer;
  try {
    answer = kr::readBoundedJson(response, ka::kMaxPlaceAnswerBytes);
  } catch (const kr::ApiRequestError&) {
    return 0;
  }
  for (const auto& place : ka::placeSearchResults(answer)) fuzz::check(ka::isObserverLocation(place));
  return 0;
}
