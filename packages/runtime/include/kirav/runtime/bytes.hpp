#pragma once
// Byte arrays, base64, SHA-256 digests and random identifiers.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kirav::runtime {

using Bytes = std::vector<std::uint8_t>;
using ByteView = std::span<const std::uint8_t>;

// The bytes of a text, and a text made of bytes (no decoding either way).
Bytes bytesOf(std::string_view text);
std::string textOf(ByteView bytes);
// The chunks one after the other in one array (one allocation).
Bytes joinBytes(std::span<const Bytes> chunks);

// Standard base64 (RFC 4648 alphabet "A-Z a-z 0-9 + /") with "=" padding to a multiple of 4.
std::string base64Encode(ByteView bytes);
std::string base64Encode(std::string_view bytes);
// The canonical decoder: the length is a multiple of 4, only the standard alphabet, at most
// two "=" and only at the end, and the unused bits before the padding are zero, so every
// byte array has exactly one accepted text. Anything else: std::nullopt.
std::optional<Bytes> base64Decode(std::string_view text);
// The same decoder straight into `out` (no allocation): the number of bytes written, or
// std::nullopt when the text is not canonical or decodes to more than out.size() bytes. Nothing
// is written unless the whole text is accepted.
std::optional<std::size_t> base64DecodeInto(std::string_view text, std::span<std::uint8_t> out);

// SHA-256 (FIPS 180-4) of the bytes, raw and as 64 lower-case hexadecimal digits.
std::array<std::uint8_t, 32> sha256(ByteView bytes);
std::string sha256Hex(ByteView bytes);
std::string sha256Hex(std::string_view bytes);
// Lower-case hexadecimal digits of the bytes.
std::string hexOf(ByteView bytes);

// Bytes from the operating system's cryptographically secure generator (std::runtime_error
// when it fails, never weaker randomness).
void fillRandomBytes(std::span<std::uint8_t> out);
// A random (version 4, RFC 9562) UUID in lower-case hyphenated form, 36 characters:
// "xxxxxxxx-xxxx-4xxx-Vxxx-xxxxxxxxxxxx" with V one of 8, 9, a, b.
std::string randomUuid();
// True for the 8-4-4-4-12 hexadecimal shape; `lowerCaseOnly` refuses A-F.
bool isUuid(std::string_view text, bool lowerCaseOnly = false) noexcept;

}  // namespace kirav::runtime
