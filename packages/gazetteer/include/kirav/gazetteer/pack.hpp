#pragma once
// Building the packed place table: from the generator's lines (tools/gen-gazetteer) to the
// bytes that Gazetteer::fromBytes reads. Little-endian; every text is a 16-bit length and its
// bytes in one pool whose offset 0 is the empty text:
//   "KGAZ", version, counts of places, keys, countries and zones, the pool's size;
//   places    {name, state, latitude and longitude in 1e-5 degrees, population, zone, country}
//   keys      {search form, place, shown name}, ordered by search form, then population
//   countries {code, English name, Hindi name}
//   zones     {name}
//   the text pool.

#include <cstdint>
#include <istream>
#include <string>
#include <vector>

namespace kirav::gazetteer {

inline constexpr std::uint32_t kFormatVersion = 1;

struct PlaceRecord {
  std::string name, asciiName;
  std::vector<std::string> otherNames;
  std::string countryCode, countryEnglish, countryHindi, state;
  double latitude = 0, longitude = 0;
  std::uint32_t population = 0;
  std::string zone;
};

// One record a line: name, ASCII name, other names (U+001F between them), country code,
// country (English), country (Hindi), state, latitude, longitude, population, zone; tab
// between fields. Throws std::runtime_error naming the first line that is not one.
std::vector<PlaceRecord> readPlaceTable(std::istream& in);

// Throws std::runtime_error when a table exceeds what the format can hold.
std::string packGazetteer(const std::vector<PlaceRecord>& records);

}  // namespace kirav::gazetteer
