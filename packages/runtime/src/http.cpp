/*
 * Reads headers and bodies of HTTP messages and tests the text that goes into them. HttpBodyStream
 * adapts a response body to the stream interface that readStreamBytes consumes, turning the end of
 * the body into an empty optional and its own caller's stop into an empty chunk.
 */
#include "kirav/runtime/http.hpp"

namespace kirav::runtime {

namespace {
bool equalsIgnoreCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x + 32);
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y + 32);
    if (x != y) return false;
  }
  return true;
}
}  // namespace

// The first match wins; later headers of the same name are ignored.
std::optional<std::string> findHeader(const HttpHeaders& headers, std::string_view name) {
  for (const auto& header : headers) {
    if (equalsIgnoreCase(header.name, name)) return header.value;
  }
  return std::nullopt;
}

std::optional<std::uint64_t> HttpResponse::contentLength() const {
  auto value = findHeader(headers, "content-length");
  // Nineteen digits fit in 64 bits, so the sum below cannot overflow. Longer values, signs and
  // lists such as "5, 5" count as no length.
  if (!value || value->empty() || value->size() > 19) return std::nullopt;
  std::uint64_t n = 0;
  for (char c : *value) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + static_cast<std::uint64_t>(c - '0');
  }
  return n;
}

std::optional<Bytes> HttpBodyStream::read(std::stop_token stop) {
  if (ended_ || !body_) return std::nullopt;
  HttpBodyPiece piece;
  try {
    piece = body_->read(stop);
  } catch (const HttpError& e) {
    // An empty chunk, not the end: readStreamBytes tests the token after each read and throws
    // AbortError. A cancellation nobody asked for here is passed on.
    if (e.code() == HttpErrorCode::Cancelled && stop.stop_requested()) return Bytes{};
    throw;
  }
  // The last piece may carry bytes. They are delivered now, and the next read reports the end.
  if (piece.last) {
    ended_ = true;
    if (piece.bytes.empty()) return std::nullopt;
  }
  return std::move(piece.bytes);
}

void HttpBodyStream::cancel() noexcept {
  // Set first, so reads end even if the body's own cancel throws.
  ended_ = true;
  if (!body_) return;
  try {
    body_->cancel();
  } catch (...) {
  }
}

bool isNullBodyStatus(int status) {
  return status == 101 || status == 103 || status == 204 || status == 205 || status == 304;
}

// "Content-Type" passes, "Content Type" and empty text do not.
bool isHttpToken(std::string_view text) {
  if (text.empty()) return false;
  for (char ch : text) {
    auto c = static_cast<unsigned char>(ch);
    const bool alnum = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (alnum) continue;
    switch (c) {
      case '!':
      case '#':
      case '$':
      case '%':
      case '&':
      case '\'':
      case '*':
      case '+':
      case '-':
      case '.':
      case '^':
      case '_':
      case '`':
      case '|':
      case '~':
        continue;
      default:
        return false;
    }
  }
  return true;
}

bool isHttpFieldValue(std::string_view text) {
  // The length of 3 is needed, since the literal would otherwise end at its NUL. A line break
  // would start a new header line. An empty value passes.
  return text.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
}

}  // namespace kirav::runtime
