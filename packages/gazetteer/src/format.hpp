#pragma once
// The packed table's fixed layout, shared by the packer and the reader.

#include <cstddef>
#include <cstdint>

namespace kirav::gazetteer::format {

inline constexpr char kMagic[4] = {'K', 'G', 'A', 'Z'};
inline constexpr std::size_t kHeaderBytes = 4 + 4 * 6;
inline constexpr std::size_t kPlaceBytes = 4 + 4 + 4 + 4 + 4 + 2 + 2;
inline constexpr std::size_t kKeyBytes = 4 + 4 + 4;
inline constexpr std::size_t kCountryBytes = 4 + 4 + 4;
inline constexpr std::size_t kZoneBytes = 4;
inline constexpr std::size_t kMaxTextBytes = 0xFFFF;
inline constexpr double kDegreeUnits = 1e5;
// Set in a key's place field when the key is one of the place's other names.
inline constexpr std::uint32_t kOtherName = 0x80000000u;

}  // namespace kirav::gazetteer::format
