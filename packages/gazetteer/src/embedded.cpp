/*
 * Decompresses the Brotli-packed table linked into the program and hands the bytes to
 * Gazetteer::fromBytes, which checks them before a search can read them.
 */
#include <brotli/decode.h>

#include "kirav/gazetteer/gazetteer.hpp"

// Written by tools/gen-gazetteer/pack-gazetteer at build time (empty when the build had no
// place data).
namespace kirav::gazetteer::detail {
extern const unsigned char kPacked[];
extern const std::size_t kPackedSize;
extern const std::size_t kUnpackedSize;
}  // namespace kirav::gazetteer::detail

namespace kirav::gazetteer {

std::shared_ptr<const Gazetteer> unpackEmbeddedGazetteer() {
  if (detail::kPackedSize == 0 || detail::kUnpackedSize == 0) return nullptr;
  std::string bytes(detail::kUnpackedSize, '\0');
  // In: the buffer's capacity; out: the bytes written. A stream that decodes to fewer than
  // kUnpackedSize is refused below.
  std::size_t size = bytes.size();
  const auto result = BrotliDecoderDecompress(detail::kPackedSize, detail::kPacked, &size,
                                              reinterpret_cast<std::uint8_t*>(bytes.data()));
  if (result != BROTLI_DECODER_RESULT_SUCCESS || size != bytes.size()) return nullptr;
  return Gazetteer::fromBytes(std::move(bytes));
}

std::shared_ptr<const Gazetteer> embeddedGazetteer() {
  // Initialised once; a null result is kept too, so a failed unpacking isn't retried.
  static const std::shared_ptr<const Gazetteer> table = unpackEmbeddedGazetteer();
  return table;
}

}  // namespace kirav::gazetteer
