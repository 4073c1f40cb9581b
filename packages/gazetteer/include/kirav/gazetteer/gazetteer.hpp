#pragma once
// The offline place search: a table of the world's places (GeoNames' places of at least 500
// inhabitants and the seats of government), each with its state, country, coordinates,
// population and zone, searched by the prefix of a name's search form (fold.hpp), best first
// by population: a match on the place's own name counts ten times when the name is matched
// whole, a match on one of its other names (old names, other languages) a tenth as much. The table is packed at build
// time (pack.hpp) and compiled into the executable; nothing is fetched or sent.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kirav/runtime/messages.hpp"

namespace kirav::gazetteer {

// Longer queries are cut to this many UTF-16 units before they are folded.
inline constexpr std::size_t kMaxQueryUnits = 100;
inline constexpr std::size_t kMaxResults = 50;

struct Place {
  std::string label;        // the place's name, or the Devanagari name the query matched
  std::string name;         // the place's own name
  std::string state;        // first-order division ("Uttar Pradesh"), may be empty
  std::string country;      // in the language asked for
  std::string countryCode;  // ISO 3166-1 alpha-2
  double latitude = 0;
  double longitude = 0;
  std::uint32_t population = 0;
  std::string timezone;  // a name of the zone database's index, checked when the table was built
  // "state, country" without the parts that repeat the label.
  std::string detail() const;
};

class Gazetteer {
 public:
  // A packed table (pack.hpp); null when the bytes are not one, any offset out of bounds or the
  // index out of order.
  static std::shared_ptr<const Gazetteer> fromBytes(std::string bytes);

  // At most `limit` places (capped at kMaxResults) whose name, ASCII name or other name begins
  // with the query, best first, each place once. Any text: an empty or blank query finds none.
  std::vector<Place> search(std::string_view query, std::size_t limit,
                            runtime::Language language = runtime::Language::English) const;

  // The place of the table's `index` (below placeCount()), labelled with its own name.
  Place placeAt(std::size_t index, runtime::Language language = runtime::Language::English) const;

  std::size_t placeCount() const { return placeCount_; }
  std::size_t keyCount() const { return keyCount_; }
  std::size_t byteSize() const { return bytes_.size(); }

 private:
  Gazetteer() = default;
  std::string_view text(std::uint32_t ref) const;
  std::uint32_t u32(std::size_t at) const;
  Place place(std::uint32_t index, std::uint32_t shown, runtime::Language language) const;

  std::string bytes_;
  std::size_t placeCount_ = 0, keyCount_ = 0, countryCount_ = 0, zoneCount_ = 0;
  std::size_t places_ = 0, keys_ = 0, countries_ = 0, zones_ = 0, text_ = 0, textBytes_ = 0;
};

// The table compiled into this executable, unpacked at first use (thread-safe); null when the
// build carried none or it does not unpack.
std::shared_ptr<const Gazetteer> embeddedGazetteer();
// The same table unpacked afresh on every call (what the first use costs).
std::shared_ptr<const Gazetteer> unpackEmbeddedGazetteer();

}  // namespace kirav::gazetteer
