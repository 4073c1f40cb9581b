// The NDJSON and server-sent event readers on any bytes, split at fuzzer-chosen points: never a
// crash or an unbounded buffer, and the same values, events and failure as reading the whole
// stream in one piece.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz-input.hpp"
#include "kirav/runtime/ndjson.hpp"
#include "kirav/runtime/sse.hpp"

namespace kr = kirav::runtime;

namespace {

std::vector<std::string_view> split(std::string_view text, fuzz::Reader& cuts) {
  std::vector<std::string_view> out;
  while (!text.empty()) {
    const std::size_t n = cuts.n ? cuts.take<uint8_t>() % (text.size() + 1) : text.size();
    out.push_back(text.substr(0, n));
    text.remove_prefix(n);
  }
  return out;
}

template <class Reader, class Item>
std::pair<std::vector<Item>, std::optional<kr::TextStreamErrorKind>> run(Reader reader,
                                                                         const std::vector<std::string_view>& chunks) {
  std::vector<Item> items;
  try {
    for (auto c : chunks) reader.push(c, items);
    if constexpr (std::is_same_v<Item, kr::Json>) {
      reader.finish(items);
    } else {
      reader.finish();
    }
  } catch (const kr::TextStreamError& e) {
    return {std::move(items), e.kind()};
  }
  return {std::move(items), std::nullopt};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  // The first byte says where the stream ends and the cut points begin.
  const std::size_t streamBytes = (static_cast<std::size_t>(data[0]) * (size - 1)) / 255;
  const std::string_view text(reinterpret_cast<const char*>(data + 1), streamBytes);
  fuzz::Reader cuts{data + 1 + streamBytes, size - 1 - streamBytes};
  const auto chunks = split(text, cuts);
  const std::vector<std::string_view> whole{text};

  const kr::NdjsonLimits nl{512, 64, 16, 8};
  const auto a = run<kr::NdjsonReader, kr::Json>(kr::NdjsonReader(nl), whole);
  const auto b = run<kr::NdjsonReader, kr::Json>(kr::NdjsonReader(nl), chunks);
  fuzz::check(a.second == b.second && a.first.size() == b.first.size());
  for (std::size_t i = 0; i < a.first.size(); ++i) fuzz::check(a.first[i] == b.first[i]);

  const kr::SseLimits sl{512, 64, 96, 16};
  const auto c = run<kr::SseReader, kr::SseEvent>(kr::SseReader(sl), whole);
  const auto d = run<kr::SseReader, kr::SseEvent>(kr::SseReader(sl), chunks);
  fuzz::check(c == d);
  return 0;
}
